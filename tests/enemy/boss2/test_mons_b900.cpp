// The standing boss: its decision chances by HP, the far attack's skip by
// tier, the near attack's choice, the turn that follows a failed roll, the
// rain pattern by difficulty and the series below half HP.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "effect/efx_library.h"
#include "enemy/boss2/mons_b900.h"
#include "script/expr/script_value.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "tests/support/monster_fixture.h"
#include "tests/support/defined_effects.h"
#include "tests/support/seeded_draws.h"

namespace {

// Each test places the boss in a planMode and fixes the random draws, so that one call of
// PlanActions or of a queue method shows a single choice.
class B900Test : public MonsterFixture {
protected:
  // The maximum is 1000, so 10 x the percentage gives the HP: 49 per cent is 490. lastHpPercent is
  // set to the same figure, so the boss sees no fall below half unless a test raises it
  // afterwards.
  CMonsB900* Boss(int32_t tier, float hpPercent = 100.0f) {
    auto* b = dynamic_cast<CMonsB900*>(Spawn(0x9e, Vec4{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_NE(b, nullptr);
    GiveMotions(*b, {"ANI_WAIT", "ANI_ATK1", "ANI_ATK2", "ANI_ATK3", "ANI_ATK4", "ANI_ATK5", "ANI_ATK6", "ANI_ATK7",
                     "ANI_ATK8"});
    b->status.maxHp = 1000.0f;
    b->status.hp = 10.0f * hpPercent;
    b->work.activated = 1;
    b->AISetup();
    b->difficultyTier = tier;
    b->lastHpPercent = static_cast<int32_t>(hpPercent);
    b->motion.target = leader;
    return b;
  }
  static std::vector<int> Opcodes(const CMonsB900& b) {
    std::vector<int> out;
    for (uint32_t i = 0; i < b.work.queueCount; ++i) out.push_back(b.work.queue[i].rule.opcode);
    return out;
  }
  // Replaces the whole flag word, so no bit of an earlier difficulty remains. Level 2 is the one
  // of levels 1 to 4 with no bit set.
  void Difficulty(int32_t level) {
    static constexpr uint32_t kBits[5] = {0, 0x4, 0x0, 0x1, 0x2};
    game.flags.words[kDifficultyFlag] = kBits[level];
  }
};

// The roll succeeds when the draw modulo 100 is below the chance. At full HP 69 passes and 70
// fails; at half HP the limit is 45, so 44 passes and 45 fails.
TEST_F(B900Test, TheFarAttackChanceFallsFrom70AtFullHpTo45AtHalf) {
  struct Case {
    float hp;
    int32_t draw;
    bool far;
  };
  for (const Case c : {Case{100.0f, 69, true}, Case{100.0f, 70, false}, Case{50.0f, 44, true},
                       Case{50.0f, 45, false}}) {
    CMonsB900* b = Boss(0, c.hp);
    SeedWhere([&] { return crt::rand() % 100 == c.draw; });
    b->planMode = 2;
    b->PlanActions();
    const std::vector<int> ops = Opcodes(*b);
    // The far attack can queue any of opcodes 1, 2 and 7, so the test asks only whether the first
    // entry is one of them.
    const bool far = !ops.empty() && (ops[0] == 1 || ops[0] == 2 || ops[0] == 7);
    EXPECT_EQ(far, c.far) << c.hp << " " << c.draw;
  }
}

TEST_F(B900Test, AFailedRollNearFullHpOnlyTurnsForSixToNineTicks) {
  for (int32_t tier = -1; tier <= 2; ++tier) {
    CMonsB900* b = Boss(tier, 100.0f);
    SeedWhere([] { return crt::rand() % 100 >= 70; });
    b->planMode = 2;
    b->PlanActions();
    EXPECT_TRUE(Opcodes(*b).empty());
    EXPECT_EQ(b->planMode, 3);
    // The turn remembers mode 2, so the boss decides again once the deadline passes.
    EXPECT_EQ(b->turnNextMode, 2);
    EXPECT_EQ(b->turnTicks, 0);  // consumed into the deadline
    // The subtraction is unsigned. A deadline earlier than the counter would wrap to a huge number
    // and fail the upper limit.
    const uint32_t span = b->turnDeadline - b->thinkState.updateCounter;
    EXPECT_GE(span, 6u) << tier;
    EXPECT_LE(span, 9u) << tier;
  }
}

// The last argument is the chance to skip, (8 - tier) x 10: 90 at tier -1 and 60 at tier 2. It
// applies only above a squared distance of 75; at exactly 75 even a draw of 0 attacks.
TEST_F(B900Test, BeyondSeventyFiveTheFarAttackIsSkippedByTier) {
  struct Case {
    int32_t tier;
    float distSq;
    int32_t draw;
    bool skipped;
  };
  for (const Case c : {Case{-1, 76.0f, 89, true}, Case{-1, 76.0f, 90, false}, Case{2, 76.0f, 59, true},
                       Case{2, 76.0f, 60, false}, Case{-1, 75.0f, 0, false}}) {
    CMonsB900* b = Boss(c.tier);
    b->ruleTargetDistSqXY = c.distSq;
    SeedWhere([&] { return crt::rand() % 100 == c.draw; });
    EXPECT_EQ(b->QueueFarAttack(-1, 0, (8 - c.tier) * 10), c.skipped ? 0 : 1) << c.tier << " " << c.draw;
    EXPECT_EQ(Opcodes(*b).empty(), c.skipped);
  }
}

// Below a squared distance of 60 the opcode is 4 whatever the draw and the bearing. From 60 on,
// draws 0, 1 and 2 give 4, 6 and 5 when the target is straight ahead. Six degrees off axis at 80,
// a draw of 0 no longer gives 4 but one of the side attacks, 6 or 5.
TEST_F(B900Test, TheNearAttackIsOpcodeFourBelowSixtyAndTurnsAsideWhenOffAxis) {
  struct Case {
    float distSq, bearingDeg;
    int32_t choice;  // rand() % 3: 4, 6, 5
    int32_t side;    // rand() & 1 after it
    int opcode;
  };
  for (const Case c : {Case{59.0f, 0.0f, 1, 0, 4}, Case{59.0f, 30.0f, 2, 0, 4}, Case{60.0f, 0.0f, 1, 0, 6},
                       Case{60.0f, 0.0f, 2, 0, 5}, Case{60.0f, 0.0f, 0, 0, 4}, Case{80.0f, 6.0f, 0, 0, 6},
                       Case{80.0f, -6.0f, 0, 1, 5}}) {
    CMonsB900* b = Boss(0);
    b->ruleTargetDistSqXY = c.distSq;
    b->ruleTargetBearing = c.bearingDeg * 0.0174533f;
    // The condition draws in the same order as QueueNearAttack, first modulo 3 and then the single
    // bit, so both see the same numbers.
    SeedWhere([&] { return crt::rand() % 3 == c.choice && (crt::rand() & 1) == c.side; });
    EXPECT_EQ(b->QueueNearAttack(0, 0), 1);
    EXPECT_EQ(Opcodes(*b), std::vector<int>{c.opcode}) << c.distSq << " " << c.bearingDeg << " " << c.choice;
  }
}

TEST_F(B900Test, BelowHalfHpTheFirstDecisionRainsThenEveryEighthAttack) {
  CMonsB900* b = Boss(0, 49.0f);
  // The last figure of 60 against 49 now makes this the first decision below half. The count of 5
  // is no multiple of 8, so the rain must come from the crossing, and it starts the count again at
  // 1.
  b->lastHpPercent = 60;
  b->bossWork[2] = 5;
  b->planMode = 2;
  b->PlanActions();
  EXPECT_EQ(Opcodes(*b)[0], 8);
  EXPECT_EQ(b->bossWork[2], 1);
  EXPECT_EQ(b->bossWork[0], 1);
  EXPECT_EQ(b->motion.speedFactor, 0.0f);
  // The rain's second visit ends in a turn.
  b->PlanActions();
  EXPECT_EQ(b->planMode, 3);
  struct Case {
    int32_t started;
    bool rain;
  };
  // These bosses were already at 40 per cent, so there is no crossing and the count alone decides:
  // 8 and 16 rain, 7 and 9 do not.
  for (const Case c : {Case{8, true}, Case{16, true}, Case{7, false}, Case{9, false}}) {
    CMonsB900* r = Boss(0, 40.0f);
    r->bossWork[2] = c.started;
    r->planMode = 2;
    r->PlanActions();
    EXPECT_EQ(!Opcodes(*r).empty() && Opcodes(*r)[0] == 8, c.rain) << c.started;
  }
}

// Mode 7 draws one bit, where 0 means two attacks and 1 means three. Mode 8 draws two bits, where
// 3 gives three attacks and 2 gives two.
TEST_F(B900Test, ASeriesQueuesTwoOrThreeAttacksWithNoStandUntilTheLast) {
  struct Case {
    int32_t mode;
    int32_t countDraw;
    int32_t count;
  };
  for (const Case c : {Case{7, 0, 2}, Case{7, 1, 3}, Case{8, 3, 3}, Case{8, 2, 2}}) {
    CMonsB900* b = Boss(1, 40.0f);
    b->ruleTargetDistSqXY = 10.0f;
    b->planMode = c.mode;
    const int32_t mask = c.mode == 7 ? 1 : 3;
    SeedWhere([&] { return (crt::rand() & mask) == c.countDraw; });
    int32_t attacks = 0;
    // The limit of 8 passes ends the loop even if the series never returns to mode 2.
    for (int32_t pass = 0; pass < 8 && b->planMode != 2; ++pass) {
      b->PlanActions();
      if (b->planMode != 3) continue;
      // bossWork[1] holds the attacks still to come and is 0 at the last. Only the last queues a
      // second entry and turns at speed 1; the earlier ones turn at 2.25 to go on quickly.
      if (b->bossWork[1] >= 0 && b->turnNextMode == c.mode && !Opcodes(*b).empty()) {
        ++attacks;
        const bool last = b->bossWork[1] == 0;
        EXPECT_EQ(Opcodes(*b).size(), last ? 2u : 1u) << c.mode;
        EXPECT_EQ(b->turnSpeed, last ? 1.0f : 2.25f);
      }
      b->planMode = b->turnNextMode;  // the turn is done
      // The queue is emptied by hand, so the next pass counts only what it queues itself.
      b->ClearActions();
    }
    EXPECT_EQ(attacks, c.count) << c.mode;
  }
}

// A shot falls close when its number modulo the cycle is the cycle less one. With a cycle of 4
// these are shots 3 and 7, with 3 shots 2, 5 and 8, and with 2 the odd ones.
TEST_F(B900Test, TheRainFallsCloseEveryFourthThirdOrSecondShotByDifficulty) {
  struct Case {
    int32_t difficulty;
    float interval;
    std::vector<bool> close;  // shots 1..8
  };
  // The count of shots runs from 1; the close one ends each cycle of 4, 3
  // or 2 counted from 0.
  for (const Case& c : {Case{1, 8.0f, {false, false, true, false, false, false, true, false}},
                        Case{2, 4.0f, {false, true, false, false, true, false, false, true}},
                        Case{3, 4.0f, {true, false, true, false, true, false, true, false}},
                        Case{4, 3.0f, {true, false, true, false, true, false, true, false}}}) {
    DefinedEffects effects(game.efx, {2900060, 2900560});
    Difficulty(c.difficulty);
    CMonsB900* b = Boss(0, 40.0f);
    leader->SetPos(10.0f, 0.0f, 0.0f);
    b->planMode = 9;
    b->bossWork[0] = 1;
    b->bossWork[1] = 0;
    b->layers[0].curAnim = b->motionTable[8].index;
    ScriptValue on{};
    on.SetInt(1);
    b->SetInfo(&on, 36);
    std::vector<bool> close;
    // Earlier shots may still occupy their slots, so the ones already read are marked. Otherwise
    // the distance of an old shot could be taken for the new one.
    std::vector<bool> seen(kEfxSlotCount, false);
    for (int32_t shot = 1; shot <= 8; ++shot) {
      // A tick short of the interval starts nothing.
      b->motion.globalTimer = c.interval * static_cast<float>(shot) - 0.5f;
      b->Think();
      // Shots are due at whole multiples of the interval. At interval 8 the second is not yet
      // there at 15.5 and appears at 16.
      EXPECT_EQ(b->bossWork[1], shot - 1);
      b->motion.globalTimer = c.interval * static_cast<float>(shot);
      b->Think();
      ASSERT_EQ(b->bossWork[1], shot);
      // The shot is the one slot of the rain's effect not seen before.
      float r = -1.0f;
      for (int32_t i = 0; i < kEfxSlotCount; ++i) {
        const EfxSlot& slot = game.efx.slots[i];
        if (slot.def == nullptr || slot.def->Id() != 2900560 || seen[i]) continue;
        seen[i] = true;
        Vec4 p{};
        slot.object->base.GetTranslation(p);
        // The distance is measured from the leader at (10, 0), round whom the rain falls.
        r = std::hypot(p.x - 10.0f, p.y);
      }
      // The starting value of -1 is left only if no new slot was found, so this also proves that
      // the shot's effect was started.
      ASSERT_GE(r, 0.0f) << shot;
      EXPECT_LE(r, 7.0f);
      close.push_back(r < 0.75f);
    }
    EXPECT_EQ(close, c.close) << c.difficulty;
  }
}

// The attack sets the turn factor to 0 and the turn sets it back to 1. The queue must still run
// down while the boss is held, or the boss would never plan again.
TEST_F(B900Test, AQueuedAttackHoldsTheTurnStillYetRunsToItsEndAndTheBossPlansAgain) {
  CMonsB900* b = Boss(0, 80.0f);
  b->ruleTargetDistSqXY = 10.0f;
  b->planMode = 5;
  b->PlanActions();
  ASSERT_EQ(Opcodes(*b).front(), 4);
  EXPECT_EQ(b->motion.speedFactor, 0.0f);
  EXPECT_EQ(b->work.restAfterQueue, 0.0f);
  EXPECT_EQ(b->planMode, 3);
  int32_t ticks = 0;
  while (b->work.queueCount != 0 && ticks < 100) {
    b->RunActionQueue();
    // Nothing carries out the movement orders in this test, so each is ended by hand to let the
    // queue move to its next entry.
    b->thinkState.order.code = 0;  // each order ends
    ++ticks;
  }
  EXPECT_EQ(b->work.queueCount, 0u);
  // The rest is 0: the next free tick plans, and the turn sets the factor back.
  for (int32_t i = 0; i < 3 && b->motion.speedFactor == 0.0f; ++i) b->RunActionQueue();
  EXPECT_EQ(b->motion.speedFactor, 1.0f);
}

}  // namespace
