// LZW streams of the movie frames: the dictionary's growth and its limit,
// the code that names the entry it makes, and streams or outputs that end
// too soon.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/texture/lzw.h"
#include "tests/support/lz_writer.h"
#include "tests/support/movie_writer.h"

namespace {

struct LzwDecoded {
  uint32_t size;
  std::string bytes;
};

LzwDecoded Decode(const std::vector<uint8_t>& stream, uint32_t room, int bits) {
  std::vector<uint8_t> out(room + 1, '#');
  const uint32_t size = LzwDecode(stream.data(), static_cast<uint32_t>(stream.size()), out.data(), room, bits);
  EXPECT_EQ(out[room], '#') << "written past the output";
  return {size, std::string(out.begin(), out.begin() + size)};
}

TEST(Lzw, CodesDecodeByTheDictionaryTheyBuild) {
  struct Case {
    const char* what;
    std::vector<uint32_t> codes;
    int bits;
    uint32_t room;
    LzwDecoded expect;
  } cases[] = {
      {"257 was made from A and the first byte of B", {65, 66, 257, 256}, 9, 16, {4, "ABAB"}},
      {"a code naming the entry it makes", {65, 257, 256}, 9, 16, {3, "AAA"}},
      {"the same at 15 bits", {65, 257, 258, 256}, 15, 16, {6, "AAAAAA"}},
      {"an entry grown from an entry", {65, 66, 257, 259, 256}, 12, 16, {7, "ABABABA"}},
      {"an end code alone", {256}, 9, 16, {0, ""}},
      {"output that fits exactly", {65, 66, 257, 256}, 9, 4, {4, "ABAB"}},
      {"output one byte too long", {65, 66, 257, 256}, 9, 3, {0, ""}},
      {"an entry that would not fit", {65, 257, 256}, 9, 2, {0, ""}},
      {"a stream without its end code", {65, 66}, 9, 16, {0, ""}},
      {"an entry code first", {257, 256}, 9, 16, {0, ""}},
      {"a code past the next entry", {65, 66, 259, 256}, 9, 16, {0, ""}},
      {"width 8", {65, 256}, 8, 16, {0, ""}},
      {"width 16", {65, 256}, 16, 16, {0, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int pack_bits = c.bits < 9 ? 9 : c.bits > 15 ? 15 : c.bits;
    const LzwDecoded d = Decode(PackLzwCodes(c.codes, pack_bits), c.room, c.bits);
    EXPECT_EQ(d.size, c.expect.size);
    EXPECT_EQ(d.bytes, c.expect.bytes);
  }
}

// The input runs out when a code needs a byte past the stream's size: the
// end code of 65, 256 at 9 bits ends in the third byte.
TEST(Lzw, InputRunningOutGivesNothing) {
  const std::vector<uint8_t> stream = PackLzwCodes({65, 256}, 9);
  ASSERT_EQ(stream.size(), 3u);
  uint8_t out[8];
  EXPECT_EQ(LzwDecode(stream.data(), 3, out, sizeof out, 9), 1u);
  EXPECT_EQ(LzwDecode(stream.data(), 2, out, sizeof out, 9), 0u);
  EXPECT_EQ(LzwDecode(nullptr, 0, out, sizeof out, 9), 0u);
}

// Every width round-trips data long enough to fill the dictionary, after
// which codes keep naming the entries made before it stopped growing.
TEST(Lzw, EveryWidthRoundTripsPastAFullDictionary) {
  const std::vector<uint8_t> inputs[] = {MakeBinaryLike(60000, 3), MakeNoise(70000, 4),
                                         std::vector<uint8_t>(20000, 'z')};
  for (int bits = kLzwMinBits; bits <= kLzwMaxBits; ++bits) {
    for (const std::vector<uint8_t>& data : inputs) {
      const std::vector<uint32_t> codes = LzwCodes(data, bits);
      const std::vector<uint8_t> stream = PackLzwCodes(codes, bits);
      std::vector<uint8_t> out(data.size());
      ASSERT_EQ(LzwDecode(stream.data(), static_cast<uint32_t>(stream.size()), out.data(),
                          static_cast<uint32_t>(out.size()), bits),
                data.size())
          << bits << " bits";
      EXPECT_EQ(out, data) << bits << " bits";
    }
  }
}

}  // namespace
