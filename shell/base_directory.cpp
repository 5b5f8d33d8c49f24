/*
 * Keeps one program-wide directory text, empty until set.
 */
#include "shell/base_directory.h"

#include <cstring>

namespace {
char g_baseDirectory[260];
}  // namespace

const char* GetBaseDirectory() { return g_baseDirectory; }

void SetBaseDirectory(const char* directory) {
  std::strncpy(g_baseDirectory, directory, sizeof g_baseDirectory - 1);
  // strncpy writes no terminator when the text fills the count.
  g_baseDirectory[sizeof g_baseDirectory - 1] = '\0';
}
