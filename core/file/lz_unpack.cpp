#include "core/file/lz_unpack.h"

#include <array>
#include <cstring>

#include "core/sys/byte_order.h"

namespace {

#define LZ_INLINE inline __attribute__((always_inline))

// The decoder works on a local copy of the context so that its fields live in
// registers; these take that copy by reference.
LZ_INLINE void Refill(LzContext& c) {
  if (c.in_end - c.in >= 2) {
    c.bits = LoadLe16(c.in);
    c.in += 2;
  } else {
    c.bits = 0;
    c.in = c.in_end;
    c.overrun = 1;
  }
  c.bit_count = 16;
}

LZ_INLINE uint32_t Bit(LzContext& c) {
  if (c.bit_count == 0) Refill(c);
  const uint32_t bit = c.bits & 1;
  c.bits >>= 1;
  --c.bit_count;
  return bit;
}

LZ_INLINE uint32_t Field(LzContext& c, uint32_t n) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < n; ++i) value = value << 1 | Bit(c);
  return value;
}

LZ_INLINE uint32_t Byte(LzContext& c) {
  if (c.in < c.in_end) return *c.in++;
  c.overrun = 1;
  return 0;
}

// Fields between two stream bytes never need more than the buffered bits and
// the next flag word, which then sits at the input position: peek at both and
// take the word only when the field reaches into it, as a bit-by-bit read would.
LZ_INLINE uint32_t Peek(const LzContext& c) {
  const uint32_t next = c.in_end - c.in >= 2 ? LoadLe16(c.in) : 0;
  return c.bits | next << c.bit_count;
}

LZ_INLINE void Consume(LzContext& c, uint32_t n) {
  if (n <= c.bit_count) {
    c.bits >>= n;
    c.bit_count -= n;
    return;
  }
  n -= c.bit_count;
  Refill(c);
  c.bits >>= n;
  c.bit_count -= n;
}

// Fields are read first bit most significant, the buffer holds the first bit
// lowest: small fields come out reversed.
struct Reversed {
  uint8_t of4[16];
  uint8_t of5[32];
};

constexpr Reversed MakeReversed() {
  Reversed r{};
  for (uint32_t v = 0; v < 32; ++v) {
    uint32_t out = 0;
    for (uint32_t i = 0; i < 5; ++i) out |= ((v >> i) & 1) << (4 - i);
    r.of5[v] = static_cast<uint8_t>(out);
    if (v < 16) r.of4[v] = static_cast<uint8_t>(out >> 1);
  }
  return r;
}

// A match length code from its first eight bits: the length, the bits it
// takes, and whether a byte follows (lengths 14 to 269: the byte is added).
struct LengthCode {
  uint8_t length;
  uint8_t bits;
  uint8_t byte_follows;
};

constexpr std::array<LengthCode, 256> MakeLengthCodes() {
  std::array<LengthCode, 256> t{};
  for (uint32_t v = 0; v < 256; ++v) {
    uint32_t zeros = 0;
    while (zeros < 5 && ((v >> zeros) & 1) == 0) ++zeros;
    if (zeros < 4) {
      t[v] = {static_cast<uint8_t>(2 + zeros), static_cast<uint8_t>(zeros + 1), 0};
    } else if (zeros == 4) {
      const uint32_t low = ((v >> 5) & 1) << 2 | ((v >> 6) & 1) << 1 | ((v >> 7) & 1);
      t[v] = {static_cast<uint8_t>(6 + low), 8, 0};
    } else {
      t[v] = {14, 5, 1};
    }
  }
  return t;
}

constexpr Reversed kReversed = MakeReversed();
constexpr std::array<LengthCode, 256> kLengthCodes = MakeLengthCodes();

LZ_INLINE uint32_t MatchLength(LzContext& c) {
  const LengthCode code = kLengthCodes[Peek(c) & 0xFF];
  Consume(c, code.bits);
  return code.byte_follows ? code.length + Byte(c) : code.length;
}

// Copies front to back, so a length above the offset repeats the pattern.
// Wide pieces may write up to 15 bytes past the match, so they are used only
// where the destination has that much room beyond it.
LZ_INLINE void CopyMatch(uint8_t* out, uint32_t offset, uint32_t length, const uint8_t* out_end) {
  const uint8_t* src = out - offset;
  uint8_t* const end = out + length;
  const bool room = static_cast<size_t>(out_end - end) >= 16;
  if (offset >= 16 && room) {
    do {
      std::memcpy(out, src, 16);
      out += 16;
      src += 16;
    } while (out < end);
  } else if (offset >= 8 && room) {
    do {
      std::memcpy(out, src, 8);
      out += 8;
      src += 8;
    } while (out < end);
  } else if (offset == 1) {
    std::memset(out, *src, length);
  } else {
    while (out < end) *out++ = *src++;
  }
}

}  // namespace

