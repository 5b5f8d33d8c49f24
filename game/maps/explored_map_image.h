// The explored-area image: the explored cells of the current map round a
// point as a byte picture for the minimap and the big-map view, with a
// border round what is explored and, on the world map, grid lines.
#pragma once

#include <cstdint>

#include "actor/map_markers.h"

struct MapRecord;

constexpr int32_t kExploredImageSize = 512;  // rows of 512 bytes
constexpr int32_t kMinimapImageUsed = 128;
constexpr int32_t kBigMapImageUsed = 512;

// Pixel values: 0 unexplored, 1 explored, 2 border; a grid line adds 3.
constexpr uint8_t kImageExplored = 1;
constexpr uint8_t kImageBorder = 2;
constexpr uint8_t kImageGridLine = 3;

// The colours the image is shown in, by pixel value (texel words: red in
// the lowest byte, then green, blue and alpha):
// what is unexplored is left clear, what is explored is washed light and
// ringed by its border, and the grid lines are light.
void FillExploredImagePalette(uint32_t palette[256]);

// The current map's grid in the bitmap; false when the map is not explored.
bool GetExploreRegion(const MapRecord& map, ExploreRegion* grid);

// What one build reads beside the bitmap.
struct ExploredImageRequest {
  int32_t n;            // the used n x n of the image
  int32_t x, y;         // the centre in world units
  int32_t a, b;         // half-extents
  int32_t offsetX, offsetY;  // the map offset
  int32_t leftEdge, topEdge;  // a field map's edges in world units
};

// Builds the image (512 x 512 bytes) from the bitmap for the grid, null
// for a map without exploration (all clear). Rows of the picture that fall
// on one grid row are copies, and runs of pixels in one cell one fill.
void BuildExploredMapImage(uint8_t* image, const uint8_t* bits, const ExploreRegion* grid,
                           const ExploredImageRequest& request);
