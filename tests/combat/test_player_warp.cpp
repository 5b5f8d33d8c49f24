// The warp of a follower behind the leader: the halving search for a free
// point with a floor below, its fallbacks, the refusals, and the follower
// rescue of the floor probe.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actor/player.h"
#include "core/math/math_constants.h"
#include "field/ent_base.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "tests/actor/actor_fixture.h"
#include "tests/support/collision_map.h"
#include "tests/support/defined_effects.h"

namespace {

// Notes the name of each animation asked for and answers 1 without calling CPlayer, so a warp can
// be checked by the names it requests.
class WarpChar : public CPlayer {
public:
  int ChangeAnimationByName(const char* name, int32_t, int32_t) override {
    changed.emplace_back(name);
    return 1;
  }
  std::vector<std::string> changed;
};

class WarpTest : public ActorTest {
protected:
  void SetUp() override {
    ActorTest::SetUp();
    effects = std::make_unique<DefinedEffects>(game.efx, std::initializer_list<int32_t>{110240});
    for (WarpChar* c : {&leader, &follower}) {
      c->kind = 1;
      c->status.hp = c->status.maxHp = 100.0f;
      c->motion.mapCollisionSize = 0.5f;
    }
    leader.SetPos(0.0f, 0.0f, 0.0f);
    // Facing -x: behind it lies +x.
    leader.motion.yaw = kPi / 2.0f;
    // The follower starts far off with a fall speed, a speed override and an away time that are
    // not zero, so a warp that resets them can be told from one that leaves them alone.
    follower.SetPos(-30.0f, 7.0f, -50.0f);
    follower.motion.verticalSpeed = -3.0f;
    follower.speedOverride = 1.0f;
    follower.awayTime = 40.0f;
    game.ControlledCharacter = &leader;
  }
  void TearDown() override {
    game.ControlledCharacter = nullptr;
    // The rescue test points the entry table at a local variable, so no pointer to it may outlast
    // the test.
    main.entryPoints = EntBase{};
    // The effects were built on game.efx, so they go before the base class takes its own state
    // down.
    effects.reset();
    ActorTest::TearDown();
  }

