// What party hits earn and take: SP, EX and stun gains, steals, MISFORTUNE's
// money loss, the drop rolls of monsters and their bodies.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "actor/game_state.h"
#include "actor/player.h"
#include "actor/prompts.h"
#include "combat/hit_resolve.h"
#include "combat/hit_rewards.h"
#include "combat/hit_steps.h"
#include "effect/bounce_text.h"
#include "effect/effect_hit_info.h"
#include "enemy/core/monster.h"
#include "platform/crt.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/global.h"
#include "game/maps/spawn_object.h"
#include "game/scene/play_services.h"
#include "shell/system_data.h"
#include "tests/support/drop_queue_fixture.h"
#include "tests/support/effect_pools.h"
#include "tests/support/test_game.h"

namespace {

// Taking turns pays more than repeating: the leader earns 55 SP after a member but 35 after the
// leader, and a member 9 against 4. The type code also weighs in, so the same 55 becomes 66 for
// code 3 and 52 for code 2. The results are exact whole numbers, so a change of rounding or of the
// order of factors shows here.
TEST(HitGainTest, SpByClassTurnTakingAndMember) {
  struct Case {
    int32_t c, p;
    bool swooned, firstStrike;
    int32_t typeCode, expected;
  } cases[] = {
      {0, 2, false, false, 1, 55},    // the leader after a member
      {2, 0, false, false, 1, 9},     // a member after the leader
      {0, 0, false, false, 1, 35},    {2, 2, false, false, 1, 4},
      {0, 4, true, false, 1, 300},    {2, 4, true, false, 1, 100},
      {0, 4, false, true, 1, 1635},   {0, 4, true, true, 1, 2967},
      {0, 2, false, false, 3, 66},    {0, 2, false, false, 2, 52},  {2, 0, false, false, 5, 10},
  };
  for (const Case& k : cases)
    EXPECT_EQ(HitSpGain(k.c, k.p, k.swooned, k.firstStrike, k.typeCode), k.expected) << k.c << " after " << k.p;
}

// The base pays only in the right case: 1000 gives 1000 in the row with c at 1, while the row with
// c at 3 and the same base still gives 100. A swooned target raises 100 to 150, and the previous
// hitter moves the gain between 100 and 200.
TEST(HitGainTest, ExOfSkillHits) {
  struct Case {
    int32_t c, p;
    bool swooned;
    int32_t exBase, typeCode, expected;
  } cases[] = {
      {1, 4, false, 0, 1, 100},     // a later hit of the same skill
      {1, 4, true, 0, 1, 150},      // ... on a swooned monster
      {1, 4, false, 1000, 1, 1000}, // the first hit of a skill of 10 % of the gauge
      {3, 4, false, 1000, 1, 100},  {1, 0, false, 0, 1, 120},  {1, 2, false, 0, 1, 110},
      {1, 3, false, 0, 1, 150},     {3, 1, false, 0, 1, 200},  {3, 2, false, 0, 1, 100},
  };
  for (const Case& k : cases)
    EXPECT_EQ(HitExGain(k.c, k.p, k.swooned, k.exBase, k.typeCode), k.expected) << k.c << " after " << k.p;
}

// With a factor of 1 and equal levels the gain is 800. Taking turns multiplies it by 1.2, giving
// 960, and a factor of 0.5 with a turn taken gives 800 x 0.5 x 1.2 = 480. Twenty levels down leave
// 53 rather than zero or a negative gain, and a monster already swooning gains nothing.
TEST(HitGainTest, StunByLevelDifferenceAndTurnTaking) {
  struct Case {
    int32_t c, p;
    bool swooning;
    float factor;
    int32_t levels, expected;
  } cases[] = {
      {0, 4, false, 1.0f, -20, 53}, {0, 4, false, 1.0f, 0, 800},  {0, 4, false, 1.0f, 20, 1200},
      {0, 4, false, 1.0f, -1, 747}, {2, 0, false, 1.0f, 0, 960},  {0, 2, false, 0.5f, 0, 480},
      {0, 4, true, 1.0f, 0, 0},
  };
  for (const Case& k : cases)
    EXPECT_EQ(HitStunGain(k.c, k.p, k.swooning, k.factor, k.levels), k.expected) << k.levels;
}

// Gives each test a leader, a member and a monster at level 1, and turns the queued drop requests
// into plain coins and items. A test builds a HitState with State(), runs one reward step on it,
// then reads the result with Drops(), which also clears the queue for the next step.
class HitRewardsTest : public DropQueueTest {
protected:
  // The base fixture is set up first and torn down last, so the effect pools exist only while its
  // state does.
  void SetUp() override {
    DropQueueTest::SetUp();
    effects = std::make_unique<EffectPools>();
    leader.kind = member.kind = 1;
    // The two players need different type codes, because the killer is recorded by type code and
    // has to be told apart.
    leader.typeCode = 1;
    member.typeCode = 2;
    monster.kind = 4;
    // The low part, 5, is the index of this monster's word in MonsterInfoBits, which the drop
    // weight test reads back.
    monster.typeCode = 0x100005;
    // The casts give the braced list one element type; without them the mix of CPlayer and
    // CMonster pointers would not compile.
    for (CCharMgr* c : {static_cast<CCharMgr*>(&leader), static_cast<CCharMgr*>(&member), static_cast<CCharMgr*>(&monster)}) {
      c->status.level = 1;
      // 100 HP against the 10 damage of State() means that a hit kills only where a test lowers
      // the HP first.
      c->status.maxHp = c->status.hp = 100.0f;
    }
    world.game->ControlledCharacter = &leader;
    // At hour 5 the drop weights apply unchanged, whereas noon raises the rare ones.
    SetGameHour(5.0f);
  }
  // Undoes what would outlast the test. The slow motion slots, the system data and the queued
  // drops are not members of this fixture, so values left in them could reach the next test.
  void TearDown() override {
    Drops();
    Unsay();
    for (SlowMotionSlot& slot : SlowMotionSlots) slot = SlowMotionSlot{};
    GetSystemData().SetByte(45, 0);
    // One test points the item records at a vector local to its body, which is gone by the time
    // this runs, so the pointer must not be left behind.
    world.game->items.records = nullptr;
    world.game->ControlledCharacter = nullptr;
    effects.reset();
    DropQueueTest::TearDown();
  }
  // Removes the first pop-up until the count is zero, so the loop relies on each removal lowering
  // the count. A test that checks for a word calls this first, or an earlier row's word would
  // satisfy Said().
  static void Unsay() {
    while (GetBounceTextCount() > 0) RemoveBounceText(const_cast<BounceTextPopup*>(GetBounceText(0)));
  }
  static bool Said(const char* word) {
    for (int32_t i = 0; i < GetBounceTextCount(); ++i)
      if (std::strcmp(GetBounceText(i)->text, word) == 0) return true;
    return false;
  }
  // The orb value among dropped kinds: base + 0 is worth 1, base + 1 five.
  static int32_t Orbs(const std::vector<int32_t>& items, int32_t base) {
    int32_t sum = 0;
    for (const int32_t k : items) sum += k == base ? 1 : k == base + 1 ? 5 : 0;
    return sum;
  }
  // A flag is a whole word here, not a bit: tests set it to switch something on, or read it as a
  // count. The reference allows both.
  uint32_t& Flag(uint32_t n) { return world.game->flags.words[n]; }
  // Builds a hit of 10 damage with all other fields zeroed. The state points at the fixture's one
  // params object, so a second call also changes the steal flags seen by a state made earlier;
  // build and use them one at a time. Other fields of params, such as baseAttributes, keep what a
  // test wrote.
  HitState State(CCharMgr* attacker, CCharMgr& defender, uint32_t stealFlags = 0) {
    params.flags = stealFlags;
    HitState s{};
    s.attacker = attacker;
    s.defender = &defender;
    s.owner = &defender;
    s.leader = &leader;
    s.params = &params;
    s.damage = 10.0f;
    return s;
  }
  struct Dropped {
    int32_t coins = 0;
    std::vector<int32_t> items;
  };
  // What the requests since the last call dropped; the queue is emptied.
  Dropped Drops() {
    constexpr int32_t kCoins[] = {1, 5, 10, 50, 100, 500, 1000, 5000};
    Dropped d;
    CGLOBAL* global = GetGlobalObject();
    for (int32_t i = 0; global->atode_kinds[kAtodeImmediateSlot][i] != 0; ++i) {
      // The queue stores the block's address as a plain value, so it has to be cast back before
      // its item id can be read.
      const auto* b = reinterpret_cast<const DropBlock*>(global->atode_values[kAtodeImmediateSlot][i]);
      // Ids 660 to 667 are coins, and their offset picks the value from the table: 662 is worth 10
      // and 667 is worth 5000. Other ids are kept as items.
      if (b->itemId >= 660 && b->itemId < 668)
        d.coins += kCoins[b->itemId - 660];
      else
        d.items.push_back(b->itemId);
      // Zeroing the entry just read does not stop the loop, since the increment moves on to the
      // next kind before the test. Afterwards the slot reads as empty from its start.
      global->atode_kinds[kAtodeImmediateSlot][i] = 0;
    }
    Scratch().Reset();
    // Without this the debris count would carry over from call to call, which matters for the test
    // that rolls thousands of drops in one scene.
    scene.LiveDebrisCount = 0;
    return d;
  }

