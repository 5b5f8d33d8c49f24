// One rectangle of a 2D rectangle list: the two corners (top left, bottom
// right) with texels of the bound sheet, one colour, alpha and depth. The
// HUD drawers build their sheet lists from these.
#pragma once

#include <cstdint>

#include "graphics/texture/draw_2d.h"

inline void SetHudRect(SpriteVertex* pair, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                       float v1, uint32_t rgb, uint8_t alpha, float depth = 0.0f) {
  const auto r = static_cast<uint8_t>(rgb >> 16), g = static_cast<uint8_t>(rgb >> 8), b = static_cast<uint8_t>(rgb);
  pair[0] = SpriteVertex{u0, v0, r, g, b, alpha, x0, y0, DepthField(depth), 0};
  pair[1] = SpriteVertex{u1, v1, r, g, b, alpha, x1, y1, DepthField(depth), 0};
}
