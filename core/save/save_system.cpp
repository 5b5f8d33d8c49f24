/*
 * Holds the save title in one static buffer, which InitSaveSystem fills with converted text and
 * GetSaveTitle returns directly.
 */
#include "core/save/save_system.h"

#include "platform/codepage.h"

namespace {

char g_title[kSaveTitleChars];

}  // namespace

int32_t InitSaveSystem(void*, void*, const char* title, const char*, const char*) {  g_title[0] = '\0';
  if (title != nullptr) platform::ConvertAnsiToUtf8(g_title, sizeof(g_title), title);
  return 1;
}

const char* GetSaveTitle() { return g_title; }
