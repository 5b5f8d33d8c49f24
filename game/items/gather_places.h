// Where a material is found: the maps of its gathering group's
// recent-gathering list, named by the map-name table.
#pragma once

#include <cstdint>

class GameMain;

constexpr int32_t kGatherPlacesKept = 3;

// The three place ids (map numbers, 0 ends the list) kept for the item's
// gathering group; null for an item outside the catalogue or without a
// group.
const uint8_t* ItemGatherPlaces(const GameMain& scene, int32_t id);
// The name of the place; null when it has none.
const char* FindPlaceName(const GameMain& scene, int32_t id);
