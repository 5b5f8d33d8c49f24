// The fog that mesh drawing hands to its shaders.
#pragma once

#include <cstdint>

#include "core/math/vector.h"

// Stores the colour and the fog block of the graphics system: -1 / (far -
// near) (0 when the range is not positive), far, 0 and the density. 1.
int32_t SetFog(const Vec4& colour, float near_distance, float far_distance, float density);
