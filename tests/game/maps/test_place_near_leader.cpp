// Placing a group's returning monster near the leader: on open ground in
// front of it, never in a wall, out of the centre's sight or in an exit area,
// under the water surface for kind 11, on the wanted material for others.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "enemy/core/monster.h"
#include "field/ent_base.h"
#include "game/maps/spawn_object.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "tests/actor/actor_fixture.h"
#include "tests/support/collision_map.h"
#include "tests/support/fake_char.h"

namespace {

// A leader at the origin and a monster parked far off at x -60000. Each test builds its own ground
// in the map record and checks both the result of the placement and where the monster ends up.
class PlaceNearLeaderTest : public ActorTest {
protected:
  void SetUp() override {
    ActorTest::SetUp();
    // A fixed seed makes the random spots the same on every run.
    std::srand(7);
    leader = new FakeChar();
    leader->motion.mapCollisionSize = 0.5f;
    const Vec4 origin = Vec4::Vec4XYZ(0, 0, 0);
    leader->SetPosV(&origin);
    // PlaceNearLeader is not given a leader; it finds the leader through this pointer.
    game.ControlledCharacter = leader;
    monster = new CMonster();
    monster->kind = 4;
    monster->motion.mapCollisionSize = 0.5f;
    monster->SetPosV(&parked);
    // The flags and status words start nonzero, so the zeros after a placement must come from the
    // placement.
    monster->work.activated = 1;
    monster->awake = 1;
    monster->statusWord = monster->statusWord2 = 3;
  }
  // By now the test's CollisionMap is gone, and models[0] may still point at one of its models.
  // That pointer and the borrowed exit records are dropped before the base class tears down.
  void TearDown() override {
    main.mapRecord.models[0] = nullptr;
    main.entryPoints = EntBase{};
    ActorTest::TearDown();
  }
  // Measured on the ground plane only; the height is checked on its own.
  float DistanceFrom(float x, float y) const {
    const Vec4* p = monster->GetPos();
    return std::hypot(p->x - x, p->y - y);
  }

  const Vec4 parked = Vec4::Vec4XYZ(-60000, 0, 0);
  CCharMgr* leader = nullptr;
  CMonster* monster = nullptr;
  std::vector<EntryPoint> exits;
};

TEST_F(PlaceNearLeaderTest, OpenGroundTakesTheMonsterWithin7To17UnitsAndFreshensIt) {
  CollisionMap map(main.mapRecord);
  map.Add("@CA_floor", FloorFaces(-40, -40, 40, 40, 0));
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(PlaceNearLeader(monster, 0, &main.mapRecord, nullptr), 1);
    EXPECT_GE(DistanceFrom(0, 0), 7.0f - 1e-4f);
    EXPECT_LE(DistanceFrom(0, 0), 17.0f + 1e-4f);
    EXPECT_NEAR(monster->GetPos()->z, 0.1f, 1e-4f) << "its radius and 0.1 above the floor, lowered by the radius";
    // Yaw 0 faces -y; the spread runs from 45 degrees one side to 135 the other,
    // so no spot lies straight behind.
    EXPECT_LT(monster->GetPos()->y, 17.0f * std::sin(0.7854f) + 1e-3f);
  }
  EXPECT_EQ(monster->work.activated, 0);
  EXPECT_EQ(monster->awake, 0);
  EXPECT_EQ(monster->statusWord, 0);
  EXPECT_EQ(monster->statusWord2, 0);
  // Both points move along with the monster, so it belongs to its new spot and not to the parking
  // place.
  EXPECT_FLOAT_EQ(monster->homePoint.x, monster->GetPos()->x);
  EXPECT_FLOAT_EQ(monster->restingPoint.y, monster->GetPos()->y);

  // The given centre replaces the leader, who stays at the origin. The farthest spot reaches 20 +
  // 17 = 37, still on the floor that ends at 40.
  const Vec4 centre = Vec4::Vec4XYZ(20, 20, 0);
  ASSERT_EQ(PlaceNearLeader(monster, 0, &main.mapRecord, &centre), 1);
  EXPECT_GE(DistanceFrom(20, 20), 7.0f - 1e-4f);
  EXPECT_LE(DistanceFrom(20, 20), 17.0f + 1e-4f);
}

