// The rail boss on a rail read from a map model file: the tracks it reads
// are the ones the file's key chunks fill.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enemy/boss1/mons_b0032.h"
#include "field/map_model.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "tests/model/model_file_fixture.h"
#include "tests/support/place_monster.h"
#include "tests/support/rail_map_file.h"
#include "tests/support/test_game.h"

namespace {

// Mounts the bytes of a built map model under a fixed path and binds them to the world's GameMain,
// so the boss looks up its nodes in a model read the ordinary way.
class RailMapFileTest : public ModelFileTest {
protected:
  void TearDown() override {
    // The model is released while its file is still mounted; the unmount follows, and the base
    // fixture's own teardown comes last.
    ReleaseMapModel(&main, main.mapRecord.name);
    platform::UnmountMemoryFile(path_.c_str());
    ModelFileTest::TearDown();
  }
  void Bind(const ByteVector& bytes) {
    // Mounting is handed a pointer and a size, so the bytes sit in a member that lives until after
    // TearDown has unmounted them.
    file_ = bytes;
    platform::MountMemoryFile(path_.c_str(), file_.data(), file_.size());
    ASSERT_EQ(BindMapModel(&main, Vec4{}, "map/r01.it3", "-"), 1);
  }

  // The world must be declared before main, which is a reference into it.
  TestGame world;
  GameMain& main = *world.main;

private:
  std::string path_ = std::string(kModelFolder) + "/map/r01.it3";
  ByteVector file_;
};

TEST_F(RailMapFileTest, TheBossFollowsARailReadFromTheMapFile) {
  RailMapTracks t;
  // On this rail x equals the frame number, so a leader at x 30.5 must give a rail time of 30.5
  // and a target x of 30.5.
  t.rail = {{.frame = 0, .value = {0, 0, 0, 1}}, {.frame = 100, .value = {100, 0, 0, 1}}};
  t.cameraPath = t.rail;
  t.bossPlace = {{.frame = 0, .value = {0, 5, 1, 1}}, {.frame = 100, .value = {100, 5, 1, 1}}};
  // (A track of one key would be folded into a constant as the file is
  // read; real rails key their flags many times.)
  t.flags = {
      {.frame = 10, .value = {0, 0, 1, 0}}, {.frame = 30, .value = {1, 0, 0, 0}}, {.frame = 50, .value = {0, 1, 0, 0}}};
  // At time 30.5 this track lies between 1 and 1.2, and faceLeader is still expected to be exactly
  // 1.
  t.facing = {{.frame = 10, .value = {0, 0, 0, 0}},
              {.frame = 30, .value = {1.2f, 0, 0, 0}},
              {.frame = 50, .value = {1, 0, 0, 0}}};
  // The offset has the length sqrt(6 * 6 + 8 * 8) = 10, which is the camDistance checked below.
  t.cameraOffset = {{.frame = 0, .value = {0, -6, 8, 0}}, {.frame = 100, .value = {0, -6, 8, 0}}};
  t.cameraLift = {{.frame = 0, .value = {0, 0, 0, 2}}, {.frame = 100, .value = {0, 0, 0, 2}}};
  Bind(MapModelFile(MapNode("root", 0, {RailMapNode(t)})));

  CMonster leader;
  PlaceMonster(leader, 0x100001, Vec4{30.5f, 0.0f, 0.0f, 1.0f});
  world.game->ControlledCharacter = &leader;
  CMonsB0032 boss;
  PlaceMonster(boss, 0x100085, Vec4{0.0f, 5.0f, 1.0f, 1.0f});
  boss.AISetup();
  ASSERT_NE(boss.railNode, nullptr);
  ASSERT_NE(boss.bossPosNode, nullptr);
  ASSERT_NE(boss.cameraPathNode, nullptr);
  ASSERT_NE(boss.cameraNode, nullptr);
  Vec4 target{};
  boss.FollowRail(&target);
  EXPECT_NEAR(boss.railTime, 30.5f, 1e-3f);
  EXPECT_NEAR(target.x, 30.5f, 1e-3f);
  EXPECT_NEAR(target.y, 5.0f, 1e-3f);
  EXPECT_NEAR(target.z, 1.0f, 1e-3f);
  EXPECT_EQ(boss.railState, 6) << "the flag keyed at frame 30";
  EXPECT_EQ(boss.faceLeader, 1);
  EXPECT_NEAR(boss.camDistance, 10.0f, 1e-4f);
  EXPECT_NEAR(main.camera.specialParams.p31->x, 0.0f, 1e-4f) << "the saved look-at point on the first tick";
  // The leader is a local of this test, so the game's pointer to it is cleared before it goes out
  // of scope.
  world.game->ControlledCharacter = nullptr;
  main.camera.ClearSpecialMode();
}

}  // namespace
