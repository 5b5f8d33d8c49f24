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
// Decoding is bound by how soon each code's bit length is known, since the
// next code starts where it ends. A flag word sits in the stream where the
// decoder runs out of bits, after the bytes that the codes before it read;
// finding it as the codes are decoded would put a load of it on that path.
// So the loop keeps the next flag word's bits in its buffer at all times,
// and finds the word after that ahead of need: which bytes 16 flag bits make
// the decoder read depends on the bits alone, which a small state machine
// over the code grammar counts 8 bits at a time. Only a long head with a
// high part of 0 (the end code, a run, or a match with an offset below 256)
// leaves the grammar to a data byte: the machine stops there, and the loop
// leaves that code to the careful path and starts afresh after it.

// Input the loop may read past its position. 16 flag bits make the decoder
// read at most 16 bytes, so each flag word lies at most 18 bytes after the
// one before; the loop holds up to three words after the current one and
// finds two more, all within 16 + 5 x 18 bytes. A literal piece of 16 with
// the bytes of the code after it stays below that.
constexpr ptrdiff_t kInSlack = 128;
// Output one pass may write: a literal piece of 16 and a match of 269 in
// pieces of 16.
constexpr ptrdiff_t kOutSlack = 16 + 269 + 16;

// Where the flag machine stands between two bits: at the start of a code,
// after a code's leading 1, inside a long head's high part (bits read, and
// whether all were 0), inside a length code (how many 0 bits read), inside
// the 3 bits of a length 6 to 13, or lost after a high part of 0.
enum FlagState : uint8_t {
  kCodeStart = 0,
  kKind = 1,
  kHighZero = 2,     // + bits read (0..4), all 0 so far
  kHighNonZero = 7,  // + bits read (1..4)
  kLengthCode = 12,  // + 0 bits read so far (0..4)
  kLengthBits = 17,  // + bits read (0..2)
  kLost = 20,
  kFlagStates = 21,
};

struct FlagStep {
  uint8_t bytes;  // bytes the decoder reads while it uses these flag bits
  uint8_t next;   // state after them
};

constexpr FlagStep OneFlagBit(uint32_t state, uint32_t bit) {
  if (state == kCodeStart) return bit == 0 ? FlagStep{1, kCodeStart} : FlagStep{0, kKind};  // literal: its byte
  if (state == kKind) return bit == 0 ? FlagStep{1, kLengthCode} : FlagStep{0, kHighZero};  // short: offset byte
  if (state >= kHighZero && state < kHighNonZero) {
    const uint32_t read = state - kHighZero;
    if (read < 4) return FlagStep{0, static_cast<uint8_t>(bit == 0 ? state + 1 : kHighNonZero + read + 1)};
    return bit == 0 ? FlagStep{0, kLost} : FlagStep{1, kLengthCode};
  }
  if (state >= kHighNonZero && state < kLengthCode) {
    const uint32_t read = state - kHighNonZero;
    return read < 4 ? FlagStep{0, static_cast<uint8_t>(state + 1)} : FlagStep{1, kLengthCode};
  }
  if (state >= kLengthCode && state < kLengthBits) {
    const uint32_t zeros = state - kLengthCode;
    if (zeros < 4) return bit != 0 ? FlagStep{0, kCodeStart} : FlagStep{0, static_cast<uint8_t>(state + 1)};
    return bit != 0 ? FlagStep{0, kLengthBits} : FlagStep{1, kCodeStart};  // 5 zeros: a byte follows
  }
  if (state >= kLengthBits && state < kLost) {
    return state - kLengthBits < 2 ? FlagStep{0, static_cast<uint8_t>(state + 1)} : FlagStep{0, kCodeStart};
  }
  return FlagStep{0, kLost};
}

// The steps for one bit, and for 8 bits (the first lowest) packed as the
// next state times 256 plus the bytes, so that an entry is the base of the
// next look-up.
struct FlagTables {
  FlagStep bit[kFlagStates][2];
  uint16_t byte[kFlagStates * 256];
};

