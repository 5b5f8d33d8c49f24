#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/codepage.h"

namespace {

struct Conversion {
  const char* text;
  size_t size;
  const char* expected;
  bool whole;
};

}  // namespace

TEST(PlatformCodePage, Utf8ToShiftJis) {
  EXPECT_STREQ(platform::GetAnsiCodePage(), "CP932");
  const Conversion cases[] = {
      {"Save 01", 16, "Save 01", true},
      {"\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88", 16, "\x83\x65\x83\x58\x83\x67", true},  // "テスト"
      {"\xEF\xBD\xB1\\~", 16, "\xB1\\~", true},  // half-width katakana; "\" and "~" stay
      // Cut after the last whole character, never inside one.
      {"\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88", 6, "\x83\x65\x83\x58", false},
      {"\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88", 4, "\x83\x65", false},
      {"abc", 3, "ab", false},
      {"abc", 1, "", false},
      // No Shift-JIS for an emoji; a stray byte and a broken sequence are no characters.
      {"a\xF0\x9F\x98\x80z", 16, "a?z", true},
      {"a\xFFz", 16, "a?z", true},
      {"a\xE3\x83z", 16, "a?z", true},
      {"a\xE3", 16, "a?", true},
  };
  for (const Conversion& c : cases) {
    char out[16];
    std::memset(out, 0x7F, sizeof(out));
    EXPECT_EQ(platform::ConvertUtf8ToAnsi(out, c.size, c.text), c.whole) << c.text << " in " << c.size;
    EXPECT_EQ(std::string(out), c.expected) << c.text << " in " << c.size;
    for (size_t i = c.size; i < sizeof(out); ++i) ASSERT_EQ(out[i], 0x7F) << "wrote past the size";
  }
}

TEST(PlatformCodePage, Utf8ToShiftJisWithAnotherSubstitute) {
  char out[16];
  EXPECT_TRUE(platform::ConvertUtf8ToAnsi(out, sizeof(out), "a\xF0\x9F\x98\x80z\xFF", '*'));
  EXPECT_STREQ(out, "a*z*");
}

TEST(PlatformCodePage, ShiftJisToUtf8) {
  const Conversion cases[] = {
      {"\x83\x65\x83\x58\x83\x67", 16, "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88", true},
      {"\x83\x65\x83\x58\x83\x67", 8, "\xE3\x83\x86\xE3\x82\xB9", false},
      {"\x81\x40x", 16, "\xE3\x80\x80x", true},  // ideographic space
      {"a\x80z", 16, "a?z", true},
      {"a\x83", 16, "a?", true},  // a lead byte without its second
      // A pair with no Unicode counterpart is one character: its second byte
      // ("@") is not read on its own. A second byte below "@" is no second byte.
      {"\x85\x40z", 16, "?z", true},
      {"\x81\x20z", 16, "? z", true},
  };
  for (const Conversion& c : cases) {
    char out[16];
    EXPECT_EQ(platform::ConvertAnsiToUtf8(out, c.size, c.text), c.whole) << c.text;
    EXPECT_EQ(std::string(out), c.expected) << c.text;
  }
}

TEST(PlatformCodePage, OtherCodePagesByName) {
  EXPECT_FALSE(platform::SetAnsiCodePage("NO-SUCH-CODE-PAGE"));
  EXPECT_STREQ(platform::GetAnsiCodePage(), "CP932");
  ASSERT_TRUE(platform::SetAnsiCodePage("CP1252"));
  char out[8];
  EXPECT_TRUE(platform::ConvertUtf8ToAnsi(out, sizeof(out), "caf\xC3\xA9"));
  EXPECT_STREQ(out, "caf\xE9");
  EXPECT_TRUE(platform::ConvertAnsiToUtf8(out, sizeof(out), "\xE9t\xE9"));
  EXPECT_STREQ(out, "\xC3\xA9t\xC3\xA9");
  ASSERT_TRUE(platform::SetAnsiCodePage("CP932"));
}
