// The text renderer: every message, caption, help line and hint is drawn
// through it. The simple drawers put one Shift-JIS string in one style
// (plain, with a drop shadow, outlined) through the glyph-cache font, 7-bit
// strings through the rune-font sheet and short banners through the tiny
// sheet. Tagged text reads "#" sequences inside the string that change
// colour, size, outline and slant, place ruby over base text, switch to the
// rune font and put inline images and input icons into the line.
//
// Positions are in the current 2D space; sizes are the pixel height of a
// full-width character (16 the normal one) or scales in sixteenths of it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/texture/tex_mgr.h"

struct Font2;
struct GraphicSystem;

constexpr int32_t kPadButtonOrder = 16;

// Draws an inline image: (image id, x, y, alpha, size, colour, flag).
using TextIconHook = void (*)(int32_t id, float x, float y, float alpha, float size, uint32_t colour, int32_t flag);

struct TextRenderer {
  int32_t kind;        // 0; a Font2 holds 1 here, which tells the two apart
  uint8_t font_pitch;  // of the built-in font; the run function sets 16
  GraphicSystem* graphics;
  CTexMgr* tex_mgr;
  // The built-in bitmap font: glyph table, glyph bitmaps and a line buffer.
  // The program never loads it, so they stay null.
  uint8_t* dialog_glyphs;
  uint8_t* dialog_bitmaps;
  uint8_t* dialog_line;
  int16_t small_font;    // "system/sfont.itp"
  int16_t rune_font;     // "system/runefont.itp", 16 x 16 cells of 32 texels; -1 none
  int16_t tiny_font;     // "system/facename.itp", cells of 6 x 6 texels
  int16_t button_sheet;  // "system/pspbtn.itp"
  int32_t pad_button_order[kPadButtonOrder];
  TextIconHook icon_hook;  // for the #kI and #ks tags; null draws nothing
  Font2* font;
};

// Keeps the graphics system, its texture manager, the four sheets and the
// font; clears the pitch byte; the pad button order becomes 0..15. Returns 1.
int32_t InitTextRenderer(TextRenderer* text, GraphicSystem* graphics, TexSlot small_font, TexSlot tiny_font,
                         TexSlot rune_font, TexSlot button_sheet, Font2* font);

// ---- tagged text ---------------------------------------------------------------

// Draws the first `limit` bytes of the text (limit compared unsigned, so a
// negative one draws it all; a double-byte character whose lead byte is
// within the limit is drawn whole) with its top left at (x, y). Size is the
// pixel height of a full-width character, colour 0xRRGGBB (the alpha byte
// is not used), alpha 0..1, xscale the glyphs' horizontal scale. ruby_room
// reserves room above every line for ruby; no_shadow drops the drop shadow.
// Tags are "#", digits and "-" signs, and one letter; the letters and what
// they do are listed at the top of tagged_text.cpp. Returns the pen's
// distance from x at the end; a null text draws nothing.
int32_t DrawTaggedText(TextRenderer* text, int32_t x, int32_t y, const char* sjis, int32_t size, float alpha,
                       float xscale, int32_t limit, int32_t ruby_room, uint32_t colour, int32_t no_shadow);
// The width of the widest line of the whole text as DrawTaggedText would lay
// it out, the line count and the height of a line with ruby room, each
// through its out pointer when not null. A null text measures as empty.
int32_t MeasureTaggedText(TextRenderer* text, const char* sjis, int32_t size, float xscale, int32_t* width,
                          int32_t* lines, int32_t* line_height);

// ---- one string in one style ---------------------------------------------------

// Glyph-cache drawers: (x, y) the top left, colour 0xRRGGBB, depth and alpha
// 0..1, scale in sixteenths (the glyph cell is 16 x scale high), xscale the
// horizontal scale, slant the pixels the top edge leans right. Each returns
// the advance of the last string drawn, 0 for a null text.
int32_t DrawPlainText(TextRenderer* text, float x, float y, const char* sjis, uint32_t colour, float depth,
                      float alpha, float scale, float xscale, float slant);
// A black copy one pixel right and down, then the text.
int32_t DrawShadowText(TextRenderer* text, float x, float y, const char* sjis, uint32_t colour, float depth,
                       float alpha, float scale, float xscale, float slant);
// Twelve copies in white (white non-zero) or black around the text, then the
// text, all in pixel-coordinate mode for the length of the call.
int32_t DrawOutlineText(TextRenderer* text, float x, float y, const char* sjis, uint32_t colour, float depth,
                        float alpha, float scale, float xscale, float slant, int32_t white);
// Width and height of the text at the scale; the result is lead-in plus
// width, 0 for a null text.
int32_t MeasureText(TextRenderer* text, const char* sjis, float scale, int32_t* width, int32_t* height, float xscale);
// Fixed pitch at size / 16 of the font's base size; 0 proportional spacing.
int32_t SetTextSize(TextRenderer* text, float size);

// A 7-bit string on the rune-font sheet, each byte one cell of scale x 16
// pixels, 0.7 of a cell apart; mode 2 draws capitals with the small letters'
// cells. Returns the advance, 0 for a null text or without the sheet.
int32_t DrawAsciiText(TextRenderer* text, int32_t mode, float x, float y, const char* ascii, uint32_t colour,
                      float alpha, float scale, float xscale, float slant);
// The advance of `length` rune-font characters at the scale; 0 without the
// sheet.
int32_t AsciiTextAdvance(const TextRenderer* text, size_t length, float scale, float xscale);
// Each character a 6 x 6 cell of the tiny sheet, 5 pixels apart. A null text
// draws nothing.
void DrawTinyText(TextRenderer* text, int32_t x, int32_t y, const char* ascii, uint32_t colour, float alpha);

// ---- the built-in font ---------------------------------------------------------

// The built-in font's drawer and measure: without its tables, which the
// program never loads, they draw nothing and return 0 (the measures as 0).
int32_t DrawDialogText(TextRenderer* text, float x, float y, const char* sjis, uint32_t colour, float depth,
                       float alpha, float scale, float xscale, float slant);
int32_t MeasureDialogText(TextRenderer* text, const char* sjis, float scale, int32_t* width, int32_t* height,
                          float xscale);
// Frees the built-in font's tables when present. Returns 1.
int32_t ReleaseDialogFont(TextRenderer* text);
