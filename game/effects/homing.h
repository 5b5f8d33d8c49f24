// What the homing steerers and the returning shot share: the homing
// parameters an effect definition carries and one steering step toward a
// point.
#pragma once

#include <cstdint>

struct EfxDef;
struct EfxObject;
struct Vec4;

// From the definition's records of kind 8 (a later record overrides an
// earlier one): sub 3 rate and start age, sub 4 interval and end age, sub
// 10 extra rate and count.
struct HomingParams {
  float rate = 1.0f;
  float start = 10.0f;
  float interval;
  float end = 9999.0f;
  float extraRate = 0.0f;
  int32_t count = 0;
};
HomingParams ReadHomingParams(const EfxDef& def, float defaultInterval);

enum class SteerMode {
  kSpace,       // in three dimensions
  kFlat,        // kept in the horizontal plane
  kFlatReturn,  // flat, keeping only the horizontal speed
};

// Turns the effect's velocity and acceleration toward the target point by at
// most rate x 0.34907 radians and sets its angles to the new heading. False,
// with nothing changed, when the way to the target or the velocity has no
// direction.
bool SteerToward(EfxObject& o, const Vec4& target, float rate, SteerMode mode);
