#include "ui/minimap_icon.h"

namespace {

MinimapIconCalls g_calls{};

void Note(int32_t value) {
  if (g_calls.count < 16) g_calls.calls[g_calls.count++] = value;
}

}  // namespace

void MinimapIconProject(int32_t mode) { Note(mode); }

void MinimapIconDraw(int32_t pass) { Note(-(pass + 100)); }

MinimapIconCalls& GetMinimapIconCalls() { return g_calls; }