TEST_F(PlaceNearLeaderTest, NothingIsPlacedWhereTheGroundRefuses) {
  struct Case {
    const char* why;
    bool exitEverywhere;
    bool boxedCentre;
    bool noFloor;
  } const cases[] = {
      {"every spot inside an exit area", true, false, false},
      {"every spot behind a wall from the centre", false, true, false},
      {"no ground under any spot", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    CollisionMap map(main.mapRecord);
    if (!c.noFloor) map.Add("@CA_floor", FloorFaces(-40, -40, 40, 40, 0));
    // A closed block round the centre: every spot lies outside it.
    if (c.boxedCentre) map.Add("@CA_box", StepFaces(-4, -4, 4, 4, -1, 5));
    exits.clear();
    if (c.exitEverywhere) {
      EntryPoint e{};
      e.enabled = 1;
      // Reaches 40 to each side, well beyond the 17 units a spot can be away, so no try can miss
      // the area.
      e.halfX = e.halfY = 40.0f;
      e.height = 10.0f;
      e.centre[2] = -1.0f;
      e.targetEntry = 0;
      exits.push_back(e);
    }
    // Borrowed from the vector, which must not change until the placement has run.
    main.entryPoints.records = exits.data();
    main.entryPoints.count = static_cast<int32_t>(exits.size());
    // Parked anew each round, so a case that wrongly places the monster does not spoil the next.
    monster->SetPosV(&parked);
    EXPECT_EQ(PlaceNearLeader(monster, 0, &main.mapRecord, nullptr), 0);
    EXPECT_FLOAT_EQ(monster->GetPos()->x, -60000.0f) << "moved back";
  }
}

TEST_F(PlaceNearLeaderTest, KindElevenPlacesUnderTheSurfaceAndNeedsAMetreOfWater) {
  {
    // The braces end this map before the shallow one fills the same record.
    CollisionMap map(main.mapRecord);
    map.Add("@CA_bed", FloorFaces(-40, -40, 40, 40, -10));
    map.Add("@WL_sea", FloorFaces(-40, -40, 40, 40, 0));
    for (int i = 0; i < 10; ++i) {
      ASSERT_EQ(PlaceNearLeader(monster, 11, &main.mapRecord, nullptr), 1);
      // Between 1 above the bed and 1 under the surface, lowered by the radius.
      EXPECT_GE(monster->GetPos()->z, -9.5f - 1e-4f);
      EXPECT_LE(monster->GetPos()->z, -1.5f + 1e-4f);
    }
  }
  // Only half a unit of water: a spot cannot be 1 above the bed and 1 under the surface at once,
  // so the placement gives up.
  CollisionMap shallow(main.mapRecord);
  shallow.Add("@CA_bed", FloorFaces(-40, -40, 40, 40, -0.5f));
  shallow.Add("@WL_sea", FloorFaces(-40, -40, 40, 40, 0));
  EXPECT_EQ(PlaceNearLeader(monster, 11, &main.mapRecord, nullptr), 0);
}

TEST_F(PlaceNearLeaderTest, AnyOtherKindWantsAFaceOfItsMaterialUnderTheSpot) {
  CollisionMap map(main.mapRecord);
  map.Add("@CA_floor", FloorFaces(-40, -40, 40, 40, 0));
  // The collision floor gives the ground to stand on, and this second model of the same size
  // carries material 5. Kind 5 therefore finds its face, while kind 6 stands on the same ground
  // and is refused.
  main.mapRecord.models[0] = map.Add("MAP0", FloorFaces(-40, -40, 40, 40, 0), 5);
  EXPECT_EQ(PlaceNearLeader(monster, 5, &main.mapRecord, nullptr), 1);
  EXPECT_EQ(PlaceNearLeader(monster, 6, &main.mapRecord, nullptr), 0);
}

}  // namespace
