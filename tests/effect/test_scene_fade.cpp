// The scene fade: fades in and out from idle and from one another, the
// covering at once of short fade-outs, and the dim modes that stay drawn.
#include <gtest/gtest.h>

#include "effect/scene_fade.h"
#include "shell/frame_step.h"

namespace {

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
