// The warp that is running ("warpinfo"): the map screen makes it when a
// destination is confirmed, the game scene's warp steps read it and free it
// once the party has landed. While it exists nobody moves horizontally,
// playable characters neither fall nor probe the floor, and nobody loses HP.
#pragma once

#include <cstdint>

#include "core/math/vector.h"

struct WarpInfo {
  char path[260];    // the destination's arrangement path, relative to the data folder
  Vec4 arrivalPos;   // where the leader lands (x, y, z, 0)
  int32_t step;      // whole ticks counted in the current warp state
  float stepTimer;   // the part of a tick not yet counted
};
