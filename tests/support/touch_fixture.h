// Touch input for a test: the input fixture's window, devices and started
// manager, the engine core (touch regions and list items live in its arena),
// the manual clock, the display values of a window size, and the touch
// emulation armed as the run function arms it.
//
// Frames are scripted: Move() puts the cursor at a point in render pixels
// through the headless window, Press(), Wheel() and SetKey() set the headless
// devices, and Tick() runs what one frame does for touch: the message pump,
// the clock, the input poll and the gesture update (which runs the panels and
// the lists).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "core/save/save_dialog.h"
#include "input/list_scroll.h"
#include "input/touch_gesture.h"
#include "input/touch_panel.h"
#include "platform/os.h"
#include "shell/display.h"
#include "tests/support/input_fixture.h"

// One call of the touch-region handler.
struct RegionCall {
  int32_t id;
  uintptr_t param;
  int32_t kind;
  uint32_t state;
  uint32_t moved;
};

// A list owner that records every event and draw call of the lists it owns.
struct ListRecorder {
  struct Draw {
    char what;  // 'b' begin, 'i' item, 'e' end
    ListDrawRecord list;
    ListItemDrawRecord item;
  };
  static std::vector<ListEvent>& Events() {
    static std::vector<ListEvent> events;
    return events;
  }
  static std::vector<Draw>& Draws() {
    static std::vector<Draw> draws;
    return draws;
  }
  static void Clear() {
    Events().clear();
    Draws().clear();
  }
  static void OnEvent(const ListEvent& e) { Events().push_back(e); }
  static void DrawBegin(const ListDrawRecord& l) { Draws().push_back({'b', l, {}}); }
  static void DrawItem(const ListDrawRecord& l, const ListItemDrawRecord& i) { Draws().push_back({'i', l, i}); }
  static void DrawEnd(const ListDrawRecord& l) { Draws().push_back({'e', l, {}}); }
  // The kinds of the recorded events, in order.
  static std::vector<int32_t> Kinds() {
    std::vector<int32_t> kinds;
    for (const ListEvent& e : Events()) kinds.push_back(e.kind);
    return kinds;
  }
  // The recorded events of the given kinds only.
  static std::vector<int32_t> KindsOf(std::initializer_list<int32_t> wanted) {
    std::vector<int32_t> kinds;
    for (const ListEvent& e : Events()) {
      for (int32_t w : wanted) {
        if (e.kind == w) kinds.push_back(e.kind);
      }
    }
    return kinds;
  }
};

class TouchTest : public InputTest {
protected:
  static constexpr uint64_t kClockStart = 1000000;  // µs; the millisecond clock reads 1000

  void SetUp() override {
    InputTest::SetUp();
    ASSERT_EQ(CoreSystemInit(), 1);
    platform::UseManualClock(true, kClockStart);
    RegionCalls().clear();
    ListRecorder::Clear();
    TouchSuspended = 0;
    SetWindowSize(1600, 900);
    Start();
    ArmTouch();
  }

  void TearDown() override {
    gesture.ClearTouchRegions();
    panels.lists.CloseListChannel(-1);
    TouchSuspended = 0;
    SetDisplay(0, 0);
    CoreSystemExit();
    platform::UseManualClock(false);
    InputTest::TearDown();
  }

  // The window's client size, the display values derived from it (the 16:9
  // viewport and the render size) and the graphics host's copy of them.
  void SetWindowSize(int32_t width, int32_t height) {
    SetDisplay(width, height);
    platform::window::SetWindowPos(GameWindow().handle, platform::window::Layer::Keep, 0, 0, width, height,
                                   platform::window::kPosNoMove);
  }

  void SetDisplay(int32_t width, int32_t height) {
    Host().ApplyWindowSize(width, height);
    ::SetWindowWidth(width);
    ::SetWindowHeight(height);
    ::UpdateViewport();
    ::SetScreenWidth(::GetViewportWidth());
    ::SetScreenHeight(::GetViewportHeight());
  }

  // What the run function does at its start.
  void ArmTouch() {
    panels.InitTouchPanels();
    panels.SetTouchPanelEnable(0, 1);
    panels.SetTouchPanelEnable(1, 1);
    panels.ResetTouchPanelRanges();
    panels.EnableTouchGestures(0, kGestureTap, 1, nullptr);
    panels.EnableTouchGestures(0, 60, -1, nullptr);
    panels.EnableTouchGestures(1, kGestureDrag, -1, nullptr);
    gesture.InitTouchGesture(&panels);
    gesture.SetTouchRegionHandler(RecordRegion);
  }

  // The cursor at a point of the render area, in the client coordinates that
  // the window scales to it. The window hears of it at the next Tick().
  void Move(int32_t x, int32_t y) {
    const platform::window::Rect client = platform::window::GetClientRect(GameWindow().handle);
    const int32_t rw = Host().GetScreenWidth(), rh = Host().GetScreenHeight();
    ASSERT_GT(rw, 0);
    ASSERT_GT(rh, 0);
    platform::window::Point p{ClientFor(x, client.Width(), rw), ClientFor(y, client.Height(), rh)};
    platform::window::HeadlessSetCursorPos(platform::window::ClientToScreen(GameWindow().handle, p));
  }

  static void Press(bool down) { SetMouseButton(0, down); }
  static void Wheel(int32_t movement) { Devices().wheel += movement; }

  // One frame of one tick.
  void Tick(uint32_t ms = 33) {
    PumpWindow();
    platform::AdvanceManualClock(static_cast<uint64_t>(ms) * 1000);
    PollInput();
    gesture.UpdateTouchGesture();
  }
  void Ticks(int n, uint32_t ms = 33) {
    for (int i = 0; i < n; ++i) Tick(ms);
  }

  // This tick's report of the front panel; kind 0 when there is none.
  TouchReport FrontReport() const {
    TouchReport r{};
    for (int32_t i = 0; panels.GetTouchReport(i, &r); ++i) {
      if (r.panel == 0) return r;
    }
    return TouchReport{};
  }

  static std::vector<RegionCall>& RegionCalls() {
    static std::vector<RegionCall> calls;
    return calls;
  }

  TouchPanelEmu panels;
  TouchGesture gesture;

private:
  // The client coordinate that the window's truncating scale turns into the
  // render coordinate r.
  static int32_t ClientFor(int32_t r, int32_t client, int32_t render) {
    const auto scaled = [&](int32_t c) {
      return static_cast<int32_t>(static_cast<float>(c) * static_cast<float>(render) / static_cast<float>(client));
    };
    int32_t c = static_cast<int32_t>((static_cast<int64_t>(r) * client + render - 1) / render);
    while (scaled(c) > r) --c;
    while (scaled(c) < r) ++c;
    return c;
  }

  static int32_t RecordRegion(int32_t id, uintptr_t param, int32_t kind, uint32_t state, uint32_t moved) {
    RegionCalls().push_back({id, param, kind, state, moved});
    return 0;
  }
};

// Render pixels of a 1600-wide render area for a position in screen units.
inline int32_t Px(float units) { return static_cast<int32_t>(std::lround(units * 1600.0f / 480.0f)); }