constexpr FlagTables MakeFlagTables() {
  FlagTables t{};
  for (uint32_t s = 0; s < kFlagStates; ++s) {
    t.bit[s][0] = OneFlagBit(s, 0);
    t.bit[s][1] = OneFlagBit(s, 1);
    for (uint32_t v = 0; v < 256; ++v) {
      uint32_t state = s;
      uint32_t bytes = 0;
      for (uint32_t i = 0; i < 8; ++i) {
        const FlagStep step = OneFlagBit(state, (v >> i) & 1);
        bytes += step.bytes;
        state = step.next;
      }
      t.byte[s * 256 + v] = static_cast<uint16_t>(state << 8 | bytes);
    }
  }
  return t;
}


// A match length code by its first 8 bits: bits 0-3 the bits it takes, bits
// 4-12 the length, bit 15 when a byte follows to be added.
struct LengthTable {
  uint16_t code[256];
};

constexpr LengthTable MakeLengthTable() {
  LengthTable t{};
  for (uint32_t v = 0; v < 256; ++v) {
    const LengthCode code = kLengthCodes[v];
    t.code[v] = static_cast<uint16_t>(code.bits | code.length << 4 | code.byte_follows << 15);
  }
  return t;
}


// The flag bits a match takes, head and length code, by the 14 bits after
// its leading 1: the kind bit, then for the short form a length code, for
// the long form 5 bits of high part and a length code. Knowing how far the
// code reaches is what the next code waits for, so it is one look-up.
struct TakenTable {
  uint8_t bits[1u << 14];
};

constexpr TakenTable MakeTakenTable() {
  TakenTable t{};
  for (uint32_t v = 0; v < (1u << 14); ++v) {
    const bool is_long = (v & 1) != 0;
    const uint32_t head = is_long ? 7 : 2;
    t.bits[v] = static_cast<uint8_t>(head + kLengthCodes[(v >> (head - 1)) & 0xFF].bits);
  }
  return t;
}


// The high part of a match's offset, times 256, by the kind bit and the 5
// bits after it: the long form's bits reversed, 0 for the short form.
struct HighTable {
  uint16_t of[64];
};

constexpr HighTable MakeHighTable() {
  HighTable t{};
  for (uint32_t v = 0; v < 64; ++v) t.of[v] = (v & 1) != 0 ? static_cast<uint16_t>(kReversed.of5[v >> 1] << 8) : 0;
  return t;
}

// The wide loop's tables in one piece, so that one base register reaches
// them all.
struct WideTables {
  TakenTable taken;
  LengthTable lengths;
  HighTable high;
  FlagTables flags;
};

constexpr WideTables kWide = {MakeTakenTable(), MakeLengthTable(), MakeHighTable(), MakeFlagTables()};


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

// One flag word through the flag machine: the bytes the decoder reads while
// it uses the word's bits, and the state after them (times 256). A word of
// literals at a code start is common enough to skip the look-ups.
LZ_INLINE uint32_t FlagWordBytes(uint32_t word, uint32_t& state) {
  if ((word | state) == 0) return 16;
  const uint32_t low = kWide.flags.byte[state | (word & 0xFF)];
  const uint32_t high = kWide.flags.byte[(low & 0xFF00) | word >> 8];
  state = high & 0xFF00;
  return (low & 0xFF) + (high & 0xFF);
}

