/*
 * Holds process-wide size, layout, language and ranking values in file-local objects behind free
 * functions. The sizes form a chain: the window size is stored first, UpdateViewport fits a 16:9
 * area into it, and the viewport size then becomes the render size that ScalePoint and
 * CalcWideWidth read. ApplyWindowSize runs that chain in order, while SetWindowWidth or
 * SetWindowHeight alone leaves the viewport and render size as they were. The list of display
 * modes is separate state, built by RefreshDisplayModes.
 */
#include "shell/display.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>
#include <vector>

#include "game/records/leaderboards.h"
#include "platform/window/window.h"
#include "shell/system_data.h"

namespace {

constexpr int32_t kFallbackWindowWidth = 1600;
constexpr int32_t kFallbackWindowHeight = 900;
constexpr int32_t kFallbackDesktopWidth = 1920;
constexpr int32_t kFallbackDesktopHeight = 1080;
constexpr uint32_t kLayoutDepth = 128;

struct Viewport {
  int32_t x, y, right, bottom, width, height;
};

struct DisplayValues {
  int32_t window_width, window_height;
  Viewport viewport;
  int32_t render_width, render_height;
  int32_t render_width_pow2, render_height_pow2;
  int32_t back_buffer_width, back_buffer_height;
  int32_t wide_width;
  uint32_t layout_depth;
  // One entry more than the depth limit, because pushes write entries 1 to 128.
  uint32_t layout[kLayoutDepth + 1];  // entry 0 stays 0: no layout pushed
  uint32_t language;
};

struct RankingNotice {
  uint8_t flag;
  int32_t rank, score, difficulty;
};

// Zero-filled at start: sizes are 0 until set, the layout stack is empty, and language 0 reads as
// Japanese.
DisplayValues g_display{};
RankingNotice g_notice{};
const uint32_t* g_pixel_flag = nullptr;

std::vector<std::pair<uint32_t, uint32_t>>& Modes() {
  // Built on the first call, so the list exists whenever a caller first needs it, whatever the
  // order of static initialisation.
  static std::vector<std::pair<uint32_t, uint32_t>> modes;
  return modes;
}

// The first display mode of the largest width, and its height.
bool WidestMode(int32_t* width, int32_t* height) {
  int w = 0, h = 0;
  int best_w = 0, best_h = 0;
  bool found = false;
  for (int i = 0; platform::window::GetDisplayMode(i, &w, &h); ++i) {
    // The strict comparison keeps the first of equal widths: 1920 x 1080 followed by 1920 x 1200
    // gives a height of 1080. The found flag lets the first mode in whatever its width, so the
    // check after the loop judges a real mode.
    if (!found || w > best_w) {
      best_w = w;
      best_h = h;
      found = true;
    }
  }
  // The outputs are written only on success. RefreshDisplayModes relies on this to keep its preset
  // fallback size.
  if (!found || best_w < 1 || best_h < 1) return false;
  *width = best_w;
  *height = best_h;
  return true;
}

}  // namespace

int32_t GetWindowWidth() { return g_display.window_width; }
int32_t GetWindowHeight() { return g_display.window_height; }
void SetWindowWidth(int32_t width) { g_display.window_width = width; }
void SetWindowHeight(int32_t height) { g_display.window_height = height; }

int32_t GetViewportWidth() { return g_display.viewport.width; }
int32_t GetViewportHeight() { return g_display.viewport.height; }

void GetViewportRect(int32_t* x, int32_t* y, int32_t* right, int32_t* bottom) {
  *x = g_display.viewport.x;
  *y = g_display.viewport.y;
  *right = g_display.viewport.right;
  *bottom = g_display.viewport.bottom;
}

bool GetViewportOffset(int32_t* x, int32_t* y) {
  // On this path x and y are left unwritten, so the caller must test the result before using them.
  if (g_display.viewport.width == g_display.window_width && g_display.viewport.height == g_display.window_height)
    return false;
  *x = g_display.viewport.x;
  *y = g_display.viewport.y;
  return true;
}

int32_t GetScreenWidth() { return g_display.render_width; }
int32_t GetScreenHeight() { return g_display.render_height; }

