// The full-screen scene fade kept in the game object: a mode, and a count
// that runs toward 0 (fading in) or toward its total (fading out).
#pragma once

#include <cstdint>

class CGame;
class CTexMgr_Y;
struct GraphicSystem;

struct SceneFade {
  float count;
  float total;
  int32_t mode;
  int32_t texture;    // the white texture the overlay is drawn with, -1 none
  uint8_t colour[3];  // red, green, blue of the colour modes
  // Taken from the global object by SceneFadeInit; null before a start.
  CGame* game;
  GraphicSystem* kernel;
  CTexMgr_Y* texMgr;
};

// No fade: count, total and mode 0, the colour white; the links to the game
// object, the graphics kernel, the texture manager and the white texture of
// the global object (none while there is no global object).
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
