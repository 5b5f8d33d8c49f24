// The minimap icon layer: popups that follow places of the field on the
// full map. So far its two entry points, which count their calls so that the
// full map's drawing order can be checked before the layer itself exists.
#pragma once

#include <cstdint>

#include "core/math/vector.h"

// A coloured symbol with a name on the HUD minimap, from the map's
// arrangement (pool MinimapIconPool).
struct MinimapIcon {
  Vec4 worldPos;
  Vec4 screenPos;
  char iconName[64];
  uint32_t projected;
  uint32_t hidden;
  int32_t iconId;
  int32_t shape;
  uint32_t colour;  // ARGB
};

// Hides (shown 0) or shows every icon of the id.
void MinimapIconSetHidden(int32_t iconId, int32_t shown);

// Projects the layer's icons into the minimap view of the mode.
void MinimapIconProject(int32_t mode);
// Draws the projected icons; the full map passes 1.
void MinimapIconDraw(int32_t pass);

// The calls seen so far, in order: +mode for a projection, -(pass + 100)
// for a draw; at most 16 kept.
struct MinimapIconCalls {
  int32_t calls[16];
  int32_t count;
};
MinimapIconCalls& GetMinimapIconCalls();
