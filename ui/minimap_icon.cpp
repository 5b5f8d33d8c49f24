#include "ui/minimap_icon.h"

#include "ui/ui_pools.h"

namespace {

MinimapIconCalls g_calls{};

void Note(int32_t value) {
  if (g_calls.count < 16) g_calls.calls[g_calls.count++] = value;
}

}  // namespace

void MinimapIconProject(int32_t mode) { Note(mode); }

void MinimapIconDraw(int32_t pass) { Note(-(pass + 100)); }

MinimapIconCalls& GetMinimapIconCalls() { return g_calls; }

void MinimapIconSetHidden(int32_t iconId, int32_t shown) {
  for (uint32_t i = 0; i < MinimapIconPool.count; ++i) {
    auto* icon = static_cast<MinimapIcon*>(MinimapIconPool.items[i]);
    if (icon != nullptr && icon->iconId == iconId) icon->hidden = shown == 0 ? 1 : 0;
  }
}
