// The touch regions of the run: the region list of the global object's
// gesture object, for the placed objects, windows and HUD that register
// regions by id. Without a global object there is no list: adding fails
// with -1, finding finds nothing, and the other calls change nothing and
// return 0.
#pragma once

#include <cstdint>

#include "input/touch_gesture.h"

int32_t AddTouchRegion(int32_t id);
TouchRegion* FindTouchRegion(int32_t id);
int32_t RemoveTouchRegion(int32_t id);
void ClearTouchRegions();
int32_t SetTouchRegion(int32_t id, const TouchRegionDesc& desc);
int32_t SetTouchRegionRect(int32_t id, float x1, float y1, float x2, float y2);
int32_t EnableTouchRegion(int32_t id, int32_t on, int32_t ticks);
int32_t EnableTouchRegionRange(int32_t first, int32_t last, int32_t on, int32_t ticks);
