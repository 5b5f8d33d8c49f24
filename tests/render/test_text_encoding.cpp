#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/sys/byte_order.h"
#include "render/text_encoding.h"
#include "tests/support/file_fixture.h"
#include "tests/support/text_code_writer.h"

namespace {

using Codes = std::vector<uint16_t>;

constexpr uint16_t kSentinelCode = 0xABCD;
constexpr char kSentinelByte = '\xCC';

// A conversion's units before the terminator and the source bytes it read.
template <typename Out>
struct Result {
  Out out;
  int32_t consumed;
};
using CodeResult = Result<Codes>;
using ByteResult = Result<std::string>;

// Runs a converter into a destination of `size` units with sentinels behind
// it: the result must be terminated and nothing written past it.
template <typename Out, typename Convert>
Result<Out> Run(Convert convert, const std::string& text, int32_t size) {
  using Unit = typename Out::value_type;
  const Unit sentinel = sizeof(Unit) == 1 ? static_cast<Unit>(kSentinelByte) : static_cast<Unit>(kSentinelCode);
  const Unit end = sizeof(Unit) == 1 ? Unit{0} : static_cast<Unit>(kGlyphCodeEnd);
  Out dest(static_cast<size_t>(std::max(size, 0)) + 4, sentinel);
  int32_t consumed = -1;
  const int32_t n = convert(dest.data(), text.c_str(), size, &consumed);
  EXPECT_GE(n, 0);
  if (size < 1) {
    EXPECT_EQ(n, 0);
    EXPECT_EQ(dest[0], sentinel) << "wrote with no room";
    return {{}, consumed};
  }
  EXPECT_LT(n, size);
  EXPECT_EQ(dest[static_cast<size_t>(n)], end) << "not terminated";
  for (size_t i = static_cast<size_t>(size); i < dest.size(); ++i) EXPECT_EQ(dest[i], sentinel) << "past the end";
  return {Out(dest.begin(), dest.begin() + n), consumed};
}
template <typename Convert>
CodeResult RunCodes(Convert convert, const std::string& text, int32_t size) {
  return Run<Codes>(convert, text, size);
}
template <typename Convert>
ByteResult RunBytes(Convert convert, const std::string& text, int32_t size) {
  return Run<std::string>(convert, text, size);
}

CodeResult Sjis(const std::string& text, int32_t size = 64) { return RunCodes(SjisToGlyphCodes, text, size); }
CodeResult Utf8(const std::string& text, int32_t size = 64) { return RunCodes(Utf8ToGlyphCodes, text, size); }

ByteResult ToUtf8(const std::string& text, int32_t size = 64) {
  return RunBytes([](char* d, const char* t, int32_t s, int32_t* c) { return SjisToUtf8(d, t, s, GetSjisToUtf8Table(), c); },
                  text, size);
}
ByteResult ToSjis(const std::string& text, int32_t size = 64) {
  return RunBytes([](char* d, const char* t, int32_t s, int32_t* c) { return Utf8ToSjis(d, t, s, GetUtf8ToSjisTable(), c); },
                  text, size);
}

std::string Hex(const std::string& bytes) {
  std::string out;
  char b[4];
  for (const char c : bytes) {
    std::snprintf(b, sizeof(b), "%02X ", static_cast<uint8_t>(c));
    out += b;
  }
  return out;
}

// The engine core and the file layer, with the dictionaries written into a
// temporary data folder; freeing them gives the arena back all that loading
// and replacing them took.
class TextCodeTest : public FileTest {
protected:
  void SetUp() override {
    FileTest::SetUp();
    free_at_start_ = GetMemHeap().FreeBytes();
  }
  void TearDown() override {
    FreeTextCodeTables();
    EXPECT_EQ(GetMemHeap().FreeBytes(), free_at_start_) << "a dictionary block was not given back";
    FileTest::TearDown();
  }

  std::string Install(const std::string& name, const std::vector<uint8_t>& bytes) {
    dir_.Write("system/fontdat/" + name, bytes);
    return dir_ / ("system/fontdat/" + name);
  }
  void LoadTables(const std::vector<CodePair>& pairs) {
    ASSERT_TRUE(LoadSjisToUtf8Table(Install("sjisutf8.dat", WriteSjisUtf8Dict(pairs)).c_str()));
    ASSERT_TRUE(LoadUtf8ToSjisTable(Install("utf8sjis.dat", WriteUtf8SjisDict(pairs)).c_str()));
  }

