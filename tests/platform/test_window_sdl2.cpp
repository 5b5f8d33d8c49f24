// The SDL2 window backend on SDL's dummy video driver: windows without a
// frame of their own, the desktop, and the events its pump makes of SDL's.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/mixer.h"
#include "platform/os.h"
#include "platform/window/window.h"
#include "tests/platform/sdl2_fixture.h"

namespace {

namespace win = platform::window;

// Puts SDL events on SDL's own queue and lets the inherited Pump turn them into the backend's
// events. Pump's result holds the events taken from the queue, while `seen_` holds what the
// window's procedure was given; the two differ where an event goes to no window or is sent to the
// procedure directly.
class WindowSdl2 : public Sdl2Test {
protected:
  void SetUp() override { ASSERT_NE(OpenWindow(), 0u); }

  // Sends to the fixture's window unless another id is given, with all other fields zero.
  // SDL_PushEvent answers 1 when the event was queued, 0 when it was filtered out and a negative
  // value on failure, so only 1 will do.
  void Push(uint32_t type, uint8_t window_event = 0, uint32_t window = 0) {
    SDL_Event e{};
    e.type = type;
    e.window.windowID = window != 0 ? window : window_;
    e.window.event = window_event;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }

  static std::vector<win::EventKind> Kinds(const std::vector<win::Event>& events) {
    std::vector<win::EventKind> kinds;
    for (const win::Event& e : events) kinds.push_back(e.kind);
    return kinds;
  }