  // The world must be declared before scene, because members are initialized in declaration order
  // and scene binds to an object the world holds.
  TestGame world;
  std::unique_ptr<EffectPools> effects;
  GameMain& scene = *world.main;
  EffectHitInfo params{};
  CPlayer leader, member;
  CMonster monster;
};

// Each steal takes about three tenths of what the one before took: 1000 gives 300, then 90, 27, 8
// and 2. From there it stays at one coin, because a monster with money left yields at least that.
// The money is deliberately not reset between the hits.
TEST_F(HitRewardsTest, MoneyStealsFromAMonsterShrinkToOneCoin) {
  monster.status.money = 1000.0f;
  const int32_t expected[] = {300, 90, 27, 8, 2, 1, 1};
  for (const int32_t coins : expected) {
    HitState s = State(&member, monster, 0x200);
    HitStealing(s);
    EXPECT_EQ(Drops().coins, coins);
  }
  // The minimum of one coin must not apply to a monster that has nothing.
  monster.status.money = 0.0f;
  HitState s = State(&member, monster, 0x200);
  HitStealing(s);
  EXPECT_EQ(Drops().coins, 0) << "a monster without money drops none";
}

// From the leader the money comes out of the party's purse, not the character's own status. 1000 /
// 8 = 125 leaves 875, and the whole 125 falls as coins.
TEST_F(HitRewardsTest, MoneyStealOnTheLeaderTakesAnEighth) {
  scene.PartyMoney = 1000;
  HitState s = State(&monster, leader, 0x200);
  HitStealing(s);
  EXPECT_EQ(scene.PartyMoney, 875u);
  EXPECT_EQ(Drops().coins, 125);
}

// With two steals already counted, the monster's item 100 is no longer given and a few coins fall
// instead. Such a steal uses none of the body's drop rolls, so downedHits stays at 0.
TEST_F(HitRewardsTest, ItemStealsPastItemMinDropThreeToSevenCoins) {
  monster.drops[0] = ItemDrop{100, 50, 3, 2};
  monster.stealCount = 2;
  monster.downedHits = 0;
  // The amount is random, so twenty fixed seeds sample the range while each run stays repeatable.
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    crt::srand(seed);
    HitState s = State(&member, monster, 0x400);
    HitStealing(s);
    const Dropped d = Drops();
    EXPECT_GE(d.coins, 3);
    EXPECT_LE(d.coins, 7);
    EXPECT_TRUE(d.items.empty());
    EXPECT_EQ(monster.downedHits, 0);
  }
}

