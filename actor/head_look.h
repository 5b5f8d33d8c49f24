// The angles a character's head turns to when it looks along a direction.
#pragma once

#include "core/math/vector.h"

// Pitch and yaw (radians) toward the unit direction `dir` for a body facing
// `refYaw`, within the head's limits: pitch -20 to 50 degrees, yaw up to 50
// degrees either side, and together no further than 35 degrees from a
// slightly raised rest (a yaw counts 0.7 of a pitch there).
void HeadLookTargets(const Vec4& dir, float refYaw, float* pitch, float* yaw);
