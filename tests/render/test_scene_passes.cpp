// The 3D draw's passes on the headless recording: the shadow map's command
// log, the zap pass and the screen warp's strip.
#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

#include "graphics/texture/render_target.h"
#include "render/scene_passes.h"
#include "render/scene_targets.h"
#include "tests/render/draw_world.h"

namespace {

// Runs the shadow, zap, warp and HDR passes on the draw world and checks the commands they leave
// in cue 0. SetUp sets two starting points once the world is ready: Mark() for the draws that
// Draws() returns, and from_ for the command words that Log() builds. A test that needs to ignore
// its own earlier draws calls Mark() again.
class ScenePassTest : public DrawWorldTest {
protected:
  void SetUp() override {
    DrawWorldTest::SetUp();
    scene->camera.owner = scene.get();
    Mark();
    from_ = gs->cues.cue[0].write;
  }
  void TearDown() override {
    // The system data outlives a test. ShadowModeZeroDrawsNoCascade never sets byte 28 itself, so
    // a 2 left by the cascade test would make it draw cascades.
    GetSystemData().SetByte(28, 0);
    DrawWorldTest::TearDown();
  }

  // The shadow pass's commands as words: targets, clears, the shared
  // constant upload, viewports, depth biases and alpha-test references.
  std::vector<std::string> Log() const {
    const SceneTargets& t = game->sceneTargets;
    std::vector<std::string> out;
    for (const ::CueCommand& c : WaitingCommands(*gs, 0, from_)) {
      if (c.payload == nullptr) continue;
      if (c.code == kCueTarget) {
        const auto& p = *static_cast<const CueTarget*>(c.payload);
        // Targets are told apart by pointer. Any other one is logged as "target ?", so an
        // unexpected switch breaks the comparison instead of going unseen.
        out.emplace_back(p.target == t.shadow ? "target rtshadow" : p.target == t.scene ? "target rt_3d_0" : "target ?");
      } else if (c.code == kCueRenderState) {
        const auto& rs = *static_cast<const CueRenderState*>(c.payload);
        // Only states 21 and 2 reach the log; other state changes are dropped, so the expected
        // lists need not follow them.
        if (rs.state == 21) out.emplace_back("clear");
        if (rs.state == 2) out.emplace_back("alpha " + std::to_string(rs.value2));
      } else if (c.code == kCueBufferUpdate) {
        out.emplace_back("upload " + std::to_string(static_cast<const CueBufferUpdate*>(c.payload)->bytes));
      } else if (c.code == kCueViewRect) {
        const auto& v = *static_cast<const CueViewRect*>(c.payload);
        out.emplace_back("view " + std::to_string(v.left) + " " + std::to_string(v.top) + " " +
                         std::to_string(v.right) + " " + std::to_string(v.bottom));
      } else if (c.code == kCueDepthBias) {
        const auto& b = *static_cast<const CueDepthBias*>(c.payload);
        out.emplace_back("bias " + std::to_string(b.slope_scaled) + " " + std::to_string(b.bias));
      }
    }
    return out;
  }

