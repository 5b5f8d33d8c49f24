// The arithmetic of the post-processing passes: the luminance measurement
// and its widening, transitions and tone adaptation, the zap strengths and
// shader constants, and the screen-warp colours and grid.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/math/vector.h"
#include "graphics/texture/draw_2d.h"
#include "render/post_filter.h"
#include "shell/frame_step.h"

namespace {

// A BGRA map of w x h pixels, rows pitch bytes apart; the padding is white
// so that a reader ignoring the pitch sees it.
std::vector<uint8_t> Map(int32_t w, int32_t h, int32_t pitch, uint8_t grey) {
  std::vector<uint8_t> bytes(static_cast<size_t>(pitch) * h, 0xFF);
  for (int32_t y = 0; y < h; ++y) std::memset(&bytes[static_cast<size_t>(y) * pitch], grey, static_cast<size_t>(w) * 4);
  return bytes;
}

class PostFilterTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitSinCosTable();
    SetMeasuredFrameRate(30.0f);  // frame step 1
    InitPostFilterParams(&params_);
  }
  void TearDown() override { ResetFrameStepValues(); }

  PostFilterParams params_{};
  const float white_[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

TEST_F(PostFilterTest, NarrowRangesWidenToAtLeastFivePercent) {
  struct Case {
    float min, max, wantMin, wantMax;
  };
  const Case cases[] = {{0.5f, 0.5f, 0.475f, 0.525f},
                        {1.0f, 1.0f, 0.95f, 1.0f},
                        {0.0f, 0.01f, 0.0f, 0.05f},
                        {0.98f, 1.0f, 0.95f, 1.0f},
                        {0.2f, 0.6f, 0.2f, 0.6f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.min << ".." << c.max);
    LumMeasure m;
    m.min = c.min;
    m.max = c.max;
    float lo = 0, hi = 0;
    UpdatePostFilter(&params_, m, white_, &lo, &hi);
    EXPECT_NEAR(lo, c.wantMin, 1e-6f);
    EXPECT_NEAR(hi, c.wantMax, 1e-6f);
  }
}

TEST_F(PostFilterTest, MeasurementWeighsTheCentreAndReadsByPitch) {
  // Uniform white: every pixel 1.0.
  std::vector<uint8_t> white = Map(128, 128, 128 * 4 + 16, 255);
  LumMeasure m = MeasureLuminance(white.data(), 128, 128, 128 * 4 + 16);
  EXPECT_FLOAT_EQ(m.min, 1.0f);
  EXPECT_FLOAT_EQ(m.max, 1.0f);
  EXPECT_NEAR(m.weightedLum / m.weightSum, 1.0f, 1e-5f);

  // 3 x 3, only the centre lit: the centre weighs (1 - 0.01)^3, the edge
  // middles (1 - 0.1)^3, the corners nothing.
  std::vector<uint8_t> spot = Map(3, 3, 20, 0);
  std::memset(&spot[20 + 4], 255, 4);
  m = MeasureLuminance(spot.data(), 3, 3, 20);
  EXPECT_FLOAT_EQ(m.min, 0.0f);
  EXPECT_FLOAT_EQ(m.max, 1.0f);
  EXPECT_NEAR(m.weightSum, 0.970299f + 4 * 0.729f, 1e-5f);
  EXPECT_NEAR(m.weightedLum / m.weightSum, 0.970299f / 3.886299f, 1e-5f);

  // Each channel by its weight: bytes are blue, green, red, alpha.
  const struct {
    uint8_t px[4];
    float lum;
  } channels[] = {{{0, 0, 255, 0}, 0.298912f}, {{0, 255, 0, 0}, 0.586611f}, {{255, 0, 0, 255}, 0.114478f}};
  for (const auto& c : channels) {
    m = MeasureLuminance(c.px, 1, 1, 4);
    EXPECT_NEAR(m.min, c.lum, 1e-5f);
    EXPECT_NEAR(m.weightedLum / m.weightSum, c.lum, 1e-5f);
  }
}

// Frame step 1; defaults base 0.3, adapt 0.7..1.3, tone A 1, tone B 0.5,
// bright threshold 0.35; white daylight makes the key 0.3.
TEST_F(PostFilterTest, ToneAdaptsTowardsTheKey) {
  struct Case {
    float lum;
    float toneA, toneB, bright;
  };
  const Case cases[] = {
      // Darker than the key: e = 0.3 x 0.75 + 0.7 = 0.925.
      {0.15f, 0.99625f, 0.4939256f, 0.3406818f},
      // Brighter: f = 0.5, e = 0.75 x 0.3 + 1 = 1.225.
      {0.65f, 1.01125f, 0.4939256f, 0.3656818f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lum);
    InitPostFilterParams(&params_);
    params_.lumSmoothed = c.lum;
    LumMeasure m;
    m.weightSum = 1.0f;
    m.weightedLum = c.lum;
    m.min = c.lum - 0.05f;
    m.max = c.lum + 0.05f;
    float lo = 0, hi = 0;
    UpdatePostFilter(&params_, m, white_, &lo, &hi);
    EXPECT_FLOAT_EQ(params_.lumAverage, c.lum);
    EXPECT_NEAR(params_.lumSmoothed, c.lum, 1e-6f);
    EXPECT_NEAR(params_.toneLevelA, c.toneA, 1e-5f);
    EXPECT_NEAR(params_.toneLevelB, c.toneB, 1e-5f);
    EXPECT_NEAR(params_.brightThreshold, c.bright, 1e-5f);
  }
}

TEST_F(PostFilterTest, AutoToneOffKeepsTheToneButMeasures) {
  params_.autoToneOff = 1;
  params_.lumSmoothed = 0.2f;
  LumMeasure m;
  m.weightSum = 2.0f;
  m.weightedLum = 1.6f;
  m.min = 0.1f;
  m.max = 0.9f;
  float lo = 0, hi = 0;
  UpdatePostFilter(&params_, m, white_, &lo, &hi);
  EXPECT_FLOAT_EQ(params_.lumAverage, 0.8f);
  EXPECT_FLOAT_EQ(params_.lumSmoothed, 0.8f * 0.025f + 0.2f * 0.975f);
  EXPECT_FLOAT_EQ(params_.toneLevelA, 1.0f);
  EXPECT_FLOAT_EQ(params_.toneLevelB, 0.5f);
  EXPECT_FLOAT_EQ(params_.brightThreshold, 0.35f);
}

// 30 frames at 60 frames per second: half a tick a frame, done after 60.
TEST_F(PostFilterTest, TransitionRunsItsFramesAtTheFrameStep) {
  SetMeasuredFrameRate(60.0f);
  params_.transitions[1] = ParamTransition{30, 30.0f, 0, 0.0f, 1.0f};  // soft focus
  LumMeasure m;
  float lo = 0, hi = 0;
  for (int frame = 1; frame <= 60; ++frame) {
    UpdatePostFilter(&params_, m, white_, &lo, &hi);
    if (frame == 30) {
      EXPECT_NEAR(params_.softFocus, 0.5f, 1e-5f);
    }
    if (frame == 59) {
      EXPECT_EQ(params_.transitions[1].frames, 30u);
    }
  }
  EXPECT_FLOAT_EQ(params_.softFocus, 1.0f);
  EXPECT_EQ(params_.transitions[1].frames, 0u);
  // The others were idle and stay as they were.
  EXPECT_FLOAT_EQ(params_.baseLum, 0.3f);
  EXPECT_FLOAT_EQ(params_.dofLevel, 15.0f);
}

TEST(ZapTest, StrengthsAndEnd) {
  struct Case {
    int32_t counterA, durationA;
    float strengthA;
    int32_t counterB, durationB;
    float strengthB;
    bool runs;
    float sA, sB;
  };
  const Case cases[] = {
      {5, 5, 1.0f, 0, 0, 1.0f, false, 0.0f, 0.0f},      // A ran out, B stopped
      {5, 5, 1.0f, 900, -1, 1.0f, true, 0.0f, 0.75f},   // B without end stays whole
      {5, 10, 2.0f, 3, 4, 2.0f, true, 0.3f, 0.375f},    // both fading
      {0, 0, 1.0f, 0, 10, 1.0f, true, 0.0f, 0.75f},     // A stopped, B just started
  };
  for (const Case& c : cases) {
    ZapEffect zap{};
    zap.counterA = c.counterA;
    zap.durationA = c.durationA;
    zap.strengthA = c.strengthA;
    zap.counterB = c.counterB;
    zap.durationB = c.durationB;
    zap.strengthB = c.strengthB;
    float sA = -1, sB = -1;
    EXPECT_EQ(ZapStrengths(zap, &sA, &sB), c.runs);
    EXPECT_FLOAT_EQ(sA, c.sA);
    EXPECT_FLOAT_EQ(sB, c.sB);
  }
}

TEST(ZapTest, VertexConstants) {
  ZapEffect zap{};
  zap.offsetXA = 0.1f;
  zap.offsetYA = 0.2f;
  zap.offsetXB = 0.3f;
  zap.offsetYB = 0.4f;
  zap.thirdOffsetX = 0.5f;
  zap.thirdOffsetY = 0.6f;
  float out[16];
  // Scene 1920 x 1080 in a 2048 x 1080 texture, 256-texel textures 1 and 2,
  // render size 1920 x 1080.
  ZapVertexConstants(zap, 0.25f, 0.75f, 1920, 1080, 2048, 1080, 256, 128, 512, 256, 1920, 1080, out);
  const float want[16] = {0.25f, 0.75f, 0.9375f, 1.0f,        0.1f, 0.2f, 12.0f,    12.65625f,
                          0.3f,  0.4f,  8.0f,    8.4375f,      0.5f, 0.6f, 1.0666667f, 1.0f};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(out[i], want[i], 1e-5f) << i;
}

class WarpTest : public ::testing::Test {
protected:
  void SetUp() override { InitSinCosTable(); }
};

TEST_F(WarpTest, Colours) {
  struct Case {
    int32_t kind;
    float strength;
    uint8_t pulse, top[3], bottom[3], alpha;
  };
  const Case cases[] = {
      {0, 100, 75, {255, 255, 255}, {255, 143, 143}, 215},
      {1, 40, 10, {255, 255, 255}, {255, 240, 240}, 172},
      {3, 100, 75, {190, 190, 255}, {190, 222, 255}, 255},
      {3, 40, 10, {222, 222, 255}, {222, 238, 255}, 102},
      {4, 100, 75, {122, 122, 255}, {122, 188, 255}, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " strength " << c.strength);
    const WarpColours w = ComputeWarpColours(c.kind, c.strength, 0.0f);
    EXPECT_EQ(w.pulse, c.pulse);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(w.top[k], c.top[k]) << k;
      EXPECT_EQ(w.bottom[k], c.bottom[k]) << k;
    }
    EXPECT_EQ(w.alpha, c.alpha);
  }
}