// The loss is drawn at random, 50 to 99 out of 1000, and half of it falls as coins. The half is
// cut to a whole number: a loss of 75 scatters 37.
TEST_F(HitRewardsTest, MisfortuneOnTheLeaderLosesMoneyAndScattersHalf) {
  leader.motion.ailments.timers[kAilmentMisfortune] = 100.0f;
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    crt::srand(seed);
    // The purse is refilled for each seed, since both the bounds and the subtraction below assume
    // a start of 1000.
    scene.PartyMoney = 1000;
    HitState s = State(&monster, leader);
    HitMisfortuneMoney(s);
    // The subtraction is unsigned, so if the money ever grew the result would wrap to a huge
    // number and fail the upper bound.
    const uint32_t lost = 1000 - scene.PartyMoney;
    EXPECT_GE(lost, 50u);
    EXPECT_LE(lost, 99u);
    EXPECT_EQ(Drops().coins, static_cast<int32_t>(lost / 2));
  }
  // PartyMoney is unsigned, so a loss taken from an empty purse would wrap around instead of going
  // below zero.
  scene.PartyMoney = 0;
  HitState s = State(&monster, leader);
  HitMisfortuneMoney(s);
  EXPECT_EQ(scene.PartyMoney, 0u);
  EXPECT_EQ(Drops().coins, 0) << "no money lost, none scattered";
}

