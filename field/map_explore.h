// The reading side of the explored-area image and of the map markers: the
// share of the world explored, counted on a coarse grid over the world
// map's part of the image; the bounds the minimap centre may scroll in; the
// conversion of world positions to world-map image pixels; the map icon
// sheet's cells; the collection ratios of the memory menu; and the removal
// of markers. The image itself is the game scene's (GameMain::ExploreMask),
// marked as the party walks (GameMain::UpdateExploration) and by area
// markers.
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
struct ExploreGrid {
  uint8_t cells[kExploreGridBytes];
};
void BuildExploreGrid(const GameMain* scene, ExploreGrid* grid);

// Per mille of the world explored: the explored cells out of 730, at most
// 1000; 0 without a game scene or when the arena cannot give the grid's
// scratch block ("grid4424").
int32_t GetMapExploreRatio(const GameMain* scene);

// The world-unit bounds of the current map's explored pixels, as the
// minimap centre may take them (min x, min y, max x, max y); with nothing
// explored a 200 x 200 square round the scene's stored minimap centre.
// Bits past the image's end read as unexplored.
void GetExploredViewBounds(GameMain* scene, float bounds[4]);

// World field position (x, z) to world-map image pixels (736 x 416). With
// clamp a position just outside the field (less than a tenth of it) has
// one coordinate pulled to the edge; farther out the outputs are 0 and the
// result 0. Without clamp every position converts. 1 on success.
int32_t WorldToMapPos(float x, float z, int32_t* px, int32_t* py, int32_t clamp);

// The texture coordinates of an icon cell of the 8 x 8 map icon sheet:
// icon 1 is the first cell of the second row, -7 .. 0 the first row. Half
// a texel is kept off each edge.
void GetMapIconUV(int32_t texture, int32_t icon, float* uLeft, float* vTop, float* uRight, float* vBottom);

// Collection ratios of the memory menu, per mille within 0..1000.
int32_t GetMaterialCollectRatio(const GameMain* scene);
int32_t GetGatherPointRatio(GameMain* scene);
int32_t GetCollectRatio(const GameMain* scene);
int32_t GetMonsterRecordRatio(const GameMain* scene);

// Frees the markers of the kind that have the sub-id (not -1), or with
// sub-id -1 the key and position (map units without the map offset) on
// this map or every map. A removed marker that the world-map pin points at
// takes the pin with it.
void RemoveMinimapMarker(GameMain* scene, int32_t kind, uint32_t key, int32_t subId, int32_t x, int32_t y);
