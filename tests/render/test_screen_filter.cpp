// The screen filter layer: starting filters with and without priority, the
// per-tick easing and countdown, the afterimage strip, the draw-and-capture
// step of every kind on the headless device, and the scene fade's overlay
// and cross-fade.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actor/char_mgr.h"
#include "graphics/cue/command_cue.h"
#include "render/scene_fade_draw.h"
#include "render/screen_fade_layer.h"
#include "shell/display.h"
#include "shell/frame_step.h"
#include "tests/support/global_fixture.h"
#include "tests/support/recorded_draws.h"

namespace {

// ---- starting, easing and counting down ---------------------------------------------

class ScreenFadeLayerTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetMeasuredFrameRate(30.0f);
    layer.InitScreenFade();
    layer.totalFrames = 0.0f;
    layer.captured = 0;
  }
  void TearDown() override { ResetFrameStepValues(); }

  void Ticks(int n) {
    for (int i = 0; i < n; ++i) layer.UpdateScreenFade();
  }

  ScreenFadeLayer layer{};
};

TEST_F(ScreenFadeLayerTest, InitAndClearLeaveTheCaptureAlone) {
  layer.texture = 12;
  layer.captured = 1;
  layer.totalFrames = 9.0f;
  layer.SetScreenFadePrio(6, 0.8f, 9, 3);
  layer.level = 0.5f;
  layer.ClearScreenFade();
  EXPECT_EQ(layer.level, 0.0f);
  EXPECT_EQ(layer.targetLevel, 0.0f);
  EXPECT_EQ(layer.framesLeft, 0.0f);
  EXPECT_EQ(layer.kind, 0u);
  EXPECT_EQ(layer.priority, -1);
  EXPECT_EQ(layer.texture, 12) << "the capture texture stays held";
  EXPECT_EQ(layer.captured, 1u);

  layer.InitScreenFade();
  EXPECT_EQ(layer.texture, -1);
  EXPECT_EQ(layer.totalFrames, 9.0f);
  EXPECT_EQ(layer.captured, 1u);
  EXPECT_FALSE(layer.IsScreenFadeActive());
}

// Frames 0 count as one tick; negative frames never count down, and the
// level is left to the easing.
TEST_F(ScreenFadeLayerTest, TheDurationGivenSetsTheCountdown) {
  const struct {
    int32_t frames;
    float framesLeft, totalFrames;
    int32_t ticksToEnd;  // -1: never
  } cases[] = {
      {1, 1.0f, 1.0f, 1}, {0, 1.0f, 1.0f, 1}, {12, 12.0f, 12.0f, 12}, {-1, 0.0f, 0.0f, -1}, {-5, 0.0f, 0.0f, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frames);
    layer.InitScreenFade();
    layer.SetScreenFade(3, 0.6f, c.frames);
    EXPECT_EQ(layer.level, 0.0f);
    EXPECT_EQ(layer.kind, 3u);
    EXPECT_EQ(layer.targetLevel, 0.6f);
    EXPECT_EQ(layer.framesLeft, c.framesLeft);
    EXPECT_EQ(layer.totalFrames, c.totalFrames);
    EXPECT_EQ(layer.priority, 0);
    const int ticks = c.ticksToEnd < 0 ? 100 : c.ticksToEnd;
    Ticks(ticks - 1);
    EXPECT_EQ(layer.targetLevel, 0.6f);
    Ticks(1);
    EXPECT_EQ(layer.targetLevel, c.ticksToEnd < 0 ? 0.6f : 0.0f);
    EXPECT_EQ(layer.priority, c.ticksToEnd < 0 ? 0 : -1);
  }
}

// Up: a quarter of the distance a tick; down: 15 %, off below 0.01. At 60
// frames per second each update goes half as far.
TEST_F(ScreenFadeLayerTest, TheLevelEasesTowardTheTarget) {
  const struct {
    float rate;
    float from, target;
    std::vector<float> levels;
  } cases[] = {
      {30.0f, 0.0f, 1.0f, {0.25f, 0.4375f, 0.578125f}},
      {60.0f, 0.0f, 1.0f, {0.125f, 0.234375f}},
      {30.0f, 0.05f, 0.0f,
       {0.0425f, 0.036125f, 0.0307f, 0.0261f, 0.0222f, 0.0189f, 0.0160f, 0.0136f, 0.0116f, 0.0f}},
      {30.0f, 0.6f, 0.5f, {0.585f, 0.57225f}},  // no snap above a target
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    SetMeasuredFrameRate(c.rate);
    layer.level = c.from;
    layer.targetLevel = c.target;
    for (size_t i = 0; i < c.levels.size(); ++i) {
      layer.UpdateScreenFade();
      EXPECT_NEAR(layer.level, c.levels[i], 5e-5f) << "tick " << i + 1;
    }
  }
}