TEST_F(HitRewardsTest, DropWeightsFollowTrioHourAndSteal) {
  monster.drops[0] = ItemDrop{100, 100, 1, 1};
  monster.drops[1] = ItemDrop{101, 10, 0, 0};
  monster.drops[2] = ItemDrop{102, 5, 0, 0};
  struct Case {
    const char* what;
    int16_t trio;
    float hour;
    int32_t steal;
    double rare, rare2;
  } cases[] = {
      {"plain", 0, 5.0f, 0, 10.0 / 115, 5.0 / 115},
      {"trio state 1", 1, 5.0f, 0, 20.0 / 135, 15.0 / 135},
      {"at noon", 0, 12.0f, 0, 12.0 / 118, 6.0 / 118},
      {"stealing", 0, 5.0f, 1, 40.0 / 180, 40.0 / 180},
  };
  constexpr int32_t kRolls = 4000;
  for (const Case& c : cases) {
    scene.partyVariety = c.trio;
    SetGameHour(c.hour);
    // The same seed before each case makes its 4000 rolls repeatable, so the tolerance of 0.025
    // gives the same verdict on every run.
    crt::srand(11);
    int32_t rare = 0, rare2 = 0;
    for (int32_t i = 0; i < kRolls; ++i) {
      // A roll uses up one of the body's hits, so the count is refilled before each one and cannot
      // run out during the loop.
      monster.downedHits = 5;
      RollMonsterDrop(&monster, &member, c.steal);
      const Dropped d = Drops();
      // The two rare drops carry a count range of 0 to 0 and still have to yield exactly one item
      // when they are drawn.
      ASSERT_EQ(d.items.size(), 1u);
      rare += d.items[0] == 101 ? 1 : 0;
      rare2 += d.items[0] == 102 ? 1 : 0;
    }
    EXPECT_NEAR(static_cast<double>(rare) / kRolls, c.rare, 0.025) << c.what;
    EXPECT_NEAR(static_cast<double>(rare2) / kRolls, c.rare2, 0.025) << c.what;
  }
  // 0x1C0 is bits 6, 7 and 8, one for each of the three drops. The word gathers them over all the
  // cases.
  EXPECT_EQ(scene.MonsterInfoBits[5], 0x1C0) << "all three drops are known";
}

// The low part of this type code is 0xC0, or 192, which has no word of its own in MonsterInfoBits.
// The item must still drop, but nothing may be recorded for it, neither in the table nor just
// behind it.
TEST_F(HitRewardsTest, DropWordsOutsideTheLibraryAreUntouched) {
  monster.typeCode = 0x1000C0;
  monster.drops[0] = ItemDrop{100, 100, 1, 1};
  monster.downedHits = 1;
  // The bytes right after the library's last word must stay as they are.
  const auto* past = reinterpret_cast<const unsigned char*>(scene.MonsterInfoBits + kMonsterKinds);
  unsigned char before[2];
  std::memcpy(before, past, sizeof before);
  RollMonsterDrop(&monster, &member, 0);
  EXPECT_EQ(Drops().items, std::vector<int32_t>{100});
  for (const uint16_t word : scene.MonsterInfoBits) EXPECT_EQ(word, 0);
  EXPECT_EQ(std::memcmp(before, past, sizeof before), 0);
}

// The monster stands in as its own attacker. The refusal has to come before the roll is counted,
// so downedHits keeps its 1.
TEST_F(HitRewardsTest, NoDropWithoutAPartyAttacker) {
  monster.drops[0] = ItemDrop{100, 100, 1, 1};
  monster.downedHits = 1;
  RollMonsterDrop(&monster, &monster, 0);
  EXPECT_TRUE(Drops().items.empty());
  EXPECT_EQ(monster.downedHits, 1);
}

// A downed body's hits are its drop rolls: each party hit on it rolls one,
// and the hit that uses the last ends its downed time. The body then goes
// as every body does, and the monster comes back only on its timeline.
TEST_F(HitRewardsTest, TheHitThatUsesADownedBodysLastRollEndsItsDownedTime) {
  struct Case {
    int8_t rolls;
    int32_t hits;
    bool downed;  // still downed after the hits
  };
  // Three rolls and two hits leave the body downed, and the third hit ends it. A body with no
  // rolls left still gives one drop for a hit, and its downed time ends at once.
  for (const Case c : {Case{3, 2, true}, Case{3, 3, false}, Case{1, 1, false}, Case{0, 1, false}}) {
    SCOPED_TRACE(testing::Message() << int{c.rolls} << " rolls, " << c.hits << " hits");
    // The whole death state is written anew for each case, because the hits and the ticks at the
    // end of the previous case have changed it.
    monster.drops[0] = ItemDrop{100, 100, 1, 1};
    monster.stealCount = 0;
    monster.status.hp = 0.0f;
    monster.motion.deathTimer = 5.0f;
    monster.motion.corpseHold = 30.0f;
    monster.motion.deathFade = 1.0f;
    monster.downedHits = c.rolls;
    for (int32_t i = 0; i < c.hits; ++i) {
      HitState s = State(&member, monster);
      HitCorpseDrop(s);
    }
    EXPECT_EQ(Drops().items.size(), static_cast<size_t>(c.hits));
    // corpseHold is the downed time: the last roll sets it to zero. The death timer beside it must
    // not move with the hits.
    EXPECT_EQ(monster.motion.corpseHold != 0.0f, c.downed);
    EXPECT_EQ(monster.motion.deathTimer, 5.0f);
    for (int32_t tick = 0; tick < 60; ++tick) monster.ProcessDeath(0);
    EXPECT_LT(monster.status.hp, 1.0f) << "not back at once";
    Drops();
  }
}

