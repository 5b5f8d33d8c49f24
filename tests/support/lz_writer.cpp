/*
 * Writes packed streams code by code, and holds a greedy compressor and sample data generators
 * built around that writer. A stream is made by BeginBlock, the codes, then EndBlock, with
 * Continue between blocks and Finish last to fill in the header. Flag bits and data bytes go into
 * the same buffer, so the order of Bits and Byte calls inside a code is part of the format. The
 * single-code methods don't check their ranges; LzPack keeps within them by its limits.
 */
#include "tests/support/lz_writer.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "tests/support/byte_writer.h"

// Keeps eight bytes free for the header, which Finish fills in.
LzWriter::LzWriter() : out_(8, 0) {}

void LzWriter::BeginBlock() {
  block_at_ = out_.size();
  out_.push_back(0);  // length field, filled in by EndBlock
  out_.push_back(0);
  out_.push_back(0);  // ignored byte
  // An index and not a pointer, because out_ may move as it grows.
  flags_at_ = out_.size();
  out_.push_back(0);  // the first 8 flag bits
  flags_left_ = 8;
  flags_used_ = 0;
  ++blocks_;
}

// Writes the value's highest bit first, while each flag byte fills from its lowest bit: Bits(0b10,
// 2) at the start of a block makes the flag byte 0x01. A new 16-bit word is set aside only when
// another bit is needed, just where the decoder will fetch it; doing so earlier would put it
// before data bytes that the decoder reads first.
void LzWriter::Bits(uint32_t value, uint32_t count) {
  for (uint32_t i = count; i-- > 0;) {
    if (flags_left_ == 0) {
      flags_at_ = out_.size();
      out_.push_back(0);
      out_.push_back(0);
      flags_left_ = 16;
      flags_used_ = 0;
    }
    if ((value >> i) & 1) out_[flags_at_ + flags_used_ / 8] |= static_cast<uint8_t>(1u << (flags_used_ % 8));
    ++flags_used_;
    --flags_left_;
  }
}

void LzWriter::Byte(uint8_t value) { out_.push_back(value); }

void LzWriter::Literal(uint8_t value) {
  Bit(0);
  Byte(value);
}

// Takes lengths 2 to 269. Length 4 is 001; length 9 is 00001 and then 011; length 20 is five zeros
// and the byte 6.
void LzWriter::LengthCode(uint32_t length) {
  if (length >= 2 && length <= 5) {
    Bits(1, length - 1);  // length - 2 zeros, then a 1
  } else if (length >= 6 && length <= 13) {
    Bits(1, 5);
    Bits(length - 6, 3);
  } else {
    Bits(0, 5);
    Byte(static_cast<uint8_t>(length - 14));
  }
}

void LzWriter::ShortMatch(uint32_t offset, uint32_t length) {
  Bits(0b10, 2);
  Byte(static_cast<uint8_t>(offset));
  LengthCode(length);
}

// The offset has 13 bits, five as flags and eight as a byte: 300 is sent as 1 and 44. Offsets 0
// and 1 would be read as the end code and a run.
void LzWriter::LongMatch(uint32_t offset, uint32_t length) {
  Bits(0b11, 2);
  Bits(offset >> 8, 5);
  Byte(static_cast<uint8_t>(offset));
  LengthCode(length);
}

void LzWriter::Match(uint32_t offset, uint32_t length) {
  if (offset <= 255)
    ShortMatch(offset, length);
  else
    LongMatch(offset, length);
}

// Four bits hold the length less 14, so it reaches from 14 to 29.
void LzWriter::ShortRun(uint8_t value, uint32_t length) {
  Bits(0b11, 2);
  Bits(0, 5);
  Byte(1);
  Bit(0);
  Bits(length - 14, 4);
  Byte(value);
}

// Twelve bits hold the length less 14, up to 4109: 1000 leaves 986, sent as 3 and 218.
void LzWriter::LongRun(uint8_t value, uint32_t length) {
  Bits(0b11, 2);
  Bits(0, 5);
  Byte(1);
  Bit(1);
  Bits((length - 14) >> 8, 4);
  Byte(static_cast<uint8_t>(length - 14));
  Byte(value);
}

void LzWriter::Run(uint8_t value, uint32_t length) {
  if (length <= 29)
    ShortRun(value, length);
  else
    LongRun(value, length);
}

