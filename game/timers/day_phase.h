// The four day phases of the field clock and how the map's light, fog and
// phase-dependent nodes blend between them. Phase 0 is the morning (4 to
// 8), 1 the day (8 to 16), 2 the evening (16 to 20), 3 the night (20 to 4).
#pragma once

#include <cstdint>

constexpr int32_t kDayPhases = 4;

// The phases' weights at an hour and the pair being blended: a quantity Q
// is Q[from] when from equals to, else s Q[from] + (1 - s) Q[to] with
// s = t cubed.
struct DayPhaseBlend {
  float weights[kDayPhases];
  int32_t from;
  int32_t to;
  float t;

  float Blend(const float (&q)[kDayPhases]) const;
};

// The blend at the hour (0 to just under 24).
DayPhaseBlend ComputeDayPhase(float hour);
// The phase the pops count by: 3 before 4:00 and from 20:00, 0 before 8:00,
// 1 before 16:00, else 2.
int32_t DayPhaseOfHour(float hour);

// The script's fog and light override ("SetFog"), which the scene's second
// pass eases into the map model while it is active.
struct FogOverride {
  uint8_t active;
  uint32_t phaseColours[kDayPhases];  // 0xAARRGGBB
  uint8_t colour[4];                  // red, green, blue of the blend; a spare
  float phaseNear[kDayPhases];
  float phaseFar[kDayPhases];
  float currentNear;
  float currentFar;
  float framesLeft;
  float lightColour[3];  // 0..1
};
