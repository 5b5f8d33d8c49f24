/*
 * Turns the exploration bitmap into a picture of one byte per pixel. A request becomes a window in
 * grid cells, pixels are tested against the bitmap row by row, then the border and finally the
 * grid lines are laid over the same buffer. That order matters, since each pass relies on the
 * values left by the one before. The scene's methods choose the size and inputs, and afterwards
 * upload the texture and keep its slot.
 */
#include "game/maps/explored_map_image.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/table/number.h"
#include "field/map_record.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"

namespace {

constexpr float kCellsPerUnit = 0.16f;  // 1 / 6.25
constexpr int32_t kGridLineCells = 16;
// Rows whose coordinate is below half a cell are not filled from the bitmap, so grid row 0 shows
// only from its middle down.
constexpr float kFirstRowY = 0.5f;

// The window in cells: where pixel (0, 0) lies and the steps per pixel.
struct Window {
  float left, top, dx, dy;
};

// The window spans four times each half-extent: with a = 100 it is 400 units, or 64 cells, wide,
// and n = 128 gives 0.5 cells per pixel. Needs a non-zero n, which the caller checks first.
Window WindowOf(const ExploreRegion& grid, const ExploredImageRequest& r) {
  const float cx = static_cast<float>(r.x + 2 * r.offsetX);
  const float cy = static_cast<float>(r.y + 2 * r.offsetY);
  float left = (cx - 2.0f * static_cast<float>(r.a)) * kCellsPerUnit;
  float right = (cx + 2.0f * static_cast<float>(r.a)) * kCellsPerUnit;
  float top = (cy - 2.0f * static_cast<float>(r.b)) * kCellsPerUnit;
  float bottom = (cy + 2.0f * static_cast<float>(r.b)) * kCellsPerUnit;
  float shiftX = 0.0f, shiftY = 0.0f;
  // The shift makes coordinate 0 the grid's first column and row. The world map has its origin
  // mid-grid, so half the size is added; a field map starts at its edges, so their rounded cell is
  // subtracted.
  if (grid.worldMap) {
    shiftX = static_cast<float>(grid.width / 2);
    shiftY = static_cast<float>(grid.height / 2);
  } else {
    shiftX = -static_cast<float>(RoundToInt(static_cast<float>(r.leftEdge) / kExploreCell));
    shiftY = -static_cast<float>(RoundToInt(static_cast<float>(r.topEdge) / kExploreCell));
  }
  left += shiftX;
  right += shiftX;
  top += shiftY;
  bottom += shiftY;
  const auto n = static_cast<float>(r.n);
  return {left, top, (right - left) / n, (bottom - top) / n};
}

// The first pixel of 0 .. n - 1 whose window coordinate reaches the limit.
int32_t FirstReaching(float origin, float step, int32_t n, float limit) {
  int32_t i = 0;
  while (i < n && origin + step * static_cast<float>(i) < limit) ++i;
  return i;
}

// The grid cell of a window coordinate inside the grid.
int32_t CellOf(float origin, float step, int32_t i) { return static_cast<int32_t>(origin + step * static_cast<float>(i)); }

// A border two pixels wide round the explored pixels, inside the used n x n.
// Pixels with both neighbours of each direction inside take the direct
// path; only the last two rows and columns check their reach.
void DrawBorder(uint8_t* image, int32_t n) {
  const auto at = [image](int32_t col, int32_t row) -> uint8_t& {
    return image[static_cast<size_t>(row) * kExploredImageSize + static_cast<size_t>(col)];
  };
  // Neighbours past the used area are neither read nor written.
  const auto value = [&](int32_t col, int32_t row) -> int32_t { return col < n && row < n ? at(col, row) : -1; };
  const auto mark = [&](int32_t col, int32_t row) {
    if (value(col, row) == 0) {
      at(col, row) = kImageBorder;
      return true;
    }
    return false;
  };
  constexpr int32_t kDown = kExploredImageSize, kDown2 = 2 * kExploredImageSize;
  for (int32_t row = 0; row + 1 < n; ++row) {
    uint8_t* line = &at(0, row);
    const int32_t direct = row + 2 < n ? n - 2 : 0;  // columns below this take the direct path
    for (int32_t col = 0; col + 1 < n; ++col) {
      uint8_t* p = line + col;
      // Border pixels set earlier in the pass are skipped, otherwise the border would keep
      // spreading.
      if (*p > kImageExplored) continue;
      if (col < direct) {
        if (*p == 0) {
          if (p[1] == kImageExplored || p[2] == kImageExplored || p[kDown] == kImageExplored ||
              p[kDown2] == kImageExplored)
            *p = kImageBorder;
        } else {
          if (p[1] == 0) p[1] = kImageBorder;
          else if (p[2] == 0) p[2] = kImageBorder;
          if (p[kDown] == 0) p[kDown] = kImageBorder;
          else if (p[kDown2] == 0) p[kDown2] = kImageBorder;
        }
        continue;
      }
      if (*p == 0) {
        if (value(col + 1, row) == kImageExplored || value(col + 2, row) == kImageExplored ||
            value(col, row + 1) == kImageExplored || value(col, row + 2) == kImageExplored)
          *p = kImageBorder;
      } else {
        if (!mark(col + 1, row)) mark(col + 2, row);
        if (!mark(col, row + 1)) mark(col, row + 2);
      }
    }
  }
}

}  // namespace