TEST_F(WarpTest, PhaseIsWholeDegreesFourPerStep) {
  EXPECT_FLOAT_EQ(WarpPhase(100.0f, 0.65f), 260.0f * 3.14159f / 180.0f);  // q 65
  EXPECT_FLOAT_EQ(WarpPhase(0.0f, 0.85f), 0.0f);
  EXPECT_FLOAT_EQ(WarpPhase(-10.0f, 1.0f), -40.0f * 3.14159f / 180.0f);
}

TEST_F(WarpTest, GridOfFiveByFive) {
  ASSERT_EQ(WarpVertexCount(5, 5), 58);
  WarpGrid g{0, 5, 5, 2.5f, 1.5f, 2.0f, 3.0f, 100.0f, 0.0f, 1.0f / 512, 1.0f / 272, 1.0f};
  std::vector<PolygonVertex> v(58);
  ASSERT_TRUE(BuildWarpGrid(g, v.data()));
  // First column: left edge pinned, top row pinned at 0, bottom at 272.
  EXPECT_FLOAT_EQ(v[0].x, 0.0f);
  EXPECT_FLOAT_EQ(v[0].y, 0.0f);
  EXPECT_FLOAT_EQ(v[8].y, 272.0f);
  EXPECT_FLOAT_EQ(v[9].y, 272.0f);
  // The top row takes the top colour, the bottom one nearly the bottom's.
  EXPECT_EQ(v[0].g, 255);
  EXPECT_EQ(v[0].a, 215);
  EXPECT_EQ(v[8].g, static_cast<uint8_t>(143 * (1 - 0.04f) + 255 * 0.04f));
  // The joining pair after the first column: top and bottom colours at the
  // column's right edge.
  EXPECT_FLOAT_EQ(v[10].x, v[1].x);
  EXPECT_FLOAT_EQ(v[10].y, 0.0f);
  EXPECT_FLOAT_EQ(v[11].y, 1.0f);
  EXPECT_EQ(v[11].g, 143);
  EXPECT_FLOAT_EQ(v[11].v, 1.0f);
  EXPECT_FLOAT_EQ(v[10].u, 96.0f / 512);
  // The last column's right edge is pinned at 480.
  EXPECT_FLOAT_EQ(v[57].x, 480.0f);
  EXPECT_FLOAT_EQ(v[57].y, 272.0f);

  std::vector<PolygonVertex> none(4);
  std::memset(none.data(), 0x5A, sizeof(PolygonVertex) * 4);
  g.rows = 1;
  EXPECT_FALSE(BuildWarpGrid(g, none.data()));
  EXPECT_EQ(none[0].x, none[1].x);
}

}  // namespace
