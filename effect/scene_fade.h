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
// Fade-ins (modes 0, 1, 5, 6, 9, 10) count down, fade-outs (the same mode
// plus 2) count up; frames are ticks. A fade started while another runs
// continues from the cover the running one has reached.
// Starts a fade-in of the mode over frames + 1 steps; 0 frames clears the
// screen at once.
void SceneFadeIn(SceneFade* fade, int32_t mode, int32_t frames);
// Starts a fade-out over frames steps; 0 or 1 frames cover the screen at once.
void SceneFadeOut(SceneFade* fade, int32_t mode, int32_t frames);
// 0 when no fade runs (a finished dim of mode 6 or 10 included), else the
// class of the mode: 0 -> 1, 1 -> 2, 2 -> 3, 3 -> 4, any other -> 5.
int32_t SceneFadeBusy(const SceneFade* fade);
// The class of the mode while the overlay covers the screen (a finished dim
// still covers, as class 5; mode 4 never does), else 0.
int32_t SceneFadeCovering(const SceneFade* fade);

// One frame of the fade at the frame step: modes 0, 1, 4, 5, 6, 9 and 10
// count down to 0 (and, but for 6 and 10, then clear the total); the other
// modes count up to the total.
void StepFade(SceneFade* fade);
// Draws the fade over the frame. Its drawing comes with the screen filters.
void SceneFadeDraw(SceneFade* fade);
