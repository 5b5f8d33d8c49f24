// The game's touch-region handler: passes a gesture on a touch region to the
// system dialog, the open window or the field during play, or to the
// title's menus outside it.
#pragma once

#include <cstdint>

// (region id, region parameter, gesture kind, gesture state, moved), as a
// TouchRegionHandler. Returns 0.
int32_t DispatchTouch(int32_t id, uintptr_t param, int32_t kind, uint32_t state, uint32_t moved);
// The handler the global object installs: DispatchTouch.
int32_t OnTouchRegion(int32_t id, uintptr_t param, int32_t kind, uint32_t state, uint32_t moved);
