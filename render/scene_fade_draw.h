// Drawing the game object's scene fade over the frame, and its cross-fade
// start.
#pragma once

#include <cstdint>

#include "effect/scene_fade.h"

// Mode 4 for n frames (count n, total n + 1), which draws nothing here, and
// a cross-fade of the screen over n frames by the graphics kernel.
void SceneFadeCrossfade(SceneFade* fade, int32_t frames);

// Covers the 960 x 540 layout with the fade's colour at the opacity its
// count has reached: black or the fade colour by the mode, halved for the
// dims, and a finished dim of mode 6 or 10 still drawn at 127. Nothing in
// mode 4, nor at a count of 0 outside the dims, nor when the command cue
// has no room.
void SceneFadeDraw(SceneFade* fade);
