#include "core/file/lz_unpack.h"

#include <algorithm>
#include <array>
#include <cstddef>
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


// ---- the wide loop ---------------------------------------------------------
//
// Most of a block is decoded where the stream has kInSlack bytes left and the
// block may still grow by kOutSlack within both T and its own limit. No code
// can reach either end there, so the loop reads and writes in wide pieces,
// and keeps only the checks that a malformed stream can fail within bounds.
//
// The loop is bound by the latency of finding where each code ends, so the
// bit work is arranged as one short chain of shifts and table look-ups
// without branches on the bits themselves: those follow no pattern that a
// predictor could learn.

// Input one pass may consume or peek at: a flag word, a literal piece of 16,
// four bytes around the offset byte, the length byte.
constexpr ptrdiff_t kInSlack = 32;
// Output one pass may write: a literal piece of 16 and a match of 269 in
// pieces of 16.
constexpr ptrdiff_t kOutSlack = 16 + 269 + 16;

// Match heads with their length codes. A short head with its length code
// fits in the low 10 flag bits; a long head takes 7 bits and its length code
// follows in the next 8.
struct WideTables {
  uint8_t short_taken[1024];  // flag bits of a whole short-form match
  uint8_t long_taken[256];    // by the 8 bits after a long head: 7 + its code
  uint16_t length[256];       // by the 8 bits of a length code: bits 0-8 the
                              // length, bit 15 when a byte follows to be added
};

constexpr WideTables MakeWideTables() {
  WideTables t{};
  for (uint32_t v = 0; v < 256; ++v) {
    const LengthCode code = kLengthCodes[v];
    t.long_taken[v] = static_cast<uint8_t>(7 + code.bits);
    t.length[v] = static_cast<uint16_t>(code.length | code.byte_follows << 15);
  }
  for (uint32_t v = 0; v < 1024; ++v) t.short_taken[v] = static_cast<uint8_t>(2 + kLengthCodes[(v >> 2) & 0xFF].bits);
  return t;
}

constexpr WideTables kWide = MakeWideTables();

// Copies a match whose source lies wholly before out, writing up to 15 bytes
// past its end.
LZ_INLINE void WideMatch(uint8_t* out, uint32_t offset, uint32_t length) {
  const uint8_t* src = out - offset;
  if (offset >= 16) {
    std::memcpy(out, src, 16);
    for (uint32_t done = 16; done < length; done += 16) std::memcpy(out + done, src + done, 16);
    return;
  }
  if (offset < 8) {
    // Eight bytes one by one set the pattern up; from there a source a whole
    // number of periods back, at least 8, copies in pieces of 8.
    static constexpr uint8_t kWholePeriods[8] = {0, 8, 8, 9, 8, 10, 12, 14};
    for (uint32_t i = 0; i < 8; ++i) out[i] = src[i];
    src = out - kWholePeriods[offset];
    for (uint32_t done = 8; done < length; done += 8) std::memcpy(out + done, src + done, 8);
    return;
  }
  for (uint32_t done = 0; done < length; done += 8) std::memcpy(out + done, src + done, 8);
}