// Covers the three rolls paid in one call, a living monster that is refused, and the same payment
// reached through the death step.
TEST_F(HitRewardsTest, AWeakPointKillGivesEveryRollAtOnce) {
  monster.drops[0] = ItemDrop{100, 100, 1, 1};
  monster.status.hp = 0.0f;
  monster.motion.deathTimer = 1.0f;
  monster.downedHits = 3;
  DropWeakPointKill(&monster, &member);
  EXPECT_EQ(Drops().items, (std::vector<int32_t>{100, 100, 100}));
  EXPECT_EQ(monster.downedHits, 0);
  // The body goes as every body does: the monster does not come back at
  // once, with full HP and no return.
  EXPECT_LT(monster.motion.deathTimer, 20.0f);
  for (int32_t tick = 0; tick < 60; ++tick) monster.ProcessDeath(0);
  EXPECT_LT(monster.status.hp, 1.0f);
  Drops();

  // With 1 HP the monster counts as living even though its death timer runs, so the rolls stay
  // unspent.
  monster.downedHits = 2;
  monster.motion.deathTimer = 1.0f;
  monster.status.hp = 1.0f;
  DropWeakPointKill(&monster, &member);
  EXPECT_TRUE(Drops().items.empty()) << "a living monster gives nothing";
  EXPECT_EQ(monster.downedHits, 2);

  // A weak-point killing blow's death step draws the rolls from the common
  // drop's count range (2) and gives them at once, after the death's own
  // drop of 2.
  monster.drops[0] = ItemDrop{100, 100, 2, 2};
  monster.status.hp = 0.0f;
  // A timer of zero lets HitDeath start the death itself, which the timer of 1 used above would
  // show as already running.
  monster.motion.deathTimer = 0.0f;
  HitState s = State(&member, monster);
  s.weakPoint = true;
  HitDeath(s);
  EXPECT_EQ(Drops().items, (std::vector<int32_t>{100, 100, 100, 100}));
  EXPECT_EQ(monster.downedHits, 0);
}

// The leader's hit of 10 on 5 HP is a kill. It records the leader's type code as the killer,
// replaces the last hit kind of 2 by the leader's 0, and opens the chain with one hit in both
// counts.
TEST_F(HitRewardsTest, AKillingBlowPaysTheKillAndSetsTheKiller) {
  monster.status.hp = 5.0f;
  monster.lastHitKind = 2;
  HitState s = State(&leader, monster);
  HitRewards(s);
  EXPECT_TRUE(s.kill);
  EXPECT_EQ(monster.killerTypeCode, 1);
  EXPECT_EQ(monster.lastHitKind, 0);
  EXPECT_EQ(monster.hitStreak, 1);
  EXPECT_EQ(scene.chainTally.hits, 1);
  EXPECT_EQ(scene.chainTally.countA, 1) << "count A";
  EXPECT_EQ(scene.chainTally.countB, 1) << "count B";
  EXPECT_FLOAT_EQ(scene.chainTally.damageDealt, 10.0f);
  EXPECT_TRUE(s.killLock) << "the body stays where it fell";

  // The HP is set again so that the second hit is also a kill, and only keepReacting differs
  // between the two.
  monster.status.hp = 5.0f;
  monster.keepReacting = 1;
  HitState reacting = State(&leader, monster);
  HitRewards(reacting);
  EXPECT_TRUE(reacting.kill);
  EXPECT_FALSE(reacting.killLock) << "a monster that keeps reacting";
}

// Four is a marker value that shows the cooldown was left alone, while -30 is what the hold
// writes. A hit without an attacker counts as one by a non-member, so the null pointer has to be
// handled.
TEST_F(HitRewardsTest, OnlyAHitOnTheLeaderByANonMemberHoldsItsGuardInputOff) {
  const struct {
    const char* what;
    CCharMgr* attacker;
    CPlayer* defender;
    float cooldown;
  } rows[] = {
      {"a monster's hit on the leader", &monster, &leader, -30.0f},
      {"a hit without attacker on the leader", nullptr, &leader, -30.0f},
      {"a member's hit on the leader", &member, &leader, 4.0f},
      {"a monster's hit on a member", &monster, &member, 4.0f},
  };
  for (const auto& r : rows) {
    leader.dodgeCooldown = member.dodgeCooldown = 4.0f;
    HitState s = State(r.attacker, *r.defender);
    HitRewards(s);
    EXPECT_EQ(r.defender->dodgeCooldown, r.cooldown) << r.what;
  }
}