// 0 on a fault, -1 when the slack ran out or a code is left to the careful
// path; the context then stands at the start of a code.
//
// The bit buffer holds the `left` bits still unused of the current flag
// word, one to three whole words after it and a marker bit above them, at
// `avail`: the literals before the next 1 are its trailing zeros, and a word
// is appended by one sum. Whenever fewer than 32 bits are in hand the two
// words found ahead are appended and the machine finds the two after them,
// so that its look-ups come about once every four codes and each code has
// more bits in hand than it can take.
LZ_INLINE int WideCodes(LzContext& c, uint8_t* block_start) {
  const size_t block_room = std::min<size_t>(static_cast<size_t>(c.out_end - block_start), kLzMaxBlockOutput);
  if (block_room < static_cast<size_t>(kOutSlack) || c.in_end - c.in < kInSlack) return -1;
  uint8_t* const out_last = block_start + block_room - kOutSlack;
  const uint8_t* const in_last = c.in_end - kInSlack;
  if (c.out > out_last) return -1;
  const uint8_t* const out_start = c.out_start;
  const uint8_t* in = c.in;
  uint8_t* out = c.out;

  // Where the current word's bits run out: the next word. Then the two
  // after it, and where the one after those begins.
  uint32_t left = c.bit_count;
  uint32_t state = kCodeStart;
  const uint8_t* next_at = in;
  uint32_t bits = c.bits;
  for (uint32_t n = left; n > 0; --n, bits >>= 1) {
    const FlagStep step = kWide.flags.bit[state][bits & 1];
    next_at += step.bytes;
    state = step.next;
  }
  state <<= 8;
  const uint32_t next = LoadLe16(next_at);
  const uint8_t* ahead_at = next_at + 2 + FlagWordBytes(next, state);
  // The two words found ahead, the first in the low half.
  uint32_t ahead = LoadLe16(ahead_at);
  ahead_at += 2 + FlagWordBytes(ahead, state);
  const uint32_t second = LoadLe16(ahead_at);
  ahead |= second << 16;
  ahead_at += 2 + FlagWordBytes(second, state);
  uint64_t buf = c.bits | uint64_t{next} << left | uint64_t{1} << (left + 16);
  uint32_t avail = left + 16;

  int result = -1;
  while (out <= out_last && in <= in_last) {
    if (avail < 32) {
      // Both words and the marker above them in one sum.
      buf += (uint64_t{ahead} + 0xFFFFFFFF) << avail;
      avail += 32;
      const uint32_t first = LoadLe16(ahead_at);
      ahead_at += 2 + FlagWordBytes(first, state);
      const uint32_t second = LoadLe16(ahead_at);
      ahead_at += 2 + FlagWordBytes(second, state);
      ahead = first | second << 16;
    }
    // Every 0 bit before the next 1 is a literal whose byte follows in turn:
    // they are copied in one piece of 16.
    const uint32_t literals = static_cast<uint32_t>(__builtin_ctzll(buf));
    std::memcpy(out, in, 16);
    if (__builtin_expect(literals > left, 0)) {
      // The literals run into the next word, whose two bytes lie among
      // theirs: the ones after it are copied on from beyond it.
      std::memcpy(out + left, in + left + 2, 16);
      if (literals >= left + 16) {
        // The next word is literals throughout: it becomes the current
        // one, used up, and the run goes on from the word after it.
        out += left + 16;
        in += left + 18;
        buf >>= left + 16;
        avail -= left + 16;
        left = 0;
        continue;
      }
      in += 2;
      left += 16;
    }
    out += literals;
    in += literals;
    buf >>= literals;
    avail -= literals;
    left -= literals;

    // A 1 bit: a match, a run or the end code. Its head (2 bits, or 7 for
    // the long form) and its length code are consecutive flag bits with the
    // offset byte between them; a flag word that the code runs into lies
    // before the offset byte when the head does not fit in the bits left,
    // and before the length byte when the length code does not.
    const uint32_t kind_and_high = static_cast<uint32_t>(buf >> 1) & 63;
    if (__builtin_expect(kind_and_high == 1, 0)) break;  // a long head of high part 0: the careful path decides
    const uint32_t is_long = kind_and_high & 1;
    // The selections here follow no pattern a predictor could learn: they
    // are written as arithmetic so that no branch is made of them.
    const uint32_t taken = kWide.taken.bits[static_cast<uint32_t>(buf >> 1) & 0x3FFF];
    const uint32_t crossed = taken > left ? 1 : 0;
    const uint32_t head = 2 + 5 * is_long;
    const uint32_t code = kWide.lengths.code[static_cast<uint32_t>(buf >> head) & 0xFF];
    buf >>= taken;
    avail -= taken;
    const uint32_t before_offset = left < head ? 2 : 0;
    const uint32_t before_length = crossed * 2;
    left = left + 16 * crossed - taken;
    const uint32_t low_byte = in[before_offset];
    const uint32_t offset = kWide.high.of[kind_and_high] | low_byte;
    const uint32_t byte_follows = code >> 15;
    const uint32_t length = ((code >> 4) & 0x1FF) + (in[1 + before_length] & (0u - byte_follows));
    in += 1 + before_length + byte_follows;
    // Offset 0 (the short form has none) wraps to the largest distance.
    if (__builtin_expect(offset - 1 >= static_cast<size_t>(out - out_start), 0)) {
      result = 0;
      break;
    }
    WideMatch(out, offset, length);
    out += length;
  }
  c.bits = static_cast<uint32_t>(buf) & ((1u << left) - 1);
  c.bit_count = left;
  c.in = in;
  c.out = out;
  return result;
}

