// The numbers and word markers that pop up over characters (damage, healing
// and the like): a fixed table of 128 entries, type 0 marking a free one.
#pragma once

#include <cstdint>

#include "core/math/vector.h"

class CArrangeBase;

constexpr int32_t kTimedMarkerCount = 128;

struct TimedMarker {
  int32_t type;  // 0 free; 8 restored HP
  int32_t value;
  Vec4 offset;   // x, y, z added to the owner's position
  float scale;
  Vec4 position;
  CArrangeBase* owner;
  float height;
  float colour[3];
  float alpha;
  float scaleFactor;
  float age;
  float drift;
  float screenX;
};

struct TimedMarkerTable {
  TimedMarker entries[kTimedMarkerCount];
};
