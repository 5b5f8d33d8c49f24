// The four-float vector of positions and directions (w is 0 for them). The
// ground plane is x-y and z is height: "2" operations use x and y only, "3"
// operations x, y and z.
#pragma once

#include <cmath>

struct alignas(16) Vec4 {
  float x, y, z, w;

  float Length2() const { return std::sqrt(x * x + y * y); }
  float LengthSq2() const { return x * x + y * y; }
  float DistSq3(const Vec4& o) const {
    const float dx = x - o.x, dy = y - o.y, dz = z - o.z;
    return dx * dx + dy * dy + dz * dz;
  }
};
