// Discovery markers from a map's arrangement: each puts a marker on the
// world map and minimap once the controlled character comes near its
// place. They live in ArgMarkerPool (ui/ui_pools.h). So far the record and
// its removal by id; their making and the per-tick discovery come with the
// map's spawning.
#pragma once

#include <cstdint>

#include "core/math/vector.h"

struct ArgMarker {
  Vec4 point;     // x, y with the map origin; w the radius squared
  int32_t argId;  // the id a script removes it by
  int32_t mapU;   // the world-map image position
  int32_t mapV;
  int32_t mapMarkerId;
  int32_t extra;
};

// Frees every marker of the id, from the last to the first.
void ArgMarkerDelete(int32_t argId);
