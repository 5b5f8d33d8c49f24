/*
 * Steps ripples through growth, fading and removal, and feeds in touch gestures to see which of
 * them leave a ripple. A spawn adds a record to RipplePool, an update pass ages just the records
 * of one group, and a ripple past its age changes its kind to kRippleFinished but keeps its place.
 * RippleFreeDead then takes the finished ones out and the records behind them move down.
 * TouchRippleUpdate remembers the last drag point from call to call, so the order of the gesture
 * ticks matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effect/effect_pools.h"
#include "effect/ripple.h"
#include "game/maps/engine_message.h"
#include "game/scene/game.h"
#include "input/touch_gesture.h"
#include "platform/crt.h"
#include "shell/frame_step.h"
#include "tests/support/core_fixture.h"
#include "tests/support/test_game.h"

namespace {

// Gives each test an empty pool, a fixed random seed and no remembered drag point. The idle
// gesture in SetUp is needed for the last, since that point outlives the fixture.
class RippleTest : public CoreTest {
protected:
  void SetUp() override {
    CoreTest::SetUp();
    ResetFrameStepValues();
    ASSERT_TRUE(RipplePool.Create(kRippleCapacity, "CRipple", kPoolBack));
    crt::srand(3);
    gesture.dragState = kGestureIdle;
    TouchRippleUpdate(&gesture);  // no last point
  }
  void TearDown() override {
    RipplePool.Clear();
    CoreTest::TearDown();
  }

  // i is the place in the pool, not a lasting name: after a removal the same index can mean
  // another ripple.
  Ripple& At(uint32_t i) { return *static_cast<Ripple*>(RipplePool.items[i]); }
  void Spawn(int32_t kind, int32_t group, float x = 0.0f, float y = 0.0f) {
    const Vec4 at = Vec4::Vec4XYZ(x, y, 0.0f);
    RippleSpawn(&at, kind, group);
  }
  // One tick of the touch gesture: the tap or the drag state and position.
  void Touch(uint32_t drag, float x, float y, bool tap = false) {
    gesture.tapped = tap ? 1 : 0;
    gesture.tapX = x;
    gesture.tapY = y;
    gesture.dragState = drag;
    gesture.touchX = x;
    gesture.touchY = y;
    TouchRippleUpdate(&gesture);
  }

  TouchGesture gesture{};
};

TEST_F(RippleTest, RipplesGrowTowardsTheirSizeAndFinishPastAge29) {
  Spawn(kRippleWater, kRippleGroupWater);
  Spawn(kRippleTap, kRippleGroupTouch);
  Spawn(kRippleDrag, kRippleGroupTouch);
  // These references stay good through the loop because finishing only changes the kind; nothing
  // is freed here.
  Ripple &water = At(0), &tap = At(1), &drag = At(2);
  EXPECT_EQ(water.visible, 0);
  float waterPeak = 0.0f, tapPeak = 0.0f, dragPeak = 0.0f;
  int waterTicks = 0, touchTicks = 0;
  for (int tick = 0; tick < 40; ++tick) {
    RippleUpdate(kRippleGroupWater);
    RippleUpdate(kRippleGroupTouch);
    // The kind is read after the update, so only ticks the ripple survives are counted. Water ages
    // by 1 and lives through 29; a touch ripple ages by 2, stands at 28 after 14 ticks and
    // finishes at 30 on the next.
    if (water.kind == kRippleWater) {
      ++waterTicks;
      waterPeak = std::max(waterPeak, water.size);
    }
    if (tap.kind == kRippleTap) {
      ++touchTicks;
      tapPeak = std::max(tapPeak, TouchRippleHalfSide(tap));
      dragPeak = std::max(dragPeak, TouchRippleHalfSide(drag));
    }
  }
  EXPECT_EQ(waterTicks, 29) << "finished once its age passes 29";
  EXPECT_EQ(touchTicks, 14) << "touch ripples age twice as fast";
  EXPECT_EQ(water.kind, kRippleFinished);
  EXPECT_EQ(drag.kind, kRippleFinished);
  // The size closes in on 2.5 without reaching it before the ripple finishes.
  EXPECT_LT(waterPeak, 2.5f);
  EXPECT_NEAR(waterPeak, 2.4746f, 1e-3f);
  EXPECT_NEAR(tapPeak, 32.0f, 1.0f);
  EXPECT_NEAR(dragPeak, 8.0f, 0.25f);
  EXPECT_EQ(water.visible, 1);
}

TEST_F(RippleTest, WaterAndTouchRipplesFadeByTheirOwnRules) {
  Spawn(kRippleWater, kRippleGroupWater);
  Spawn(kRippleTap, kRippleGroupTouch);
  Ripple &water = At(0), &tap = At(1);
  const float spin = tap.spin;
  struct Row {
    int ticks;
    float waterAlpha, tapAlpha;
  };
  // Water: 0.5 to age 20, then 0.05 less a tick; touch: 1 to age 15, then
  // down over 15 ages (7.5 ticks).
  const Row rows[] = {{5, 0.5f, 1.0f}, {3, 0.5f, 1.0f - 1.0f / 15.0f}, {2, 0.5f, 1.0f - 5.0f / 15.0f},
                      {12, 0.4f, -1.0f}};
  for (const Row& row : rows) {
    for (int i = 0; i < row.ticks; ++i) {
      RippleUpdate(kRippleGroupWater);
      RippleUpdate(kRippleGroupTouch);
    }
    EXPECT_NEAR(water.alpha, row.waterAlpha, 1e-5f) << water.age;
    if (row.tapAlpha >= 0.0f) { EXPECT_NEAR(tap.alpha, row.tapAlpha, 1e-5f) << tap.age; }
  }
  // Fifteen steps rather than 14, because it still turns on the update that finishes it.
  const float turned = spin + 15 * 0.08727f;  // it turned until it finished
  // Ten whole turns are added so that fmod gets a positive number; what spin lost by being wrapped
  // then drops out of the comparison.
  EXPECT_NEAR(std::fmod(tap.spin - turned + 20.0f * 3.1415927f, 2.0f * 3.1415927f), 0.0f, 1e-3f)
      << "0.08727 a tick, kept within one turn";
  EXPECT_LT(tap.spin, 3.1415927f);
}

TEST_F(RippleTest, AnUpdatePassLeavesTheOtherGroupAlone) {
  Spawn(kRippleWater, kRippleGroupWater);
  Spawn(kRippleTap, kRippleGroupTouch);
  Spawn(42, kRippleGroupTouch);
  for (int i = 0; i < 5; ++i) RippleUpdate(kRippleGroupTouch);
  EXPECT_EQ(At(0).age, 0.0f);
  EXPECT_EQ(At(0).visible, 0);
  EXPECT_EQ(At(1).age, 10.0f);
  EXPECT_EQ(At(2).kind, kRippleFinished) << "an unknown kind finishes at once";
}

TEST_F(RippleTest, DragsLeaveARippleEachTickTheyMoveMoreThanTwoUnits) {
  // The first touch only sets the point to measure from.
  Touch(kGestureBegan, 100, 100);
  EXPECT_EQ(RipplePool.count, 0u);
  for (int i = 1; i <= 4; ++i) Touch(kGestureContinuing, 100.0f + 3.0f * i, 100);
  EXPECT_EQ(RipplePool.count, 4u) << "3 units a tick: one a tick";
  EXPECT_EQ(At(3).kind, kRippleDrag);
  EXPECT_EQ(At(3).group, kRippleGroupTouch);
  EXPECT_EQ(At(3).position.x, 112.0f);
  for (int i = 0; i < 5; ++i) Touch(kGestureContinuing, 112, 100);
  EXPECT_EQ(RipplePool.count, 4u) << "held still";
  // Every tick is measured from the tick before, not from the last ripple: four steps of 2 cover 8
  // units and still leave nothing. The axes are compared one by one, since the diagonal step is
  // 2.83 long.
  for (int i = 1; i <= 4; ++i) Touch(kGestureContinuing, 112.0f + 2.0f * i, 100.0f + 2.0f * i);
  EXPECT_EQ(RipplePool.count, 4u) << "2 units a tick on either axis is not enough";
  Touch(kGestureContinuing, 120, 111);
  EXPECT_EQ(RipplePool.count, 5u) << "3 units on one axis is";
  Touch(kGestureEnded, 150, 150);
  Touch(kGestureIdle, 0, 0);
  Touch(kGestureContinuing, 101, 101);
  EXPECT_EQ(RipplePool.count, 6u) << "after the drag ended there is no last point";
}

TEST_F(RippleTest, ATapLeavesARippleUnlessPlayerControlTookIt) {
  Touch(kGestureIdle, 40, 50, true);
  ASSERT_EQ(RipplePool.count, 1u);
  EXPECT_EQ(At(0).kind, kRippleTap);
  EXPECT_EQ(At(0).position.x, 40.0f);
  EXPECT_EQ(At(0).position.y, 50.0f);

  TestGame play;
  // The flag swallows one tap and is cleared by it, so the same tap a second time leaves its
  // ripple.
  play.main->tapSuppress = 1;
  Touch(kGestureIdle, 60, 50, true);
  EXPECT_EQ(RipplePool.count, 1u);
  EXPECT_EQ(play.main->tapSuppress, 0) << "used up";
  Touch(kGestureIdle, 60, 50, true);
  EXPECT_EQ(RipplePool.count, 2u);
}

TEST_F(RippleTest, ThePoolHoldsSixtyFourAndFinishedRipplesLeave) {
  // The last six of the 70 spawns find the pool full and are dropped. The group is passed as i %
  // 2, so the taps fall into the touch group that the next loop ages.
  for (int i = 0; i < 70; ++i) Spawn(i % 2 == 0 ? kRippleWater : kRippleTap, i % 2);
  EXPECT_EQ(RipplePool.count, 64u);
  // A touch ripple finishes on its fifteenth update, so 16 are enough for all 32 taps, while the
  // water ripples do not age.
  for (int i = 0; i < 16; ++i) RippleUpdate(kRippleGroupTouch);
  RippleFreeDead();
  ASSERT_EQ(RipplePool.count, 32u);
  for (uint32_t i = 0; i < RipplePool.count; ++i) EXPECT_EQ(At(i).kind, kRippleWater);
  Ripple* first = &At(0);
  // The message carries the record's address and removes that one ripple, finished or not.
  // Afterwards first is only compared, never read through.
  EngineMessageProc(kAtodeRipple, reinterpret_cast<uintptr_t>(first));  // the deferred removal
  EXPECT_EQ(RipplePool.count, 31u);
  EXPECT_NE(&At(0), first);
  RippleFreeAll();
  EXPECT_EQ(RipplePool.count, 0u);
}

}  // namespace
