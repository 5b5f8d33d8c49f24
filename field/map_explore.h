// The share of the world that the party has explored, counted on a coarse
// grid over the world map's part of the explored-area image. The image
// itself is the game scene's (GameMain::exploredMap), marked as the party
// walks (GameMain::UpdateExploration) and by area markers.
#pragma once

#include <cstdint>

class GameMain;

// The explored-area image: one bit per map pixel, lowest bit first. The
// world map takes the bits from 0 as 368 x 208 pixels, row by row.
constexpr uint32_t kExploredMapBytes = 262144;
constexpr int32_t kWorldMapPixelsWide = 368;
constexpr int32_t kWorldMapPixelsHigh = 208;

// The world map in cells of 8 x 8 pixels, row-major from the north edge:
// 127 for a cell with any explored pixel, else 0.
constexpr int32_t kExploreGridColumns = 46;
constexpr int32_t kExploreGridRows = 26;
constexpr int32_t kExploreGridBytes = kExploreGridColumns * kExploreGridRows;
void BuildExploreGrid(const GameMain* scene, uint8_t grid[kExploreGridBytes]);

// Per mille of the world explored: the explored cells out of 730, at most
// 1000; 0 without a game scene.
int32_t GetMapExploreRatio(const GameMain* scene);
