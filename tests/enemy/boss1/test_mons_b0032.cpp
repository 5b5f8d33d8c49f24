// The rail boss: its rail camera (taken at once, blended in from the saved
// camera, pulled back while the leader stands), the rail time going back,
// the keyed attack flags and facing flag, the idle trigger, the move toward
// its target, the attack states and a death that does nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "enemy/boss1/mons_b0032.h"
#include "game/scene/game.h"
#include "tests/support/collision_map.h"
#include "tests/support/defined_effects.h"
#include "tests/support/model_tree_builder.h"
#include "tests/support/monster_fixture.h"
#include "tests/support/rail_map.h"

namespace {

using Boss = Recorded<CMonsB0032>;

enum : int32_t { kWait, kAtk1, kAtk1C, kAtk2, kAtk3, kRun, kWalk };

class MonsB0032Test : public MonsterFixture {
protected:
  void TearDown() override {
    main.mapRecord.models[0] = nullptr;
    map_.reset();
    MonsterFixture::TearDown();
  }
  // The map in use, with the camera offset (0, -6, 8) and a lift of 2 on a
  // straight rail of 200 frames.
  RailMap& Map(bool withRail = true, bool withCamera = true) {
    main.mapRecord.models[0] = nullptr;
    map_ = std::make_unique<RailMap>(withRail, withCamera);
    map_->Straight(200);
    if (withCamera) {
      RailMap::Keys(map_->camera, 0, {{0, {0, -6, 8, 0}}, {200, {0, -6, 8, 0}}});
      RailMap::Keys(map_->camera, 3, {{0, {0, 0, 0, 2}}, {200, {0, 0, 0, 2}}});
    }
    main.mapRecord.models[0] = map_->root;
    return *map_;
  }
  // The boss set up on the current map, the camera before it at distance
  // 20, pitch 0.5, yaw 1.0, looking at (1, 2, 3).
  Boss* Fresh(Vec4 at = Vec4{0.0f, 5.0f, 0.0f, 1.0f}) {
    CameraSystem& cam = main.camera;
    cam.current.distance = 20.0f;
    cam.current.elevation = 0.5f;
    cam.current.direction = 1.0f;
    cam.autoYaw = 0.0f;
    cam.lookAt = Vec4{1.0f, 2.0f, 3.0f, 1.0f};
    Boss* b = SpawnRecorded<CMonsB0032>(0x85, at);
    GiveMotions(*b, {"ANI_WAIT", "ANI_ATK1", "ANI_ATK1_C", "ANI_ATK2", "ANI_ATK3", "ANI_RUN", "ANI_WALK"});
    b->AISetup();
    b->work.activated = 1;
    return b;
  }
  // One pass of the rail at the leader's x (the rail time it reaches).
  void Follow(Boss& b, float x) {
    leader->SetPos(x, 0.0f, 0.0f);
    Vec4 target{};
    b.FollowRail(&target);
  }
  const Vec4& Focus() const { return *CameraBlock().p31; }

private:
  std::unique_ptr<RailMap> map_;
};

TEST_F(MonsB0032Test, SetUpFindsItsNodesAndIsNoCurrentBoss) {
  RailMap& map = Map();
  map.root->m_attr |= 0x4;
  game.currentBoss = leader;
  Boss* b = Fresh();
  EXPECT_EQ(b->railNode, map.rail);
  EXPECT_EQ(b->bossPosNode, map.bossPos);
  EXPECT_EQ(b->cameraPathNode, map.cameraPath);
  EXPECT_EQ(b->cameraNode, map.camera);
  EXPECT_EQ(b->railTime, -1.0f);
  EXPECT_EQ(game.currentBoss, nullptr);
  EXPECT_EQ(map.root->m_attr & 0x4, 0u);
  EXPECT_EQ(b->savedCamDistance, 20.0f);
  EXPECT_EQ(b->savedCamPitch, 0.5f);
  EXPECT_EQ(b->savedCamYaw, 1.0f);
  EXPECT_EQ(b->savedCamLookAt.y, 2.0f);
}

TEST_F(MonsB0032Test, TheCameraTakesItsTargetsAtOnceAndBlendsInOverThirtyTicks) {
  Map();
  Boss* b = Fresh();
  // The look-at point blends from the saved (1, 2, 3) to the leader's
  // (50, 0) by tick (n - 1) / 30; from tick 31 it is the leader's.
  const struct {
    int32_t tick;
    float x, y;
  } rows[] = {{1, 1.0f, 2.0f}, {16, 25.5f, 1.0f}, {30, 48.366667f, 0.066667f}, {31, 50.0f, 0.0f}, {40, 50.0f, 0.0f}};
  int32_t tick = 0;
  for (const auto& row : rows) {
    while (tick < row.tick) {
      Follow(*b, 50.0f);
      ++tick;
      if (tick == 1) {
        EXPECT_EQ(b->camDistance, 10.0f) << "the target distance at once";
        EXPECT_EQ(CameraBlock().p[0].f, 20.0f);
        EXPECT_EQ(CameraBlock().p[2].f, 0.5f);
        EXPECT_EQ(CameraBlock().p[4].f, 1.0f);
        EXPECT_EQ(Focus().z, 3.0f);
      }
    }
    EXPECT_NEAR(Focus().x, row.x, 1e-4f) << row.tick;
    EXPECT_NEAR(Focus().y, row.y, 1e-4f) << row.tick;
  }
  EXPECT_EQ(b->camBlendClock, 30.0f);
  EXPECT_EQ(main.camera.specialMode, 2);
  EXPECT_EQ(CameraBlock().p[8].i, 3);
  EXPECT_NEAR(CameraBlock().p[1].f, 0.785398f, 1e-6f);
}

TEST_F(MonsB0032Test, AStillLeaderPullsTheCameraBackAndDropsTheFocus) {
  Map();
  Boss* b = Fresh();
  for (int32_t i = 0; i < 300; ++i) Follow(*b, 50.0f);
  // Extra distance toward 7.0, the drop pulled toward 0.16 of it (1.12)
  // each tick after the smoothing of the leader's step has taken a tenth of
  // it back toward 0: it settles at 0.224 / 0.28 = 0.8 below the lift of 2.
  EXPECT_NEAR(b->camExtraDistance, 7.0f, 1e-3f);
  EXPECT_NEAR(b->leaderDelta.w, 0.8f, 1e-3f);
  EXPECT_NEAR(CameraBlock().p[0].f, 17.0f, 1e-3f);
  EXPECT_NEAR(Focus().z, 1.2f, 1e-3f);
  EXPECT_NEAR(CameraBlock().p[2].f, 0.927295f, 1e-4f) << "the offset's pitch";
  // A leader on the move lets the drop fade.
  for (int32_t i = 0; i < 60; ++i) Follow(*b, 51.0f + static_cast<float>(i));
  EXPECT_NEAR(b->leaderDelta.w, 0.0f, 1e-3f);
}

TEST_F(MonsB0032Test, GoingBackFacesTheLeaderAndMovesATenthOfTheWay) {
  Map();
  Boss* b = Fresh();
  Follow(*b, 100.0f);
  EXPECT_NEAR(b->railTime, 100.0f, 1e-3f);
  EXPECT_EQ(b->faceLeader, 0);
  b->railState = 4;
  Follow(*b, 50.0f);
  EXPECT_NEAR(b->railTime, 55.0f, 1e-3f);
  EXPECT_EQ(b->faceLeader, 1);
  EXPECT_EQ(b->railState, 5) << "a step back advances the state as a key without flags";
  Follow(*b, 50.0f);
  EXPECT_NEAR(b->railTime, 50.5f, 1e-3f);
}

TEST_F(MonsB0032Test, KeyedFlagsSetAndAdvanceTheStates) {
  const struct {
    int32_t keyFrame;
    Vec4 flags;
    int32_t state;
    float timer;  // general countdown 1
    int32_t stateAfter;
    float timerAfter;
  } rows[] = {
      {10, {1, 0, 0, 0}, 0, 0, 6, 0}, {10, {0, 1, 0, 0}, 0, 0, 3, 90}, {10, {0, 1, 0, 0}, 0, 5, 0, 5},
      {10, {0, 0, 1, 0}, 0, 0, 1, 0}, {10, {0, 0, 1, 0}, 2, 0, 2, 0},  {10, {1, 1, 1, 0}, 3, 0, 6, 0},
      {10, {0, 0, 0, 0}, 1, 0, 2, 0}, {10, {0, 0, 0, 0}, 3, 0, 5, 0},  {10, {0, 0, 0, 0}, 4, 0, 5, 0},
      {10, {0, 0, 0, 0}, 6, 0, 7, 0}, {10, {0, 0, 0, 0}, 0, 0, 0, 0},  {10, {0.1f, 0.1f, 0.1f, 0}, 1, 0, 2, 0},
      {9, {1, 0, 0, 0}, 0, 0, 6, 0},  {11, {1, 0, 0, 0}, 0, 0, 0, 0},
  };
  for (const auto& row : rows) {
    RailMap& map = Map(true, false);
    RailMap::Keys(map.bossPos, 1, {{row.keyFrame, row.flags}});
    Boss* b = Fresh();
    b->railTime = 9.5f;
    b->railState = row.state;
    b->work.countdowns[1] = row.timer;
    Follow(*b, 10.5f);
    EXPECT_EQ(b->railState, row.stateAfter) << row.keyFrame << " " << row.state;
    EXPECT_EQ(b->work.countdowns[1], row.timerAfter) << row.keyFrame << " " << row.state;
    EXPECT_NEAR(b->railTime, 10.5f, 1e-3f);
  }
}

TEST_F(MonsB0032Test, TheFacingTrackTurnsFacingTheLeaderOnAndOff) {
  RailMap& map = Map(true, false);
  RailMap::Keys(map.bossPos, 2, {{20, {1.2f, 0, 0, 0}}, {40, {1.1f, 0, 0, 0}}});
  Boss* b = Fresh();
  const struct {
    float x;
    int32_t face;
  } rows[] = {{19.5f, 0}, {20.3f, 1}, {39.9f, 1}, {40.2f, 0}, {60.0f, 0}};
  for (const auto& row : rows) {
    Follow(*b, row.x);
    EXPECT_EQ(b->faceLeader, row.face) << row.x;
  }
}

TEST_F(MonsB0032Test, TheIdleTriggerFiresBetweenRailFramesSixteenAndNinetySeven) {
  const struct {
    int32_t frame;
    int32_t state;
    float rest;
    int32_t stateAfter;
    float restAfter;
  } rows[] = {{16, 0, 0, 1, 150}, {97, 5, 0, 1, 150}, {50, 7, 0, 1, 150}, {15, 0, 0, 0, 150},
              {98, 0, 0, 0, 150}, {50, 0, 10, 0, 10}, {50, 3, 0, 3, 0},   {50, 2, 0, 2, 0}};
  for (const auto& row : rows) {
    Map(true, false);
    Boss* b = Fresh();
    const float at = static_cast<float>(row.frame);
    b->railTime = at + 0.2f;
    b->railState = row.state;
    b->work.queueRestTimer = row.rest;
    Follow(*b, at + 0.5f);
    EXPECT_EQ(b->railState, row.stateAfter) << row.frame << " " << row.state;
    EXPECT_EQ(b->work.queueRestTimer, row.restAfter) << row.frame << " " << row.state;
  }
  // Progress along the rail starts the wait again.
  Map(true, false);
  Boss* b = Fresh();
  b->railTime = 40.0f;
  b->work.queueRestTimer = 0.0f;
  Follow(*b, 41.0f);
  EXPECT_EQ(b->railState, 0);
  EXPECT_EQ(b->work.queueRestTimer, 150.0f);
}

TEST_F(MonsB0032Test, TheBossMovesNineTenthsTowardItsTarget) {
  const struct {
    bool rail;
    Vec4 first, second;
  } rows[] = {{true, {46.0f, 5.0f, 0.0f, 1.0f}, {53.2f, 5.0f, 0.0f, 1.0f}},
              {false, {1.0f, 0.5f, 0.0f, 1.0f}, {-0.8f, -0.4f, 0.0f, 1.0f}}};
  for (const auto& row : rows) {
    Map(row.rail, false);
    Boss* b = Fresh(Vec4{10.0f, 5.0f, 0.0f, 1.0f});
    leader->SetPos(50.0f, 0.0f, 0.0f);
    for (const Vec4& want : {row.first, row.second}) {
      Vec4 target{};
      b->FollowRail(&target);
      b->MoveAndAim(target);
      EXPECT_NEAR(b->motion.position.x, want.x, 1e-4f) << row.rail;
      EXPECT_NEAR(b->motion.position.y, want.y, 1e-4f) << row.rail;
      EXPECT_EQ(b->motion.position.z, want.z);
    }
  }
}

TEST_F(MonsB0032Test, AttackStatesStartTheirMotions) {
  const struct {
    int32_t state;
    int32_t stateAfter;
    int32_t playing;
    int32_t var33;  // -1 untouched
  } rows[] = {{1, 2, kAtk2, -1}, {3, 4, kAtk1, 0}, {5, 0, kAtk1C, 1}, {6, 7, kAtk3, -1}};
  Map(false, false);
  for (const auto& row : rows) {
    Boss* b = Fresh();
    b->SetWorkVariable(33, -1);
    leader->SetPos(3.0f, 4.0f, 5.0f);
    b->railState = row.state;
    b->RunRailState();
    EXPECT_EQ(b->railState, row.stateAfter) << row.state;
    EXPECT_EQ(b->GetAnimation(-1), row.playing) << row.state;
    EXPECT_EQ(b->WorkVariable(33), row.var33) << row.state;
    if (row.state == 1) { EXPECT_EQ(b->aimPoint.z, 6.0f); }
  }
}

TEST_F(MonsB0032Test, TheFreeStateWalksOrRunsByTheDistanceMoved) {
  const struct {
    float moved;
    const char* motion;
  } rows[] = {{1.0f, "ANI_RUN"}, {0.99f, "ANI_WALK"}, {0.32f, "ANI_WALK"}, {0.3f, "ANI_WAIT"}};
  Map(false, false);
  for (const auto& row : rows) {
    Boss* b = Fresh();
    b->motion.previousPosition = b->motion.position;
    b->motion.previousPosition.x -= row.moved;
    b->railState = 4;
    b->RunRailState();
    EXPECT_EQ(b->railState, 0);
    ASSERT_FALSE(b->motions.empty());
    EXPECT_EQ(b->motions.back(), row.motion) << row.moved;
  }
}

TEST_F(MonsB0032Test, ASummonComesOutOfTheGroundBesideTheHand) {
  Map(false, false);
  CollisionMap ground(main.mapRecord);
  ground.Add("@CA_floor", FloorFaces(-20.0f, -20.0f, 20.0f, 20.0f, 0.0f));
  // The boss sunk below the floor, its right hand above it: the line from
  // the hand to the boss meets the floor, and the summon stands a unit
  // above the hit before it is lifted to rest on the floor.
  Boss* b = Fresh(Vec4{0.0f, 0.0f, -2.0f, 1.0f});
  ModelNode* root = model_tree::Root();
  b->motion.model = root;
  for (const char* name : {"Null_Rarm_root", "Null_tg_Rhand", "Null_Larm_root", "Null_tg_Lhand"})
    model_tree::Child(root, name);
  b->AISetup();
  ASSERT_NE(b->handR, nullptr);
  EXPECT_EQ(b->armRootR->m_override, &b->armMatrix);
  b->handR->m_world.SetIdentity();
  b->handR->m_world.m[14] = 4.0f;

  CMonster* fallen = Spawn(0xa0, Vec4{30.0f, 30.0f, 0.0f, 1.0f});
  fallen->status.hp = 0.0f;
  fallen->motion.mapCollisionSize = 1.5f;
  CMonster* other = Spawn(0xa1, Vec4{31.0f, 30.0f, 0.0f, 1.0f});
  other->status.hp = 0.0f;

  for (int32_t process : {1, 2}) {
    b->railState = 7;
    b->layers[0].label = process;
    b->RunRailState();
  }
  EXPECT_EQ(b->layers[0].label, 3);
  const Vec4& at = fallen->motion.position;
  EXPECT_LE(std::fabs(at.x), 0.5f);
  EXPECT_LE(std::fabs(at.y), 0.5f);
  EXPECT_NEAR(at.z, 1.51f, 1e-4f) << "a sphere of radius 1.51 resting on the floor";
  EXPECT_EQ(fallen->status.hp, fallen->status.maxHp);
  EXPECT_EQ(other->motion.position.x, 31.0f);
  b->motion.model = nullptr;
  model_tree::Free(root);
}

TEST_F(MonsB0032Test, TheArmsAimWhileTheAimedShotTakesAimElseHangDown) {
  Map(false, false);
  Boss* b = Fresh(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
  ModelNode* root = model_tree::Root();
  b->motion.model = root;
  for (const char* name : {"Null_Rarm_root", "Null_tg_Rhand", "Null_Larm_root", "Null_tg_Lhand"})
    model_tree::Child(root, name);
  b->AISetup();
  // The root at the origin, the hand one unit out level with it, the leader
  // straight above: a quarter turn between them.
  b->armRootR->m_world.SetIdentity();
  b->handR->m_world.SetIdentity();
  b->handR->m_world.m[12] = 1.0f;
  leader->SetPos(0.0f, 0.0f, 10.0f);
  const struct {
    int32_t state, process;
    float angle;
  } rows[] = {{2, 2, 0.3141593f}, {2, 3, 0.3141593f}, {2, 1, -0.3141593f}, {2, 4, -0.3141593f}, {0, 2, -0.3141593f}};
  for (const auto& row : rows) {
    b->armAngle = 0.0f;
    b->railState = row.state;
    b->layers[0].label = row.process;
    b->MoveAndAim(b->motion.position);
    EXPECT_NEAR(b->armAngle, row.angle, 1e-5f) << row.state << " " << row.process;
    // The shared transform turns about x by the angle and a quarter turn.
    EXPECT_NEAR(b->armMatrix.m[5], std::cos(row.angle + 1.5707963f), 1e-5f);
  }
  // An angle that comes out within 0.001 of 0 is 0.
  b->railState = 0;
  for (const float start : {0.393f, 0.3945f}) {
    b->armAngle = start;
    b->MoveAndAim(b->motion.position);
    if (start == 0.393f)
      EXPECT_EQ(b->armAngle, 0.0f);
    else
      EXPECT_NEAR(b->armAngle, 0.00144f, 1e-5f);
  }
  b->motion.model = nullptr;
  model_tree::Free(root);
}

TEST_F(MonsB0032Test, TheWingsTrailAnEffectEveryEightTicks) {
  DefinedEffects effects(game.efx, {2003380});
  Map(false, false);
  Boss* b = Fresh();
  ModelNode* root = model_tree::Root();
  b->motion.model = root;
  for (const char* name : {"L_wing01:", "L_wing03:", "R_wing02:"}) model_tree::Child(root, name);
  b->AISetup();
  const struct {
    int32_t ticks;
    size_t live;
  } rows[] = {{7, 0}, {1, 3}, {7, 3}};
  for (const auto& row : rows) {
    for (int32_t i = 0; i < row.ticks; ++i) b->Update(0, 0, 1);
    EXPECT_GE(effects.Live().size(), row.live) << row.ticks;
    if (row.live == 0) { EXPECT_TRUE(effects.Live().empty()); }
  }
  EXPECT_EQ(b->wingClock, 7.0f);
  EXPECT_EQ(effects.OwnerOf(2003380), b);
  b->motion.model = nullptr;
  model_tree::Free(root);
}

TEST_F(MonsB0032Test, DeathDoesNothing) {
  Map(false, false);
  Boss* b = Fresh();
  b->status.hp = 0.0f;
  const uint32_t bits = b->motion.stateBits;
  EXPECT_EQ(b->ProcessDeath(1), 0);
  EXPECT_EQ(b->ProcessDeath(0), 0);
  EXPECT_TRUE(b->motions.empty());
  EXPECT_EQ(b->motion.stateBits, bits);
}

}  // namespace
