// What party hits earn and take: SP, EX and stun gains, steals, MISFORTUNE's
// money loss, the drop rolls of monsters and their bodies.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "actor/game_state.h"
#include "actor/player.h"
#include "combat/hit_resolve.h"
#include "combat/hit_rewards.h"
#include "combat/hit_steps.h"
#include "effect/effect_hit_info.h"
#include "enemy/core/monster.h"
#include "platform/crt.h"
#include "shell/game.h"
#include "shell/game_main.h"
#include "shell/global.h"
#include "shell/spawn_object.h"
#include "tests/support/drop_queue_fixture.h"
#include "tests/support/test_game.h"

namespace {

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

class HitRewardsTest : public DropQueueTest {
protected:
  void SetUp() override {
    DropQueueTest::SetUp();
    leader.kind = member.kind = 1;
    leader.typeCode = 1;
    member.typeCode = 2;
    monster.kind = 4;
    monster.typeCode = 0x100005;
    for (CCharMgr* c : {static_cast<CCharMgr*>(&leader), static_cast<CCharMgr*>(&member), static_cast<CCharMgr*>(&monster)}) {
      c->status.level = 1;
      c->status.maxHp = c->status.hp = 100.0f;
    }
    world.game->controlledChar = &leader;
    SetGameHour(5.0f);
  }
  void TearDown() override {
    Drops();
    world.game->controlledChar = nullptr;
    DropQueueTest::TearDown();
  }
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
      const auto* b = reinterpret_cast<const DropBlock*>(global->atode_values[kAtodeImmediateSlot][i]);
      if (b->itemId >= 660 && b->itemId < 668)
        d.coins += kCoins[b->itemId - 660];
      else
        d.items.push_back(b->itemId);
      global->atode_kinds[kAtodeImmediateSlot][i] = 0;
    }
    Scratch().Reset();
    scene.LiveDebrisCount = 0;
    return d;
  }

  TestGame world;
  GameMain& scene = *world.main;
  EffectHitInfo params{};
  CPlayer leader, member;
  CMonster monster;
};

TEST_F(HitRewardsTest, MoneyStealsFromAMonsterShrinkToOneCoin) {
  monster.status.money = 1000.0f;
  const int32_t expected[] = {300, 90, 27, 8, 2, 1, 1};
  for (const int32_t coins : expected) {
    HitState s = State(&member, monster, 0x200);
    HitStealing(s);
    EXPECT_EQ(Drops().coins, coins);
  }
  monster.status.money = 0.0f;
  HitState s = State(&member, monster, 0x200);
  HitStealing(s);
  EXPECT_EQ(Drops().coins, 0) << "a monster without money drops none";
}

TEST_F(HitRewardsTest, MoneyStealOnTheLeaderTakesAnEighth) {
  scene.money = 1000;
  HitState s = State(&monster, leader, 0x200);
  HitStealing(s);
  EXPECT_EQ(scene.money, 875u);
  EXPECT_EQ(Drops().coins, 125);
}

TEST_F(HitRewardsTest, ItemStealsPastItemMinDropThreeToSevenCoins) {
  monster.drops[0] = ItemDrop{100, 50, 3, 2};
  monster.stealCount = 2;
  monster.dropRolls = 0;
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    crt::srand(seed);
    HitState s = State(&member, monster, 0x400);
    HitStealing(s);
    const Dropped d = Drops();
    EXPECT_GE(d.coins, 3);
    EXPECT_LE(d.coins, 7);
    EXPECT_TRUE(d.items.empty());
    EXPECT_EQ(monster.dropRolls, 0);
  }
}

TEST_F(HitRewardsTest, MisfortuneOnTheLeaderLosesMoneyAndScattersHalf) {
  leader.motion.ailments.timers[kAilmentMisfortune] = 100.0f;
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    crt::srand(seed);
    scene.money = 1000;
    HitState s = State(&monster, leader);
    HitMisfortuneMoney(s);
    const uint32_t lost = 1000 - scene.money;
    EXPECT_GE(lost, 50u);
    EXPECT_LE(lost, 99u);
    EXPECT_EQ(Drops().coins, static_cast<int32_t>(lost / 2));
  }
  scene.money = 0;
  HitState s = State(&monster, leader);
  HitMisfortuneMoney(s);
  EXPECT_EQ(scene.money, 0u);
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
    crt::srand(11);
    int32_t rare = 0, rare2 = 0;
    for (int32_t i = 0; i < kRolls; ++i) {
      monster.dropRolls = 5;
      RollMonsterDrop(&monster, &member, c.steal);
      const Dropped d = Drops();
      ASSERT_EQ(d.items.size(), 1u);
      rare += d.items[0] == 101 ? 1 : 0;
      rare2 += d.items[0] == 102 ? 1 : 0;
    }
    EXPECT_NEAR(static_cast<double>(rare) / kRolls, c.rare, 0.025) << c.what;
    EXPECT_NEAR(static_cast<double>(rare2) / kRolls, c.rare2, 0.025) << c.what;
  }
  EXPECT_EQ(scene.MonsterInfoBits[5], 0x1C0) << "all three drops are known";
}

