// The headless window backend: display modes, the frame a style gives, the
// system's default handling and the activation it reports.
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <vector>

namespace win = platform::window;

namespace {

// The headless backend keeps its state between calls, so it is reset on both sides of a test. Proc
// gets no user pointer and must record into the static `seen`. It handles nothing itself, and its
// odd result of 7 lets a test tell that DispatchEvent passed the procedure's answer on.
class WindowTest : public ::testing::Test {
protected:
  void SetUp() override { win::HeadlessReset(); }
  void TearDown() override { win::HeadlessReset(); }

  static intptr_t Proc(win::WindowId, const win::Event& event) {
    seen.push_back(event.kind);
    return 7;
  }
  static std::vector<win::EventKind> seen;

  // Places the window at (10, 20), which the expected screen positions build on. `seen` is cleared
  // before the window is made, so it holds what this window's procedure was given and nothing
  // older.
  win::WindowId Make(uint32_t style, int32_t w = 200, int32_t h = 100) {
    win::CreateParams p;
    p.title = "t";
    p.x = 10;
    p.y = 20;
    p.width = w;
    p.height = h;
    p.style = style;
    p.proc = &Proc;
    seen.clear();
    return win::CreateWindow(p);
  }

  // Takes the events off the queue without dispatching them, so the procedure does not hear of
  // them.
  std::vector<win::EventKind> Drain() {
    std::vector<win::EventKind> kinds;
    win::Event e;
    while (win::PeekEvent(&e)) kinds.push_back(e.kind);
    return kinds;
  }
};

std::vector<win::EventKind> WindowTest::seen;

TEST_F(WindowTest, DisplayModesDefaultToOneAndFollowTheTest) {
  int w = 0, h = 0;
  ASSERT_TRUE(win::GetDisplayMode(0, &w, &h));
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);
  EXPECT_FALSE(win::GetDisplayMode(1, &w, &h));
  EXPECT_FALSE(win::GetDisplayMode(-1, &w, &h));

  win::SetHeadlessDisplayModes({{800, 600}, {1366, 768}});
  ASSERT_TRUE(win::GetDisplayMode(1, &w, &h));
  EXPECT_EQ(w, 1366);
  EXPECT_EQ(h, 768);
  EXPECT_FALSE(win::GetDisplayMode(2, &w, &h));
  // An empty list means no modes at all, not a return to the single default one.
  win::SetHeadlessDisplayModes({});
  EXPECT_FALSE(win::GetDisplayMode(0, &w, &h));
}

TEST_F(WindowTest, TheClientAreaIsTheOuterSizeLessTheFrame) {
  // The frame takes 4 from each side and a caption 23 more from the top. For the captioned window
  // that is 200 - 8 = 192 by 100 - 8 - 23 = 69, starting at (10 + 4, 20 + 4 + 23) = (14, 47). A 4
  // wide window would come to 4 - 8 = -4, which is held at 0.
  struct Case {
    uint32_t style;
    int32_t client_w, client_h;
    win::Point origin;
  } cases[] = {
      {win::kStylePopup, 200, 100, {10, 20}},
      {win::kStyleCaption | win::kStyleSysMenu, 192, 69, {14, 47}},
      {win::kStyleSizeFrame, 192, 92, {14, 24}},
  };
  for (const Case& c : cases) {
    const win::WindowId id = Make(c.style);
    const win::Rect client = win::GetClientRect(id);
    EXPECT_EQ(client.Width(), c.client_w) << c.style;
    EXPECT_EQ(client.Height(), c.client_h) << c.style;
    const win::Point p = win::ClientToScreen(id, win::Point{0, 0});
    EXPECT_EQ(p.x, c.origin.x) << c.style;
    EXPECT_EQ(p.y, c.origin.y) << c.style;
  }
  // A frame wider than the window leaves no client area, never a negative one.
  EXPECT_EQ(win::GetClientRect(Make(win::kStyleCaption, 4, 4)).Width(), 0);
}

TEST_F(WindowTest, ShowingActivatesAndMinimisingDeactivates) {
  const win::WindowId id = Make(win::kStylePopup);
  EXPECT_FALSE(win::HeadlessWindow(id).visible);
  win::ShowWindow(id, win::ShowCommand::Show);
  EXPECT_TRUE(win::HeadlessWindow(id).visible);
  // The order counts: the application is told first, then the frame, then the window.
  EXPECT_EQ(Drain(), (std::vector<win::EventKind>{win::EventKind::ActivateApp, win::EventKind::NcActivate,
                                                  win::EventKind::Activate}));
  win::ShowWindow(id, win::ShowCommand::Show);  // already active: nothing new
  EXPECT_TRUE(Drain().empty());
  win::ShowWindow(id, win::ShowCommand::Minimize);
  EXPECT_TRUE(win::HeadlessWindow(id).minimised);
  EXPECT_FALSE(win::HeadlessCursor().app_active);
  // Minimising queues three events as well, and the application as a whole stops being active.
  EXPECT_EQ(Drain().size(), 3u);
}

