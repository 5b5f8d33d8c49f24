// The scene fade's start of a fade-in, from rest and from a fade that is
// still running, and its steps down to the clear screen.
#include <gtest/gtest.h>

#include "effect/scene_fade.h"

namespace {

SceneFade Fade(int32_t mode, float count, float total) {
  SceneFade fade{};
  SceneFadeInit(&fade);
  fade.mode = mode;
  fade.count = count;
  fade.total = total;
  return fade;
}

TEST(SceneFade, InitIsAtRestAndWhite) {
  SceneFade fade;
  fade.mode = 7;
  fade.count = fade.total = 3.0f;
  SceneFadeInit(&fade);
  EXPECT_EQ(fade.mode, 0);
  EXPECT_EQ(fade.count, 0.0f);
  EXPECT_EQ(fade.total, 0.0f);
  EXPECT_EQ(fade.colour[0], 255);
  EXPECT_EQ(fade.colour[1], 255);
  EXPECT_EQ(fade.colour[2], 255);
}

TEST(SceneFade, AFadeInStartsFromRestOrFromTheRunningFadesCover) {
  const struct {
    const char* what;
    SceneFade before;
    int32_t mode, frames;
    float count, total;
  } cases[] = {
      {"at rest", Fade(0, 0.0f, 0.0f), 0, 10, 10.0f, 11.0f},
      {"covered by a finished fade-out", Fade(2, 10.0f, 10.0f), 0, 10, 10.0f, 11.0f},
      {"no frames clears at once", Fade(2, 10.0f, 10.0f), 5, 0, 0.0f, 0.0f},
      {"no frames while running", Fade(2, 4.0f, 10.0f), 1, 0, 0.0f, 0.0f},
      // A fade-out half done: half of the frames are left to clear.
      {"a fade-out half done", Fade(2, 5.0f, 10.0f), 0, 10, 5.0f, 11.0f},
      // A fade-in a quarter cleared counts frames + 1 against the share left.
      {"a fade-in running", Fade(0, 6.0f, 8.0f), 1, 7, 2.0f, 8.0f},
      {"a fade-in without a total", Fade(0, 3.0f, 0.0f), 0, 4, 5.0f, 5.0f},
      {"a fade-out without a total", Fade(3, 3.0f, 0.0f), 0, 4, 0.0f, 5.0f},
  };
  for (const auto& c : cases) {
    SceneFade fade = c.before;
    SceneFadeIn(&fade, c.mode, c.frames);
    EXPECT_EQ(fade.mode, c.mode) << c.what;
    EXPECT_EQ(fade.count, c.count) << c.what;
    EXPECT_EQ(fade.total, c.total) << c.what;
  }
}

TEST(SceneFade, AFadeInClearsAfterItsFramesButADimKeepsItsTotal) {
  SceneFade fade = Fade(2, 10.0f, 10.0f);
  SceneFadeIn(&fade, 0, 10);
  for (int32_t tick = 0; tick < 9; ++tick) StepFade(&fade);
  EXPECT_EQ(fade.count, 1.0f);
  StepFade(&fade);
  EXPECT_EQ(fade.count, 0.0f);
  EXPECT_EQ(fade.total, 0.0f) << "at rest again";

  SceneFadeIn(&fade, 6, 3);
  for (int32_t tick = 0; tick < 5; ++tick) StepFade(&fade);
  EXPECT_EQ(fade.count, 0.0f);
  EXPECT_EQ(fade.total, 4.0f) << "the dim stays running";
}

}  // namespace