// 1 at the end code, 0 on a fault, -1 when the slack ran out first.
//
// The bit buffer is kept with a marker bit just above its bits (`buf` =
// bits | 1 << count): the literals before the next 1 are its trailing zeros,
// an empty buffer is 1, and the buffer followed by a flag word is one sum.
LZ_INLINE int WideCodes(LzContext& c, uint8_t* block_start) {
  const size_t block_room = std::min<size_t>(static_cast<size_t>(c.out_end - block_start), kLzMaxBlockOutput);
  if (block_room < static_cast<size_t>(kOutSlack) || c.in_end - c.in < kInSlack) return -1;
  uint8_t* const out_last = block_start + block_room - kOutSlack;
  const uint8_t* const in_last = c.in_end - kInSlack;
  const uint8_t* const out_start = c.out_start;
  uint32_t count = c.bit_count;
  uint32_t buf = c.bits | 1u << count;
  const uint8_t* in = c.in;
  uint8_t* out = c.out;
  int result = -1;
  while (out <= out_last && in <= in_last) {
    // Every 0 bit buffered before the next 1 is a literal whose byte follows
    // in turn: they are copied in one piece of 16.
    const uint32_t literals = static_cast<uint32_t>(__builtin_ctz(buf));
    std::memcpy(out, in, 16);
    in += literals;
    out += literals;
    buf >>= literals;
    count -= literals;
    if (buf == 1) {
      buf = LoadLe16(in) | 1u << 16;
      count = 16;
      in += 2;
      continue;
    }

    // A 1 bit: a match, a run or the end code. Its head (2 bits, or 7 for
    // the long form) and its length code are consecutive flag bits with the
    // offset byte between them in the stream, so the one flag word they may
    // need lies before the offset byte when the head does not fit in the
    // buffered bits, and after it when it does. With one bit buffered the
    // kind bit reads as the marker, 1, and the head does not fit either way.
    // The marker is replaced by the word, and a new marker set above it.
    const uint64_t base = buf + (uint64_t{0xFFFF} << count);
    uint64_t v;
    uint32_t offset, taken, head_bits, fits;
    if ((buf & 2) == 0) {
      // Short form: its head is buffered, so the word, if needed, lies
      // after the offset byte.
      fits = 1;
      v = base + (uint64_t{LoadLe16(in + 1)} << count);
      offset = in[0];
      head_bits = 2;
      taken = kWide.short_taken[v & 0x3FF];
      if (__builtin_expect(offset == 0, 0)) {
        result = 0;  // the short form has no offset 0
        break;
      }
    } else {
      // Long form, or a single buffered bit whose kind is still to come.
      fits = buf >= 1u << 7;
      const uint32_t before = LoadLe16(in);
      const uint32_t after = LoadLe16(in + 1);
      v = base + (uint64_t{fits != 0 ? after : before} << count);
      const uint32_t byte = fits != 0 ? in[0] : in[2];
      if (__builtin_expect((v & 2) == 0, 0)) {
        offset = byte;
        head_bits = 2;
        taken = kWide.short_taken[v & 0x3FF];
        if (offset == 0) {
          result = 0;
          break;
        }
      } else {
        offset = uint32_t{kReversed.of5[(v >> 2) & 31]} << 8 | byte;
        head_bits = 7;
        taken = kWide.long_taken[(v >> 7) & 0xFF];
        if (__builtin_expect(offset <= 1, 0)) {
          // End code or run: only the head and the offset byte belong to it.
          buf = fits != 0 ? buf >> 7 : static_cast<uint32_t>(v >> 7);
          in += fits != 0 ? 1 : 3;
          count = 31u ^ static_cast<uint32_t>(__builtin_clz(buf));
          if (offset == 0) {
            result = 1;
            break;
          }
          const uint64_t form = buf + (uint64_t{LoadLe16(in) + 0xFFFFu} << count);
          const bool crossed = count < 5;
          buf = crossed ? static_cast<uint32_t>(form >> 5) : buf >> 5;
          in += crossed ? 2 : 0;
          count = 31u ^ static_cast<uint32_t>(__builtin_clz(buf));
          uint32_t length = 14 + kReversed.of4[(form >> 1) & 15];
          if (form & 1) length = 14 + ((length - 14) << 8) + *in++;
          const uint8_t value = *in++;
          if (length > static_cast<size_t>(c.out_end - out)) {
            result = 0;
            break;
          }
          std::memset(out, value, length);
          out += length;
          continue;
        }
      }
    }
    const uint32_t crossed = taken > count;
    buf = static_cast<uint32_t>((crossed != 0 ? v : buf) >> taken);
    count = count + 16 * crossed - taken;
    in += 1 + 2 * crossed;
    const uint32_t code = kWide.length[(v >> head_bits) & 0xFF];
    const uint32_t byte_follows = code >> 15;
    const uint32_t length = (code & 0x1FF) + (*in & (0u - byte_follows));
    in += byte_follows;
    if (__builtin_expect(offset > static_cast<size_t>(out - out_start), 0)) {
      result = 0;
      break;
    }
    WideMatch(out, offset, length);
    out += length;
  }
  c.bit_count = count;
  c.bits = buf ^ 1u << count;
  c.in = in;
  c.out = out;
  return result;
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
    const int wide = WideCodes(c, block_start);
    if (wide >= 0) {
      c.block_output = static_cast<uint32_t>(c.out - block_start);
      *ctx = c;
      return wide;
    }
  }
  // Near either end: every code checks its own bounds.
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
