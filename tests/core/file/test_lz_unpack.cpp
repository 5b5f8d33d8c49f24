#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/file/lz_unpack.h"
#include "tests/support/lz_unpack_exact.h"
#include "tests/support/lz_writer.h"

namespace {

uint32_t TotalOf(const std::vector<uint8_t>& stream) {
  uint32_t t = 0;
  std::memcpy(&t, stream.data(), 4);
  return t;
}

std::vector<uint8_t> Repeat(uint8_t value, size_t n) { return std::vector<uint8_t>(n, value); }

// One block of runs of one byte, `total` of them in all (at least 14): runs
// are not held to the block limit of matches.
std::vector<uint8_t> RunsOf(uint32_t total, uint8_t value) {
  LzWriter w;
  w.BeginBlock();
  uint32_t left = total;
  for (; left > 4109 + 14; left -= 4109) w.Run(value, 4109);
  if (left > 4109) {
    w.Run(value, left - 14);
    left = 14;
  }
  w.Run(value, left);
  w.EndBlock();
  return w.Finish(total);
}

}  // namespace

TEST(LzUnpack, EdgeCasesOfTheCodes) {
  struct Case {
    const char* name;
    std::vector<uint8_t> stream;
    std::vector<uint8_t> expected;
  };
  std::vector<Case> cases;
  {
    LzWriter w;
    w.BeginBlock();
    w.Literal('Q');
    w.EndBlock();
    cases.push_back({"one literal", w.Finish(1), {'Q'}});
  }
  {
    LzWriter w;
    w.BeginBlock();
    w.Literal('a');
    w.ShortMatch(1, 10);
    w.EndBlock();
    cases.push_back({"length 10 at offset 1", w.Finish(11), Repeat('a', 11)});
  }
  {
    LzWriter w;
    w.BeginBlock();
    w.Bits(0b11, 2);  // run: long offset code 1, r = 1, v = 15, b = 255
    w.Bits(0, 5);
    w.Byte(1);
    w.Bit(1);
    w.Bits(15, 4);
    w.Byte(255);
    w.Byte('z');
    w.EndBlock();
    cases.push_back({"run of 4109", w.Finish(4109), Repeat('z', 4109)});
  }
  {
    LzWriter w;
    w.BeginBlock();
    w.Literal('r');
    w.ShortRun('s', 14);
    w.ShortRun('t', 29);
    w.LongRun('u', 30);
    std::vector<uint8_t> want{'r'};
    for (auto [v, n] : {std::pair<uint8_t, size_t>{'s', 14}, {'t', 29}, {'u', 30}}) want.insert(want.end(), n, v);
    w.EndBlock();
    cases.push_back({"both run forms", w.Finish(static_cast<uint32_t>(want.size())), want});
  }
  {
    // Every length code, short and long offsets, a match longer than its offset.
    LzWriter w;
    w.BeginBlock();
    std::vector<uint8_t> want;
    for (int i = 0; i < 300; ++i) {
      w.Literal(static_cast<uint8_t>(i * 7));
      want.push_back(static_cast<uint8_t>(i * 7));
    }
    for (uint32_t len : {2u, 3u, 4u, 5u, 6u, 13u, 14u, 269u}) {
      for (uint32_t off : {3u, 255u, 256u, 290u}) {
        if (off <= 255)
          w.ShortMatch(off, len);
        else
          w.LongMatch(off, len);
        for (uint32_t i = 0; i < len; ++i) want.push_back(want[want.size() - off]);
      }
    }
    w.LongMatch(2, 9);  // long form with an offset the short form could take
    for (int i = 0; i < 9; ++i) want.push_back(want[want.size() - 2]);
    w.EndBlock();
    cases.push_back({"all length codes", w.Finish(static_cast<uint32_t>(want.size())), want});
  }
  {
    // Eight literals use the first flag byte; the ninth bit comes from the
    // word after the eight literal bytes.
    LzWriter w;
    w.BeginBlock();
    for (int i = 0; i < 9; ++i) w.Literal(static_cast<uint8_t>('0' + i));
    w.EndBlock();
    std::vector<uint8_t> s = w.Finish(9);
    EXPECT_EQ(s[11], 0) << "first flag byte: eight literal bits";
    EXPECT_EQ(std::string(s.begin() + 12, s.begin() + 20), "01234567");
    EXPECT_EQ(s[20] & 1, 0) << "ninth bit, literal";
    EXPECT_EQ(s[22], '8');
    cases.push_back({"ninth flag bit", s, {'0', '1', '2', '3', '4', '5', '6', '7', '8'}});
  }
  {
    // The end code uses 7 bits of a 16-bit word; the rest of the word is
    // dropped and the next block starts with its own flag byte.
    LzWriter w;
    w.BeginBlock();
    for (int i = 0; i < 9; ++i) w.Literal('a');
    w.EndBlock();
    w.Continue(7);
    w.BeginBlock();
    w.Literal('b');
    w.ShortMatch(10, 3);  // reaches back into the first block
    w.EndBlock();
    std::vector<uint8_t> want = Repeat('a', 9);
    for (const char tail : {'b', 'a', 'a', 'a'}) want.push_back(static_cast<uint8_t>(tail));
    cases.push_back({"end code inside a flag word", w.Finish(13), want});
  }
  for (const Case& c : cases) {
    const Unpacked u = Unpack(c.stream, static_cast<uint32_t>(c.expected.size()));
    EXPECT_EQ(u.result, c.expected.size()) << c.name;
    EXPECT_EQ(u.bytes, c.expected) << c.name;
  }
}

