// The entry-point table of the current map: boxes turned about the vertical
// axis where the party is placed when it arrives by that entry, and which
// lead to another map when they name one. The records are the map's ".ent"
// file verbatim: a u32 count, then one packed block of count records.
#pragma once

#include <cstdint>

#include "core/math/vector.h"

constexpr int32_t kEntryMapNameBytes = 16;
constexpr uint32_t kEntryPointBytes = 84;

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
static_assert(sizeof(EntryPoint) == kEntryPointBytes);

class EntBase {
public:
  // Frees the old records, then reads the file. 1 loaded (a count of 0
  // gives an empty table); 0 when the file is missing, short or damaged,
  // or its records cannot be had, the table then empty.
  int32_t Load(const char* path);
  // The record, or null when the index is outside 0..count-1.
  EntryPoint* GetEntry(int32_t index) const;
  // The index of the first enabled entry point at or after start whose box,
  // grown by the margin on every side, holds the position, or -1.
  int32_t HitTest(const Vec4* position, float margin, int32_t start) const;
  // As HitTest, with the margin on x and y and the range below and above.
  int32_t HitTestRange(const Vec4* position, float margin, float range, int32_t start) const;

  int32_t count = 0;
  EntryPoint* records = nullptr;  // an arena block with this field as holder
};
