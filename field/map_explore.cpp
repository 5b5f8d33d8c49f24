#include "field/map_explore.h"

int32_t GetMapExploreRatio(const GameMain*) { return 0; }