TEST_F(ScreenFadeLayerTest, TheCaptureIsForgottenOnceTheLevelIsZero) {
  layer.level = 0.011f;
  layer.captured = 1;
  layer.UpdateScreenFade();
  EXPECT_EQ(layer.level, 0.0f);
  EXPECT_EQ(layer.captured, 0u);

  layer.level = 0.5f;
  layer.targetLevel = 0.5f;
  layer.captured = 1;
  layer.UpdateScreenFade();
  EXPECT_EQ(layer.captured, 1u);
}

// Kind 6 holds its target once its countdown ends; every other kind fades
// out and frees the layer for anyone.
TEST_F(ScreenFadeLayerTest, KindSixHoldsWhereOthersEnd) {
  layer.SetScreenFadePrio(6, 0.9f, 30, 2);
  Ticks(29);
  EXPECT_EQ(layer.framesLeft, 1.0f);
  Ticks(1);
  EXPECT_EQ(layer.framesLeft, -1.0f);
  EXPECT_EQ(layer.targetLevel, 0.9f);
  EXPECT_EQ(layer.priority, 2);
  Ticks(50);
  EXPECT_EQ(layer.framesLeft, -1.0f);
  EXPECT_NEAR(layer.level, 0.9f, 1e-4f);

  layer.InitScreenFade();
  layer.SetScreenFadePrio(7, 0.9f, 30, 2);
  Ticks(30);
  EXPECT_EQ(layer.framesLeft, 0.0f);
  EXPECT_EQ(layer.targetLevel, 0.0f);
  EXPECT_EQ(layer.priority, -1);
}

TEST_F(ScreenFadeLayerTest, APrioritisedFilterRefusesOrdinaryOnes) {
  layer.SetScreenFadePrio(2, 0.6f, 8, 999);
  layer.SetScreenFade(0, 0.3f, 20);
  EXPECT_EQ(layer.kind, 2u);
  EXPECT_EQ(layer.targetLevel, 0.6f);
  layer.SetScreenFadePrio(4, 0.3f, 20, 998);
  EXPECT_EQ(layer.kind, 2u) << "a lower priority";
  layer.SetScreenFadePrio(5, 0.7f, 8, 999);
  EXPECT_EQ(layer.kind, 5u) << "the same priority is taken";
  EXPECT_EQ(layer.priority, 999);

  Ticks(7);
  layer.SetScreenFade(0, 0.3f, 20);
  EXPECT_EQ(layer.kind, 5u) << "its countdown still runs";
  Ticks(1);
  layer.SetScreenFade(0, 0.3f, 20);
  EXPECT_EQ(layer.kind, 0u);
  EXPECT_EQ(layer.priority, 0);

  layer.SetScreenFadePrio(2, 0.6f, 8, 1);
  layer.SetScreenFade(3, 0.4f, 5);
  EXPECT_EQ(layer.kind, 2u) << "priority 1 is prioritised";
  layer.ClearScreenFade();
  layer.SetScreenFade(3, 0.4f, 5);
  EXPECT_EQ(layer.kind, 3u) << "cleared";
  // An ordinary filter gives way to any prioritised one and to another
  // ordinary one.
  layer.SetScreenFadePrio(1, 0.4f, 5, 0);
  EXPECT_EQ(layer.kind, 1u);
}

// ---- the afterimage strip -----------------------------------------------------------

class ScreenStripTest : public ::testing::Test {
protected:
  void SetUp() override {
    width_ = GetScreenWidth();
    height_ = GetScreenHeight();
    SetScreenWidth(1280);
    SetScreenHeight(720);
  }
  void TearDown() override {
    SetScreenWidth(width_);
    SetScreenHeight(height_);
  }

private:
  int32_t width_ = 0, height_ = 0;
};

