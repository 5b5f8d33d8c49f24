// Writes compiled expression code byte by byte: 16-bit little-endian
// operation codes followed by their unaligned operands.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct ExprCode {
  std::vector<uint8_t> bytes;

  ExprCode& Op(uint16_t op) {
    bytes.push_back(static_cast<uint8_t>(op));
    bytes.push_back(static_cast<uint8_t>(op >> 8));
    return *this;
  }
  ExprCode& U32(uint32_t v) {
    for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(v >> (8 * k)));
    return *this;
  }
  ExprCode& Int(int32_t v) { return Op(26).U32(static_cast<uint32_t>(v)); }
  ExprCode& Float(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return Op(27).U32(bits);
  }
  // An operation with a length-prefixed name (28 a variable, 44 a character).
  ExprCode& Named(uint16_t op, const std::string& name) {
    Op(op).U32(static_cast<uint32_t>(name.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
    return *this;
  }
  ExprCode& End() { return Op(29); }

  int32_t Size() const { return static_cast<int32_t>(bytes.size()); }
};