  // A few characters of CP932, and entries no code page gives: U+00A5 to the
  // ASCII backslash, U+00A9 to no bytes, and U+2170 only to 0xFA40, a
  // double-byte character beyond the font's rows.
  void LoadChosenTables() {
    std::vector<CodePair> pairs = Cp932Pairs({0x8140, 0x8145, 0x82A0, 0x82A2, 0x889F, 0xFA40});
    ASSERT_EQ(pairs.size(), 6u);
    pairs.push_back({"\\", "\xC2\xA5"});
    pairs.push_back({"", "\xC2\xA9"});
    LoadTables(pairs);
  }

  uint32_t free_at_start_ = 0;
};

// A text converted into a destination of `size` units.
template <typename Out>
struct Case {
  const char* text;
  int32_t size;
  Out out;
  int32_t consumed;
};
using CodeCase = Case<Codes>;
using ByteCase = Case<std::string>;

template <typename Out, typename Convert>
void ExpectCases(std::initializer_list<Case<Out>> cases, Convert convert) {
  for (const Case<Out>& c : cases) {
    const Result<Out> r = convert(c.text, c.size);
    EXPECT_EQ(r.out, c.out) << Hex(c.text) << "in " << c.size;
    EXPECT_EQ(r.consumed, c.consumed) << Hex(c.text) << "in " << c.size;
  }
}

TEST(GlyphCodes, ShiftJisByArithmetic) {
  ExpectCases<Codes>({
      {"A", 64, {33}, 1},
      {" ~", 64, {0, 94}, 2},
      {"\x81\x40", 64, {158}, 2},  // ideographic space
      {"\x81\x7E\x81\x80", 64, {220, 221}, 4},  // the trail 0x7F has no column
      {"\x88\x9F", 64, {1568}, 2},
      {"\x9F\xFC\xE0\x40", 64, {5985, 5986}, 4},  // 0xE0 follows 0x9F
      {"\xEE\xFC", 64, {8805}, 2},
      {"\xA1\xB1\xDF", 64, {95, 111, 157}, 3},  // half-width katakana
      {"\x81\x7F", 64, {163, 163}, 2},  // a bad trail is read on its own
      {"\x81\x20", 64, {163, 0}, 2},
      {"\x01\x7F\x80\xA0\xEF\x40\xFF", 64, {163, 163, 163, 163, 163, 32, 163}, 7},
      {"\x82", 64, {}, 1},  // a lead byte cut off by the end
      {"a\x82", 64, {65}, 2},
      {"\x80", 64, {163}, 1},  // 0x80 is no lead of a character
      // A full destination ends at the last whole character.
      {"ABC", 3, {33, 34}, 2},
      {"\x82\xA0" "A", 2, {441}, 2},
      {"ABC", 1, {}, 0},
      {"ABC", 0, {}, 0},
      {"", 64, {}, 0},
  }, Sjis);
  uint16_t code = kSentinelCode;
  EXPECT_EQ(SjisToGlyphCodes(&code, nullptr, 1, nullptr), 0);
  EXPECT_EQ(code, kGlyphCodeEnd);
}

TEST_F(TextCodeTest, Utf8GlyphCodesThroughTheDictionary) {
  // No dictionary: an empty result, nothing read.
  EXPECT_EQ(Utf8("ABC").out, Codes{});
  EXPECT_EQ(Utf8("ABC").consumed, 0);

  LoadChosenTables();
  ExpectCases<Codes>({
      {"A\x7F\x01", 64, {33, 163, 163}, 3},
      {"\xEF\xBD\xA1\xEF\xBD\xB1\xEF\xBD\xBF", 64, {95, 111, 125}, 9},  // half-width katakana, computed
      {"\xEF\xBE\x80\xEF\xBE\x9F", 64, {126, 157}, 6},
      {"\xE3\x81\x82\xE4\xBA\x9C", 64, {441, 1568}, 6},  // 0x82A0, 0x889F
      {"\xC2\xA5", 64, {60}, 2},  // an entry of one ASCII byte
      {"\xC2\xA9", 64, {163}, 2},  // an entry of no bytes
      {"\xE2\x85\xB0", 64, {163}, 3},  // 0xFA40 has no glyph
      {"\xE6\xBC\xA2", 64, {163}, 3},  // not in the dictionary
      {"\x80\xBF", 64, {163, 163}, 2},  // continuation bytes alone
      {"\xF0\x9F\x98\x80" "A", 64, {163, 33}, 5},  // a four-byte sequence is skipped whole
      {"\xF0\x9F" "A", 64, {163, 33}, 3},  // ... up to a byte that does not continue it
      {"\xFC\x80\x80\x80\x80\x80\x80", 64, {163, 163}, 7},
      {"\xFE\x80", 64, {163, 163}, 2},
      {"A\xE3\x81", 64, {33}, 3},  // a sequence cut off by the end
      {"\xE3\x81\x82\xE3\x81\x84", 2, {441}, 3},
  }, Utf8);
  // The same half-width katakana from either encoding.
  EXPECT_EQ(Utf8("\xEF\xBD\xB1").out, Sjis("\xB1").out);
}

TEST_F(TextCodeTest, ShiftJisToUtf8) {
  EXPECT_EQ(ToUtf8("A\x82\xA0").out, "");  // no dictionary
  LoadChosenTables();
  ExpectCases<std::string>({
      {"A\x82\xA0\x81\x40", 64, "A\xE3\x81\x82\xE3\x80\x80", 5},
      {"\xA1\xB1\xBF\xC0\xDF", 64, "\xEF\xBD\xA1\xEF\xBD\xB1\xEF\xBD\xBF\xEF\xBE\x80\xEF\xBE\x9F", 5},
      {"\x88\xA0Z", 64, "Z", 3},  // no mapping: nothing written
      {"\x80\xA0\x81\x7F\xFF", 64, "\x80\xA0\x81\x7F\xFF", 5},  // bytes of no character stay as they are
      // A character that does not fit is not begun.
      {"A\x82\xA0", 4, "A", 1},
      {"A\x82\xA0", 5, "A\xE3\x81\x82", 3},
      {"A\xB1", 4, "A", 1},
      {"A\xB1", 5, "A\xEF\xBD\xB1", 2},
      {"AB", 2, "A", 1},
  }, ToUtf8);
}

TEST_F(TextCodeTest, Utf8ToShiftJis) {
  EXPECT_EQ(ToSjis("A\xE3\x81\x82").out, "");  // no dictionary
  LoadChosenTables();
  ExpectCases<std::string>({
      {"A\xE3\x81\x82\xE4\xBA\x9C", 64, "A\x82\xA0\x88\x9F", 7},
      {"\xEF\xBD\xA1\xEF\xBD\xBF\xEF\xBE\x80\xEF\xBE\x9F", 64, "\xA1\xBF\xC0\xDF", 12},
      {"\xE6\xBC\xA2", 64, "\x81\x45", 3},  // not in the dictionary: the middle dot
      {"\x80" "A\xF0\x9F\x98\x80" "B\xFF", 64, "\x81\x45" "A\x81\x45" "B\x81\x45", 8},
      {"\xC2\xA5\xC2\xA9" "A", 64, "\\A", 5},  // an entry of no bytes writes nothing
      {"A\xE3\x81", 64, "A", 3},  // a sequence cut off by the end
      // A character that does not fit ends the conversion.
      {"A\xE6\xBC\xA2", 3, "A", 1},
      {"A\xE3\x81\x82", 3, "A", 1},
      {"A\xE3\x81\x82", 4, "A\x82\xA0", 4},
      {"A\xEF\xBD\xB1", 3, "A\xB1", 4},
  }, ToSjis);
}

TEST(TextEncodingDetect, TellsUtf8FromShiftJis) {
  const struct {
    const char* text;
    int expected;
  } cases[] = {
      {"", 0},
      {"\x01\x7F", 0},
      {"Plain text", 1},
      {"ab\xE3\x81\x82", 3},  // a hiragana in UTF-8
      {"\x82\xA0", 2},  // the same in Shift-JIS
      {"\xB1\xB2", 2},  // half-width katakana alone
      {"a\xC3\xA9", 3},
      {"\xF0\x9F\x98\x80", 3},
      {"a\xE3\x7F", 1},  // neither reading takes 0xE3 0x7F
      // From a byte of 0xE0..0xEF both readings are tried.
      {"\xE3\x82\xA2", 3},  // UTF-8 to the end, Shift-JIS stops at 0xA2
      {"\xE4\x80\x82\xE4\x82\xA0", 2},  // both to the end, Shift-JIS finds two kana
      {"\xE3\x83\x82\xE4\x81\x80", 3},  // both to the end, one kana each (ヂ and 0x82E4): UTF-8
      {"\xE4\x40\x82\xA0", 2},  // only Shift-JIS reads to the end
      {"\xE4\x40\x82\xA0\xB1", 2},  // neither does: the kana decide
      {"\xE3\x81\x82\xE3\x81\x84" "a", 3},
      {"x\xE3", 3},  // a lead cut off by the end reads to it both ways
  };
  for (const auto& c : cases) EXPECT_EQ(DetectTextEncoding(c.text), c.expected) << Hex(c.text);
  EXPECT_EQ(DetectTextEncoding(nullptr), 0);
}

// Every character of the whole CP932 tables goes to UTF-8 and back, alone
// and in one long text, and its glyph code is the same from either side.
TEST_F(TextCodeTest, WholeTablesRoundTrip) {
  LoadTables(Cp932DoubleBytePairs());
  std::set<std::string> seen;
  std::string sjis_text = " Az~";
  std::string utf8_text = " Az~";
  int checked = 0;
  for (const CodePair& p : Cp932DoubleBytePairs()) {
    const auto lead = static_cast<uint8_t>(p.sjis[0]);
    if (lead > 0xEE) continue;  // beyond the rows of the Shift-JIS-to-UTF-8 table
    ++checked;
    const ByteResult utf8 = ToUtf8(p.sjis);
    ASSERT_EQ(utf8.out, p.utf8) << Hex(p.sjis);
    const ByteResult back = ToSjis(utf8.out);
    if (seen.insert(p.utf8).second) {
      // The first character of a UTF-8 form is the one the dictionary keeps.
      ASSERT_EQ(back.out, p.sjis) << Hex(p.sjis);
      sjis_text += p.sjis;
      utf8_text += p.utf8;
    } else {
      ASSERT_EQ(ToUtf8(back.out).out, p.utf8) << Hex(p.sjis) << "came back as " << Hex(back.out);
    }
    ASSERT_EQ(Utf8(p.utf8).out, Sjis(back.out).out) << Hex(p.sjis);
  }
  EXPECT_GT(checked, 7000);
  for (int c = 0xA1; c <= 0xDF; ++c) {
    const std::string katakana(1, static_cast<char>(c));
    sjis_text += katakana;
    utf8_text += ToUtf8(katakana).out;
    ASSERT_EQ(ToSjis(ToUtf8(katakana).out).out, katakana) << Hex(katakana);
  }

  const auto big = static_cast<int32_t>(utf8_text.size() + 1);
  EXPECT_EQ(RunBytes([](char* d, const char* t, int32_t s, int32_t* c) { return SjisToUtf8(d, t, s, GetSjisToUtf8Table(), c); },
                     sjis_text, big)
                .out,
            utf8_text);
  EXPECT_EQ(RunBytes([](char* d, const char* t, int32_t s, int32_t* c) { return Utf8ToSjis(d, t, s, GetUtf8ToSjisTable(), c); },
                     utf8_text, big)
                .out,
            sjis_text);
  EXPECT_EQ(RunCodes(Utf8ToGlyphCodes, utf8_text, big).out, RunCodes(SjisToGlyphCodes, sjis_text, big).out);
}

// The staged scan finds what a binary search for the lower bound finds, on
// tables around each of its step sizes.
TEST(Utf8DictionaryScan, EqualsLowerBound) {
  std::mt19937 random(35);
  for (const uint32_t count : {0u, 1u, 2u, 9u, 10u, 11u, 99u, 100u, 101u, 999u, 1000u, 1001u, 1999u, 2000u, 2001u, 8010u}) {
    std::set<uint32_t> unique;
    if (count > 2) unique = {0u, 0xFFFFFFFFu};
    while (unique.size() < count) unique.insert(static_cast<uint32_t>(random()) | 1u);
    const std::vector<uint32_t> keys(unique.begin(), unique.end());
    std::vector<uint8_t> file(4 + 8 * keys.size(), 0);
    StoreLe32(file.data(), count);
    for (size_t i = 0; i < keys.size(); ++i) StoreLe32(&file[4 + 8 * i], keys[i]);
    const Utf8ToSjisTable table(file.data(), file.size());
    ASSERT_EQ(table.count, count);

    std::vector<uint32_t> sought = {0u, 1u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    for (const uint32_t k : keys) sought.insert(sought.end(), {k - 1, k, k + 1});
    for (const uint32_t k : sought) {
      const auto expected = static_cast<uint32_t>(std::lower_bound(keys.begin(), keys.end(), k) - keys.begin());
      ASSERT_EQ(table.LowerBound(k), expected) << "key " << k << " of " << count;
      ASSERT_EQ(table.Find(k) != nullptr, expected < count && keys[expected] == k);
    }
  }
}

TEST_F(TextCodeTest, TablesLoadWholeAndKeepTheirSizes) {
  EXPECT_STREQ(kSjisToUtf8TablePath, "system/fontdat/sjisutf8.dat");
  EXPECT_STREQ(kUtf8ToSjisTablePath, "system/fontdat/utf8sjis.dat");
  EXPECT_EQ(GetSjisToUtf8Table(), nullptr);
  EXPECT_EQ(GetUtf8ToSjisTable(), nullptr);
  EXPECT_FALSE(LoadSjisToUtf8Table((dir_ / "missing.dat").c_str()));
  EXPECT_FALSE(LoadUtf8ToSjisTable(nullptr));
  EXPECT_EQ(GetSjisToUtf8Table(), nullptr);

  const std::vector<CodePair> pairs = Cp932Pairs({0x8140, 0x82A0});
  const std::vector<uint8_t> whole = WriteSjisUtf8Dict(pairs);
  ASSERT_EQ(whole.size(), 34596u);
  // A file cut short keeps its whole entries: 0x8140 is entry 1, 0x82A0 entry 284.
  ASSERT_TRUE(LoadSjisToUtf8Table(Install("short.dat", std::vector<uint8_t>(whole.begin(), whole.begin() + 4 * 284 + 3)).c_str()));
  ASSERT_NE(GetSjisToUtf8Table(), nullptr);
  EXPECT_EQ(GetSjisToUtf8Table()->count, 284u);
  EXPECT_EQ(ToUtf8("\x81\x40\x82\xA0" "A").out, "\xE3\x80\x80" "A");
  ASSERT_TRUE(LoadSjisToUtf8Table(Install("sjisutf8.dat", whole).c_str()));
  EXPECT_EQ(ToUtf8("\x82\xA0").out, "\xE3\x81\x82");
  // A file that does not open, or is empty, keeps the table there was.
  const SjisToUtf8Table* before = GetSjisToUtf8Table();
  EXPECT_FALSE(LoadSjisToUtf8Table((dir_ / "missing.dat").c_str()));
  EXPECT_FALSE(LoadSjisToUtf8Table(Install("empty.dat", std::vector<uint8_t>{}).c_str()));
  EXPECT_EQ(GetSjisToUtf8Table(), before);
  EXPECT_EQ(ToUtf8("\x82\xA0").out, "\xE3\x81\x82");

  // A count beyond the file is cut to the entries it holds; nothing is read past them.
  std::vector<uint8_t> dict = WriteUtf8SjisDict(pairs);
  ASSERT_EQ(dict.size(), 4u + 2 * 8);
  StoreLe32(dict.data(), 0xFFFFFFFF);
  dict.resize(dict.size() - 1);
  ASSERT_TRUE(LoadUtf8ToSjisTable(Install("utf8sjis.dat", dict).c_str()));
  EXPECT_EQ(GetUtf8ToSjisTable()->count, 1u);
  EXPECT_EQ(Utf8("\xE3\x80\x80\xE3\x81\x82").out, (Codes{158, 163}));
  // Too short for its count: a table of no entries, which still converts ASCII.
  ASSERT_TRUE(LoadUtf8ToSjisTable(Install("utf8sjis.dat", std::vector<uint8_t>{1, 0, 0}).c_str()));
  EXPECT_EQ(GetUtf8ToSjisTable()->count, 0u);
  EXPECT_EQ(Utf8("A\xE3\x80\x80").out, (Codes{33, 163}));
  EXPECT_EQ(ToSjis("A\xE3\x80\x80").out, "A\x81\x45");

  FreeTextCodeTables();
  EXPECT_EQ(GetSjisToUtf8Table(), nullptr);
  EXPECT_EQ(GetUtf8ToSjisTable(), nullptr);
}

}  // namespace