TEST_F(ScreenStripTest, SixteenRecordsTileTheLayoutEndingOneUnitWide) {
  SpriteVertex r[16];
  for (SpriteVertex& v : r) v.reserved = 0xABCD;
  BuildScreenStrip(r, 16);
  const float xs[16] = {0, 137, 137, 274, 274, 411, 411, 548, 548, 685, 685, 822, 822, 959, 959, 960};
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    const bool bottom = i % 2 != 0;
    EXPECT_EQ(r[i].x, xs[i]);
    EXPECT_EQ(r[i].y, bottom ? 540.0f : 0.0f);
    EXPECT_FLOAT_EQ(r[i].u, xs[i] * 1280.0f / 960.0f);
    EXPECT_EQ(r[i].v, bottom ? 720.0f : 0.0f);
    EXPECT_EQ(r[i].depth, 0xFFFF);
    EXPECT_EQ(r[i].reserved, 0);
    EXPECT_EQ(r[i].r & r[i].g & r[i].b & r[i].a, 255);
  }

  SpriteVertex four[4];
  BuildScreenStrip(four, 4);
  EXPECT_EQ(four[1].x, 960.0f);
  EXPECT_EQ(four[2].x, 960.0f);
  EXPECT_EQ(four[3].x, 960.0f) << "the second rectangle has no width";
}

// Half a pair or fewer than two rectangles would divide by zero or leave a
// corner unwritten: nothing is written.
TEST_F(ScreenStripTest, CountsThatMakeNoPairsWriteNothing) {
  for (int32_t count : {-2, 0, 1, 2, 3, 5, 15}) {
    SpriteVertex r[16] = {};
    for (SpriteVertex& v : r) v.x = -7.0f;
    BuildScreenStrip(r, count);
    for (const SpriteVertex& v : r) EXPECT_EQ(v.x, -7.0f) << count;
  }
  BuildScreenStrip(nullptr, 16);
}

// ---- drawing on the headless device -------------------------------------------------

// The commands recorded from `from` as short words: "blend <mode>" for a
// change of blend mode, "draw <primitive> <indices>", "copy".
std::vector<std::string> CueEvents(const GraphicSystem& gs, int32_t from) {
  std::vector<std::string> events;
  for (const ::CueCommand& c : WaitingCommands(gs, 0, from)) {
    if (c.payload == nullptr) continue;
    if (c.code == kCueRenderState) {
      const auto& rs = *static_cast<const CueRenderState*>(c.payload);
      if (rs.state == 0) events.push_back("blend " + std::to_string(rs.value1));
    } else if (c.code == kCueDraw) {
      const auto& d = *static_cast<const CueDraw*>(c.payload);
      events.push_back("draw " + std::to_string(d.primitive) + " " + std::to_string(d.index_count));
    } else if (c.code == kCueCopy) {
      events.push_back("copy");
    }
  }
  return events;
}

struct Point {
  float x, y;
};

class ScreenDrawTest : public GlobalTest {
protected:
  void SetUp() override {
    GlobalTest::SetUp();
    gs = &global->kernel;
    gs->can_draw = 1;
    gs->SetRenderState(24, 0, 0);  // cue 0 open, as the frame step opens it
    // A blend and depth states the draws must change to be seen.
    gs->SetRenderState(0, 9, 0);
    for (int32_t state : {5, 7, 9}) gs->SetRenderState(state, 1, 0);
    width = static_cast<float>(GetScreenWidth());
    height = static_cast<float>(GetScreenHeight());
    Mark();
  }
  void TearDown() override {
    DrawMask = 0;
    GlobalTest::TearDown();
  }

  void Mark() { mark = gs->cues.cue[0].write; }
  std::vector<std::string> Events() { return CueEvents(*gs, mark); }
  std::vector<RecordedDraw> Draws() { return RecordedDraws(*gs, global->tex_mgr, 0, mark); }

  // Device positions back in 2D units: the virtual screen, and the 960 x
  // 540 layout.
  static Point Virtual(const RecordedVertex& v) { return {(v.x + 1.0f) * 240.0f, (1.0f - v.y) * 135.0f}; }
  static Point Layout(const RecordedVertex& v) { return {(v.x + 1.0f) * 480.0f, (1.0f - v.y) * 270.0f}; }

  GraphicSystem* gs = nullptr;
  float width = 0.0f, height = 0.0f;
  int32_t mark = 0;
};

#define EXPECT_POINT(p, px, py)      \
  do {                               \
    EXPECT_NEAR((p).x, (px), 0.01f); \
    EXPECT_NEAR((p).y, (py), 0.01f); \
  } while (0)

