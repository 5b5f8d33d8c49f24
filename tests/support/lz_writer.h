// Writes streams in the engine's LZ block format, for tests that need packed
// data. Two levels:
//
// LzWriter emits codes one by one, so a test can build any stream, including
// malformed ones. Bits and bytes are appended in the order the decoder reads
// them: a flag word is reserved at the point where the previous one runs out.
//
//   LzWriter w;
//   w.BeginBlock();           // length field, ignored byte, first 8 flag bits
//   w.Literal('a');
//   w.Match(1, 10);           // short form (offsets 1..255), lengths 2..269
//   w.Run('x', 4109);         // lengths 14..4109
//   w.EndBlock();             // end code, patches the length field
//   std::vector<uint8_t> s = w.Finish(12);   // writes T and the block count
//
// Between blocks call Continue() (a non-zero continuation byte); the last block
// of a complete stream has none. Raw Bits()/Byte() and the explicit forms
// (ShortMatch, LongMatch, ShortRun, LongRun, EndCode) let a test break rules.
//
// LzPack compresses a buffer (greedy hash-chain matches, runs, literals) into a
// valid stream, splitting blocks so that none produces more than
// `block_limit` bytes. LzPackBlock prefixes the u32 packed length as files
// store it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class LzWriter {
public:
  LzWriter();

  void BeginBlock();
  void Literal(uint8_t value);
  // Short form when the offset is 1..255, else the long form (2..8191).
  void Match(uint32_t offset, uint32_t length);
  void ShortMatch(uint32_t offset, uint32_t length);
  void LongMatch(uint32_t offset, uint32_t length);
  // Short form for lengths 14..29, else the long form (up to 4109).
  void Run(uint8_t value, uint32_t length);
  void ShortRun(uint8_t value, uint32_t length);
  void LongRun(uint8_t value, uint32_t length);
  void EndCode();
  // End code, then the block's length field is filled in.
  void EndBlock();
  void Continue(uint8_t value = 1);

  // Flag bits, the first written the most significant; and plain bytes.
  void Bits(uint32_t value, uint32_t count);
  void Bit(uint32_t value) { Bits(value, 1); }
  void Byte(uint8_t value);
  void LengthCode(uint32_t length);

  // Writes the total size and the block count into the header.
  std::vector<uint8_t> Finish(uint32_t total);
  std::vector<uint8_t>& Bytes() { return out_; }
  uint32_t Blocks() const { return blocks_; }

private:
  std::vector<uint8_t> out_;
  size_t flags_at_ = 0;      // offset of the flag byte or word being filled
  uint32_t flags_left_ = 0;  // bits still free in it
  uint32_t flags_used_ = 0;
  size_t block_at_ = 0;      // offset of the current block's length field
  uint32_t blocks_ = 0;
};

struct LzPackOptions {
  uint32_t block_limit = 262128;  // most bytes one block may produce
  bool use_runs = true;
  bool use_matches = true;
};

std::vector<uint8_t> LzPack(const uint8_t* data, size_t size, const LzPackOptions& options = {});
std::vector<uint8_t> LzPack(const std::vector<uint8_t>& data, const LzPackOptions& options = {});
// u32 packed length N, then the N bytes of the stream.
std::vector<uint8_t> LzPackBlock(const std::vector<uint8_t>& data, const LzPackOptions& options = {});

// Sample data for round trips and the benchmark: text-like (words with
// repeats), binary (records with small deltas and zero runs), and noise.
std::vector<uint8_t> MakeTextLike(size_t size, uint32_t seed);
std::vector<uint8_t> MakeBinaryLike(size_t size, uint32_t seed);
std::vector<uint8_t> MakeNoise(size_t size, uint32_t seed);
