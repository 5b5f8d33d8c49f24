#include <gtest/gtest.h>

#include "platform/window/window.h"

TEST(PlatformWindow, HeadlessDisplayModes) {
  int w = -1, h = -1;
  ASSERT_TRUE(platform::window::GetDisplayMode(0, &w, &h)) << "one mode by default";
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);
  EXPECT_FALSE(platform::window::GetDisplayMode(1, &w, &h));
  EXPECT_FALSE(platform::window::GetDisplayMode(-1, &w, &h));

  platform::window::SetHeadlessDisplayModes({{800, 600}, {1366, 768}});
  ASSERT_TRUE(platform::window::GetDisplayMode(1, &w, &h));
  EXPECT_EQ(w, 1366);
  EXPECT_EQ(h, 768);
  w = h = -1;
  EXPECT_FALSE(platform::window::GetDisplayMode(2, &w, &h));
  EXPECT_EQ(w, -1) << "nothing written past the end";
  platform::window::SetHeadlessDisplayModes({{1920, 1080}});
}

TEST(PlatformWindow, HeadlessWindowEvents) {
  namespace win = platform::window;
  win::ResetHeadless();
  win::Event e{};
  ASSERT_TRUE(win::PollEvent(&e)) << "shown with the focus";
  EXPECT_EQ(e.kind, win::Event::Kind::kActivate);
  EXPECT_TRUE(e.active);
  EXPECT_FALSE(win::PollEvent(&e));

  win::SetHeadlessFocus(true);
  EXPECT_FALSE(win::PollEvent(&e)) << "keeping the focus is no event";
  win::SetHeadlessFocus(false);
  win::SetHeadlessCursorPos(-2, 7);
  ASSERT_TRUE(win::PollEvent(&e));
  EXPECT_EQ(e.kind, win::Event::Kind::kActivate);
  EXPECT_FALSE(e.active);
  ASSERT_TRUE(win::PollEvent(&e));
  EXPECT_EQ(e.kind, win::Event::Kind::kMouseMove);
  EXPECT_EQ(e.x, -2);
  EXPECT_EQ(e.y, 7);
  int x = 0, y = 0, w = 0, h = 0;
  win::GetCursorPos(&x, &y);
  win::GetClientSize(&w, &h);
  EXPECT_EQ(x, -2);
  EXPECT_EQ(w, 1600);
  EXPECT_EQ(h, 900);
  win::SetHeadlessClientSize(640, 360);
  win::GetClientSize(&w, &h);
  EXPECT_EQ(w, 640);

  win::ResetHeadless();
  win::GetCursorPos(&x, &y);
  win::GetClientSize(&w, &h);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(w, 1600);
  ASSERT_TRUE(win::PollEvent(&e));
  EXPECT_TRUE(e.active);
  EXPECT_FALSE(win::PollEvent(&e));
}