class ScreenBlurTest : public ScreenDrawTest {
protected:
  void SetUp() override {
    ScreenDrawTest::SetUp();
    ASSERT_EQ(width, 256.0f);
    ASSERT_EQ(height, 144.0f);
    layer.InitScreenFade();
    layer.captured = 0;
    layer.totalFrames = 0.0f;
    game->time.GameTicks = 15.7f;  // the wave's clock reads 15
  }

  // A filter of the kind whose previous frame is captured, ready to draw.
  void Ready(uint32_t kind, float level, float framesLeft, float totalFrames) {
    layer.kind = kind;
    layer.level = level;
    layer.targetLevel = level;
    layer.framesLeft = framesLeft;
    layer.totalFrames = totalFrames;
    layer.ScreenBlur();  // the first frame only captures
    ASSERT_GE(layer.texture, 0);
    ASSERT_EQ(layer.captured, 1u);
    texWidth = static_cast<float>(global->tex_mgr.GetWidth(layer.texture));
    texHeight = static_cast<float>(global->tex_mgr.GetHeight(layer.texture));
    gs->SetRenderState(0, 9, 0);
    for (int32_t state : {5, 7, 9}) gs->SetRenderState(state, 1, 0);
    Mark();
  }

  float U(const RecordedVertex& v) const { return v.u * texWidth; }
  float V(const RecordedVertex& v) const { return v.v * texHeight; }

  ScreenFadeLayer layer{};
  float texWidth = 0.0f, texHeight = 0.0f;
};

TEST_F(ScreenBlurTest, TheFirstFrameOnlyCaptures) {
  layer.SetScreenFade(0, 0.5f, 10);
  layer.UpdateScreenFade();
  global->pixel_coord = 3;
  layer.ScreenBlur();
  EXPECT_EQ(Events(), (std::vector<std::string>{"copy"}));
  EXPECT_EQ(layer.texture, global->tex_mgr.FindByName("blur_cap"));
  EXPECT_GE(layer.texture, 0);
  EXPECT_EQ(layer.captured, 1u);
  EXPECT_EQ(global->pixel_coord, 3u);
}

// Without the game object, a capture texture or a capture of the previous
// frame nothing is drawn; the frame is still captured while the level is
// up. The pixel-coordinate flag is as it was on every way out.
TEST_F(ScreenBlurTest, NothingIsDrawnWithoutWhatTheDrawNeeds) {
  for (uint32_t kind = 0; kind < 9; ++kind) {
    SCOPED_TRACE(kind);
    Ready(kind, 0.5f, 4.0f, 8.0f);
    const int32_t slot = layer.texture;

    CGame* owner = global->game;
    global->game = nullptr;
    global->pixel_coord = 5;
    layer.ScreenBlur();
    global->game = owner;
    EXPECT_EQ(Events(), (std::vector<std::string>{"copy"})) << "no game object";
    EXPECT_EQ(global->pixel_coord, 5u);

    Mark();
    layer.captured = 0;
    layer.ScreenBlur();
    EXPECT_EQ(Events(), (std::vector<std::string>{"copy"})) << "no capture of the previous frame";
    EXPECT_EQ(layer.captured, 1u);

    // Kind 1 and kinds past 7 draw nothing but capture.
    Mark();
    global->pixel_coord = 0;
    layer.ScreenBlur();
    if (kind == 1 || kind > 7) EXPECT_EQ(Events(), (std::vector<std::string>{"copy"}));
    else EXPECT_GT(Draws().size(), 0u);
    EXPECT_EQ(global->pixel_coord, 0u);
    EXPECT_FALSE(IsHiResLayout());
    EXPECT_EQ(layer.texture, slot);
  }
}

// Level 0: the capture texture goes to the deferred-release queue, released
// once the frames that may draw it are over; nothing is captured.
TEST_F(ScreenBlurTest, AtLevelZeroTheCaptureTextureIsHandedBack) {
  Ready(1, 0.5f, 0.0f, 0.0f);
  const int32_t slot = layer.texture;
  layer.level = 0.0f;
  layer.ScreenBlur();
  EXPECT_EQ(layer.texture, -1);
  EXPECT_EQ(Events(), std::vector<std::string>{});
  EXPECT_EQ(global->tex_mgr.FindByName("blur_cap"), slot) << "still held for the frames in flight";
  global->AtodeFlush(1);
  EXPECT_EQ(global->tex_mgr.FindByName("blur_cap"), -1);

  layer.TexRelease();  // nothing held: nothing happens
  EXPECT_EQ(layer.texture, -1);
}

