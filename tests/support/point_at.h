// A point in the world, written as the tests place things: At(x, y[, z]).
#pragma once

#include "core/math/vector.h"

inline Vec4 At(float x, float y, float z = 0.0f) { return Vec4::Vec4XYZ(x, y, z); }
