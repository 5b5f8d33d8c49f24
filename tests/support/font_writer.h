// Font files ("system/font.itf") from glyph descriptions, a small font of
// our own drawn from simple shapes for the tests (ASCII, the half-width
// katakana and some full-width punctuation, brackets, kana and letters), and
// the sample data's font of real letter shapes.
//
//   FontDesc font = SampleFont();            // base size 16
//   font.glyphs[33].bearing = -2;            // 'A' reaches left of the pen
//   std::vector<uint8_t> file = WriteFont(font);
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

struct GlyphDesc {
  uint8_t width = 0;
  uint8_t rows = 0;
  int8_t top = 0;
  int8_t bearing = 0;
  uint8_t advance = 0;
  std::vector<uint8_t> coverage = {};  // width x rows values 0..15, row by row
};

struct FontDesc {
  uint8_t base_size = 16;
  std::map<uint16_t, GlyphDesc> glyphs;  // by glyph code
  int64_t glyph_count = -1;              // -1: one past the highest code
};

// The 16-byte header, an offset per code below the count, then the records
// in code order; codes without a glyph share one empty record.
std::vector<uint8_t> WriteFont(const FontDesc& font);
// Where the offset of a code's record is stored in the file.
constexpr size_t FontOffsetAt(uint16_t code) { return 16 + size_t{code} * 4; }

// The glyph code of a Shift-JIS character: 0x41 for a single byte, 0x82A0
// for a double-byte one.
uint16_t GlyphCodeOf(uint16_t sjis);

// Metrics at base size 16 (others scale them): ASCII glyphs 12 rows from row
// 2, 7 texels wide (3 for the narrow ones, 9 for the wide ones), bearing 1,
// advance width + 1; the space advances 4; 'j' has bearing -2. Half-width
// katakana 6 x 10, bearing 1, advance 7. Full-width glyphs fill a 16-texel
// cell: kana and letters 14 x 14 at bearing 1; commas and stops (0x8141 to
// 0x8144, 0x814A, 0x814B) 4 x 4 at the cell's left; the brackets 0x8165 to
// 0x817A and 0x844E, 0x844F 6 x 14, opening ones at the right of the cell
// and closing ones at the left. Every bitmap is its box's outline at full
// coverage around a pattern of its code.
FontDesc SampleFont(uint8_t base_size = 16);

// The sample data's font, base size 24, drawn from the bitmap font of
// bitmap_font.h with each dot 2 x 2 texels at full coverage: ASCII glyphs
// 10 texels wide from row 2, bearing 1, advance 11 (the space advances 12);
// the bitmap font's full-width characters 22 x 22 from row 1, bearing 1,
// advance 23; the full-width digits, letters and signs with their ASCII
// glyph in the middle of a 24-texel cell; the ideographic space advancing
// 24. Every other code of SampleFont's ranges is the fallback square, the
// outline of its box at full coverage (half-width 10 x 16 from row 4,
// full-width 20 x 20 from row 2), so that a character the font lacks shows.
inline constexpr uint8_t kLegibleFontBase = 24;
FontDesc LegibleFont();
// The fallback square's bitmap: its box's outline at full coverage.
std::vector<uint8_t> FallbackSquare(int width, int rows);
