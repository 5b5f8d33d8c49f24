/*
 * Turns glyph descriptions into the bytes of a font file and makes two ready fonts to feed it.
 * SampleFont and LegibleFont fill a FontDesc whose map is keyed by the code GlyphCodeOf gives a
 * Shift-JIS character, and WriteFont lays that map out as header, offset table and records.
 * SampleFont scales metrics given at base 16, while LegibleFont works directly in texels of its
 * own base size and replaces outline squares by bitmap glyphs where it finds them.
 */
#include "tests/support/font_writer.h"

#include <algorithm>
#include <string>

#include "core/sys/byte_order.h"
#include "tests/support/bitmap_font.h"

namespace {

// Must agree with the 16 inside FontOffsetAt, which places the offset table right after the
// header.
constexpr size_t kHeaderBytes = 16;

// A box's outline at full coverage around a pattern of the code inside.
std::vector<uint8_t> DrawBox(uint16_t code, int width, int rows) {
  std::vector<uint8_t> coverage(size_t(width) * size_t(rows));
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool edge = x == 0 || y == 0 || x == width - 1 || y == rows - 1;
      // The code shifts the inner pattern, so neighbouring codes with equal boxes differ: for code
      // 1 the texel (2, 1) gives 1 + 6 + 5 = 12, a multiple of 4, and gets 7; for code 2 it gives
      // 13 and stays 0.
      coverage[size_t(y) * size_t(width) + size_t(x)] = edge ? 15 : (code + x * 3 + y * 5) % 4 == 0 ? 7 : 0;
    }
  }
  return coverage;
}

struct Metrics {
  int width, rows, top, bearing, advance;
};

// Metrics of base size 16 scaled to the font's.
GlyphDesc Shape(uint16_t code, Metrics m, int base) {
  // Division truncates, so a small base could make a visible glyph vanish: width 3 at base 4 gives
  // 0 and is raised to 1. Sizes that are 0 to begin with keep a least value of 0, so a space stays
  // empty.
  const auto scale = [base](int v, int least) { return std::max(least, v * base / 16); };
  GlyphDesc g;
  g.width = static_cast<uint8_t>(std::min(255, scale(m.width, m.width > 0 ? 1 : 0)));
  g.rows = static_cast<uint8_t>(std::min(255, scale(m.rows, m.rows > 0 ? 1 : 0)));
  g.top = static_cast<int8_t>(std::clamp(m.top * base / 16, -128, 127));
  g.bearing = static_cast<int8_t>(std::clamp(m.bearing * base / 16, -128, 127));
  g.advance = static_cast<uint8_t>(std::min(255, scale(m.advance, 0)));
  // Drawn from the scaled and clamped size, not from m, so that the coverage holds exactly width x
  // rows values.
  g.coverage = DrawBox(code, g.width, g.rows);
  return g;
}

bool IsNarrow(char c) { return std::string("!',.:;`|iIjl1").find(c) != std::string::npos; }
bool IsWide(char c) { return std::string("MWmw@%").find(c) != std::string::npos; }

Metrics AsciiMetrics(char c) {
  if (c == ' ') return {0, 0, 0, 0, 4};
  const int width = IsNarrow(c) ? 3 : IsWide(c) ? 9 : 7;
  return {width, 12, 2, c == 'j' ? -2 : 1, width + 1};
}

// In each case bearing and advance add up to the 16-texel cell, such as 9 + 7 for an opening
// bracket and 1 + 15 for a closing one. Shape truncates the two separately, so at base 24 the 1
// and 15 become 1 and 22, one short of 24.
Metrics FullWidthMetrics(uint16_t sjis) {
  const bool lead81 = (sjis >> 8) == 0x81;
  if (sjis == 0x8140) return {0, 0, 0, 0, 16};
  if ((sjis >= 0x8141 && sjis <= 0x8144) || sjis == 0x814A || sjis == 0x814B) return {4, 4, 11, 1, 15};
  // Brackets: the opening ones (odd glyph codes) at the right of the cell.
  if ((sjis >= 0x8165 && sjis <= 0x817A) || sjis == 0x844E || sjis == 0x844F) {
    const bool opening = GlyphCodeOf(sjis) % 2 != 0;
    return opening ? Metrics{6, 14, 1, 9, 7} : Metrics{6, 14, 1, 1, 15};
  }
  if (sjis >= 0x818B && sjis <= 0x818D) return {5, 5, 1, 1, 15};
  // Catches the rest of lead byte 0x81, so the special cases of that row have to be tested before
  // it.
  if (lead81) return {10, 10, 3, 3, 13};
  return {14, 14, 1, 1, 15};
}

}  // namespace

