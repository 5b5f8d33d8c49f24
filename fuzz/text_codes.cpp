// Character codes: both dictionaries loaded from any bytes, then a text
// through the four converters into destinations of every size asked for,
// and through the encoding detector.
//
// Input: the "sjisutf8.dat" file, the "utf8sjis.dat" file, the text and the
// destination sizes (one per byte), as parts.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "render/text_encoding.h"
#include "tests/support/text_code_writer.h"

namespace {

constexpr size_t kMaxSizes = 6;

// A converter's whole result: the units before the terminator and the
// source bytes read.
template <typename Unit>
struct Output {
  std::vector<Unit> units;
  int32_t consumed = 0;
};

// Runs a converter into a destination of exactly `size` units. The result
// must be terminated within it, read no further than the text, and begin the
// whole conversion `whole` (when given) at the last character that fit.
template <typename Unit, typename Convert>
Output<Unit> Run(Convert convert, const char* text, size_t length, int32_t size, const Output<Unit>* whole) {
  const uint32_t bytes = static_cast<uint32_t>(std::max(size, 1)) * sizeof(Unit);
  const FuzzRoom room(bytes);
  Unit* dest = reinterpret_cast<Unit*>(room.Data());
  const Unit sentinel = static_cast<Unit>(0x5A5A);
  dest[0] = sentinel;
  int32_t consumed = -1;
  const int32_t n = convert(dest, text, size, &consumed);
  Output<Unit> out;
  FuzzCheck(consumed >= 0 && static_cast<size_t>(consumed) <= length, "read past the text");
  if (size < 1) {
    FuzzCheck(n == 0 && dest[0] == sentinel, "wrote into no room");
    return out;
  }
  FuzzCheck(n >= 0 && n < size, "more units than room");
  const Unit end = sizeof(Unit) == 1 ? Unit{0} : static_cast<Unit>(kGlyphCodeEnd);
  FuzzCheck(dest[n] == end, "no terminator");
  out.units.assign(dest, dest + n);
  out.consumed = consumed;
  if (whole != nullptr) {
    FuzzCheck(out.units.size() <= whole->units.size() &&
                  std::equal(out.units.begin(), out.units.end(), whole->units.begin()),
              "a short destination is not the start of the whole result");
    FuzzCheck(consumed <= whole->consumed, "a short destination read further than a whole one");
  }
  return out;
}

// Every converter into a destination large enough for the whole text, then
// into each smaller size.
void Convert(const char* text, size_t length, const std::vector<int32_t>& sizes) {
  const SjisToUtf8Table* sjis_table = GetSjisToUtf8Table();
  const Utf8ToSjisTable* utf8_table = GetUtf8ToSjisTable();
  const auto to_utf8 = [sjis_table](char* d, const char* t, int32_t s, int32_t* c) {
    return SjisToUtf8(d, t, s, sjis_table, c);
  };
  const auto to_sjis = [utf8_table](char* d, const char* t, int32_t s, int32_t* c) {
    return Utf8ToSjis(d, t, s, utf8_table, c);
  };
  // A byte of text gives at most one code, three bytes of UTF-8 or two of Shift-JIS.
  const auto room = static_cast<int32_t>(3 * length + 1);
  const Output<uint16_t> sjis_codes = Run<uint16_t>(SjisToGlyphCodes, text, length, room, nullptr);
  const Output<uint16_t> utf8_codes = Run<uint16_t>(Utf8ToGlyphCodes, text, length, room, nullptr);
  const Output<char> utf8 = Run<char>(to_utf8, text, length, room, nullptr);
  const Output<char> sjis = Run<char>(to_sjis, text, length, room, nullptr);
  FuzzCheck(static_cast<size_t>(sjis_codes.consumed) == length, "Shift-JIS codes stop before the end");
  FuzzCheck(utf8_table == nullptr || static_cast<size_t>(utf8_codes.consumed) == length,
            "UTF-8 codes stop before the end");
  FuzzCheck(sjis_table == nullptr || static_cast<size_t>(utf8.consumed) == length, "UTF-8 stops before the end");
  FuzzCheck(utf8_table == nullptr || static_cast<size_t>(sjis.consumed) == length,
            "Shift-JIS stops before the end");

  for (const int32_t size : sizes) {
    Run<uint16_t>(SjisToGlyphCodes, text, length, size, &sjis_codes);
    Run<uint16_t>(Utf8ToGlyphCodes, text, length, size, &utf8_codes);
    Run<char>(to_utf8, text, length, size, &utf8);
    Run<char>(to_sjis, text, length, size, &sjis);
  }
  const int encoding = DetectTextEncoding(text);
  FuzzCheck(encoding >= 0 && encoding <= 3, "no such encoding");
}

// The staged scan against a binary search, where the keys ascend as they
// should; keys from the text are sought besides the table's own.
void CheckScan(const Utf8ToSjisTable* table, const char* text, size_t length) {
  if (table == nullptr) return;
  std::vector<uint32_t> keys(table->count);
  for (uint32_t i = 0; i < table->count; ++i) keys[i] = table->Key(i);
  if (std::adjacent_find(keys.begin(), keys.end(), std::greater_equal<uint32_t>()) != keys.end()) return;
  std::vector<uint32_t> sought;
  for (size_t i = 0; i + 4 <= length && sought.size() < 64; i += 4) sought.push_back(Utf8DictKey({text + i, 4}));
  for (size_t i = 0; i < keys.size() && sought.size() < 256; i += 1 + keys.size() / 64) {
    sought.insert(sought.end(), {keys[i] - 1, keys[i], keys[i] + 1});
  }
  for (const uint32_t key : sought) {
    const auto bound = static_cast<uint32_t>(std::lower_bound(keys.begin(), keys.end(), key) - keys.begin());
    FuzzCheck(table->LowerBound(key) == bound, "the staged scan differs from a binary search");
  }
}

std::string Join(const std::string& a, const std::string& b) { return a + b; }

}  // namespace