// The leader's kill is a finish when the hit is a skill (0x4000) or is marked (0x100000 in
// baseAttributes), a member's only when marked. A finish throws orbs, pays the attacker's store as
// SP and halves the store. The two abilities double that SP or change the orb kind from 668 to
// 656.
TEST_F(HitRewardsTest, KillsFinishSkillsWithOrbsSpTheWordAndTheZoom) {
  const struct {
    const char* what;
    CPlayer* attacker;
    uint32_t flags, flags2;
    int8_t ability29, ability36;
    bool zoom, finish;
    int32_t orbBase, sp;  // the finish store of 10 paid as SP
  } rows[] = {
      {"the leader's skill kill", &leader, 0x4000, 0, 0, 0, false, true, 668, 10},
      {"with the doubling ability", &leader, 0x4000, 0, 0, 1, false, true, 668, 20},
      {"with the pickup ability and the zoom", &leader, 0x4000, 0, 1, 0, true, true, 656, 10},
      {"the leader's plain kill", &leader, 0, 0, 0, 0, false, false, 0, 0},
      {"the leader's plain kill marked a finish", &leader, 0, 0x100000, 0, 0, false, true, 668, 10},
      {"a member's skill kill", &member, 0x4000, 0, 0, 0, false, false, 0, 0},
      {"a member's skill kill marked a finish", &member, 0x4000, 0x100000, 0, 0, false, true, 668, 10},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    // The block is local to the row, so the attacker's pointer to it is cleared at the end of the
    // loop body.
    MemberBlock block = WearingBlock(-1, -1, -1, -1);
    for (SkillSlot& slot : block.skills) slot.id = -1;  // nothing to learn from the kill
    block.equipEffects[29] = r.ability29;
    block.equipEffects[36] = r.ability36;
    r.attacker->memberBlock = &block;
    r.attacker->lastSkillHalfCost = 10;
    GetSystemData().SetByte(45, r.zoom ? 1 : 0);
    scene.camera.fovZoom = {};
    SlowMotionSlots[0] = SlowMotionSlot{};
    scene.spOrbStore = 0;
    Flag(4980) = 0;
    Unsay();
    monster.status.hp = 5.0f;  // the hit of 10 kills
    monster.status.level = 8;
    monster.status.sizeClass = 1;
    // Setting the last hitter to the attacker's own side keeps the turn bonus out of the SP, so
    // the sums below stay fixed.
    monster.lastHitKind = r.attacker == &leader ? 0 : 2;  // no turn taken
    HitState s = State(r.attacker, monster);
    s.flags = r.flags;
    params.baseAttributes = r.flags2;
    HitRewards(s);
    ASSERT_TRUE(s.kill);
    EXPECT_EQ(Said("Skill Finish!"), r.finish);
    EXPECT_EQ(Flag(4980), r.finish ? 1u : 0u);
    EXPECT_EQ(r.attacker->lastSkillHalfCost, r.finish ? 5 : 10) << "each finish halves the store";
    // ((level 8 >> 2) + 1) x (size 1 + 1) in orbs of 1 and 5.
    const Dropped d = Drops();
    EXPECT_EQ(r.finish ? Orbs(d.items, r.orbBase) : 0, r.finish ? 6 : 0);
    // The store stays below an orb's 150; a plain hit pays 35 and its kill 100.
    if (r.finish) {
      // Only a plain hit adds its own 35 + 100 = 135 to the SP store, and that is taken off to
      // leave the finish's share. With the 10 of the finish the store reaches 145, still under
      // 150, so no orb is thrown from it.
      EXPECT_EQ(scene.spOrbStore - (r.flags == 0 ? 135 : 0), r.sp);
    }
    EXPECT_EQ(scene.camera.fovZoom.owner, r.zoom ? &monster : nullptr);
    EXPECT_EQ(SlowMotionSlots[0].scale, r.zoom ? 0.25f : 0.0f);
    r.attacker->memberBlock = nullptr;
  }
}