  int32_t from_ = 0;
};

TEST_F(ScenePassTest, TheShadowPassDrawsFourCascadesIntoTheQuadrants) {
  GetSystemData().SetByte(28, 2);
  ASSERT_NE(game->sceneTargets.shadow, nullptr);
  // The views are left, top, right, bottom, with h as half the side: a side of 2048 gives h 1024,
  // and the second cascade's view is 1024 0 2048 1024.
  const int32_t s = game->sceneTargets.shadow->width, h = s / 2;
  DrawShadowMapPass();
  // The clear and the upload appear once, ahead of the first view. The whole list is compared in
  // order, so a clear repeated per cascade would fail.
  std::vector<std::string> expected = {"target rtshadow", "clear", "upload 256"};
  const int32_t quadrants[4][4] = {{0, 0, h, h}, {h, 0, s, h}, {0, h, h, s}, {h, h, s, s}};
  for (const auto& q : quadrants) {
    expected.push_back("view " + std::to_string(q[0]) + " " + std::to_string(q[1]) + " " + std::to_string(q[2]) + " " +
                       std::to_string(q[3]));
    // Each cascade sets its depth bias once, then steps through four alpha-test references from 63
    // down to 1.
    for (const char* e : {"bias 2 1", "alpha 63", "alpha 31", "alpha 15", "alpha 1"}) expected.emplace_back(e);
  }
  expected.emplace_back("target rt_3d_0");
  expected.emplace_back("bias 0 0");
  EXPECT_EQ(Log(), expected);
  // The pass ends culling against the camera's view again, with cascade 0
  // in the alternate view.
  EXPECT_EQ(scene->camera.cullKind, 0);
  // This compares addresses: culling has to point at the camera's own block, not at a copy with
  // equal values.
  EXPECT_EQ(game->viewCull.matrix, &scene->camera.blocks[1]);
  EXPECT_EQ(std::memcmp(scene->altCamera.blocks[1].m, scene->camera.cascadeViews[0].m, sizeof(Mat44)), 0);
  EXPECT_EQ(scene->altView, 0);
  EXPECT_EQ(scene->shadowMapPass, 0);
}

TEST_F(ScenePassTest, ShadowModeZeroDrawsNoCascade) {
  // With byte 28 at 0 the target is still bound, cleared and given its upload; just the views and
  // their draws are left out.
  DrawShadowMapPass();
  EXPECT_EQ(Log(), (std::vector<std::string>{"target rtshadow", "clear", "upload 256", "target rt_3d_0", "bias 0 0"}));
  EXPECT_EQ(scene->altView, 0);
}

TEST_F(ScenePassTest, TheZapPassDrawsOnlyWhileAnEffectRuns) {
  const int32_t source = game->sceneTargets.scene->color_slot;
  scene->zap.durationA = scene->zap.durationB = 0;
  EXPECT_EQ(DrawZapPass(source), 0);
  EXPECT_TRUE(Draws().empty());

  scene->zap.strengthA = 1.0f;
  // A negative duration counts as running. Only the A effect is set here, so one nonzero duration
  // is enough for the pass to draw.
  scene->zap.durationA = -1;
  EXPECT_EQ(DrawZapPass(source), 1);
  const std::vector<RecordedDraw> draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  ASSERT_FALSE(draws[0].constants[5].empty());
  const std::vector<float>& c = draws[0].constants[5][0];  // vertex register 0
  ASSERT_EQ(c.size(), 16u);
  EXPECT_FLOAT_EQ(c[0], 0.3f);
  EXPECT_FLOAT_EQ(c[1], 0.0f);
  // The share of the source texture's width that the scene uses, which is below 1 when the texture
  // is wider than the scene.
  EXPECT_FLOAT_EQ(c[2], static_cast<float>(game->sceneTargets.sceneWidth) / static_cast<float>(tex->GetWidth(source)));
  EXPECT_EQ(gs->GetRenderStateValue(0), 0) << "blending back";
}

TEST_F(ScenePassTest, TheWarpIsOneStripOfTheGridWithItsColours) {
  scene->leaderEffectGauge = 100;
  DrawScreenWarp(0, 5, 5, 1.0f, 1.0f, 1.0f, 1.0f, 0.65f);
  const std::vector<RecordedDraw> draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  // The count fits five bands of ten vertices plus two repeated ones at each of the four joins: 5
  // * 10 + 4 * 2 = 58. Vertices 10 and 11 are then the first join.
  ASSERT_EQ(draws[0].vertices.size(), 58u);
  EXPECT_EQ(draws[0].slot, game->sceneTargets.scene->color_slot);
  const RecordedVertex& top = draws[0].vertices[0];
  const RecordedVertex& join = draws[0].vertices[11];  // the bottom of the first join
  // Each channel is at most 255, so this sum is reached only when all three are full.
  EXPECT_EQ(top.r + top.g + top.b, 3 * 255);
  EXPECT_EQ(join.r, 255);
  EXPECT_EQ(join.g, 143);
  EXPECT_EQ(join.b, 143);
  EXPECT_EQ(join.a, 215);

  // No room in the payload ring: nothing is drawn.
  while (gs->AllocCuePayload(1 << 20, 16) != nullptr) {
  }
  // The first loop takes 1 MiB blocks until one is refused; this one uses up the remainder in
  // 16-byte pieces, so that even a small request fails.
  while (gs->AllocCuePayload(16, 16) != nullptr) {
  }
  Mark();
  DrawScreenWarp(0, 5, 5, 1.0f, 1.0f, 1.0f, 1.0f, 0.65f);
  EXPECT_TRUE(Draws().empty());
}

TEST_F(ScenePassTest, TheHdrPassReducesMeasuresBlursAndTones) {
  SceneTargets& t = game->sceneTargets;
  // The planes the camera builds its projection with.
  scene->camera.current.nearZ = 1.0f;
  scene->camera.current.farZ = 100.0f;
  InitPostFilterParams(&scene->postFilter);
  DrawHdrPass();
  EXPECT_EQ(t.lumiIndex, 1);
  const std::vector<RecordedDraw> draws = Draws();
  // Reduction, luminance map, bright pass, 16 rounds of two, tone.
  ASSERT_EQ(draws.size(), 36u);
  // The draws in order are 0 reduction, 1 luminance map, 2 bright pass, 3 to 34 blur and 35 tone,
  // since 3 + 16 * 2 = 35. A change in the number of blur rounds moves the tone index.
  const std::vector<float>& bright = draws[2].constants[6][0];
  ASSERT_EQ(bright.size(), 5u);
  EXPECT_FLOAT_EQ(bright[0], 0.298912f);
  EXPECT_FLOAT_EQ(bright[4], scene->postFilter.brightThreshold);
  const std::vector<float>& tone = draws[35].constants[6][0];
  ASSERT_EQ(tone.size(), 8u);
  EXPECT_FLOAT_EQ(tone[2], scene->postFilter.softFocus);
  EXPECT_FLOAT_EQ(tone[3], 15.0f);
  EXPECT_FLOAT_EQ(tone[4], -100.0f);
  // Far less near: 100 - 1 = 99. The next two values are the far and near planes themselves.
  EXPECT_FLOAT_EQ(tone[5], 99.0f);
  EXPECT_FLOAT_EQ(tone[6], 100.0f);
  EXPECT_FLOAT_EQ(tone[7], 1.0f);
  EXPECT_EQ(draws[35].slot, t.scene->color_slot);
}

TEST_F(ScenePassTest, AMissingTargetLeavesTheHdrPassUndrawnAndTheRotationAlone) {
  SceneTargets& t = game->sceneTargets;
  UserRenderTarget* reduc = t.reduc;
  t.reduc = nullptr;
  // Starting at 2 shows that the index is left alone: a reset to 0 would be seen, as would a step
  // onward.
  t.lumiIndex = 2;
  DrawHdrPass();
  EXPECT_EQ(t.lumiIndex, 2);
  EXPECT_TRUE(Draws().empty());
  // The pointer is put back so that the world goes into teardown with the target it started with.
  t.reduc = reduc;
  t.lumiIndex = 0;
}

}  // namespace
