// Process-wide display values: the window size, the 16:9 viewport inside it,
// the render size with its power-of-two sizes, the back-buffer size, the
// conversion of 2D points from the layout to pixels, the list of window sizes
// offered to the player, the text language and the ranking notice.
//
// 2D positions are given in a 480 x 270 virtual screen, in a 960 x 540 layout
// while the high-resolution layout is pushed, or in window pixels while the
// graphics kernel's pixel-coordinate flag is set.
#pragma once

#include <cstdint>

// ---- window, viewport, render and back-buffer sizes --------------------------

int32_t GetWindowWidth();
int32_t GetWindowHeight();
void SetWindowWidth(int32_t width);
void SetWindowHeight(int32_t height);

int32_t GetViewportWidth();
int32_t GetViewportHeight();
void GetViewportRect(int32_t* x, int32_t* y, int32_t* right, int32_t* bottom);
// False when the viewport is the whole window; else true with its origin.
bool GetViewportOffset(int32_t* x, int32_t* y);

// The render size: the 3D area, set from the viewport size.
int32_t GetScreenWidth();
int32_t GetScreenHeight();
// Store the render size and its power-of-two size; return the latter.
int32_t SetScreenWidth(int32_t width);
int32_t SetScreenHeight(int32_t height);
int32_t GetScreenWidthPow2();

int32_t GetBackBufferWidth();
int32_t GetBackBufferHeight();
void SetBackBufferWidth(int32_t width);
void SetBackBufferHeight(int32_t height);

float GetVirtualWidth();   // 480
float GetVirtualHeight();  // 270

// The viewport from the window size: the window's full width and 9/16 of it
// in height, centred, when the window is that tall or taller; otherwise (a
// window wider than 16:9) the whole window.
void UpdateViewport();
// Window size from the settings (1600 x 900 when either stored value is
// below 1), then the viewport and the render size from it.
void ApplyWindowSize();

// 128, 256, ... 8192: the first that is at least the size; a size of 8192 or
// more is its own result.
int32_t PowerOfTwoAtLeast128(int32_t size);
// 1 for v <= 1, else the smallest power of two that is at least v (0 when none
// fits 32 bits).
uint32_t NextPowerOfTwo(uint32_t v);

// ---- 2D layout ---------------------------------------------------------------

// Converts a point in place from layout units to pixels of the render area.
void ScalePoint(float* x, float* y);
// round(render height / 0.5625): the width of a 16:9 area of the render
// height. Stored and returned.
int32_t CalcWideWidth();

// The layout stack: a push sets a new top entry (up to 128 deep, more pushes
// are ignored), a pop clears it (nothing at depth 0).
void PushHiResLayout();
void PopHiResLayout();
bool IsHiResLayout();

// The graphics kernel's pixel-coordinate flag; false while no flag is bound.
bool IsPixelCoordMode();
// The kernel binds its flag word when it is made (null unbinds it).
void BindPixelCoordFlag(const uint32_t* flag);

// The integer part of 2 x value in single precision (INT32_MIN when it does
// not fit, as the processor's conversion gives); and 2 x value. Convert
// 480-wide coordinates to the 960-wide layout.
int32_t DoubleInt(int32_t value);
float DoubleFloat(float value);

// ---- window sizes offered to the player ----------------------------------------

uint32_t GetDisplayModeCount();
// Nothing is written for an index out of range.
void GetDisplayMode(uint32_t index, uint32_t* width, uint32_t* height);
// Appends the size unless it exceeds the maximum in either direction or is
// listed already.
void AddDisplayMode(uint32_t width, uint32_t height, uint32_t max_width, uint32_t max_height);
// Adds the standard sizes and every mode of the display, up to the largest,
// to the list (without emptying it), then sorts it by width.
void RefreshDisplayModes();
// The widest display mode (the first of equal widths) and its height. False
// when the display reports no mode, or the widest has no positive size.
bool GetDesktopMaxSize(int32_t* width, int32_t* height);
// Empties the list; for tests, which build it more than once per process.
void ClearDisplayModes();

// ---- language ------------------------------------------------------------------

// The language word: 0 Japanese (folder "ja"), 1 English (folder "en").
void SetLanguage(uint32_t language);
bool IsJapanese();
bool IsEnglish();

// ---- ranking notice --------------------------------------------------------------
// Handed from the leaderboards to the memory menu: a new global rank and score.

uint8_t GetRankingNoticeFlag();
void SetRankingNoticeFlag(uint8_t flag);
int32_t GetRankingNoticeRank();
void SetRankingNoticeRank(int32_t rank);
int32_t GetRankingNoticeScore();
void SetRankingNoticeScore(int32_t score);
int32_t GetRankingNoticeDifficulty();
void SetRankingNoticeDifficulty(int32_t difficulty);
// Flag, rank and score to 0; the difficulty stays.
void ClearRankingNotice();
bool IsLeaderboardReady();
