// Item icons standing in the world, as dropped pieces draw them.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "effect/debris2d.h"
#include "tests/support/actor_world.h"
#include "tests/support/global_fixture.h"
#include "tests/support/recorded_draws.h"

namespace {

// Wires the kernel, scene and textures together, opens cue 0 and fills both icon sheet slots, so
// that a draw can be checked by its sheet's slot and its texture coordinates.
class ItemIcon3DTest : public GlobalTest {
protected:
  void SetUp() override {
    GlobalTest::SetUp();
    actors = std::make_unique<ActorPools>();
    ASSERT_TRUE(actors->Made());
    GameMain& play = StartPlay(0);
    play.game = game;
    game->kernel = &global->kernel;
    game->texMgr = &global->tex_mgr;
    play.billboard.SetIdentity();
    play.camera.Init(&play);
    global->kernel.can_draw = 1;
    global->kernel.SetRenderState(24, 0, 0);  // cue 0 open
    for (int32_t sheet = 0; sheet < 2; ++sheet) {
      sheets[sheet] = global->tex_mgr.Create(sheet == 0 ? "t_item0" : "t_item1", 256, 256, nullptr, nullptr, 0, 0);
      global->system_textures[kItemIconSheet + sheet] = sheets[sheet];
    }
    // Taken last, so that commands recorded by the setup are not read as icon draws.
    mark = global->kernel.cues.cue[0].write;
  }
  void TearDown() override {
    actors.reset();
    GlobalTest::TearDown();
  }
  std::vector<RecordedDraw> Draws() {
    // Reads from the mark and then moves it, so each call returns only what was recorded since the
    // call before.
    std::vector<RecordedDraw> d = RecordedDraws(global->kernel, global->tex_mgr, 0, mark);
    mark = global->kernel.cues.cue[0].write;
    return d;
  }

  std::unique_ptr<ActorPools> actors;
  int32_t sheets[2] = {-1, -1};
  int32_t mark = 0;
};

TEST_F(ItemIcon3DTest, TheHighByteChoosesTheSheetAndTheLowByteTheCell) {
  const Vec4 at = Vec4::Vec4XYZ(1, 2, 3);
  scene->DrawItemIcon3D(0x0113, &at, 0.5f, 1.0f, 0xFFFFFFFFu, 0);
  std::vector<RecordedDraw> draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].slot, sheets[1]);
  ASSERT_GE(draws[0].vertices.size(), 4u);
  // 0x0113 is sheet 1, cell 0x13: the low digit 3 is the column and the high digit 1 the row of a
  // 16 by 16 grid, so u runs from 3/16 to 4/16 and v from 1/16 to 2/16.
  EXPECT_FLOAT_EQ(draws[0].vertices[0].u, 3.0f / 16.0f);
  EXPECT_FLOAT_EQ(draws[0].vertices[0].v, 1.0f / 16.0f);
  EXPECT_FLOAT_EQ(draws[0].vertices[3].u, 4.0f / 16.0f);
  EXPECT_FLOAT_EQ(draws[0].vertices[3].v, 2.0f / 16.0f);
  // Icons without a sheet draw nothing: 0x0200 would need sheet 2 and 0x7F05 sheet 127.
  for (const int32_t icon : {-1, 0x0200, 0x7F05}) {
    scene->DrawItemIcon3D(icon, &at, 1.0f, 1.0f, 0xFFFFFFFFu, 0);
    EXPECT_TRUE(Draws().empty()) << icon;
  }
}

// A piece draws its icon while it is shown, never into the shadow map.
TEST_F(ItemIcon3DTest, APieceDrawsItsIconOutsideTheShadowMap) {
  auto* piece = new CDebris2D();
  ASSERT_NE(piece, nullptr);
  piece->iconNo = 0x0005;
  piece->visible = 1;
  piece->Draw(nullptr, nullptr, 0);
  std::vector<RecordedDraw> draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].slot, sheets[0]);
  EXPECT_EQ(piece->drawAlpha, 1.0f);
  scene->shadowMapPass = 1;
  piece->Draw(nullptr, nullptr, 0);
  EXPECT_TRUE(Draws().empty());
  // Cleared again so that the last empty result comes from the visible flag alone.
  scene->shadowMapPass = 0;
  piece->visible = 0;
  piece->Draw(nullptr, nullptr, 0);
  EXPECT_TRUE(Draws().empty());
  delete piece;
}

}  // namespace
