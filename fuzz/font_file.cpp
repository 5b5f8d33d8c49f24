// The glyph-cache font: a font file of any bytes started with two cache
// cells, then codes drawn twice (rendered, then found), measured and
// rendered at the pitch and sizes the input gives, and a string drawn and
// measured as Shift-JIS and as whatever it reads as.
//
// Input: the font file, the codes (16-bit little-endian), the string, and
// the parameters (percent as an int16, then size, xscale as floats and the
// slant as an int16), as parts.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "fuzz/texture_world.h"
#include "render/font2.h"
#include "render/text_encoding.h"
#include "tests/support/font_release.h"
#include "tests/support/font_writer.h"

namespace {

constexpr int32_t kCells = 2;
// Bounds the work of one input: 300 codes use the first 600 bytes of the codes part, and what
// follows them is ignored.
constexpr size_t kMaxCodes = 300;

struct Params {
  int32_t percent = 0;
  float size = 16.0f;
  float xscale = 1.0f;
  int32_t slant = 0;
};

// A field is taken only when the part holds all of it; otherwise it keeps its default. A part of 7
// bytes sets percent and size but leaves xscale at 1.0 and slant at 0. The floats are copied bit
// for bit with no range check, so infinities and NaN reach the font calls.
Params ReadParams(std::string_view part) {
  Params p;
  uint8_t bytes[12] = {};
  // FuzzParts fills in missing parts as views with a null data pointer, which memcpy must not be
  // given.
  if (!part.empty()) std::memcpy(bytes, part.data(), std::min(part.size(), sizeof(bytes)));
  // The low byte comes first, and the cast through int16_t restores the sign: FD FF becomes
  // 0xFFFD, then -3.
  if (part.size() >= 2) p.percent = static_cast<int16_t>(bytes[0] | bytes[1] << 8);
  if (part.size() >= 6) std::memcpy(&p.size, bytes + 2, 4);
  if (part.size() >= 10) std::memcpy(&p.xscale, bytes + 6, 4);
  if (part.size() >= 12) p.slant = static_cast<int16_t>(bytes[10] | bytes[11] << 8);
  return p;
}

// The offsets 0, 2, 6 and 10 are those ReadParams reads, so the two must change together.
std::string ParamBytes(int16_t percent, float size, float xscale, int16_t slant) {
  std::string out(12, '\0');
  std::memcpy(out.data(), &percent, 2);
  std::memcpy(out.data() + 2, &size, 4);
  std::memcpy(out.data() + 6, &xscale, 4);
  std::memcpy(out.data() + 10, &slant, 2);
  return out;
}

// Writes the low byte first, as FuzzInput reads it back: 441 is 0x01B9 and becomes B9 01. A code
// of 0 adds two zero bytes and does not end the string.
std::string CodeBytes(std::initializer_list<uint16_t> codes) {
  std::string out;
  for (const uint16_t c : codes) out += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  return out;
}

// The search stops at kFont2KeyCodes, so a key that lacks its end mark is reported instead of
// being read past its array.
void CheckCells(const Font2& font) {
  for (int32_t i = 0; i < font.capacity; ++i) {
    const Font2Cell& cell = font.cells[i];
    FuzzCheck(cell.width >= 0 && cell.width <= 512, "a cell wider than its line");
    FuzzCheck(std::find(cell.key, cell.key + kFont2KeyCodes, kGlyphCodeEnd) != cell.key + kFont2KeyCodes,
              "a cell key without its end");
  }
}

}  // namespace

void FuzzSetUp() { FuzzTextures::Get(); }

