// One hit of an effect on one character: the gates, the order of the steps,
// the support hits and the damage with its multipliers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "combat/hit_resolve.h"
#include "core/table/number.h"
#include "effect/efx_library.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "platform/crt.h"
#include "script/expr/script_value.h"
#include "tests/actor/actor_fixture.h"
#include "tests/combat/hit_fixture.h"
#include "tests/support/fake_char.h"
#include "tests/support/hit_seed.h"

namespace {

// HitDamageTest derives from this class, so the member's state bit applies to the tests of whole
// hits and to those of the single damage steps alike.
class HitResolveTest : public HitFixture {
protected:
  void SetUp() override {
    HitFixture::SetUp();
    // The member does not step away from the hits these tests measure.
    member.motion.stateBits = 0x80000;
  }
};

TEST_F(HitResolveTest, AHitWithoutOwnerDealsTheBareFormula) {
  // The seed is chosen so that the random spread has no effect, which is what allows an exact 95
  // HP below. With another seed the damage would vary around 5.
  crt::srand(SeedWithoutSpread());
  // A chained effect counts each reaction to a damaging hit.
  def.events[0] = {8, 14, -1, -1};
  EXPECT_EQ(Resolve(nullptr, monster), 1);
  // Attack 0, defence 0, L 0, F 1: (0 + 100) / 20.
  EXPECT_FLOAT_EQ(monster.status.hp, 95.0f);
  EXPECT_EQ(monster.hitCount, 1);
  // After a first hit the last and the total damage agree. Both are checked because one is
  // replaced and the other summed up.
  EXPECT_FLOAT_EQ(monster.lastDamage, 5.0f);
  EXPECT_FLOAT_EQ(monster.totalDamage, 5.0f);
  EXPECT_EQ(object.hitInfo.chainCount, 1);
}

TEST_F(HitResolveTest, TheStepsRunInTheirOrder) {
  object.hitInfo.attributes = 0x40;
  def.events[0] = {8, 13, 0, 10};
  // The time 3 lies inside the window from 0 to 10 given in the event, so a missing hand-over
  // cannot be blamed on the timing.
  object.time = 3.0f;
  // A value other than 0 makes a hand-over visible: it would appear in the monster's handOverWord.
  object.handOver = 9;
  EXPECT_EQ(Resolve(nullptr, monster), 1);
  // The time window is open, but the defender plays no reaction.
  EXPECT_EQ(monster.handOverWord, 0);
  // The attributes are recorded on the defender even though no reaction follows, so this step does
  // not depend on the one that was skipped.
  EXPECT_EQ(monster.receivedHitFlags, 0x40u);
}

// A special node is open to the leader alone, and the ids 19999 and 20005 just outside the range
// are refused even to him. A refused hit returns 0 and leaves HP, the attacker's hitLanded and the
// leader's target untouched.
TEST_F(HitResolveTest, GatesAndSpecialNodesRefuseTheHitAndChangeNothing) {
  const struct {
    const char* what;
    int32_t special;
    bool byLeader;
    uint8_t gameOver;
    int32_t result;
  } rows[] = {
      {"special node by a member", 20001, false, 0, 0},
      {"special node by the leader", 20004, true, 0, 1},
      {"an id outside the range", 20005, true, 0, 0},
      {"an id below it", 19999, true, 0, 0},
      {"game over", 0, true, 1, 0},
  };
  for (const auto& row : rows) {
    // The accepted row lowers the monster's HP, so it is made ready again before each row. The
    // same goes for hitLanded and the target, which are reset below to show what this one hit did.
    Ready(monster, 4);
    monster.hitCount = 0;
    node.m_specialtarget = row.special;
    main.gameOverState = row.gameOver;
    CPlayer& attacker = row.byLeader ? leader : member;
    attacker.hitLanded = 0;
    leader.motion.target = nullptr;
    EXPECT_EQ(Resolve(&attacker, monster), row.result) << row.what;
    if (row.result == 0) {
      EXPECT_FLOAT_EQ(monster.status.hp, 100.0f) << row.what;
      EXPECT_EQ(attacker.hitLanded, 0) << row.what;
      EXPECT_EQ(leader.motion.target, nullptr) << row.what;
    } else {
      EXPECT_LT(monster.status.hp, 100.0f) << row.what;
      EXPECT_EQ(attacker.hitLanded, 1) << row.what;
    }
  }
  main.gameOverState = 0;
}

// A hit that does no damage still counts as resolved and returns 1, unlike one refused at a gate.
// HP, hitCount and the poison timer must stay as they were.
TEST_F(HitResolveTest, ScaleZeroRepelsAndNoDamageHitsTakeTheNoDamagePath) {
  const struct {
    const char* what;
    float scale;
    float baseDefence;
    uint32_t state;
    bool noDamagePath;
  } rows[] = {
      {"scale 0", 0.0f, 0.0f, 0, false},
      {"negative scale", -1.0f, 0.0f, 0, true},
      {"base defence 9999", 1.0f, 9999.0f, 0, true},
      {"invulnerable", 1.0f, 0.0f, 0x10, true},
  };
  // A hit that would always poison: only damage lets it.
  object.hitInfo.attributes = kHitPoison;
  // Poison at strength 255 would take hold on any damaging hit, so a timer of 0 shows that the
  // ailment step was not reached.
  object.hitInfo.elementStrength = 255;
  def.events[0] = {8, 14, -1, -1};
  object.hitInfo.chainCount = 1;
  for (const auto& row : rows) {
    Ready(monster, 4);
    monster.status.defence = row.baseDefence;
    monster.motion.stateBits = row.state;
    EXPECT_EQ(Resolve(nullptr, monster, row.scale), 1) << row.what;
    EXPECT_FLOAT_EQ(monster.status.hp, 100.0f) << row.what;
    // No reaction: the hit only recoils, and a recoil halves the multiplier
    // only on the first jumps of a chain.
    EXPECT_EQ(object.hitInfo.chainCount, 2 + (&row - rows)) << row.what;
    EXPECT_FLOAT_EQ(object.hitInfo.valueB, 1.0f) << row.what;
    EXPECT_EQ(monster.hitCount, 0) << row.what;
    EXPECT_EQ(monster.motion.ailments.timers[kAilmentPoison], 0.0f) << row.what;
  }
}

// The member is the target and the leader the caster. Reviving needs a member at 0 HP and healing
// one above 0; in the opposite cases the hit returns 0 and changes nothing.
TEST_F(HitResolveTest, SupportHitsHealStrengthenOrAreRefused) {
  // The third numbers, 2 and 3, stand in the same ratio as the 900 and 1350 expected for strength
  // up and defense up.
  main.members[5].skills[3] = {1, 0, 2, 0};
  main.members[3].skills[3] = {1, 0, 3, 0};
  const struct {
    const char* what;
    uint32_t flags;
    float hp;
    int32_t result;
    float hpAfter;
    float strengthUp, defenseUp;
  } rows[] = {
      // Up at 1 HP, then half the maximum.
      {"revive a fallen member", 0x1100, 0.0f, 1, 51.0f, 0, 0},
      {"revive a living member", 0x1100, 40.0f, 0, 40.0f, 0, 0},
      {"heal a fallen member", 0x400, 0.0f, 0, 0.0f, 0, 0},
      {"heal", 0x400, 40.0f, 1, 52.0f, 0, 0},
      {"strength up", 0x4, 40.0f, 1, 40.0f, 900, 0},
      {"defense up", 0x800000, 40.0f, 1, 40.0f, 0, 1350},
  };
  for (const auto& row : rows) {
    Ready(member, 1);
    member.status.hp = row.hp;
    // Cleared for each row, since a timer left by the strength row would still be running in the
    // defense row, where 0 is expected.
    member.motion.ailments = {};
    object.hitInfo.attributes = row.flags;
    // With these values a heal takes 40 to 40 + 12 = 52, and a revive goes from 0 to 1 and then
    // adds 0.5 * 100, ending at 51.
    object.hitInfo.valueA = 12.0f;  // the fixed heal
    object.hitInfo.valueB = 0.5f;   // the share a revive restores
    EXPECT_EQ(Resolve(&leader, member), row.result) << row.what;
    EXPECT_FLOAT_EQ(member.status.hp, row.hpAfter) << row.what;
    EXPECT_FLOAT_EQ(member.motion.ailments.timers[kAilmentStrengthUp], row.strengthUp) << row.what;
    EXPECT_FLOAT_EQ(member.motion.ailments.timers[kAilmentDefenseUp], row.defenseUp) << row.what;
  }
}

TEST_F(HitResolveTest, TheLeadersHitFocusesItsTargetAndALandedHitCallsBack) {
  // Static storage lets the lambda below reach the array without a capture. The two entries keep
  // attacker and defender apart, so swapped arguments would be noticed.
  static CCharMgr* calledWith[2];
  leader.onHitHook = [](CCharMgr* a, CCharMgr* d) {
    calledWith[0] = a;
    calledWith[1] = d;
  };
  monster.motion.activityLevel = 10.0f;
  // The count is taken before the hit and compared afterwards. A share that was not given back
  // would stay on the lock for as long as the game holds it.
  const uint32_t readers = game.contactLock.readers;
  EnemyGaugeListReset(&main.enemyGauges);
  // The monster sits in slot 2 with the slots before it empty, so the expected current value of 2
  // is the slot's index and not its place among the listed enemies.
  main.enemyGauges.entries[2] = {.character = &monster, .state = 1, .shownRatio = 1.0f,
      .lastRatio = 0.0f, .holdTimer = 0.0f, .removeTimer = 0.0f, .slide = 0.0f, .rowOffset = 0.0f,
      .order = 0, .isBoss = 0u, .distSq = 0.0f};
  EXPECT_EQ(Resolve(&leader, monster), 1);
  EXPECT_EQ(game.contactLock.readers, readers) << "the nested read share is given back";
  EXPECT_EQ(leader.motion.target, &monster);
  EXPECT_FLOAT_EQ(main.stanceTimer2, 30.0f);
  EXPECT_EQ(main.enemyGauges.current, 2) << "the listed target's gauge is the current one";
  EXPECT_FLOAT_EQ(main.enemyGauges.currentTimer, 300.0f);
  EXPECT_EQ(leader.hitLanded, 1);
  EXPECT_EQ(calledWith[0], &leader);
  EXPECT_EQ(calledWith[1], &monster);
  EXPECT_FLOAT_EQ(monster.engagementTimer, 90.0f);

  // A target standing within 3 units of the next one hit stays.
  CCharMgr other;
  Ready(other, 4);
  other.motion.activityLevel = 10.0f;
  // Both hits on the other monster land and return 1; what differs is the focus. From this first
  // place the leader keeps his old target, and after the move below the focus passes to the new
  // one.
  other.motion.position = Vec4::Vec4XYZ(2.9f, -3.0f, 0.0f);
  EXPECT_EQ(Resolve(&leader, other), 1);
  EXPECT_EQ(leader.motion.target, &monster);
  other.motion.position = Vec4::Vec4XYZ(3.1f, 0.0f, 0.0f);
  EXPECT_EQ(Resolve(&leader, other), 1);
  EXPECT_EQ(leader.motion.target, &other);
}

// Character information 59: the playable kind of whoever struck last, kept
// while the struck character is not invulnerable.
TEST_F(HitResolveTest, AHitRecordsThePlayableKindOfItsStriker) {
  // The first two codes are playable kinds and are recorded as they are. 0x100007 is not, and it
  // is recorded as 0, the same as a hit without owner.
  leader.typeCode = 1;
  member.typeCode = 3;
  monster.typeCode = 0x100007;
  const struct {
    const char* what;
    CCharMgr* attacker;
    CCharMgr* defender;
    float invulnerable;
    int32_t kind;
  } rows[] = {
      {"the leader", &leader, &monster, 0.0f, 1},
      {"another member", &member, &monster, 0.0f, 3},
      {"an invulnerable defender keeps the last", &leader, &monster, 10.0f, 5},
      {"a monster is no playable character", &monster, &member, 0.0f, 0},
      {"an effect without owner", nullptr, &monster, 0.0f, 0},
  };
  for (const auto& r : rows) {
    Ready(*r.defender, r.defender == &monster ? 4 : 1);
    // No row can produce 5 from its striker, so finding 5 afterwards means the old value was kept,
    // and anything else means it was written.
    r.defender->lastStrikerKind = 5;
    r.defender->layers[0].mutekiTime = r.invulnerable;
    // The result is ignored because the invulnerable row is about the record and not about whether
    // the hit counts.
    Resolve(r.attacker, *r.defender);
    ScriptValue v{};
    r.defender->GetInfo(&v, 59);
    EXPECT_EQ(v.i, r.kind) << r.what;
    // The monster is the defender in several rows, so its invulnerable time must not reach the
    // next one.
    r.defender->layers[0].mutekiTime = 0.0f;
  }
}

// A member who does not lead, as striker or as struck, shrinks the number to 1.143 * 0.75 =
// 0.85725. Direct damage uses another share for such a member, 0.65.
TEST_F(HitResolveTest, NumbersShrinkWhenAMemberOtherThanTheLeaderTakesPart) {
  const struct {
    const char* what;
    CCharMgr* attacker;
    CCharMgr* defender;
    float scale;
  } rows[] = {
      {"the leader strikes", &leader, &monster, 1.143f},
      {"a member strikes", &member, &monster, 0.85725f},
      {"the leader is struck", &monster, &leader, 1.143f},
      {"a member is struck", &monster, &member, 0.85725f},
      {"no owner", nullptr, &monster, 1.143f},
  };
  for (const auto& row : rows) {
    // Passing the defender's own kind restores its HP without turning a monster into a party
    // character or the other way round.
    Ready(*row.defender, row.defender->kind);
    main.timedMarkers = {};
    EXPECT_EQ(Resolve(row.attacker, *row.defender), 1) << row.what;
    const TimedMarker& m = main.timedMarkers.entries[0];
    EXPECT_EQ(m.owner, row.defender) << row.what;
    EXPECT_FLOAT_EQ(m.scale, row.scale) << row.what;
  }
}

// The event mark needs both an EventAttacker as defender and a hit that is no support hit. The
// damage-free mark falls when a member is hurt, while damage dealt to monsters leaves it at 1.
TEST_F(HitResolveTest, HitsMarkEventAttackersAndEndDamageFreePlay) {
  EventAttacker waiting;
  Ready(waiting, 4);
  const struct {
    const char* what;
    CCharMgr* attacker;
    CCharMgr* defender;
    uint32_t flags;
    uint8_t eventHit;
    int32_t damageFree;
  } rows[] = {
      {"a support hit on the monster", &leader, &waiting, 0x100, 0, 1},
      {"a hit on the monster", &leader, &waiting, 0, 1, 1},
      {"a hit on another monster", &leader, &monster, 0, 0, 1},
      {"a member takes damage", &monster, &member, 0, 0, 0},
  };
  for (const auto& row : rows) {
    game.eventAttackHit = 0;
    game.damageFreePlay = 1;
    object.hitInfo.attributes = row.flags;
    // An older flag is put in first. Finding 0x2 together with the new attributes proves that hits
    // are added to the record and do not replace it.
    row.defender->receivedHitFlags = 0x2;
    EXPECT_EQ(Resolve(row.attacker, *row.defender), 1) << row.what;
    EXPECT_EQ(game.eventAttackHit, row.eventHit) << row.what;
    EXPECT_EQ(game.damageFreePlay, row.damageFree) << row.what;
    EXPECT_EQ(row.defender->receivedHitFlags, 0x2u | row.flags) << row.what;
  }
}

TEST(HitRulesTest, LevelFactorAffinityAndHpRatio) {
  // The second argument softens disadvantages alone: ten levels down give -0.126 instead of
  // -0.158, while ten levels up give 0.158 either way. At 98 levels the factor stands at 0.99 in
  // size, even on the softened side.
  EXPECT_NEAR(LevelFactor(10, false), 0.158f, 0.0005f);
  EXPECT_NEAR(LevelFactor(-10, true), -0.126f, 0.0005f);
  EXPECT_NEAR(LevelFactor(-10, false), -0.158f, 0.0005f);
  EXPECT_NEAR(LevelFactor(10, true), 0.158f, 0.0005f);
  EXPECT_FLOAT_EQ(LevelFactor(0, true), 0.0f);
  EXPECT_FLOAT_EQ(LevelFactor(98, false), 0.99f);
  EXPECT_FLOAT_EQ(LevelFactor(-98, true), -0.99f);

  // Hit bits and weakness bits do not line up in order: 0x1000000 matches weakness 2, 0x2000000
  // matches 1, and 0x4000000 matches 4. Two kinds at once, 0x3000000, give no affinity even
  // against a full weakness, while the three together do, giving 6 against weakness 1.
  const struct {
    uint32_t flags, weak;
    int32_t code;
  } rows[] = {
      {0x1000000, 2, 6}, {0x1000000, 4, 3}, {0x1000000, 1, 2}, {0x2000000, 1, 6}, {0x2000000, 4, 1},
      {0x2000000, 2, 2}, {0x4000000, 4, 5}, {0x4000000, 1, 2}, {0x4000000, 2, 4}, {0x7000000, 1, 6},
      {0x3000000, 7, 0}, {0, 7, 0},         {0x1000000, 0, 0},
  };
  for (const auto& r : rows) EXPECT_EQ(AffinityOf(r.flags, r.weak), r.code) << std::hex << r.flags << " " << r.weak;

  // A status without a maximum counts as whole.
  EXPECT_FLOAT_EQ(HpRatio(50.0f, 0.0f), 1.0f);
  // A maximum of 0 or less gives 1 without dividing, and HP above the maximum is cut to 1, so the
  // result cannot exceed a full bar.
  EXPECT_FLOAT_EQ(HpRatio(50.0f, -5.0f), 1.0f);
  EXPECT_FLOAT_EQ(HpRatio(150.0f, 100.0f), 1.0f);
  EXPECT_FLOAT_EQ(HpRatio(25.0f, 100.0f), 0.25f);
}

// Ability 25 stands for weakness bit 2 and 26 for bit 4, so the second pair gives 2 + 4 = 6.
// Ability 60 covers the three bits at once and gives 7.
TEST_F(HitResolveTest, WeaknessesStopAtTheAllKindsAbility) {
  monster.status.attrs[0] = {25, 10};
  monster.status.attrs[1] = {60, 10};
  EXPECT_EQ(WeaknessBits(monster), 7u);
  monster.status.attrs[1] = {26, 10};
  EXPECT_EQ(WeaknessBits(monster), 6u);
}

TEST_F(HitResolveTest, AFallenOrMaximumlessDefenderNeverDividesByZero) {
  // A monster attacker five levels up on a party member without a maximum.
  monster.status.level = 20;
  // HP stays above 0 while the maximum is 0, which is the case where HP / maximum would divide by
  // zero.
  member.status.maxHp = 0.0f;
  member.status.hp = 10.0f;
  EXPECT_EQ(Resolve(&monster, member), 1);
  // A party attacker with the low-HP ability and no maximum.
  main.members[1].equipEffects[46] = 50;
  // The equipment effects are read through this pointer, so without it the low-HP ability set
  // above would not reach the attacker.
  leader.memberBlock = &main.members[1];
  leader.status.maxHp = 0.0f;
  Ready(monster, 4);
  EXPECT_EQ(Resolve(&leader, monster), 1);
  // A comparison with a value that is not a number is false, so this line also fails if the
  // division leaked into the monster's HP.
  EXPECT_LT(monster.status.hp, 100.0f);
}

// The damage steps on a state the test fills: attack 0, defence 0, no
// spread, F 1, L 0, multiplier 1, scale 1, difficulty 2.
class HitDamageTest : public HitResolveTest {
protected:
  // The state points at the shared hitInfo but copies its attributes. A later change to valueA or
  // valueB still reaches the damage step, while a change of attributes must be written to s.flags.
  // The contact point lives in the fixture, because the state keeps just its address, and the next
  // call of State overwrites it.
  HitState State(CCharMgr* attacker, CCharMgr& defender) {
    HitState s{};
    s.attacker = attacker;
    s.defender = &defender;
    s.owner = &defender;
    s.leader = &leader;
    s.params = &object.hitInfo;
    s.scale = 1.0f;
    s.randomFactor = 1.0f;
    s.popupScale = 1.0f;
    s.flags = object.hitInfo.attributes;
    contact = Vec4::Vec4XYZ(defender.motion.position.x, defender.motion.position.y, 1.0f);
    s.contactPoint = &contact;
    return s;
  }
  // The state comes in by value, so one prepared state can be measured several times. Tests that
  // go on to HitAfterDamage call HitDamage themselves to keep the changed state.
  float Damage(HitState s) {
    HitDamage(s);
    return s.damage;
  }
  Vec4 contact{};
};

// Level factor L multiplies by 1 + L: 0.158 turns 5 into 5.79, and -0.126 turns it into 4.37.
TEST_F(HitDamageTest, ABareHitIsFiveAndTheLevelFactorScalesIt) {
  EXPECT_FLOAT_EQ(Damage(State(nullptr, monster)), 5.0f);
  HitState s = State(nullptr, monster);
  s.levelFactor = LevelFactor(10, false);
  EXPECT_NEAR(Damage(s), 5.0f * 1.158f, 0.005f);
  s.levelFactor = LevelFactor(-10, true);
  EXPECT_NEAR(Damage(s), 5.0f * 0.874f, 0.005f);
}

// The attack value never drops below 0: a negative power (from a script or
// a hit definition) makes the bare hit, never a number that is not one.
TEST_F(HitDamageTest, ANegativePowerMakesTheBareHit) {
  // The bare formula is checked first and then a whole hit by the leader, whose own attack joins
  // in. There the exact damage is left open, and the HP just has to be finite and lower.
  for (const float power : {-0.5f, -10.0f, -1.0e6f}) {
    object.hitInfo.valueA = power;
    EXPECT_FLOAT_EQ(Damage(State(nullptr, monster)), 5.0f) << power;
    Ready(monster, 4);
    EXPECT_EQ(Resolve(&leader, monster), 1) << power;
    EXPECT_TRUE(std::isfinite(monster.status.hp)) << power;
    EXPECT_LT(monster.status.hp, 100.0f) << power;
  }
  object.hitInfo.valueA = 0.0f;
}

TEST_F(HitDamageTest, MembersOtherThanTheLeaderDealAndTakeHalf) {
  // The leader's result is measured and not written down, so the comparison holds for any attack
  // and defence the fixture gives, as long as both characters share them.
  const float byLeader = Damage(State(&leader, monster));
  EXPECT_FLOAT_EQ(Damage(State(&member, monster)), byLeader * 0.5f);
  const float onLeader = Damage(State(&monster, leader));
  EXPECT_FLOAT_EQ(Damage(State(&monster, member)), onLeader * 0.5f);
}

// With both active the factor is 0.9, not 0.9 * 1.1 = 0.99: the defender's timer is looked at
// first and the attacker's bonus is then left out.
TEST_F(HitDamageTest, DefenseUpWinsOverStrengthUp) {
  const struct {
    float defenseUp, strengthUp, factor;
  } rows[] = {{0, 0, 1.0f}, {100, 0, 0.9f}, {0, 100, 1.1f}, {100, 100, 0.9f}};
  for (const auto& r : rows) {
    monster.motion.ailments.timers[kAilmentDefenseUp] = r.defenseUp;
    leader.motion.ailments.timers[kAilmentStrengthUp] = r.strengthUp;
    object.hitInfo.valueB = 20.0f;  // above the floor of 1
    // Difficulty 2: a party attacker's scale is 1.
    EXPECT_FLOAT_EQ(Damage(State(&leader, monster)), 100.0f * r.factor) << r.defenseUp << " " << r.strengthUp;
  }
}

TEST_F(HitDamageTest, ACriticalOfALevelOneAttackerOnASmallHit) {
  // 5 * 0.12 = 0.6 is raised to 1 by HitDamage, although criticalKind is already set. The critical
  // is applied in HitAfterDamage, so it works on the raised 1 and not on 0.6.
  object.hitInfo.valueB = 0.12f;  // 0.6 before the floor
  HitState s = State(&monster, leader);
  s.criticalKind = 1;
  game.flags.words[kDifficultyFlag] = 0;
  HitDamage(s);
  EXPECT_FLOAT_EQ(s.damage, 1.0f) << "raised to 1";
  crt::srand(3);
  HitAfterDamage(s);
  EXPECT_FLOAT_EQ(s.damage, 1.25f) << "M lies in [1, 1.25)";
}

TEST_F(HitDamageTest, AGuardingMemberTakesAShareByDifficulty) {
  const struct {
    uint32_t bits;
    float share;
  } rows[] = {{0x4, 0.0f}, {0, 0.2f}, {0x1, 0.35f}, {0x2, 0.5f}};
  for (const auto& r : rows) {
    game.flags.words[kDifficultyFlag] = r.bits;
    HitState s = State(&monster, leader);
    // The damage is filled in directly and HitDamage is skipped, so the result is the guard share
    // alone. With difficulty bit 0x4 a guard stops the whole hit, and with 0x2 half of it gets
    // through.
    s.damage = 100.0f;
    s.guardFlags = kGuardParty;
    HitAfterDamage(s);
    EXPECT_FLOAT_EQ(s.damage, 100.0f * r.share) << r.bits;
  }
  game.flags.words[kDifficultyFlag] = 0;
}

// A critical wins over a block for kinds 2 and 4, and kind 1 shows no block at all. For kind 4,
// affinities 5 and 6 turn the number yellow and 2 and 7 blue. A scale of 1.25 or 0.75 does the
// same, but 1.2 is not enough. With the extra bit in 0x14 the number stays white despite affinity
// 5.
TEST_F(HitDamageTest, ThePopupTypeAndColourFollowTheKindAndAffinity) {
  const struct {
    uint32_t kind;
    int32_t critical, block, affinity;
    float scale;
    int32_t type;
    float r, g, b;
  } rows[] = {
      {1, 0, 0, 0, 1.0f, 2, 1, 1, 1},       {1, 1, 0, 0, 1.0f, 3, 1, 1, 1},
      {1, 0, 1, 0, 1.0f, 2, 1, 1, 1},       {2, 0, 1, 0, 1.0f, 5, 1, 1, 1},
      {2, 1, 1, 0, 1.0f, 3, 1, 1, 1},       {4, 0, 0, 0, 1.0f, 4, 1, 1, 1},
      {4, 1, 1, 0, 1.0f, 6, 1, 1, 1},       {4, 0, 1, 0, 1.0f, 5, 1, 1, 1},
      {4, 0, 0, 5, 1.0f, 4, 1, 1, 0},       {4, 0, 0, 6, 1.0f, 4, 1, 1, 0},
      {4, 0, 0, 2, 1.0f, 4, 0.45f, 0.45f, 1}, {4, 0, 0, 7, 1.0f, 4, 0.45f, 0.45f, 1},
      {4, 0, 0, 0, 1.25f, 4, 1, 1, 0},      {4, 0, 0, 0, 0.75f, 4, 0.45f, 0.45f, 1},
      {4, 0, 0, 0, 1.2f, 4, 1, 1, 1},       {0x14, 0, 0, 5, 1.0f, 4, 1, 1, 1},
  };
  for (const auto& r : rows) {
    Ready(monster, r.kind);
    main.timedMarkers = {};
    HitState s = State(nullptr, monster);
    s.damage = 10.0f;
    s.criticalKind = r.critical;
    s.blockKind = r.block;
    s.affinity = r.affinity;
    s.scale = r.scale;
    HitAfterDamage(s);
    const TimedMarker& m = main.timedMarkers.entries[0];
    EXPECT_EQ(m.kind, r.type) << r.kind << " " << r.critical << " " << r.block << " " << r.affinity;
    EXPECT_EQ(m.owner, &monster);
    EXPECT_FLOAT_EQ(m.colour[0], r.r) << r.kind << " " << r.affinity << " " << r.scale;
    EXPECT_FLOAT_EQ(m.colour[1], r.g) << r.kind << " " << r.affinity << " " << r.scale;
    EXPECT_FLOAT_EQ(m.colour[2], r.b) << r.kind << " " << r.affinity << " " << r.scale;
  }
  // No number for kind bit 8.
  Ready(monster, 0x8);
  main.timedMarkers = {};
  HitState s = State(nullptr, monster);
  s.damage = 10.0f;
  HitAfterDamage(s);
  EXPECT_EQ(main.timedMarkers.entries[0].kind, 0);
}

// On a hit of 5 * 20 = 100, codes 2, 4 and 7 lower the damage to 40, 30 and 75. Codes 5 and 6, the
// matching weaknesses, bring no bonus in this step.
TEST_F(HitDamageTest, AffinityCodesScaleTheDamage) {
  const struct {
    int32_t affinity;
    float factor;
  } rows[] = {{0, 1.0f}, {1, 1.0f}, {2, 0.4f}, {3, 1.0f}, {4, 0.3f}, {5, 1.0f}, {6, 1.0f}, {7, 0.75f}};
  object.hitInfo.valueB = 20.0f;
  for (const auto& r : rows) {
    HitState s = State(nullptr, monster);
    s.affinity = r.affinity;
    EXPECT_FLOAT_EQ(Damage(s), 100.0f * r.factor) << r.affinity;
  }
}

// Block kinds 1, 2 and 3 let 0.4, 0.3 and 0.05 through. A multiplier of 1 gives 5 * 0.3 = 1.5,
// which stays, while 0.998 gives 1.497 and becomes 1. Without a block, 4 stays 4.
TEST_F(HitDamageTest, ABlockedHitKeepsAShareByItsKindAndSmallHitsBecomeOne) {
  // A bare hit is 5 times the multiplier.
  const struct {
    int32_t block;
    int32_t affinity;
    float multiplier;
    float damage;
  } rows[] = {
      {2, 3, 20.0f, 30.0f},  {1, 1, 20.0f, 40.0f},  {3, 0, 20.0f, 5.0f}, {2, 3, 0.8f, 1.0f},
      {3, 0, 0.2f, 1.0f},    {2, 3, 0.998f, 1.0f},  {2, 3, 1.0f, 1.5f},  {0, 0, 0.8f, 4.0f},
  };
  for (const auto& r : rows) {
    object.hitInfo.valueB = r.multiplier;
    HitState s = State(nullptr, monster);
    s.blockKind = r.block;
    s.affinity = r.affinity;
    EXPECT_NEAR(Damage(s), r.damage, 1e-5f) << r.block << " " << r.multiplier;
  }
}

// Affinity compares the hit's own kind with the weakness, but the weak point goes by the leader's
// kind. In the fourth row a member's hit has affinity 3 and still finds a weak point, because the
// leader's bit 4 matches kind 26. A swoon turns that 3 into 7, and a monster's hit gets neither.
TEST_F(HitDamageTest, TheAttackerSetupMatchesTheKindAgainstWeaknessesAndTheLeadersKind) {
  const struct {
    const char* what;
    CCharMgr* attacker;
    uint8_t leaderKind;  // override bits: 1 kind 24, 2 kind 25, 4 kind 26, 7 all
    uint8_t weakness;
    uint32_t flags;
    bool swooned;
    int32_t affinity;
    bool weakPoint;
  } rows[] = {
      {"weak to the hit's kind", &member, 2, 25, 0x1000000, false, 6, true},
      {"weak to kind 26 only", &member, 2, 26, 0x1000000, false, 3, false},
      {"swooned", &member, 2, 26, 0x1000000, true, 7, false},
      {"the leader's kind decides the weak point", &member, 4, 26, 0x1000000, false, 3, true},
      {"all kinds", &leader, 7, 24, 0x7000000, false, 6, true},
      {"a monster's hit", &monster, 7, 24, 0x7000000, false, 0, false},
      {"no weakness", &member, 7, 0, 0x7000000, false, 0, false},
  };
  for (const auto& r : rows) {
    leader.attrOverride = r.leaderKind;
    monster.status.attrs[0] = {r.weakness, 10};
    HitState s = State(r.attacker, monster);
    s.hp0 = 100.0f;
    s.swooned = r.swooned;
    // State has already copied the attributes of the shared hit, so the row's flags are written
    // over that copy before the setup step reads them.
    s.flags = r.flags;
    HitAttackerSetup(s);
    EXPECT_EQ(s.affinity, r.affinity) << r.what;
    EXPECT_EQ(s.weakPoint, r.weakPoint) << r.what;
  }
}

}  // namespace
