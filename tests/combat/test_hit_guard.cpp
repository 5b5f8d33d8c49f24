// Guards, evasion and parries before a hit's damage; the knock-back, the
// reaction and death after it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "combat/hit_direction.h"
#include "combat/hit_resolve.h"
#include "combat/hit_steps.h"
#include "core/table/item_table.h"
#include "enemy/core/monster.h"
#include "effect/bounce_text.h"
#include "effect/efx_library.h"
#include "model/model_node.h"
#include "platform/crt.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/system_data.h"
#include "tests/support/played_sounds.h"
#include "tests/combat/hit_fixture.h"
#include "tests/support/effect_pools.h"

namespace {

// The game flag that counts weak-point kills.
constexpr uint32_t kFlagExcellentKillCount = 4981;

// Tests either send a hit through the whole resolution with Resolve, or call one step on a state
// from StateFor. The second way shows what a single step writes, but the test must supply whatever
// earlier steps would have left in the state.
class HitGuardTest : public HitFixture {
protected:
  void SetUp() override {
    HitFixture::SetUp();
    effects = std::make_unique<EffectPools>();
    for (int32_t i = 0; i < kCachedAnimCount; ++i) monster.cachedAnims[i] = -1;
  }
  void TearDown() override {
    effects.reset();
    HitFixture::TearDown();
  }
  // The word shown first, after the words of earlier rows are gone.
  static std::string FirstWord() { return GetBounceTextCount() > 0 ? GetBounceText(0)->text : ""; }
  // Removing a word shortens the list, so the word at index 0 is taken out until none are left.
  static void ClearWords() {
    while (GetBounceTextCount() > 0) RemoveBounceText(const_cast<BounceTextPopup*>(GetBounceText(0)));
  }
  // The HP before the hit is read from the defender at the time of the call. A test that has
  // already set the HP to its value after the blow must write hp0 itself, or the defender counts
  // as dead before the hit. The hit's parameters are held by pointer, so later changes to them are
  // seen.
  HitState StateFor(CCharMgr& defender) {
    HitState s{};
    s.defender = &defender;
    s.owner = &defender;
    s.leader = &leader;
    s.params = &object.hitInfo;
    s.hp0 = defender.status.hp;
    return s;
  }
  std::unique_ptr<EffectPools> effects;
};

// A flash guard uses up the open guard window and starts both timers at 20. If the hit timer is
// still running when the next one comes, the reward falls from 1500 and 3000 to 25 and 375, and no
// word is shown. The screen flash depends on the setting alone, so the repeat still has one.
TEST_F(HitGuardTest, AFlashGuardTakesNoDamageAndARepeatGivesTheSmallReward) {
  const struct {
    const char* what;
    float hitTimer;
    uint8_t flashSetting;
    int32_t sp, ex;
    bool word;
    float flashLevel;  // the screen flash's target, 0 none
  } rows[] = {
      {"first flash guard, no screen flash", 0.0f, 0, 1500, 3000, true, 0.0f},
      {"within 20 ticks of the last", 5.0f, 1, 25, 375, false, 0.6f},
      {"screen flash at 0.87", 0.0f, 2, 1500, 3000, true, 0.87f},
      {"no flash for other settings", 0.0f, 3, 1500, 3000, true, 0.0f},
  };
  game.flags.words[440] = 1;  // EX gains on
  for (const auto& row : rows) {
    // Timers, counters, words and the screen fade go back to known values in each row, because a
    // flash guard changes them all and the checks compare exact results.
    Ready(leader, 1);
    ClearWords();
    main.screenFade.ClearScreenFade();
    main.screenFade.priority = -1;
    // Stores this low send no orbs: they keep the whole gain.
    main.spOrbStore = -100000;
    main.exOrbStore = -100000;
    GetSystemData().SetByte(11, row.flashSetting);
    leader.guardWindow = 3.0f;
    leader.guardHitTimer = row.hitTimer;
    leader.guardSlowTimer = 0.0f;
    // Starts at a value other than the expected -30, so the check shows that the guard set it.
    leader.dodgeCooldown = -5.0f;
    main.stanceTimer = 0.0f;
    main.chargeReady = 0;
    main.chargeCounter = 0.0f;
    // The result is 1 although no HP is lost: the hit was dealt with, not refused.
    EXPECT_EQ(Resolve(&monster, leader), 1) << row.what;
    EXPECT_FLOAT_EQ(leader.status.hp, 100.0f) << row.what;
    EXPECT_FLOAT_EQ(leader.guardWindow, 0.0f) << row.what;
    EXPECT_FLOAT_EQ(leader.guardSlowTimer, 20.0f) << row.what;
    EXPECT_FLOAT_EQ(leader.guardHitTimer, 20.0f) << row.what;
    EXPECT_FLOAT_EQ(leader.dodgeCooldown, -30.0f) << row.what;
    EXPECT_FLOAT_EQ(main.stanceTimer, 225.0f) << row.what;
    EXPECT_FLOAT_EQ(main.chargeCounter, 23.0f) << row.what;
    EXPECT_GE(leader.flashGlowTimer, 50.0f) << row.what;
    // The store began at -100000, so the first guard leaves -98500 here and the repeat leaves
    // -99975.
    EXPECT_EQ(main.spOrbStore, -100000 + row.sp) << row.what;
    EXPECT_EQ(main.exOrbStore, -100000 + row.ex) << row.what;
    EXPECT_EQ(FirstWord(), row.word ? "Flash Guard!" : "") << row.what;
    EXPECT_FLOAT_EQ(main.screenFade.targetLevel, row.flashLevel) << row.what;
  }
  // The flag and the system setting belong to the game, not to this fixture, and would carry over
  // into later tests.
  game.flags.words[440] = 0;
  GetSystemData().SetByte(11, 0);
}

// The guard window is closed while the slow timer still runs, so a hit cannot start a new flash
// guard and only the slow can absorb it.
TEST_F(HitGuardTest, HitsAreAbsorbedDuringTheGuardSlowUnlessUnguardable) {
  // 0x400 (a support hit) and 0x1000 go on and are never absorbed.
  const struct {
    uint32_t flags;
    bool absorbed;
  } rows[] = {{0x0, true}, {0x40, true}, {0x400, false}, {0x1000, false}};
  for (const auto& row : rows) {
    Ready(leader, 1);
    leader.guardWindow = 0.0f;
    leader.guardSlowTimer = 10.0f;
    leader.receivedHitFlags = 0;
    object.hitInfo.attributes = row.flags;
    const int32_t result = Resolve(&monster, leader);
    // An absorbed hit gives 1 and leaves no received flags. For a hit whose flags are 0 the second
    // half proves nothing, so the HP check below decides that row.
    EXPECT_EQ(result == 1 && leader.receivedHitFlags == 0, row.absorbed) << row.flags;
    if (row.flags == 0x1000) { EXPECT_LT(leader.status.hp, 100.0f); }
    if (row.absorbed) { EXPECT_FLOAT_EQ(leader.status.hp, 100.0f) << row.flags; }
  }
}

// The dot product of the facing and the push is -1 for a blow from straight ahead and 1 for one
// from behind. Guard 0x80 covers the front up to about 75 degrees to either side, 0x200 covers the
// same width at the back, and 0x100 covers the sides. The side guard reaches past both limits, so
// at -0.54 either the front or the side guard holds.
TEST_F(HitGuardTest, TheGuardByFacingHoldsByTheCosineOfThePush) {
  // Facing yaw 0 looks along -y: a push along +y comes from the front.
  const struct {
    uint32_t guard;
    float dot;
    bool holds;
  } rows[] = {
      {0x100, 0.0f, true},   {0x80, 0.0f, false},  {0x200, 0.0f, false}, {0x80, -0.26f, true},
      {0x80, -0.25f, false}, {0x200, 0.26f, true}, {0x200, 0.25f, false}, {0x100, 0.55f, false},
      {0x100, -0.54f, true},
  };
  for (const auto& row : rows) {
    // Bit 0x40000000 makes a guard that holds cancel the damage altogether, which is what the
    // check below looks for.
    monster.layers[0].actFlags = row.guard | 0x40000000;
    HitState s = StateFor(monster);
    // The forward vector is (0, -1): dot = -y.
    s.knockBack = Vec4::Vec4XYZ(std::sqrt(1.0f - row.dot * row.dot), -row.dot, 0.0f);
    HitGuardByFacing(s);
    EXPECT_EQ((s.guardFlags & kGuardNoDamage) != 0, row.holds) << row.guard << " at " << row.dot;
  }
  monster.layers[0].actFlags = 0;
}

// A flagged pending yaw is the facing the guard is held by.
TEST_F(HitGuardTest, TheGuardFacesThePendingYawWhileItIsFlagged) {
  const struct {
    uint32_t guard;
    uint8_t flagged;
    bool holds;
  } rows[] = {{0x80, 0, true}, {0x80, 1, false}, {0x200, 0, false}, {0x200, 1, true}};
  for (const auto& row : rows) {
    monster.layers[0].actFlags = row.guard | 0x40000000;
    monster.motion.yaw = 0.0f;  // along -y: a push along +y comes from the front
    // Half a turn away from the current yaw. Once flagged, it swaps front and back: the front
    // guard that held fails, and the back guard that failed holds.
    monster.motion.savedYaw = 3.14159265f;
    monster.motion.savedYawSet = row.flagged;
    HitState s = StateFor(monster);
    s.knockBack = Vec4::Vec4XYZ(0.0f, 1.0f, 0.0f);
    HitGuardByFacing(s);
    EXPECT_EQ((s.guardFlags & kGuardNoDamage) != 0, row.holds) << row.guard << " flagged " << int{row.flagged};
  }
  monster.layers[0].actFlags = 0;
  monster.motion.savedYawSet = 0;
}

// The same frontal push meets a front guard without bit 0x40000000. The guard holds but does not
// cancel the damage, and 0x20 is the only guard flag set.
TEST_F(HitGuardTest, APartyGuardWithoutHalvingOrCancellingTakesTheShare) {
  member.layers[0].actFlags = 0x80;
  HitState s = StateFor(member);
  s.knockBack = Vec4::Vec4XYZ(0.0f, 1.0f, 0.0f);
  HitGuardByFacing(s);
  EXPECT_EQ(s.guardFlags, 0x20u);
}

// The parry is certain, so it has to come out the same for different seeds. Its block kind is 2,
// while a parry by armour gives 3.
TEST_F(HitGuardTest, AMonsterWeakToKind26AlwaysParriesAKind25PartyHit) {
  monster.status.attrs[0] = {26, 1};
  object.hitInfo.attributes = 0x1000000;
  for (uint32_t seed : {1u, 7u, 99u}) {
    crt::srand(seed);
    Ready(monster, 4, 1000.0f);
    HitState s = StateFor(monster);
    s.attacker = &member;
    // The step is called alone, so the flags and the affinity worked out from them are put into
    // the state by hand.
    s.flags = object.hitInfo.attributes;
    s.affinity = AffinityOf(s.flags, WeaknessBits(monster));
    HitParryRolls(s);
    EXPECT_EQ(s.blockKind, 2) << seed;
  }
}

// The direction runs from the second point to the first with height left out: (3, 4) from the
// origin has length 5 and gives (0.6, 0.8). Points that differ only in height have a flat length
// of 0 and give zeros, where a division by that length would give no valid number.
TEST_F(HitGuardTest, ZeroOffsetsGiveNoDirection) {
  const Vec4 p = Vec4::Vec4XYZ(3.0f, 4.0f, 9.0f);
  const Vec4 d = FlatDirection(p, Vec4::Vec4XYZ(3.0f, 4.0f, 1.0f));
  EXPECT_EQ(d.x, 0.0f);
  EXPECT_EQ(d.y, 0.0f);
  const Vec4 e = FlatDirection(p, Vec4::Vec4XYZ(0.0f, 0.0f, 0.0f));
  EXPECT_FLOAT_EQ(e.x, 0.6f);
  EXPECT_FLOAT_EQ(e.y, 0.8f);
  EXPECT_EQ(e.z, 0.0f);
}

// The push starts as a unit vector along x, so its x afterwards is the strength itself. The plain
// hit gives 0.7071069 x 0.65 x 0.7, about 0.322. A killing blow multiplies that by 3, about 0.965,
// and this goes before the 70 % rule although its damage is the whole of the maximum HP. A weight
// of 500 leaves the vector as it was.
TEST_F(HitGuardTest, KnockBackStrengthByWeightDamageAndDeath) {
  const struct {
    const char* what;
    float weight;
    float hp0;
    float hpAfter;
    float damage;
    float strength;
    int8_t bits;
    int8_t launch;
  } rows[] = {
      // Without an attacker k = 0.7071069; code 0 gives x 0.65, then x 0.7.
      {"heavy: never pushed", 500.0f, 100.0f, 30.0f, 70.0f, 1.0f, 0, 0},
      {"plain", 10.0f, 100.0f, 95.0f, 5.0f, 0.7071069f * 0.65f * 0.7f, 0, 0},
      {"70 % of max HP knocks down", 10.0f, 100.0f, 30.0f, 70.0f, 1.4f * 0.7f, 2, 0},
      {"40 % launches", 10.0f, 100.0f, 60.0f, 40.0f, 0.975f * 0.7f, 1, 0},
      {"killing blow", 10.0f, 100.0f, 0.0f, 100.0f, 0.7071069f * 0.65f * 3.0f * 0.7f, 2, 1},
      {"corpse", 10.0f, 0.0f, 0.0f, 5.0f, 0.39f * 0.7f, 0, 4},
  };
  for (const auto& row : rows) {
    Ready(monster, 4);
    monster.motion.weight = row.weight;
    monster.motion.grounded = 1;
    monster.status.hp = row.hpAfter;
    HitState s = StateFor(monster);
    // StateFor has read the HP after the blow, so the HP before it is written over that. The step
    // tells a killing blow from a hit on a corpse by comparing the two.
    s.hp0 = row.hp0;
    s.damage = row.damage;
    s.knockBack = Vec4::Vec4XYZ(1.0f, 0.0f, 0.0f);
    HitKnockBackStrength(s);
    EXPECT_NEAR(s.knockBack.x, row.strength, 1e-6f) << row.what;
    EXPECT_EQ(s.reactionBits, row.bits) << row.what;
    EXPECT_EQ(s.launchKind, row.launch) << row.what;
  }
}

// With class parameter 0 a killing blow reaches 0.7071069 x 0.65 x 3, about 1.379, just under the
// cap. The parameter 0xFF takes it over, and the cap of 1.4 applies before the last factor of 0.7,
// which leaves 0.98.
TEST_F(HitGuardTest, AKillingBlowIsCappedAt1_4) {
  Ready(monster, 4);
  monster.motion.weight = 10.0f;
  monster.motion.grounded = 1;
  monster.status.hp = 0.0f;
  object.hitInfo.hitClassParam = 0xFF;
  HitState s = StateFor(monster);
  s.hp0 = 100.0f;
  s.damage = 100.0f;
  s.knockBack = Vec4::Vec4XYZ(0.0f, 1.0f, 0.0f);
  HitKnockBackStrength(s);
  EXPECT_NEAR(s.knockBack.y, 1.4f * 0.7f, 1e-5f);
  EXPECT_EQ(s.launchKind, 1);
}

// The member led by the AI is put back to 1 HP, while the leader stays at 0. The event monster has
// its own test further down.
TEST_F(HitGuardTest, AnAiMemberAndAnEventMonsterDoNotDieFromAHit) {
  Ready(member, 1, 100.0f);
  member.status.hp = 0.0f;
  HitState s = StateFor(member);
  HitDeath(s);
  EXPECT_FLOAT_EQ(member.status.hp, 1.0f);

  Ready(leader, 1, 100.0f);
  leader.status.hp = 0.0f;
  HitState l = StateFor(leader);
  HitDeath(l);
  EXPECT_FLOAT_EQ(leader.status.hp, 0.0f);
}

// Avoid mode and a guarding leader each make the step certain, the second even with the leader
// down. Otherwise the leader's state sets the chance: 200 in 1000 when down and 650 when standing,
// each with a band of 50 either way.
TEST_F(HitGuardTest, AMemberStepsAwayByChanceOrForSure) {
  const struct {
    const char* what;
    float leaderHp;
    uint8_t avoidMode;
    bool leaderGuards;
    int32_t low, high;  // evasions out of 1000
  } rows[] = {
      {"leader down: 20 %", 0.0f, 0, false, 150, 250},
      {"attack mode: 65 %", 100.0f, 0, false, 600, 700},
      {"avoid mode: certain", 100.0f, 1, false, 1000, 1000},
      {"leader guarding: certain", 0.0f, 0, true, 1000, 1000},
  };
  // The guard animation and both layers show number 7 in all rows. The leader counts as guarding
  // only when the object set index is valid as well, so that index alone switches the case.
  leader.playerAnims[kPlayerAnimGuard] = 7;
  for (const auto& row : rows) {
    GetSystemData().SetByte(1, row.avoidMode);
    leader.status.hp = row.leaderHp;
    leader.motion.objectSetIndex = row.leaderGuards ? 0 : -1;
    leader.layers[0].curAnim = 7;
    leader.layers[1].curAnim = 7;
    int32_t evasions = 0;
    crt::srand(5);
    for (int32_t i = 0; i < 1000; ++i) {
      // Set again on each pass, so that the thousand rolls start alike.
      member.aiState = 1;
      HitState s = StateFor(member);
      s.attacker = &monster;
      HitAiEvasion(s);
      evasions += s.evasion ? 1 : 0;
    }
    EXPECT_GE(evasions, row.low) << row.what;
    EXPECT_LE(evasions, row.high) << row.what;
  }
  GetSystemData().SetByte(1, 0);
  leader.motion.objectSetIndex = -1;
}

TEST_F(HitGuardTest, AFollowingMemberStepsByTheLeadersBearing) {
  constexpr float kPi = 3.14159265f;
  const struct {
    float bearing;
    float yaw;     // after the step, from 0
    float detour;  // the heading of the step
  } rows[] = {
      {0.0f, 0.0f, 0.0f},           {kPi / 2, -kPi / 2, -kPi / 2}, {kPi, 0.0f, kPi},
      {-kPi / 2, kPi / 2, kPi / 2}, {2 * kPi - 0.1f, 0.0f, 0.0f},
  };
  // Avoid mode makes the evasion certain, so each row is sure to take the step it checks.
  GetSystemData().SetByte(1, 1);
  for (const auto& row : rows) {
    member.motion.yaw = 0.0f;
    member.aiState = 0;
    member.leaderBearing = row.bearing;
    HitState s = StateFor(member);
    s.attacker = &monster;
    HitAiEvasion(s);
    ASSERT_TRUE(s.evasion) << row.bearing;
    EXPECT_NEAR(member.motion.yaw, row.yaw, 1e-5f) << row.bearing;
    EXPECT_NEAR(member.motion.targetYaw, row.yaw, 1e-5f) << row.bearing;
    // Compared by size, since pi and -pi are the same heading.
    EXPECT_NEAR(std::fabs(member.detourYaw), std::fabs(row.detour), 1e-5f) << row.bearing;
    EXPECT_NE(member.motion.actFlagsAll & 0x400u, 0u) << row.bearing;
  }
  GetSystemData().SetByte(1, 0);
}

// The member holds a front guard that would cancel this frontal hit. Against this boss type in
// state 11 it gives no guard flags and is marked as broken instead.
TEST_F(HitGuardTest, TheGuardBreakingBossClearsTheGuard) {
  CMonster boss;
  Ready(boss, 4);
  boss.typeCode = 0x100096;
  boss.bossState = 11;
  member.layers[0].actFlags = 0x80 | 0x40000000;
  HitState s = StateFor(member);
  s.attacker = &boss;
  s.knockBack = Vec4::Vec4XYZ(0.0f, 1.0f, 0.0f);
  HitGuardByFacing(s);
  EXPECT_EQ(s.guardFlags, 0u);
  EXPECT_TRUE(s.guardBreak);
  // The mask joins the front, side and back guard bits with the cancelling bit, so the whole guard
  // must be gone from the member's action flags.
  EXPECT_EQ(member.GetActFlags() & 0x40000380u, 0u);
}

// Level 9 gives 30 x 10 = 300 in 1000, and level 40 gives 1230, which is above certain. Level 0 is
// an exception to the formula: it does not parry at all, where 30 x 1 would give 30. The last
// three rows use the certain armour, so only the hit's flags or the member's guard can stop the
// parry.
TEST_F(HitGuardTest, AMembersArmourParriesByItsChance) {
  // An armour's critical level b parries 30 x (b + 1) times in 1000.
  std::vector<ItemRecord> records(kItemRecordCount);
  records[300].levels[kLevelCri] = 9;
  records[301].levels[kLevelCri] = 40;
  game.items.records = records.data();
  member.memberBlock = &main.members[2];
  const struct {
    const char* what;
    int16_t armour;
    uint32_t flags;
    uint32_t act;
    int32_t low, high;  // parries out of 1000
  } rows[] = {
      {"no armour", -1, 0, 0, 0, 0},
      {"level 0 armour", 302, 0, 0, 0, 0},
      {"level 9: 300 in 1000", 300, 0, 0, 250, 350},
      {"above certain", 301, 0, 0, 1000, 1000},
      {"a hit that cannot be parried", 301, 0x8000000, 0, 0, 0},
      {"a support hit", 301, 0x4, 0, 0, 0},
      {"a cancelling guard", 301, 0, 0x40000000, 0, 0},
  };
  crt::srand(3);
  for (const auto& row : rows) {
    main.members[2].equipIds[1] = row.armour;
    member.layers[0].actFlags = row.act;
    int32_t parries = 0;
    for (int32_t i = 0; i < 1000; ++i) {
      // A new state for each roll, since the block kind of an earlier parry would otherwise be
      // counted again.
      HitState s = StateFor(member);
      s.attacker = &monster;
      s.flags = row.flags;
      HitParryRolls(s);
      if (s.blockKind != 0) {
        EXPECT_EQ(s.blockKind, 3) << row.what;
        ++parries;
      }
    }
    EXPECT_GE(parries, row.low) << row.what;
    EXPECT_LE(parries, row.high) << row.what;
  }
  member.layers[0].actFlags = 0;
  member.memberBlock = nullptr;
  // The records live in a vector local to this test, so the game's pointer to them must not
  // outlast it.
  game.items.records = nullptr;
}

// A parry that ends without damage gives 0, a refusal, both for scale 0 and for a negative scale.
// The same hit on a monster without the weakness gives 1.
TEST_F(HitGuardTest, AParriedHitThatEndsWithoutDamageIsRefused) {
  monster.status.attrs[0] = {26, 1};
  object.hitInfo.attributes = 0x1000000;
  EXPECT_EQ(Resolve(&member, monster, 0.0f), 0);
  EXPECT_FLOAT_EQ(monster.status.hp, 100.0f);
  EXPECT_EQ(Resolve(&member, monster, -1.0f), 0) << "the no-damage path refuses it too";
  // Without the weakness the same hit is repelled, not refused.
  monster.status.attrs[0] = {0, 0};
  EXPECT_EQ(Resolve(&member, monster, 0.0f), 1);
  object.hitInfo.attributes = 0;
}

// The hook is a plain function without a place for data of its own, so the count is kept outside
// the test and set to 0 before each row.
int32_t hitCallbacks = 0;
void CountHitCallback(CCharMgr*, CCharMgr*) { ++hitCallbacks; }

// A refused hit changes nothing after its refusal: no HP, no received
// flags, no landed hit and no callback for the attacker.
TEST_F(HitGuardTest, ARefusedHitLeavesBothSidesAsTheyWere) {
  std::vector<ItemRecord> records(kItemRecordCount);
  records[301].levels[kLevelCri] = 40;  // parries every hit
  game.items.records = records.data();
  main.members[2].equipIds[1] = 301;
  const struct {
    const char* what;
    // Picks the two sides and the way the hit is parried: by the member's armour, or by the
    // monster's weakness to kind 26.
    bool memberDefends;  // else the monster weak to kind 26 parries a kind-25 hit
    float scale;
  } rows[] = {
      {"a member's armour parries under its side guard", true, 1.0f},
      {"a parried hit of scale 0", false, 0.0f},
      {"a parried hit of negative scale", false, -1.0f},
  };
  for (const auto& row : rows) {
    Ready(monster, 4);
    Ready(member, 1);
    CCharMgr& attacker = row.memberDefends ? static_cast<CCharMgr&>(monster) : member;
    CCharMgr& defender = row.memberDefends ? static_cast<CCharMgr&>(member) : monster;
    member.memberBlock = row.memberDefends ? &main.members[2] : nullptr;
    // Side guard; 0x40 keeps the member from stepping away.
    member.layers[0].actFlags = row.memberDefends ? 0x140 : 0;
    monster.status.attrs[0] = row.memberDefends ? AttributePair{0, 0} : AttributePair{26, 1};
    object.hitInfo.attributes = row.memberDefends ? 0 : 0x1000000;
    // The marks that a landed hit would leave are cleared on both sides first, so anything found
    // afterwards comes from this hit.
    defender.receivedHitFlags = 0;
    attacker.hitLanded = 0;
    attacker.onHitHook = &CountHitCallback;
    hitCallbacks = 0;
    EXPECT_EQ(Resolve(&attacker, defender, row.scale), 0) << row.what;
    EXPECT_FLOAT_EQ(defender.status.hp, 100.0f) << row.what;
    EXPECT_EQ(defender.receivedHitFlags, 0u) << row.what;
    EXPECT_EQ(attacker.hitLanded, 0) << row.what;
    EXPECT_EQ(hitCallbacks, 0) << row.what;
    attacker.onHitHook = nullptr;
  }
  member.layers[0].actFlags = 0;
  member.memberBlock = nullptr;
  monster.status.attrs[0] = {0, 0};
  object.hitInfo.attributes = 0;
  game.items.records = nullptr;
}

// Evasion decides first and gives 23. A guard, or damage below 1, gives 22 even when the hit is
// critical. Only then does a critical hit give 21 and a plain one 20.
TEST_F(HitGuardTest, TheHitSoundTellsEvasionGuardCriticalAndPlainHits) {
  PlayedSounds sounds(game.soundTable);
  const struct {
    const char* what;
    uint32_t kind;
    bool evasion, guarded;
    float damage;
    int32_t critical;
    std::vector<int32_t> played;
  } rows[] = {
      {"plain", 4, false, false, 10.0f, 0, {20}},
      {"critical", 4, false, false, 10.0f, 2, {21}},
      {"below 1", 4, false, false, 0.9f, 2, {22}},
      {"guarded", 4, false, true, 10.0f, 1, {22}},
      {"evaded", 1, true, false, 10.0f, 0, {23}},
      {"a silent kind", 8, false, false, 10.0f, 0, {}},
  };
  for (const auto& row : rows) {
    // Cleared after the tick, so the list checked below holds only what this row plays.
    sounds.Tick();
    sounds.Clear();
    monster.kind = row.kind;
    HitState s = StateFor(monster);
    Vec4 contact{};
    s.contactPoint = &contact;
    s.evasion = row.evasion;
    s.guarded = row.guarded;
    s.damage = row.damage;
    s.criticalKind = row.critical;
    HitSound(s);
    EXPECT_EQ(sounds.Ids(), row.played) << row.what;
  }
  monster.kind = 4;
}

// The monster's HP is already 0 when the state is made, so hp0 is set to 100 to make this the blow
// that killed it. The second pass differs only in the weak point, and neither shows the word nor
// raises the count.
TEST_F(HitGuardTest, AWeakPointKillShowsExcellentKillAndCountsIt) {
  for (const bool weakPoint : {true, false}) {
    ClearWords();
    Ready(monster, 4);
    monster.status.hp = 0.0f;
    // Read afresh in each pass, as the count goes up by one in the first.
    const uint32_t before = game.flags.words[kFlagExcellentKillCount];
    HitState s = StateFor(monster);
    s.attacker = &leader;
    s.hp0 = 100.0f;
    s.weakPoint = weakPoint;
    HitDeath(s);
    EXPECT_EQ(FirstWord(), weakPoint ? "Excellent Kill!" : "");
    if (weakPoint) { EXPECT_EQ(GetBounceText(0)->owner, &monster); }
    EXPECT_EQ(game.flags.words[kFlagExcellentKillCount], before + (weakPoint ? 1u : 0u));
  }
}

// A monster whose event attack waits for a hit.
class EventMonster : public CCharMgr {
public:
  int HasEventAttack() override { return 1; }
};

// With 30 HP before the blow, the monster is set back to 1 HP and starts to swoon instead of
// dying.
TEST_F(HitGuardTest, AnEventMonsterSwoonsOnTheBlowThatWouldKillIt) {
  EventMonster door;
  Ready(door, 4);
  door.motion.stunResistance = 1000;
  door.status.hp = 0.0f;
  HitState s = StateFor(door);
  s.hp0 = 30.0f;
  HitDeath(s);
  EXPECT_FLOAT_EQ(door.status.hp, 1.0f);
  EXPECT_GT(door.motion.stunTimers[0], 0.0f) << "swooning";
  // A body already down is not brought back.
  door.status.hp = 0.0f;
  // The timer from the first blow is cleared, and an hp0 of 0 now marks the body as dead before
  // the hit, so its HP stays at 0.
  door.motion.stunTimers[0] = 0.0f;
  HitState again = StateFor(door);
  again.hp0 = 0.0f;
  HitDeath(again);
  EXPECT_FLOAT_EQ(door.status.hp, 0.0f);
}

}  // namespace
