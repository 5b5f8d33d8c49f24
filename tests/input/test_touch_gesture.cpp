/*
 * Feeds simulated cursor, button, wheel and key input through the touch layer tick by tick and
 * checks what comes out: pinch zoom, taps, drags, pointer mode, and the screen regions whose
 * handlers answer them. A test sets input, ticks, then reads gesture, because a change in input
 * shows in the state of the following tick. Handler calls collect behind RegionCalls(), which is
 * cleared before calls are counted. Positions are units of a 480 x 272 screen, 0.3 units to a
 * window pixel, and Px turns units into pixels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "input/touch_gesture.h"
#include "platform/input/key_codes.h"
#include "shell/frame_step.h"
#include "tests/support/touch_fixture.h"

namespace {

namespace pin = platform::input;
using TouchGestureTest = TouchTest;

// A zoom takes two ticks to show: the first starts the pinch with state 1, the second goes to
// state 2 and applies one step of 8 %, so the ratio reads 1.08 or 0.92. A wheel that is not bound
// to a zoom leaves the state at 0. The direction comes from the bound action and not from the
// wheel, so wheel down on ZoomIn still gives 1.08.
TEST_F(TouchGestureTest, ZoomComesFromZoomBindingsNotFromOtherWheelUses) {
  struct Case {
    const char* name;
    std::function<void()> bind;
    int32_t wheel;
    uint8_t key;
    std::vector<uint32_t> states;  // pinch state after ticks 1 and 2
    // 0 leaves the ratio unchecked, for the case in which no pinch begins.
    float ratio;                   // after tick 2
    uint32_t pointer_mode;
  } const cases[] = {
      {"wheel up, default bindings", [] {}, 120, 0, {0, 0}, 0.0f, 1},
      {"Page Up", [] {}, 0, pin::DIK_NUMPAD9, {1, 2}, 1.08f, 0},
      {"Page Down", [] {}, 0, pin::DIK_NUMPAD3, {1, 2}, 0.92f, 0},
      {"wheel up on ZoomIn", [] { SetMouseBinding("ZoomIn", 1, kMouseWheelUp, 0); }, 120, 0, {1, 2}, 1.08f, 1},
      {"two notches count as one", [] { SetMouseBinding("ZoomIn", 1, kMouseWheelUp, 0); }, 240, 0, {1, 2}, 1.08f, 1},
      {"wheel up on ZoomOut", [] { SetMouseBinding("ZoomOut", 1, kMouseWheelUp, 0); }, 120, 0, {1, 2}, 0.92f, 1},
      {"wheel down on ZoomIn", [] { SetMouseBinding("ZoomIn", 1, kMouseWheelDown, 0); }, -120, 0, {1, 2}, 1.08f, 1},
      {"wheel down on ZoomOut", [] { SetMouseBinding("ZoomOut", 1, kMouseWheelDown, 0); }, -120, 0, {1, 2}, 0.92f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();  // the default bindings again
    ArmTouch();
    // Has to follow Start, which would put the default bindings back over it.
    c.bind();
    Wheel(c.wheel);
    if (c.key != 0) SetKey(c.key, true);
    std::vector<uint32_t> states;
    for (int i = 0; i < 2; ++i) {
      Tick();
      states.push_back(gesture.GetPinchState());
    }
    EXPECT_EQ(states, c.states);
    if (c.ratio != 0.0f) {
      EXPECT_NEAR(gesture.GetPinchRatio(), c.ratio, 1e-5);
    }
    EXPECT_EQ(gesture.pointerMode, c.pointer_mode);
    if (c.key != 0) SetKey(c.key, false);
  }
}

// The key is down for ticks 0 to 2. Tick 0 places the two points at ratio 1, the next two each
// multiply by one step, 1.08 * 1.08 = 1.1664, and the release tick reports state 3 with that ratio
// kept. At a measured 60 frames a second a step is 4 %, so 1.04 * 1.04 = 1.0816.
TEST_F(TouchGestureTest, HeldZoomPinchesAboutTheScreenCentre) {
  struct Case {
    float frame_rate;
    std::vector<float> ratios;
  } const cases[] = {
      {0.0f, {1.0f, 1.08f, 1.1664f, 1.1664f}},
      {60.0f, {1.0f, 1.04f, 1.0816f, 1.0816f}},  // half the zoom per tick at twice the ticks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame_rate);
    SetMeasuredFrameRate(c.frame_rate);
    SetKey(pin::DIK_NUMPAD9, true);
    std::vector<uint32_t> states;
    std::vector<float> ratios;
    for (int tick = 0; tick < 5; ++tick) {
      if (tick == 3) SetKey(pin::DIK_NUMPAD9, false);
      Tick();
      states.push_back(gesture.GetPinchState());
      if (tick < 4) ratios.push_back(gesture.GetPinchRatio());
      if (tick == 0) {
        const TouchPinchPoints& s = gesture.pinchStartPoints;
        // Half the diagonal of the 480 x 272 screen: the diagonal is 551.7 units, half of it
        // 275.85.
        EXPECT_NEAR(std::hypot(s.x2 - s.x1, s.y2 - s.y1), 275.9f, 0.05f);
        float x = 0, y = 0;
        gesture.GetPinchCenter(&x, &y);
        EXPECT_EQ(x, 240.0f);
        EXPECT_EQ(y, 136.0f);
        EXPECT_EQ(gesture.GetPinchDelta(), 0.0f);
      }
      if (tick == 1) {
        EXPECT_NEAR(gesture.GetPinchDelta(), 275.85f * (c.ratios[1] - 1.0f), 0.01f);
      }
      if (tick == 2) {
        // Counted from the tick on which the pinch began: two ticks of 33 ms.
        EXPECT_EQ(gesture.GetPinchDuration(), 66u);
      }
      if (tick == 3) {
        EXPECT_EQ(gesture.GetLastZoomTime(), platform::TickMs());
      }
    }
    EXPECT_EQ(states, (std::vector<uint32_t>{1, 2, 2, 3, 0}));
    ASSERT_EQ(ratios.size(), c.ratios.size());
    for (size_t i = 0; i < ratios.size(); ++i) EXPECT_NEAR(ratios[i], c.ratios[i], 1e-5) << i;
  }
  EXPECT_EQ(gesture.MarkZoomTime(), platform::TickMs());
  EXPECT_EQ(gesture.GetLastZoomTime(), platform::TickMs());
}

// The click at (150, 100) lies inside all three regions, so the choice rests on centre and gesture
// kind. Region 7 has its centre right there, region 8 about 97 units away at (240, 136), and
// region 9 shares the centre of 7 but takes holds only.
TEST_F(TouchGestureTest, ShortClickOnATapRegionCallsItsHandlerOnce) {
  gesture.AddTouchRegion(7);
  // The description is filled by position: id, group, enabled, a field that stays 0 in these
  // tests, shape, four coordinates, gesture mask, param.
  gesture.SetTouchRegion(7, TouchRegionDesc{0, 3, 1, 0, 0, 100.0f, 50.0f, 200.0f, 150.0f, kGestureTap, 0x1234});
  // The same spot, taken by a farther centre or by holds only.
  gesture.AddTouchRegion(8);
  gesture.SetTouchRegion(8, TouchRegionDesc{0, 3, 1, 0, 0, 0.0f, 0.0f, 480.0f, 272.0f, kGestureTap, 8});
  gesture.AddTouchRegion(9);
  gesture.SetTouchRegion(9, TouchRegionDesc{0, 3, 1, 0, 0, 140.0f, 90.0f, 160.0f, 110.0f, kGestureHold, 9});
  struct Case {
    int held_ticks;
    size_t calls;
  } const cases[] = {{3, 1}, {8, 0}};
  // Three held ticks of 33 ms make 99 ms, a tap. Eight make 264 ms, too long for a tap and well
  // short of a hold, so no handler runs.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held_ticks);
    RegionCalls().clear();
    Move(Px(150.0f), Px(100.0f));
    Ticks(10);
    Press(true);
    std::vector<int> hit_ticks;
    for (int tick = 0; tick <= c.held_ticks + 3; ++tick) {
      if (tick == c.held_ticks) Press(false);
      Tick();
      if (gesture.GetTouchHitRegion() != 0) hit_ticks.push_back(tick);
    }
    ASSERT_EQ(RegionCalls().size(), c.calls);
    if (c.calls == 0) continue;
    const RegionCall& call = RegionCalls()[0];
    EXPECT_EQ(call.id, 7);
    EXPECT_EQ(call.param, 0x1234u);
    EXPECT_EQ(call.kind, 2);
    EXPECT_EQ(call.state, 1u);
    // The hit lasts for the release tick alone, though the loop runs on for three more;
    // hitRegionId keeps the region after that.
    EXPECT_EQ(hit_ticks, std::vector<int>{c.held_ticks});
    EXPECT_EQ(gesture.hitRegionId, 7);
  }
}

// The finger goes right by 60 units a tick. From 100 it passes 160, enters the region at 220 and
// reaches 280, so a take-over region gets two calls with state 2, the first with moved 0. In group
// 5 the same path gives none, as the drag began elsewhere. From 210 the drag begins on the region
// with state 1, and 270 follows with state 2.
TEST_F(TouchGestureTest, MovingDragIsTakenOverOnlyByTakeOverRegions) {
  struct Case {
    const char* name;
    int32_t group;
    float start_x;  // units; the region spans 200..300
    std::vector<std::pair<uint32_t, uint32_t>> calls;  // (state, moved) of each call
    bool held_after;  // the drag region still counts as hit once the finger left it
  } const cases[] = {
      {"takes over", kTouchRegionTakeOver, 100.0f, {{2, 0}, {2, 1}}, true},
      {"another group", 5, 100.0f, {}, false},
      {"begins on it", 5, 210.0f, {{1, 0}, {2, 1}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegionCalls().clear();
    gesture.ClearTouchRegions();
    gesture.AddTouchRegion(20);
    gesture.SetTouchRegion(20, TouchRegionDesc{0, c.group, 1, 0, 0, 200.0f, 100.0f, 300.0f, 200.0f, kGestureDrag, 0});
    Move(Px(c.start_x), 450);
    Ticks(3);
    Press(true);
    Tick();
    for (float x = c.start_x + 60.0f; x < 300.0f; x += 60.0f) {
      Move(Px(x), 450);
      Tick();
    }
    std::vector<std::pair<uint32_t, uint32_t>> calls;
    for (const RegionCall& call : RegionCalls()) {
      EXPECT_EQ(call.id, 20);
      EXPECT_EQ(call.kind, 8);
      calls.push_back({call.state, call.moved});
    }
    EXPECT_EQ(calls, c.calls);
    // Now the finger is off the region. A region that has the drag stays hit, but its handler gets
    // no further call. GetTouchHitRegion gives a flag here; the id is in hitRegionId.
    Move(Px(350.0f), 450);
    Tick();
    EXPECT_EQ(gesture.GetTouchHitRegion(), c.held_after ? 1u : 0u);
    if (c.held_after) {
      EXPECT_EQ(gesture.hitRegionId, 20);
    }
    EXPECT_EQ(RegionCalls().size(), c.calls.size());
    Press(false);
    Ticks(3);
  }
}

// A zoom key held: the pinch is at the screen's centre (240, 136) every tick,
// which makes region tests independent of the mouse.
class PinchRegionTest : public TouchGestureTest {
protected:
  // The ticks, from 1, on which the handler was called; calls_ keeps the calls.
  std::vector<int> CalledTicks(int ticks) {
    RegionCalls().clear();
    std::vector<int> called;
    SetKey(pin::DIK_NUMPAD9, true);
    for (int tick = 1; tick <= ticks; ++tick) {
      const size_t before = RegionCalls().size();
      Tick();
      if (RegionCalls().size() > before) called.push_back(tick);
    }
    // Copied before the key goes up, so that calls made while the pinch ends are left out.
    calls_ = RegionCalls();
    SetKey(pin::DIK_NUMPAD9, false);
    Ticks(2);  // the pinch ends
    return called;
  }

  std::vector<RegionCall> calls_;
};

// The delay counts ticks from the request: 10 gives the first call on tick 10, and switching off
// after 3 leaves calls on ticks 1 and 2. A delay of 0 or below acts at once, before tick 1.
TEST_F(PinchRegionTest, DelayedEnablingTakesEffectOnItsTick) {
  struct Case {
    uint8_t enabled;
    int32_t on, ticks;
    std::vector<int> called;
  } const cases[] = {
      {0, 1, 10, {10, 11, 12}},
      {0, 1, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {1, 0, 3, {1, 2}},
      {1, 0, -5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.on) + " " + std::to_string(c.ticks));
    gesture.ClearTouchRegions();
    gesture.AddTouchRegion(31);
    gesture.SetTouchRegion(31, TouchRegionDesc{0, 0, c.enabled, 0, 1, 240.0f, 136.0f, 0.0f, 50.0f, kGesturePinch, 0});
    EXPECT_EQ(gesture.EnableTouchRegion(31, c.on, c.ticks), 1);
    EXPECT_EQ(CalledTicks(12), c.called);
  }
}

// A border belongs to its region, so a corner exactly on (240, 136) hits and one half a unit to
// the right misses. A circle has its centre in x1, y1 and its radius in y2: the centre at y 186 is
// 50 away, hit by radius 50 and missed by 49.5. Among several hits, distance 0 beats about 17 for
// the centre (250, 150), and a tie goes to the region added first.
TEST_F(PinchRegionTest, HitsIncludeEdgesAndTheNearestCentreWins) {
  struct Region {
    int32_t id;
    uint32_t shape;
    float x1, y1, x2, y2;
  };
  struct Case {
    const char* name;
    std::vector<Region> regions;
    int32_t winner;  // 0 none
  } const cases[] = {
      {"rectangle corner", {{1, 0, 240.0f, 136.0f, 300.0f, 200.0f}}, 1},
      {"rectangle just beside", {{1, 0, 240.5f, 136.0f, 300.0f, 200.0f}}, 0},
      {"circle edge", {{1, 1, 240.0f, 186.0f, 0.0f, 50.0f}}, 1},
      {"circle just short", {{1, 1, 240.0f, 186.0f, 0.0f, 49.5f}}, 0},
      {"nearer centre wins", {{1, 0, 200.0f, 100.0f, 300.0f, 200.0f}, {2, 0, 230.0f, 126.0f, 250.0f, 146.0f}}, 2},
      {"equal distance: the first", {{1, 0, 230.0f, 126.0f, 250.0f, 146.0f}, {2, 1, 240.0f, 136.0f, 0.0f, 9.0f}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gesture.ClearTouchRegions();
    for (const Region& r : c.regions) {
      gesture.AddTouchRegion(r.id);
      gesture.SetTouchRegion(r.id, TouchRegionDesc{0, 0, 1, 0, r.shape, r.x1, r.y1, r.x2, r.y2, kGesturePinch, 0});
    }
    CalledTicks(1);
    if (c.winner == 0) {
      EXPECT_TRUE(calls_.empty());
    } else {
      ASSERT_EQ(calls_.size(), 1u);
      EXPECT_EQ(calls_[0].id, c.winner);
      EXPECT_EQ(calls_[0].kind, 16);
      EXPECT_EQ(calls_[0].state, 1u);
    }
  }
}

// Id -1 means the head of the list to find and remove. Ids may repeat, and new regions go to the
// end, so the list reads 5, 6, 5 and, once the head is removed, 6, 5.
TEST_F(TouchGestureTest, RegionListOperations) {
  EXPECT_EQ(gesture.EnableTouchRegionRange(0, 100, 1, 0), 0);  // nothing listed
  EXPECT_EQ(gesture.FindTouchRegion(-1), nullptr);
  EXPECT_EQ(gesture.RemoveTouchRegion(-1), 0);

  EXPECT_EQ(gesture.AddTouchRegion(5), 5);
  EXPECT_EQ(gesture.AddTouchRegion(6), 6);
  EXPECT_EQ(gesture.AddTouchRegion(5), 5);  // a second region with the id
  TouchRegion* first = gesture.FindTouchRegion(-1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->id, 5);
  EXPECT_EQ(first->enabled, 0);
  EXPECT_EQ(first->gestures, 0u);
  EXPECT_EQ(MemBlockBytes(first), sizeof(TouchRegion));

  EXPECT_EQ(gesture.RemoveTouchRegion(-1), 1);
  // The region's memory is freed by now; first serves as an address to look up and must not be
  // read through.
  EXPECT_EQ(MemBlockBytes(first), 0u);
  std::vector<int32_t> ids;
  for (TouchRegion* r = gesture.regions; r != nullptr; r = r->next) ids.push_back(r->id);
  EXPECT_EQ(ids, (std::vector<int32_t>{6, 5}));
  // The links have to be mended on both sides, or the new head would still point back at the freed
  // region.
  EXPECT_EQ(gesture.regions->prev, nullptr);
  EXPECT_EQ(gesture.regions->next->prev, gesture.regions);

  // The description is copied; the region keeps its own id.
  EXPECT_EQ(gesture.SetTouchRegion(6, TouchRegionDesc{77, -999, 1, 0, 0, 1.0f, 2.0f, 3.0f, 4.0f, 8, 42}), 1);
  const TouchRegion* six = gesture.FindTouchRegion(6);
  EXPECT_EQ(six->id, 6);
  EXPECT_EQ(six->group, -999);
  EXPECT_EQ(six->param, 42u);
  EXPECT_EQ(gesture.FindTouchRegion(77), nullptr);

  struct Op {
    const char* name;
    std::function<int32_t(int32_t)> call;
  } const ops[] = {
      {"group", [this](int32_t id) { return gesture.SetTouchRegionGroup(id, 4); }},
      {"shape", [this](int32_t id) { return gesture.SetTouchRegionShape(id, 1); }},
      {"rect", [this](int32_t id) { return gesture.SetTouchRegionRect(id, 5.0f, 6.0f, 7.0f, 8.0f); }},
      {"circle", [this](int32_t id) { return gesture.SetTouchRegionCircle(id, 9.0f, 10.0f, 11.0f); }},
      {"enable", [this](int32_t id) { return gesture.EnableTouchRegion(id, 1, 0); }},
      {"set", [this](int32_t id) { return gesture.SetTouchRegion(id, TouchRegionDesc{}); }},
      {"remove", [this](int32_t id) { return gesture.RemoveTouchRegion(id); }},
  };
  for (const Op& op : ops) EXPECT_EQ(op.call(99), 0) << op.name;
  // Each setter returns 1 when it finds the region, hence the sum of 2. The circle reuses the
  // rectangle's fields and sets x2 to 0.
  EXPECT_EQ(gesture.SetTouchRegionGroup(5, 4) + gesture.SetTouchRegionCircle(5, 9.0f, 10.0f, 11.0f), 2);
  const TouchRegion* five = gesture.FindTouchRegion(5);
  EXPECT_EQ(five->group, 4);
  EXPECT_EQ(five->x1, 9.0f);
  EXPECT_EQ(five->y1, 10.0f);
  EXPECT_EQ(five->x2, 0.0f);
  EXPECT_EQ(five->y2, 11.0f);

  gesture.AddTouchRegion(50);
  // The range holds two listed regions, 5 and the already enabled 6, and the call still answers 1.
  // Region 50 lies outside and stays off.
  EXPECT_EQ(gesture.EnableTouchRegionRange(5, 6, 1, 0), 1);
  EXPECT_EQ(gesture.FindTouchRegion(5)->enabled, 1);
  EXPECT_EQ(gesture.FindTouchRegion(50)->enabled, 0);

  // A region marked for removal goes at the next update.
  TouchRegion* fifty = gesture.FindTouchRegion(50);
  fifty->removePending = 1;
  Tick();
  EXPECT_EQ(gesture.FindTouchRegion(50), nullptr);
  EXPECT_EQ(MemBlockBytes(fifty), 0u);

  gesture.ClearTouchRegions();
  EXPECT_EQ(gesture.regions, nullptr);
}

// A mouse press sets mode 1 and a key press sets 0. Letting go of either leaves the mode as it
// was.
TEST_F(TouchGestureTest, PointerModeFollowsTheLastKindOfInput) {
  Move(800, 450);
  Press(true);
  Tick();
  EXPECT_EQ(gesture.pointerMode, 1u);
  float x = 0, y = 0;
  gesture.GetPointerPos(&x, &y);
  EXPECT_FLOAT_EQ(x, 240.0f);
  // 450 * 0.3 = 135 and not the centre's 136, because the window's 900 rows cover 270 of the 272
  // units.
  EXPECT_FLOAT_EQ(y, 135.0f);
  Press(false);
  Tick();  // a tap
  EXPECT_EQ(gesture.pointerMode, 1u);
  SetKey(pin::DIK_DOWN, true);
  Tick();
  EXPECT_EQ(gesture.pointerMode, 0u);
  SetKey(pin::DIK_DOWN, false);
  Tick();
  EXPECT_EQ(gesture.pointerMode, 0u);
}

}  // namespace
