#include "render/font2.h"

namespace {

constexpr int32_t kPitchWithoutFont = 16;

}  // namespace

bool Font2Init(Font2* font, GraphicSystem* graphics, int32_t capacity, const char*, const char*, const char*) {
  font->kind = 1;
  font->active = 1;
  font->capacity = capacity;
  font->graphics = graphics;
  font->pitch = kPitchWithoutFont;
  return false;
}

// Without a font file the pitch stays that of the missing font.
int32_t Font2SetSize(Font2* font, int32_t) {
  font->pitch = kPitchWithoutFont;
  return 0;
}