// Stores the size and its power-of-two size together. Writing render_width directly would leave
// the two out of step.
int32_t SetScreenWidth(int32_t width) {
  g_display.render_width = width;
  g_display.render_width_pow2 = PowerOfTwoAtLeast128(width);
  return g_display.render_width_pow2;
}

int32_t SetScreenHeight(int32_t height) {
  g_display.render_height = height;
  g_display.render_height_pow2 = PowerOfTwoAtLeast128(height);
  return g_display.render_height_pow2;
}

int32_t GetScreenWidthPow2() { return g_display.render_width_pow2; }

int32_t GetBackBufferWidth() { return g_display.back_buffer_width; }
int32_t GetBackBufferHeight() { return g_display.back_buffer_height; }
void SetBackBufferWidth(int32_t width) { g_display.back_buffer_width = width; }
void SetBackBufferHeight(int32_t height) { g_display.back_buffer_height = height; }

float GetVirtualWidth() { return 480.0f; }
float GetVirtualHeight() { return 270.0f; }

void UpdateViewport() {
  // Sizes come from the settings file: 64-bit sums never overflow.
  const int64_t w = g_display.window_width;
  const int64_t h = g_display.window_height;
  // Integer division rounds down: 1366 x 768 gives 12294 / 16 = 768, which still fits and fills
  // the window.
  const int64_t h16x9 = w * 9 / 16;
  Viewport& v = g_display.viewport;
  v.x = 0;
  v.width = v.right = g_display.window_width;
  // A 1600 x 1200 window gives h16x9 = 900, so y = 150, height = 900 and bottom = 1050. A 2560 x
  // 1080 window would need 1440 rows and takes the other branch. The right and bottom edges are
  // one past the last pixel.
  if (h16x9 <= h) {
    v.y = static_cast<int32_t>((h - h16x9) / 2);
    v.height = static_cast<int32_t>(h16x9);
    v.bottom = static_cast<int32_t>((h - h16x9) / 2 + h16x9);
  } else {
    v.y = 0;
    v.height = v.bottom = g_display.window_height;
  }
}

void ApplyWindowSize() {
  const SystemData& data = GetSystemData();
  int32_t width = data.Int32(kSysWindowWidth);
  int32_t height = data.Int32(kSysWindowHeight);
  // One bad value replaces both, so a stored 1280 x 0 becomes 1600 x 900 and never a mix of the
  // two sizes.
  if (width < 1 || height < 1) {
    width = kFallbackWindowWidth;
    height = kFallbackWindowHeight;
  }
  SetWindowWidth(width);
  SetWindowHeight(height);
  UpdateViewport();
  // The render size follows the viewport, not the window: a 1600 x 1200 window gives 1600 x 900,
  // with power-of-two sizes 2048 and 1024.
  SetScreenWidth(GetViewportWidth());
  SetScreenHeight(GetViewportHeight());
}

int32_t PowerOfTwoAtLeast128(int32_t size) {
  for (int32_t p = 128; p <= 8192; p *= 2)
    if (p >= size) return p;
  return size;
}

uint32_t NextPowerOfTwo(uint32_t v) {
  if (v <= 1) return 1;
  // Without this test the loop would not end: p would shift out to 0 and stay below v.
  if (v > 0x80000000u) return 0;
  uint32_t p = 1;
  while (p < v) p <<= 1;
  return p;
}

// Scales y by the width of a 16:9 area of the render height, so both axes keep the same scale at
// 16:9. With a 1600 x 900 render size, (240, 135) in the virtual screen and (480, 270) in the
// high-resolution layout both become (800, 450).
void ScalePoint(float* x, float* y) {
  const float render_width = static_cast<float>(g_display.render_width);
  // Tested before pixel mode, so a pushed layout scales the point even while the pixel-coordinate
  // flag is set.
  if (IsHiResLayout()) {
    *x *= render_width / 960.0f;
    *y *= static_cast<float>(g_display.render_height) / 0.5625f / 960.0f;
    return;
  }
  if (IsPixelCoordMode()) return;
  *x *= render_width / 480.0f;
  *y *= static_cast<float>(CalcWideWidth()) / 480.0f;
}

int32_t CalcWideWidth() {
  // The default rounding mode rounds half to even.
  g_display.wide_width = static_cast<int32_t>(std::lrintf(static_cast<float>(g_display.render_height) / 0.5625f));
  return g_display.wide_width;
}

