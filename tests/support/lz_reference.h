// A plain LZ decoder that reads one flag bit and one byte at a time, as the
// format is written, with the engine decoder's limits and failures: the
// reference that the engine's decoder is compared with on any stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Decodes a packed stream into a growing vector and reports either the full size or 0 with no
// bytes. Flag bits and data bytes share one read position: the bit reader takes a new flag word
// only when its bits run out, so data bytes lie between the words. Reads past the end return 0 and
// set a flag, which is tested before a decoded value is used for output.
struct LzReferenceResult {
  uint32_t result = 0;         // T, or 0 on a failure
  std::vector<uint8_t> bytes;  // the output when the result is T
};

inline LzReferenceResult LzReferenceUnpack(const uint8_t* s, size_t n, uint32_t dest_size) {
  constexpr uint32_t kMaxTotal = 4120832;
  constexpr uint32_t kMaxBlock = 262128;
  LzReferenceResult fail;
  if (n < 8) return fail;
  const uint32_t total = s[0] | uint32_t{s[1]} << 8 | uint32_t{s[2]} << 16 | uint32_t{s[3]} << 24;
  if (total == 0 || total > kMaxTotal || total > dest_size) return fail;
  std::vector<uint8_t> out;
  size_t pos = 8;
  bool overrun = false;
  uint32_t bits = 0, count = 0;
  auto byte = [&]() -> uint32_t {
    if (pos < n) return s[pos++];
    overrun = true;
    return 0;
  };
  auto bit = [&]() -> uint32_t {
    if (count == 0) {
      if (n - pos < 2) {
        overrun = true;
        pos = n;
        return 0;
      }
      bits = s[pos] | uint32_t{s[pos + 1]} << 8;
      pos += 2;
      count = 16;
    }
    const uint32_t b = bits & 1;
    bits >>= 1;
    --count;
    return b;
  };
  // The first bit read is the highest: 1, 0, 1 gives 5.
  auto field = [&](int k) {
    uint32_t v = 0;
    while (k-- > 0) v = v << 1 | bit();
    return v;
  };
  uint32_t sum = 0;
  for (;;) {
    if (n - pos < 2) return fail;
    // The block lengths are only summed and held against the stream's size; what ends a block is
    // its end code.
    sum += s[pos] | uint32_t{s[pos + 1]} << 8;
    if (sum >= n) return fail;
    pos += 2;
    // One block.
    if (n - pos < 2) return fail;
    bits = s[pos + 1];
    count = 8;
    pos += 2;
    const size_t block_start = out.size();
    for (;;) {
      if (bit() == 0) {
        const uint32_t value = byte();
        if (overrun || out.size() >= total) return fail;
        out.push_back(static_cast<uint8_t>(value));
        continue;
      }
      uint32_t offset;
      if (bit() == 0) {
        offset = byte();
        if (offset == 0 || overrun) return fail;
      } else {
        offset = field(5) << 8;
        offset |= byte();
        if (overrun) return fail;
        // In the long form offsets 0 and 1 are codes, for the block's end and for a run, so a
        // match at distance 1 needs the short form.
        if (offset == 0) break;
        if (offset == 1) {
          uint32_t length = bit() != 0 ? (field(4) << 8) + byte() + 14 : field(4) + 14;
          const uint32_t value = byte();
          if (overrun || length > total - out.size()) return fail;
          out.insert(out.end(), length, static_cast<uint8_t>(value));
          continue;
        }
      }
      // Counts zeros up to a 1: "1" is 2, "001" is 4. Four zeros reach 6, and the next bit picks
      // 6..13 or 14..269.
      uint32_t length = 2;
      while (length < 6 && bit() == 0) ++length;
      if (length == 6) length = bit() != 0 ? 6 + field(3) : 14 + byte();
      if (overrun || length > total - out.size() || offset > out.size() || out.size() - block_start + length > kMaxBlock)
        return fail;
      // Byte by byte, since a match may overlap its own output: offset 1 repeats the last byte.
      for (uint32_t i = 0; i < length; ++i) out.push_back(out[out.size() - offset]);
    }
    sum += 1;
    // Tested only after an end code, so the last block needs one too, but no continue byte.
    if (out.size() == total) return {total, out};
    if (pos >= n || s[pos++] == 0) return fail;
    if (sum >= n) return fail;
  }
}
