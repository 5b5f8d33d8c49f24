/*
 * Builds the two conversion dictionaries between Shift-JIS and UTF-8 from character pairs that
 * come from the platform's own converter. One dictionary is a flat array indexed by the
 * double-byte code, the other a counted list sorted by UTF-8 key. Pairs that a dictionary has no
 * place for are skipped without an error.
 */
#include "tests/support/text_code_writer.h"

#include <algorithm>
#include <map>

#include "core/sys/byte_order.h"
#include "platform/codepage.h"

namespace {

// The character in UTF-8, or empty when CP932 has none.
std::string ToUtf8(const std::string& sjis) {
  // Selected on each call and left selected afterwards.
  platform::SetAnsiCodePage("CP932");
  char out[16];
  if (!platform::ConvertAnsiToUtf8(out, sizeof(out), sjis.c_str())) return {};
  const std::string utf8 = out;
  // A "?" is taken as the converter's substitute for an unmapped character, unless "?" was the
  // input.
  return utf8 == "?" && sjis != "?" ? std::string() : utf8;
}

std::string SjisBytes(uint16_t code) {
  if (code < 0x100) return std::string(1, static_cast<char>(code));
  return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

// Dictionary place of a double-byte character, 0 outside rows 0..45.
uint32_t EntryIndex(const std::string& sjis) {
  if (sjis.size() != 2) return 0;
  const auto lead = static_cast<uint8_t>(sjis[0]);
  const auto trail = static_cast<uint8_t>(sjis[1]);
  uint32_t row;
  // Leads 0x81 to 0x9F make rows 0 to 30, and 0xE0 to 0xEE continue at 31 to 45.
  if (lead >= 0x81 && lead <= 0x9F) row = lead - 0x81u;
  else if (lead >= 0xE0 && lead <= 0xEE) row = lead - 0xC1u;
  else return 0;
  if (trail < 0x40 || trail > 0xFC || trail == 0x7F) return 0;
  // A row has 188 places because trail 0x7F is skipped. Code 0x889F is row 7, place 94, so its
  // index is 1 + 1316 + 94 = 1411.
  return 1 + 188 * row + (trail < 0x7F ? trail - 0x40u : trail - 0x41u);
}

}  // namespace

const std::vector<CodePair>& Cp932DoubleBytePairs() {
  // Built on the first call and shared by later ones, in ascending code order.
  static const std::vector<CodePair> pairs = [] {
    std::vector<CodePair> all;
    for (uint32_t lead = 0x81; lead <= 0xFC; ++lead) {
      if (lead >= 0xA0 && lead <= 0xDF) continue;
      for (uint32_t trail = 0x40; trail <= 0xFC; ++trail) {
        if (trail == 0x7F) continue;
        const std::string sjis = SjisBytes(static_cast<uint16_t>(lead << 8 | trail));
        std::string utf8 = ToUtf8(sjis);
        if (!utf8.empty()) all.push_back({sjis, std::move(utf8)});
      }
    }
    return all;
  }();
  return pairs;
}

std::vector<CodePair> Cp932Pairs(std::initializer_list<uint16_t> sjis_codes) {
  std::vector<CodePair> pairs;
  for (const uint16_t code : sjis_codes) {
    const std::string sjis = SjisBytes(code);
    std::string utf8 = ToUtf8(sjis);
    // Codes without a character are dropped, so the result can be shorter than the list.
    if (!utf8.empty()) pairs.push_back({sjis, std::move(utf8)});
  }
  return pairs;
}

uint32_t Utf8DictKey(std::string_view utf8) {
  uint32_t key = 0;
  // The first byte goes highest, so numeric order follows byte order: E3 81 82 gives 0xE3818200.
  for (size_t i = 0; i < utf8.size() && i < 4; ++i) key |= uint32_t{static_cast<uint8_t>(utf8[i])} << (24 - 8 * i);
  return key;
}

std::vector<uint8_t> WriteSjisUtf8Dict(const std::vector<CodePair>& pairs) {
  // Entry 0 stays unused, and the highest index is 1 + 188 * 45 + 187 = 8648.
  std::vector<uint8_t> file(8649 * 4, 0);
  for (const CodePair& p : pairs) {
    const uint32_t index = EntryIndex(p.sjis);
    if (index == 0 || p.utf8.size() > 4) continue;
    std::copy(p.utf8.begin(), p.utf8.end(), file.begin() + index * 4);
  }
  return file;
}

std::vector<uint8_t> WriteUtf8SjisDict(const std::vector<CodePair>& pairs) {
  // The map yields its keys in ascending order, which sorts the file.
  std::map<uint32_t, std::string> entries;
  for (const CodePair& p : pairs) {
    if (p.utf8.size() < 2 || p.utf8.size() > 3 || p.sjis.size() > 4) continue;
    entries.emplace(Utf8DictKey(p.utf8), p.sjis);  // the first of a key stays
  }
  std::vector<uint8_t> file(4 + 8 * entries.size(), 0);
  StoreLe32(file.data(), static_cast<uint32_t>(entries.size()));
  size_t at = 4;
  for (const auto& [key, sjis] : entries) {
    // The key is stored as a little-endian number, so its bytes appear reversed, while the
    // Shift-JIS bytes keep their order.
    StoreLe32(&file[at], key);
    std::copy(sjis.begin(), sjis.end(), file.begin() + at + 4);
    at += 8;
  }
  return file;
}
