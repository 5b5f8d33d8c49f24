// The ailments a damaging hit inflicts: chances by difficulty, resist words,
// immunities, running timers and the durations cut by size.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "combat/hit_ailments.h"
#include "combat/hit_resolve.h"
#include "combat/hit_steps.h"
#include "effect/bounce_text.h"
#include "effect/effect_hit_info.h"
#include "game/scene/game.h"
#include "platform/crt.h"
#include "tests/actor/actor_fixture.h"
#include "tests/support/effect_pools.h"

namespace {

// The second argument is 2 minus the difficulty, so it is positive below difficulty 2 and negative
// above. A party chance halves for each step down (500, 250, 125), and each step up halves its gap
// to 1000 (750, 875). A monster's chance loses a third of itself per step up, with the loss cut to
// a whole number: 100 at difficulty 4 loses 66 and keeps 34. Below 2 it gains a quarter of the gap
// to 1000, then half as much again: 400, 550, 625.
TEST(AilmentChanceTest, TheDifficultyShiftsPartyAndMonsterChances) {
  struct Case {
    int32_t chance, difficulty;
    bool party;
    int32_t expected;
  } cases[] = {
      {500, 2, true, 500},   {500, 1, true, 250},   {500, 0, true, 125},  {500, 3, true, 750},
      {500, 4, true, 875},   {600, 2, false, 600},  {600, 3, false, 400}, {600, 4, false, 200},
      {100, 4, false, 34},   {400, 1, false, 550},  {400, 0, false, 625}, {1000, 4, false, 1000 - 666},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AilmentChanceByDifficulty(c.chance, 2 - c.difficulty, c.party, !c.party), c.expected)
        << c.chance << " at " << c.difficulty << (c.party ? " party" : " monster");
}

// Runs the two ailment steps alone, without the rest of hit resolution, on a hit state filled by
// hand. Tests set up the monster, call Hit, then read its timers and the shown words.
class HitAilmentsTest : public ActorTest {
protected:
  void SetUp() override {
    ActorTest::SetUp();
    effects = std::make_unique<EffectPools>();
    attacker.kind = 1;
    monster.kind = 4;
    for (CCharMgr* c : {static_cast<CCharMgr*>(&attacker), &monster}) {
      c->status.level = 1;
      c->status.maxHp = c->status.hp = 100.0f;
    }
  }
  void TearDown() override {
    effects.reset();
    ActorTest::TearDown();
  }
  // A hit of 10 damage with the flags and ailment power on the monster.
  void Hit(uint32_t flags, int32_t power, int32_t difficulty = 2) {
    // The resistances go first: they fill the tables in the hit state that the ailment rolls then
    // read.
    params.attributes = flags;
    params.elementStrength = power;
    HitState s{};
    s.attacker = &attacker;
    s.defender = &monster;
    s.owner = &monster;
    s.params = &params;
    s.flags = flags;
    s.difficultyOffset = 2 - difficulty;
    s.damage = damage;
    s.evasion = evasion;
    HitAilmentResistances(s);
    HitAilments(s);
  }
  // The newest word shown, or an empty string when there is none.
  static std::string LastWord() {
    const int32_t n = GetBounceTextCount();
    return n > 0 ? GetBounceText(n - 1)->text : "";
  }

  std::unique_ptr<EffectPools> effects;
  EffectHitInfo params{};
  CPlayer attacker;
  CCharMgr monster;
  float damage = 10.0f;
  bool evasion = false;
};

// Power 255 gives a chance of 1000 in 1000, and difficulty 2 leaves it unshifted, so no seed may
// fail. The timer goes back to 0 before each hit because a running one would turn the next poison
// away.
TEST_F(HitAilmentsTest, FullPowerPoisonsAMonsterAtNormalDifficultyEveryTime) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    crt::srand(seed);
    monster.motion.ailments.timers[kAilmentPoison] = 0.0f;
    ClearBounceText();
    Hit(kHitPoison, 255);
    const float t = monster.motion.ailments.timers[kAilmentPoison];
    EXPECT_GE(t, 900.0f) << seed;
    EXPECT_LT(t, 1800.0f) << seed;
    EXPECT_EQ(LastWord(), "POISON");
  }
  EXPECT_EQ(monster.motion.ailments.timers[kAilmentParalyze], 0.0f) << "an ailment the hit does not carry";
}

