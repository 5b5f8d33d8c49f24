// The game's touch-region handler: passes a gesture on a touch region to the
// open window or the map screen.
#pragma once

#include <cstdint>

// (region id, region parameter, gesture kind, gesture state, moved), as a
// TouchRegionHandler. Returns 0.
int32_t OnTouchRegion(int32_t id, uintptr_t param, int32_t kind, uint32_t state, uint32_t moved);
