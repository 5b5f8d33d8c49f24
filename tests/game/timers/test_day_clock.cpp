// The field's timers: the day clock with its hour zones and daylight, the
// game speed (hit-stop, slow-down requests, fade values, the stun gauge and
// the door monsters) and the screen shake's generators.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effect/scene_fade.h"
#include "enemy/monster_classes.h"
#include "game/scene/tick_services.h"
#include "game/timers/screen_shake.h"
#include "platform/crt.h"
#include "tests/support/game_scene_fixture.h"
#include "ui/window_tick.h"

namespace {

class DayClockTest : public GameSceneTest {
protected:
  void TearDown() override {
    HourZoneFound = HourZoneResult{};
    ClearSlowMotion();
    GameSceneTest::TearDown();
  }
  int32_t Clock() const { return static_cast<int32_t>(game.flags.words[514]); }
  void SetClock(int32_t clock) { game.flags.words[514] = static_cast<uint32_t>(clock); }
  void Tick() { main.StepDayClock(1); }
};

TEST_F(DayClockTest, TheClockWrapsAtMidnightAndRunsOnlyWhenSwitchedOnOrInAZone) {
  AddLeader();
  SetClock(14399);
  Tick();
  EXPECT_EQ(Clock(), 14399) << "switched off";
  game.flags.words[537] = 1;
  EXPECT_NEAR(GetDayHour(game), 23.9989f, 1e-4f);
  Tick();
  EXPECT_EQ(Clock(), -7200);
  EXPECT_EQ(static_cast<int32_t>(game.flags.words[536]), -7200);
  EXPECT_EQ(GetDayHour(game), 0.0f);
  // Without the advance flag, or while an event holds, it waits.
  main.StepDayClock(0);
  game.EventStateBits = 0x1;
  Tick();
  EXPECT_EQ(Clock(), -7200);
  game.EventStateBits = 0;
  Tick();
  EXPECT_EQ(Clock(), -7199);
}

TEST_F(DayClockTest, AnHourZoneSteersTheClockByTheLeadersWalk) {
  struct Case {
    int32_t clock;
    float target, distance, moved;
    int32_t after;
  };
  const Case cases[] = {
      {0, 10.0f, 200.0f, 1.0f, 20},       // far from the zone's end: the fast step
      {0, 10.0f, 50.0f, 1.0f, 90},        // the step the time still needs
      {0, 10.0f, 10.0f, 0.25f, 90},       // a short walk counts as one unit
      {0, 20.0f, 1.0f, 1.0f, 180},        // at most 180
      {1790, 10.0f, 10.0f, 1.0f, 1800},   // passing the target snaps onto it
      {0, 10.0f, 50.0f, 0.0f, 1},         // standing: one unit toward it
      {1800, 10.0f, 50.0f, 0.0f, 1800},   // at the target it stays
      {14390, 0.0f, 10.0f, 1.0f, -7200},  // over midnight onto 0:00
  };
  TickChar* leader = AddLeader();
  main.hourZone = 0;
  for (const Case& c : cases) {
    SetClock(c.clock);
    HourZoneFound = HourZoneResult{1, c.target, c.distance * c.distance};
    leader->motion.previousPosition = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    leader->motion.position = Vec4{c.moved, 0.0f, 0.0f, 1.0f};
    Tick();
    EXPECT_EQ(Clock(), c.after) << c.clock << " to " << c.target;
  }
}

TEST_F(DayClockTest, TheSunFollowsTheMapsPhaseColoursAndDimsAtDusk) {
  Vec4* phases = main.mapRecord.fogColours;
  phases[0] = Vec4{0.8f, 0.4f, 0.4f, 1.0f};  // dawn
  phases[1] = Vec4{1.0f, 1.0f, 1.0f, 1.0f};  // day
  phases[2] = Vec4{0.6f, 0.2f, 0.0f, 1.0f};  // dusk
  phases[3] = Vec4{0.0f, 0.0f, 0.4f, 1.0f};  // night
  main.lightColour = Vec4{0.5f, 0.5f, 0.5f, 1.0f};
  struct Case {
    float hour;
    Vec4 sun;
    float second;  // the second light's red: 1 - 0.5 x brightness
  };
  const Case cases[] = {
      {12.0f, phases[1], 0.5f},
      {17.0f, Vec4{0.8f, 0.6f, 0.5f, 1.0f}, 0.5f},
      {19.0f, Vec4{0.3f, 0.1f, 0.2f, 1.0f}, 1.0f},
      {18.5f, Vec4{0.45f, 0.15f, 0.1f, 1.0f}, 0.75f},
      {2.0f, phases[3], 0.75f},
      {7.0f, Vec4{0.9f, 0.7f, 0.7f, 1.0f}, 0.5f},
  };
  for (const Case& c : cases) {
    SetClock(static_cast<int32_t>((c.hour - 8.0f) * 900.0f));
    Tick();
    EXPECT_NEAR(main.sunColour.x, c.sun.x, 1e-5f) << c.hour;
    EXPECT_NEAR(main.sunColour.y, c.sun.y, 1e-5f) << c.hour;
    EXPECT_NEAR(main.sunColour.z, c.sun.z, 1e-5f) << c.hour;
    EXPECT_NEAR(main.currentLightColour.x, c.second, 1e-5f) << c.hour;
    EXPECT_NEAR(main.ModelLightVector.Length3(), 1.0f, 1e-5f);
  }
  // At noon (sweep 0.5) the sun stands highest, straight over the y axis.
  SetClock(4 * 900);
  Tick();
  EXPECT_NEAR(main.ModelLightVector.x, 0.0f, 1e-5f);
  // Daylight off: white sun, the default light.
  game.flags.words[515] = 1;
  main.lightDirection = Vec4{0.0f, 0.0f, -1.0f, 0.0f};
  Tick();
  EXPECT_EQ(main.sunColour.x, 1.0f);
  EXPECT_EQ(main.currentLightColour.x, 0.5f);
  EXPECT_EQ(main.ModelLightVector.z, -1.0f);
}

TEST_F(DayClockTest, AThreeTickHitStopHalvesThreeTimesThenRelaxes) {
  main.hitStopCount = 3;
  main.hitStopScale = 1.0f;
  const float expected[] = {0.5f, 0.25f, 0.125f, 0.125f * 0.65f + 0.35f};
  for (const float e : expected) {
    StepGameSpeed();
    EXPECT_FLOAT_EQ(main.hitStopScale, e);
    EXPECT_FLOAT_EQ(main.timeScale, e) << "the scene runs at the hit-stop's scale";
    EXPECT_EQ(main.slowedDisplay, 1.0f);
  }
  EXPECT_EQ(main.hitStopCount, 0);
}

TEST_F(DayClockTest, SlowDownRequestsPullTheSpeedToTheSmallestByAHundredthATick) {
  SlowMotionSlots[0] = SlowMotionSlot{0.5f, 100.0f};
  SlowMotionSlots[1] = SlowMotionSlot{0.2f, 100.0f};
  SlowMotionSlots[2] = SlowMotionSlot{0.1f, 0.0f};  // spent
  StepGameSpeed();
  EXPECT_FLOAT_EQ(main.globalSpeed, 0.99f);
  for (int i = 0; i < 79; ++i) StepGameSpeed();
  EXPECT_NEAR(main.globalSpeed, 0.2f, 1e-4f);
  StepGameSpeed();
  EXPECT_NEAR(main.globalSpeed, 0.2f, 1e-4f) << "held at the target";
  EXPECT_FLOAT_EQ(SlowMotionSlots[0].framesLeft, 19.0f);
}

TEST_F(DayClockTest, TheFadeValuesFollowStateBits10And20) {
  main.fadeValues[0] = 0.0f;
  main.fadeValues[1] = 1.0f;
  for (int i = 0; i < 3; ++i) StepGameSpeed();
  EXPECT_NEAR(main.fadeValues[0], 0.3f, 1e-5f);
  EXPECT_NEAR(main.fadeValues[1], 0.7f, 1e-5f);
  // Under a finished fade to black each jumps to its end at once.
  SceneFadeOut(&game.sceneFade, 0, 1);
  ASSERT_EQ(SceneFadeBusy(&game.sceneFade), 0);
  ASSERT_EQ(SceneFadeCovering(&game.sceneFade), 3);
  game.EventStateBits = 0x10 | 0x20;
  StepGameSpeed();
  EXPECT_EQ(main.fadeValues[0], 0.0f);
  EXPECT_EQ(main.fadeValues[1], 1.0f);
  game.EventStateBits = 0;
}

TEST_F(DayClockTest, TheStunGaugeDrainsByTheCharactersTimeAndIsLostBelowOneHp) {
  TickChar* c = AddChar(0x2);
  c->motion.stunTimers[0] = 50.0f;
  c->motion.stunTimers[1] = -1.0f;  // as a swoon starts: the stun effect at once
  c->motion.stunDecreaseStunned = 7;
  c->speed.stunDivisor = 2;
  StepGameSpeed();
  EXPECT_FLOAT_EQ(c->motion.stunTimers[0], 47.0f) << "7 / 2 whole, at time scale 1";
  EXPECT_EQ(c->speed.stunShown, 47);
  EXPECT_EQ(c->motion.stunTimers[1], 14.0f);
  c->status.hp = 0.5f;
  StepGameSpeed();
  EXPECT_EQ(c->motion.stunTimers[0], 0.0f);
  EXPECT_EQ(c->speed.stunShown, 0);
}

TEST_F(DayClockTest, ASwoonRunsOutAndTheStunPointsDecayOutsideIt) {
  TickChar* m = AddChar(0x4);
  m->motion.stunResistance = 100;
  m->motion.stunDecrease = 10;
  m->motion.stunDecreaseStunned = 40;
  ASSERT_EQ(m->AddStun(100, 1), 1);
  ASSERT_FLOAT_EQ(m->motion.stunTimers[0], 100.0f);
  const float expected[] = {60.0f, 20.0f, 0.0f, 0.0f, 0.0f};
  for (const float swoon : expected) {
    StepGameSpeed();
    EXPECT_FLOAT_EQ(m->motion.stunTimers[0], swoon);
  }
  // Two ticks after the swoon ended, each took its decay and none swooned
  // again.
  EXPECT_EQ(m->motion.stunPoints, 80);
}

TEST_F(DayClockTest, AHitStopFreezesTheCharacterUntilItRunsOut) {
  TickChar* m = AddChar(0x4);
  m->hitStopTime = 2.0f;
  const struct {
    float left;
    float scale;
  } ticks[] = {{1.0f, 0.0001f}, {0.0f, 0.0001f}, {0.0f, 1.0f}};
  for (const auto& t : ticks) {
    StepGameSpeed();
    EXPECT_FLOAT_EQ(m->hitStopTime, t.left);
    EXPECT_FLOAT_EQ(m->timeScale, t.scale);
  }
}

TEST_F(DayClockTest, ADoorMonsterLyingStunnedGetsAQuarterOfItsHpAndAsksForItsEventOnce) {
  auto* door = new CMonsE5603;
  door->kind = 0x4;
  door->status.maxHp = 400.0f;
  door->status.hp = 2.0f;
  door->cachedAnims[12] = 12;
  door->layers[0].curAnim = 12;
  ASSERT_EQ(door->GetAnimation(-1), 12);
  StepGameSpeed();
  EXPECT_EQ(door->status.hp, 100.0f);
  EXPECT_EQ(game.flags.words[559], 1u);
  EXPECT_EQ(game.eventPending, 1u);
  EXPECT_STREQ(game.eventNames[game.eventRead], "mp6321:EV_Door_not_broken");
  door->status.hp = 1.0f;
  door->layers[0].curAnim = 12;
  StepGameSpeed();
  EXPECT_EQ(door->status.hp, 100.0f);
  EXPECT_EQ(game.eventPending, 1u) << "asked for once";
  delete door;
}

TEST_F(DayClockTest, TimeScalesFollowHitStopFlashMoveSlowingAndTheFreeze) {
  TickChar* leader = AddLeader();
  TickChar* monster = AddChar(0x4);
  TickChar* prop = AddChar(0x2);
  main.hitStopCount = 2;      // halves to 0.5 this tick
  main.flashMoveTime = 10.0f;  // halves its scale to 0.5 this tick
  StepGameSpeed();
  EXPECT_FLOAT_EQ(leader->timeScale, 1.3f * 0.5f) << "the leader runs fast through its Flash Move";
  EXPECT_FLOAT_EQ(prop->timeScale, 0.5f);
  EXPECT_FLOAT_EQ(monster->timeScale, 0.25f) << "monsters also take the Flash Move's slow motion";
  EXPECT_FLOAT_EQ(monster->timeScale2, 0.5f) << "the copy is taken before the monsters' own factors";
  // An override keeps the hit-stop off; a slowing countdown slows.
  prop->speed.timeScaleOverride = 2.0f;
  prop->speed.slowTimer = 5.0f;
  main.hitStopCount = 0;
  main.hitStopScale = 1.0f;
  main.flashMoveTime = 0.0f;
  main.flashMoveScale = 1.0f;
  StepGameSpeed();
  EXPECT_FLOAT_EQ(prop->timeScale, 0.3f);
  EXPECT_FLOAT_EQ(prop->speed.slowTimer, 4.0f);
  // A party character's hold word freezes the monsters until a tick after
  // it is let go.
  leader->speed.holdWord = 1;
  StepGameSpeed();
  EXPECT_EQ(monster->timeScale, 0.0f);
  EXPECT_FLOAT_EQ(monster->timeScale2, 1.0f) << "nor does the hold reach the copy";
  leader->speed.holdWord = 0;
  StepGameSpeed();
  EXPECT_EQ(monster->timeScale, 0.0f);
  StepGameSpeed();
  EXPECT_FLOAT_EQ(monster->timeScale, 1.0f);
}

TEST_F(DayClockTest, TheShakeRampsItsGeneratorsAndASeededRandRepeatsThem) {
  const auto run = [](uint32_t seed) {
    crt::srand(seed);
    ScreenShake shake{};
    shake.requested = 1;
    shake.rampLength = 3;
    shake.strength = 2.0f;
    std::vector<float> trace;
    for (int tick = 0; tick < 20; ++tick) {
      if (tick == 5) shake.requested = 0;
      shake.Step();
      trace.insert(trace.end(), {shake.a.strength, shake.a.offsets[0], shake.a.phase, shake.b.phase,
                                 shake.b.strengthSq, static_cast<float>(shake.rampCount)});
    }
    return trace;
  };
  const std::vector<float> first = run(7);
  EXPECT_EQ(first, run(7));
  EXPECT_NE(first, run(8));
  // A's strength follows the ramp: a third, two thirds, all of it.
  EXPECT_FLOAT_EQ(first[0 * 6], 2.0f / 3.0f);
  EXPECT_FLOAT_EQ(first[1 * 6], 4.0f / 3.0f);
  EXPECT_FLOAT_EQ(first[2 * 6], 2.0f);
  EXPECT_FLOAT_EQ(first[2 * 6 + 4], 4.0f) << "B's strength is A's squared";
  // The request off: the ramp falls back over three ticks, then both end.
  EXPECT_EQ(first[7 * 6 + 5], 0.0f);
  EXPECT_EQ(first[19 * 6], 0.0f);
  EXPECT_EQ(first[19 * 6 + 4], 0.0f);
  for (size_t i = 0; i < first.size(); i += 6) {
    EXPECT_GE(first[i + 2], 0.0f);
    EXPECT_LT(first[i + 2], 1.0f);
    EXPECT_GE(first[i + 3], 0.0f);
    EXPECT_LT(first[i + 3], 1.0f);
  }
}

}  // namespace