TEST_F(HitAilmentsTest, ResistancesAndImmunitiesRefuseWithTheResistWord) {
  struct Case {
    const char* what;
    uint8_t attr, value;
    uint16_t immunity;
  } cases[] = {
      {"resistance 100 to poison", 10, 100, 0},
      {"resistance 100 to all", 22, 100, 0},
      {"the immunity bit", 0, 0, 0x1},
  };
  // The third row's empty attribute pair also takes away the resistance of the row before, leaving
  // the immunity bit to refuse alone.
  for (const Case& c : cases) {
    monster.status.attrs[0] = AttributePair{c.attr, c.value};
    monster.ailmentImmuneMask = c.immunity;
    for (uint32_t seed = 1; seed <= 10; ++seed) {
      crt::srand(seed);
      ClearBounceText();
      Hit(kHitPoison, 255);
      EXPECT_EQ(monster.motion.ailments.timers[kAilmentPoison], 0.0f) << c.what;
      EXPECT_EQ(LastWord(), "RESIST POISON") << c.what;
    }
  }
}

// The state is value-initialised, so kill starts false and a write beyond the resistance table
// would show there. The full-power poison afterwards proves that neither stray id counts as a
// resistance.
TEST_F(HitAilmentsTest, AttributeIdsOutsideTheTableAreIgnored) {
  monster.status.attrs[0] = AttributePair{68, 1};
  monster.status.attrs[1] = AttributePair{255, 100};
  auto s = std::make_unique<HitState>();
  s->attacker = &attacker;
  s->defender = &monster;
  HitAilmentResistances(*s);
  EXPECT_FALSE(s->kill) << "nothing past the table is written";
  crt::srand(3);
  Hit(kHitPoison, 255);
  EXPECT_GT(monster.motion.ailments.timers[kAilmentPoison], 0.0f);
}

// These refusals are silent: unlike a resisted ailment, they add no word.
TEST_F(HitAilmentsTest, RunningTimersEvasionsAndSmallHitsInflictNothing) {
  monster.motion.ailments.timers[kAilmentPoison] = 5.0f;
  crt::srand(1);
  Hit(kHitPoison, 255);
  EXPECT_EQ(monster.motion.ailments.timers[kAilmentPoison], 5.0f);
  EXPECT_EQ(GetBounceTextCount(), 0);

  monster.motion.ailments.timers[kAilmentPoison] = 0.0f;
  evasion = true;
  Hit(kHitPoison, 255);
  // Evasion is off again before the damage drops, so that the last hit is refused for its 0.5
  // damage alone.
  evasion = false;
  damage = 0.5f;
  Hit(kHitPoison, 255);
  EXPECT_EQ(monster.motion.ailments.timers[kAilmentPoison], 0.0f);
  EXPECT_EQ(GetBounceTextCount(), 0);
}

// The expected time is drawn in advance from the same seed, which is then set again so that the
// hit repeats the draws. POISON's draw is taken even though the hit carries only paralysis. A
// drawn duration of 500 stays 500 at size 0, becomes 350 at size 1 and 200 at size 2.
TEST_F(HitAilmentsTest, ParalysisIsShortenedBySize) {
  struct Case {
    int16_t size;
    float factor;
  } cases[] = {{0, 1.0f}, {1, 0.7f}, {2, 0.4f}};
  for (const Case& c : cases) {
    monster.status.sizeClass = c.size;
    for (uint32_t seed = 1; seed <= 10; ++seed) {
      monster.motion.ailments.timers[kAilmentParalyze] = 0.0f;
      crt::srand(seed);
      // The durations are the first draws: POISON's, then PARALYZE's.
      crt::rand();
      const float duration = static_cast<float>(450 + crt::rand() % 450);
      crt::srand(seed);
      Hit(kHitParalyze, 255);
      EXPECT_FLOAT_EQ(monster.motion.ailments.timers[kAilmentParalyze], duration * c.factor) << c.size;
    }
  }
}

TEST_F(HitAilmentsTest, ALowerDifficultyRollsLessOften) {
  // Power 153 is chance 600: 400 at difficulty 3, 200 at 4.
  struct Case {
    int32_t difficulty;
    int32_t low, high;
  } cases[] = {{2, 540, 660}, {3, 340, 460}, {4, 150, 250}};
  // The bands lie about four standard deviations either side of the expected count, and the fixed
  // seed makes the counts repeat from run to run.
  for (const Case& c : cases) {
    crt::srand(7);
    int32_t poisoned = 0;
    for (int32_t i = 0; i < 1000; ++i) {
      monster.motion.ailments.timers[kAilmentPoison] = 0.0f;
      ClearBounceText();
      Hit(kHitPoison, 153, c.difficulty);
      if (monster.motion.ailments.timers[kAilmentPoison] > 0.0f) ++poisoned;
    }
    EXPECT_GE(poisoned, c.low) << c.difficulty;
    EXPECT_LE(poisoned, c.high) << c.difficulty;
  }
}

}  // namespace
