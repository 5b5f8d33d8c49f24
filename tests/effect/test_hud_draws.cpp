// What the orbs and the weather record into the cue: draws and the render
// states around them.
#include <gtest/gtest.h>

#include <vector>

#include "core/math/matrix.h"
#include "effect/effect_pools.h"
#include "effect/orb_sprite.h"
#include "effect/weather.h"
#include "platform/crt.h"
#include "render/tex_mgr_y.h"
#include "tests/support/graphics_fixture.h"
#include "tests/support/recorded_draws.h"

namespace {

class HudDrawTest : public GraphicsTest {
protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    tex.reset(new CTexMgr_Y());
    ASSERT_EQ(Start(), 1);
    slot = tex->Create("sheet", 32, 32, nullptr, nullptr, 10, 0);
    ASSERT_GE(slot, 0);
    gs->can_draw = 1;
    gs->SetRenderState(24, 0, 0);  // cue 0 open, as the frame step opens it
    ASSERT_TRUE(OrbSpritePool.Create(kOrbCapacity, "CPSprite", kPoolBack));
    ASSERT_TRUE(ParticlePool.Create(kParticleCapacity, "CPSystem", kPoolBack));
    mark = gs->cues.cue[0].write;
  }
  void TearDown() override {
    PSystemResetAll();
    SetWeatherTexture(kWeatherRain, -1);
    SetWeatherTexture(kWeatherSnow, -1);
    OrbSpritePool.Clear();
    ParticlePool.Clear();
    DrawMask = 0;
    GraphicsTest::TearDown();
  }

  CTexMgr_Y& Y() { return static_cast<CTexMgr_Y&>(*tex); }
  // Since the last read: the draws, and the render states as (state, value).
  std::vector<RecordedDraw> Draws() { return RecordedDraws(*gs, *tex, 0, mark); }
  std::vector<std::pair<int32_t, int32_t>> States() {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const ::CueCommand& c : WaitingCommands(*gs, 0, mark))
      if (c.code == kCueRenderState && c.payload != nullptr) {
        const auto& s = *static_cast<const CueRenderState*>(c.payload);
        if (s.state != 24) out.emplace_back(s.state, s.value1);
      }
    return out;
  }
  void AddOrb(int32_t kind, float x, float y, float size) {
    auto* o = static_cast<OrbSprite*>(OrbSpritePool.Add(sizeof(OrbSprite), "CPSprite"));
    *o = OrbSprite{x, y, 0.0f, 0.0f, kind, size, 1.0f, 0.0f, 0.0f, 0.0f};
  }

  TexSlot slot = -1;
  int32_t mark = 0;
};

TEST_F(HudDrawTest, OrbsAreDrawnBlendedThenAddedOverThemselves) {
  AddOrb(kOrbSP, 100.0f, 50.0f, 4.0f);
  AddOrb(kOrbEXSparkle, 10.6f, 20.2f, 0.2f);  // smaller than a pixel: drawn one pixel wide
  AddOrb(kOrbFinished, 0.0f, 0.0f, 4.0f);
  gs->SetRenderState(0, 1, 0);  // the tracker records only changes
  mark = gs->cues.cue[0].write;
  OrbSpriteDraw(*gs, Y(), slot);
  EXPECT_EQ(Draws().size(), 4u) << "the two live records, twice";
  const std::vector<std::pair<int32_t, int32_t>> blends = States();
  std::vector<int32_t> blend;
  for (const auto& [state, value] : blends)
    if (state == 0) blend.push_back(value);
  EXPECT_EQ(blend, (std::vector<int32_t>{0, 1, 0}));
}

TEST_F(HudDrawTest, WeatherIsOneDrawWithoutDepthWrites) {
  const Vec4 centre{}, eye = Vec4::Vec4XYZ(0.0f, -10.0f, 2.0f);
  Mat44 view, projection;
  view.SetIdentity();
  projection.SetIdentity();
  for (const int32_t type : {kWeatherRain, kWeatherSnow}) {
    ParticleParams p{};
    p.interval = 1000.0f;  // no spawns of its own
    p.size = 0.1f;
    p.stretch = 1.0f;
    Particle3DCreate(type, &p);
    for (int i = 0; i < 5; ++i) PSystemSpawnParticle(&centre);
    PSystemBuildVertices(&centre, 1.0f, &eye, &centre);
    PSystemFillVertices();
    ASSERT_EQ(GetWeatherState().verticesFilled, 30);

    // Values no draw uses, so that the states the draw sets are recorded.
    gs->SetRenderState(5, 2, 0);
    gs->SetRenderState(9, 2, 0);
    mark = gs->cues.cue[0].write;
    PSystemDraw(*gs, *tex, view, projection);
    EXPECT_TRUE(Draws().empty()) << "no texture, no draw";
    SetWeatherTexture(type, slot);
    PSystemDraw(*gs, *tex, view, projection);
    const std::vector<RecordedDraw> draws = Draws();
    ASSERT_EQ(draws.size(), 1u) << "every particle in one draw";
    EXPECT_EQ(draws[0].slot, slot);
    // Depth writes are off while drawing; the draw leaves the depth states on.
    int32_t write = 2, writeAtDraw = -1;
    for (const ::CueCommand& command : WaitingCommands(*gs, 0, mark)) {
      if (command.code == kCueDraw) writeAtDraw = write;
      if (command.code == kCueRenderState && command.payload != nullptr) {
        const auto& state = *static_cast<const CueRenderState*>(command.payload);
        if (state.state == 5) write = state.value1;
      }
    }
    EXPECT_EQ(writeAtDraw, 0) << type;
    EXPECT_EQ(gs->GetRenderStateValue(5), 1);
    EXPECT_EQ(gs->GetRenderStateValue(9), 1);
    PSystemResetAll();
  }
}

}  // namespace
