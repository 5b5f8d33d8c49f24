// Discovery markers from a map's arrangement: each puts a marker on the
// world map and minimap once the controlled character first comes near its
// place, then goes. They live in ArgMarkerPool (at most 16).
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

// A marker at (x, y) plus the map origin. Nothing when the place is not on
// the world map, when the pool is full, or when the pool holds markers and
// the map-marker table already has this one.
void ArgMarkerCreate(int32_t mapMarkerId, int32_t argId, float x, float y, float z, float radius, int32_t extra);
// Frees every marker, from the last to the first.
void ArgMarkerClearAll();
// Frees every marker of the id, from the last to the first.
void ArgMarkerDelete(int32_t argId);
// Once a tick: each marker the controlled character is inside adds its map
// marker and goes.
void ArgMarkerUpdate();
