// The font's two character-code dictionaries, "sjisutf8.dat" (each
// Shift-JIS double-byte character to UTF-8) and "utf8sjis.dat" (UTF-8
// characters back to Shift-JIS), written from the platform's code-page
// conversion as CP932 has it, whole or for chosen characters.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// One character in both encodings.
struct CodePair {
  std::string sjis;
  std::string utf8;
};

// Every double-byte character CP932 maps (lead bytes 0x81..0x9F and
// 0xE0..0xFC), in Shift-JIS order.
const std::vector<CodePair>& Cp932DoubleBytePairs();
// The chosen Shift-JIS characters (0x82A0, or 0x41 for a single byte) as
// CP932 converts them; one it lacks is left out.
std::vector<CodePair> Cp932Pairs(std::initializer_list<uint16_t> sjis_codes);

// 8,649 four-byte entries, entry 1 + 188 x row + column holding the UTF-8 of
// the double-byte character of that row and column; entries of characters
// not among the pairs stay zero.
std::vector<uint8_t> WriteSjisUtf8Dict(const std::vector<CodePair>& pairs);
// The entry count, then an 8-byte entry (key, Shift-JIS bytes and zeros) for
// each pair whose UTF-8 has two or three bytes, ascending by key; of pairs
// with one key the first is kept.
std::vector<uint8_t> WriteUtf8SjisDict(const std::vector<CodePair>& pairs);
// A UTF-8 character's key: its bytes from the most significant byte down.
uint32_t Utf8DictKey(std::string_view utf8);
