/*
 * Checks how the cursor and button become touches on the front panel, how the panel turns them
 * into tap, hold and drag reports, and how gesture passes these on in screen units. A test moves
 * the cursor, sets the button, ticks, and reads the reports of that tick; the length of a tick
 * matters too, since taps and holds are judged in ms. ArmTouch follows each change of window size,
 * so that the panel's rectangles fit it. Tests that want their own target or area clear the
 * gestures, enable the panel and then enable each gesture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "core/save/save_dialog.h"
#include "input/touch_panel.h"
#include "shell/display.h"
#include "shell/frame_step.h"
#include "shell/system_data.h"
#include "tests/support/achievements_fixture.h"
#include "tests/support/touch_fixture.h"

namespace {

using TouchPanelTest = TouchTest;

// A 1600 x 900 window gives 1600 x 900 render pixels; the front panel's
// output is 0..1600 across and 0..906.67 (272 units of 10/3 pixels) down.
constexpr float kOutPerPixelY = 272.0f / 270.0f;

// activeRect includes its low ends and excludes its high ones. The viewport's rows 150 and 1050
// shrink by 900/1200 to 112.5 and 787.5, widened to 112 and 788, so row 787 takes a touch and row
// 788 does not.
TEST_F(TouchPanelTest, OnlyTheViewportTakesTouches) {
  // 1600 x 1200: the 16:9 viewport is 1600 x 900 at y 150, which the render
  // area's 900 rows map to rows 112 to 787 of the mouse position.
  SetWindowSize(1600, 1200);
  ArmTouch();
  EXPECT_EQ(panels.panels[0].activeRect.x1, 0);
  EXPECT_EQ(panels.panels[0].activeRect.y1, 112);
  EXPECT_EQ(panels.panels[0].activeRect.x2, 1600);
  EXPECT_EQ(panels.panels[0].activeRect.y2, 788);
  struct Case {
    int32_t x, y;
    bool touched;
  } const cases[] = {
      {800, 50, false},  {800, 111, false}, {800, 112, true}, {0, 400, true},
      {1599, 787, true}, {800, 788, false}, {800, 850, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    Move(c.x, c.y);
    Press(true);
    Tick();
    EXPECT_EQ(panels.GetTouchCount(0), c.touched ? 1 : 0);
    EXPECT_EQ(FrontReport().kind, c.touched ? kTouchBegan : kTouchNoReport);
    int32_t id = -1;
    float x = 0, y = 0, z = 0;
    EXPECT_EQ(panels.GetTouchSample(0, 0, &id, &x, &y, &z), c.touched ? 1 : 0);
    if (c.touched) {
      // nextId holds the id handed out last, not the one still to come.
      EXPECT_EQ(id, panels.panels[0].nextId);
      EXPECT_FLOAT_EQ(x, static_cast<float>(c.x));
      EXPECT_FLOAT_EQ(z, 1.0f);
    }
    Press(false);
    Ticks(2);
  }
  // The rear panel never takes a touch.
  EXPECT_EQ(panels.GetTouchCount(1), 0);
}

// A tap may last 200 ms, four ticks of 50, but not 250. It may drift by 32 of 1600 pixels, 2 %,
// but not by 48, 3 %. Its report comes on the release tick with the position at release, hence 400
// + moved, and with count 1 because the default target is a single tap.
TEST_F(TouchPanelTest, ShortStillClickGivesOneCountedTap) {
  struct Case {
    const char* name;
    int held_ticks;  // press to release
    uint32_t ms;     // per tick
    int32_t moved;   // pixels across, while held
    bool tap;
  } const cases[] = {
      {"165 ms", 5, 33, 0, true},
      {"200 ms", 4, 50, 0, true},
      {"250 ms", 5, 50, 0, false},
      {"moved 2 % of the width", 3, 33, 32, true},
      {"moved 3 % of the width", 3, 33, 48, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Move(400, 300);
    Ticks(10);  // the last series is over
    Press(true);
    std::vector<int> taps, gesture_taps;
    // Runs ten ticks past the release, so that a late or repeated report would show.
    for (int tick = 0; tick <= c.held_ticks + 10; ++tick) {
      if (tick == 1) Move(400 + c.moved, 300);
      if (tick == c.held_ticks) Press(false);
      Tick(c.ms);
      TouchTapReport tap{};
      if (panels.GetTapReport(0, 0, &tap)) {
        taps.push_back(tick);
        EXPECT_EQ(tap.kind, 2);
        EXPECT_EQ(tap.count, 1);
        EXPECT_FLOAT_EQ(tap.x, 400.0f + c.moved);
        EXPECT_NEAR(tap.y, 300.0f * kOutPerPixelY, 1e-3);
      }
      if (gesture.tapped != 0) {
        gesture_taps.push_back(tick);
        float x = 0, y = 0;
        gesture.GetTapPos(&x, &y);
        // Screen units are 0.3 per output pixel, so x 400 becomes 120 and y becomes 300 * 272/270
        // * 0.3 = 90.67.
        EXPECT_NEAR(x, (400.0f + c.moved) * 0.3f, 1e-3);
        EXPECT_NEAR(y, 90.67f, 1e-2);
        EXPECT_EQ(gesture.tapCount, 1u);
      }
    }
    const std::vector<int> expected = c.tap ? std::vector<int>{c.held_ticks} : std::vector<int>{};
    EXPECT_EQ(taps, expected);
    EXPECT_EQ(gesture_taps, expected);
  }
}

// In the first row the release at tick 5 is the second one and reports at once; the ticks after it
// show that the finished series reports nothing more. In the second row the only release is at
// tick 2. Tick 6 is exactly 200 ms later and still silent, so the report comes at tick 7, the
// first past the limit.
TEST_F(TouchPanelTest, TapSeriesReportsAtItsTargetOrWhenItEnds) {
  panels.ClearTouchPanelGestures();
  // Has to come after the clearing, which also disables the panel.
  panels.SetTouchPanelEnable(0, 1);
  panels.EnableTouchGestures(0, kGestureTap, 2, nullptr);
  panels.EnableTouchGestures(0, kGestureTap, 5, nullptr);  // armed already: the target stays 2
  Move(400, 300);
  Tick();
  // Click, click: the second release reaches the target. Click, then wait:
  // the series ends 200 ms after the release with what it has.
  struct Case {
    std::vector<bool> buttons;  // per tick of 50 ms
    int tap_tick;
    int32_t count;
  } const cases[] = {
      {{true, true, false, false, true, false, false, false, false, false, false}, 5, 2},
      {{true, true, false, false, false, false, false, false, false}, 7, 1},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<int, int32_t>> taps;
    for (size_t i = 0; i < c.buttons.size(); ++i) {
      Press(c.buttons[i]);
      Tick(50);
      TouchTapReport tap{};
      if (panels.GetTapReport(0, 0, &tap)) taps.push_back({static_cast<int>(i), tap.count});
    }
    EXPECT_EQ(taps, (std::vector<std::pair<int, int32_t>>{{c.tap_tick, c.count}}));
  }
}

// The press is short and the cursor ends up where it started, so by time and position alone this
// could pass for a tap. What rules it out is that the touch had already ended in the bar, before
// the button went up.
TEST_F(TouchPanelTest, TouchEndingOutsideTheViewportLeavesNoTap) {
  SetWindowSize(1600, 1200);
  ArmTouch();
  Move(800, 400);
  Press(true);
  Tick();
  Move(800, 50);  // into the letterbox bar, where the touch ends
  Tick();
  Press(false);
  Tick();
  Move(800, 400);  // back where it began, long after
  for (int i = 0; i < 12; ++i) {
    Tick();
    TouchTapReport tap;
    ASSERT_FALSE(panels.GetTapReport(0, 0, &tap)) << i;
    ASSERT_EQ(gesture.tapped, 0u) << i;
  }
}

// A hold takes 1000 ms, ten ticks of 100, and then reports on each tick while the touch stays
// close enough to its start. A move of 16 pixels stops it for the rest of the press, even though
// the cursor then rests. The second press checks that time is counted from its own start and not
// from that of the first.
TEST_F(TouchPanelTest, StillHoldReportsFromItsTimeUntilItMoves) {
  struct Case {
    int32_t moved;  // pixels across at tick 15
    std::vector<int> hold_ticks;
  } const cases[] = {
      {10, {10, 11, 12, 13, 14, 15, 16, 17}},  // 0.63 % of the width
      {16, {10, 11, 12, 13, 14}},              // 1 %
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moved);
    Move(800, 450);
    Ticks(2);
    std::vector<int> holds;
    std::vector<uint32_t> states;
    for (int press = 0; press < 2; ++press) {
      Move(800, 450);
      Press(true);
      for (int tick = 0; tick < 18; ++tick) {
        if (tick == 15) Move(800 + c.moved, 450);
        Tick(100);
        TouchHoldReport hold{};
        if (panels.GetHoldReport(0, 0, &hold)) {
          if (press == 0) holds.push_back(tick);
          EXPECT_EQ(hold.kind, kTouchMoved);
          // history is a ring of 64 entries and writeIndex the next to be filled, so the newest is
          // one behind. Adding 63 instead of subtracting 1 keeps the index in range: 0 gives 63
          // and 5 gives 4.
          EXPECT_EQ(panels.panels[0].history[(panels.panels[0].writeIndex + 63) % 64].time -
                        panels.panels[0].began.time,
                    static_cast<uint32_t>(tick * 100));
        }
        if (press == 0 && tick >= 9 && tick <= 11) states.push_back(gesture.holdState);
      }
      Press(false);
      Ticks(2);
    }
    EXPECT_EQ(holds, c.hold_ticks);
    // Ticks 9, 10 and 11: no hold yet, the hold begins, the hold goes on.
    EXPECT_EQ(states, (std::vector<uint32_t>{0, 1, 2}));
  }
}

// Kind 1 begins a drag and kind 2 continues it. When the cursor leaves the area the reports just
// stop, with no report for the end, and coming back with the button still down does not resume
// them. It takes a release and a new press inside the area to begin another drag.
TEST_F(TouchPanelTest, DragStopsWhenTheCursorLeavesItsArea) {
  struct Step {
    int32_t x, y;
    bool down;
    int32_t drag_kind;  // of the drag report, 0 for none
  };
  struct Case {
    const char* name;
    int32_t window_height;
    bool area;  // the right-hand half of the upper half
    std::vector<Step> steps;
  } const cases[] = {
      {"into the letterbox bar",
       1200,
       false,
       {{800, 400, true, 1}, {800, 300, true, 2}, {800, 50, true, 0}, {800, 50, true, 0}, {800, 60, true, 0},
        {800, 60, false, 0}}},
      {"out of its area and back while held",
       900,
       true,
       {{500, 200, true, 1}, {600, 210, true, 2}, {1000, 200, true, 0}, {500, 200, true, 0}, {500, 200, false, 0},
        {500, 200, false, 0}, {500, 200, true, 1}, {510, 200, true, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetWindowSize(1600, c.window_height);
    ArmTouch();
    if (c.area) {
      // 400..800 output units across, the upper half down.
      panels.ClearTouchPanelGestures();
      panels.SetTouchPanelEnable(0, 1);
      // TouchArea is x, y, width and height in output units. The pixel rectangle made from it ends
      // one past the far edge: 400 + 400 = 800 gives 801, and half of 906.67 falls on row 450,
      // which gives 451.
      const TouchArea area{400.0f, 0.0f, 400.0f, panels.panels[0].outY2 / 2.0f};
      panels.EnableTouchGestures(0, kGestureDrag, -1, &area);
      EXPECT_EQ(panels.panels[0].dragRect.x1, 400);
      EXPECT_EQ(panels.panels[0].dragRect.y1, 0);
      EXPECT_EQ(panels.panels[0].dragRect.x2, 801);
      EXPECT_EQ(panels.panels[0].dragRect.y2, 451);
    }
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      Move(s.x, s.y);
      Press(s.down);
      Tick();
      TouchDragReport drag{};
      const bool reported = panels.GetDragReport(0, 0, &drag);
      EXPECT_EQ(reported ? drag.kind : 0, s.drag_kind) << "step " << i;
    }
    Press(false);
    Ticks(2);
  }
}

// A move is scaled to what it would come to in a thirtieth of a second, so speed reads the same at
// any frame rate: 30 pixels in one frame count as 60 at 60 frames a second and as 120 at 120. With
// no measured rate, 0, the factor is 1.
TEST_F(TouchPanelTest, DeltasArePerThirtiethOfASecond) {
  struct Case {
    float frame_rate;
    float factor;
  } const cases[] = {{0.0f, 1.0f}, {30.0f, 1.0f}, {60.0f, 2.0f}, {120.0f, 4.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame_rate);
    SetMeasuredFrameRate(c.frame_rate);
    EXPECT_DOUBLE_EQ(GetFrameRatio(), c.factor);
    Move(500, 450);
    Press(true);
    Tick();
    // The first report of a touch has no earlier position to measure from.
    EXPECT_EQ(FrontReport().dx, 0.0f);
    Move(530, 450);
    Tick();
    EXPECT_FLOAT_EQ(FrontReport().dx, 30.0f * c.factor);
    TouchDragReport drag{};
    ASSERT_TRUE(panels.GetDragReport(0, 0, &drag));
    EXPECT_FLOAT_EQ(drag.dx, 30.0f * c.factor);
    float dx = 0, dy = 0;
    gesture.GetDragDelta(&dx, &dy);
    // The same move in screen units: 30 pixels * 0.3 = 9.
    EXPECT_FLOAT_EQ(dx, 9.0f * c.factor);
    EXPECT_EQ(dy, 0.0f);
    Press(false);
    Ticks(2);
  }
}

TEST_F(TouchPanelTest, EachPressTakesTheNextIdAfter127ComesZero) {
  Move(500, 450);
  std::vector<int32_t> ids;
  for (int i = 0; i < 130; ++i) {
    Press(true);
    Tick();
    Tick();  // a held touch keeps its id
    ids.push_back(FrontReport().id);
    Press(false);
    Tick();
    EXPECT_EQ(FrontReport().kind, kTouchEnded);
    EXPECT_EQ(FrontReport().id, ids.back());
  }
  // Index and id are one apart: ids[0] is 1 and ids[126] is 127. The next press gets 0, so 0 is a
  // real id and cannot stand for no touch.
  for (int i = 0; i < 127; ++i) ASSERT_EQ(ids[i], i + 1);
  EXPECT_EQ(ids[127], 0);
  EXPECT_EQ(ids[128], 1);
  EXPECT_EQ(ids[129], 2);
}

// With the setting on, a press, a move of 200 pixels while held and a release must leave no trace
// in the panel's reports or in gesture's states.
TEST_F(TouchPanelTest, TouchOffSettingStopsEveryTouch) {
  GetSystemData().SetByte(kSysTouchOff, 1);
  Move(500, 450);
  Press(true);
  for (int tick = 0; tick < 40; ++tick) {
    if (tick == 20) Move(700, 500);
    if (tick == 35) Press(false);
    Tick();
    ASSERT_EQ(panels.GetTouchCount(0), 0);
    ASSERT_EQ(panels.reportCount, 0);
    TouchTapReport tap;
    TouchHoldReport hold;
    TouchDragReport drag;
    ASSERT_FALSE(panels.GetTapReport(0, 0, &tap) || panels.GetHoldReport(0, 0, &hold) ||
                 panels.GetDragReport(0, 0, &drag));
    ASSERT_EQ(gesture.tapped + gesture.holdState + gesture.dragState, 0u);
  }
  GetSystemData().SetByte(kSysTouchOff, 0);
  // The button has been up since tick 35, so this is a new press and not the old one showing
  // through.
  Press(true);
  Tick();
  EXPECT_EQ(FrontReport().kind, kTouchBegan);
}

// Suspending hands the current touch back once as captured, under its own id, and capturedIds
// names it for that one tick. After that the panel reads as empty, presses included, until
// TouchSuspended is 0 again.
TEST_F(TouchPanelTest, SuspendingCapturesTheTouchOnceThenReadsNone) {
  Move(500, 450);
  Press(true);
  Tick();
  const int32_t id = FrontReport().id;
  TouchSuspended = 1;
  Tick();
  EXPECT_EQ(FrontReport().kind, kTouchCaptured);
  EXPECT_EQ(FrontReport().id, id);
  int32_t sample_id = 0;
  float x = 0, y = 0, z = 0;
  // 2 marks a captured touch, where an ordinary one gives 1 and no touch gives 0.
  EXPECT_EQ(panels.GetTouchSample(0, 0, &sample_id, &x, &y, &z), 2);
  EXPECT_EQ(panels.panels[0].capturedIds[0], id);
  // Still held: no touch, and no end either, since the touch was captured.
  for (int i = 0; i < 3; ++i) {
    Tick();
    EXPECT_EQ(panels.GetTouchCount(0), 0);
    EXPECT_EQ(panels.reportCount, 0);
    EXPECT_EQ(panels.panels[0].capturedIds[0], -1);
  }
  // A press made while suspended is none either.
  Press(false);
  Tick();
  Press(true);
  Ticks(3);
  EXPECT_EQ(panels.GetTouchCount(0), 0);
  TouchTapReport tap;
  Press(false);
  Tick();
  EXPECT_FALSE(panels.GetTapReport(0, 0, &tap));

  TouchSuspended = 0;
  // A tick with the button up after resuming, so that the press below is a fresh one.
  Tick();
  Press(true);
  Tick();
  EXPECT_EQ(FrontReport().kind, kTouchBegan);
  EXPECT_EQ(panels.GetTouchSample(0, 0, &sample_id, &x, &y, &z), 1);
}

TEST_F(TouchPanelTest, EmptySizesGiveNoTouchAndLowEnds) {
  // No window size yet: nowhere to touch, and nothing divides by a size.
  SetWindowSize(0, 0);
  ArmTouch();
  const TouchRect empty = panels.panels[0].activeRect;
  EXPECT_EQ(empty.x1, 0);
  EXPECT_EQ(empty.y1, 0);
  EXPECT_EQ(empty.x2, 0);
  EXPECT_EQ(empty.y2, 0);
  Press(true);
  Ticks(3);
  EXPECT_EQ(panels.GetTouchCount(0), 0);
  // Preset to -1 so that the zeros below prove the call wrote both values.
  float x = -1, y = -1;
  gesture.GetPointerPos(&x, &y);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 0.0f);
  Press(false);

  // A render width of 0 leaves empty output ranges: positions read as their
  // low end, a move as none, and an area over them as one pixel.
  SetWindowSize(1600, 900);
  ArmTouch();
  ::SetScreenWidth(0);
  panels.ResetTouchPanelRanges();
  Host().screen_w = 1600;  // the window still scales the mouse
  const TouchArea area{10.0f, 10.0f, 50.0f, 50.0f};
  panels.ClearTouchPanelGestures();
  panels.SetTouchPanelEnable(0, 1);
  panels.EnableTouchGestures(0, kGestureTap | kGestureDrag, 1, &area);
  // Both edges scale to the low end 0, and the high one gets its usual extra pixel. Column 0 is
  // thus all that is left to touch, which is why the cursor goes to 0 below.
  EXPECT_EQ(panels.panels[0].dragRect.x1, 0);
  EXPECT_EQ(panels.panels[0].dragRect.x2, 1);
  panels.EnableTouchGestures(0, kGestureHold, -1, nullptr);
  Move(0, 0);
  Press(true);
  Tick();
  Move(0, 0);
  Tick();
  const TouchReport r = FrontReport();
  EXPECT_EQ(r.kind, kTouchMoved);
  EXPECT_EQ(r.x, 0.0f);
  EXPECT_EQ(r.dx, 0.0f);
  Press(false);
  Tick();
  TouchTapReport tap;
  EXPECT_TRUE(panels.GetTapReport(0, 0, &tap));
  EXPECT_EQ(tap.x, 0.0f);

  // The result is low + (high - low) * (value - from) / (to - from), cut to a whole number: 1599
  // gives 479.7 and so 479. Values outside the range are not clamped, as -20 / 1600 * 4800 = -60
  // shows. If from equals to, low comes back without a division.
  struct Case {
    int32_t low, high;
    float from, to, value;
    int32_t result;
  } const cases[] = {
      {0, 480, 0.0f, 1600.0f, 800.0f, 240},
      {0, 480, 0.0f, 1600.0f, 1599.0f, 479},
      {10, 20, 0.0f, 1.0f, 0.5f, 15},
      {0, 270, 906.0f, 0.0f, 906.0f, 0},     // a falling range
      {0, 4800, 0.0f, 1600.0f, -20.0f, -60},
      {0, 480, 5.0f, 5.0f, 7.0f, 0},         // empty range: the low end
      {7, 480, 0.0f, 0.0f, 3.0f, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScaleToIntRange(c.low, c.high, c.from, c.to, c.value), c.result)
        << c.low << " " << c.high << " " << c.from << " " << c.to << " " << c.value;
  }
}

// Both unlocks answer 0, and the recorded calls show each number turned into an achievement name,
// in the order of the calls. service is not used by name but has to stay alive until they are
// read.
TEST_F(TouchPanelTest, ConsoleCallsHaveTheirPlainAnswers) {
  const HeadlessAchievements service;
  EXPECT_EQ(UnlockTrophy(18), 0);
  EXPECT_EQ(UnlockTrophy(3), 0);
  EXPECT_EQ(platform::achievements::HeadlessCalls(),
            (std::vector<std::string>{"SetAchievement TROPHY_WANDERER", "SetAchievement TROPHY_TREASUREHUNTER"}));
  EXPECT_FALSE(TouchPanelStubFalse(1, 2));
}

// Clearing a panel's captured ids empties all six of that panel only; a
// panel number outside the two is ignored.
TEST_F(TouchPanelTest, ClearTouchIdsEmptiesOnePanel) {
  // 7 is any value other than -1, so that an emptied entry can be told from one left alone.
  for (TouchPanel& p : panels.panels) std::fill(std::begin(p.capturedIds), std::end(p.capturedIds), 7);
  panels.ClearTouchIds(1);
  panels.ClearTouchIds(2);
  panels.ClearTouchIds(-1);
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(panels.panels[0].capturedIds[i], 7) << i;
    EXPECT_EQ(panels.panels[1].capturedIds[i], -1) << i;
  }
}

// Clearing leaves the defaults in place, a target of one tap and a hold time of 1000 ms, with the
// panel disabled. The press would be a touch on an armed panel; here even the touch count stays 0,
// not just the gestures.
TEST_F(TouchPanelTest, DisarmedPanelsReportNoGesture) {
  // Disarming keeps the panels from reporting a gesture until they are armed again.
  panels.ClearTouchPanelGestures();
  EXPECT_EQ(panels.panels[0].enabled, 0);
  EXPECT_EQ(panels.panels[0].tapTarget, 1);
  EXPECT_EQ(panels.panels[0].holdTime, 1000u);
  Move(500, 450);
  Press(true);
  Tick();
  EXPECT_EQ(panels.GetTouchCount(0), 0);
}

}  // namespace
