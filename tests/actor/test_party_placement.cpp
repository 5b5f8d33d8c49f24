// Party placement near the leader and the reset of objects by kind.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "actor/object_factory.h"
#include "actor/status_mgr.h"
#include "core/table/char_table.h"
#include "field/party_char.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "tests/actor/actor_fixture.h"
#include "tests/actor/status_entries.h"
#include "tests/support/collision_map.h"
#include "tests/support/model_tree_builder.h"

namespace {

// Members 0 (the leader, at the origin facing yaw 0) and 1 on the field; a
// floor at z = 0 under everything.
class PlacementTest : public ActorTest {
protected:
  void SetUp() override {
    ActorTest::SetUp();
    for (int32_t m = 0; m < 2; ++m) {
      const std::string name = "pc" + std::to_string(m);
      ASSERT_NE(AddStatusEntry(name.c_str(), static_cast<uint32_t>(m + 1), 100.0f), nullptr);
      std::memcpy(game.partyChars.entries[m].params + kPcDefinitionOffset, name.c_str(), name.size());
      main.ActiveParty[m] = m;
      main.MemberState[m] = m == 0 ? kMemberLeader : kMemberInParty;
    }
    main.LoadPartyCharacter(-1, 0);
    ASSERT_NE(Member(), nullptr);
    ASSERT_EQ(game.ControlledCharacter, Char(0));
    Char(0)->SetPos(0, 0, 0);
    map.Add("@CA_floor", FloorFaces(-20, -20, 20, 20, 0));
  }
  void TearDown() override {
    game.ControlledCharacter = nullptr;
    ActorTest::TearDown();
  }

  CCharMgr* Char(int32_t m) const { return game.partyChars.entries[m].character; }
  CCharMgr* Member() const { return Char(1); }