// Codes run on without gaps: ASCII takes 0 to 94, half-width katakana 95 to 157, and double-byte
// characters start at 158 with 188 per lead byte. Lead bytes 0xA0 to 0xDF and the trail byte 0x7F
// are skipped in the count. 0x82A0 is row 1, column 0xA0 - 0x41 = 95, hence 158 + 188 + 95 = 441.
uint16_t GlyphCodeOf(uint16_t sjis) {
  if (sjis < 0x100) {
    if (sjis >= 0x20 && sjis <= 0x7E) return static_cast<uint16_t>(sjis - 32);
    return static_cast<uint16_t>(sjis - 66);  // half-width katakana 0xA1..0xDF
  }
  const unsigned lead = sjis >> 8, trail = sjis & 0xFF;
  const unsigned row = lead <= 0x9F ? lead - 0x81 : lead - 0xC1;
  const unsigned column = trail < 0x7F ? trail - 0x40 : trail - 0x41;
  return static_cast<uint16_t>(158 + 188 * row + column);
}

std::vector<uint8_t> WriteFont(const FontDesc& font) {
  // A count set by the caller wins even when it disagrees with the map: glyphs at or above it are
  // left out, and surplus codes get the empty record. Otherwise the last map key decides, so a
  // font with only 'A' (code 33) has count 34.
  const uint32_t count = font.glyph_count >= 0 ? static_cast<uint32_t>(font.glyph_count)
                         : font.glyphs.empty()  ? 0
                                                : uint32_t{font.glyphs.rbegin()->first} + 1;
  std::vector<uint8_t> out(kHeaderBytes, 0);
  out[0] = font.base_size;
  out[1] = 0x5A;  // not read
  StoreLe16(out.data() + 2, count);
  const size_t records = kHeaderBytes + size_t{count} * 4;
  out.resize(records, 0);

  // Appends one record and returns its offset from the start of the file. For the font with only
  // 'A', the table ends at 16 + 34 * 4 = 152, so the empty record lies at 152 and, being 5 bytes
  // long, puts the glyph at 157.
  const auto record = [&out](const GlyphDesc& g) {
    const auto at = static_cast<uint32_t>(out.size());
    out.insert(out.end(), {g.width, g.rows, static_cast<uint8_t>(g.top), static_cast<uint8_t>(g.bearing), g.advance});
    const size_t values = size_t{g.width} * g.rows;
    // Two values share a byte, the first in the low half, and rows follow each other without
    // padding: a 3 x 3 glyph takes 5 bytes, the last with a zero high half. Coverage shorter than
    // the box reads as 0.
    for (size_t i = 0; i < values; i += 2) {
      const uint8_t low = i < g.coverage.size() ? g.coverage[i] & 0xF : 0;
      const uint8_t high = i + 1 < values && i + 1 < g.coverage.size() ? g.coverage[i + 1] & 0xF : 0;
      out.push_back(static_cast<uint8_t>(low | high << 4));
    }
    return at;
  };
  const uint32_t empty = record(GlyphDesc{});
  for (uint32_t code = 0; code < count; ++code) {
    const auto found = font.glyphs.find(static_cast<uint16_t>(code));
    const uint32_t at = found != font.glyphs.end() ? record(found->second) : empty;
    // out.data() is fetched only after record() has run, since appending may move the buffer.
    StoreLe32(out.data() + FontOffsetAt(static_cast<uint16_t>(code)), at);
  }
  return out;
}

FontDesc SampleFont(uint8_t base_size) {
  FontDesc font;
  font.base_size = base_size;
  const int base = base_size;
  for (int c = 0x20; c <= 0x7E; ++c) {
    const auto code = GlyphCodeOf(static_cast<uint16_t>(c));
    font.glyphs[code] = Shape(code, AsciiMetrics(static_cast<char>(c)), base);
  }
  for (int c = 0xA1; c <= 0xDF; ++c) {
    const auto code = GlyphCodeOf(static_cast<uint16_t>(c));
    font.glyphs[code] = Shape(code, {6, 10, 3, 1, 7}, base);
  }
  const auto full_width = [&](uint16_t from, uint16_t to) {
    for (uint16_t sjis = from; sjis <= to; ++sjis) {
      // 0x7F is no Shift-JIS trail byte. GlyphCodeOf would give 0x817F column 62, the same as
      // 0x817E, and overwrite that glyph.
      if ((sjis & 0xFF) == 0x7F) continue;
      const auto code = GlyphCodeOf(sjis);
      font.glyphs[code] = Shape(code, FullWidthMetrics(sjis), base);
    }
  };
  full_width(0x8140, 0x81AC);  // punctuation and brackets
  full_width(0x824F, 0x8258);  // digits
  full_width(0x8260, 0x8279);  // capitals
  full_width(0x8281, 0x829A);  // small letters
  full_width(0x829F, 0x82F1);  // hiragana
  full_width(0x8340, 0x8396);  // katakana
  full_width(0x844E, 0x844F);  // the last brackets
  return font;
}

std::vector<uint8_t> FallbackSquare(int width, int rows) {
  std::vector<uint8_t> coverage(size_t(width) * size_t(rows), 0);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < width; ++x)
      if (x == 0 || y == 0 || x == width - 1 || y == rows - 1) coverage[size_t(y) * size_t(width) + size_t(x)] = 15;
  return coverage;
}

