// The decoder against a plain bit-by-bit reference on streams long enough
// for its wide loop: random mixes of every code, every position of a code
// against the flag words, faults deep inside a stream, and corruptions.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/file/lz_unpack.h"
#include "tests/support/lz_reference.h"
#include "tests/support/lz_unpack_exact.h"
#include "tests/support/lz_writer.h"

namespace {

void ExpectSameAsReference(const std::vector<uint8_t>& stream, uint32_t dest_size, const std::string& what) {
  const LzReferenceResult want = LzReferenceUnpack(stream.data(), stream.size(), dest_size);
  const Unpacked got = Unpack(stream, dest_size);
  ASSERT_EQ(got.result, want.result) << what;
  if (want.result != 0) { ASSERT_TRUE(got.bytes == want.bytes) << what; }
}

// Random codes of every kind: literals, short and long matches of every
// length code (long ones also with offsets the short form could take), and
// both run forms, over `blocks` blocks. Returns the stream and its output
// size.
std::vector<uint8_t> RandomCodes(std::mt19937& rng, int blocks, int codes_per_block, uint32_t* total) {
  LzWriter w;
  uint32_t out = 0;
  for (int b = 0; b < blocks; ++b) {
    if (b > 0) w.Continue(static_cast<uint8_t>(1 + rng() % 255));
    w.BeginBlock();
    uint32_t block_out = 0;
    for (int i = 0; i < codes_per_block; ++i) {
      const uint32_t kind = rng() % 16;
      static constexpr uint32_t kLengths[] = {2, 3, 4, 5, 6, 9, 13, 14, 40, 269};
      const uint32_t length = kLengths[rng() % 10];
      if (kind < 7 || out == 0) {
        const int n = 1 + static_cast<int>(rng() % 6);
        for (int k = 0; k < n; ++k) w.Literal(static_cast<uint8_t>(rng()));
        out += n;
        block_out += n;
      } else if (kind < 11) {
        w.ShortMatch(1 + rng() % std::min<uint32_t>(out, 255), length);
        out += length;
        block_out += length;
      } else if (kind < 14) {
        const uint32_t most = std::min<uint32_t>(out, 8191);
        if (most < 2) continue;
        w.LongMatch(rng() % 3 == 0 ? 2 + rng() % std::min<uint32_t>(most - 1, 254) : 2 + rng() % (most - 1), length);
        out += length;
        block_out += length;
      } else {
        const uint32_t run = rng() % 2 == 0 ? 14 + rng() % 16 : 14 + rng() % 600;
        w.Run(static_cast<uint8_t>(rng()), run);
        out += run;
        block_out += run;
      }
    }
    w.EndBlock();
  }
  *total = out;
  return w.Finish(out);
}

}  // namespace

TEST(LzDifferential, RandomCodesUnpackAsTheReferenceDoes) {
  std::mt19937 rng(15);
  for (int round = 0; round < 120; ++round) {
    uint32_t total = 0;
    const std::vector<uint8_t> s = RandomCodes(rng, 1 + round % 3, 200 + round * 7, &total);
    ExpectSameAsReference(s, total, "round " + std::to_string(round));
    const Unpacked u = Unpack(s, total);
    ASSERT_EQ(u.result, total) << round;
  }
}

TEST(LzDifferential, FaultsDeepInsideAStream) {
  // A valid stretch long enough for the wide loop, then the fault, then more
  // codes: every case fails, wherever in the stretch its decoder is.
  struct Case {
    const char* name;
    void (*fault)(LzWriter&, uint32_t out);  // out: bytes before the fault
    uint32_t extra;                           // bytes the fault's code claims
  };
  const Case cases[] = {
      {"short match with offset 0", [](LzWriter& w, uint32_t) { w.ShortMatch(0, 5); }, 5},
      {"match one byte before the destination", [](LzWriter& w, uint32_t out) { w.Match(out + 1, 9); }, 9},
      {"long match far before the destination", [](LzWriter& w, uint32_t) { w.LongMatch(8000, 9); }, 9},
      {"run past T", [](LzWriter& w, uint32_t) { w.LongRun('r', 4000); }, 0},
      {"match past T", [](LzWriter& w, uint32_t) { w.ShortMatch(3, 269); }, 0},
  };
  std::mt19937 rng(3);
  for (const Case& c : cases) {
    for (int lead = 0; lead < 24; ++lead) {
      LzWriter w;
      w.BeginBlock();
      uint32_t out = 0;
      for (int i = 0; i < 600 + lead; ++i) {
        w.Literal(static_cast<uint8_t>(rng()));
        ++out;
        if (i % 5 == 4) {
          w.ShortMatch(4, 6);
          out += 6;
        }
      }
      c.fault(w, out);
      out += c.extra;
      for (int i = 0; i < 400; ++i) w.Literal('t');
      out += 400;
      w.EndBlock();
      const std::vector<uint8_t> s = w.Finish(out);
      EXPECT_EQ(Unpack(s, out).result, 0u) << c.name << ", lead " << lead;
      ExpectSameAsReference(s, out, std::string(c.name) + ", lead " + std::to_string(lead));
    }
  }
}

TEST(LzDifferential, CorruptedStreamsFailOrUnpackAsTheReferenceDoes) {
  std::mt19937 rng(99);
  uint32_t total = 0;
  const std::vector<uint8_t> clean = RandomCodes(rng, 2, 700, &total);
  int failed = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> s(clean);
    for (int i = 0, n = 1 + static_cast<int>(rng() % 3); i < n; ++i)
      s[8 + rng() % (s.size() - 8)] ^= static_cast<uint8_t>(1u << (rng() % 8));
    ExpectSameAsReference(s, total, "round " + std::to_string(round));
    failed += LzReferenceUnpack(s.data(), s.size(), total).result == 0;
  }
  EXPECT_GT(failed, 0);
}
