// The circle constants in single precision, shared by the game's angle code,
// and the wrap of an angle.
#pragma once

#include <cmath>

inline constexpr float kPi = 3.14159265f;
inline constexpr float kTwoPi = 6.28318531f;
inline constexpr float kHalfPi = 1.57079633f;

// Into (-pi, pi]; a value that is not finite becomes 0.
inline float WrapAngle(float a) {
  if (!std::isfinite(a)) return 0.0f;
  a = std::remainder(a, 2.0f * kPi);
  return a <= -kPi ? a + 2.0f * kPi : a;
}