namespace {

constexpr int kDotTexels = 2;

// The bitmap glyph with each dot kDotTexels square.
GlyphDesc FromBitmap(const BitmapGlyph& bitmap, int top, int bearing, int advance) {
  GlyphDesc g;
  g.width = static_cast<uint8_t>(bitmap.width * kDotTexels);
  g.rows = static_cast<uint8_t>(bitmap.rows * kDotTexels);
  g.top = static_cast<int8_t>(top);
  g.bearing = static_cast<int8_t>(bearing);
  g.advance = static_cast<uint8_t>(advance);
  g.coverage.assign(size_t{g.width} * g.rows, 0);
  // Halving the texel position finds its dot: texels 6 and 7 both read dot 3.
  for (int y = 0; y < g.rows; ++y)
    for (int x = 0; x < g.width; ++x)
      if (bitmap.At(x / kDotTexels, y / kDotTexels)) g.coverage[size_t(y) * g.width + size_t(x)] = 15;
  return g;
}

GlyphDesc Square(int width, int rows, int top, int bearing, int advance) {
  GlyphDesc g;
  g.width = static_cast<uint8_t>(width);
  g.rows = static_cast<uint8_t>(rows);
  g.top = static_cast<int8_t>(top);
  g.bearing = static_cast<int8_t>(bearing);
  g.advance = static_cast<uint8_t>(advance);
  g.coverage = FallbackSquare(width, rows);
  return g;
}

}  // namespace

FontDesc LegibleFont() {
  constexpr int kCell = kLegibleFontBase;
  constexpr int kAsciiWidth = kAsciiDotsWide * kDotTexels;  // 10
  constexpr int kWideWidth = kWideDots * kDotTexels;        // 22
  // (24 - 10) / 2 = 7 texels on either side; with the advance of 24 - 7 = 17 used below, the pen
  // still crosses one whole cell.
  constexpr int kInset = (kCell - kAsciiWidth) / 2;         // an ASCII glyph in a full-width cell
  FontDesc font;
  font.base_size = kLegibleFontBase;
  for (int c = 0x20; c <= 0x7E; ++c) {
    const auto code = GlyphCodeOf(static_cast<uint16_t>(c));
    const BitmapGlyph* bitmap = FindBitmapGlyph(static_cast<uint16_t>(c));
    font.glyphs[code] = bitmap != nullptr ? FromBitmap(*bitmap, 2, 1, kAsciiWidth + 1)
                                          : GlyphDesc{.advance = static_cast<uint8_t>(kAsciiWidth + 2)};
  }
  for (int c = 0xA1; c <= 0xDF; ++c) font.glyphs[GlyphCodeOf(static_cast<uint16_t>(c))] = Square(10, 16, 4, 1, 11);
  const auto full_width = [&](uint16_t from, uint16_t to) {
    for (uint16_t sjis = from; sjis <= to; ++sjis) {
      if ((sjis & 0xFF) == 0x7F) continue;
      font.glyphs[GlyphCodeOf(sjis)] = Square(20, 20, 2, 2, 22);
    }
  };
  full_width(0x8140, 0x81AC);
  full_width(0x824F, 0x8258);
  full_width(0x8260, 0x8279);
  full_width(0x8281, 0x829A);
  full_width(0x829F, 0x82F1);
  full_width(0x8340, 0x8396);
  full_width(0x844E, 0x844F);
  // Has to follow full_width, which has just given this code a visible square.
  font.glyphs[GlyphCodeOf(0x8140)] = GlyphDesc{.advance = static_cast<uint8_t>(kCell)};
  // The full-width forms of ASCII and the bitmap font's own full-width
  // characters replace their squares.
  for (uint32_t sjis = 0x8140; sjis <= 0x9FFC; ++sjis) {
    // Other trail bytes would land on a neighbour's code: 0x81FD gives column 188, which is the
    // code of 0x8240.
    if ((sjis & 0xFF) < 0x40 || (sjis & 0xFF) == 0x7F || (sjis & 0xFF) > 0xFC) continue;
    const auto code16 = static_cast<uint16_t>(sjis);
    if (const char ascii = AsciiOfFullWidth(code16); ascii != 0) {
      const BitmapGlyph* bitmap = FindBitmapGlyph(static_cast<uint8_t>(ascii));
      // Without a bitmap the glyph set above stays.
      if (bitmap != nullptr)
        font.glyphs[GlyphCodeOf(code16)] = FromBitmap(*bitmap, 2, kInset, kCell - kInset);
    } else if (const BitmapGlyph* bitmap = FindBitmapGlyph(code16); bitmap != nullptr) {
      font.glyphs[GlyphCodeOf(code16)] = FromBitmap(*bitmap, 1, 1, kWideWidth + 1);
    }
  }
  return font;
}
