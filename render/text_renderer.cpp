#include "render/text_renderer.h"

#include "graphics/device/graphic_system.h"

int32_t InitTextRenderer(TextRenderer* text, GraphicSystem* graphics, TexSlot small_font, TexSlot tiny_font,
                         TexSlot rune_font, TexSlot button_sheet, Font2* font) {
  text->kind = 0;
  text->font_pitch = 0;
  text->graphics = graphics;
  text->tex_mgr = graphics != nullptr ? graphics->tex_mgr : nullptr;
  text->small_font = static_cast<int16_t>(small_font);
  text->tiny_font = static_cast<int16_t>(tiny_font);
  text->rune_font = static_cast<int16_t>(rune_font);
  text->button_sheet = static_cast<int16_t>(button_sheet);
  for (int32_t i = 0; i < kPadButtonOrder; ++i) text->pad_button_order[i] = i;
  text->font = font;
  return 1;
}

int32_t ReleaseDialogFont(TextRenderer*) { return 1; }

// Glyphs are drawn once the font file is read.
void DrawPlainText(TextRenderer*, float, float, const char*, uint32_t, float, float, float, float, float) {}