uint32_t LzReadBit(LzContext* ctx) { return Bit(*ctx); }

uint32_t LzReadBits(LzContext* ctx, uint32_t n) { return Field(*ctx, n); }

int LzUnpackBlock(LzContext* ctx) {
  LzContext c = *ctx;
  uint8_t* const block_start = c.out;
  int ended = 0;
  if (c.in_end - c.in < 2) {
    c.overrun = 1;
    c.in = c.in_end;
  } else {
    c.bits = c.in[1];  // the first byte is not used
    c.bit_count = 8;
    c.in += 2;
  }
  while (c.overrun == 0) {
    if (c.bit_count == 0) Refill(c);
    if ((c.bits & 1) == 0) {
      // Every 0 bit left in the buffer is a literal whose byte follows in turn.
      const uint32_t n = static_cast<uint32_t>(__builtin_ctz(c.bits | 1u << c.bit_count));
      if (n > static_cast<size_t>(c.in_end - c.in) || n > static_cast<size_t>(c.out_end - c.out)) break;
      if (c.in_end - c.in >= 16 && c.out_end - c.out >= 16)
        std::memcpy(c.out, c.in, 16);
      else
        std::memcpy(c.out, c.in, n);
      c.in += n;
      c.out += n;
      c.bits >>= n;
      c.bit_count -= n;
      continue;
    }
    // A 1 bit: a match, a run or the end code. The kind bit and, for the
    // long form, the high part of the offset come before the first byte.
    const uint32_t head = Peek(c);
    uint32_t offset;
    if ((head & 2) == 0) {
      Consume(c, 2);
      offset = Byte(c);
      if (offset == 0) break;  // the short form has no offset 0
    } else {
      Consume(c, 7);
      offset = uint32_t{kReversed.of5[(head >> 2) & 31]} << 8;
      offset |= Byte(c);
      if (offset == 0) {
        ended = c.overrun == 0;
        break;
      }
      if (offset == 1) {
        const uint32_t form = Peek(c);
        Consume(c, 5);
        uint32_t length = 14 + kReversed.of4[(form >> 1) & 15];
        if (form & 1) length = 14 + ((length - 14) << 8) + Byte(c);
        const uint8_t value = static_cast<uint8_t>(Byte(c));
        if (c.overrun != 0 || length > static_cast<size_t>(c.out_end - c.out)) break;
        std::memset(c.out, value, length);
        c.out += length;
        continue;
      }
    }
    const uint32_t length = MatchLength(c);
    if (c.overrun != 0 || length > static_cast<size_t>(c.out_end - c.out) ||
        offset > static_cast<size_t>(c.out - c.out_start) ||
        static_cast<size_t>(c.out - block_start) + length > kLzMaxBlockOutput)
      break;
    CopyMatch(c.out, offset, length, c.out_end);
    c.out += length;
  }
  c.block_output = static_cast<uint32_t>(c.out - block_start);
  *ctx = c;
  return ended;
}

uint32_t LzUnpack(LzContext* ctx, const void* stream, void* dest, uint32_t packed_length, uint32_t dest_size) {
  if (ctx == nullptr || stream == nullptr || dest == nullptr || packed_length < 8) return 0;
  const uint8_t* const s = static_cast<const uint8_t*>(stream);
  const uint32_t total = LoadLe32(s);
  if (total == 0 || total > kLzMaxTotal || total > dest_size) return 0;

  std::memset(ctx, 0, sizeof(*ctx));
  ctx->in = s + 8;
  ctx->in_end = s + packed_length;
  ctx->out = static_cast<uint8_t*>(dest);
  ctx->out_start = ctx->out;
  ctx->out_end = ctx->out + total;
  ctx->packed_length = packed_length;
  ctx->total = total;
  ctx->remaining = total;

  // A stream that stops before T bytes are out is a failure: its length
  // fields or a continuation byte of 0 cannot end a well-formed stream early.
  for (;;) {
    if (ctx->in_end - ctx->in < 2) return 0;
    ctx->length_sum += LoadLe16(ctx->in);
    if (ctx->length_sum >= packed_length) return 0;
    ctx->in += 2;
    if (LzUnpackBlock(ctx) == 0) return 0;
    ctx->length_sum += 1;
    ctx->remaining -= ctx->block_output < ctx->remaining ? ctx->block_output : ctx->remaining;
    if (ctx->remaining == 0) return total;
    if (ctx->in >= ctx->in_end || *ctx->in++ == 0) return 0;
    if (ctx->length_sum >= packed_length) return 0;
  }
}
