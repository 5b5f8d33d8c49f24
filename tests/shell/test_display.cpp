/*
 * Checks the display functions: fitting a 16:9 viewport into the window, deriving the render size
 * from the stored window size, rounding to powers of two, scaling points by layout and listing
 * display modes. The sizes live in state behind setters and getters, so a test stores its inputs,
 * calls the function that derives the result, such as UpdateViewport or ApplyWindowSize, and reads
 * it back through the getters. Most tests loop over a table of cases and stream the input into the
 * message, so a failure names its row.
 */
#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <vector>

#include "platform/window/window.h"
#include "shell/display.h"
#include "shell/system_data.h"
#include "tests/support/shell_fixture.h"

namespace {

using DisplayTest = ShellTest;

void SetRenderSize(int32_t width, int32_t height) {
  SetScreenWidth(width);
  SetScreenHeight(height);
}

TEST_F(DisplayTest, ViewportIsTheWidest16By9AreaCentred) {
  struct Case {
    int32_t w, h;
    int32_t x, y, right, bottom, vw, vh;
    // The expected return of GetViewportOffset. It is true whenever the window is taller than the
    // viewport, even if the offset rounds to nothing: 901 - 900 leaves one line, and half of it is
    // 0.
    bool offset;
  };
  // The height is width x 9 / 16, and the spare lines are split above and below: 1600 x 1200 gives
  // 900, so y = (1200 - 900) / 2 = 150 and bottom = 1050.
  const Case cases[] = {
      {1600, 900, 0, 0, 1600, 900, 1600, 900, false},
      {1600, 1200, 0, 150, 1600, 1050, 1600, 900, true},
      {1280, 800, 0, 40, 1280, 760, 1280, 720, true},
      {2560, 1080, 0, 0, 2560, 1080, 2560, 1080, false},  // wider than 16:9: no pillarbox
      {1601, 901, 0, 0, 1601, 900, 1601, 900, true},      // 1601 x 9 / 16 = 900 by integer division
  };
  for (const Case& c : cases) {
    SetWindowWidth(c.w);
    SetWindowHeight(c.h);
    UpdateViewport();
    // No case expects -1, so an output that was never written shows up as a failure.
    int32_t x = -1, y = -1, right = -1, bottom = -1;
    GetViewportRect(&x, &y, &right, &bottom);
    EXPECT_EQ(x, c.x) << c.w << " x " << c.h;
    EXPECT_EQ(y, c.y) << c.w << " x " << c.h;
    EXPECT_EQ(right, c.right) << c.w << " x " << c.h;
    EXPECT_EQ(bottom, c.bottom) << c.w << " x " << c.h;
    EXPECT_EQ(GetViewportWidth(), c.vw) << c.w << " x " << c.h;
    EXPECT_EQ(GetViewportHeight(), c.vh) << c.w << " x " << c.h;
    int32_t ox = -1, oy = -1;
    EXPECT_EQ(GetViewportOffset(&ox, &oy), c.offset) << c.w << " x " << c.h;
    if (c.offset) {
      EXPECT_EQ(oy, c.y);
    }
  }
}

// One bad dimension replaces both: -5 x 900 becomes 1600 x 900. The render height follows the
// width at 16:9 and not the window height, so a 1600 x 1200 window still renders at 1600 x 900.
TEST_F(DisplayTest, StoredWindowSizeBelowOneFallsBackTo1600By900) {
  struct Case {
    int32_t stored_w, stored_h, w, h, screen_w, screen_h, pow2_w, pow2_h;
  };
  const Case cases[] = {
      {0, 0, 1600, 900, 1600, 900, 2048, 1024},
      {-5, 900, 1600, 900, 1600, 900, 2048, 1024},
      {1280, 0, 1600, 900, 1600, 900, 2048, 1024},
      {1280, 720, 1280, 720, 1280, 720, 2048, 1024},
      {1600, 1200, 1600, 1200, 1600, 900, 2048, 1024},
      // INT32_MAX x 9 / 16 without overflowing.
      {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, 1207959551, INT32_MAX, 1207959551},
  };
  for (const Case& c : cases) {
    GetSystemData().SetInt32(kSysWindowWidth, c.stored_w);
    GetSystemData().SetInt32(kSysWindowHeight, c.stored_h);
    ApplyWindowSize();
    // Writes the current height back unchanged, just to obtain the return value, which is the
    // height rounded up to a power of two.
    const int32_t pow2_h = SetScreenHeight(GetScreenHeight());
    EXPECT_EQ(GetWindowWidth(), c.w) << c.stored_w << " x " << c.stored_h;
    EXPECT_EQ(GetWindowHeight(), c.h) << c.stored_w << " x " << c.stored_h;
    EXPECT_EQ(GetScreenWidth(), c.screen_w) << c.stored_w << " x " << c.stored_h;
    EXPECT_EQ(GetScreenHeight(), c.screen_h) << c.stored_w << " x " << c.stored_h;
    EXPECT_EQ(GetScreenWidthPow2(), c.pow2_w) << c.stored_w << " x " << c.stored_h;
    EXPECT_EQ(pow2_h, c.pow2_h) << c.stored_w << " x " << c.stored_h;
    EXPECT_EQ(GetSystemData().Int32(kSysWindowWidth), c.stored_w) << "the stored size is left as it is";
  }
}

TEST_F(DisplayTest, PowersOfTwo) {
  // Sizes round up to a power of two but to no less than 128, which also covers zero and negative
  // input. 10000 comes back as it is instead of growing to 16384.
  const std::pair<int32_t, int32_t> at_least_128[] = {
      {1600, 2048}, {100, 128}, {10000, 10000}, {0, 128}, {-4, 128}, {128, 128}, {129, 256}, {8192, 8192}, {8191, 8192},
  };
  for (const auto& [size, pow2] : at_least_128) EXPECT_EQ(SetScreenWidth(size), pow2) << size;
  // Zero gives 1, and exact powers stay. Above 0x80000000 the next power would be 2^32, which does
  // not fit in 32 bits, so the result is 0.
  const std::pair<uint32_t, uint32_t> next[] = {
      {0, 1}, {1, 1}, {2, 2}, {3, 4}, {1025, 2048}, {0x80000000u, 0x80000000u}, {0x80000001u, 0},
  };
  for (const auto& [v, pow2] : next) EXPECT_EQ(NextPowerOfTwo(v), pow2) << v;
}

TEST_F(DisplayTest, ScalePointByLayout) {
  SetRenderSize(1600, 900);
  // The normal layout is 480 x 270, so its far corner lands on the far corner of the render area.
  float x = 480.0f, y = 270.0f;
  ScalePoint(&x, &y);
  EXPECT_FLOAT_EQ(x, 1600.0f);
  EXPECT_FLOAT_EQ(y, 900.0f);
  EXPECT_EQ(CalcWideWidth(), 1600);

  // The pushed layout is 960 x 540, so a coordinate twice as large reaches the same corner.
  PushHiResLayout();
  x = 960.0f, y = 540.0f;
  ScalePoint(&x, &y);
  EXPECT_FLOAT_EQ(x, 1600.0f);
  EXPECT_FLOAT_EQ(y, 900.0f);

  // Pixel coordinates stay as they are, unless the high-resolution layout
  // is pushed.
  uint32_t pixel_flag = 1;
  BindPixelCoordFlag(&pixel_flag);
  EXPECT_TRUE(IsPixelCoordMode());
  x = 960.0f, y = 540.0f;
  ScalePoint(&x, &y);
  EXPECT_FLOAT_EQ(x, 1600.0f);
  PopHiResLayout();
  x = 123.0f, y = 45.0f;
  ScalePoint(&x, &y);
  EXPECT_EQ(x, 123.0f);
  EXPECT_EQ(y, 45.0f);
  // Unbinding ends the mode, and it happens before pixel_flag, a local, goes out of scope.
  BindPixelCoordFlag(nullptr);
  EXPECT_FALSE(IsPixelCoordMode());

  // The height scales by the 16:9 width of the render height.
  SetRenderSize(1280, 800);
  // 800 x 16 / 9 is 1422 in whole numbers, so y scales by 1422 / 480 while x scales by 1280 / 480.
  x = 240.0f, y = 135.0f;
  ScalePoint(&x, &y);
  EXPECT_FLOAT_EQ(x, 640.0f);
  EXPECT_FLOAT_EQ(y, 135.0f * 1422.0f / 480.0f);
}

TEST_F(DisplayTest, LayoutStackHolds128Levels) {
  EXPECT_FALSE(IsHiResLayout());
  PopHiResLayout();  // at depth 0: nothing
  PushHiResLayout();
  EXPECT_TRUE(IsHiResLayout());
  PopHiResLayout();
  EXPECT_FALSE(IsHiResLayout());

  for (int i = 0; i < 129; ++i) PushHiResLayout();  // the 129th does nothing
  // 128 levels less 127 leaves one, so the next pop must empty the stack. Had the 129th push
  // counted, the layout would still be high-resolution after it.
  for (int i = 0; i < 127; ++i) PopHiResLayout();
  EXPECT_TRUE(IsHiResLayout());
  PopHiResLayout();
  EXPECT_FALSE(IsHiResLayout());
}

TEST_F(DisplayTest, WindowSizeListUpToTheWidestMode) {
  using Modes = std::vector<std::pair<int, int>>;
  struct Case {
    Modes display;
    std::vector<std::pair<uint32_t, uint32_t>> list;
  };
  // Common sizes are merged with the reported modes, sorted by width and cut at the maximum. With
  // 1366 x 768 as the widest, 1600 x 900 drops out; with 2560 x 1440 found first, 2560 x 1600 is
  // too tall.
  const Case cases[] = {
      // No mode reported: up to 1920 x 1080.
      {{}, {{640, 480}, {800, 600}, {960, 540}, {1280, 720}, {1600, 900}}},
      {{{1366, 768}, {1024, 768}, {1366, 768}, {800, 600}},
       {{640, 480}, {800, 600}, {960, 540}, {1024, 768}, {1280, 720}, {1366, 768}}},
      // Equal widths keep their order; the first of the widest sets the maximum.
      {{{1920, 1080}, {1280, 1024}, {1920, 1200}, {2560, 1440}, {2560, 1600}},
       {{640, 480}, {800, 600}, {960, 540}, {1280, 720}, {1280, 1024}, {1600, 900}, {1920, 1080}, {1920, 1200},
        {2560, 1440}}},
  };
  for (const Case& c : cases) {
    ClearDisplayModes();
    platform::window::SetHeadlessDisplayModes(c.display);
    RefreshDisplayModes();
    RefreshDisplayModes();  // adds nothing twice
    std::vector<std::pair<uint32_t, uint32_t>> list;
    for (uint32_t i = 0; i < GetDisplayModeCount(); ++i) {
      uint32_t w = 0, h = 0;
      GetDisplayMode(i, &w, &h);
      list.emplace_back(w, h);
    }
    EXPECT_EQ(list, c.list) << c.display.size() << " modes";
  }
  uint32_t w = 7, h = 7;
  GetDisplayMode(GetDisplayModeCount(), &w, &h);
  EXPECT_EQ(w, 7u) << "nothing written past the end";
}

TEST_F(DisplayTest, DesktopMaxSize) {
  struct Case {
    std::vector<std::pair<int, int>> display;
    bool found;
    int32_t w, h;
  };
  // The height comes from the widest mode, not from the tallest: 1280 x 1440 does not raise 1200
  // to 1440. A mode with a zero side does not count, and on failure the outputs keep their -1.
  const Case cases[] = {
      {{{1920, 1080}}, true, 1920, 1080},
      {{{1920, 1200}, {1920, 1080}, {1280, 1440}}, true, 1920, 1200},
      {{}, false, -1, -1},
      {{{0, 0}}, false, -1, -1},
      {{{1920, 0}}, false, -1, -1},
  };
  for (const Case& c : cases) {
    platform::window::SetHeadlessDisplayModes(c.display);
    int32_t w = -1, h = -1;
    EXPECT_EQ(GetDesktopMaxSize(&w, &h), c.found) << c.display.size();
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
  }
}

TEST_F(DisplayTest, SmallValues) {
  EXPECT_EQ(GetVirtualWidth(), 480.0f);
  EXPECT_EQ(GetVirtualHeight(), 270.0f);
  EXPECT_EQ(DoubleInt(3), 6);
  EXPECT_EQ(DoubleInt(-7), -14);
  // 16777217 is 2^24 + 1, which a float cannot hold; it rounds to 16777216 before doubling.
  EXPECT_EQ(DoubleInt(16777217), 33554432) << "single precision";
  EXPECT_EQ(DoubleInt(1 << 30), INT32_MIN) << "out of range";
  EXPECT_EQ(DoubleFloat(1.25f), 2.5f);

  SetRankingNoticeFlag(1);
  SetRankingNoticeRank(12);
  SetRankingNoticeScore(3456);
  SetRankingNoticeDifficulty(3);
  ClearRankingNotice();
  EXPECT_EQ(GetRankingNoticeFlag(), 0);
  EXPECT_EQ(GetRankingNoticeRank(), 0);
  EXPECT_EQ(GetRankingNoticeScore(), 0);
  EXPECT_EQ(GetRankingNoticeDifficulty(), 3) << "the difficulty stays";
  EXPECT_FALSE(IsLeaderboardReady());
}

}  // namespace
