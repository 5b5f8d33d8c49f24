// Values of the model files read in place: little-endian floats and
// vectors, and runs of stored words made native where they lie.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/math/vector.h"
#include "core/sys/byte_order.h"

inline float LoadF32(const uint8_t* p) {
  const uint32_t bits = LoadLe32(p);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

inline Vec4 LoadVec4(const uint8_t* p) { return {LoadF32(p), LoadF32(p + 4), LoadF32(p + 8), LoadF32(p + 12)}; }

inline void NativeWords32(void* at, size_t count) {
  auto* p = static_cast<uint8_t*>(at);
  for (size_t i = 0; i < count; ++i, p += 4) {
    const uint32_t v = LoadLe32(p);
    std::memcpy(p, &v, 4);
  }
}

inline void NativeWords16(void* at, size_t count) {
  auto* p = static_cast<uint8_t*>(at);
  for (size_t i = 0; i < count; ++i, p += 2) {
    const auto v = static_cast<uint16_t>(LoadLe16(p));
    std::memcpy(p, &v, 2);
  }
}
