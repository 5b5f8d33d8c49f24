#include "effect/scene_fade.h"

#include <cmath>

#include "shell/frame_step.h"

namespace {

bool CountsDown(int32_t mode) {
  switch (mode) {
    case 0: case 1: case 4: case 5: case 6: case 9: case 10:
      return true;
    default:
      return false;
  }
}

}  // namespace

void SceneFadeInit(SceneFade* fade) {
  fade->mode = 0;
  fade->count = 0.0f;
  fade->total = 0.0f;
  fade->colour[0] = fade->colour[1] = fade->colour[2] = 255;
}

void SceneFadeIn(SceneFade* fade, int32_t mode, int32_t frames) {
  float count = static_cast<float>(frames);
  if (fade->count != fade->total) {
    // Share of the screen still to clear, from the fade that runs now.
    const bool down = CountsDown(fade->mode);
    float rest;
    if (fade->total > 0.0f) {
      rest = 1.0f - fade->count / fade->total;
    } else {
      rest = down ? 1.0f : 0.0f;
    }
    count = std::trunc(static_cast<float>(down ? frames + 1 : frames) * rest);
  }
  fade->mode = mode;
  fade->count = count;
  fade->total = static_cast<float>(frames + 1);
  if (frames == 0) fade->count = fade->total = 0.0f;
}

void StepFade(SceneFade* fade) {
  const float step = static_cast<float>(GetFrameStep());
  if (CountsDown(fade->mode)) {
    fade->count -= step;
    if (fade->count <= 0.0f) {
      fade->count = 0.0f;
      if (fade->mode != 6 && fade->mode != 10) fade->total = 0.0f;
    }
  } else {
    fade->count += step;
    if (fade->count > fade->total) fade->count = fade->total;
  }
}

void SceneFadeDraw(SceneFade*) {}
