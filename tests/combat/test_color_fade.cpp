// Colour pulses: fade-in, hold and fade-out between two colours, the
// neutral colour once a pulse has run out, and adding pulses without alpha.
#include <gtest/gtest.h>

#include <cmath>

#include "actor/char_mgr.h"
#include "combat/color_fade.h"

namespace {

// Clock and current colour start at zero. The last argument picks the neutral end: 1 for a
// multiplying pulse that ends white, 0 for an adding one that ends black.
ColorFade Pulse(const Vec4& a, const Vec4& b, float in, float hold, float out, uint32_t multiply) {
  ColorFade p{};
  p.colourA = a;
  p.colourB = b;
  p.fadeIn = in;
  p.hold = hold;
  p.fadeOut = out;
  p.flag = multiply;
  return p;
}

void ExpectColour(const Vec4& got, const Vec4& want, const char* what, int tick) {
  EXPECT_FLOAT_EQ(got.x, want.x) << what << " tick " << tick;
  EXPECT_FLOAT_EQ(got.y, want.y) << what << " tick " << tick;
  EXPECT_FLOAT_EQ(got.z, want.z) << what << " tick " << tick;
  EXPECT_FLOAT_EQ(got.w, want.w) << what << " tick " << tick;
}

TEST(ColorFadeTest, EachPhaseTickByTickThenNeutral) {
  // Red channel from A = 0 to B = 1: in 2, hold 3, out 4 ticks.
  const float red[] = {0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 0.75f, 0.5f, 0.25f};
  // Ticks 1 and 2 rise, 3 to 5 hold and 6 to 8 fall by a quarter each. Tick 9 completes the sum of
  // 2, 3 and 4 and ends the pulse.
  ColorFade p = Pulse({0, 0, 0, 1}, {1, 0, 0, 1}, 2, 3, 4, 1);
  for (int tick = 1; tick <= 8; ++tick) {
    UpdateColorFade(&p, 1.0f);
    EXPECT_FLOAT_EQ(p.current.x, red[tick - 1]) << "tick " << tick;
  }
  UpdateColorFade(&p, 1.0f);
  ExpectColour(p.current, {1, 1, 1, 1}, "a multiplying pulse ends white, not at A", 9);
  // The resting clock is 2 + 3 + 4 + 1, so it cannot grow however long the pulse is left running.
  EXPECT_EQ(p.clock, 10.0f) << "parked one past its end";
  UpdateColorFade(&p, 1.0f);
  EXPECT_EQ(p.clock, 10.0f) << "and stays there";
}

TEST(ColorFadeTest, FadeOutOnlyStartsAtBAndFallsBackToNeutral) {
  const Vec4 a{0.2f, 0.4f, 0.6f, 1.0f};
  const Vec4 b{1.0f, 0.5f, 0.0f, 0.5f};
  // Without fade-in and hold the first tick is already part of the fade-out.
  ColorFade p = Pulse(a, b, 0, 0, 8, 1);
  for (int tick = 1; tick <= 7; ++tick) {
    UpdateColorFade(&p, 1.0f);
    // At tick 2 this is 0.25, so red is 1.0 x 0.75 + 0.2 x 0.25 = 0.8.
    const float u = static_cast<float>(tick) / 8.0f;
    ExpectColour(p.current, b.Scale(1.0f - u).Add(a.Scale(u)), "fading from B to A", tick);
  }
  UpdateColorFade(&p, 1.0f);
  ExpectColour(p.current, {1, 1, 1, 1}, "the eighth tick ends it", 8);
  UpdateColorFade(&p, 1.0f);
  ExpectColour(p.current, {1, 1, 1, 1}, "still neutral", 9);
}

TEST(ColorFadeTest, RestartedEveryTickStepsTowardB) {
  struct Row {
    float step;
    float fadeIn;
    float share;  // of the way to B each tick
  };
  // The share is the step divided by the fade-in: 0.5 / 4 = 0.125.
  const Row rows[] = {{1.0f, 4.0f, 0.25f}, {0.5f, 4.0f, 0.125f}, {1.0f, 20.0f, 0.05f}};
  for (const Row& r : rows) {
    ColorFade p = Pulse({}, {1, 1, 1, 1}, r.fadeIn, 20, 20, 1);
    p.current = {0, 0.5f, 1, 1};
    float expect = 0.0f;
    for (int tick = 1; tick <= 5; ++tick) {
      // Starting again from the current colour makes each tick cover a share of what is left, so a
      // share of 0.25 gives 0.25 and then 0.4375, nearing B without a jump.
      p.colourA = p.current;
      p.clock = 0.0f;
      UpdateColorFade(&p, r.step);
      expect += (1.0f - expect) * r.share;
      EXPECT_NEAR(p.current.x, expect, 1e-6f) << "fade-in " << r.fadeIn << " step " << r.step << " tick " << tick;
      EXPECT_FLOAT_EQ(p.current.z, 1.0f) << "a channel already at B stays";
    }
  }
}

TEST(ColorFadeTest, AnAddingPulseKeepsAlphaZeroAndEndsBlack) {
  // Both colours carry alpha 1, yet the result must keep 0. Halfway between 0.1 and 0.75 red is
  // 0.425.
  ColorFade p = Pulse({0.1f, 0.2f, 0.3f, 1.0f}, {0.75f, 0.25f, 0.0f, 1.0f}, 2, 1, 2, 0);
  const float red[] = {0.425f, 0.75f, 0.75f, 0.425f};
  for (int tick = 1; tick <= 4; ++tick) {
    UpdateColorFade(&p, 1.0f);
    EXPECT_FLOAT_EQ(p.current.x, red[tick - 1]) << "tick " << tick;
    EXPECT_EQ(p.current.w, 0.0f) << "tick " << tick;
  }
  UpdateColorFade(&p, 1.0f);
  ExpectColour(p.current, {0, 0, 0, 0}, "an adding pulse ends black", 5);
}

}  // namespace