void LzWriter::EndCode() {
  Bits(0b11, 2);
  Bits(0, 5);
  Byte(0);
}

// The end code goes in first so that the length covers it. The length counts from its own field: a
// block with no other code is 5 bytes.
void LzWriter::EndBlock() {
  EndCode();
  PutLe16At(out_, block_at_, static_cast<uint32_t>(out_.size() - block_at_) & 0xFFFF);
}

// Stands outside the block's length. A decoder that still lacks output goes on to another block
// only if this byte is not zero.
void LzWriter::Continue(uint8_t value) { out_.push_back(value); }

// The total is the caller's word, not counted here; it must equal the number of bytes the codes
// unpack to.
std::vector<uint8_t> LzWriter::Finish(uint32_t total) {
  PutLe32At(out_, 0, total);
  PutLe32At(out_, 4, blocks_);
  return out_;
}

// ---- compressor --------------------------------------------------------------

namespace {

// These limits follow from the codes: 13 offset bits, 14 + 255 for a match, 14 + 4095 for a run.
constexpr uint32_t kMaxOffset = 8191;
constexpr uint32_t kMaxMatch = 269;
constexpr uint32_t kMinRun = 14;
constexpr uint32_t kMaxRun = 4109;
constexpr uint32_t kHashBits = 15;
// Caps the candidates tried at each position, so that repetitive data doesn't make the search very
// slow.
constexpr int kChainDepth = 48;

// Reads three bytes, so callers check that three are left. Different bytes can share a hash; the
// search compares the real data.
uint32_t Hash3(const uint8_t* p) {
  const uint32_t v = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
  return (v * 2654435761u) >> (32 - kHashBits);
}

}  // namespace

std::vector<uint8_t> LzPack(const uint8_t* data, size_t size, const LzPackOptions& options) {
  LzWriter w;
  // Empty input gives just the header, with total 0 and no blocks, which LzReferenceUnpack answers
  // with a failure.
  if (size == 0) return w.Finish(0);
  // The match tables only when matches are sought: without them the packer
  // is quick enough to run on every input of a fuzz harness.
  std::vector<int64_t> head(options.use_matches ? size_t{1} << kHashBits : 0, -1);
  // Links each position to the one before it with the same hash; -1 ends the chain.
  std::vector<int64_t> prev(options.use_matches ? size : 0, -1);
  auto insert = [&](size_t at) {
    if (!options.use_matches || at + 3 > size) return;
    const uint32_t h = Hash3(data + at);
    prev[at] = head[h];
    head[h] = static_cast<int64_t>(at);
  };

  w.BeginBlock();
  uint32_t block_out = 0;
  size_t pos = 0;
  while (pos < size) {
    // Tested before a code is written, so a new block opens only when data is left for it. The
    // match tables stay, as offsets may reach into earlier blocks.
    if (block_out == options.block_limit) {
      w.EndBlock();
      w.Continue();
      w.BeginBlock();
      block_out = 0;
    }
    const uint32_t room = options.block_limit - block_out;
    const size_t left = size - pos;

    if (options.use_runs) {
      size_t run = 1;
      const size_t most = std::min<size_t>({left, kMaxRun, room});
      while (run < most && data[pos + run] == data[pos]) ++run;
      if (run >= kMinRun) {
        w.Run(data[pos], static_cast<uint32_t>(run));
        // Every position covered is entered, so later matches can start inside the run.
        for (size_t i = 0; i < run; ++i) insert(pos + i);
        pos += run;
        block_out += static_cast<uint32_t>(run);
        continue;
      }
    }

    uint32_t best_len = 0;
    uint32_t best_off = 0;
    if (options.use_matches && left >= 3) {
      const size_t most = std::min<size_t>({left, kMaxMatch, room});
      // The current position is not entered yet, so the offset is at least 1.
      int64_t cand = head[Hash3(data + pos)];
      for (int depth = 0; cand >= 0 && depth < kChainDepth; ++depth, cand = prev[static_cast<size_t>(cand)]) {
        const size_t off = pos - static_cast<size_t>(cand);
        // The chain leads to ever older positions, so the rest are too far as well.
        if (off > kMaxOffset) break;
        size_t len = 0;
        while (len < most && data[static_cast<size_t>(cand) + len] == data[pos + len]) ++len;
        // On equal lengths the nearer candidate stays, which may allow the short form.
        if (len > best_len) {
          best_len = static_cast<uint32_t>(len);
          best_off = static_cast<uint32_t>(off);
          if (len == most) break;
        }
      }
    }
    // A long-form match costs two bytes and at least eight bits: not worth
    // it for three bytes.
    if (best_len >= 4 || (best_len == 3 && best_off <= 255)) {
      w.Match(best_off, best_len);
      for (uint32_t i = 0; i < best_len; ++i) insert(pos + i);
      pos += best_len;
      block_out += best_len;
    } else {
      w.Literal(data[pos]);
      insert(pos);
      ++pos;
      ++block_out;
    }
  }
  w.EndBlock();
  return w.Finish(static_cast<uint32_t>(size));
}