void FuzzSeeds(FuzzSeedList& seeds) {
  const std::vector<uint8_t> sample = WriteFont(SampleFont());
  const std::string hello = CodeBytes({40, 69, 76, 76, 79, 0, 441, 211, 212, 5000, 33});
  // The string is Shift-JIS here (82 A0 is a hiragana letter), while the next seed spells the same
  // letter in UTF-8 as E3 81 82, so that Font2DrawAuto starts from both encodings.
  seeds.Add(FuzzJoin({AsText(sample), hello, "A\x82\xA0\x81\x75j", ParamBytes(0, 16.0f, 1.0f, 0)}));
  seeds.Add(FuzzJoin({AsText(sample), hello, "A\xE3\x81\x82", ParamBytes(150, 24.0f, 0.75f, 8)}));
  seeds.Add(FuzzJoin({AsText(sample), CodeBytes({33, 34}), "jA", ParamBytes(7000, 16.0f, 1.0f, 0)}));
  FontDesc small;
  small.base_size = 8;
  small.glyphs[33] = GlyphDesc{4, 2, -1, -3, 4, {1, 2, 3, 4, 5, 6, 7, 15}};
  small.glyphs[34] = GlyphDesc{3, 3, 6, 0, 3, {15, 15, 15, 15, 15, 15, 15, 15, 15}};
  seeds.Add(FuzzJoin({AsText(WriteFont(small)), CodeBytes({33, 34, 33}), "ABA", ParamBytes(100, 8.0f, 2.0f, -3)}));
  std::vector<uint8_t> tall = WriteFont(SampleFont(200));
  // Keeps at most the first 4000 bytes of the font, for a start on files that stop early.
  seeds.Add(FuzzJoin({AsText(tall).substr(0, 4000), hello, "AB", ParamBytes(50, 200.0f, 1.0f, 0)}));
}

void FuzzInput(const uint8_t* data, size_t size) {
  const std::vector<std::string_view> parts = FuzzParts(data, size, 4);
  CTexMgr& tex = FuzzTextures::Get().Manager();
  Font2 font{};
  {
    // The file is unmounted at the end of this block, so the later calls have only what Font2Init
    // took from it. No outcome is tested, so they also run when the font was refused.
    const FuzzFile file("font.itf", parts[0]);
    Font2Init(&font, tex.gs_, kCells, file.Path(), nullptr, nullptr);
  }
  const Params p = ReadParams(parts[3]);
  Font2SetSize(&font, p.percent);

  std::vector<uint16_t> codes;
  // Codes are read in pairs of bytes, and an odd last byte is dropped. The end mark is added after
  // the limit, so the list can reach 301 entries.
  for (size_t i = 0; i + 1 < parts[1].size() && codes.size() < kMaxCodes; i += 2)
    codes.push_back(static_cast<uint16_t>(static_cast<uint8_t>(parts[1][i]) | static_cast<uint8_t>(parts[1][i + 1]) << 8));
  codes.push_back(kGlyphCodeEnd);
  const int32_t drawn = Font2DrawCodes(&font, 3, 4, codes.data(), 0x00FFFFFF, 0.5f, 1.0f, p.size, p.xscale, p.slant);
  const int32_t again = Font2DrawCodes(&font, 3, 4, codes.data(), 0x00FFFFFF, 0.5f, 1.0f, p.size, p.xscale, p.slant);
  FuzzCheck(drawn == again, "a found run advances unlike a rendered one");
  int32_t width = 0, height = 0, lead_in = 0;
  Font2MeasureCodes(&font, codes.data(), p.size, &width, &height, &lead_in, p.xscale);
  CheckCells(font);

  // Without a zero byte find gives npos, which min turns into the whole length; "AB", a zero and
  // "C" give "AB". The copy below supplies the terminator that a view into the input lacks.
  const std::string_view text = parts[2].substr(0, std::min(parts[2].find('\0'), parts[2].size()));
  const std::string terminated(text);
  Font2DrawSjis(&font, 0, 0, terminated.c_str(), 0, 0.0f, 1.0f, p.size, p.xscale, p.slant);
  Font2DrawAuto(&font, 0, 0, terminated.c_str(), 0, 0.0f, 1.0f, p.size, p.xscale, p.slant);
  Font2MeasureSjis(&font, terminated.c_str(), p.size, &width, &height, &lead_in, p.xscale);
  Font2MeasureAuto(&font, terminated.c_str(), p.size, &width, &height, &lead_in, p.xscale);
  CheckCells(font);

  // Both releases must come before the return, because the driver compares the arena's free bytes
  // right after it.
  ReleaseFont2(font);
  FuzzTextures::Get().Clear();
}
