// Directions on the ground plane that hits push and recoil along.
#pragma once

#include "core/math/vector.h"

// `to` minus `from` with z = 0, at unit length; points that coincide in x
// and y give the zero vector rather than a direction of NaNs.
Vec4 FlatDirection(const Vec4& to, const Vec4& from);
