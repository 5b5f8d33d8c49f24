/*
 * Checks the map's collision queries and the big map's scrolling against flat floors and walls
 * added by name to a CollisionMap. A name's prefix puts the surface in a group, the mask picks the
 * groups to test, and the result tells what sort of surface was touched. MapHitSphere asks at one
 * place, MapHitCapsule along a path and then of an optional character, and ScrollBigMap moves the
 * camera's look-at point, which the tests set and read directly. ActiveFieldItem is shared state
 * that decides whether conditional surfaces count.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actor/char_mgr.h"
#include "core/memory/mem_alloc.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/scene/tick_services.h"
#include "model/model_node.h"
#include "tests/support/collision_map.h"
#include "tests/support/test_game.h"

namespace {

class MapHitTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(CoreSystemInit(), 1); }
  void TearDown() override { CoreSystemExit(); }

  // The reference below is bound through this member, so it must be declared first. Both exist
  // before SetUp starts the core system and outlast TearDown.
  TestGame world;
  GameMain& main = *world.main;
};

struct Floor {
  const char* name;
  float z;
  // On an "@CE_" surface a positive n lets it be touched while ActiveFieldItem is n, and -n while
  // it is anything else; 0 is not touched even under item 0.
  int32_t attribute = 0;
};

// Lower than the floors in the cases and beyond the sphere's reach, so it cannot be mistaken for a
// contact's height.
constexpr float kNone = -1.0f;

// A sphere of radius 0.5 at the origin among floors at the cases' heights.
TEST_F(MapHitTest, TheSphereQueryVisitsItsGroupsAndKeepsTheNearestContact) {
  struct Case {
    const char* why;
    std::vector<Floor> floors;
    uint32_t mask;
    int16_t item;
    // Asking for the contact point makes the query compare its groups; without one the first group
    // touched ends it. With floors at -0.2 and 0.3 and the same mask, that is the difference
    // between 1 and 3.
    bool nearest;
    int32_t result;
    float z;  // the contact's height, or kNone
    const char* ceModel;
  } const cases[] = {
      {"nothing touched", {{"@CA_a", -0.7f}}, 0x01, -1, true, 0, kNone, ""},
      {"first-hit: \"@CD_\" first", {{"@CA_a", -0.2f}, {"@CD_a", 0.3f}}, 0x81, -1, false, 3, kNone, ""},
      {"nearest: the last group, the nearer point", {{"@CA_a", -0.2f}, {"@CD_a", 0.3f}}, 0x81, -1, true, 1, -0.2f, ""},
      {"\"@CC_\" with 0x40", {{"@CC_a", 0.1f}}, 0x40, -1, true, 2, 0.1f, ""},
      {"\"@MNA_\" alone with 0x100", {{"@MNA_a", 0.1f}}, 0x100, -1, true, 1, 0.1f, ""},
      {"\"@MSA_\" alone with 0x200", {{"@MSA_a", 0.1f}}, 0x200, -1, false, 1, kNone, ""},
      {"0x04 tests nothing", {{"@CA_a", 0.1f}, {"@CT_a", 0.1f}}, 0x04, -1, true, 0, kNone, ""},
      {"\"@LA_\" off under item 736", {{"@LA_a", 0.1f}}, 0x400, 736, false, 0, kNone, ""},
      {"\"@CE_\" 5 under item 5", {{"@CE_a", 0.1f, 5}}, 0x10, 5, true, 2, 0.1f, "@CE_a"},
      {"\"@CE_\" 5 without it", {{"@CE_a", 0.1f, 5}}, 0x10, -1, true, 0, kNone, ""},
      {"\"@CE_\" -5 without item 5", {{"@CE_a", 0.1f, -5}}, 0x10, -1, false, 2, kNone, "@CE_a"},
      {"\"@CE_\" -5 under item 5", {{"@CE_a", 0.1f, -5}}, 0x10, 5, true, 0, kNone, ""},
      {"\"@CE_\" 0 never, even under item 0", {{"@CE_a", 0.1f, 0}}, 0x10, 0, false, 0, kNone, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    CollisionMap map(main.mapRecord);
    for (const Floor& f : c.floors) map.Add(f.name, FloorFaces(-10, -10, 10, 10, f.z), f.attribute);
    main.ActiveFieldItem = c.item;
    const Vec4 centre = {0.25f, 0.5f, 0, 0};
    // Values no contact could give: the zero normal expected on a miss must have been written by
    // the query.
    Vec4 point = {777, 777, 777, 777};
    Vec4 normal = point;
    ModelNode* model = nullptr;
    EXPECT_EQ(main.MapHitSphere(&centre, 0.5f, c.nearest ? &point : nullptr, c.mask, &model, &normal), c.result);
    // The model is reported for "@CE_" contacts; the other groups leave it null even when they are
    // touched.
    EXPECT_EQ(std::string(model != nullptr ? model->m_name : ""), c.ceModel);
    if (c.z == kNone) {
      if (c.nearest) { EXPECT_EQ(normal.LengthSq3(), 0.0f) << "the zero normal when nothing is touched"; }
      continue;
    }
    EXPECT_NEAR(point.z, c.z, 1e-5f);
    EXPECT_NEAR(normal.Length3(), 1.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(normal.z), 1.0f, 1e-5f);
  }
}

// A character whose contact test answers what the test set.
class Touching : public CCharMgr {
public:
  int ContactStep(uint32_t entryMask, int32_t testOnly, const Vec4* offset, uint32_t classMask, int32_t, CCharMgr**,
                  int32_t) override {
    // Overwritten on each call, so it describes the latest one.
    asked = entryMask == 0x20 && testOnly == 1 && classMask == 0xF;
    if (offset != nullptr) lastOffset = *offset;
    return touch;
  }
  int touch = 0;
  bool asked = false;
  Vec4 lastOffset{};
};

TEST_F(MapHitTest, TheSweptSphereAnswersWallsDashWallsConditionsAndCharacters) {
  CollisionMap map(main.mapRecord);
  map.Add("@CD_dash", WallFaces(2, -10, 10, -5, 5));
  map.Add("@CA_wall", WallFaces(4, -10, 10, -5, 5));
  map.Add("@CE_gate", WallFaces(6, -10, 10, -5, 5), 9);
  map.Add("@CA_floor", FloorFaces(7, -10, 9, 10, 0));
  const Vec4 from = {0, 0, 1, 0};
  const auto to = [](float x) { return Vec4{x, 0, 1, 0}; };
  Vec4 point{};
  Vec4 normal{};
  ModelNode* model = nullptr;

  // The sphere reaches x = 3.5, past the wall at 2 but short of the one at 4. That is why the same
  // sweep finds nothing once 0x80 is left out of the mask.
  const Vec4 t3 = to(3);
  EXPECT_EQ(main.MapHitCapsule(&from, &t3, 0.5f, nullptr, 0x81, &model, &point, &normal, 1), 3);
  EXPECT_NEAR(std::fabs(normal.x), 1.0f, 1e-5f);
  EXPECT_NEAR(point.x, 2.0f, 1e-4f);
  EXPECT_EQ(main.MapHitCapsule(&from, &t3, 0.5f, nullptr, 0x01, nullptr, nullptr, nullptr, 1), 0) << "no @CD_ bit";

  const Vec4 from3 = to(3);
  const Vec4 t5 = to(5);
  EXPECT_EQ(main.MapHitCapsule(&from3, &t5, 0.5f, nullptr, 0x01, nullptr, nullptr, nullptr, 1), 1);

  const Vec4 from5 = to(5);
  const Vec4 t65 = to(6.5f);
  // The gate's attribute is 9, so the same sweep through x = 6 is stopped under item 9 and passes
  // without it.
  main.ActiveFieldItem = 9;
  EXPECT_EQ(main.MapHitCapsule(&from5, &t65, 0.5f, nullptr, 0x10, &model, nullptr, nullptr, 1), 2);
  ASSERT_NE(model, nullptr);
  EXPECT_STREQ(model->m_name, "@CE_gate");
  main.ActiveFieldItem = -1;
  EXPECT_EQ(main.MapHitCapsule(&from5, &t65, 0.5f, nullptr, 0x10, nullptr, nullptr, nullptr, 1), 0);

  // Straight down onto a floor: walls only leave it out.
  const Vec4 above = {8, 0, 2, 0};
  const Vec4 below = {8, 0, -1, 0};
  // The last argument is the walls-only switch; with 0 the floor at height 0 stops the fall.
  EXPECT_EQ(main.MapHitCapsule(&above, &below, 0.5f, nullptr, 0x01, nullptr, nullptr, nullptr, 0), 1);
  EXPECT_EQ(main.MapHitCapsule(&above, &below, 0.5f, nullptr, 0x01, nullptr, nullptr, nullptr, 1), 0);

  // Free of the map, the character's contact test has the last word,
  // measured from its model.
  ModelNode body{};
  body.m_world.SetIdentity();
  // The model stands at the sweep's end, so an offset of 0 shows that it is measured from the
  // model to the end point; from the start it would be -1.
  body.m_world.m[12] = 1.0f;
  Touching c;
  c.motion.model = &body;
  const Vec4 near = to(1);
  EXPECT_EQ(main.MapHitCapsule(&from, &near, 0.5f, &c, 0x01, nullptr, nullptr, nullptr, 1), 0);
  EXPECT_TRUE(c.asked);
  EXPECT_FLOAT_EQ(c.lastOffset.x, 0.0f);
  c.touch = 1;
  EXPECT_EQ(main.MapHitCapsule(&from, &near, 0.5f, &c, 0x01, nullptr, nullptr, nullptr, 1), 1);
  // The character is destroyed before the local node, and must not still hold a pointer to it
  // then.
  c.motion.model = nullptr;
}

// The big map's view limits run from (-20, -10) to (20, 10) in world units;
// the map sits at offset (5, -5), so the look-at point may go from (-25, -5)
// to (15, 15).
class BigMapTest : public MapHitTest {
protected:
  void SetUp() override {
    MapHitTest::SetUp();
    const float limits[4] = {-20.0f, -10.0f, 20.0f, 10.0f};
    for (int32_t i = 0; i < 4; ++i) main.bigMapBounds[i] = limits[i];
    world.game->flags.words[kMapOffsetXFlag] = 5;
    world.game->flags.words[kMapOffsetYFlag] = static_cast<uint32_t>(-5);
    // The scroll tests keep the look-at height at 150, inside this range, so the zoom limits do
    // not affect them.
    main.mapRecord.heightMin = 100;
    main.mapRecord.heightMax = 300;
  }
  Vec4& At() { return *main.camera.GetLookAtPtr(); }
};

TEST_F(BigMapTest, AScrollStopsExactlyAtTheViewLimit) {
  struct Case {
    float x, y, dx, dy;
    float wantX, wantY;
  } const cases[] = {
      {14.0f, 0.0f, 0.75f, 0.0f, 14.75f, 0.0f},  // inside: the whole step
      {14.5f, 0.0f, 3.0f, 0.0f, 15.0f, 0.0f},    // beyond the right edge: on it
      {-24.0f, 14.0f, -3.0f, 4.0f, -25.0f, 15.0f},
      {0.0f, -4.0f, 0.0f, -1.0f, 0.0f, -5.0f},  // exactly to the edge
      {15.0f, 15.0f, 1.0f, 1.0f, 15.0f, 15.0f},  // on the corner, pushing out
  };
  for (const Case& c : cases) {
    At() = Vec4{c.x, c.y, 150.0f, 1.0f};
    ScrollBigMap(c.dx, c.dy, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(At().x, c.wantX) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(At().y, c.wantY) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(At().z, 150.0f) << "no zoom without dz";
  }
  // Repeated scrolls towards the edge end on it, not past it.
  At() = Vec4{10.0f, 0.0f, 150.0f, 1.0f};
  // Seven steps reach 14.9; the eighth would pass 15 and is cut to it, and the last two add
  // nothing.
  for (int i = 0; i < 10; ++i) ScrollBigMap(0.7f, 0.0f, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(At().x, 15.0f);
}

TEST_F(BigMapTest, TheZoomStepIsAFortiethOfTheRangeAndAtLeastATenth) {
  struct Case {
    int32_t low, high;
    float z, dz, want;
  } const cases[] = {
      {100, 300, 150.0f, 2.0f, 160.0f},    // 200 / 40 = 5 a step
      {100, 300, 150.0f, -3.0f, 135.0f},
      {100, 300, 290.0f, 4.0f, 300.0f},    // held at the highest
      {100, 300, 102.0f, -1.0f, 100.0f},   // and the lowest
      {0, 2, 1.0f, 1.0f, 1.1f},            // 2 / 40 = 0.05 is below a tenth
      {0, 8, 1.0f, 1.0f, 1.2f},            // 8 / 40 = 0.2
  };
  for (const Case& c : cases) {
    main.mapRecord.heightMin = c.low;
    main.mapRecord.heightMax = c.high;
    At() = Vec4{0.0f, 0.0f, c.z, 1.0f};
    // The third argument counts steps and the result is held to the record's limits: 290 + 4 * 5 =
    // 310 becomes 300, and 102 - 5 = 97 becomes 100.
    ScrollBigMap(0.0f, 0.0f, c.dz, 0.0f);
    EXPECT_FLOAT_EQ(At().z, c.want) << c.low << ".." << c.high << " from " << c.z << " by " << c.dz;
  }
}

TEST_F(BigMapTest, TheNearestWallOfTheViewStopsTheScroll) {
  CollisionMap map(main.mapRecord);
  // The walls span heights 0 to 300 so that the look-at point at 150 runs into them.
  map.Add("@MC_near", WallFaces(2.0f, -20.0f, 20.0f, 0.0f, 300.0f));
  map.Add("@MC_far", WallFaces(4.0f, -20.0f, 20.0f, 0.0f, 300.0f));  // hit later, yet farther
  map.Add("@CA_wall", WallFaces(1.0f, -20.0f, 20.0f, 0.0f, 300.0f));  // another group: no stop
  At() = Vec4{0.0f, 3.0f, 150.0f, 1.0f};
  // The full step would end at x = 6, crossing all three walls yet staying inside the view limit
  // of 15, so only a wall can cut it short.
  ScrollBigMap(6.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_NEAR(At().x, 2.0f, 0.02f) << "at the nearer wall";
  EXPECT_LT(At().x, 2.0f) << "short of it, not on it";
  EXPECT_NEAR(At().y, 3.0f, 1e-4f);
  // Pushing on stays on this side; moving back leaves the wall.
  ScrollBigMap(1.0f, 0.5f, 0.0f, 0.0f);
  EXPECT_LT(At().x, 2.0f);
  EXPECT_NEAR(At().y, 3.0f, 0.01f);
  const Vec4 stopped = At();
  ScrollBigMap(-1.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_NEAR(At().x, stopped.x - 1.0f, 1e-4f) << "the view comes off the wall";
  ScrollBigMap(-0.5f, 0.5f, 0.0f, 0.0f);
  EXPECT_NEAR(At().y, stopped.y + 0.5f, 1e-4f);
  // A move that reaches no wall goes its whole way.
  At() = Vec4{1.5f, 3.0f, 150.0f, 1.0f};
  // This path crosses the "@CA_" wall at x = 1, which again does not hold the view.
  ScrollBigMap(-1.0f, 0.5f, 0.0f, 0.0f);
  EXPECT_NEAR(At().x, 0.5f, 1e-4f);
  EXPECT_NEAR(At().y, 3.5f, 1e-4f);
}

}  // namespace