TEST_F(WindowTest, DefaultHandlingOfCloseDestroysTheWindow) {
  const win::WindowId id = Make(win::kStylePopup);
  win::SetCapture(id);
  win::Event close;
  close.kind = win::EventKind::Close;
  close.window = id;
  win::HeadlessQueueEvent(close);
  win::Event e;
  ASSERT_TRUE(win::PeekEvent(&e));
  EXPECT_EQ(win::DispatchEvent(e), 7);
  EXPECT_EQ(seen, std::vector<win::EventKind>{win::EventKind::Close});
  // Proc only recorded the close, so the window still exists until the default handling is called
  // explicitly.
  win::DefaultProc(id, e);
  EXPECT_EQ(seen.back(), win::EventKind::Destroy);  // sent before the window goes
  EXPECT_FALSE(win::IsWindow(id));
  // Destroying the window also gives up its capture; otherwise mouse input would stay tied to a
  // dead id.
  EXPECT_EQ(win::HeadlessCursor().capture, 0u);
  // The result is 0 and not Proc's 7, so the procedure was not called again.
  EXPECT_EQ(win::DispatchEvent(e), 0);  // to a window that no longer exists

  win::PostQuit(3);
  ASSERT_TRUE(win::PeekEvent(&e));
  EXPECT_EQ(e.kind, win::EventKind::Quit);
  EXPECT_EQ(e.state, 3);
}

TEST_F(WindowTest, PlacementKeepsWhatTheFlagsKeep) {
  const win::WindowId id = Make(win::kStylePopup);
  // The zero width and height are ignored because of kPosNoSize: the height stays 100, so the
  // bottom is 60 + 100 = 160.
  win::SetWindowPos(id, win::Layer::TopMost, 50, 60, 0, 0, win::kPosNoSize);
  // This is a copy of the state, which is why it is fetched again after the next change.
  win::HeadlessWindowState s = win::HeadlessWindow(id);
  EXPECT_EQ(s.rect.left, 50);
  EXPECT_EQ(s.rect.bottom, 160);
  EXPECT_TRUE(s.top_most);
  // Now the zero position is what is ignored: left stays 50 and right becomes 50 + 300 = 350.
  // Going to the bottom layer also ends being top-most.
  win::SetWindowPos(id, win::Layer::Bottom, 0, 0, 300, 30, win::kPosNoMove | win::kPosShow);
  s = win::HeadlessWindow(id);
  EXPECT_EQ(s.rect.left, 50);
  EXPECT_EQ(s.rect.right, 350);
  EXPECT_FALSE(s.top_most);
  EXPECT_TRUE(s.at_bottom);
  EXPECT_TRUE(s.visible);
}

}  // namespace

namespace {

TEST_F(WindowTest, CursorMovesReachTheWindowUnderItOrTheCapture) {
  // Client area of a captioned 200 x 100 window at (10, 20): (14, 47) to (206, 116).
  const win::WindowId id = Make(win::kStyleCaption | win::kStyleSysMenu);
  Drain();
  // The cases run in order on one window and depend on it: the third repeats the second's position
  // to show that an unmoved cursor sends nothing. Right and bottom edges are outside, so x = 205
  // is heard and 206 is not. Client positions are the cursor less (14, 47), as in 300 - 14 = 286
  // and 300 - 47 = 253.
  struct Case {
    win::Point cursor;
    bool capture;
    bool heard;
    win::Point client;
  } const cases[] = {
      {{14, 47}, false, true, {0, 0}},     {{205, 115}, false, true, {191, 68}},
      {{205, 115}, false, false, {}},      // not moved
      {{206, 60}, false, false, {}},       // beside it
      {{14, 20}, false, false, {}},        // on its caption
      {{300, 300}, true, true, {286, 253}},  // captured: outside it too
  };
  for (const Case& c : cases) {
    // The capture is never released in the loop, so a capturing case has to come last.
    if (c.capture) win::SetCapture(id);
    win::HeadlessSetCursorPos(c.cursor);
    win::Event e;
    const bool heard = win::PeekEvent(&e);
    EXPECT_EQ(heard, c.heard) << c.cursor.x << "," << c.cursor.y;
    if (!heard) continue;
    EXPECT_EQ(e.kind, win::EventKind::MouseMove);
    EXPECT_EQ(e.window, id);
    EXPECT_EQ(e.x, c.client.x);
    EXPECT_EQ(e.y, c.client.y);
    // One move makes one event, and an empty queue here keeps the next case from reading a
    // leftover.
    EXPECT_FALSE(win::PeekEvent(&e));
  }
}

}  // namespace