std::vector<uint8_t> LzPack(const std::vector<uint8_t>& data, const LzPackOptions& options) {
  return LzPack(data.data(), data.size(), options);
}

std::vector<uint8_t> LzPackBlock(const std::vector<uint8_t>& data, const LzPackOptions& options) {
  std::vector<uint8_t> out = LzPack(data, options);
  const uint32_t n = static_cast<uint32_t>(out.size());
  const uint8_t length[4] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
                             static_cast<uint8_t>(n >> 24)};
  // The length in front is little-endian and leaves out its own four bytes.
  out.insert(out.begin(), length, length + 4);
  return out;
}

// ---- sample data ---------------------------------------------------------------

std::vector<uint8_t> MakeTextLike(size_t size, uint32_t seed) {
  static const char* const kWords[] = {
      "the",   "party", "leader", "attacks", "with",   "a",      "sword",   "of",      "light", "and",
      "guard", "skill", "field",  "map",     "event",  "script", "monster", "treasure", "box",  "door",
      "lever", "warp",  "camp",   "shop",    "diary",  "memory", "quest",   "item",    "heal", "potion",
      "fire",  "ice",   "wind",   "earth",   "shadow", "boss",   "level",   "status",  "HP",   "MP"};
  std::mt19937 rng(seed);
  std::string text;
  text.reserve(size + 32);
  while (text.size() < size) {
    // One draw picks word, separator and number from different bits, so a seed repeats its text.
    const uint32_t r = rng();
    text += kWords[r % (sizeof(kWords) / sizeof(kWords[0]))];
    switch ((r >> 8) % 16) {
      case 0: text += ".\n"; break;
      case 1: text += ", "; break;
      case 2:
        text += '\t';
        text += std::to_string((r >> 12) % 1000);
        text += '\t';
        break;
      default: text += ' '; break;
    }
  }
  // The last word may overshoot, so the text is cut to the size asked for.
  return std::vector<uint8_t>(text.begin(), text.begin() + static_cast<long>(size));
}

std::vector<uint8_t> MakeBinaryLike(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out;
  out.reserve(size + 64);
  float x = 0, y = 0, z = 0;
  uint32_t id = 1000;
  while (out.size() < size) {
    // A 48-byte record: id, a position that drifts, flags, padding.
    x += static_cast<float>(rng() % 100) * 0.01f;
    y += static_cast<float>(rng() % 100) * 0.01f - 0.5f;
    z = static_cast<float>(rng() % 4);
    id += 1 + rng() % 3;
    uint8_t rec[48] = {};
    std::memcpy(rec, &id, 4);
    std::memcpy(rec + 4, &x, 4);
    std::memcpy(rec + 8, &y, 4);
    std::memcpy(rec + 12, &z, 4);
    rec[16] = static_cast<uint8_t>(rng() % 8);
    // The other records end in at least 31 zero bytes, enough for a run.
    if (rng() % 4 == 0)
      for (int i = 20; i < 48; ++i) rec[i] = static_cast<uint8_t>(rng());
    out.insert(out.end(), rec, rec + 48);
    if (rng() % 64 == 0) out.insert(out.end(), 200 + rng() % 600, 0);  // padding runs
  }
  out.resize(size);
  return out;
}

// Random bytes seldom repeat, so packing them yields mostly literals, at nine bits a byte.
std::vector<uint8_t> MakeNoise(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(size);
  for (uint8_t& b : out) b = static_cast<uint8_t>(rng());
  return out;
}
