// The scene fade: fade-ins from rest and from a fade still running, fade-outs
// and the covering at once of short ones, the questions whether a fade runs
// and whether the screen is covered, and the dim modes that stay drawn.
#include <gtest/gtest.h>

#include "effect/scene_fade.h"
#include "shell/frame_step.h"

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


class SceneFadeTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetMeasuredFrameRate(30.0f);  // one step a tick
    SceneFadeInit(&fade);
  }
  void TearDown() override { ResetFrameStepValues(); }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) StepFade(&fade);
  }

  SceneFade fade{};
};

TEST_F(SceneFadeTest, OutAndInFromIdle) {
  SceneFadeOut(&fade, 0, 10);
  EXPECT_EQ(fade.mode, 2);
  EXPECT_EQ(fade.count, 0.0f);
  EXPECT_EQ(fade.total, 10.0f);
  EXPECT_EQ(SceneFadeBusy(&fade), 3);
  Ticks(9);
  EXPECT_EQ(SceneFadeBusy(&fade), 3);
  Ticks(1);
  EXPECT_EQ(SceneFadeBusy(&fade), 0);
  EXPECT_EQ(SceneFadeCovering(&fade), 3) << "a finished fade-out keeps the screen covered";

  SceneFadeIn(&fade, 0, 10);
  EXPECT_EQ(fade.mode, 0);
  EXPECT_EQ(fade.count, 10.0f);
  EXPECT_EQ(fade.total, 11.0f);
  EXPECT_EQ(SceneFadeBusy(&fade), 1);
  Ticks(10);
  EXPECT_EQ(fade.count, 0.0f);
  EXPECT_EQ(fade.total, 0.0f);
  EXPECT_EQ(SceneFadeBusy(&fade), 0);
  EXPECT_EQ(SceneFadeCovering(&fade), 0);
}

TEST_F(SceneFadeTest, NoFramesClearsOrCoversAtOnce) {
  struct Case {
    bool out;
    int32_t mode, frames;
    int32_t new_mode;
    float count, total;
    int32_t busy;
  };
  const Case cases[] = {
      {false, 1, 0, 1, 0.0f, 0.0f, 0}, {true, 0, 0, 2, 2.0f, 2.0f, 0}, {true, 1, 1, 3, 2.0f, 2.0f, 0},
      {true, 5, 2, 7, 0.0f, 2.0f, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.out ? "out " : "in ") << c.mode << ", " << c.frames);
    SceneFadeOut(&fade, 0, 6);
    Ticks(3);
    if (c.out) {
      SceneFadeInit(&fade);
      SceneFadeOut(&fade, c.mode, c.frames);
    } else {
      SceneFadeIn(&fade, c.mode, c.frames);
    }
    EXPECT_EQ(fade.mode, c.new_mode);
    EXPECT_EQ(fade.count, c.count);
    EXPECT_EQ(fade.total, c.total);
    EXPECT_EQ(SceneFadeBusy(&fade), c.busy);
  }
}

// A fade started while another runs goes on from the cover reached.
TEST_F(SceneFadeTest, FadesContinueFromTheCoverReached) {
  SceneFadeOut(&fade, 0, 10);
  Ticks(10);
  SceneFadeIn(&fade, 0, 10);
  Ticks(5);  // count 5 of 11: half covered
  SceneFadeOut(&fade, 0, 10);
  // (9 + 1) x 5 / 11, rounded: 5 of 10.
  EXPECT_EQ(fade.mode, 2);
  EXPECT_EQ(fade.count, 5.0f);
  EXPECT_EQ(fade.total, 10.0f);
  Ticks(2);  // 7 of 10
  SceneFadeIn(&fade, 1, 20);
  // A fade-out running: 20 x (1 - 7 / 10) = 6 of 21.
  EXPECT_EQ(fade.mode, 1);
  EXPECT_EQ(fade.count, 6.0f);
  EXPECT_EQ(fade.total, 21.0f);
}

// The dim modes end with the overlay still drawn: not busy, but covering as
// class 5; mode 4 never covers.
TEST_F(SceneFadeTest, DimsStayAndModeFourNeverCovers) {
  SceneFadeIn(&fade, 6, 4);
  Ticks(5);
  EXPECT_EQ(fade.count, 0.0f);
  EXPECT_EQ(fade.total, 5.0f) << "a dim keeps its total";
  EXPECT_EQ(SceneFadeBusy(&fade), 0);
  EXPECT_EQ(SceneFadeCovering(&fade), 5);

  fade.mode = 4;
  fade.count = 3.0f;
  fade.total = 5.0f;
  EXPECT_EQ(SceneFadeCovering(&fade), 0);
  EXPECT_EQ(SceneFadeBusy(&fade), 5);
}

}  // namespace
