// The game scene's full-screen overlay layer: blizzard, snow light and
// cloud textures scrolled over the field. So far its record and its start;
// the per-frame step and the drawing come with the game scene's update and
// draw passes.
#pragma once

#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/vector.h"

class GameMain;

// A vertex of the overlay's band: screen position, colour (ARGB, the alpha
// fading in from the wavy edge) and texture coordinates.
struct OverlayVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(OverlayVertex) == 24);

struct FieldOverlay {
  Mat44 screen;  // maps the 480 x 272 screen to -1..1
  Mat44 flip;    // diagonal (1, -1, 1, 1)
  int32_t kind;
  int32_t direction;
  float intensity;  // current amount / target amount
  int32_t params[2];
  int32_t stopping;
  float current;
  float target;
  GameMain* owner;
  int32_t textures[3];  // blizzard, snow light, cloud; -1 none
  uint8_t work[1680];  // the band's vertices (OverlayVertex), 70 at most
  int32_t spare;       // the band's vertex count
  float speeds[2];
  float scroll[2];
  int32_t period;
  float viewOffsets[2];
  Vec4 vector;

  // Once a tick by the time scale: the fade, the parallax of the camera's
  // movement, the scroll and the band's vertices: 8 x columns - 10 of them
  // for 9 column points, 10 while the wave is shifted half a column or more.
  void StepScrollOverlay(float timeScale);
  // Stopped and empty, with its three textures loaded.
  void InitFieldOverlay(GameMain* scene);
};
