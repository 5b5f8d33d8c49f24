// The nine-slice frame of the in-game HUD panels and the puzzle screen, cut
// from the window frame sheet "system/if_win.itp".
#pragma once

#include <cstdint>

class GameMain;

// Kind 1: 16-texel corners from the sheet's (96, 16)-(144, 64); any other
// kind 32-texel corners from (0, 0)-(96, 96). Corners shrink to half the
// rectangle; a rectangle given right to left or bottom to top is drawn
// mirrored on that axis. Nothing is drawn without the sheet.
void DrawHudFrame(GameMain* scene, int32_t kind, int32_t x0, int32_t y0, int32_t x1, int32_t y1, float alpha,
                  uint32_t colour);
