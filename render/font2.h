// The glyph-cache font: draws glyph codes (render/text_encoding.h) from a
// bitmap font of 4-bit coverage glyphs. A string is cut into runs of at most
// 63 glyphs that fit one 512-texel line; each run is rendered once into a
// texture of a fixed pool of cache cells, and every later draw of the same
// run costs one look-up and one quad. Cells are replaced least recently used
// first, only once the GPU is done with their texture and never by a later
// run of the draw that used them. A new run writes only the area of its
// cell's texture that it and the cell's earlier run cover. A run's glyphs
// write at most twice as many coverage values as the texture has texels:
// the rest of a run that piles glyphs onto one place beyond that (a
// damaged font) is cut off, as the rest of a run that leaves the line is.
//
// Font file, little-endian: u8 base size (the cell height in texels, the
// size drawn 1:1), a byte, u16 glyph count, 12 bytes, then a u32 offset per
// glyph code from the start of the file to its record: u8 width, u8 rows,
// i8 top row, i8 bearing (pen to the bitmap's left column), u8 advance (the
// bitmap's left column to the next pen), then width x rows 4-bit coverage
// values, low nibble first, running on across rows.
#pragma once

#include <cstdint>

struct GraphicSystem;

// A run's codes and their terminator.
constexpr int32_t kFont2KeyCodes = 64;
constexpr int32_t kFont2MaxCells = 4096;

struct Font2Cell {
  int32_t texture;  // slot, -1 when it could not be created
  int32_t pitch;    // with which the run was rendered
  uint32_t stamp;   // use counter at the last use, 0 never used
  uint16_t key[kFont2KeyCodes];  // the run's codes, ended by 0xFFFF
  int32_t width;    // rendered width in texels
  int32_t height;   // the font's base size
  // The area from the texture's top-left corner that the cell's run wrote;
  // the texture holds zeros beyond it.
  int32_t written_width;
  int32_t written_rows;
};

struct Font2 {
  int32_t kind;  // 1: a glyph-cache font (the text renderer holds 0 here)
  int32_t active;
  GraphicSystem* graphics;
  int32_t pitch;  // 0 proportional, else fixed pitch in font texels
  uint8_t* font_data;  // "FontData", null without a font
  const uint8_t* header;
  const uint8_t* glyph_offsets;
  int32_t instance_id;  // names the cache textures
  int32_t capacity;     // cells; 0 without a font
  Font2Cell* cells;     // "Font2Cache"
  uint32_t use_counter;
  uint32_t* palette;    // "Font2PP": white with alpha i at entry i
  // What of the block may be read: its size, and the glyph count cut to the
  // offsets it holds.
  uint32_t font_bytes;
  uint32_t glyph_count;
};

// Loads the font and the two character-code tables; any path may be null. A
// missing table keeps the one loaded before. With a font, `capacity`
// (1..4096) cache textures "*f<instance><cell>" of 512 texels by the base
// size's power of two (16..256) are made and the result is true; without
// one nothing is drawn, the pitch is 16 and the result tells whether both
// tables are loaded. A file shorter than its header or with base size 0 is
// no font.
bool Font2Init(Font2* font, GraphicSystem* graphics, int32_t capacity, const char* font_path,
               const char* sjis_to_utf8_path, const char* utf8_to_sjis_path);
// Fixed pitch at `percent` of the base size (at least 1 texel for any
// positive percent); 0 selects proportional spacing. Returns 0.
int32_t Font2SetSize(Font2* font, int32_t percent);

// Draws the codes with the top left at (x, y): `size` pixels a cell high,
// `xscale` wide, the top edge `slant` pixels to the right. Colour is ARGB of
// which red, green and blue are used; depth and alpha are 0..1. Returns the
// advance in whole pixels. A run no idle cell can take is skipped.
int32_t Font2DrawCodes(Font2* font, int32_t x, int32_t y, const uint16_t* codes, uint32_t colour, float depth,
                       float alpha, float size, float xscale, int32_t slant);
// A Shift-JIS string; Auto takes UTF-8 when the text reads as UTF-8.
int32_t Font2DrawSjis(Font2* font, int32_t x, int32_t y, const char* text, uint32_t colour, float depth, float alpha,
                      float size, float xscale, int32_t slant);
int32_t Font2DrawAuto(Font2* font, int32_t x, int32_t y, const char* text, uint32_t colour, float depth, float alpha,
                      float size, float xscale, int32_t slant);

// The extent of the codes in whole pixels: the lead-in (a first glyph's
// negative bearing, proportional only) plus the width. Out pointers may be
// null; without a font they are left alone and the result is 0.
int32_t Font2MeasureCodes(const Font2* font, const uint16_t* codes, float size, int32_t* width, int32_t* height,
                          int32_t* lead_in, float xscale);
int32_t Font2MeasureSjis(const Font2* font, const char* text, float size, int32_t* width, int32_t* height,
                         int32_t* lead_in, float xscale);
int32_t Font2MeasureAuto(const Font2* font, const char* text, float size, int32_t* width, int32_t* height,
                         int32_t* lead_in, float xscale);

// Renders the codes into the texture's texels (8-bit alpha index, 16-bit
// with alpha in the top 4 bits, or 32-bit with alpha in the top byte) at the
// current pitch. Returns lead-in + width; width, height and lead-in go out.
int32_t Font2BuildGlyphs(Font2* font, int32_t texture, const uint16_t* codes, int32_t reset_palette, int32_t* width,
                         int32_t* height, int32_t* lead_in);