// One code near either end of the stream or the block, or one that the wide
// loop leaves here: 1 at the end code, 0 on a fault, -1 after any other.
// Every code checks its own bounds.
LZ_INLINE int CarefulCode(LzContext& c, uint8_t* block_start) {
  if (c.overrun != 0) return 0;
  if (c.bit_count == 0) Refill(c);
  if ((c.bits & 1) == 0) {
    // Every 0 bit left in the buffer is a literal whose byte follows in turn.
    const uint32_t n = static_cast<uint32_t>(__builtin_ctz(c.bits | 1u << c.bit_count));
    if (n > static_cast<size_t>(c.in_end - c.in) || n > static_cast<size_t>(c.out_end - c.out)) return 0;
    if (c.in_end - c.in >= 16 && c.out_end - c.out >= 16)
      std::memcpy(c.out, c.in, 16);
    else
      std::memcpy(c.out, c.in, n);
    c.in += n;
    c.out += n;
    c.bits >>= n;
    c.bit_count -= n;
    return -1;
  }
  // A 1 bit: a match, a run or the end code. The kind bit and, for the
  // long form, the high part of the offset come before the first byte.
  const uint32_t head = Peek(c);
  uint32_t offset;
  if ((head & 2) == 0) {
    Consume(c, 2);
    offset = Byte(c);
    if (offset == 0) return 0;  // the short form has no offset 0
  } else {
    Consume(c, 7);
    offset = uint32_t{kReversed.of5[(head >> 2) & 31]} << 8;
    offset |= Byte(c);
    if (offset == 0) return c.overrun == 0 ? 1 : 0;
    if (offset == 1) {
      const uint32_t form = Peek(c);
      Consume(c, 5);
      uint32_t length = 14 + kReversed.of4[(form >> 1) & 15];
      if (form & 1) length = 14 + ((length - 14) << 8) + Byte(c);
      const uint8_t value = static_cast<uint8_t>(Byte(c));
      if (c.overrun != 0 || length > static_cast<size_t>(c.out_end - c.out)) return 0;
      std::memset(c.out, value, length);
      c.out += length;
      return -1;
    }
  }
  const uint32_t length = MatchLength(c);
  if (c.overrun != 0 || length > static_cast<size_t>(c.out_end - c.out) ||
      offset > static_cast<size_t>(c.out - c.out_start) ||
      static_cast<size_t>(c.out - block_start) + length > kLzMaxBlockOutput)
    return 0;
  CopyMatch(c.out, offset, length, c.out_end);
  c.out += length;
  return -1;
}

}  // namespace

uint32_t LzReadBit(LzContext* ctx) {
  if (ctx->bit_count == 0) Refill(*ctx);
  const uint32_t bit = ctx->bits & 1;
  ctx->bits >>= 1;
  --ctx->bit_count;
  return bit;
}

uint32_t LzReadBits(LzContext* ctx, uint32_t n) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < n; ++i) value = value << 1 | LzReadBit(ctx);
  return value;
}

int LzUnpackBlock(LzContext* ctx) {
  LzContext c = *ctx;
  uint8_t* const block_start = c.out;
  int result = 0;
  if (c.in_end - c.in < 2) {
    c.overrun = 1;
    c.in = c.in_end;
  } else {
    c.bits = c.in[1];  // the first byte is not used
    c.bit_count = 8;
    c.in += 2;
    // The wide loop takes what it can; the careful path one code at a time
    // whatever it leaves, then the wide loop again.
    do {
      result = WideCodes(c, block_start);
      if (result < 0) result = CarefulCode(c, block_start);
    } while (result < 0);
  }
  c.block_output = static_cast<uint32_t>(c.out - block_start);
  *ctx = c;
  return result;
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
