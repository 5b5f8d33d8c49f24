// The party's SP and EX gauges: losses, plain gains, the chain bonus of
// members fighting the same monster, the difficulty scale and equipment
// percents, the orb stores, the full-gauge notice and saturating sums.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

#include "actor/char_mgr.h"
#include "combat/gauge_gain.h"
#include "effect/effect_pools.h"
#include "effect/orb_sprite.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "tests/actor/actor_fixture.h"
#include "tests/support/defined_effects.h"
#include "tests/support/effect_pools.h"
#include "tests/support/played_sounds.h"

namespace {

// The largest amount a caller can pass, used to check that sums stop there and do not wrap.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// The leader and two members in the party's first three slots, all three
// party characters, and a monster the leader fights.
class GaugeTest : public ActorTest {
protected:
  void SetUp() override {
    ActorTest::SetUp();
    // The orb pools must exist before a gain can throw orbs; TearDown releases the helpers in the
    // reverse order.
    orbs_ = std::make_unique<EffectPools>();
    effects = std::make_unique<DefinedEffects>(game.efx, std::initializer_list<int32_t>{110320});
    sounds = std::make_unique<PlayedSounds>(game.soundTable);
    CCharMgr* party[] = {&leader, &second, &third};
    for (int32_t i = 0; i < 3; ++i) {
      party[i]->kind = 1;
      party[i]->SetPos(static_cast<float>(i), 0.0f, 0.0f);
      game.partyChars.entries[i].character = party[i];
      main.ActiveParty[i] = i;
    }
    monster.kind = 4;
    monster.SetPos(0.0f, 5.0f, 0.0f);
    game.ControlledCharacter = &leader;
    // Only the leader has a foe at first, so gains carry no chain bonus until a test gives the
    // others a target.
    leader.motion.target = &monster;
    // The half shows that the recorded time is the whole part, 321.
    game.time.GameTicks = 321.5f;
  }
  void TearDown() override {
    game.ControlledCharacter = nullptr;
    // The slots point at the fixture's own characters and must not outlive them.
    for (PartyCharacterSlot& e : game.partyChars.entries) e.character = nullptr;
    sounds.reset();
    effects.reset();
    orbs_.reset();
    ActorTest::TearDown();
  }

  // Counts the orbs of one kind now in the shared pool, which also holds those thrown earlier in
  // the same test.
  static int32_t Orbs(int32_t kind) {
    int32_t n = 0;
    for (uint32_t i = 0; i < OrbSpritePool.count; ++i)
      n += static_cast<const OrbSprite*>(OrbSpritePool.items[i])->kind == kind ? 1 : 0;
    return n;
  }
  // Element 0 is the sum of gains shown and element 1 the clock of the latest one.
  int32_t* Recent(int32_t which) { return main.chainTally.recentGains[which]; }
  // The EX gauge is kept in an unsigned flag word; the reference lets tests both set and read it.
  uint32_t& Ex() { return game.flags.words[435]; }

