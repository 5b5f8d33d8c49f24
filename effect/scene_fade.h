// The full-screen scene fade kept in the game object: a mode, and a count
// that runs toward 0 (fading in) or toward its total (fading out).
#pragma once

#include <cstdint>

struct SceneFade {
  int32_t mode;
  float count;
  float total;
  uint8_t colour[3];  // red, green, blue of the colour modes
};

// No fade: count, total and mode 0, the colour white.
void SceneFadeInit(SceneFade* fade);
// Starts a fade-in of the mode over frames + 1 steps, continuing from the
// cover of a fade still running; 0 frames clears the screen at once.
void SceneFadeIn(SceneFade* fade, int32_t mode, int32_t frames);

// One frame of the fade at the frame step: modes 0, 1, 4, 5, 6, 9 and 10
// count down to 0 (and, but for 6 and 10, then clear the total); the other
// modes count up to the total.
void StepFade(SceneFade* fade);
// Draws the fade over the frame. Its drawing comes with the screen filters.
void SceneFadeDraw(SceneFade* fade);