// A combo needs a monster off the ground, none of the state bits in 0x84083 (0x4000 is one of
// them) and a damage reaction playing. Each such hit drops one coin and one orb of value 1. The
// eight hits add up to 80 damage against 100 HP, so no kill mixes into the drops.
TEST_F(HitRewardsTest, AnAirborneReactingMonsterGivesAerialCombos) {
  const struct {
    const char* what;
    uint8_t grounded;
    uint32_t stateBits;
    int32_t playing;  // the animation playing; 7 is its front damage reaction
    bool combo;
  } rows[] = {
      {"in the air, reacting", 0, 0, 7, true},
      {"on the ground", 1, 0, 7, false},
      {"a state bit of 0x84083", 0, 0x4000, 7, false},
      {"not reacting", 0, 0, 9, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    // With the other cached animations at -1, only number 7 can pass as a reaction, and the 9 of
    // the last row matches none.
    for (int32_t& a : monster.cachedAnims) a = -1;
    monster.cachedAnims[kAnimDamageF] = 7;
    monster.motion.objectSetIndex = 0;
    monster.layers[0].curAnim = r.playing;
    monster.motion.grounded = r.grounded;
    monster.motion.stateBits = r.stateBits;
    monster.motion.downHitCount = 0;
    Flag(4979) = 0;
    Unsay();
    for (int32_t hit = 1; hit <= 2; ++hit) {
      HitState s = State(&leader, monster);
      HitRewards(s);
      const Dropped d = Drops();
      EXPECT_EQ(monster.motion.downHitCount, r.combo ? hit : 0);
      EXPECT_EQ(d.coins, r.combo ? 1 : 0);
      EXPECT_EQ(Orbs(d.items, 668), r.combo ? 1 : 0);
    }
    EXPECT_EQ(Flag(4979), r.combo ? 2u : 0u);
    EXPECT_EQ(Said("Aerial Combo!"), r.combo);
  }
}

// The heal is the larger of the weapon's level and two per cent of the damage: a hit of 10 gives
// 0.2, so the level's 3 counts, while a hit of 400 gives 8. An attacker at 0 HP must not be raised
// by it.
TEST_F(HitRewardsTest, AWeaponOfHpDrainHealsALivingAttacker) {
  // The weapon id indexes this table directly, so it has to be larger than the ids used. Only item
  // 40 carries the HP level.
  std::vector<ItemRecord> items(2016);
  items[40].levels[kLevelHp] = 3;
  world.game->items.records = items.data();
  const struct {
    const char* what;
    int16_t weapon;
    float hp, damage, healed;
  } rows[] = {
      {"the level when larger", 40, 50.0f, 10.0f, 3.0f},
      {"two per cent of a large hit", 40, 50.0f, 400.0f, 8.0f},
      {"a weapon without the level", 41, 50.0f, 10.0f, 0.0f},
      {"a fallen attacker", 40, 0.0f, 10.0f, 0.0f},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    MemberBlock block = WearingBlock(r.weapon, -1, -1, -1);
    leader.memberBlock = &block;
    leader.status.hp = r.hp;
    // The hit of 400 must not kill, or rewards for a kill would mix in.
    monster.status.hp = 1000.0f;
    // An empty table puts this row's marker in the first entry, and a row without a heal leaves
    // that entry's kind at 0.
    scene.timedMarkers = TimedMarkerTable{};
    HitState s = State(&leader, monster);
    s.damage = r.damage;
    HitRewards(s);
    EXPECT_FLOAT_EQ(leader.status.hp, r.hp + r.healed);
    const TimedMarker& marker = scene.timedMarkers.entries[0];
    EXPECT_EQ(marker.kind, r.healed > 0.0f ? 8 : 0);
    if (r.healed > 0.0f) {
      EXPECT_EQ(marker.value, static_cast<int32_t>(r.healed));
    }
    leader.memberBlock = nullptr;
  }
}

// The limit is strict: at tick 160 exactly 60 have passed since the hit at 100 and the chain
// stays, at 161 it is cleared as a whole, the damage included.
TEST_F(HitRewardsTest, TheSceneClosesTheChainSixtyTicksAfterItsLastHit) {
  world.game->time.GameTicks = 100.0f;
  HitState first = State(&member, monster);
  HitRewards(first);
  EXPECT_EQ(scene.chainTally.hits, 1);
  EXPECT_EQ(scene.chainTally.lastHitTick, 100);
  EXPECT_EQ(scene.chainTally.countA, 2) << "a member's hit counts twice in count A";
  EXPECT_EQ(scene.chainTally.memberHits, 1);
  world.game->time.GameTicks = 160.0f;
  ChainTallyExpiry(*world.game, scene);
  EXPECT_EQ(scene.chainTally.hits, 1) << "60 ticks keep it";
  world.game->time.GameTicks = 161.0f;
  ChainTallyExpiry(*world.game, scene);
  EXPECT_EQ(scene.chainTally.hits, 0);
  EXPECT_EQ(scene.chainTally.countA, 0);
  EXPECT_EQ(scene.chainTally.memberHits, 0);
  EXPECT_EQ(scene.chainTally.damageDealt, 0.0f);
}

// A member adds two to count A and one to count B, each held at 1000. From 997 and 998 both reach
// 999, from 998 and 999 both reach 1000, and from 999 only the first of the two counts in A fits.
TEST_F(HitRewardsTest, AMembersHitStopsAddingToTheChainCountsAt1000) {
  struct Row {
    int32_t countA, countB;
    int32_t afterA, afterB;
  } rows[] = {
      {997, 998, 999, 999},
      {998, 999, 1000, 1000},
      {999, 1000, 1000, 1000},  // the member's second count and count B held
  };
  for (const Row& r : rows) {
    scene.chainTally = ChainTally{};
    scene.chainTally.countA = r.countA;
    scene.chainTally.countB = r.countB;
    monster.status.hp = 1000.0f;
    HitState s = State(&member, monster);
    HitRewards(s);
    EXPECT_EQ(scene.chainTally.countA, r.afterA) << r.countA;
    EXPECT_EQ(scene.chainTally.countB, r.afterB) << r.countB;
  }
}

// A kill pays twice as much when the other side hit last: 200 SP against 100 for the leader, 100
// against 50 for a member. Plain kills fill only the SP store and skill kills only the EX store.
// The hit's own gain is added to both sums.
TEST_F(HitRewardsTest, KillRewardsGrowWhenTheOtherSideHitLast) {
  Flag(440) = 1;  // the EX gauge is on
  const struct {
    const char* what;
    CPlayer* attacker;
    uint32_t flags;
    int16_t previous;
    int32_t sp, ex;  // the hit's own gain plus the kill's
  } rows[] = {
      {"the leader's plain kill after a member", &leader, 0, 2, 55 + 200, 0},
      {"the leader's plain kill after the leader", &leader, 0, 0, 35 + 100, 0},
      {"a member's plain kill after the leader", &member, 0, 0, 9 + 100, 0},
      {"a member's plain kill after a member", &member, 0, 2, 4 + 50, 0},
      {"the leader's skill kill after a member", &leader, 0x4000, 2, 0, 110 + 1500},
      {"the leader's skill kill after the leader", &leader, 0x4000, 0, 0, 120 + 750},
      {"a member's skill kill after the leader", &member, 0x4000, 0, 0, 200 + 750},
      {"a member's skill kill after a member", &member, 0x4000, 2, 0, 100 + 375},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    MemberBlock block = WearingBlock(-1, -1, -1, -1);
    for (SkillSlot& slot : block.skills) slot.id = -1;
    r.attacker->memberBlock = &block;
    // With nothing in the skill store, the finish of the leader's skill kills pays no SP and the
    // expected 0 holds.
    r.attacker->lastSkillHalfCost = 0;
    scene.spOrbStore = scene.exOrbStore = 0;
    monster.status.hp = 5.0f;
    // This has to be set before HitRewards, which compares it with the attacker and then
    // overwrites it.
    monster.lastHitKind = r.previous;
    HitState s = State(r.attacker, monster);
    s.flags = r.flags;
    HitRewards(s);
    ASSERT_TRUE(s.kill);
    // Each full orb (150 SP, 1000 EX) is thrown from the store.
    EXPECT_EQ(scene.spOrbStore, r.sp % 150);
    EXPECT_EQ(scene.exOrbStore, r.ex % 1000);
    Drops();
    Unsay();
    r.attacker->memberBlock = nullptr;
  }
}

// Each point of ability 38 pays 2 SP and each point of ability 39 pays 15 EX to the side that was
// hit, so 5 gives 10 and 3 gives 45. A negative value pays nothing rather than draining the store.
TEST_F(HitRewardsTest, AbilitiesPaySpAndExWhenHit) {
  Flag(440) = 1;  // the EX gauge is on
  const struct {
    int8_t ability38, ability39;
    int32_t sp, ex;
  } rows[] = {{5, 0, 10, 0}, {0, 3, 0, 45}, {-2, 0, 0, 0}, {0, 0, 0, 0}};
  for (const auto& r : rows) {
    MemberBlock block = WearingBlock(-1, -1, -1, -1);
    block.equipEffects[38] = r.ability38;
    block.equipEffects[39] = r.ability39;
    member.memberBlock = &block;
    scene.spOrbStore = scene.exOrbStore = 0;
    HitState s = State(&monster, member);
    HitDefenderGains(s);
    EXPECT_EQ(scene.spOrbStore, r.sp) << int{r.ability38};
    EXPECT_EQ(scene.exOrbStore, r.ex) << int{r.ability39};
    member.memberBlock = nullptr;
  }
}

}  // namespace
