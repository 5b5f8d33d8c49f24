// A small bitmap font drawn by hand for the sample data, so that its font
// file, menu labels and logo read as text without any font of the system:
// printable ASCII on a grid 5 dots wide and 9 high (capitals and digits on
// rows 0 to 6, row 6 the baseline row, descenders on rows 7 and 8), and on
// an 11 x 11 grid the full-width characters the sample texts use (the
// katakana and kanji of the Japanese system texts, the long-vowel mark,
// the middle dot and the corner brackets).
//
//   const BitmapGlyph* a = FindBitmapGlyph('A');         // 5 x 9 dots
//   PaintText(pixels, 256, 10, 4, "New Game", 4, 2, Rgba{255, 255, 255, 255});
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "tests/support/texture_writer.h"

inline constexpr int kAsciiDotsWide = 5;
inline constexpr int kAsciiDotsHigh = 9;
// Dots from one ASCII character's left column to the next one's.
inline constexpr int kAsciiDotsStep = 6;
inline constexpr int kWideDots = 11;

struct BitmapGlyph {
  int width = 0;
  int rows = 0;
  std::vector<uint8_t> dots;  // width x rows, 1 where the dot is set
  bool At(int x, int y) const { return dots[static_cast<size_t>(y * width + x)] != 0; }
};

// The glyph of an ASCII byte 0x21..0x7E or of a Shift-JIS double-byte code
// (0x8E9E); null for the space and for every character the font lacks.
const BitmapGlyph* FindBitmapGlyph(uint16_t sjis);

// The ASCII character whose glyph a full-width digit, letter or sign
// stands for (0x8260 "Ａ" -> 'A'), or 0.
char AsciiOfFullWidth(uint16_t sjis);

// Paints ASCII text into a picture `width` pixels wide: each dot becomes
// scale_x by scale_y pixels of the colour, the first character's top left
// at (x, y), characters kAsciiDotsStep dots apart. Pixels outside the
// picture are left alone. Returns the painted width in pixels.
int PaintText(std::vector<Rgba>& pixels, int width, int x, int y, std::string_view text, int scale_x, int scale_y,
              Rgba colour);
// The width PaintText paints the text in.
int TextWidth(std::string_view text, int scale_x);
