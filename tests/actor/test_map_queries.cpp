#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "tests/actor/actor_fixture.h"
#include "tests/support/collision_map.h"

namespace {

using MapQueryTest = ActorTest;

// A floor model of the name at height z over -10..10.
struct Floor {
  const char* name;
  float z;
  int32_t attribute = 0;
};

constexpr float kUntouched = 777.0f;
constexpr float kNoPoint = -1.0f;  // the case expects nothing written

// A vertical segment from z = 20 straight down by 40 through the floors of
// the case, in the order they are listed.
TEST_F(MapQueryTest, TheSegmentTestVisitsTheGroupsOfTheMaskInOrder) {
  struct Case {
    const char* why;
    std::vector<Floor> floors;
    uint32_t mask;
    int16_t item;
    bool nearest;
    int32_t result;
    float z;               // the hit point's height, or kNoPoint
    const char* ceModel;   // the "@CE_" model written, "" none
  } const cases[] = {
      {"mask 0", {{"@CA_a", 15}}, 0, -1, true, 0, kNoPoint, ""},
      {"0x04 is no group", {{"@CA_a", 15}, {"@CT_a", 14}, {"@CM_a", 13}}, 0x04, -1, true, 0, kNoPoint, ""},
      {"0x40 is no group here", {{"@CC_a", 15}}, 0x40, -1, true, 0, kNoPoint, ""},
      {"0x40 alone first-hit", {{"@CC_a", 15}}, 0x40, -1, false, 0, kNoPoint, ""},
      {"the nearest point, the last group's result", {{"@CA_a", 15}, {"@CC_a", 11}}, 0x801, -1, true, 1, 15, ""},
      {"@CD_ nearer, @CA_ later: 1", {{"@CD_a", 15}, {"@CA_a", 11}}, 0x81, -1, true, 1, 15, ""},
      {"first-hit: @CD_ goes first", {{"@CA_a", 15}, {"@CD_a", 5}}, 0x81, -1, false, 3, kNoPoint, ""},
      {"@CE_ nearer than @CA_", {{"@CA_a", 11}, {"@CE_a", 15, 12}}, 0x11, 12, true, 2, 15, "@CE_a"},
      {"@MNA_ and @MSA_ with 0x01", {{"@MSA_a", 15}, {"@MNA_a", 13}}, 0x01, -1, true, 1, 15, ""},
      {"@CT_ and @CM_", {{"@CT_a", 12}, {"@CM_a", 16}}, 0x0A, -1, true, 1, 16, ""},
      {"@LA_ with no item", {{"@LA_a", 15}}, 0x400, -1, true, 1, 15, ""},
      {"@LA_ off under item 736", {{"@LA_a", 15}}, 0x400, 736, true, 0, kNoPoint, ""},
      {"@LA_ off under item 736, first-hit", {{"@LA_a", 15}}, 0x400, 736, false, 0, kNoPoint, ""},
      {"condition 0 never", {{"@CE_a", 15, 0}}, 0x10, -1, true, 0, kNoPoint, ""},
      {"condition 0 never, item 0", {{"@CE_a", 15, 0}}, 0x10, 0, true, 0, kNoPoint, ""},
      {"condition 12, item 12", {{"@CE_a", 15, 12}}, 0x10, 12, true, 2, 15, "@CE_a"},
      {"condition 12, no item", {{"@CE_a", 15, 12}}, 0x10, -1, true, 0, kNoPoint, ""},
      {"condition 12, item 13", {{"@CE_a", 15, 12}}, 0x10, 13, false, 0, kNoPoint, ""},
      {"condition -12, no item", {{"@CE_a", 15, -12}}, 0x10, -1, true, 2, 15, "@CE_a"},
      {"condition -12, item 5", {{"@CE_a", 15, -12}}, 0x10, 5, false, 2, kNoPoint, "@CE_a"},
      {"condition -12, item 12", {{"@CE_a", 15, -12}}, 0x10, 12, true, 0, kNoPoint, ""},
      {"the last @CE_ hit, not the nearest", {{"@CE_near", 15, 12}, {"@CE_far", 11, 12}}, 0x10, 12, true, 2, 15,
       "@CE_far"},
      {"plain groups leave attributed nodes out", {{"@CA_a", 15, 5}}, 0x01, -1, true, 0, kNoPoint, ""},
      {"a segment short of the floor", {{"@CA_a", -25}}, 0x01, -1, true, 0, kNoPoint, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    CollisionMap map(main.mapRecord);
    for (const Floor& f : c.floors) map.Add(f.name, FloorFaces(-10, -10, 10, 10, f.z), f.attribute);
    main.ActiveFieldItem = c.item;
    const Vec4 start = {0.5f, 0.25f, 20, 0};
    const Vec4 move = {0, 0, -40, 0};
    Vec4 point = {kUntouched, kUntouched, kUntouched, kUntouched};
    Vec4 normal = point;
    ModelNode* model = nullptr;
    const int32_t result = main.TestMapCollision(&start, &move, c.nearest ? &point : nullptr, &normal, c.mask, &model);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(std::string(model != nullptr ? model->m_name : ""), c.ceModel);
    if (c.z == kNoPoint) {
      EXPECT_EQ(point.z, kUntouched) << "no point written";
      EXPECT_EQ(normal.z, kUntouched) << "no normal written";
    } else {
      EXPECT_FLOAT_EQ(point.z, c.z);
      EXPECT_FLOAT_EQ(point.x, 0.5f);
      EXPECT_NEAR(std::fabs(normal.z), 1.0f, 1e-6f) << "the unit normal of the floor";
    }
  }
}

// A "@CE_" model tests only its attributed nodes: a plain node of the same
// model is passed by.
TEST_F(MapQueryTest, ConditionalModelsTestTheirAttributedNodes) {
  CollisionMap map(main.mapRecord);
  map.Add({.name = "@CE_gate",
           .nodes = {{FloorFaces(-10, -10, 10, 10, 12), 12}, {FloorFaces(-10, -10, 10, 10, 18), 0}}});
  main.ActiveFieldItem = 12;
  const Vec4 start = {0, 0, 20, 0}, move = {0, 0, -40, 0};
  Vec4 point{};
  EXPECT_EQ(main.TestMapCollision(&start, &move, &point, nullptr, 0x10, nullptr), 2);
  EXPECT_FLOAT_EQ(point.z, 12.0f);
  EXPECT_EQ(main.TestMapCollision(&start, &move, nullptr, nullptr, 0x10, nullptr), 2) << "no out pointers needed";

  // At an equal distance the earlier hit stays: the floor facing up, not
  // the ceiling of the later group in the same plane facing down.
  CollisionMap both(main.mapRecord);
  both.Add("@CA_floor", FloorFaces(-10, -10, 10, 10, 5));
  std::vector<CollisionFace> down = FloorFaces(-10, -10, 10, 10, 5);
  for (CollisionFace& f : down) std::swap(f.v[1], f.v[2]);
  both.Add("@CC_ceiling", down);
  Vec4 normal{};
  EXPECT_EQ(main.TestMapCollision(&start, &move, &point, &normal, 0x801, nullptr), 1);
  EXPECT_GT(normal.z, 0.0f);

  // A model that is not flattened is never hit.
  CollisionMap closed(main.mapRecord);
  closed.Add({.name = "@CA_shut", .nodes = {{FloorFaces(-10, -10, 10, 10, 12), 0}}, .flat = false});
  EXPECT_EQ(main.TestMapCollision(&start, &move, &point, nullptr, 0x01, nullptr), 0);
}

TEST_F(MapQueryTest, TheGroundHeightIsTheFirstWaterFaceInModelOrder) {
  CollisionMap map(main.mapRecord);
  // Two stacked floors in one node, the lower one first; then a second
  // model above both, which is never reached over the first.
  std::vector<CollisionFace> stacked = FloorFaces(-10, -10, 10, 10, -5);
  for (const CollisionFace& f : FloorFaces(-10, -10, 10, 10, 3)) stacked.push_back(f);
  map.Add("@WL_pool", stacked);
  map.Add("@WL_high", FloorFaces(-10, -10, 10, 10, 8));
  // Attributed water nodes are no ground.
  map.Add("@WL_marked", FloorFaces(20, -10, 40, 10, 2), 7);
  map.Add("@CA_floor", FloorFaces(50, -10, 70, 10, 0));

  const struct {
    Vec4 at;
    float height;
  } probes[] = {
      {{0, 0, 500, 0}, -5.0f},        // the first face of the model data
      {{0, 0, -1000, 0}, -5.0f},      // the probe's z does not count
      {{30, 0, 0, 0}, -100000.0f},    // only an attributed node there
      {{60, 0, 0, 0}, -100000.0f},    // other groups are no water
      {{100, 100, 0, 0}, -100000.0f}  // a hole
  };
  for (const auto& p : probes) EXPECT_EQ(main.GetGroundHeight(&p.at), p.height) << p.at.x;

  std::vector<CollisionFace> reversed = FloorFaces(-10, -10, 10, 10, 3);
  for (const CollisionFace& f : FloorFaces(-10, -10, 10, 10, -5)) reversed.push_back(f);
  CollisionMap other(main.mapRecord);
  other.Add("@WL_pool", reversed);
  const Vec4 centre = {0, 0, 0, 0};
  EXPECT_EQ(main.GetGroundHeight(&centre), 3.0f);

  game.EventStateBits |= kStateCameraNoCollide;
  EXPECT_EQ(main.GetGroundHeight(&centre), 3.0f) << "the camera's switch does not reach the ground";
  game.EventStateBits = 0;
}

TEST_F(MapQueryTest, TheCameraLinesTestAttributedNodesUntilCollisionIsOff) {
  CollisionMap map(main.mapRecord);
  map.Add("@CH_plain", WallFaces(2, -10, 10, -10, 10), 0);
  ModelNode* wall = map.Add("@CH_wall", WallFaces(5, -10, 10, -10, 10), 1);
  ModelNode* corner = map.Add("@CHS_corner", WallFaces(-5, -10, 10, -10, 10), 3);

  const Vec4 eye = {0, 0, 0, 0}, far = {10, 0, 0, 0}, near = {4, 0, 0, 0};
  ModelNode* node = nullptr;
  EXPECT_EQ(main.TestCameraHit(&eye, &far, &node), 1);
  EXPECT_EQ(node, wall) << "the plain wall nearer the eye is passed by";
  EXPECT_EQ(main.TestCameraHit(&eye, &near, nullptr), 0);
  EXPECT_EQ(main.TestCameraHit(&far, &eye, nullptr), 1) << "either way along the line";

  const Vec4 back = {-10, 0, 0, 0};
  node = nullptr;
  EXPECT_EQ(main.TestCameraHitOffset(&back, &eye, &node), 1);
  EXPECT_EQ(node, corner);
  EXPECT_EQ(main.TestCameraHitOffset(&far, &eye, nullptr), 0) << "\"@CH_\" is not the offset line's group";

  game.EventStateBits |= kStateCameraNoCollide;
  node = nullptr;
  EXPECT_EQ(main.TestCameraHit(&eye, &far, &node), 0);
  EXPECT_EQ(main.TestCameraHitOffset(&back, &eye, &node), 0);
  EXPECT_EQ(node, nullptr);
  game.EventStateBits = 0;
}

}  // namespace
