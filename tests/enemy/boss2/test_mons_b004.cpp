// The boss with five cores: its decisions by arena side and distance, the
// combinations and rests, the three long sequences, the cores opening,
// breaking and lighting, the knock-downs, the camera presets and the
// effects it stops.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actor/char_light.h"
#include "core/memory/mem_alloc.h"
#include "effect/efx_library.h"
#include "enemy/boss2/mons_b004.h"
#include "game/scene/game.h"
#include "script/expr/script_value.h"
#include "tests/support/collision_map.h"
#include "tests/support/defined_effects.h"
#include "tests/support/model_tree_builder.h"
#include "tests/support/monster_fixture.h"
#include "tests/support/seeded_draws.h"

namespace {

// A quarter turn in radians. At exactly this bearing the long attack is still allowed; 1.6, just
// beyond it, rules it out.
constexpr float kRight = 1.5707964f;

// A wall across y = y0 from x -50 to 50 and z -10 to 20, both windings.
std::vector<CollisionFace> WallAcrossY(float y0) {
  const Vec4 a{-50.0f, y0, -10.0f, 1.0f}, b{50.0f, y0, -10.0f, 1.0f}, c{50.0f, y0, 20.0f, 1.0f},
      d{-50.0f, y0, 20.0f, 1.0f};
  // Two triangles make the rectangle, and each is repeated in reverse order so that the wall faces
  // both ways.
  return {{{a, b, c}}, {{a, c, d}}, {{a, c, b}}, {{a, d, c}}};
}

// Tests that put the boss in one situation and call a single step of it: Decide chooses planMode,
// PlanActions queues actions or starts a sequence, Think carries the sequence on, and UpdateCores
// and UpdateCamera run the cores and the view. Sequences keep their stage in bossWork[1], and the
// current motion's step value is written by hand to layers[0].label. A test ends a motion by
// playing "ANI_WAIT" over it.
class B004Test : public MonsterFixture {
protected:
  // The boss at the place facing -y, its five core parts (HP 200 each) and
  // every motion it plays; HP 1000, defence 40; tier as given.
  CMonsB004* Boss(int32_t tier, Vec4 at = Vec4{0.0f, 0.0f, 0.0f, 1.0f}) {
    auto* b = dynamic_cast<CMonsB004*>(Spawn(0x88, at));
    EXPECT_NE(b, nullptr);
    TestKind& kind = GiveMotions(*b, {"ANI_WAIT", "ANI_ATK1", "ANI_ATK2", "ANI_ATK3", "ANI_ATK4", "ANI_ATK5",
                                      "ANI_ATK14", "ANI_ATK13", "ANI_ATK6", "ANI_ATK6_FAILED", "ANI_UNI1",
                                      "ANI_UNI2", "ANI_UNI3", "ANI_UNI3C", "ANI_UNI4", "ANI_UNI4C", "ANI_STEP_B"});
    for (int32_t i = 0; i < kB004Cores; ++i) {
      SASet& s = kind.SubHit(2);
      // The parts get no HP or defence directly; set-up takes them from these records. 50 per cent
      // of the boss's defence of 40 gives each core a defence of 20 while it is open.
      s.hpMode = 1;
      s.hpValue = 200;
      s.params[0] = 50;  // defence 50 %
    }
    for (int32_t i = 0; i < kB004Cores; ++i) parts_[i] = AddChar(1);
    b->motion.parts = static_cast<CCharMgr**>(MemAlloc(kB004Cores * sizeof(CCharMgr*), "salist"));
    for (int32_t i = 0; i < kB004Cores; ++i) b->motion.parts[i] = parts_[i];
    b->motion.partCount = kB004Cores;
    b->status.maxHp = 1000.0f;
    b->status.hp = 1000.0f;
    b->status.defence = 40.0f;
    b->work.activated = 1;
    // The motions, part records, parts and defence must all be there before set-up reads them. The
    // tier follows it so that the value asked for stands.
    b->AISetup();
    b->difficultyTier = tier;
    b->motion.yaw = 0.0f;
    // One update counts as one tick, which lets the tests count calls to measure open times.
    b->bossClockDelta = 1.0f;
    game.ControlledCharacter = leader;
    return b;
  }
  static std::vector<int> Opcodes(const CMonsB004& b) {
    std::vector<int> out;
    for (uint32_t i = 0; i < b.work.queueCount; ++i) out.push_back(b.work.queue[i].rule.opcode);
    return out;
  }
  // The core open commands, variables 29 and 30, are floats holding a time, so they need this form
  // and not an integer.
  static void SetFloat(CMonsB004& b, int32_t n, float value) {
    ScriptValue v{};
    v.SetFloat(value);
    b.SetInfo(&v, n);
  }
  static void Play(CMonsB004& b, const char* name) {
    // A failed assertion leaves this helper but not the calling test, which then goes on with the
    // old motion.
    ASSERT_EQ(b.ChangeAnimationByName(name, -1, 1), 1) << name;
  }
  CCharMgr* parts_[kB004Cores]{};
};

TEST_F(B004Test, TheDecisionFollowsTheArenaSideHpCoolDownDistanceAndBearing) {
  struct Case {
    const char* what;
    float y;          // the boss's y: above 5.0 is the point side
    float hp;         // per cent
    float coolDown;   // bossTimer 2
    float distSq, bearing;
    float playerY;
    int32_t lastMode;
    int32_t draw;     // the first rand() % 100, -1 when none is taken
    int32_t mode, first, second;
  };
  // Several cases sit on a border: HP 50 allows the long attack and 51 does not, a squared
  // distance of 10.0 allows it and 9.9 does not, and y 5.0 is still the open side. Where a
  // combination is not chosen, both combo entries read 2.
  const Case cases[] = {
      {"long attack", 6.0f, 50, 0, 10.0f, kRight, 0.0f, 0, -1, 10, 2, 2},
      {"player above", 6.0f, 50, 0, 10.0f, 0.0f, 7.0f, 0, -1, 15, 14, 10},
      {"too near", 6.0f, 50, 0, 9.9f, 0.0f, 0.0f, 0, -1, 15, 14, 10},
      {"to the side", 6.0f, 50, 0, 20.0f, 1.6f, 0.0f, 0, -1, 15, 14, 10},
      {"cooling down", 6.0f, 50, 1, 9.0f, 0.0f, 0.0f, 0, -1, 14, 2, 2},
      {"above half", 6.0f, 51, 0, 9.0f, 0.0f, 0.0f, 0, -1, 14, 2, 2},
      {"behind, drawn", 6.0f, 80, 0, 20.0f, -2.0f, 0.0f, 0, 24, 14, 2, 2},
      {"open side, near", 5.0f, 80, 0, 149.0f, 0.0f, 0.0f, 0, 49, 7, 2, 2},
  };
  for (const Case& c : cases) {
    CMonsB004* b = Boss(0, Vec4{0.0f, c.y, 0.0f, 1.0f});
    b->status.hp = c.hp * 10.0f;
    b->bossTimer[2] = c.coolDown;
    b->ruleTargetDistSqXY = c.distSq;
    b->ruleTargetBearing = c.bearing;
    b->lastMode = c.lastMode;
    leader->SetPos(0.0f, c.playerY, 0.0f);
    // Cases marked -1 leave the seed alone, as their result does not hang on a draw.
    if (c.draw >= 0) SeedWhere([&] { return crt::rand() % 100 == c.draw; });
    b->Decide();
    EXPECT_EQ(b->planMode, c.mode) << c.what;
    EXPECT_EQ(b->comboFirst, c.first) << c.what;
    EXPECT_EQ(b->comboSecond, c.second) << c.what;
  }
}

TEST_F(B004Test, TheOpenSideTriesTheTwoAttacksThenTheWallBehindThenTheMove) {
  struct Case {
    int32_t lastMode;
    float distSq;
    int32_t draws[2];  // rand() % 100 for "ANI_ATK3", then for "ANI_ATK4"
    bool wall;
    float y;  // 12 units behind must lie above y 5.5
    int32_t mode;
  };
  // The first attack needs a draw below 50 and a squared distance below 150, the second a draw
  // below 25, so {50, 24} gives mode 8. For the wall, y -6.4 puts the point 12 units behind at 5.6
  // and -6.6 puts it at 5.4, on either side of 5.5. After mode 13 the wall is not chosen again.
  for (const Case& c : {Case{0, 100.0f, {50, 24}, false, 0.0f, 8}, Case{0, 150.0f, {0, 25}, false, 0.0f, 11},
                        Case{7, 100.0f, {0, 0}, false, 0.0f, 11}, Case{8, 100.0f, {0, 0}, true, 0.0f, 13},
                        Case{13, 100.0f, {60, 60}, true, 0.0f, 11}, Case{0, 100.0f, {60, 60}, true, 0.0f, 13},
                        Case{8, 100.0f, {0, 0}, true, -6.4f, 13}, Case{8, 100.0f, {0, 0}, true, -6.6f, 11},
                        // The wall wins over an attack already picked.
                        Case{0, 100.0f, {10, 0}, true, 0.0f, 13}, Case{0, 100.0f, {60, 24}, true, 0.0f, 13}}) {
    CollisionMap map(main.mapRecord);
    // A wall 30 units behind the boss, which faces -y.
    if (c.wall) map.Add("@CA_wall", WallAcrossY(c.y + 30.0f));
    CMonsB004* b = Boss(0, Vec4{0.0f, c.y, 0.0f, 1.0f});
    b->ruleTargetDistSqXY = c.distSq;
    b->lastMode = c.lastMode;
    // At 150 and beyond, the first attack takes no draw, so the second attack's number becomes the
    // first in the stream. After modes 7 and 8 the result does not depend on the seed.
    SeedWhere([&] {
      if (c.lastMode == 7 || c.lastMode == 8) return true;
      if (c.distSq < 150.0f && crt::rand() % 100 != c.draws[0]) return false;
      return crt::rand() % 100 == c.draws[1];
    });
    b->Decide();
    EXPECT_EQ(b->planMode, c.mode) << c.lastMode << " " << c.distSq << " " << c.wall;
  }
}

TEST_F(B004Test, TheLongAttacksCoolDownIsDrawnWhenItWasTheLastMode) {
  struct Case {
    int32_t lastMode, draw;  // rand() % 20
    float coolDown;
  };
  // The cool-down fits 900 + 30 x draw: 7 gives 1110 and 19 gives 1470. With any last mode but the
  // long attack's 10, as with 9 here, the timer stays at 0.
  for (const Case c : {Case{10, 0, 900.0f}, Case{10, 19, 1470.0f}, Case{10, 7, 1110.0f}, Case{9, 0, 0.0f}}) {
    CMonsB004* b = Boss(0);
    b->lastMode = c.lastMode;
    b->ruleTargetDistSqXY = 100.0f;
    // The seed fixes only the first number, so the cool-down has to be drawn before the decision's
    // other draws.
    SeedWhere([&] { return crt::rand() % 20 == c.draw; });
    b->Decide();
    EXPECT_EQ(b->bossTimer[2], c.coolDown) << c.draw;
  }
}

TEST_F(B004Test, CombinationsComeFromTheTableOfTheDistanceBand) {
  struct Case {
    float distSq;
    int32_t draw, first, second;
  };
  // The bands have 5, 10 and 8 entries. The borders belong to the farther band: 10.0 uses the
  // second table and 150.0 the third, which is why draw 0 gives {6, 7} at 10.0 but {6, 6} at
  // 150.0.
  for (const Case c : {Case{9.9f, 0, 6, 7}, Case{0.0f, 4, 9, 9}, Case{10.0f, 0, 6, 7}, Case{10.0f, 5, 12, 7},
                       Case{149.0f, 9, 12, 9}, Case{149.0f, 7, 12, 12}, Case{150.0f, 0, 6, 6},
                       Case{150.0f, 4, 12, 6}, Case{900.0f, 7, 12, 9}}) {
    // The point side at full HP facing the target, the last mode 14: no
    // single mode is chosen.
    CMonsB004* b = Boss(0, Vec4{0.0f, 6.0f, 0.0f, 1.0f});
    b->lastMode = 14;
    b->ruleTargetDistSqXY = c.distSq;
    SeedWhere([&] {
      const int32_t r = crt::rand();
      // Each band reduces the raw number in its own way, so the predicate must choose by distance
      // as the decision does; the same raw number can mean different entries.
      return (c.distSq < 10.0f ? r % 5 : c.distSq < 150.0f ? r % 10 : r & 7) == c.draw;
    });
    b->Decide();
    EXPECT_EQ(b->planMode, 15);
    EXPECT_EQ(b->comboFirst, c.first) << c.distSq << " " << c.draw;
    EXPECT_EQ(b->comboSecond, c.second) << c.distSq << " " << c.draw;
  }
}

TEST_F(B004Test, TheRestAfterTheSweepFallsWithTheTier) {
  for (const int32_t tier : {-1, 0, 1, 2}) {
    CMonsB004* b = Boss(tier);
    b->planMode = 8;
    crt::srand(77);
    const int32_t r = crt::rand() & 3;
    crt::srand(77);
    b->PlanActions();
    // The lowest rest drops by 8 per tier, from 24 at tier -1 to 0 at tier 2, and the draw adds 0
    // to 3. The index is tier + 1 because the tiers start at -1.
    static constexpr float kLowest[4] = {24.0f, 16.0f, 8.0f, 0.0f};
    EXPECT_EQ(Opcodes(*b), std::vector<int>{4});
    EXPECT_EQ(b->work.restAfterQueue, kLowest[tier + 1] + static_cast<float>(r)) << tier;
    // The finished mode is remembered in lastMode, which the next decision uses to avoid repeating
    // itself, and planMode goes back to 2 to decide again.
    EXPECT_EQ(b->lastMode, 8);
    EXPECT_EQ(b->planMode, 2);
  }
}

TEST_F(B004Test, ACombinationsFirstActionRestsZeroTheSecondItsDrawAndThenItDecidesAgain) {
  CMonsB004* b = Boss(0);
  // The entries are modes, not opcodes: mode 7 queues opcode 3 and mode 13 queues opcode 38.
  b->comboFirst = 7;
  b->comboSecond = 13;
  b->planMode = 15;
  b->PlanActions();
  EXPECT_EQ(Opcodes(*b), std::vector<int>{3});
  EXPECT_EQ(b->work.restAfterQueue, 0.0f);
  EXPECT_EQ(b->planMode, 15);
  // The first action's rest of zero is a one-time override. It is back at -1 afterwards, so the
  // second action can take its own drawn rest of 10 to 13.
  EXPECT_EQ(b->restOverride, -1);
  crt::srand(5);
  const int32_t r = crt::rand() & 3;
  crt::srand(5);
  b->PlanActions();
  EXPECT_EQ(Opcodes(*b), (std::vector<int>{3, 38}));
  EXPECT_EQ(b->work.restAfterQueue, static_cast<float>(10 + r));
  EXPECT_EQ(b->planMode, 15);
  // Both entries are used up, so the third call queues nothing more and hands control back to the
  // decision.
  b->PlanActions();
  EXPECT_EQ(b->planMode, 2);
  EXPECT_EQ(b->bossWork[2], 2);
}

TEST_F(B004Test, ACoreBreakingDuringTheWindUpFailsTheLongAttack) {
  struct Case {
    int32_t step;
    bool breaks;
    const char* motion;
  };
  // A break counts up to step 9, the value -1 included; from step 10 the attack can no longer be
  // stopped.
  for (const Case& c : {Case{9, true, "ANI_ATK6_FAILED"}, Case{10, true, "ANI_ATK6"}, Case{0, false, "ANI_ATK6"},
                        Case{-1, true, "ANI_ATK6_FAILED"}}) {
    CMonsB004* b = Boss(0);
    b->planMode = 10;
    b->bossWork[1] = 10;
    b->cores[3].broken = 1;  // broken before the attack: not counted
    b->Think();
    EXPECT_STREQ(b->GetAnimationName(-1), "ANI_ATK6");
    // The number of whole cores is recorded when the attack starts, here 4 of 5. Breaking core 0
    // brings it below that record, which is what makes the attack fail.
    EXPECT_EQ(b->intactAtStart, 4);
    EXPECT_EQ(b->bossWork[1], 20);
    if (c.breaks) b->cores[0].broken = 1;
    b->layers[0].label = c.step;
    b->Think();
    EXPECT_STREQ(b->GetAnimationName(-1), c.motion) << c.step;
    // Stage 20 waits on the attack motion, and stage 50 follows the failed one.
    EXPECT_EQ(b->bossWork[1], std::string(c.motion) == "ANI_ATK6" ? 20 : 50) << c.step;
  }
}

TEST_F(B004Test, TheLongAttackEndsWithItsRestAndReturns) {
  CMonsB004* b = Boss(0);
  b->planMode = 10;
  b->returnMode = 15;
  b->bossWork[1] = 20;
  b->atk6Rest = 37;
  // Any motion other than the attack's own tells stage 20 that it has ended. The first Think only
  // moves on to stage 90; the second sets the rest and goes to returnMode, so an attack inside a
  // combination can give control back to it.
  Play(*b, "ANI_WAIT");
  b->Think();
  EXPECT_EQ(b->bossWork[1], 90);
  b->Think();
  EXPECT_EQ(b->work.queueRestTimer, 37.0f);
  EXPECT_EQ(b->planMode, 15);
  EXPECT_EQ(b->bossWork[2], 1);
}

TEST_F(B004Test, OpenCommandsOpenForAtLeastFiveTicksAndAThousandHoldsUntilTheNext) {
  struct Case {
    float command;
    int32_t ticks;  // core updates after the command's
    uint8_t open;
  };
  // The open time is the larger of the command and 5: a command of 2 is still open after 4 updates
  // and closed after 5, while 8 lasts until the eighth. A command opens the core once, though the
  // variable is written just once and never reset here.
  for (const Case c : {Case{2.0f, 4, 1}, Case{2.0f, 5, 0}, Case{0.5f, 5, 0}, Case{8.0f, 7, 1}, Case{8.0f, 8, 0},
                       Case{1000.0f, 3000, 1}}) {
    CMonsB004* b = Boss(0);
    SetFloat(*b, 29, c.command);
    b->UpdateCores();
    EXPECT_EQ(b->cores[0].open, 1) << c.command;
    EXPECT_EQ(b->cores[1].open, 1) << c.command;
    EXPECT_EQ(b->cores[2].open, 0) << "the hands obey their own command";
    for (int32_t t = 0; t < c.ticks; ++t) b->UpdateCores();
    EXPECT_EQ(b->cores[0].open, c.open) << c.command << " " << c.ticks;
  }
  // A held core closes after a later command runs out.
  CMonsB004* b = Boss(0);
  // Variable 30 commands the hand cores as 29 does the feet. State 3 is the held state, which no
  // count of updates ends.
  SetFloat(*b, 30, 1000.0f);
  b->UpdateCores();
  for (int32_t t = 0; t < 10; ++t) b->UpdateCores();
  EXPECT_EQ(b->cores[2].open, 1);
  EXPECT_EQ(b->cores[2].state, 3);
  SetFloat(*b, 30, 3.0f);
  // These five updates include the one that takes the command.
  for (int32_t t = 0; t < 5; ++t) b->UpdateCores();
  EXPECT_EQ(b->cores[2].open, 0);
  EXPECT_EQ(b->cores[2].state, 0);
}

TEST_F(B004Test, ACoreTakesDamageOnlyWhileOpenAndShowsItsGaugeWhileOpenAndWhole) {
  CMonsB004* b = Boss(0);
  CCharMgr* part = parts_[0];
  EXPECT_EQ(part->status.hp, 200.0f);
  EXPECT_EQ(part->status.defence, 9999.0f);
  EXPECT_NE(part->motion.stateBits & 0x2000u, 0u);
  // The real defence of 20 is saved at set-up, because a closed core shows 9999 in its place;
  // opening puts the saved value back and clears bit 0x2000.
  EXPECT_EQ(b->cores[0].savedDefence, 20.0f);
  SetFloat(*b, 29, 10.0f);
  b->UpdateCores();
  EXPECT_EQ(part->status.defence, 20.0f);
  EXPECT_EQ(part->motion.stateBits & 0x2000u, 0u);
  EXPECT_EQ(part->gauge.hpBarTimer, 300.0f);
  EXPECT_EQ(parts_[2]->gauge.hpBarTimer, 0.0f);
  // Broken while open: closed again, dark gauge.
  part->status.hp = 0.5f;
  b->UpdateCores();
  EXPECT_EQ(b->cores[0].state, 4);
  EXPECT_EQ(b->cores[0].broken, 1);
  EXPECT_EQ(b->cores[0].open, 0);
  EXPECT_EQ(part->status.defence, 9999.0f);
  EXPECT_EQ(part->gauge.hpBarTimer, 0.0f);
  b->UpdateCores();
  // State 4 lasts for the single update in which the core breaks; from the next one it is in state
  // 5.
  EXPECT_EQ(b->cores[0].state, 5);
}

TEST_F(B004Test, TheSecondKnockDownNeedsTheFirstAndItsStepValue) {
  struct Case {
    int32_t knockState, step;
    const char* playing;
    int32_t after;
  };
  // The hands alone are not enough: knockState must already be 1 and the step exactly 1, so 0 and
  // 2 both leave it unchanged.
  for (const Case& c : {Case{0, 1, "ANI_WAIT", 0}, Case{1, 1, "ANI_UNI3", 2}, Case{1, 0, "ANI_UNI3", 1},
                        Case{1, 2, "ANI_UNI3", 1}}) {
    CMonsB004* b = Boss(0);
    Play(*b, c.playing);
    b->knockState = c.knockState;
    b->bossTimer[0] = 500.0f;
    b->cores[2].broken = b->cores[3].broken = 1;
    // The step is written after the motion starts, so it holds whatever starting the motion did to
    // the label.
    b->layers[0].label = c.step;
    b->StepKnockDown();
    EXPECT_EQ(b->knockState, c.after) << c.knockState << " " << c.step;
    if (c.after == 2) {
      EXPECT_STREQ(b->GetAnimationName(-1), "ANI_UNI4");
      // The down time starts afresh at 900 and does not carry on from the 500 that was left.
      EXPECT_EQ(b->bossTimer[0], 900.0f);
      EXPECT_EQ(b->planMode, 5);
    }
  }
}

TEST_F(B004Test, BothFootCoresBrokenKnockTheBossDownAndItGetsUpToMove) {
  CMonsB004* b = Boss(1);
  parts_[0]->status.hp = parts_[1]->status.hp = 0.0f;
  b->UpdateCores();  // both break and knock it down
  EXPECT_EQ(b->knockState, 1);
  EXPECT_EQ(b->planMode, 5);
  EXPECT_EQ(b->bossTimer[0], 900.0f);
  EXPECT_STREQ(b->GetAnimationName(-1), "ANI_UNI3");
  // Damage of half the hands' HP cuts the time to 150 - 30 x tier.
  parts_[2]->totalDamage = 150.0f;
  // 150 and 50 make 200, half of the two hands' 400 HP. At tier 1 the time left falls from 900 to
  // 150 - 30 = 120.
  parts_[4]->totalDamage = 50.0f;
  b->UpdateCores();
  EXPECT_EQ(b->bossTimer[0], 120.0f);
  // Running out of time starts the get-up in the next update: the feet are whole again and bit
  // 0x40000 stays set until the get-up motion is over.
  b->bossTimer[0] = 0.0f;
  b->UpdateCores();
  EXPECT_STREQ(b->GetAnimationName(-1), "ANI_UNI3C");
  EXPECT_EQ(b->knockState, 3);
  EXPECT_EQ(parts_[0]->status.hp, 200.0f);
  EXPECT_NE(b->motion.stateBits & 0x40000u, 0u);
  // The get-up's open command reaches the closed hand cores; the restored
  // feet close first.
  b->UpdateCores();
  EXPECT_EQ(b->cores[0].state, 0);
  EXPECT_EQ(b->cores[0].broken, 0);
  EXPECT_EQ(b->cores[2].open, 1);
  // Once the get-up motion has gone, the knock-down state clears and the boss goes to mode 11, the
  // move, not to a decision.
  Play(*b, "ANI_WAIT");
  b->UpdateCores();
  EXPECT_EQ(b->knockState, 0);
  EXPECT_EQ(b->planMode, 11);
  EXPECT_EQ(b->motion.stateBits & 0x40000u, 0u);
}

TEST_F(B004Test, TheMoveAdmitsThePointsFarEnoughFromTheBoss) {
  struct Case {
    int32_t destination;  // movePoints entry
    Vec4 at;
    int32_t draw;
    int32_t chosen;
  };
  // From point 0's own destination every point is a candidate; from point 1
  // only those at least 0.75 x 100.25 away.
  for (const Case c : {Case{0, Vec4{0, 7, 6, 1}, 0, 0}, Case{0, Vec4{0, 7, 6, 1}, 2, 2},
                       Case{1, Vec4{0, 7, 6, 1}, 0, 1}, Case{1, Vec4{0, 7, 6, 1}, 1, 2},
                       Case{1, Vec4{-10, 7.5f, 6, 1}, 0, 0}, Case{1, Vec4{-10, 7.5f, 6, 1}, 1, 2}}) {
    CMonsB004* b = Boss(0, c.at);
    b->moveDestination = b->movePoints[c.destination];
    b->planMode = 11;
    b->bossWork[1] = 10;
    // The draw indexes the admitted points and not movePoints itself. With point 0 ruled out, draw
    // 0 takes point 1 and draw 1 takes point 2, so the divisor here has to match the number of
    // candidates.
    const int32_t count = c.destination == 0 ? 3 : 2;
    SeedWhere([&] { return crt::rand() % count == c.draw; });
    b->Think();
    const Vec4 want = b->movePoints[c.chosen];
    EXPECT_EQ(b->moveDestination.x, want.x) << c.destination << " " << c.draw;
    EXPECT_EQ(b->moveDestination.y, want.y);
    EXPECT_EQ(b->bossWork[1], 20);
  }
}

TEST_F(B004Test, PresetsAreLoadedOnlyWhenPresetZoneOrArgumentChange) {
  CMonsB004* b = Boss(0);
  EXPECT_EQ(b->cameraPreset, 1);
  EXPECT_EQ(b->target[0], 16.5f);
  // Loading a preset starts its blend again, so a repeated call with the same three values must
  // leave this 0.5 untouched. Otherwise the camera would never finish a blend while the preset is
  // applied on each update.
  b->tween[0].position = 0.5f;  // a blend under way
  b->ApplyCameraPreset(1, 0, 1);
  EXPECT_EQ(b->tween[0].position, 0.5f);
  struct Case {
    int32_t preset, zone, arg;
    float distance, height, tilt, rate;  // targets 0, 2 and 4 (degrees)
  };
  // Each row differs from the call before it in at least one value: the first from the opening
  // preset only by its zone, the fifth from the fourth only by its argument. Tilts are written in
  // degrees here and stored in radians.
  for (const Case c : {Case{1, 1, 1, 18.0f, 3.25f, 13.0f, 0.02f}, Case{2, 1, 1, 18.0f, 4.0f, 7.0f, 0.025f},
                       Case{3, 0, 1, 18.0f, 1.5f, 28.0f, 1.0f / 18.0f}, Case{7, 1, 2, 14.5f, 1.0f, 14.0f, 0.025f},
                       Case{7, 1, 3, 17.5f, 4.0f, 7.0f, 0.025f}, Case{5, 0, 2, 11.5f, 3.0f, 0.0f, 0.01f}}) {
    b->ApplyCameraPreset(c.preset, c.zone, c.arg);
    EXPECT_EQ(b->target[0], c.distance) << c.preset << " " << c.arg;
    EXPECT_NEAR(b->target[2], c.height, 1e-5f) << c.preset << " " << c.arg;
    EXPECT_NEAR(b->target[4], c.tilt * 0.0174533f, 1e-5f) << c.preset << " " << c.arg;
    EXPECT_FLOAT_EQ(b->rate, c.rate) << c.preset << " " << c.arg;
  }
}

TEST_F(B004Test, TheCameraZoneHasADeadBandBetween7Point5And10Point5) {
  struct Case {
    int32_t from;
    float ahead;  // how far the boss stands ahead of the player
    int32_t to;
  };
  // Zone 1 begins above 10.5 and ends below 7.5, and both borders keep the present zone. From zone
  // 3, neither of the two, a distance of 9.0 inside the band gives zone 1.
  for (const Case c : {Case{0, 10.5f, 0}, Case{0, 10.6f, 1}, Case{1, 7.5f, 1}, Case{1, 7.4f, 0}, Case{3, 9.0f, 1}}) {
    CMonsB004* b = Boss(0);
    b->cameraZone = c.from;
    leader->SetPos(0.0f, -c.ahead, 0.0f);
    b->UpdateCamera();
    EXPECT_EQ(b->cameraZone, c.to) << c.from << " " << c.ahead;
  }
}

TEST_F(B004Test, StopBossEffectsEndsItsThreeEffectsAndNoOther) {
  DefinedEffects effects(game.efx, {2004320, 2004330, 2004340, 2004370});
  CMonsB004* b = Boss(0);
  const Vec4 at{};
  int32_t slots[4];
  const int32_t ids[4] = {2004320, 2004330, 2004340, 2004370};
  for (int32_t i = 0; i < 4; ++i)
    slots[i] = EfxCreate(&game.efx, ids[i], &at, nullptr, nullptr, nullptr, 0, nullptr, 0, -1, 0, nullptr, b, 0, 1);
  float before[4];
  for (int32_t i = 0; i < 4; ++i) {
    // The slot number is used as an index on the next line, so a failed creation must end the test
    // here.
    ASSERT_GE(slots[i], 0);
    before[i] = game.efx.slots[slots[i]].object->time;
  }
  // The four effects share one owner, so the stop has to go by effect id: 2004330 keeps its time
  // and the other three are moved.
  b->StopBossEffects();
  // A stopped effect is put at its end.
  for (int32_t i = 0; i < 4; ++i)
    EXPECT_EQ(game.efx.slots[slots[i]].object->time == before[i], ids[i] == 2004330) << ids[i];
}

TEST_F(B004Test, CoreLightsAreDarkOpenOrBroken) {
  CMonsB004* b = Boss(0);
  auto* lights = static_cast<LightSetCalc*>(MemAlloc(sizeof(LightSetCalc), "lights"));
  *lights = LightSetCalc{};
  // A core finds its light by this id, which must equal the core's own index.
  lights->id = 2;
  b->motion.lights = lights;
  b->motion.lightCount = 1;
  struct Case {
    int32_t look;
    uint8_t colour[3];
    float brightness, radius;
  };
  // A radius that no look uses, so each expected radius has to come from the call and not from the
  // starting value.
  lights->baseRadius = 7.0f;
  // Look 1 is open, 2 broken and 0 dark. The dark look takes the brightness to 0 while colour and
  // radius read the same as for the broken one.
  for (const Case c : {Case{1, {255, 64, 0}, 0.5f, 1.25f}, Case{2, {150, 175, 0}, 0.2f, 2.0f},
                       Case{0, {150, 175, 0}, 0.0f, 2.0f}}) {
    b->SetCoreLight(b->cores[2], c.look);
    EXPECT_EQ(lights->colour[0], c.colour[0]) << c.look;
    EXPECT_EQ(lights->colour[1], c.colour[1]) << c.look;
    EXPECT_EQ(lights->baseBrightness, c.brightness) << c.look;
    EXPECT_EQ(lights->baseRadius, c.radius) << c.look;
  }
  b->SetCoreLight(b->cores[1], 1);  // no light of id 1: nothing
  EXPECT_EQ(lights->baseBrightness, 0.0f);
}

TEST_F(B004Test, TheCoresCarryTheBosssEffects) {
  CMonsB004* b = Boss(0);
  struct Case {
    int32_t core, open, broken, glow;
  };
  // The head has -1 for the opening and breaking effects, meaning none, and a glow of its own. The
  // glow phases lie 2 ticks apart per core, so broken cores do not all flash on the same tick.
  for (const Case c : {Case{0, 2004030, 2004050, 2004055}, Case{3, 2004030, 2004050, 2004055},
                       Case{4, -1, -1, 2004045}}) {
    const B004Core& k = b->cores[c.core];
    EXPECT_EQ(k.effectOpen, c.open);
    EXPECT_EQ(k.effectBreak, c.broken);
    EXPECT_EQ(k.effectGlow, c.glow);
    EXPECT_EQ(k.glowPhase, 2.0f * static_cast<float>(c.core));
    EXPECT_EQ(k.state, 1);
  }
}

TEST_F(B004Test, TheChargePushesAheadWhileFarThenMarksItsBlastAndRests) {
  struct Case {
    float distSq;
    float pushY;  // the push vector before
    float after;
  };
  // Tier 1: the push grows only beyond 20 and below a squared length of 0.5625.
  for (const Case c : {Case{21.0f, 0.0f, -0.25f}, Case{20.0f, 0.0f, 0.0f}, Case{21.0f, -0.74f, -0.99f},
                       Case{21.0f, -0.75f, -0.75f}}) {
    CMonsB004* b = Boss(1);
    b->planMode = 9;
    b->bossWork[1] = 10;
    b->atk5Rest = 33;
    b->Think();
    EXPECT_STREQ(b->GetAnimationName(-1), "ANI_ATK5");
    EXPECT_EQ(b->motion.speedFactor, 2.5f);
    // The target is cleared to show that the charge takes it again from the controlled character.
    b->motion.target = nullptr;
    b->ruleTargetDistSqXY = c.distSq;
    b->motion.pushVector = Vec4{0.0f, c.pushY, 0.0f, 0.0f};
    b->layers[0].label = 1;
    b->Think();
    EXPECT_EQ(b->motion.target, leader);
    EXPECT_NEAR(b->motion.pushVector.y, c.after, 1e-5f) << c.distSq << " " << c.pushY;
    EXPECT_NEAR(b->motion.pushVector.x, 0.0f, 1e-5f);
  }
  CMonsB004* b = Boss(1);
  b->planMode = 9;
  b->bossWork[1] = 10;
  b->atk5Rest = 33;
  b->Think();
  // Step 2 marks the blast. Moving the label on to 3 keeps the next Think from marking it again,
  // and stage 21 then waits for the motion to end.
  b->layers[0].label = 2;
  b->Think();
  EXPECT_EQ(b->layers[0].label, 3);
  EXPECT_EQ(b->bossWork[1], 21);
  Play(*b, "ANI_WAIT");
  b->Think();
  EXPECT_EQ(b->work.queueRestTimer, 33.0f);
  EXPECT_EQ(b->planMode, 2);
  // The charge runs its motion at 2.5 times speed, so the factor must be put back when the mode
  // ends.
  EXPECT_EQ(b->motion.speedFactor, 1.0f);
}

TEST_F(B004Test, TheCameraPresetFollowsTheModeAndTheMotion) {
  struct Case {
    float hp;
    int32_t mode, knock, step;
    const char* playing;
    int32_t preset, arg;
  };
  // The cases run from the strongest claim down: HP below 1 takes preset 8 even during a
  // knock-down, then the mode decides, and in mode 2 the motion does. "ANI_ATK14" takes preset 6
  // only at step 1 and otherwise leaves preset 1.
  for (const Case& c : {Case{0.5f, 5, 2, 0, "ANI_WAIT", 8, 1}, Case{500, 5, 2, 0, "ANI_WAIT", 7, 2},
                        Case{500, 10, 0, 3, "ANI_ATK6", 5, 3}, Case{500, 9, 0, 3, "ANI_ATK5", 3, 1},
                        Case{500, 9, 0, 2, "ANI_ATK5", 3, 0}, Case{500, 2, 0, 0, "ANI_ATK3", 4, 1},
                        Case{500, 2, 0, 1, "ANI_ATK14", 6, 1}, Case{500, 2, 0, 0, "ANI_ATK14", 1, 1},
                        Case{500, 11, 0, 0, "ANI_UNI1", 2, 0}}) {
    CMonsB004* b = Boss(0);
    b->status.hp = c.hp;
    Play(*b, c.playing);
    b->planMode = c.mode;
    b->knockState = c.knock;
    b->layers[0].label = c.step;
    b->UpdateCamera();
    EXPECT_EQ(b->cameraPreset, c.preset) << c.playing << " " << c.mode;
    EXPECT_EQ(b->cameraArg, c.arg) << c.playing << " " << c.mode;
  }
  // The hold of "ANI_ATK14" keeps preset 6 for 10 ticks.
  CMonsB004* b = Boss(0);
  Play(*b, "ANI_ATK14");
  b->layers[0].label = 1;
  b->UpdateCamera();
  EXPECT_EQ(b->bossTimer[1], 10.0f);
  Play(*b, "ANI_WAIT");
  b->UpdateCamera();
  EXPECT_EQ(b->cameraPreset, 6);
  // Letting the hold run out by hand shows that the timer alone was keeping preset 6, since the
  // motion had already changed.
  b->bossTimer[1] = 0.0f;
  b->UpdateCamera();
  EXPECT_EQ(b->cameraPreset, 1);
}

TEST_F(B004Test, TheFightStartsOnPresetOneAtRestAndDeathSwingsToPresetEight) {
  CMonsB004* b = Boss(0);
  EXPECT_EQ(b->cameraPreset, 1);
  EXPECT_EQ(b->cameraArg, 1);
  EXPECT_EQ(b->cameraZone, 0);
  EXPECT_EQ(b->hold, 60);
  EXPECT_EQ(b->state, 0);
  EXPECT_EQ(b->mode, 2);
  // The blend starts finished, with its position at 1 and its output equal to the target, so the
  // fight opens without a camera swing.
  EXPECT_EQ(b->tween[0].output, 16.5f);
  EXPECT_EQ(b->tween[0].position, 1.0f);
  EXPECT_EQ(b->planMode, 1);
  // Zone 1 is set to show that death changes the preset but keeps the zone it finds.
  b->cameraZone = 1;
  b->status.hp = 0.0f;
  b->motion.deathTimer = 0.0f;
  b->ProcessDeath(1);
  EXPECT_EQ(b->cameraPreset, 8);
  EXPECT_EQ(b->cameraArg, 0);
  EXPECT_EQ(b->cameraZone, 1);
  EXPECT_EQ(b->mode, 3);
  EXPECT_EQ(b->extraOn, 1);
  EXPECT_EQ(b->state, 2);
  EXPECT_EQ(b->hold, 50);
  EXPECT_EQ(b->target[0], 14.0f);
  EXPECT_EQ(b->rate, 1.0f);
}

TEST_F(B004Test, TheHeadOpensOnlyInTheSecondKnockDownAtStepOne) {
  struct Case {
    int32_t knock, step;
    uint8_t open;
  };
  for (const Case c : {Case{2, 1, 1}, Case{2, 0, 0}, Case{1, 1, 0}}) {
    CMonsB004* b = Boss(0);
    b->knockState = c.knock;
    b->layers[0].label = c.step;
    // The head is stepped directly with no open command. It follows knockState and the step value,
    // and its broken flag goes along with open.
    b->StepCore(b->cores[4], 0.0f, 0.0f);
    EXPECT_EQ(b->cores[4].open, c.open) << c.knock << " " << c.step;
    EXPECT_EQ(b->cores[4].broken, c.open);
    EXPECT_EQ(parts_[4]->status.defence, c.open != 0 ? 20.0f : 9999.0f);
  }
  CMonsB004* b = Boss(0);
  b->knockState = 2;
  b->layers[0].label = 1;
  b->StepCore(b->cores[4], 0.0f, 0.0f);
  // Leaving the knock-down closes the head again and puts its defence back to 9999, even with the
  // step value still at 1.
  b->knockState = 0;
  b->StepCore(b->cores[4], 0.0f, 0.0f);
  EXPECT_EQ(b->cores[4].open, 0);
  EXPECT_EQ(parts_[4]->status.defence, 9999.0f);
}

TEST_F(B004Test, TheCameraYawOffsetEasesToFortyFiveDegrees) {
  // At 30 frames per second a call moves the position by 0.02, so the first call and the 49 below
  // bring it to 1.
  FrameRate(30.0f);
  CMonsB004* b = Boss(0);
  b->UpdateYawOffset();
  EXPECT_EQ(b->yawOffsetTarget, 0.785398f);
  EXPECT_FLOAT_EQ(b->yawOffsetPos, 0.02f);
  // The easing is 3p^2 - 2p^3: at p = 0.02 that is 0.0012 - 0.000016 = 0.001184 of the full angle.
  EXPECT_NEAR(b->yawOffset, 0.785398f * 0.001184f, 1e-7f);
  for (int32_t i = 0; i < 49; ++i) b->UpdateYawOffset();
  EXPECT_NEAR(b->yawOffset, 0.785398f, 1e-5f);
  EXPECT_EQ(b->orbitOn, 1);
}

TEST_F(B004Test, ABrokenCoreGlowsEveryTenTicksFromItsPhase) {
  struct Case {
    int32_t core;
    float clock;
    uint8_t broken;
    float hp;
    std::vector<int32_t> live;
  };
  // Core 1's phase is 2 ticks, the head's 8.
  for (const Case& c : {Case{1, 8.0f, 1, 1000, {2004055}}, Case{1, 7.0f, 1, 1000, {}},
                        Case{1, 8.0f, 0, 1000, {}}, Case{4, 2.0f, 1, 1000, {2004045}},
                        Case{1, 8.0f, 1, 0.5f, {}}}) {
    DefinedEffects effects(game.efx, {2004045, 2004055});
    CMonsB004* b = Boss(0);
    ModelNode* node = model_tree::Root("core");
    B004Core& k = b->cores[c.core];
    k.node = node;
    k.broken = c.broken;
    k.state = c.broken != 0 ? 5 : 1;
    if (c.core == 4) {
      b->knockState = 2;  // the head stays open and broken at step 1
      b->layers[0].label = 1;
    }
    // The part's HP has to agree with the broken flag, because the core update also looks at the
    // part.
    if (c.broken != 0 && k.part != nullptr) k.part->status.hp = 0.0f;
    b->status.hp = c.hp;
    b->motion.globalTimer = c.clock;
    b->UpdateCores();
    EXPECT_EQ(effects.Live(), c.live) << c.core << " " << c.clock;
    if (!c.live.empty()) {
      EXPECT_EQ(effects.OwnerOf(c.live[0]), static_cast<CCharMgr*>(b));
    }
    // The core must let go of the node before it is freed, as the boss is still alive.
    k.node = nullptr;
    model_tree::Free(node);
  }
}

TEST_F(B004Test, TheSideSwipeTurnsFirstThenPicksItsSideByChoiceOrBearing) {
  struct Case {
    int32_t choice;
    float bearing;
    int opcode;
  };
  // Choice 2 goes by bearing: above 0 gives opcode 1, while 0 and below give 2. Choice 0 gives
  // opcode 1 whatever the bearing, and 1 and 5 give 2.
  for (const Case c : {Case{2, 0.1f, 1}, Case{2, 0.0f, 2}, Case{2, -0.1f, 2}, Case{0, -1.0f, 1},
                       Case{1, 1.0f, 2}, Case{5, 1.0f, 2}}) {
    CMonsB004* b = Boss(2);
    b->planMode = 6;
    b->sideChoice = c.choice;
    b->ruleTargetBearing = c.bearing;
    b->PlanActions();
    EXPECT_EQ(b->planMode, 3);
    // The turn is a mode of its own, and turnNextMode brings it back to the swipe. Three calls are
    // needed: start the turn, end it, then queue the strike.
    EXPECT_EQ(b->turnNextMode, 6);
    EXPECT_EQ(b->bossWork[1], 1);
    b->PlanActions();  // the turn ends at once
    EXPECT_EQ(b->planMode, 6);
    // The seed is set just before the third call, the one that draws the rest of 4 to 7 ticks.
    crt::srand(9);
    const int32_t r = crt::rand() & 3;
    crt::srand(9);
    b->PlanActions();
    EXPECT_EQ(Opcodes(*b), std::vector<int>{c.opcode}) << c.choice << " " << c.bearing;
    EXPECT_EQ(b->work.restAfterQueue, static_cast<float>(r + 4));
  }
}

TEST_F(B004Test, TheMoveWalksAtDoubleSpeedThenFacesTheTargetAndRests) {
  CMonsB004* b = Boss(0);
  // Set-up runs again after this so that it sees the run multiplier of 1.5, the value expected
  // back once the walk is over.
  b->motion.runMul = 1.5f;
  b->AISetup();
  b->difficultyTier = 0;
  b->planMode = 11;
  b->returnMode = 2;
  b->PlanActions();
  EXPECT_EQ(b->bossWork[1], 10);
  // Written after PlanActions has started the move, so that this rest is the one in force at the
  // end.
  b->repositionRest = 12;
  b->Think();
  EXPECT_STREQ(b->GetAnimationName(-1), "ANI_UNI1");
  b->Think();
  EXPECT_EQ(b->bossWork[1], 20) << "waits for the motion";
  Play(*b, "ANI_WAIT");
  b->Think();
  // Order 7 is the walk to the chosen point and order 3 the turn to the target. Clearing the
  // order's code, as done below, tells the sequence that the order is finished.
  EXPECT_EQ(b->thinkState.order.code, 7);
  EXPECT_EQ(b->thinkState.order.timer, 90u);
  EXPECT_EQ(b->thinkState.order.p[0], 1.0f);
  EXPECT_EQ(b->thinkState.order.destination.x, b->moveDestination.x);
  EXPECT_EQ(b->motion.runMul, 3.0f);
  b->thinkState.order.code = 0;
  b->Think();
  EXPECT_EQ(b->thinkState.order.code, 3);
  EXPECT_EQ(b->thinkState.order.timer, 45u);
  b->thinkState.order.code = 0;
  b->Think();
  // The doubled run speed is taken back before the landing motion, so it does not leak into later
  // movement.
  EXPECT_EQ(b->motion.runMul, 1.5f);
  EXPECT_STREQ(b->GetAnimationName(-1), "ANI_UNI2");
  Play(*b, "ANI_WAIT");
  // Two calls are needed: one sees that the motion has ended and the next sets the rest and goes
  // back to returnMode.
  b->Think();
  b->Think();
  EXPECT_EQ(b->work.queueRestTimer, 12.0f);
  EXPECT_EQ(b->planMode, 2);
  EXPECT_EQ(b->bossWork[2], 1);
}

TEST_F(B004Test, TheBlastPullsMembersBehindTheBossHalfAUnitDownYAtStepOne) {
  struct Case {
    const char* motion;
    int32_t step;
    float behind;  // pending y added to the member behind the boss
  };
  TickChar* ahead = AddMember(1, 1);
  ahead->SetPos(0.0f, -5.0f, 0.0f);
  // A guest in an active slot is no member in the fight.
  TickChar* guest = AddMember(2, 2);
  guest->SetPos(0.0f, 5.0f, 0.0f);
  // Membership goes by these states and not by the filled slot, so the guest at y 5 is behind the
  // boss and still left out.
  main.MemberState[0] = kMemberLeader;
  main.MemberState[1] = kMemberInParty;
  main.MemberState[2] = kMemberGuest;
  for (const Case c : {Case{"ANI_ATK13", 1, -0.5f}, Case{"ANI_ATK13", 2, 0.0f}, Case{"ANI_ATK14", 1, 0.0f}}) {
    CMonsB004* b = Boss(0);
    Play(*b, c.motion);
    b->layers[0].label = c.step;
    // A displacement already pending shows that the pull is added to it: 0.25 - 0.5 leaves -0.25,
    // where replacing it would leave -0.5.
    leader->motion.pendingDisplacement = ahead->motion.pendingDisplacement = Vec4{0.0f, 0.25f, 0.0f, 0.0f};
    guest->motion.pendingDisplacement = Vec4{};
    b->Think();
    EXPECT_FLOAT_EQ(leader->motion.pendingDisplacement.y, 0.25f + c.behind) << c.motion << " " << c.step;
    EXPECT_EQ(leader->motion.displacementLock, 0u);
    EXPECT_EQ(ahead->motion.pendingDisplacement.y, 0.25f) << "a member ahead of the boss stays";
    EXPECT_EQ(guest->motion.pendingDisplacement.y, 0.0f) << "the guest behind the boss stays";
  }
}

TEST_F(B004Test, SetUpShowsTheBossGaugeAtCountOne) {
  // From -3 the count must come out at exactly 1, so set-up cannot simply be adding to what it
  // finds.
  game.bossBarCount = -3;
  Boss(0);
  EXPECT_EQ(game.bossBarCount, 1);
}

}  // namespace
