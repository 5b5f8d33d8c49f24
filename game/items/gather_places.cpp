/*
 * Leads from an item through its gathering group to the scene's list of recent maps, and from a
 * map number to its name.
 */
#include "game/items/gather_places.h"

#include "game/scene/game.h"
#include "game/scene/game_main.h"

// Callers rely on this length when reading the returned row.
static_assert(kGatherPlacesKept == kGatherMapsKept);

const uint8_t* ItemGatherPlaces(const GameMain& scene, int32_t id) {
  if (id < 0 || id >= kCatalogueItemCount || scene.game == nullptr) return nullptr;
  const int32_t group = scene.game->gatherGroups.groups[id];
  if (group < 0 || group >= kGatherGroups) return nullptr;
  return scene.gatherMaps[group];
}

const char* FindPlaceName(const GameMain& scene, int32_t id) { return scene.GetMapName(id); }