  // The backend's window ids are SDL's own, so they can be looked up in SDL directly.
  uint32_t Flags() const { return SDL_GetWindowFlags(SDL_GetWindowFromID(window_)); }
};

TEST_F(WindowSdl2, TheRectangleIsTheClientArea) {
  EXPECT_EQ(win::GetClientRect(window_).right, 320);
  EXPECT_EQ(win::GetClientRect(window_).bottom, 200);
  // The outer rectangle is the client area moved to (100, 50): 100 + 320 = 420 and 50 + 200 = 250.
  // With a frame of zero on all sides, the size passed in and the client size are the same number.
  const win::Rect outer = win::GetWindowRect(window_);
  EXPECT_EQ(outer.left, 100);
  EXPECT_EQ(outer.top, 50);
  EXPECT_EQ(outer.right, 420);
  EXPECT_EQ(outer.bottom, 250);
  EXPECT_EQ(win::ClientToScreen(window_, win::Point{5, 6}).x, 105);
  EXPECT_EQ(win::ClientToScreen(window_, win::Point{5, 6}).y, 56);
  const win::FrameMetrics m = win::GetFrameMetrics();
  EXPECT_EQ(m.frame_x + m.frame_y + m.caption, 0);

  // The zeros for the position are ignored because of kPosNoMove, just as the zero size is below
  // with kPosNoSize.
  win::SetWindowPos(window_, win::Layer::Keep, 0, 0, 640, 360, win::kPosNoMove);
  EXPECT_EQ(win::GetWindowRect(window_).left, 100) << "not moved";
  EXPECT_EQ(win::GetClientRect(window_).right, 640);
  EXPECT_EQ(win::GetClientRect(window_).bottom, 360);
  win::SetWindowPos(window_, win::Layer::Keep, 7, 8, 0, 0, win::kPosNoSize);
  EXPECT_EQ(win::GetWindowRect(window_).left, 7);
  EXPECT_EQ(win::GetWindowRect(window_).top, 8);
  EXPECT_EQ(win::GetClientRect(window_).right, 640) << "not resized";
}

// Only a caption gives a frame, only a sizing frame lets the user resize.
// (The dummy driver keeps the flags a window is made with and changes none.)
TEST_F(WindowSdl2, StylesAndShowing) {
  // A style of 0 is borderless like a popup: what decides is the missing caption, not the popup
  // bit.
  const struct {
    uint32_t style;
    bool borderless, resizable;
  } cases[] = {{win::kStyleCaption | win::kStyleSysMenu, false, false},
               {win::kStylePopup, true, false},
               {0, true, false},
               {win::kStyleCaption | win::kStyleSizeFrame, false, true}};
  for (const auto& c : cases) {
    win::CreateParams p;
    p.width = 64;
    p.height = 32;
    p.style = c.style;
    const win::WindowId id = win::CreateWindow(p);
    ASSERT_NE(id, 0u);
    const uint32_t flags = SDL_GetWindowFlags(SDL_GetWindowFromID(id));
    EXPECT_EQ((flags & SDL_WINDOW_BORDERLESS) != 0, c.borderless) << c.style;
    EXPECT_EQ((flags & SDL_WINDOW_RESIZABLE) != 0, c.resizable) << c.style;
    // The backend gives back the style exactly as it was asked for, not one worked out from SDL's
    // flags.
    EXPECT_EQ(win::GetStyle(id), c.style);
    win::DestroyWindow(id);
  }
  win::SetStyle(window_, win::kStylePopup);
  EXPECT_EQ(win::GetStyle(window_), win::kStylePopup);

  EXPECT_NE(Flags() & SDL_WINDOW_HIDDEN, 0u) << "created hidden";
  win::ShowWindow(window_, win::ShowCommand::Show);
  EXPECT_NE(Flags() & SDL_WINDOW_SHOWN, 0u);
  // Without both of these flags the zeros passed below would move the window to the corner and
  // give it no size.
  const uint32_t keep = win::kPosNoMove | win::kPosNoSize;
  // SetWindowPos can hide and show a window too, so both ways of showing one are checked against
  // SDL's flags.
  win::SetWindowPos(window_, win::Layer::Bottom, 0, 0, 0, 0, keep | win::kPosHide);
  EXPECT_NE(Flags() & SDL_WINDOW_HIDDEN, 0u);
  win::SetWindowPos(window_, win::Layer::TopMost, 0, 0, 0, 0, keep | win::kPosShow);
  EXPECT_NE(Flags() & SDL_WINDOW_SHOWN, 0u);
}

TEST_F(WindowSdl2, TheDesktopIsTheDriversDisplay) {
  int32_t w = 0, h = 0;
  win::GetScreenSize(&w, &h);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 768);
  // Nothing is reserved on the dummy display, so the work area is the whole of it.
  const win::Rect work = win::GetWorkArea();
  EXPECT_EQ(work.Width(), 1024);
  EXPECT_EQ(work.Height(), 768);
  int mw = 0, mh = 0;
  ASSERT_TRUE(win::GetDisplayMode(0, &mw, &mh));
  EXPECT_EQ(mw, 1024);
  EXPECT_EQ(mh, 768);
  // The desktop's mode is the only one here; an index past it or below zero is refused.
  EXPECT_FALSE(win::GetDisplayMode(1, &mw, &mh));
  EXPECT_FALSE(win::GetDisplayMode(-1, &mw, &mh));
}

TEST_F(WindowSdl2, WindowEventsBecomeTheWindowsOwn) {
  Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_EXPOSED);
  Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_MOVED);
  // Built by hand because the new size travels in data1 and data2, which Push leaves at zero.
  SDL_Event size{};
  size.type = SDL_WINDOWEVENT;
  size.window.windowID = window_;
  size.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  size.window.data1 = 800;
  size.window.data2 = 450;
  ASSERT_EQ(SDL_PushEvent(&size), 1);
  Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_ENTER);              // nothing the window takes
  Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_EXPOSED, window_ + 99);  // no window of ours
  const std::vector<win::Event> events = Pump();
  // Of the five events pushed, three come out, in the order they went in. The other two are
  // dropped without leaving an empty event in their place.
  ASSERT_EQ(Kinds(events), (std::vector<win::EventKind>{win::EventKind::Paint, win::EventKind::Move,
                                                        win::EventKind::Size}));
  for (const win::Event& e : events) EXPECT_EQ(e.window, window_);
  EXPECT_EQ(events[2].x, 800) << "the client size";
  EXPECT_EQ(events[2].y, 450);
  EXPECT_EQ(seen_.size(), 3u) << "each reaches the window's procedure";
}