TEST_F(HitRewardsTest, DropWordsOutsideTheLibraryAreUntouched) {
  monster.typeCode = 0x1000C0;
  monster.drops[0] = ItemDrop{100, 100, 1, 1};
  monster.dropRolls = 1;
  // The bytes right after the library's last word must stay as they are.
  const auto* past = reinterpret_cast<const unsigned char*>(scene.MonsterInfoBits + kMonsterKinds);
  unsigned char before[2];
  std::memcpy(before, past, sizeof before);
  RollMonsterDrop(&monster, &member, 0);
  EXPECT_EQ(Drops().items, std::vector<int32_t>{100});
  for (const uint16_t word : scene.MonsterInfoBits) EXPECT_EQ(word, 0);
  EXPECT_EQ(std::memcmp(before, past, sizeof before), 0);
}

TEST_F(HitRewardsTest, NoDropWithoutAPartyAttacker) {
  monster.drops[0] = ItemDrop{100, 100, 1, 1};
  monster.dropRolls = 1;
  RollMonsterDrop(&monster, &monster, 0);
  EXPECT_TRUE(Drops().items.empty());
  EXPECT_EQ(monster.dropRolls, 1);
}

TEST_F(HitRewardsTest, ABodyWhoseRollsAreUsedUpIsRemoved) {
  monster.drops[0] = ItemDrop{100, 100, 1, 1};
  monster.status.hp = 0.0f;
  monster.motion.deathTimer = 1.0f;
  monster.dropRolls = 2;
  HitState s = State(&member, monster);
  HitCorpseDrop(s);
  EXPECT_EQ(monster.dropRolls, 1);
  EXPECT_EQ(monster.motion.deathTimer, 1.0f);
  HitCorpseDrop(s);
  EXPECT_EQ(monster.dropRolls, 0);
  EXPECT_EQ(monster.motion.deathTimer, 9999.0f);
  EXPECT_EQ(Drops().items, (std::vector<int32_t>{100, 100}));
}

TEST_F(HitRewardsTest, AWeakPointKillGivesEveryRollAtOnce) {
  monster.drops[0] = ItemDrop{100, 100, 1, 1};
  monster.status.hp = 0.0f;
  monster.motion.deathTimer = 1.0f;
  monster.dropRolls = 3;
  DropWeakPointKill(&monster, &member);
  EXPECT_EQ(Drops().items, (std::vector<int32_t>{100, 100, 100}));
  EXPECT_EQ(monster.dropRolls, 0);
  EXPECT_EQ(monster.motion.deathTimer, 9999.0f);

  monster.dropRolls = 2;
  monster.motion.deathTimer = 1.0f;
  monster.status.hp = 1.0f;
  DropWeakPointKill(&monster, &member);
  EXPECT_TRUE(Drops().items.empty()) << "a living monster gives nothing";
  EXPECT_EQ(monster.dropRolls, 2);

  // A weak-point killing blow's death step gives them, after the death's
  // own drop.
  monster.status.hp = 0.0f;
  monster.motion.deathTimer = 0.0f;
  HitState s = State(&member, monster);
  s.weakPoint = true;
  HitDeath(s);
  EXPECT_EQ(Drops().items, (std::vector<int32_t>{100, 100, 100}));
  EXPECT_EQ(monster.dropRolls, 0);
}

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
  EXPECT_EQ(scene.chainTally.countA, 1);
  EXPECT_EQ(scene.chainTally.countB, 1);
  EXPECT_FLOAT_EQ(scene.chainTally.damageDealt, 10.0f);
  EXPECT_TRUE(s.killLock) << "the body stays where it fell";

  monster.status.hp = 5.0f;
  monster.keepReacting = 1;
  HitState reacting = State(&leader, monster);
  HitRewards(reacting);
  EXPECT_TRUE(reacting.kill);
  EXPECT_FALSE(reacting.killLock) << "a monster that keeps reacting";
}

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

}  // namespace
