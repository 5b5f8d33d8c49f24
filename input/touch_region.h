// The touch regions of the run: the region list of the global object's
// gesture object, for the placed objects, windows and HUD that register
// regions by id. Without a global object there is no list: adding fails
// with -1, finding finds nothing and removing removes nothing.
#pragma once

#include <cstdint>

#include "input/touch_gesture.h"

int32_t AddTouchRegion(int32_t id);
TouchRegion* FindTouchRegion(int32_t id);
int32_t RemoveTouchRegion(int32_t id);
void ClearTouchRegions();
