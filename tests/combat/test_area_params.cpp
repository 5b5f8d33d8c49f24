/*
 * Checks how AreaParams reads values out of a 32-byte label: the number after a letter, a name in
 * double quotes, or a bare whole number. Each case packs its text into a Label, hands over the
 * bytes and asks for one value. The number readers tell by their return value whether the letter
 * gave a number, and leave the output as it was when it did not.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "combat/area_params.h"

namespace {

// A label as a map file holds it: 32 bytes, terminated only when shorter.
struct Label {
  // The zeros of the member initialiser are in place before this copy, so a 5-byte text ends at a
  // zero, while one of 32 bytes or more fills the array and has no terminator.
  explicit Label(const std::string& text) { std::memcpy(bytes, text.data(), std::min(text.size(), sizeof bytes)); }
  char bytes[32] = {};
};

TEST(AreaParamsTest, LettersGiveTheNumberAfterTheirFirstOccurrence) {
  const struct {
    const char* text;
    char letter;
    bool found;
    int32_t integer;
  } cases[] = {
      {"D20I60", 'D', true, 20},  {"D20I60", 'I', true, 60}, {"D20", 'I', false, 0}, {"M0D5", 'M', true, 0},
      {"D5D9", 'D', true, 5},     {"DxI3", 'D', true, 0},    {"I-4", 'I', true, -4}, {"", 'D', false, 0},
      {"d20", 'D', false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + c.letter);
    const AreaParams p(Label(c.text).bytes);
    // No row expects 12345, so a reader that writes although it returns false shows up.
    int32_t value = 12345;
    EXPECT_EQ(p.Int(c.letter, &value), c.found);
    EXPECT_EQ(value, c.found ? c.integer : 12345);
  }
}

// Fractions skip a letter inside the quoted node name and look again after
// the closing quote; numbers that are not finite count as absent.
TEST(AreaParamsTest, FractionsLookPastTheQuotedName) {
  // In N"AMA"A7 the first A stands inside the quotes, so the search resumes behind them and gives
  // 7. N"MAST M9 never closes its quote, so its M counts as absent.
  const struct {
    const char* text;
    char letter;
    bool found;
    float value;
  } cases[] = {
      {"R90M200A20", 'R', true, 90.0f},      {"R90M200A20", 'M', true, 200.0f}, {"R-45.5", 'R', true, -45.5f},
      {"N\"MAST\"M40A2", 'M', true, 40.0f},  {"N\"MAST\"A2", 'M', false, 0.0f},  {"M3N\"MAST\"", 'M', true, 3.0f},
      {"N\"AMA\"A7", 'A', true, 7.0f},       {"N\"MAST M9", 'M', false, 0.0f},  {"M1e999", 'M', false, 0.0f},
      {"Mnan", 'M', false, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + c.letter);
    const AreaParams p(Label(c.text).bytes);
    float value = -1.0f;
    EXPECT_EQ(p.Float(c.letter, &value), c.found);
    EXPECT_EQ(value, c.found ? c.value : -1.0f);
  }
}

TEST(AreaParamsTest, QuotedNamesAndWholeNumbers) {
  // Room for seven characters and the terminator.
  char name[8];
  EXPECT_TRUE(AreaParams(Label("N\"Null_a\"M2").bytes).QuotedName(name, sizeof name));
  EXPECT_STREQ(name, "Null_a");
  EXPECT_TRUE(AreaParams(Label("\"a_long_node\"").bytes).QuotedName(name, sizeof name));
  EXPECT_STREQ(name, "a_long_") << "cut to the buffer";
  EXPECT_FALSE(AreaParams(Label("N\"open").bytes).QuotedName(name, sizeof name));
  EXPECT_STREQ(name, "");
  EXPECT_TRUE(AreaParams(Label("\"\"").bytes).QuotedName(name, sizeof name));
  EXPECT_STREQ(name, "");

  EXPECT_EQ(AreaParams(Label("20").bytes).WholeInt(), 20);
  EXPECT_EQ(AreaParams(Label("10x").bytes).WholeInt(), 10);
  EXPECT_EQ(AreaParams(Label("").bytes).WholeInt(), 0);
  EXPECT_TRUE(AreaParams(Label("").bytes).Empty());
}

// A label filling all 32 bytes is read as 32 characters, never past them.
TEST(AreaParamsTest, AFullLabelIsReadWithinItsBytes) {
  // Two char arrays lie back to back without padding, so a read beyond the label would run
  // straight into the I99 and the quoted x.
  struct {
    char label[32];
    char after[8];
  } record;
  std::memset(record.label, '7', sizeof record.label);
  record.label[0] = 'D';
  std::memcpy(record.after, "I99\"x\"", 7);
  record.after[7] = '\0';
  const AreaParams p(record.label);
  EXPECT_EQ(std::strlen(p.Text()), 32u);
  int32_t value = 0;
  EXPECT_FALSE(p.Int('I', &value)) << "the bytes after the label are not part of it";
  char name[8];
  EXPECT_FALSE(p.QuotedName(name, sizeof name));
  ASSERT_TRUE(p.Int('D', &value));
  EXPECT_EQ(value, 2147483647) << "31 sevens are held at the largest integer";
}

}  // namespace