  WarpChar leader, follower;
  std::unique_ptr<DefinedEffects> effects;
};

// The leader stands at the origin, so the first point tried is (2, 0, 2). A landing is 0.2 above
// the floor: floor 0 gives z 0.2 and floor -990 gives -989.8. With the floor 1200 down, past the
// 1000 searched, the follower stays at the start point, z 1.2.
TEST_F(WarpTest, TheFollowerLandsBehindTheLeaderOrUnderItsStartPoint) {
  struct Row {
    const char* what;
    bool floor;        // a floor at z 0 round the leader
    float floorBelow;  // a floor this far down instead, 0 none
    bool wall;         // a wall just behind the leader
    Vec4 at;
  } const rows[] = {
      {"open space: the first point, 2 behind and 2 up, dropped to the floor", true, 0.0f, false, {2.0f, 0.0f, 0.2f, 1}},
      {"every point blocked: the floor under the start point", true, 0.0f, true, {0.0f, 0.0f, 0.2f, 1}},
      {"no floor within 1000: the start point", false, 1200.0f, false, {0.0f, 0.0f, 1.2f, 1}},
      {"a floor 990 down is found", false, 990.0f, false, {2.0f, 0.0f, -989.8f, 1}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Built inside the loop, so each row's faces go away before the next row adds its own.
    CollisionMap map(main.mapRecord);
    if (r.floor) map.Add("@CA_floor", FloorFaces(-10, -10, 10, 10, 0));
    if (r.floorBelow > 0.0f) map.Add("@CA_deep", FloorFaces(-10, -10, 10, 10, -r.floorBelow));
    if (r.wall) map.Add("@CA_wall", WallFaces(0.3f, -10, 10, -5, 10));
    follower.SetPos(-30.0f, 7.0f, -50.0f);
    // Cleared in each row, so the 1 expected below has to come from the warp.
    follower.motion.grounded = 0;
    follower.changed.clear();
    follower.WarpBehindLeader();
    const Vec4& p = *follower.GetPos();
    EXPECT_NEAR(p.x, r.at.x, 1e-4f);
    EXPECT_NEAR(p.y, r.at.y, 1e-4f);
    EXPECT_NEAR(p.z, r.at.z, 1e-3f);
    EXPECT_EQ(follower.motion.grounded, 1);
    EXPECT_EQ(follower.motion.verticalSpeed, 0.0f);
    EXPECT_EQ(follower.changed, std::vector<std::string>{"ANI_WAIT"});
  }
  EXPECT_EQ(follower.speedOverride, 0.0f);
  EXPECT_EQ(follower.awayTime, 0.0f);
  // The last row leaves the follower at x 2, so a trail head at x 0 tells the leader's place from
  // the follower's.
  EXPECT_EQ(follower.followTrail.headPos.x, 0.0f) << "the trail starts again at the leader";
  EXPECT_EQ(follower.followTrail.next, nullptr);
}

TEST_F(WarpTest, TwoWarpEffectsStartOnTheFollowerAndWhereItWas) {
  CollisionMap map(main.mapRecord);
  map.Add("@CA_floor", FloorFaces(-10, -10, 10, 10, 0));
  follower.WarpBehindLeader();
  EXPECT_EQ(effects->Live(), (std::vector<int32_t>{110240, 110240}));
}

TEST_F(WarpTest, TheLeaderAndAFallenFollowerAreNotWarped) {
  CollisionMap map(main.mapRecord);
  map.Add("@CA_floor", FloorFaces(-10, -10, 10, 10, 0));
  leader.SetPos(1.0f, 1.0f, 0.0f);
  leader.WarpBehindLeader();
  EXPECT_EQ(leader.GetPos()->x, 1.0f);
  EXPECT_TRUE(leader.changed.empty());
  follower.status.hp = 0.0f;
  // The speed override stays 1 and no effect starts, so the refusal comes before anything is
  // reset.
  follower.WarpBehindLeader();
  EXPECT_EQ(follower.GetPos()->x, -30.0f);
  EXPECT_EQ(follower.speedOverride, 1.0f);
  EXPECT_TRUE(effects->Live().empty());
}

TEST_F(WarpTest, ASwimmingFollowerWarpedOnLandStopsSwimming) {
  CollisionMap map(main.mapRecord);
  map.Add("@CA_floor", FloorFaces(-10, -10, 10, 10, 0));
  // The warp must clear the three high bits and keep 0x10, which shows that it masks bits out and
  // does not zero the whole word.
  follower.motion.stateBits = 0x80000 | 0x2000000 | 0x4000000 | 0x10;
  follower.WarpBehindLeader();
  EXPECT_EQ(follower.motion.stateBits, 0x10u);
}

// A follower falling into an exit area with no floor close below is warped
// behind the leader, and the probe says so.
TEST_F(WarpTest, AFollowerFallingIntoAnExitAreaIsRescued) {
  CollisionMap map(main.mapRecord);
  map.Add("@CA_floor", FloorFaces(-10, -10, 10, 10, 0));
  EntryPoint exit{};
  exit.enabled = 1;
  // The probe ends at (-30, 0, -51), level with the centre in x and y and 9 above it in z, inside
  // the height of 20. The floor spans only -10 to 10, so there is none below that point.
  exit.centre[0] = -30.0f;
  exit.centre[1] = 0.0f;
  exit.centre[2] = -60.0f;
  exit.halfX = exit.halfY = 5.0f;
  exit.height = 20.0f;
  exit.targetEntry = -1;
  main.entryPoints.records = &exit;
  main.entryPoints.count = 1;
  follower.SetPos(-30.0f, 0.0f, -50.0f);
  follower.lastFreePos = *follower.GetPos();
  follower.motion.grounded = 0;
  Vec4 from = *follower.GetPos();
  Vec4 to = Vec4::Vec4XYZ(-30.0f, 0.0f, -51.0f);
  // The answer 4 reports the rescue. The follower then stands where the open-space row of the
  // landing test puts it.
  EXPECT_EQ(follower.ProbeFloor(&from, &to, nullptr), 4);
  EXPECT_NEAR(follower.GetPos()->x, 2.0f, 1e-4f);
  EXPECT_NEAR(follower.GetPos()->z, 0.2f, 1e-3f);
  main.entryPoints = EntBase{};
}

}  // namespace