// Kinds 0 and 2: eight rectangles of the 960 x 540 layout at the level's
// alpha, alpha-blended; kind 2 samples 2 % closer to the centre.
TEST_F(ScreenBlurTest, AfterimagesDrawTheStripAtTheLevelsAlpha) {
  const struct {
    uint32_t kind;
    float level;
    uint8_t alpha;
    float u0, v0, u1, v1, u15, v15;  // texels of records 0, 1 and 15
  } cases[] = {
      {0, 0.5f, 128, 0.0f, 0.0f, 36.5333f, 144.0f, 256.0f, 144.0f},
      {0, 1.3f, 255, 0.0f, 0.0f, 36.5333f, 144.0f, 256.0f, 144.0f},
      {0, 0.001f, 0, 0.0f, 0.0f, 36.5333f, 144.0f, 256.0f, 144.0f},
      {2, 0.25f, 64, 2.56f, 1.44f, 38.3627f, 142.56f, 253.44f, 142.56f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    Ready(c.kind, c.level, 0.0f, 0.0f);
    global->pixel_coord = 0;
    layer.ScreenBlur();
    EXPECT_EQ(Events(), (std::vector<std::string>{"blend 0", "draw 0 48", "copy"}));
    const std::vector<RecordedDraw> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].slot, layer.texture);
    const std::vector<RecordedVertex>& v = draws[0].vertices;
    ASSERT_EQ(v.size(), 48u);
    for (const RecordedVertex& p : v) EXPECT_EQ(p.a, c.alpha);
    // Each rectangle's first corner, then its opposite at the third vertex.
    EXPECT_POINT(Layout(v[0]), 0.0f, 0.0f);
    EXPECT_POINT(Layout(v[2]), 137.0f, 540.0f);
    EXPECT_POINT(Layout(v[42]), 959.0f, 0.0f);
    EXPECT_POINT(Layout(v[44]), 960.0f, 540.0f);
    EXPECT_NEAR(U(v[0]), c.u0, 1e-3f);
    EXPECT_NEAR(V(v[0]), c.v0, 1e-3f);
    EXPECT_NEAR(U(v[2]), c.u1, 1e-3f);
    EXPECT_NEAR(V(v[2]), c.v1, 1e-3f);
    EXPECT_NEAR(U(v[44]), c.u15, 1e-3f);
    EXPECT_NEAR(V(v[44]), c.v15, 1e-3f);
    EXPECT_EQ(global->pixel_coord, 0u);
    EXPECT_FALSE(IsHiResLayout());
    EXPECT_EQ(gs->GetRenderStateValue(5), 0);
    EXPECT_EQ(gs->GetRenderStateValue(9), 0);
  }
}

// Kinds 3, 4 and 5: one strip of 62 vertices over a 9 x 3 grid, clear at
// the centre, in the blend mode in force, added or subtracted; then alpha
// blending again.
TEST_F(ScreenBlurTest, EdgeTrailsAreOneStripOverTheGrid) {
  const struct {
    uint32_t kind;
    std::vector<std::string> events;
  } cases[] = {
      {3, {"draw 1 62", "blend 0", "copy"}},
      {4, {"blend 1", "draw 1 62", "blend 0", "copy"}},
      {5, {"blend 14", "draw 1 62", "blend 0", "copy"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    Ready(c.kind, 0.25f, 0.0f, 0.0f);
    global->pixel_coord = 1;
    layer.ScreenBlur();
    EXPECT_EQ(Events(), c.events);
    EXPECT_EQ(global->pixel_coord, 1u);
    const std::vector<RecordedDraw> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    const std::vector<RecordedVertex>& v = draws[0].vertices;
    ASSERT_EQ(v.size(), 62u);
    // The first band, the join into the second, the centre, the last corner.
    const struct {
      int index;
      float x, y;
      uint8_t alpha;
    } points[] = {
        {0, 0, 0, 127},  {1, 60, 0, 111},   {2, 0, 136, 63},   {4, 0, 272, 127},    {5, 60, 272, 111},
        {6, 60, 272, 111}, {7, 60, 0, 111}, {34, 240, 136, 0}, {61, 480, 272, 127},
    };
    for (const auto& p : points) {
      SCOPED_TRACE(p.index);
      EXPECT_POINT(Virtual(v[p.index]), p.x, p.y);
      EXPECT_EQ(v[p.index].a, p.alpha);
    }
    // Texels 2 % in from the edges, both axes scaled by the render width.
    EXPECT_NEAR(U(v[0]), 2.56f, 1e-3f);
    EXPECT_NEAR(V(v[0]), 1.4507f, 1e-3f);
    EXPECT_NEAR(U(v[61]), 253.44f, 1e-3f);
    EXPECT_NEAR(V(v[61]), 143.616f, 1e-3f);
  }

  // The strength toward the edges stops at full.
  Ready(3, 0.8f, 0.0f, 0.0f);
  layer.ScreenBlur();
  const std::vector<RecordedDraw> draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].vertices[1].a, 255);
  EXPECT_EQ(draws[0].vertices[34].a, 0);
  // The stated factors, a hair off 1/240 and 1/136: (240, 0) and (0, 136).
  EXPECT_EQ(draws[0].vertices[32].a, 203);
  EXPECT_EQ(draws[0].vertices[2].a, 204);
}