void PushHiResLayout() {
  if (g_display.layout_depth >= kLayoutDepth) return;
  // The depth goes up before the write, so entry 0 is never set and IsHiResLayout reads false on
  // an empty stack without a special case.
  g_display.layout[++g_display.layout_depth] = 1;
}

void PopHiResLayout() {
  // The depth is unsigned, so going below 0 would wrap and index far outside the array.
  if (g_display.layout_depth == 0) return;
  g_display.layout[g_display.layout_depth--] = 0;
}

bool IsHiResLayout() { return g_display.layout[g_display.layout_depth] != 0; }

bool IsPixelCoordMode() { return g_pixel_flag != nullptr && *g_pixel_flag != 0; }

// Keeps the address and reads the word at each test, so the word must outlive the binding.
void BindPixelCoordFlag(const uint32_t* flag) { g_pixel_flag = flag; }

int32_t DoubleInt(int32_t value) {
  const float doubled = 2.0f * static_cast<float>(value);
  // Checked before the cast, since converting a float outside the int32_t range is undefined.
  // 1073741824 doubles to 2147483648 and gives INT32_MIN; -1073741824 doubles to exactly the
  // lowest value and passes.
  if (!(doubled >= -2147483648.0f && doubled < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(doubled);
}

float DoubleFloat(float value) { return 2.0f * value; }

uint32_t GetDisplayModeCount() { return static_cast<uint32_t>(Modes().size()); }

void GetDisplayMode(uint32_t index, uint32_t* width, uint32_t* height) {
  if (index >= Modes().size()) return;
  *width = Modes()[index].first;
  *height = Modes()[index].second;
}

void AddDisplayMode(uint32_t width, uint32_t height, uint32_t max_width, uint32_t max_height) {
  if (width > max_width || height > max_height) return;
  const std::pair<uint32_t, uint32_t> mode{width, height};
  if (std::find(Modes().begin(), Modes().end(), mode) != Modes().end()) return;
  Modes().push_back(mode);
}

void RefreshDisplayModes() {
  int32_t max_w = kFallbackDesktopWidth, max_h = kFallbackDesktopHeight;
  // The result can be ignored because the fallback maximum stays in place on failure.
  WidestMode(&max_w, &max_h);
  const uint32_t mw = static_cast<uint32_t>(max_w), mh = static_cast<uint32_t>(max_h);
  static constexpr uint32_t kStandard[][2] = {{640, 480}, {800, 600}, {960, 540}, {1280, 720}, {1600, 900}};
  for (const auto& size : kStandard) AddDisplayMode(size[0], size[1], mw, mh);
  int w = 0, h = 0;
  for (int i = 0; platform::window::GetDisplayMode(i, &w, &h); ++i)
    AddDisplayMode(static_cast<uint32_t>(w), static_cast<uint32_t>(h), mw, mh);
  // The stable sort leaves equal widths in the order they were added, so a standard size stays
  // ahead of display modes of its width that were added after it.
  std::stable_sort(Modes().begin(), Modes().end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

bool GetDesktopMaxSize(int32_t* width, int32_t* height) { return WidestMode(width, height); }

void ClearDisplayModes() { Modes().clear(); }

// Any word is stored as given; with a value other than 0 or 1, both language tests are false.
void SetLanguage(uint32_t language) { g_display.language = language; }
bool IsJapanese() { return g_display.language == 0; }
bool IsEnglish() { return g_display.language == 1; }

uint8_t GetRankingNoticeFlag() { return g_notice.flag; }
void SetRankingNoticeFlag(uint8_t flag) { g_notice.flag = flag; }
int32_t GetRankingNoticeRank() { return g_notice.rank; }
void SetRankingNoticeRank(int32_t rank) { g_notice.rank = rank; }
int32_t GetRankingNoticeScore() { return g_notice.score; }
void SetRankingNoticeScore(int32_t score) { g_notice.score = score; }
int32_t GetRankingNoticeDifficulty() { return g_notice.difficulty; }
void SetRankingNoticeDifficulty(int32_t difficulty) { g_notice.difficulty = difficulty; }

void ClearRankingNotice() {
  g_notice.flag = 0;
  g_notice.rank = 0;
  g_notice.score = 0;
}

bool IsLeaderboardReady() { return CLeaderboards::IsReady(); }
