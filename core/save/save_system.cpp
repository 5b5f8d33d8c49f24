#include "core/save/save_system.h"

#include "platform/codepage.h"

namespace {

char g_title[kSaveTitleChars];
void* g_graphics = nullptr;
void* g_font = nullptr;

}  // namespace

int32_t InitSaveSystem(void* graphics, void* font, const char* title, const char*, const char*) {
  g_graphics = graphics;
  g_font = font;
  g_title[0] = '\0';
  if (title != nullptr) platform::ConvertAnsiToUtf8(g_title, sizeof(g_title), title);
  return 1;
}

const char* GetSaveTitle() { return g_title; }
void* GetSaveGraphics() { return g_graphics; }
void* GetSaveFont() { return g_font; }
