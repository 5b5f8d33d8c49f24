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