void BuildExploredMapImage(uint8_t* image, const uint8_t* bits, const ExploreRegion* grid,
                           const ExploredImageRequest& request) {
  std::memset(image, 0, static_cast<size_t>(kExploredImageSize) * kExploredImageSize);
  const int32_t n = std::clamp(request.n, 0, kExploredImageSize);
  if (grid == nullptr || n == 0 || grid->width <= 0 || grid->height <= 0) return;
  const Window w = WindowOf(*grid, request);

  const int32_t col0 = FirstReaching(w.left, w.dx, n, 0.0f);
  // The max keeps the range from turning negative, as its length becomes an unsigned byte count
  // below.
  const int32_t col1 = std::max(col0, FirstReaching(w.left, w.dx, n, static_cast<float>(grid->width)));
  const int32_t row0 = FirstReaching(w.top, w.dy, n, kFirstRowY);
  const int32_t row1 = std::max(row0, FirstReaching(w.top, w.dy, n, static_cast<float>(grid->height)));

  // Grid rows here start at 0, so -1 matches none and the first row is always built before a copy
  // reads the line above.
  int32_t previousRow = -1;
  for (int32_t j = row0; j < row1; ++j) {
    uint8_t* line = image + static_cast<size_t>(j) * kExploredImageSize;
    const int32_t r = CellOf(w.top, w.dy, j);
    if (r == previousRow) {
      std::memcpy(line + col0, line - kExploredImageSize + col0, static_cast<size_t>(col1 - col0));
      continue;
    }
    previousRow = r;
    // Rows are stored bottom-up.
    const int64_t rowStart = grid->start + int64_t{grid->height - 1 - r} * grid->width;
    for (int32_t i = col0; i < col1;) {
      const int32_t c = CellOf(w.left, w.dx, i);
      int32_t end = i + 1;
      while (end < col1 && CellOf(w.left, w.dx, end) == c) ++end;
      if (ExploredBit(bits, rowStart + c)) std::memset(line + i, kImageExplored, static_cast<size_t>(end - i));
      i = end;
    }
  }

  // Must follow the fill, whose row copies expect plain 0 and 1, and precede the grid lines, which
  // would raise pixels to values the border pass ignores.
  DrawBorder(image, n);

  if (!grid->worldMap) return;
  for (int32_t j = row0; j < row1; ++j) {
    if (CellOf(w.top, w.dy, j) % kGridLineCells != 0) continue;
    uint8_t* line = image + static_cast<size_t>(j) * kExploredImageSize;
    for (int32_t i = col0; i < col1; ++i) line[i] = static_cast<uint8_t>(line[i] + kImageGridLine);
  }
  for (int32_t i = col0; i < col1; ++i) {
    if (CellOf(w.left, w.dx, i) % kGridLineCells != 0) continue;
    for (int32_t j = row0; j < row1; ++j) {
      uint8_t& p = image[static_cast<size_t>(j) * kExploredImageSize + static_cast<size_t>(i)];
      // Pixels already on a horizontal line are left alone: an explored crossing stays 1 + 3 = 4,
      // where a second addition would give 7, past the six palette colours.
      if (p < kImageGridLine) p = static_cast<uint8_t>(p + kImageGridLine);
    }
  }
}

void FillExploredImagePalette(uint32_t palette[256]) {
  // Unexplored, explored, border; then the same under a grid line.
  constexpr uint32_t kColours[6] = {0x00000000u, 0x38FFF0E8u, 0xE0FFF0E8u,
                                    0x40FFFFFFu, 0x60FFFFFFu, 0xFFFFFFFFu};
  std::fill(palette, palette + 256, 0u);
  std::copy(std::begin(kColours), std::end(kColours), palette);
}

void GameMain::BuildExploredMapImage(int32_t x, int32_t y, int32_t a, int32_t b) {
  if (rotatingTexture.image == nullptr) return;
  const int32_t n = game->flags.GetFlag(kBigMapFlag) == 1 ? kBigMapImageUsed : kMinimapImageUsed;
  // With the flag set only the used n x n is cleared, and the bitmap is not read.
  if (game->flags.GetFlag(kNoExploredImageFlag) != 0) {
    for (int32_t row = 0; row < n; ++row)
      std::memset(rotatingTexture.image + static_cast<size_t>(row) * kExploredImageSize, 0, static_cast<size_t>(n));
    return;
  }
  ExploreRegion grid{};
  const bool explored = mapRecord.name[0] != '\0' && GetExploreRegion(mapRecord, &grid);
  const ExploredImageRequest request{n,
                                     x,
                                     y,
                                     a,
                                     b,
                                     static_cast<int32_t>(game->flags.GetFlag(kMapOffsetXFlag)),
                                     static_cast<int32_t>(game->flags.GetFlag(kMapOffsetYFlag)),
                                     mapRecord.leftEdge,
                                     mapRecord.topEdge};
  ::BuildExploredMapImage(rotatingTexture.image, ExploreMask, explored ? &grid : nullptr, request);
}

void GameMain::UploadExploredImage(CTexMgr* texMgr) {
  RotatingTexture& t = rotatingTexture;
  if (texMgr == nullptr || t.image == nullptr) return;
  t.UploadRotatingTexture(*texMgr);
  // Read after the upload, so that it names the slot that upload reports as its last.
  exploredImageSlot = t.slots[t.lastUploaded];
}