// Kinds 6 and 7: the strip table twice, alpha-blended at q^0.25 and added
// at q^4, then the capture, then the 526-vertex wave over it.
TEST_F(ScreenBlurTest, FlashesDrawTheStripTableThenTheWave) {
  const struct {
    const char* what;
    uint32_t kind;
    float framesLeft, totalFrames;
    uint8_t first, second;  // alphas of the two strip-table draws
    uint8_t waveAlpha;
    float amplitude;
  } cases[] = {
      {"building up", 6, 6.0f, 8.0f, 180, 1, 180, 20.0f},
      {"held", 6, -1.0f, 8.0f, 255, 255, 255, 320.0f},
      {"dying away", 7, 6.0f, 8.0f, 237, 81, 237, 120.0f},
      {"dying away, begun", 7, 8.0f, 8.0f, 255, 255, 255, 320.0f},
      {"dying away, ended", 7, 0.0f, 8.0f, 0, 0, 0, 0.0f},
      // A filter started with negative frames has no duration: full strength.
      {"building up without a duration", 6, 0.0f, 0.0f, 255, 255, 255, 320.0f},
      {"dying away without a duration", 7, 0.0f, 0.0f, 255, 255, 255, 320.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Ready(c.kind, 0.5f, c.framesLeft, c.totalFrames);
    layer.ScreenBlur();
    EXPECT_EQ(Events(), (std::vector<std::string>{"blend 0", "draw 0 48", "blend 1", "draw 0 48", "copy", "blend 0",
                                                  "draw 1 526"}));
    const std::vector<RecordedDraw> draws = Draws();
    ASSERT_EQ(draws.size(), 3u);
    for (const RecordedDraw& d : draws) EXPECT_EQ(d.slot, layer.texture);
    for (const RecordedVertex& p : draws[0].vertices) ASSERT_EQ(p.a, c.first);
    for (const RecordedVertex& p : draws[1].vertices) ASSERT_EQ(p.a, c.second);
    // The strip table's corners, sampled at their own place pulled by 2 %.
    const std::vector<RecordedVertex>& s = draws[1].vertices;
    EXPECT_POINT(Virtual(s[2]), 60.0f, 272.0f);
    EXPECT_NEAR(U(s[0]), 2.56f, 1e-3f);
    EXPECT_NEAR(V(s[0]), 1.44f, 1e-3f);
    EXPECT_NEAR(U(s[2]), 33.92f, 1e-3f);
    EXPECT_NEAR(V(s[2]), 142.56f, 1e-3f);

    const std::vector<RecordedVertex>& w = draws[2].vertices;
    ASSERT_EQ(w.size(), 526u);
    for (const RecordedVertex& p : w) ASSERT_EQ(p.a, c.waveAlpha);
    // Row 0 at a quarter period of the clock (15) is shifted the whole
    // amplitude; row 5 (y 45) not at all, and u stays within 1..479.
    const float scale = 256.0f / 480.0f;
    EXPECT_NEAR(U(w[0]), std::max(1.0f, c.amplitude) * scale, 0.01f);
    EXPECT_NEAR(U(w[1]), (64.0f + c.amplitude) * scale, 0.01f);
    EXPECT_NEAR(U(w[10]), 1.0f * scale, 0.01f);
    EXPECT_NEAR(U(w[11]), 64.0f * scale, 0.01f);
    EXPECT_NEAR(U(w[463]), std::min(479.0f, 480.0f + c.amplitude) * scale, 0.01f);
    EXPECT_POINT(Virtual(w[10]), 0.0f, 45.0f);
    EXPECT_NEAR(V(w[10]), 45.0f * 144.0f / 272.0f, 1e-3f);
    // The last row sits at 272, not 279; bands join through two repeats.
    EXPECT_POINT(Virtual(w[63]), 64.0f, 272.0f);
    EXPECT_NEAR(V(w[63]), 144.0f, 1e-3f);
    EXPECT_POINT(Virtual(w[64]), 64.0f, 272.0f);
    EXPECT_POINT(Virtual(w[65]), 64.0f, 0.0f);
    EXPECT_POINT(Virtual(w[66]), 64.0f, 0.0f);
    EXPECT_POINT(Virtual(w[67]), 128.0f, 0.0f);
    EXPECT_POINT(Virtual(w[525]), 480.0f, 272.0f);
  }
}

// The wave needs the capture it draws: a flash at level 0 hands its texture
// back and draws no wave.
TEST_F(ScreenBlurTest, NoWaveWithoutTheCaptureTexture) {
  Ready(6, 0.5f, 6.0f, 8.0f);
  layer.level = 0.0f;
  layer.ScreenBlur();
  EXPECT_EQ(Events(), (std::vector<std::string>{"blend 0", "draw 0 48", "blend 1", "draw 0 48"}));
  EXPECT_EQ(layer.texture, -1);
}

// ---- the scene fade --------------------------------------------------------------

class SceneFadeDrawTest : public ScreenDrawTest {
protected:
  void SetUp() override {
    ScreenDrawTest::SetUp();
    SceneFadeInit(&fade);
    EXPECT_EQ(fade.kernel, gs);
    EXPECT_EQ(fade.texMgr, &global->tex_mgr);
    EXPECT_EQ(fade.game, global->game);
    white = global->tex_mgr.Create("white", 8, 8, nullptr, nullptr, 10, 0);
    ASSERT_GE(white, 0);
    fade.texture = white;
    fade.colour[0] = 10;
    fade.colour[1] = 20;
    fade.colour[2] = 30;
  }

  SceneFade fade{};
  int32_t white = -1;
};

TEST_F(SceneFadeDrawTest, ModesGiveColourAndOpacity) {
  const struct {
    int32_t mode;
    float count, total;
    bool drawn;
    uint8_t r, g, b, a;
  } cases[] = {
      {8, 9.0f, 10.0f, true, 0, 0, 0, 254},     // a dim fade-out at its end
      {2, 9.0f, 10.0f, true, 0, 0, 0, 255},
      {2, 3.0f, 10.0f, true, 0, 0, 0, 85},
      {2, 12.0f, 10.0f, true, 0, 0, 0, 255},    // past the end: clamped
      {0, 5.0f, 11.0f, true, 0, 0, 0, 127},
      {0, 0.0f, 11.0f, false, 0, 0, 0, 0},
      {0, -1.0f, 11.0f, false, 0, 0, 0, 0},
      {1, 5.0f, 11.0f, true, 10, 20, 30, 127},
      {3, 2.0f, 2.0f, true, 10, 20, 30, 255},   // covered at once
      {3, 1.0f, 1.0f, true, 10, 20, 30, 255},   // no span to divide by
      {5, 5.0f, 11.0f, true, 0, 0, 0, 63},
      {7, 3.0f, 1.0f, true, 0, 0, 0, 127},
      {9, 10.0f, 11.0f, true, 10, 20, 30, 127},
      {11, 10.0f, 11.0f, true, 10, 20, 30, 127},
      {6, 0.0f, 4.0f, true, 0, 0, 0, 127},      // a finished dim stays drawn
      {10, 0.0f, 4.0f, true, 10, 20, 30, 127},
      {12, 3.0f, 4.0f, true, 10, 20, 30, 254},
      {4, 5.0f, 6.0f, false, 0, 0, 0, 0},
      {13, 5.0f, 6.0f, true, 10, 20, 30, 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.mode << " at " << c.count << " of " << c.total);
    fade.mode = c.mode;
    fade.count = c.count;
    fade.total = c.total;
    Mark();
    SceneFadeDraw(&fade);
    const std::vector<RecordedDraw> draws = Draws();
    ASSERT_EQ(draws.size(), c.drawn ? 1u : 0u);
    if (!c.drawn) continue;
    EXPECT_EQ(draws[0].slot, white);
    EXPECT_EQ(draws[0].primitive, 1);
    const std::vector<RecordedVertex>& v = draws[0].vertices;
    ASSERT_EQ(v.size(), 10u);
    for (const RecordedVertex& p : v) {
      EXPECT_EQ(p.r, c.r);
      EXPECT_EQ(p.g, c.g);
      EXPECT_EQ(p.b, c.b);
      EXPECT_EQ(p.a, c.a);
    }
  }
}

// Ten vertices from (0, 540) up and across to (1024, 0), alpha-blended with
// the depth states off; nothing when the command cue has no room left.
TEST_F(SceneFadeDrawTest, AStripCoversTheLayout) {
  fade.mode = 2;
  fade.count = fade.total = 5.0f;
  global->pixel_coord = 1;
  PushHiResLayout();
  SceneFadeDraw(&fade);
  PopHiResLayout();
  EXPECT_EQ(Events(), (std::vector<std::string>{"blend 0", "draw 1 10"}));
  EXPECT_EQ(gs->GetRenderStateValue(5), 0);
  EXPECT_EQ(gs->GetRenderStateValue(9), 0);
  const std::vector<RecordedDraw> draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  const float xs[] = {0, 0, 256, 256, 512, 512, 768, 768, 1024, 1024};
  for (int i = 0; i < 10; ++i) EXPECT_POINT(Layout(draws[0].vertices[i]), xs[i], i % 2 == 0 ? 540.0f : 0.0f);

  while (gs->AllocCuePayload(1 << 20, 16) != nullptr) {
  }
  while (gs->AllocCuePayload(16, 16) != nullptr) {
  }
  Mark();
  SceneFadeDraw(&fade);
  EXPECT_EQ(Events(), std::vector<std::string>{});
}

TEST_F(SceneFadeDrawTest, ACrossfadeCountsDownInModeFourAndFadesTheScreen) {
  SceneFadeCrossfade(&fade, 12);
  EXPECT_EQ(fade.mode, 4);
  EXPECT_EQ(fade.count, 12.0f);
  EXPECT_EQ(fade.total, 13.0f);
  EXPECT_EQ(gs->crossfade_remaining, 12.0f);
  EXPECT_EQ(gs->crossfade_total, 12.0f);
  EXPECT_EQ(gs->crossfade_capture, 1);
  EXPECT_EQ(gs->crossfade_texture, global->tex_mgr.FindByName("_xfade"));
  EXPECT_GE(gs->crossfade_texture, 0);
  SceneFadeDraw(&fade);
  EXPECT_EQ(Draws().size(), 0u);
}

// The filter eases by its update (the field step of the game scene's tick
// runs it), the 3D pass draws it while active and the 2D pass draws the
// scene fade in pixels over the 960 x 540 layout.
TEST_F(SceneFadeDrawTest, TheGameScenePassesRunTheFilterAndTheFade) {
  GameMain& play = StartPlay(0);
  play.game = game;
  CCharMgr leader;
  game->ControlledCharacter = &leader;
  global->last_update_result = 1;
  play.screenFade.InitScreenFade();
  play.screenFade.captured = 0;
  SetMeasuredFrameRate(30.0f);
  play.SetScreenFade(0, 1.0f, 10);
  play.UpdateScreenFade();
  EXPECT_EQ(play.screenFade.level, 0.25f);
  game->GameDraw3D();
  EXPECT_EQ(Only(Events(), "copy"), (std::vector<std::string>{"copy"}));
  EXPECT_EQ(play.screenFade.captured, 1u);

  Mark();
  game->sceneFade = fade;
  game->sceneFade.mode = 2;
  game->sceneFade.count = game->sceneFade.total = 5.0f;
  global->pixel_coord = 0;
  game->GameDraw2D();
  std::vector<RecordedDraw> draws = Draws();
  std::erase_if(draws, [](const RecordedDraw& d) { return d.vertices.size() != 10; });
  ASSERT_EQ(draws.size(), 1u) << "the fade's strip";
  EXPECT_POINT(Layout(draws[0].vertices[8]), 1024.0f, 540.0f);
  EXPECT_EQ(global->pixel_coord, 0u);
  EXPECT_FALSE(IsHiResLayout());
  play.screenFade.TexRelease();
  game->ControlledCharacter = nullptr;
  ResetFrameStepValues();
}

}  // namespace
