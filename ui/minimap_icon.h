// Minimap icons from a map's arrangement: coloured symbols with names on
// the HUD minimap (pool MinimapIconPool, at most 32). The HUD's minimap
// drawing projects them, then draws them.
#pragma once

#include <cstdint>

#include "core/math/vector.h"

struct MinimapIcon {
  Vec4 worldPos;
  Vec4 screenPos;  // x, y used
  char iconName[64];
  uint32_t projected;  // 1 after this frame's projection, cleared by the draw
  uint32_t hidden;
  int32_t iconId;
  int32_t shape;    // 0 none, 1 octagon, 2 diamond, 3 triangle up, 4 triangle down, else a square
  uint32_t colour;  // ARGB, alpha forced to 0xFF
};

// An icon at the position (shown 0: hidden); the name is cut to 63 bytes.
// Nothing when the pool is full.
void MinimapIconCreate(int32_t iconId, const Vec4* position, const char* name, int32_t shape, uint32_t colour,
                       int32_t shown);
// Frees every icon, from the last to the first.
void MinimapIconClearAll();
// Hides (shown 0) or shows every icon of the id.
void MinimapIconSetHidden(int32_t iconId, int32_t shown);

// Projects the shown icons into the minimap view of the game's minimap mode,
// leaving the projection's frame cache as it found it.
void MinimapIconProject();
// Draws the projected icons inside the minimap, with their names when
// showNames is set; every icon is unprojected afterwards.
void MinimapIconDraw(int32_t showNames);
