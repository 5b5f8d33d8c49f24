#include "field/map_explore.h"

#include <algorithm>
#include <cstring>

#include "shell/game_main.h"

namespace {

constexpr int32_t kCellPixels = 8;
constexpr uint8_t kExploredCell = 127;
// This many explored cells count as the whole world.
constexpr int32_t kWholeWorldCells = 730;

bool IsExplored(const uint8_t* image, int32_t x, int32_t y) {
  const int32_t bit = y * kWorldMapPixelsWide + x;
  return (image[bit >> 3] >> (bit & 7) & 1) != 0;
}

}  // namespace

void BuildExploreGrid(const GameMain* scene, uint8_t grid[kExploreGridBytes]) {
  std::memset(grid, 0, kExploreGridBytes);
  if (scene == nullptr) return;
  const uint8_t* image = scene->exploredMap;
  for (int32_t r = 0; r < kExploreGridRows; ++r) {
    for (int32_t c = 0; c < kExploreGridColumns; ++c) {
      uint8_t& cell = grid[r * kExploreGridColumns + c];
      for (int32_t y = r * kCellPixels; y < (r + 1) * kCellPixels && cell == 0; ++y) {
        if (y >= kWorldMapPixelsHigh) break;
        for (int32_t x = c * kCellPixels; x < (c + 1) * kCellPixels && x < kWorldMapPixelsWide; ++x) {
          if (IsExplored(image, x, y)) {
            cell = kExploredCell;
            break;
          }
        }
      }
    }
  }
}

int32_t GetMapExploreRatio(const GameMain* scene) {
  if (scene == nullptr) return 0;
  uint8_t grid[kExploreGridBytes];
  BuildExploreGrid(scene, grid);
  const auto explored = static_cast<int32_t>(std::count_if(grid, grid + kExploreGridBytes, [](uint8_t v) { return v != 0; }));
  return std::min(explored * 1000 / kWholeWorldCells, 1000);
}
