// The numbers and word images that pop up over characters (damage, healing
// and the like): a fixed table of 128 entries, kind 0 marking a free one.
#pragma once

#include <cstdint>

#include "core/math/vector.h"

class CArrangeBase;

constexpr int32_t kTimedMarkerCount = 128;
// The screen x of an entry not projected yet.
constexpr float kMarkerOffScreen = -9999999.0f;

struct TimedMarker {
  int32_t kind;  // 0 free; 2 to 10 and 13 to 18 numbers; 20 and 21 word images
  int32_t value;
  float position[3];
  const Vec4* follow;  // the owner's position, added while attached; or null
  CArrangeBase* owner;
  float alpha;
  float colour[3];  // red, green and blue factors, 0 to 1
  float unused[3];
  float screen[2];
  float drift[2];  // added to the screen point, scaled by the tick step
  float scale;
  float scaleFactor;
  float age;  // ticks since the marker was added
};

struct TimedMarkerTable {
  TimedMarker entries[kTimedMarkerCount];
};

// One sprite per decimal digit of the value (one for 0), centred on x; the
// digit strip spans u min to u max in ten equal cells.
void DrawPopupNumber(int32_t value, float x, float y, float spriteWidth, float pitch, float uMin, float vMin,
                     float uMax, float vMax, float alpha, uint32_t colour);