  CollisionMap map{main.mapRecord};
};

// A party character made again from its record draws in its own colours:
// the base colour white and the third colour nil; it stands on the ground,
// not falling.
TEST_F(PlacementTest, APartyCharacterMadeFromItsRecordDrawsInItsOwnColours) {
  for (const int32_t reuse : {0, 1}) {
    Char(0)->motion.tintColor = Vec4{0.1f, 0.2f, 0.3f, 0.4f};
    Char(0)->motion.tintOffset = Vec4{0.5f, 0.6f, 0.7f, 0.8f};
    // A model of one node: its character stands.
    ModelNode* model = model_tree::Root("pc");
    Char(0)->motion.model = model;
    Char(0)->motion.grounded = 0;
    Char(0)->motion.falling = 1;
    ASSERT_EQ(CreatePartyChar(&game.partyChars.entries[0], reuse), Char(0));
    EXPECT_EQ(Char(0)->motion.grounded, 1) << reuse;
    EXPECT_EQ(Char(0)->motion.falling, 0) << reuse;
    Char(0)->motion.model = nullptr;
    model_tree::Free(model);
    EXPECT_EQ(Char(0)->motion.tintColor.x, 1.0f) << reuse;
    EXPECT_EQ(Char(0)->motion.tintColor.w, 1.0f) << reuse;
    EXPECT_EQ(Char(0)->motion.tintOffset.y, 0.0f) << reuse;
    EXPECT_EQ(Char(0)->motion.tintOffset.w, 0.0f) << reuse;
  }
}

TEST_F(PlacementTest, AWallHalvesTheSpotDownToTheTarget) {
  struct Case {
    float wallX;
    float x;  // where the member ends up
  } const cases[] = {
      {5.0f, 3.0f},          // 2 x 1.5 is clear
      {0.1f, 0.09375f},      // s = 1.5 / 32
      {0.01f, 0.0f},         // nothing clear: the target itself
  };
  for (const Case& c : cases) {
    MapRecord& record = main.mapRecord;
    CollisionMap walls(record);
    walls.Add("@CA_floor", FloorFaces(-20, -20, 20, 20, 0));
    walls.Add("@CA_wall", WallFaces(c.wallX, -5, 5, -5, 5));
    Member()->SetPos(0, 0, 1);
    const Vec4 target{0, 0, 1, 1};
    const Vec4 offset{2, 0, 0, 0};
    Vec4 out{};
    main.PlacePartyMember(0, Member(), 0, 1, &target, &offset, &out);
    EXPECT_FLOAT_EQ(Member()->GetPos()->x, c.x) << c.wallX;
    EXPECT_FLOAT_EQ(Member()->GetPos()->z, 0.1f) << "on the floor";
    EXPECT_EQ(Member()->motion.grounded, 1);
    EXPECT_FLOAT_EQ(out.x, c.x);
  }
}

TEST_F(PlacementTest, BesideALeaderOnABridge) {
  map.Add("@WL_bridge", FloorFaces(-20, -20, 20, 20, 5));
  struct Case {
    float leaderZ;
    float z;
  } const cases[] = {
      {5.0f, 5.0f},  // the ray meets the floor below the bridge the leader stands on
      {7.0f, 0.1f},  // above both: down to the floor
  };
  for (const Case& c : cases) {
    Char(0)->SetPos(0, 0, c.leaderZ);
    Member()->motion.grounded = 0;
    const Vec4 target{0, 0, 6, 1};
    const Vec4 offset{1, 0, 0, 0};
    main.PlacePartyMember(0, Member(), 0, 1, &target, &offset, nullptr);
    EXPECT_FLOAT_EQ(Member()->GetPos()->z, c.z) << c.leaderZ;
    EXPECT_EQ(Member()->motion.grounded, c.z == 5.0f ? 0 : 1) << c.leaderZ;
  }
}

TEST_F(PlacementTest, TheLeaderStaysAndBusyMembersAreLeftAlone) {
  Char(0)->motion.yaw = 0.0f;
  Member()->SetPos(9, 9, 0);
  Member()->layers[0].actFlags = 0x20;
  main.ResetPartyPositions(1);
  EXPECT_FLOAT_EQ(Member()->GetPos()->x, 9.0f) << "busy";
  main.ResetPartyPositions(0);
  // (0, 1.5, 1.5) turned by 0.7854 about z, over the leader raised by 1, then
  // down to the floor.
  EXPECT_NEAR(Member()->GetPos()->x, -1.06066f, 1e-4f);
  EXPECT_NEAR(Member()->GetPos()->y, 1.06066f, 1e-4f);
  EXPECT_FLOAT_EQ(Member()->GetPos()->z, 0.1f);
  EXPECT_FLOAT_EQ(Char(0)->GetPos()->x, 0.0f);
}

TEST_F(PlacementTest, ResetByKindAndOptionBits) {
  CCharMgr* standing = ObjectFactory(kMonsterCodeBase + 1);
  CCharMgr* fallen = ObjectFactory(kMonsterCodeBase + 2);
  ASSERT_NE(standing, nullptr);
  ASSERT_NE(fallen, nullptr);
  for (CCharMgr* m : {standing, fallen}) {
    m->Init();
    m->kind = 4;
    m->position = Vec4{3, 4, 0, 1};  // where it was placed
    m->SetPos(8, 8, 0);
    m->status.maxHp = 50.0f;
    m->status.hp = 50.0f;
  }
  fallen->status.hp = 0.0f;
  Member()->status.hp = 0.0f;
  Member()->status.bonus[0] = 7;
  Member()->motion.deathTimer = 30.0f;
  Member()->SetPos(9, 9, 0);

  EXPECT_EQ(main.ResetCharPosition(0x104), 1);
  EXPECT_FLOAT_EQ(standing->GetPos()->x, 3.0f) << "home";
  EXPECT_FLOAT_EQ(fallen->GetPos()->y, 4.0f);
  EXPECT_FLOAT_EQ(Member()->GetPos()->x, 9.0f) << "party characters have no home to go to";

  EXPECT_EQ(main.ResetCharPosition(0x1004), 1);
  EXPECT_FLOAT_EQ(standing->GetPos()->x, 3.0f);
  EXPECT_FLOAT_EQ(fallen->GetPos()->x, -100000.0f) << "only the fallen are parked";

  EXPECT_EQ(main.ResetCharPosition(0x201), 1);
  EXPECT_FLOAT_EQ(Member()->status.hp, Member()->status.maxHp);
  EXPECT_GE(Member()->status.hp, 1.0f);
  EXPECT_EQ(Member()->status.bonus[0], 0u);
  EXPECT_FLOAT_EQ(Member()->motion.deathTimer, 0.0f);
  EXPECT_FLOAT_EQ(Member()->motion.deathFade, 1.0f);
  EXPECT_FLOAT_EQ(fallen->status.hp, 0.0f) << "monsters are not selected by 0x201";
}

}  // namespace
