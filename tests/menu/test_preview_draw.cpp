// The equipment preview's model draw read back from the headless
// recording: the wait frame the model is drawn at, its turn and zoom, the
// projection and the window's alpha.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "actor/player.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "menu/chara_status.h"
#include "render/sprite_math.h"
#include "tests/support/model_draw_fixture.h"
#include "tests/support/object_set_builder.h"
#include "tests/support/test_game.h"
#include "tests/support/window_params.h"
#include "tests/support/window_pool_scope.h"

namespace {

// The fixture owns the model: the character lets go of it first.
struct DrawnPlayer : CPlayer {
  ~DrawnPlayer() override { motion.model = nullptr; }
};

// The first layer's frame as the model's draw saw it.
const CCharMgr* g_drawn = nullptr;
std::vector<float> g_frames;
void SeeFrame(const Mat44*, const Mat44*, const Mat44*, void*, uint32_t, const Vec4*, const Vec4*) {
  if (g_drawn != nullptr) g_frames.push_back(g_drawn->layers[0].motionFrame);
}

class PreviewDrawTest : public ModelDrawTest {
protected:
  void SetUp() override {
    ModelDrawTest::SetUp();
    game.kernel = gs.get();
    for (Mat44& block : main.camera.blocks) block.SetIdentity();
    windows_.emplace(&game);
    g_frames.clear();
  }
  void TearDown() override {
    g_drawn = nullptr;
    game.partyChars.entries[0].character = nullptr;
    windows_.reset();
    ModelDrawTest::TearDown();
  }

  TestGame world;
  CGame& game = *world.game;
  GameMain& main = *world.main;

private:
  std::optional<WindowPoolScope> windows_;
};

TEST_F(PreviewDrawTest, TheModelIsDrawnAtTheWaitFrameTurnedAndZoomed) {
  TestKind kind(game, "eqwait.txt", "EQWAIT");
  ModelNode* root = NewModel("chr");
  ModelNode* body = Add(root, "body");
  GiveMesh(body);
  body->m_drawcb = &SeeFrame;
  Flatten(root);
  DrawnPlayer pc;
  pc.motion.model = root;
  pc.objectSetTable = &game.objectSets;
  pc.motion.objectSetIndex = kind.kind;
  pc.layers[0].motionFrame = 2.0f;
  game.partyChars.entries[0].character = &pc;
  g_drawn = &pc;
  auto* preview = MakeWindow<CKrQuiCharaPreview>(WindowBlock("CHARAPREVIEW"));
  preview->member = 0;
  preview->motionTime = 35.0f;
  preview->zoom = 2.0f;
  preview->yaw = 0.5f;
  for (const bool withWait : {false, true}) {
    if (withWait) kind.Motion("MOT_EQWAIT", 10, 40);
    preview->alpha = 0.5f;
    preview->drawPending = 1;
    g_frames.clear();
    Mark();
    preview->Draw(gs.get(), tex.get(), nullptr);
    const std::vector<SeenDraw> draws = Draws();
    ASSERT_FALSE(draws.empty()) << withWait;
    EXPECT_FLOAT_EQ(draws[0].mul.w, 0.5f);
    Mat44 projection;
    MakePerspective(&projection, 0.2618f, 1.7647f, 1.0f, 300.0f);
    for (int32_t i = 0; i < 16; ++i) EXPECT_NEAR(draws[0].projection.m[i], projection.m[i], 1e-4f) << i;
    // Scaled by the zoom and turned by the yaw about the vertical axis.
    EXPECT_NEAR(draws[0].world.m[0], 2.0f * std::cos(0.5f), 1e-4f);
    EXPECT_NEAR(draws[0].world.m[10], 2.0f, 1e-4f);
    // Frame 0 without the wait motion, else 10 + 35 wrapped into 30.
    ASSERT_FALSE(g_frames.empty());
    for (const float frame : g_frames) EXPECT_FLOAT_EQ(frame, withWait ? 15.0f : 0.0f);
  }
  EXPECT_FLOAT_EQ(pc.layers[0].motionFrame, 2.0f);
}

}  // namespace
