#pragma once

#include <cstdint>
#include <cstring>

// Stored files keep their 32-bit little-endian layout; these read and write
// their words byte by byte, whatever the alignment and the host's order.

inline uint32_t LoadLe16(const uint8_t* p) { return p[0] | uint32_t{p[1]} << 8; }

inline uint32_t LoadLe32(const uint8_t* p) {
  return p[0] | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

inline void StoreLe16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void StoreLe32(uint8_t* p, uint32_t v) {
  StoreLe16(p, v);
  StoreLe16(p + 2, v >> 16);
}

// IEEE single-precision floats in the same order, bit for bit.
inline float LoadLeFloat(const uint8_t* p) {
  const uint32_t bits = LoadLe32(p);
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

inline void StoreLeFloat(uint8_t* p, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  StoreLe32(p, bits);
}
