/*
 * Drives a fade by one count and one total, with the mode deciding which way the count runs.
 * Starting a fade sets all three, StepFade moves the count, and the two queries derive their
 * answers from them. Count equal to total means at rest, so each start and each finish has to keep
 * that equality meaningful.
 */
#include "effect/scene_fade.h"

#include <cmath>

#include "shell/frame_step.h"
#include "shell/global.h"

namespace {

bool CountsDown(int32_t mode) {
  switch (mode) {
    case 0: case 1: case 4: case 5: case 6: case 9: case 10:
      return true;
    default:
      return false;
  }
}

int32_t ModeClass(int32_t mode) { return mode >= 0 && mode <= 3 ? mode + 1 : 5; }

bool IsDim(int32_t mode) { return mode == 6 || mode == 10; }

}  // namespace

void SceneFadeInit(SceneFade* fade) {
  fade->mode = 0;
  fade->count = 0.0f;
  fade->total = 0.0f;
  fade->colour[0] = fade->colour[1] = fade->colour[2] = 255;
  CGLOBAL* global = GetGlobalObject();
  fade->game = global != nullptr ? global->game : nullptr;
  fade->kernel = global != nullptr ? &global->kernel : nullptr;
  fade->texMgr = global != nullptr ? &global->tex_mgr : nullptr;
  fade->texture = global != nullptr ? global->system_textures[kTexWhite] : -1;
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
  // From rest, 30 frames start at 30 of 31. The extra one keeps the count off the total, which
  // would read as no fade.
  fade->total = static_cast<float>(frames + 1);
  if (frames == 0) fade->count = fade->total = 0.0f;
}

void SceneFadeOut(SceneFade* fade, int32_t mode, int32_t frames) {
  const int32_t k = frames >= 1 ? frames - 1 : frames;
  float count = 0.0f;
  if (fade->count != fade->total) {
    if (CountsDown(fade->mode)) {
      const float r = fade->total > 0.0f ? fade->count / fade->total : 0.0f;
      // The covered share carries over, rounded: a fade-in at 10 of 20 turned into a 30-frame
      // fade-out starts at 15 of 30.
      count = std::trunc(static_cast<float>(k + 1) * r + 0.5f);
    } else {
      const float r = fade->total > 0.0f ? fade->count / fade->total : 1.0f;
      count = std::trunc(static_cast<float>(k) * r + 0.5f);
    }
  }
  fade->mode = mode + 2;
  fade->count = count;
  fade->total = static_cast<float>(k + 1);
  // Equal values mean finished, and being above 0 makes SceneFadeCovering still report the cover.
  if (k == 0) fade->count = fade->total = 2.0f;
}

int32_t SceneFadeBusy(const SceneFade* fade) {
  if (fade->count == fade->total) return 0;
  // A finished dim keeps its total, so the equality test above does not catch it.
  if (fade->count == 0.0f && IsDim(fade->mode)) return 0;
  return ModeClass(fade->mode);
}

int32_t SceneFadeCovering(const SceneFade* fade) {
  if (fade->count > 0.0f && fade->mode != 4) return ModeClass(fade->mode);
  if (fade->count <= 0.0f && IsDim(fade->mode)) return 5;
  return 0;
}

void StepFade(SceneFade* fade) {
  const float step = static_cast<float>(GetFrameStep());
  if (CountsDown(fade->mode)) {
    fade->count -= step;
    if (fade->count <= 0.0f) {
      fade->count = 0.0f;
      // Clearing the total makes it equal the count, which marks the fade as finished.
      if (fade->mode != 6 && fade->mode != 10) fade->total = 0.0f;
    }
  } else {
    fade->count += step;
    if (fade->count > fade->total) fade->count = fade->total;
  }
}