TEST_F(WindowSdl2, QuitEndsThePumpAndClosingDestroysTheWindow) {
  Push(SDL_QUIT);
  std::vector<win::Event> events = Pump();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, win::EventKind::Quit);
  EXPECT_TRUE(seen_.empty()) << "a quit goes to no window";

  // Closing goes to the procedure, whose default handling destroys the window.
  Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE);
  events = Pump();
  EXPECT_EQ(Kinds(events), std::vector<win::EventKind>{win::EventKind::Close});
  // Destroy is sent to the procedure while Close is being handled and never passes through the
  // queue, so it shows up here but not in what Pump returned.
  EXPECT_EQ(Kinds(seen_), (std::vector<win::EventKind>{win::EventKind::Close, win::EventKind::Destroy}));
  EXPECT_FALSE(win::IsWindow(window_));
  EXPECT_EQ(SDL_GetWindowFromID(window_), nullptr);
  // The window is gone, so the fixture must not go on holding its id.
  window_ = 0;

  // Quitting needs no window: the pump still delivers the event, with the exit code in `state`,
  // after the only window was destroyed.
  win::PostQuit(3);
  events = Pump();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, win::EventKind::Quit);
  EXPECT_EQ(events[0].state, 3);
}

TEST_F(WindowSdl2, SoundOutsideTheBackgroundFollowsTheFocus) {
  Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST);
  // The focus event does its work when it is pumped, so Pump has to run before the sound's state
  // is read.
  Pump();
  EXPECT_FALSE(platform::audio::AppActive());
  Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED);
  Pump();
  EXPECT_TRUE(platform::audio::AppActive());
}

TEST_F(WindowSdl2, CaptureAndClipFollowTheWindow) {
  win::SetCapture(window_);
  win::ReleaseCapture();
  // The clip is given in screen coordinates, but SDL keeps it relative to the window, which stands
  // at (100, 50). So left becomes 110 - 100 = 10, top 60 - 50 = 10, and the sides 210 - 110 = 100
  // and 160 - 60 = 100.
  const win::Rect clip{110, 60, 210, 160};
  win::ClipCursor(&clip);
  SDL_Window* sdl = SDL_GetWindowFromID(window_);
  const SDL_Rect* rect = SDL_GetWindowMouseRect(sdl);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->x, 10) << "relative to the client area";
  EXPECT_EQ(rect->y, 10);
  EXPECT_EQ(rect->w, 100);
  EXPECT_EQ(rect->h, 100);
  // A null rectangle lifts the clip altogether, and SDL then reports none.
  win::ClipCursor(nullptr);
  EXPECT_EQ(SDL_GetWindowMouseRect(sdl), nullptr);
}

TEST_F(WindowSdl2, TheCursorHidesAndAPadHoldsTheDisplayAwakeForAMinute) {
  win::ShowCursor(false);
  // SDL_QUERY reads the cursor's state without changing it.
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  win::ShowCursor(true);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

  // The clock counts microseconds, so the two advances below add up to 59,999,000 + 1,000 =
  // 60,000,000, exactly one minute after KeepDisplayAwake. One millisecond short the display is
  // still held; at the full minute it is let go.
  platform::UseManualClock(true, 5000000);
  EXPECT_TRUE(SDL_IsScreenSaverEnabled()) << "nobody plays yet";
  win::KeepDisplayAwake();
  EXPECT_FALSE(SDL_IsScreenSaverEnabled());
  platform::AdvanceManualClock(59999000);
  // Moving the clock is followed by a pump each time, as the hold is let go from there and not by
  // a timer of its own.
  Pump();
  EXPECT_FALSE(SDL_IsScreenSaverEnabled());
  platform::AdvanceManualClock(1000);
  Pump();
  EXPECT_TRUE(SDL_IsScreenSaverEnabled()) << "a minute after the last call";
  // The manual clock belongs to the whole process, so it is switched off again before the test
  // ends.
  platform::UseManualClock(false);
}

}  // namespace