  CCharMgr leader, second, third, monster;
  std::unique_ptr<DefinedEffects> effects;
  std::unique_ptr<PlayedSounds> sounds;

private:
  std::unique_ptr<EffectPools> orbs_;
};

TEST_F(GaugeTest, SpLossesAndPlainGainsStopAtTheirBounds) {
  struct Row {
    const char* what;
    int32_t start;
    int32_t amount;
    int32_t silent;
    int32_t gauge;
    int32_t recent;
  };
  // The recent column holds the amount asked for, not what fitted: 20000 is shown although the
  // gauge stops at 10000. The smallest int32_t has no positive counterpart, so that loss cannot
  // simply be negated.
  const Row rows[] = {
      {"a loss stops at 0", 200, -300, 0, 0, 0},
      {"the largest loss", 5000, std::numeric_limits<int32_t>::min(), 0, 0, 0},
      {"a plain gain stops at 10000", 0, 20000, 0, 10000, 20000},
      {"a silent gain is not shown", 100, 50, 1, 150, 0},
      {"a script's huge gain", 9000, kMax, 0, 10000, kMax},
  };
  for (const Row& r : rows) {
    main.spGauge = r.start;
    Recent(kRecentSpGain)[0] = Recent(kRecentSpGain)[1] = 0;
    AddSP(&main, r.amount, nullptr, nullptr, r.silent, 0);
    EXPECT_EQ(main.spGauge, r.gauge) << r.what;
    EXPECT_EQ(Recent(kRecentSpGain)[0], r.recent) << r.what;
    EXPECT_EQ(Recent(kRecentSpGain)[1], r.recent != 0 ? 321 : 0) << r.what << ": the whole game clock";
  }
  // The last row left the shown sum at the maximum, so adding the same again would overflow a
  // plain addition.
  AddSP(&main, kMax, nullptr, nullptr, 0, 0);
  EXPECT_EQ(Recent(kRecentSpGain)[0], kMax) << "the shown sum saturates";
  EXPECT_EQ(main.spOrbStore, 0) << "plain gains bypass the orbs";
}

TEST_F(GaugeTest, HitGainsGrowWithEachMemberOnTheSameMonster) {
  CCharMgr other;
  other.kind = 4;
  struct Row {
    const char* what;
    CCharMgr* attacker;
    CCharMgr* secondTarget;
    CCharMgr* thirdAiTarget;
    CCharMgr* victim;
    uint32_t difficulty;
    int32_t flat;
    int32_t store;
    int32_t orbs;
  };
  // A gain of 100 becomes 113 and then 126 when the leader hits, but 106 and then 112 when a
  // member does. Difficulty 1 makes 126 into 189, which pays one orb of 150 and leaves 39; the
  // flat 100 becomes exactly 150 and leaves nothing.
  const Row rows[] = {
      {"the leader alone", &leader, nullptr, nullptr, &monster, 0, 0, 100, 0},
      {"two members on its monster", &leader, &monster, &monster, &monster, 0, 0, 126, 0},
      {"one member by its target", &leader, &monster, nullptr, &monster, 0, 0, 113, 0},
      {"members on another monster", &leader, &other, &other, &monster, 0, 0, 100, 0},
      {"the victim is not the foe", &leader, &other, &other, &other, 0, 0, 100, 0},
      {"a flat gain", &leader, &monster, &monster, &monster, 0, 1, 100, 0},
      {"a member hits: 1 % and 5", &second, nullptr, &monster, &monster, 0, 0, 112, 0},
      {"difficulty 1 scales the chained gain", &leader, &monster, &monster, &monster, 0x4, 0, 189 - 150, 1},
      {"difficulty 1 scales a flat gain too", &leader, &monster, &monster, &monster, 0x4, 1, 0, 1},
      {"difficulty 4 leaves SP as it is", &leader, &monster, &monster, &monster, 0x2, 0, 126, 0},
  };
  for (const Row& r : rows) {
    main.spOrbStore = 0;
    // Orbs from earlier rows stay in the pool, so a row counts only the difference.
    const int32_t before = Orbs(kOrbSP);
    game.flags.words[kDifficultyFlag] = r.difficulty;
    // A null here does not last in the row where this member is the attacker, since the attacker's
    // target is set to the monster below.
    second.motion.target = r.secondTarget;
    third.aiTarget = r.thirdAiTarget;
    // A member that hits fights the monster, and so does the leader then.
    r.attacker->motion.target = &monster;
    // When a member hits, the leader counts as one of the others on the same monster.
    leader.aiTarget = r.attacker != &leader ? &monster : nullptr;
    AddSP(&main, 100, r.attacker, r.victim, 0, r.flat);
    EXPECT_EQ(main.spOrbStore, r.store) << r.what;
    EXPECT_EQ(Orbs(kOrbSP) - before, r.orbs) << r.what;
  }
  EXPECT_EQ(Recent(kRecentSpGain)[0], 0) << "hit gains are not shown as plain gains";
}

TEST_F(GaugeTest, EquipmentPercentsAddToAPartyAttackersGain) {
  main.members[0].equipEffects[28] = 20;
  main.members[0].equipEffects[31] = -10;
  // Without this flag the EX gain below would be dropped.
  game.flags.words[440] = 1;
  AddSP(&main, 100, &leader, &monster, 0, 0);
  EXPECT_EQ(main.spOrbStore, 120) << "SP percent 20";
  AddEXGauge(&main, 500, &leader, &monster, 0, 0);
  EXPECT_EQ(main.exOrbStore, 450) << "EX percent -10";
  AddSP(&main, 100, &leader, &monster, 0, 1);
  // The store runs on from call to call: 120 and 100 make 220, one orb takes 150 and 70 remain.
  EXPECT_EQ(main.spOrbStore, 220 - 150) << "a flat gain takes no percent";
  monster.motion.target = &monster;
  monster.kind = 4;
  AddSP(&main, 100, &monster, &leader, 0, 0);
  EXPECT_EQ(main.spOrbStore, 70 + 100 - 150) << "only party attackers take percents";
}

TEST_F(GaugeTest, OrbStoresPayOutWholeOrbsFromTheVictim) {
  // 400 pays two orbs of 150 and leaves 100; the next 50 completes the third.
  AddSP(&main, 400, &leader, &monster, 0, 0);
  EXPECT_EQ(Orbs(kOrbSP), 2);
  EXPECT_EQ(main.spOrbStore, 100);
  AddSP(&main, 50, &leader, &monster, 0, 0);
  EXPECT_EQ(Orbs(kOrbSP), 3);
  EXPECT_EQ(main.spOrbStore, 0);
  EXPECT_EQ(main.spGauge, 0) << "credited only when the orbs arrive";

  game.flags.words[440] = 1;
  AddEXGauge(&main, 2500, &leader, nullptr, 0, 0);
  EXPECT_EQ(Orbs(kOrbEX), 0) << "no victim to throw from";
  EXPECT_EQ(main.exOrbStore, 2500);
  // A gain of 0 with a victim is enough to pay out what had been waiting: two orbs of 1000 from
  // 2500.
  AddEXGauge(&main, 0, &leader, &monster, 0, 0);
  EXPECT_EQ(Orbs(kOrbEX), 2);
  EXPECT_EQ(main.exOrbStore, 500);

  main.spOrbStore = kMax - 10;
  // With no victim nothing is paid out, so the full store stays visible.
  AddSP(&main, 1000, &leader, nullptr, 0, 0);
  EXPECT_EQ(main.spOrbStore, kMax) << "the store saturates";
}

TEST_F(GaugeTest, ExGainsNeedFlag440ButLossesDoNot) {
  Ex() = 5000;
  AddEXGauge(&main, 1000, nullptr, nullptr, 0, 0);
  // With an attacker and a victim the gain would go to the store, so both the gauge and the store
  // are checked.
  AddEXGauge(&main, 1000, &leader, &monster, 0, 0);
  EXPECT_EQ(Ex(), 5000u);
  EXPECT_EQ(main.exOrbStore, 0);
  AddEXGauge(&main, -500, nullptr, nullptr, 0, 0);
  EXPECT_EQ(Ex(), 4500u);
  // The word is unsigned, so 4500 less 9000 has to be stopped at 0 and not wrap to a huge gauge.
  AddEXGauge(&main, -9000, nullptr, nullptr, 0, 0);
  EXPECT_EQ(Ex(), 0u);
}

TEST_F(GaugeTest, FillingTheExGaugeNoticesOnce) {
  game.flags.words[440] = 1;
  // 500 short of full, so a gain of 1000 crosses the top; the shown gain is still the whole 1000.
  Ex() = 99500;
  AddEXGauge(&main, 1000, nullptr, nullptr, 0, 0);
  EXPECT_EQ(Ex(), 100000u);
  EXPECT_EQ(effects->Live(), std::vector<int32_t>{110320});
  EXPECT_EQ(effects->OwnerOf(110320), &leader);
  EXPECT_EQ(sounds->Ids(), std::vector<int32_t>{16});
  EXPECT_EQ(Recent(kRecentExGain)[0], 1000);
  EXPECT_EQ(Recent(kRecentExGain)[1], 321);
  sounds->Tick();
  // Emptied so that the check after the next gain sees only sounds started by it.
  sounds->Clear();
  AddEXGauge(&main, 1000, nullptr, nullptr, 1, 0);
  EXPECT_EQ(Ex(), 100000u);
  EXPECT_EQ(effects->Live().size(), 1u) << "a full gauge starts nothing again";
  EXPECT_TRUE(sounds->Ids().empty());
  EXPECT_EQ(Recent(kRecentExGain)[0], 1000) << "silent";

  // The gauge is emptied so that it fills once more, and the event state is then the only thing
  // holding the notice back.
  Ex() = 0;
  game.EventStateBits = kStateEvent;
  AddEXGauge(&main, kMax, nullptr, nullptr, 0, 0);
  EXPECT_EQ(Ex(), 100000u) << "a huge gain stops at the top";
  EXPECT_EQ(effects->Live().size(), 1u) << "not while an event holds the field";
  game.EventStateBits = 0;
}

TEST_F(GaugeTest, ExHitGainsChainScaleAndSkipAllWhenFlat) {
  game.flags.words[440] = 1;
  // Two members on the leader's foe, one by its target and one by its AI target, which count
  // alike.
  second.motion.target = &monster;
  third.aiTarget = &monster;
  struct Row {
    const char* what;
    uint32_t difficulty;
    int32_t flat;
    int32_t store;
  };
  // 1000 -> 1060 -> 1123 by 5 % and 10 for each member.
  const Row rows[] = {
      {"difficulty 2", 0, 0, 123},
      {"difficulty 4 halves", 0x2, 0, 562},
      {"difficulty 3", 0x1, 0, 898},
      {"flat", 0x2, 1, 0},
  };
  // 1123 pays one orb of 1000 and leaves 123. Halved it is 561.5, stored as 562, and the 898 of
  // difficulty 3 is too little for an orb. The flat 1000 skips chain and scale, unlike a flat SP
  // gain, and goes out as one whole orb.
  for (const Row& r : rows) {
    main.exOrbStore = 0;
    game.flags.words[kDifficultyFlag] = r.difficulty;
    AddEXGauge(&main, 1000, &leader, &monster, 0, r.flat);
    EXPECT_EQ(main.exOrbStore, r.store) << r.what;
  }
}

}  // namespace
