// The text renderer: every message, caption and hint is drawn through it.
// So far the object, its start-up and the plain drawer's call; tagged text and
// the drawers come with the text layer.
#pragma once

#include <cstdint>

#include "graphics/texture/tex_mgr.h"

struct Font2;
struct GraphicSystem;

constexpr int32_t kPadButtonOrder = 16;

// Draws an inline image: (image id, x, y, alpha, size, colour, flag).
using TextIconHook = void (*)(int32_t id, float x, float y, float alpha, float size, uint32_t colour, int32_t flag);

struct TextRenderer {
  int32_t kind;        // 0; a Font2 holds 1 here
  uint8_t font_pitch;  // of the built-in font; the run function sets 16
  GraphicSystem* graphics;
  CTexMgr* tex_mgr;
  int16_t small_font;
  int16_t rune_font;
  int16_t tiny_font;
  int16_t button_sheet;
  int32_t pad_button_order[kPadButtonOrder];
  TextIconHook icon_hook;
  Font2* font;
};

// Keeps the graphics system, its texture manager, the four sheets and the
// font; clears the pitch byte; the pad button order becomes 0..15. Returns 1.
int32_t InitTextRenderer(TextRenderer* text, GraphicSystem* graphics, TexSlot small_font, TexSlot tiny_font,
                         TexSlot rune_font, TexSlot button_sheet, Font2* font);
// Frees the built-in font's tables; the program never loads that font. Returns 1.
int32_t ReleaseDialogFont(TextRenderer* text);
// One Shift-JIS string in one style through the glyph-cache font.
void DrawPlainText(TextRenderer* text, float x, float y, const char* sjis, uint32_t colour, float depth, float alpha,
                   float scale, float xscale, float slant);
