#include "graphics/texture/lzw.h"

#include <cstring>

namespace {

constexpr uint32_t kFirstEntry = 257;

// Every entry is a run of bytes already written: the previous string
// followed by the first byte of the one after it, which the output holds
// right behind it. An entry is its place and length in the output.
struct Entry {
  uint32_t at;
  uint32_t length;
};

// Copies n bytes between places that do not overlap. Strings are mostly a
// few bytes long: fixed-size pieces that may overlap each other inside the
// destination cost less than a call, and never write past its n bytes.
inline void CopyString(uint8_t* to, const uint8_t* from, uint32_t n) {
  if (n >= 8) {
    // Past the first 16 bytes the last piece may reach back into bytes
    // already copied, which it writes again with the same values.
    for (; n > 16; n -= 16, to += 16, from += 16) std::memcpy(to, from, 16);
    if (n > 8) std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n >= 2) {
    std::memcpy(to, from, 2);
    to[n - 1] = from[n - 1];
  } else if (n == 1) {
    *to = *from;
  }
}

}  // namespace

uint32_t LzwDecode(const uint8_t* in, uint32_t in_size, uint8_t* out, uint32_t out_size, int32_t bits) {
  if (bits < kLzwMinBits || bits > kLzwMaxBits || (in == nullptr && in_size != 0) ||
      (out == nullptr && out_size != 0))
    return 0;
  // Movies are decoded on the main thread only; the table is too large for the stack.
  static Entry entries[1u << kLzwMaxBits];
  const uint32_t limit = 1u << bits;
  const uint32_t mask = limit - 1;
  uint32_t next = kFirstEntry;
  uint32_t written = 0;
  Entry previous{0, 0};  // the string of the last code; empty before the first

  // Bits are taken into a 64-bit word a byte at a time, at most 56 held.
  uint64_t held = 0;
  int32_t held_bits = 0;
  uint32_t read = 0;
  for (;;) {
    while (held_bits < bits) {
      if (read == in_size) return 0;
      held = held << 8 | in[read++];
      held_bits += 8;
    }
    held_bits -= bits;
    const uint32_t code = static_cast<uint32_t>(held >> held_bits) & mask;
    if (code == kLzwEndCode) return written;

    if (code < kLzwEndCode) {
      if (written == out_size) return 0;
      out[written] = static_cast<uint8_t>(code);
      if (previous.length != 0 && next < limit) entries[next++] = Entry{previous.at, previous.length + 1};
      previous = Entry{written, 1};
      ++written;
      continue;
    }
    // A code names an entry made before it or, at most, the one it makes.
    if (previous.length == 0 || code > next) return 0;
    const bool made_now = code == next;
    if (next < limit) entries[next++] = Entry{previous.at, previous.length + 1};
    const Entry entry = entries[code];
    if (entry.length > out_size - written) return 0;
    if (made_now) {
      // The entry ends with the first byte it writes.
      CopyString(out + written, out + entry.at, entry.length - 1);
      out[written + entry.length - 1] = out[entry.at];
    } else {
      CopyString(out + written, out + entry.at, entry.length);
    }
    previous = Entry{written, entry.length};
    written += entry.length;
  }
}
