// The game window: its sizes per mode, its message handling, the message
// pump and the deferred mode switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/sys/time.h"
#include "tests/support/graphics_fixture.h"

namespace gpu = platform::gpu;
namespace hl = platform::gpu::headless;
namespace win = platform::window;

namespace {

class GameWindowTest : public GraphicsTest {
protected:
  static win::Event Ev(win::EventKind kind, int32_t state = 0) {
    win::Event e;
    e.kind = kind;
    e.state = state;
    return e;
  }
  static win::Event Button(win::EventKind kind, win::MouseButton button) {
    win::Event e = Ev(kind);
    e.button = button;
    return e;
  }
  static win::Event Command(win::SysCommand command) {
    win::Event e = Ev(win::EventKind::SysCommand);
    e.command = command;
    return e;
  }

  win::HeadlessWindowState State() const { return win::HeadlessWindow(Window()); }

  int Count(const std::string& call) const {
    int n = 0;
    for (const std::string& c : hl::TraceCalls()) n += c == call;
    return n;
  }
};

TEST_F(GameWindowTest, WindowSizeAndPlacementFollowTheMode) {
  win::SetHeadlessDisplayModes({{1280, 720}, {2560, 1440}, {1920, 1080}});
  struct Case {
    uint8_t mode;
    win::Rect rect;
    int32_t client_w, client_h;
    uint32_t style;
    bool windowed_chain;
  } cases[] = {
      // windowed: a frame of 4 on each side and a caption of 23, centred in the work area
      {0, {316, 144, 316 + 1288, 144 + 751}, 1280, 720, win::kStyleCaption | win::kStyleSysMenu | win::kStyleMinimizeBox,
       true},
      // borderless: exactly the configured size, centred on the whole screen
      {2, {320, 180, 1600, 900}, 1280, 720, win::kStylePopup, true},
      // full screen: the widest display mode, not centred
      {1, {0, 0, 2560, 1440}, 2560, 1440, win::kStylePopup, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    win::HeadlessReset();
    win::SetHeadlessDisplayModes({{1280, 720}, {2560, 1440}, {1920, 1080}});
    host.ApplyWindowSize(1280, 720);
    SetWindowMode(c.mode);
    ASSERT_EQ(Start(), 1);
    const win::HeadlessWindowState s = State();
    EXPECT_EQ(s.title, "Quilmarion");
    EXPECT_EQ(s.rect.left, c.rect.left);
    EXPECT_EQ(s.rect.top, c.rect.top);
    EXPECT_EQ(s.rect.right, c.rect.right);
    EXPECT_EQ(s.rect.bottom, c.rect.bottom);
    EXPECT_EQ(s.client_width, c.client_w);
    EXPECT_EQ(s.client_height, c.client_h);
    EXPECT_EQ(s.style, c.style);
    EXPECT_FALSE(s.visible);  // shown later by the run function
    const hl::SwapChainState chain = hl::SwapChainInfo(gs->swap_chain);
    EXPECT_EQ(chain.desc.windowed, c.windowed_chain);
    EXPECT_EQ(chain.desc.mode.width, static_cast<uint32_t>(host.window_w));
    Stop();
  }
  // Full screen took the display mode as window and render size.
  EXPECT_EQ(host.window_w, 2560);
  EXPECT_EQ(host.screen_h, 1440);
}

TEST_F(GameWindowTest, ShowingTheWindowActivatesItAndStartsTheFrameClock) {
  platform::UseManualClock(true, 5000000);
  ASSERT_EQ(Start(), 1);
  EXPECT_EQ(gs->ShowGameWindow(), 1);
  EXPECT_EQ(gs->frame_start_ms, 5000u);
  EXPECT_TRUE(State().visible);
  ASSERT_EQ(gs->PumpMessages(), 1);
  EXPECT_EQ(GameWindow().active, 1);
}

TEST_F(GameWindowTest, AClickThatActivatesTheWindowCapturesNothing) {
  platform::UseManualClock(true, 1000000);
  ASSERT_EQ(Start(), 1);
  struct Case {
    uint32_t after_ms;
    bool captured;
  } cases[] = {{0, false}, {15, false}, {16, true}, {500, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after_ms);
    Send(Ev(win::EventKind::Activate, win::kClickActive));
    platform::AdvanceManualClock(c.after_ms * 1000);
    Send(Button(win::EventKind::ButtonDown, win::MouseButton::Left));
    EXPECT_EQ(win::HeadlessCursor().capture != 0, c.captured);
    EXPECT_EQ(GameWindow().capture_bits, c.captured ? 1u : 0u);
    Send(Button(win::EventKind::ButtonUp, win::MouseButton::Left));
    EXPECT_EQ(win::HeadlessCursor().capture, 0u);
  }
}

TEST_F(GameWindowTest, CaptureLastsWhileAnyButtonIsHeld) {
  platform::UseManualClock(true, 1000000);
  ASSERT_EQ(Start(), 1);
  Send(Button(win::EventKind::ButtonDown, win::MouseButton::Left));
  Send(Button(win::EventKind::ButtonDown, win::MouseButton::Right));
  EXPECT_EQ(GameWindow().capture_bits, 3u);
  Send(Button(win::EventKind::ButtonUp, win::MouseButton::Left));
  EXPECT_EQ(win::HeadlessCursor().capture, Window());
  EXPECT_EQ(GameWindow().capture_bits, 2u);
  Send(Button(win::EventKind::ButtonUp, win::MouseButton::Right));
  EXPECT_EQ(win::HeadlessCursor().capture, 0u);
}

TEST_F(GameWindowTest, MouseMovesAreScaledToRenderPixels) {
  ASSERT_EQ(Start(), 1);
  auto move = [this](int32_t x, int32_t y) {
    win::Event e = Ev(win::EventKind::MouseMove);
    e.x = x;
    e.y = y;
    Send(e);
    int32_t mx = 0, my = 0;
    GetMousePosition(&mx, &my);
    return std::pair<int32_t, int32_t>(mx, my);
  };
  host.screen_w = 1920;
  host.screen_h = 1080;
  EXPECT_EQ(move(640, 360), std::make_pair(960, 540));
  EXPECT_EQ(move(1, 1), std::make_pair(1, 1));  // 1.5 truncated
  // A client area of no width divides by 1.0: x scales by the whole render width.
  win::SetWindowPos(Window(), win::Layer::Keep, 0, 0, 8, 131, win::kPosNoMove);
  ASSERT_EQ(win::GetClientRect(Window()).Width(), 0);
  EXPECT_EQ(move(2, 50), std::make_pair(3840, 540));
  Send([] {
    win::Event e = Ev(win::EventKind::MouseWheel);
    e.delta = -120;
    return e;
  }());
  EXPECT_EQ(GameWindow().wheel, -120);
}

TEST_F(GameWindowTest, AltOpensNoSystemMenu) {
  ASSERT_EQ(Start(), 1);
  EXPECT_EQ(Send(Command(win::SysCommand::KeyMenu)), 0);
  EXPECT_EQ(State().system_menu_opens, 0);
  // Other commands still get the system's handling.
  Send(Command(win::SysCommand::Minimize));
  EXPECT_TRUE(State().minimised);
}

// A borderless window stays above others only while it is active.
TEST_F(GameWindowTest, ABorderlessWindowLeavesTheTopLayerWhenDeactivated) {
  SetWindowMode(2);
  ASSERT_EQ(Start(), 1);
  Send(Ev(win::EventKind::NcActivate, 1));
  EXPECT_TRUE(State().top_most);
  const win::Rect before = State().rect;
  Send(Ev(win::EventKind::NcActivate, 0));
  EXPECT_FALSE(State().top_most);
  EXPECT_TRUE(State().at_bottom);
  EXPECT_EQ(State().rect.left, before.left);
  EXPECT_EQ(State().rect.bottom, before.bottom);
  // A window with a frame keeps its layer.
  gs->borderless = 0;
  Send(Ev(win::EventKind::NcActivate, 1));
  EXPECT_FALSE(State().top_most);
}

TEST_F(GameWindowTest, TheInputMethodWindowNeverShows) {
  ASSERT_EQ(Start(), 1);
  EXPECT_EQ(Send(Ev(win::EventKind::ImeSetContext)), 0);
  EXPECT_EQ(State().ime_closes, 1);
  EXPECT_EQ(Send(Ev(win::EventKind::ImeComposition)), 0);
}

TEST_F(GameWindowTest, ClosingWritesTheSnapshotAndQuits) {
  ASSERT_EQ(Start(), 1);
  win::HeadlessQueueEvent([this] {
    win::Event e = Ev(win::EventKind::Close);
    e.window = Window();
    return e;
  }());
  EXPECT_EQ(gs->PumpMessages(), 0);
  EXPECT_EQ(host.smemory_writes, 1);
  EXPECT_FALSE(State().exists);
  EXPECT_EQ(gs->quit, 1);
  EXPECT_EQ(gs->PumpMessages(), 0);
  EXPECT_EQ(gs->EndFrame(0), 0);
  EXPECT_EQ(gs->display_frames, 1);  // nothing ends once the program quits
}

TEST_F(GameWindowTest, DeactivatingFullScreenMinimisesAndReactivatingSwitchesBack) {
  win::SetHeadlessDisplayModes({{1280, 720}});
  SetWindowMode(1);
  ASSERT_EQ(Start(), 1);
  gs->ShowGameWindow();
  ASSERT_EQ(gs->PumpMessages(), 1);
  ASSERT_EQ(GameWindow().active, 1);

  win::HeadlessSetFocus(false);
  ASSERT_EQ(gs->PumpMessages(), 1);
  EXPECT_TRUE(State().minimised);
  EXPECT_EQ(State().style & (win::kStyleMinimizeBox | win::kStyleSizeFrame), win::kStyleMinimizeBox);
  EXPECT_EQ(GameWindow().active, 0);
  EXPECT_EQ(host.input_resets, 1);
  EXPECT_EQ(GetPendingModeCode(), 0);

  // Reactivation asks the next pump for the full-screen mode again.
  win::HeadlessSetFocus(true);
  win::Event e;
  while (win::PeekEvent(&e)) win::DispatchEvent(e);
  EXPECT_EQ(GetPendingModeCode(), kModeWindowMode);
  EXPECT_TRUE(State().top_most);
  EXPECT_EQ(State().style & win::kStyleMinimizeBox, 0u);
  EXPECT_EQ(GameWindow().active, 1);

  hl::ClearTrace();
  ASSERT_EQ(gs->PumpMessages(), 1);
  EXPECT_EQ(GetPendingModeCode(), 0);
  EXPECT_FALSE(State().minimised);
  EXPECT_EQ(Count("ResizeBuffers"), 1);
  EXPECT_TRUE(hl::SwapChainInfo(gs->swap_chain).fullscreen);
}

// With pausing on, neither time spent inactive nor time in a move or size
// loop counts as frame time, and the movie waits meanwhile.
TEST_F(GameWindowTest, InactiveAndSizeMoveTimeIsNotFrameTime) {
  platform::UseManualClock(true, 2000000);
  host.settings[kSettingPauseInactive] = 1;
  host.scene_targets = true;
  ASSERT_EQ(Start(), 1);
  GameWindow().active = 1;

  const uint64_t last = gs->last_frame_us;
  Send(Ev(win::EventKind::ActivateApp, 0));
  platform::AdvanceManualClock(700000);
  Send(Ev(win::EventKind::ActivateApp, 1));
  EXPECT_EQ(gs->last_frame_us, last + 700000);
  EXPECT_EQ(host.movie_pauses, (std::vector<int32_t>{1, 0}));

  // A frame of 0.016 s, then a move loop of 0.3 s before the frame ends.
  gs->last_frame_us = GetTimeMicro();
  platform::AdvanceManualClock(16000);
  Send(Command(win::SysCommand::Move));
  EXPECT_EQ(gs->modal_stamp_us, 2716000u);
  platform::AdvanceManualClock(100000);
  Send(Command(win::SysCommand::Size));  // the loop's start stays
  platform::AdvanceManualClock(200000);
  gs->EndFrame(0);
  EXPECT_EQ(host.measured_time, 16000);
  EXPECT_FLOAT_EQ(host.measured_rate, 62.5f);
  EXPECT_EQ(gs->modal_stamp_us, 0u);

  // Without pausing the inactive time counts.
  host.settings[kSettingPauseInactive] = 0;
  const uint64_t before = gs->last_frame_us;
  Send(Ev(win::EventKind::ActivateApp, 0));
  platform::AdvanceManualClock(500000);
  Send(Ev(win::EventKind::ActivateApp, 1));
  EXPECT_EQ(gs->last_frame_us, before);
}

TEST_F(GameWindowTest, CursorClipAndClientTests) {
  ASSERT_EQ(Start(), 1);
  const win::Rect r = win::GetWindowRect(Window());
  const win::Rect client{r.left + 4, r.top + 27, r.left + 4 + 1280, r.top + 27 + 720};
  struct Case {
    win::Point cursor;
    bool inside;
  } cases[] = {
      {{client.left, client.top}, true},   {{client.right, client.bottom}, true},
      {{client.left - 1, client.top}, false}, {{client.left, client.bottom + 1}, false},
  };
  for (const Case& c : cases) {
    win::HeadlessSetCursorPos(c.cursor);
    EXPECT_EQ(IsCursorInClient(), c.inside) << c.cursor.x << "," << c.cursor.y;
  }
  // With the clip-cursor setting the cursor counts as inside and is kept there.
  EXPECT_FALSE(win::HeadlessCursor().clipped);
  ClipCursorToClient(1);
  EXPECT_FALSE(win::HeadlessCursor().clipped);
  host.settings[kSettingClipCursor] = 1;
  EXPECT_TRUE(IsCursorInClient());
  ClipCursorToClient(1);
  const win::Rect clip = win::HeadlessCursor().clip;
  EXPECT_EQ(clip.left, client.left);
  EXPECT_EQ(clip.top, client.top);
  EXPECT_EQ(clip.right, client.right);
  EXPECT_EQ(clip.bottom, client.bottom);
  Send(Ev(win::EventKind::ExitSizeMove));
  EXPECT_FALSE(win::HeadlessCursor().clipped);

  // The pause and inactive queries.
  GameWindow().active = 0;
  EXPECT_TRUE(IsWindowActiveForPause());
  host.settings[kSettingPauseInactive] = 1;
  EXPECT_FALSE(IsWindowActiveForPause());
  EXPECT_TRUE(IsWindowedAndInactive());
  gs->fullscreen = 1;
  EXPECT_FALSE(IsWindowedAndInactive());
}

// ---- message pump ------------------------------------------------------------

TEST_F(GameWindowTest, PumpSleepsInMillisecondStepsWhileInactive) {
  host.settings[kSettingPauseInactive] = 1;
  ASSERT_EQ(Start(), 1);
  ASSERT_EQ(GameWindow().active, 0);
  platform::UseManualClock(true, 3000000);
  std::vector<uint64_t> seen;
  win::HeadlessSetIdleHook([&] {
    if (seen.size() == 5) return;
    seen.push_back(GetTimeMicro());
    if (seen.size() == 5) {
      // The passes after activation wait on the draw signal, which the
      // manual clock would never end.
      platform::UseManualClock(false);
      win::HeadlessSetFocus(true);
    }
  });
  EXPECT_EQ(gs->PumpMessages(), 1);
  EXPECT_EQ(seen, (std::vector<uint64_t>{3000000, 3001000, 3002000, 3003000, 3004000}));
  EXPECT_EQ(gs->can_draw, 1);
}

TEST_F(GameWindowTest, PumpDoesNotSleepDuringStartUp) {
  host.settings[kSettingPauseInactive] = 1;
  ASSERT_EQ(Start(), 1);
  platform::UseManualClock(true, 3000000);
  gs->starting = 1;
  EXPECT_EQ(gs->PumpMessages(), 1);
  EXPECT_EQ(GetTimeMicro(), 3000000u);
}

// Each pump gives back the payload recorded three frames before and marks
// the current frame; the first frames give back nothing.
TEST_F(GameWindowTest, PayloadStaysForThreeFrames) {
  ASSERT_EQ(Start(), 1);
  auto marks = [this] {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < gs->payload[0].slots; ++i)
      if (gs->payload[0].ids[i] != -1) ids.push_back(gs->payload[0].ids[i]);
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  const std::vector<std::vector<int32_t>> expected = {{0, 1}, {0, 1, 2}, {1, 2, 3}, {2, 3, 4}};
  for (const std::vector<int32_t>& after : expected) {
    ASSERT_NE(gs->payload[0].Alloc(64, 0), nullptr);  // the frame's drawing
    ASSERT_EQ(gs->PumpMessages(), 1);
    EXPECT_EQ(marks(), after) << "frame " << gs->display_frames;
    gs->EndFrame(0);
  }
}

// A swap-chain resize, back-buffer view or screen target that fails keeps
// the mode change pending; the pump retries and reports no drawable frame
// until it succeeds.
TEST_F(GameWindowTest, AFailedModeChangeStaysPendingUntilItSucceeds) {
  struct Case {
    const char* call;
  } cases[] = {{"ResizeBuffers"}, {"GetBuffer"}, {"CreateRenderTargetView"}, {"CreateTexture2D"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    ASSERT_EQ(Start(), 1);
    host.ApplyWindowSize(1600, 900);
    RequestModeChange(kModeWindowSize);
    hl::FailCall(c.call, 0, 2);
    hl::ClearTrace();
    int idle = 0;
    win::HeadlessSetIdleHook([&] {
      ++idle;
      EXPECT_EQ(gs->can_draw, 0);
    });
    EXPECT_EQ(gs->PumpMessages(), 1);
    win::HeadlessSetIdleHook(nullptr);
    EXPECT_EQ(idle, 4);  // three tries, then the pass that reports the frame
    EXPECT_EQ(Count("ResizeBuffers"), 3);
    EXPECT_EQ(GetPendingModeCode(), 0);
    EXPECT_EQ(gs->can_draw, 1);
    EXPECT_EQ(hl::SwapChainInfo(gs->swap_chain).desc.mode.width, 1600u);
    EXPECT_NE(gs->back_buffer_view, nullptr);
    EXPECT_NE(gs->screen_shader_view[0], nullptr);
    Stop();
    hl::Reset();
    hl::SetTracing(true);
    host.ApplyWindowSize(1280, 720);
    win::HeadlessReset();
  }
}

TEST_F(GameWindowTest, AModeChangeThatKeepsFailingEndsWithTheQuit) {
  ASSERT_EQ(Start(), 1);
  RequestModeChange(kModeWindowSize);
  hl::FailCall("ResizeBuffers", 0, 1000);
  int idle = 0;
  win::HeadlessSetIdleHook([&] {
    if (++idle == 4) win::PostQuit(0);
  });
  EXPECT_EQ(gs->PumpMessages(), 0);
  EXPECT_EQ(GetPendingModeCode(), kModeWindowSize);
  EXPECT_EQ(gs->can_draw, 0);
}

TEST_F(GameWindowTest, ModeChangesRebuildTheSwapChainAndPlaceTheWindow) {
  win::SetHeadlessDisplayModes({{1920, 1080}});
  host.scene_targets = true;
  ASSERT_EQ(Start(), 1);
  struct Case {
    uint8_t mode;
    int32_t code;
    win::Rect rect;
    uint32_t style;
    bool top_most;
    bool fullscreen;
  } cases[] = {
      // borderless at the primary screen's centre, top-most
      {2, kModeWindowMode, {320, 180, 1600, 900}, win::kStyleSysMenu | win::kStyleMinimizeBox, true, false},
      // full screen: the display mode is the window and render size
      {1, kModeWindowMode, {320, 180, 1600, 900}, 0, true, true},
      // windowed: the frame around the configured size, centred in the work area
      {0, kModeWindowMode, {316, 144, 316 + 1288, 144 + 751}, win::kStyleCaption | win::kStyleSysMenu |
       win::kStyleMinimizeBox, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    host.settings[kSettingWindowMode] = c.mode;
    if (c.mode == 0) host.ApplyWindowSize(1280, 720);
    RequestModeChange(c.code);
    ASSERT_EQ(gs->PumpMessages(), 1);
    const win::HeadlessWindowState s = State();
    EXPECT_EQ(s.rect.left, c.rect.left);
    EXPECT_EQ(s.rect.top, c.rect.top);
    EXPECT_EQ(s.rect.right, c.rect.right);
    EXPECT_EQ(s.rect.bottom, c.rect.bottom);
    EXPECT_EQ(s.style, c.style);
    EXPECT_EQ(s.top_most, c.top_most);
    EXPECT_TRUE(s.visible);
    EXPECT_EQ(gs->fullscreen, c.fullscreen);
    const hl::SwapChainState chain = hl::SwapChainInfo(gs->swap_chain);
    EXPECT_EQ(chain.fullscreen, c.fullscreen);
    EXPECT_EQ(chain.desc.mode.width, static_cast<uint32_t>(host.window_w));
    EXPECT_EQ(chain.target.height, static_cast<uint32_t>(host.window_h));
    EXPECT_EQ(host.recreated.back(), c.code);
  }
  EXPECT_EQ(host.recreated.size(), 3u);
  EXPECT_EQ(host.screen_w, 1280);
}

// Under a manual clock the pump's wait between passes lets its millisecond
// pass at once: a mode change, which takes a second pass, still ends with a
// frame to draw.
TEST_F(GameWindowTest, AModeChangeUnderAManualClockReportsTheFrame) {
  ASSERT_EQ(Start(), 1);
  platform::UseManualClock(true, 5000000);
  host.ApplyWindowSize(1600, 900);
  RequestModeChange(kModeWindowSize);
  EXPECT_EQ(gs->PumpMessages(), 1);
  EXPECT_EQ(GetTimeMicro(), 5001000u);
  EXPECT_EQ(GetPendingModeCode(), 0);
  EXPECT_EQ(hl::SwapChainInfo(gs->swap_chain).desc.mode.width, 1600u);
  platform::UseManualClock(false);
}

}  // namespace
