// The warp the map screen asks for: a block it makes and the game scene's
// warp step frees once the party has landed.
#pragma once

#include <cstdint>

#include "core/math/vector.h"

struct WarpRequest {
  char path[260];     // the destination's arrangement path, relative to the data folder
  Vec4 destination;   // where the leader lands
  int32_t stepCount;  // whole ticks counted in the current warp state
  float stepAccum;    // the part of a tick not yet counted
};
