// Runs the engine's LZ decoder with no slack on either side, for tests.
#pragma once

#include <cstdint>
#include <vector>

#include "core/file/lz_unpack.h"

struct Unpacked {
  uint32_t result;
  std::vector<uint8_t> bytes;
};

// Unpacks into a buffer of exactly `dest_size` bytes (so the sanitizer sees
// any write past it) and returns the result with the bytes.
inline Unpacked Unpack(const std::vector<uint8_t>& stream, uint32_t dest_size) {
  LzContext ctx{};
  std::vector<uint8_t> dest(dest_size, 0xEE);
  // A copy of exactly the stream's size, so reads past it are caught too.
  std::vector<uint8_t> exact(stream);
  const uint32_t r = LzUnpack(&ctx, exact.data(), dest.data(), static_cast<uint32_t>(exact.size()), dest_size);
  return {r, dest};
}
