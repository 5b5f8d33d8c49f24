// Start-up of the save storage: the title every save slot carries.
#pragma once

#include <cstdint>

constexpr uint32_t kSaveTitleChars = 128;

// Keeps the title (Shift-JIS) as UTF-8, cut to 127 bytes after its last whole
// character. The graphics system and font are not needed here. The two code-table paths name files of no stated format: the
// title goes through the platform's code page instead. Returns 1.
int32_t InitSaveSystem(void* graphics, void* font, const char* title, const char* jis_to_utf_path,
                       const char* utf_to_jis_path);
// The title of every save, UTF-8; "" before InitSaveSystem.
const char* GetSaveTitle();