void FuzzSetUp() {}

void FuzzSeeds(FuzzSeedList& seeds) {
  const std::string sjis = "Save \x83\x5A\x81\x5B\x83\x75 \x82\xA0\x88\x9F\xB1\xDF\xE0\x40\x81\x7F\x82";
  const std::string utf8 = "Save \xE3\x82\xBB\xE3\x83\xBC\xE3\x83\x96 \xE3\x81\x82\xEF\xBD\xB1\xF0\x9F\x98\x80\xC2\xA9\x80\xE3\x81";
  const std::string sizes = {0, 1, 2, 3, 5, 9};
  const std::vector<uint8_t> whole_sjis = WriteSjisUtf8Dict(Cp932DoubleBytePairs());
  const std::vector<uint8_t> whole_utf8 = WriteUtf8SjisDict(Cp932DoubleBytePairs());
  for (const std::string& text : {sjis, utf8, Join(utf8, sjis)}) {
    seeds.Add(FuzzJoin({AsText(whole_sjis), AsText(whole_utf8), text, sizes}));
  }
  std::vector<CodePair> chosen = Cp932Pairs({0x8140, 0x8145, 0x82A0, 0x8358, 0x835A, 0x815B, 0x8375, 0xFA40});
  chosen.push_back({"\\", "\xC2\xA5"});
  chosen.push_back({"", "\xC2\xA9"});
  const std::vector<uint8_t> small_sjis = WriteSjisUtf8Dict(chosen);
  const std::vector<uint8_t> small_utf8 = WriteUtf8SjisDict(chosen);
  seeds.Add(FuzzJoin({AsText(small_sjis), AsText(small_utf8), utf8, sizes}));
  seeds.Add(FuzzJoin({AsText(small_sjis).substr(0, 1200), AsText(small_utf8), sjis, sizes}));
  seeds.Add(FuzzJoin({"", "", "plain", sizes}));
}

void FuzzInput(const uint8_t* data, size_t size) {
  const std::vector<std::string_view> parts = FuzzParts(data, size, 4);
  {
    const FuzzFile sjis_file("sjisutf8.dat", parts[0]);
    const FuzzFile utf8_file("utf8sjis.dat", parts[1]);
    LoadSjisToUtf8Table(sjis_file.Path());
    LoadUtf8ToSjisTable(utf8_file.Path());
  }
  // The text in a block of its own bytes, so that a read past its zero byte
  // is caught.
  const std::string_view text = parts[2].substr(0, std::min(parts[2].find('\0'), parts[2].size()));
  std::vector<char> terminated(text.begin(), text.end());
  terminated.push_back('\0');
  std::vector<int32_t> sizes;
  for (size_t i = 0; i < parts[3].size() && sizes.size() < kMaxSizes; ++i) {
    sizes.push_back(static_cast<int8_t>(parts[3][i]));  // negative sizes too
  }
  Convert(terminated.data(), text.size(), sizes);
  CheckScan(GetUtf8ToSjisTable(), terminated.data(), text.size());
  FreeTextCodeTables();
}
