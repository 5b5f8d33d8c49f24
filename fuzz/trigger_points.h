// Points for the entry-point and event-box harnesses, taken from the input:
// consecutive 12-byte runs read as x, y, z (any float, NaN and infinities
// included), plus the origin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/math/vector.h"

inline std::vector<Vec4> FuzzPoints(const uint8_t* data, size_t size, size_t most) {
  std::vector<Vec4> points{Vec4::Vec4XYZ(0, 0, 0)};
  for (size_t at = 0; at + 12 <= size && points.size() < most; at += 12) {
    float xyz[3];
    std::memcpy(xyz, data + at, sizeof xyz);
    points.push_back(Vec4::Vec4XYZ(xyz[0], xyz[1], xyz[2]));
  }
  return points;
}
