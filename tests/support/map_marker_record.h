// A map marker as a test writes it into the scene's table.
#pragma once

#include <cstdint>

#include "actor/map_markers.h"

inline MapMarker MakeMapMarker(int16_t kind, int16_t subId, int32_t x, int32_t y, uint32_t id, uint32_t key0,
                               uint32_t key1) {
  MapMarker m{};
  m.kind = kind;
  m.subId = subId;
  m.x = x;
  m.y = y;
  m.id = id;
  m.mapKey[0] = key0;
  m.mapKey[1] = key1;
  return m;
}
