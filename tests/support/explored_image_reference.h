// The explored-area image built the plain way: every pixel reads its own
// bit, with no row copies and no runs. The tests hold the engine's build to
// it and the benchmark measures the engine's build against it.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/table/number.h"
#include "game/maps/explored_map_image.h"

// Samples the grid at n by n points, marks the edges of the explored area, then adds grid lines on
// a world map. Rows are 512 bytes apart whatever n is, so n must not exceed 512. A null grid
// leaves the image all zero.
inline void BuildExploredMapImagePlain(uint8_t* image, const uint8_t* bits, const ExploreRegion* grid,
                                       const ExploredImageRequest& r) {
  std::memset(image, 0, size_t{512} * 512);
  if (grid == nullptr) return;
  const int32_t n = r.n;
  const float cx = static_cast<float>(r.x + 2 * r.offsetX), cy = static_cast<float>(r.y + 2 * r.offsetY);
  // The view spans 4 * a units, scaled by 0.16 to cells: x = 100, a = 50 and no offset give 0 to
  // 32.
  float left = (cx - 2.0f * static_cast<float>(r.a)) * 0.16f, right = (cx + 2.0f * static_cast<float>(r.a)) * 0.16f;
  float top = (cy - 2.0f * static_cast<float>(r.b)) * 0.16f, bottom = (cy + 2.0f * static_cast<float>(r.b)) * 0.16f;
  float sx = 0, sy = 0;
  if (grid->worldMap) {
    sx = static_cast<float>(grid->width / 2);
    sy = static_cast<float>(grid->height / 2);
  } else {
    // Dividing by 6.25 is the same scale as 0.16; a left edge of -100 shifts the view by +16
    // cells.
    sx = -static_cast<float>(RoundToInt(static_cast<float>(r.leftEdge) / 6.25f));
    sy = -static_cast<float>(RoundToInt(static_cast<float>(r.topEdge) / 6.25f));
  }
  left += sx, right += sx, top += sy, bottom += sy;
  const float dx = (right - left) / static_cast<float>(n), dy = (bottom - top) / static_cast<float>(n);
  const auto inside = [&](int32_t i, int32_t j, int32_t* c, int32_t* row) {
    const float x = left + dx * static_cast<float>(i), y = top + dy * static_cast<float>(j);
    // Checked before the casts, so truncation always rounds down a non-negative value.
    if (!(x >= 0.0f && x < static_cast<float>(grid->width) && y >= 0.5f && y < static_cast<float>(grid->height)))
      return false;
    *c = static_cast<int32_t>(x);
    *row = static_cast<int32_t>(y);
    return true;
  };
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t i = 0; i < n; ++i) {
      int32_t c = 0, row = 0;
      if (!inside(i, j, &c, &row)) continue;
      // Bit rows run opposite to image rows: in a 32 by 32 grid, row 0 and column 5 read bit start
      // + 31 * 32 + 5.
      const int64_t bit = grid->start + int64_t{grid->height - 1 - row} * grid->width + c;
      image[j * 512 + i] = ExploredBit(bits, bit) ? 1 : 0;
    }
  }
  // Outside the n by n square it yields 255, which matches neither 0 nor 1, so edges never spread
  // past it.
  const auto v = [&](int32_t i, int32_t j) { return i < n && j < n ? image[j * 512 + i] : 255; };
  // Works in place, so scan order matters: a pixel already turned to 2 is skipped when reached.
  // Taken along one row alone, 0 0 1 becomes 2 2 1, 1 0 0 becomes 1 2 0, and 1 1 0 0 becomes 1 1 2
  // 2.
  for (int32_t j = 0; j + 1 < n; ++j) {
    for (int32_t i = 0; i + 1 < n; ++i) {
      uint8_t& p = image[j * 512 + i];
      if (p == 0) {
        if (v(i + 1, j) == 1 || v(i + 2, j) == 1 || v(i, j + 1) == 1 || v(i, j + 2) == 1) p = 2;
      } else if (p == 1) {
        if (v(i + 1, j) == 0) image[j * 512 + i + 1] = 2;
        else if (v(i + 2, j) == 0) image[j * 512 + i + 2] = 2;
        if (v(i, j + 1) == 0) image[(j + 1) * 512 + i] = 2;
        else if (v(i, j + 2) == 0) image[(j + 2) * 512 + i] = 2;
      }
    }
  }
  if (!grid->worldMap) return;
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t i = 0; i < n; ++i) {
      int32_t c = 0, row = 0;
      // Adding 3 keeps the state under the line: 0, 1, 2 become 3, 4, 5. It must follow the edge
      // pass, which compares with 0 and 1.
      if (inside(i, j, &c, &row) && row % 16 == 0) image[j * 512 + i] += 3;
    }
  }
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t i = 0; i < n; ++i) {
      int32_t c = 0, row = 0;
      // The test below 3 keeps crossings from being raised twice.
      if (inside(i, j, &c, &row) && c % 16 == 0 && image[j * 512 + i] < 3) image[j * 512 + i] += 3;
    }
  }
}
