// The glyph-cache font: draws Shift-JIS text from a bitmap font file through
// a pool of cache textures, one line of glyphs each. So far the object and its
// start-up; the font file, the cache and the drawing come with the text layer.
#pragma once

#include <cstdint>

struct GraphicSystem;

struct Font2 {
  int32_t kind;    // 1: a glyph-cache font (the text renderer holds 0 here)
  int32_t active;  // set by Font2Init
  int32_t capacity;
  int32_t pitch;   // 0 proportional, else fixed pitch in font texels
  GraphicSystem* graphics;
};

// The font at the font path and the two character-code tables; any path may
// be null. True when both code tables loaded.
bool Font2Init(Font2* font, GraphicSystem* graphics, int32_t capacity, const char* font_path,
               const char* sjis_to_utf8_path, const char* utf8_to_sjis_path);
// 0 selects proportional spacing. Returns 0.
int32_t Font2SetSize(Font2* font, int32_t percent);
