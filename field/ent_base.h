// The entry-point table of the current map: boxes turned about the vertical
// axis where the party is placed when it arrives by that entry, and which
// lead to another map when they name one. The records are the map's ".ent"
// file verbatim. So far the look-up the map transition needs and the area
// test of the exit check; loading comes with the field's own work.
#pragma once

#include <cstdint>

#include "core/math/vector.h"

constexpr int32_t kEntryMapNameBytes = 16;

struct EntryPoint {
  char name[32];     // "#M" in it: the party stands still on arrival
  uint32_t enabled;  // non-zero: the entry point takes part in hit tests
  float centre[3];   // bottom centre of the box
  float halfX;
  float halfY;
  float height;
  float angle;  // the box's turn about the vertical axis, radians
  char targetMap[kEntryMapNameBytes];  // NUL-terminated in a good file
  int32_t targetEntry;  // entry index in the target map; -1 no exit
};
static_assert(sizeof(EntryPoint) == 84);

class EntBase {
public:
  // The record, or null when the index is outside 0..count-1.
  EntryPoint* GetEntry(int32_t index) const;
  // The index of the first enabled entry point at or after start whose box
  // a sphere of the radius at the position touches, or -1.
  int32_t HitTest(const Vec4* position, float radius, int32_t start) const;

  int32_t count = 0;
  EntryPoint* records = nullptr;
};
