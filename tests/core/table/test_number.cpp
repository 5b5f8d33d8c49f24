/*
 * Checks the text-to-number conversions, the rounding and the random float, above all on input
 * that is malformed or out of range.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>
#include <limits>

#include "core/table/number.h"
#include "platform/crt.h"

TEST(StrToIntChecked, DecimalHexAndErrors) {
  // An x in second place selects hexadecimal whatever digit stands before it: 1x5 gives 5. Reading
  // stops at the first foreign character, and decimal values too large are held at the nearest
  // limit.
  struct Case {
    const char* text;
    int32_t value;
    int32_t error;
  } const cases[] = {
      {"42", 42, 0},          {"-7", -7, 0},         {"0x1F", 31, 0},       {"0XfF", 255, 0},
      {"abc", 0, -1},         {"-x1", 0, -1},        {"0x", 0, 0},          {"0xG", 0, -1},
      {"12ab", 12, 0},        {"", 0, -1},           {"0xFFFFFFFF", -1, 0}, {"99999999999", INT32_MAX, 0},
      {"-99999999999", INT32_MIN, 0}, {"1x5", 5, 0},
  };
  for (const Case& c : cases) {
    // No case expects 99, so a call that left the error unwritten, even on success, would show.
    StrToIntError = 99;
    EXPECT_EQ(StrToIntChecked(c.text), c.value) << c.text;
    EXPECT_EQ(StrToIntError, c.error) << c.text;
  }
}

TEST(RoundToInt, HalvesAwayFromZeroAndDefinedOutOfRange) {
  EXPECT_EQ(RoundToInt(2.5f), 3);
  EXPECT_EQ(RoundToInt(-2.5f), -3);
  EXPECT_EQ(RoundToInt(-0.4f), 0);
  EXPECT_EQ(RoundToInt(2.49f), 2);
  // Values out of range, positive ones included, and NaN all give INT32_MIN.
  EXPECT_EQ(RoundToInt(3e9f), INT32_MIN);
  EXPECT_EQ(RoundToInt(std::numeric_limits<float>::quiet_NaN()), INT32_MIN);
  EXPECT_EQ(RoundToInt(-2147483648.0f), INT32_MIN);
}

TEST(StrToFloat, DecimalOnly) {
  EXPECT_FLOAT_EQ(StrToFloat("1.5"), 1.5f);
  EXPECT_FLOAT_EQ(StrToFloat(" -.25x"), -0.25f);
  EXPECT_FLOAT_EQ(StrToFloat("2e3"), 2000.0f);
  EXPECT_FLOAT_EQ(StrToFloat("2e"), 2.0f);
  EXPECT_EQ(StrToFloat("0x10"), 0.0f);
  EXPECT_EQ(StrToFloat("inf"), 0.0f);
  EXPECT_EQ(StrToFloat("abc"), 0.0f);
}

TEST(RandFloat, StaysInUnitRangeAndFollowsTheGenerator) {
  // Seed 1 goes four times round the stepping loop, seed 7 once; the bits
  // were worked out from the generator's sequence apart from this code.
  const std::pair<uint32_t, uint32_t> draws[] = {{1, 0x3F120052u}, {7, 0x3E8400F4u}};
  for (auto [seed, bits] : draws) {
    crt::srand(seed);
    EXPECT_EQ(std::bit_cast<uint32_t>(RandFloat()), bits) << "seed " << seed;
  }
  crt::srand(7);
  float first[4];
  for (float& f : first) f = RandFloat();
  // The same seed must replay the same four floats, which are compared exactly.
  crt::srand(7);
  for (float f : first) EXPECT_EQ(RandFloat(), f);
  for (int i = 0; i < 10000; ++i) {
    const float f = RandFloat();
    ASSERT_GE(f, 0.0f);
    ASSERT_LT(f, 1.0f);
  }
}