TEST(LzUnpack, ReadBitsTakesWordsWhereTheBitsRunOut) {
  LzWriter w;
  w.BeginBlock();
  w.Bits(0b10110, 5);
  w.Bits(0b1011, 4);  // three bits in the first byte, one from the next word
  std::vector<uint8_t> s = w.Finish(0);
  LzContext ctx{};
  ctx.in = s.data() + 10;  // past the header and the length field
  ctx.in_end = s.data() + s.size();
  ctx.bits = ctx.in[1];
  ctx.bit_count = 8;
  ctx.in += 2;
  EXPECT_EQ(LzReadBits(&ctx, 5), 0b10110u);
  EXPECT_EQ(LzReadBits(&ctx, 4), 0b1011u);
  EXPECT_EQ(ctx.bit_count, 15u);
  EXPECT_EQ(ctx.overrun, 0u);
  EXPECT_EQ(LzReadBits(&ctx, 15), 0u);
  EXPECT_EQ(LzReadBit(&ctx), 0u);  // no word left: reads 0 and says so
  EXPECT_EQ(ctx.overrun, 1u);
}

// Flag bits come lowest first from little-endian 16-bit words; a field's
// first bit is its most significant. Past the input they read as 0, say so,
// and never touch a byte beyond it (the input is a heap block of its exact
// size, so a read past it stops the sanitised run).
TEST(LzUnpack, ReadBitsOrderAcrossWordsAndPastTheEnd) {
  struct Case {
    const char* what;
    std::vector<uint8_t> input;
    std::vector<uint32_t> widths;  // 0 reads one bit with LzReadBit
    std::vector<uint32_t> values;
    uint32_t overrun;
  };
  const Case cases[] = {
      {"lowest bit first", {0x01, 0x00}, {0, 0, 0}, {1, 0, 0}, 0},
      {"a field's first bit is its top", {0x01, 0x00}, {3}, {0b100}, 0},
      {"the high byte follows the low", {0x00, 0x01}, {8, 1}, {0, 1}, 0},
      {"a field across two words", {0x00, 0x80, 0x00, 0x00}, {15, 2}, {0, 0b10}, 0},
      {"32 bits over two words", {0x01, 0x00, 0x00, 0x80}, {32}, {0x80000001u}, 0},
      {"a word holds 16 bits", {0xFF, 0xFF, 0xFF, 0xFF}, {16, 16}, {0xFFFF, 0xFFFF}, 0},
      {"past the last word", {0xFF, 0xFF}, {16, 1, 3}, {0xFFFF, 0, 0}, 1},
      {"one odd byte is not a word", {0xFF}, {0, 4}, {0, 0}, 1},
      {"no input", {}, {0}, {0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto input = std::make_unique<uint8_t[]>(c.input.size());
    if (!c.input.empty()) std::memcpy(input.get(), c.input.data(), c.input.size());
    LzContext ctx{};
    ctx.in = input.get();
    ctx.in_end = input.get() + c.input.size();
    for (size_t i = 0; i < c.widths.size(); ++i)
      EXPECT_EQ(c.widths[i] == 0 ? LzReadBit(&ctx) : LzReadBits(&ctx, c.widths[i]), c.values[i]) << "read " << i;
    EXPECT_EQ(ctx.overrun, c.overrun);
    EXPECT_LE(ctx.in, ctx.in_end);
  }
}

TEST(LzUnpack, TotalSizeLimitAndDestinationBound) {
  // A stream may declare up to 4,120,832 bytes; one that really holds
  // 4,120,833 is refused.
  const std::vector<uint8_t> over = RunsOf(4120833, 'v');
  ASSERT_EQ(TotalOf(over), 4120833u);
  EXPECT_EQ(Unpack(over, 4120833).result, 0u);
  const Unpacked at_limit = Unpack(RunsOf(4120832, 'v'), 4120832);
  EXPECT_EQ(at_limit.result, 4120832u);
  EXPECT_TRUE(at_limit.bytes == Repeat('v', 4120832));

  // A caller whose block is smaller than the stream's T gets 0, not an overrun.
  std::vector<uint8_t> small = LzPack(MakeTextLike(5000, 1));
  EXPECT_EQ(Unpack(small, 4999).result, 0u);
  EXPECT_EQ(Unpack(small, 5000).result, 5000u);
}

TEST(LzUnpack, BlockOutputLimitGuardsMatches) {
  constexpr uint32_t kBlockLimit = 262128;  // bytes one block may produce through matches
  // One block filled by runs to 10 bytes short of the limit, then a match.
  auto make = [](uint32_t match_length) {
    LzWriter w;
    w.BeginBlock();
    w.Literal('x');
    uint32_t out = 1;
    while (out < kBlockLimit - 10) {
      const uint32_t n = std::min<uint32_t>(4109, kBlockLimit - 10 - out);
      if (n < 14) break;
      w.Run('x', n);
      out += n;
    }
    while (out < kBlockLimit - 10) {
      w.Literal('x');
      ++out;
    }
    w.ShortMatch(1, match_length);
    w.EndBlock();
    return w.Finish(out + match_length);
  };
  EXPECT_EQ(Unpack(make(10), kBlockLimit).result, kBlockLimit);
  EXPECT_EQ(Unpack(make(11), kBlockLimit + 1).result, 0u);

  // The compressor splits at the limit; blocks of exactly the limit chain up.
  for (uint32_t extra : {0u, 1u, 7000u}) {
    std::vector<uint8_t> data = MakeTextLike(2 * kBlockLimit + extra, extra);
    std::vector<uint8_t> s = LzPack(data);
    const Unpacked u = Unpack(s, static_cast<uint32_t>(data.size()));
    EXPECT_EQ(u.result, data.size()) << extra;
    EXPECT_TRUE(u.bytes == data) << extra;
  }
}

TEST(LzUnpack, RoundTripsThroughTheTestCompressor) {
  struct Input {
    const char* name;
    std::vector<uint8_t> data;
    LzPackOptions options;
  };
  LzPackOptions tiny_blocks;
  tiny_blocks.block_limit = 1000;
  LzPackOptions literals_only;
  literals_only.use_matches = false;
  literals_only.use_runs = false;
  LzPackOptions no_runs;
  no_runs.use_runs = false;
  std::vector<Input> inputs = {
      {"one byte", {42}, {}},
      {"two bytes", {1, 2}, {}},
      {"noise", MakeNoise(70000, 1), {}},
      {"text", MakeTextLike(300000, 2), {}},
      {"binary", MakeBinaryLike(600000, 3), {}},
      {"zeros", std::vector<uint8_t>(100000, 0), {}},
      {"text in small blocks", MakeTextLike(50000, 4), tiny_blocks},
      {"binary without runs", MakeBinaryLike(50000, 6), no_runs},
      {"literals only", MakeNoise(40000, 7), literals_only},
  };
  for (const Input& in : inputs) {
    const std::vector<uint8_t> stream = LzPack(in.data, in.options);
    const Unpacked u = Unpack(stream, static_cast<uint32_t>(in.data.size()));
    EXPECT_EQ(u.result, in.data.size()) << in.name;
    EXPECT_TRUE(u.bytes == in.data) << in.name;
  }
}

TEST(LzUnpack, MalformedStreamsFailCleanly) {
  struct Case {
    const char* name;
    std::vector<uint8_t> stream;
    uint32_t dest_size;
  };
  std::vector<Case> cases;
  auto block = [](uint32_t total, auto&& body) {
    LzWriter w;
    w.BeginBlock();
    body(w);
    w.EndBlock();
    return w.Finish(total);
  };
  cases.push_back({"match before the first byte", block(10, [](LzWriter& w) { w.ShortMatch(1, 10); }), 10});
  cases.push_back({"match reaching before the destination",
                   block(20, [](LzWriter& w) {
                     for (int i = 0; i < 10; ++i) w.Literal('a');
                     w.LongMatch(300, 10);
                   }),
                   20});
  cases.push_back({"short match with offset 0",
                   block(4, [](LzWriter& w) {
                     w.Literal('a');
                     w.ShortMatch(0, 3);
                   }),
                   4});
  cases.push_back({"match past T",
                   block(5, [](LzWriter& w) {
                     w.Literal('a');
                     w.ShortMatch(1, 5);
                   }),
                   5});
  cases.push_back({"literal past T",
                   block(1, [](LzWriter& w) {
                     w.Literal('a');
                     w.Literal('b');
                   }),
                   1});
  cases.push_back({"run past T", block(20, [](LzWriter& w) { w.ShortRun('r', 29); }), 20});
  cases.push_back({"long run past T", block(4108, [](LzWriter& w) { w.LongRun('r', 4109); }), 4108});
  cases.push_back({"T of 0", block(0, [](LzWriter& w) { w.Literal('a'); }), 16});
  {
    // The stream ends before T bytes are out: continuation byte 0.
    LzWriter w;
    w.BeginBlock();
    w.Literal('a');
    w.EndBlock();
    w.Continue(0);
    w.BeginBlock();
    w.Literal('b');
    w.EndBlock();
    cases.push_back({"continuation 0 before T", w.Finish(2), 2});
  }
  {
    // Length fields that add up to the packed length end the stream early.
    std::vector<uint8_t> s = block(3, [](LzWriter& w) {
      w.Literal('a');
      w.Literal('b');
      w.Literal('c');
    });
    s[8] = static_cast<uint8_t>(s.size());
    s[9] = 0;
    cases.push_back({"length field reaching the packed length", s, 3});
  }
  {
    // A block without its end code runs off the end of the stream.
    LzWriter w;
    w.BeginBlock();
    w.Literal('a');
    cases.push_back({"no end code", w.Finish(2), 2});
  }
  cases.push_back({"header only", std::vector<uint8_t>{1, 0, 0, 0, 1, 0, 0, 0}, 1});
  cases.push_back({"shorter than the header", std::vector<uint8_t>{1, 0, 0, 0}, 1});
  for (const Case& c : cases) EXPECT_EQ(Unpack(c.stream, c.dest_size).result, 0u) << c.name;

  // Every truncation of a valid stream fails without reading past it.
  const std::vector<uint8_t> data = MakeTextLike(3000, 9);
  std::vector<uint8_t> whole = LzPack(data, LzPackOptions{600, true, true});
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(cut));
    LzContext ctx{};
    std::vector<uint8_t> dest(data.size());
    ASSERT_EQ(LzUnpack(&ctx, part.data(), dest.data(), static_cast<uint32_t>(cut), 3000), 0u) << cut;
  }
}

TEST(LzUnpack, CorruptedStreamsNeverLeaveTheirBuffers) {
  const std::vector<uint8_t> data = MakeBinaryLike(20000, 11);
  const std::vector<uint8_t> clean = LzPack(data, LzPackOptions{4000, true, true});
  std::mt19937 rng(77);
  int failed = 0;
  for (int round = 0; round < 1500; ++round) {
    std::vector<uint8_t> s(clean);
    const int flips = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < flips; ++i) s[8 + rng() % (s.size() - 8)] ^= static_cast<uint8_t>(1u << (rng() % 8));
    const Unpacked u = Unpack(s, static_cast<uint32_t>(data.size()));
    EXPECT_TRUE(u.result == 0 || u.result == data.size());
    if (u.result == 0) ++failed;
  }
  EXPECT_GT(failed, 0);
}
