// The map markers of the game scene: treasure, gathering points, warp points
// and the like, listed for the map screens and the minimap. Each marker
// belongs to one map (its key) or to every map (key 0, 0). The table goes to
// save images byte for byte: 36 bytes a marker, no pointers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "field/map_explore.h"

constexpr int32_t kMapMarkerCount = 600;

struct MapMarker {
  int16_t kind;   // 0: a free entry
  int16_t subId;  // -1 any
  int32_t x;      // map units: world / 3, with a third of the map offset
  int32_t y;
  uint32_t id;    // kinds 2 and 3: the low 24 bits an id, 0x1000000 and 0x2000000 two marks
  float value1;   // the values given when the marker was added (world x and y)
  float value2;
  uint32_t mapKey[2];  // the owning map's short name; 0, 0 on every map
  uint32_t extra;
};
static_assert(sizeof(MapMarker) == 36);
static_assert(offsetof(MapMarker, id) == 12 && offsetof(MapMarker, mapKey) == 24 && offsetof(MapMarker, extra) == 32);

// Marks the gathering point markers (kinds 2 and 3) of the current map
// whose value names the point: bit 24 for its normal item gathered, bit 25
// for its rare one.
void MarkMapMarker(uint32_t id, int32_t normal, int32_t rare);

// The first eight characters of the name packed into two words, character i
// into byte i mod 4 of word i / 4; the rest 0.
void PackMapKey(const char* name, uint32_t key[2]);

// The explored area (field/map_explore.h): one bit per cell of 6.25 world
// units, bit b in bit b mod 8 of byte b / 8. The world map uses 368 x 208
// cells from bit 0; a field map with exploration index i, W x H cells from
// bit 76544 + 1024 i.
constexpr uint64_t kExploredBits = uint64_t{kExploredMapBytes} * 8;
constexpr float kExploreCell = 6.25f;
constexpr int64_t kFieldGridBase = 76544;
constexpr int64_t kFieldGridStride = 1024;

// A map's region of cells within the bitmap. A region may be larger than what
// is left of the bitmap: cells past its end are never set and read as
// unexplored.
struct ExploreRegion {
  int64_t start;  // the bit of cell (0, 0)
  int32_t width;
  int32_t height;
  bool worldMap;
};

bool ExploredBit(const uint8_t* bits, int64_t bit);
void SetExploredBit(uint8_t* bits, int64_t bit);
// Sets every cell (column + dx, row + dy) of the grid with dx, dy from -r to
// r and dx^2 + dy^2 < r (r + 1); cells outside the grid are skipped.
void PaintExploredDisc(uint8_t* bits, const ExploreRegion& grid, int32_t column, int32_t row, int32_t r);
