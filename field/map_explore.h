// The share of the current map that the party has explored. So far the
// query the script system values read; the explored-area image comes with
// the minimap.
#pragma once

#include <cstdint>

class GameMain;

// Per mille, 0 to 1000; 0 without a game scene.
int32_t GetMapExploreRatio(const GameMain* scene);
