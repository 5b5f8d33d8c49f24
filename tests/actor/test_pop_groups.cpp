// Pop groups: the pool of a group's monsters made at once, parked and set
// up, and the phase limits.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "actor/char_mgr.h"
#include "actor/status_mgr.h"
#include "game/maps/random_pops.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "input/touch_region.h"
#include "tests/actor/actor_fixture.h"
#include "tests/actor/status_entries.h"

namespace {

class PopGroupTest : public ActorTest {
protected:
  void SetUp() override {
    ActorTest::SetUp();
    StatusMgrEntry* e = AddStatusEntry("slime", 500, 1.0f);
    ASSERT_NE(e, nullptr);
    e->sizeClass = 3;
    // Kind 500 has fixed stats (no reaction distance): 200 HP.
    ASSERT_TRUE(game.status.Allocate(2, "status"));
    game.status.records[0].charId = 1;
    game.status.records[1].charId = 500;
    game.status.records[1].hpMin = 200.0f;
    main.pops.owner = &main;
    main.pops.AllocRandomPops(2);
    main.spawnCounter = 40;
  }
  void TearDown() override {
    main.pops.FreeRandomPops();
    game.status.Release();
    ActorTest::TearDown();
  }
};

TEST_F(PopGroupTest, TheLargestPhaseMaximumOfMonstersStartsParked) {
  game.flags.words[kDifficultyFlag] = 0x4;  // difficulty 1
  const int32_t words[10] = {7, 8, 2, 100, 5, 200, 3, 300, 0, 400};
  main.pops.CreatePopGroup("slime", "FC", "slime", words, 90, 1);
  const PopGroup& g = main.pops.groups[0];
  ASSERT_EQ(g.size, 5);
  EXPECT_EQ(g.spawnArea, 7);
  EXPECT_EQ(g.word1, 8);
  EXPECT_EQ(g.respawnDelay, 90);
  EXPECT_EQ(g.periods[1].maximum, 5);
  EXPECT_EQ(g.periods[3].chance, 400);
  for (int32_t j = 0; j < 5; ++j) {
    const CCharMgr* c = g.characters[j];
    ASSERT_NE(c, nullptr) << j;
    EXPECT_FLOAT_EQ(c->motion.position.x, -999999.0f) << "parked";
    EXPECT_EQ(c->kind, 4u);
    EXPECT_EQ(c->arrangeId, 40 + j);
    EXPECT_NE(FindTouchRegion(2040 + j), nullptr) << j;
    EXPECT_EQ(c->motion.stateBits, 0x1001u) << "F and C";
    EXPECT_FLOAT_EQ(c->status.maxHp, 160.0f) << "0.8 at difficulty 1";
    EXPECT_FLOAT_EQ(c->status.hp, 160.0f);
    EXPECT_STREQ(c->typeName, "slime");
    EXPECT_EQ(g.respawnTimers[j], 0);
  }
  EXPECT_EQ(main.spawnCounter, 45);
  game.flags.words[kDifficultyFlag] = 0;
}

// A popped monster moves, sees and keeps the hours its kind gives it: what
// the kind's entry set is not wiped between making and placing.
TEST_F(PopGroupTest, PoppedMonstersKeepTheirKindsSpeedsSightAndHours) {
  StatusMgrEntry* kind = FindStatusMgrEntryByCode(500);
  ASSERT_NE(kind, nullptr);
  kind->maxSpeed = 0.25f;
  kind->turnSpeed = 0.125f;
  kind->reactionDistance = 6.0f;
  kind->loseSightDistance = 9.0f;
  kind->activeStartHour = 18.0f;
  kind->activeEndHour = 5.0f;
  const int32_t two[10] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
  main.pops.CreatePopGroup("slime", "", "slime", two, 0, 1);
  for (int32_t j = 0; j < 2; ++j) {
    const CCharMgr* c = main.pops.groups[0].characters[j];
    ASSERT_NE(c, nullptr) << j;
    EXPECT_EQ(c->typeCode, 500);
    EXPECT_EQ(c->motion.maxSpeed, 0.25f);
    EXPECT_EQ(c->motion.turnSpeed, 0.125f);
    EXPECT_EQ(c->motion.reactionDistance, 6.0f);
    EXPECT_EQ(c->motion.loseSightDistance, 9.0f);
    EXPECT_EQ(c->objFlags.activeStartHour, 18.0f);
    EXPECT_EQ(c->objFlags.activeEndHour, 5.0f);
  }
}

TEST_F(PopGroupTest, FullManagersAndEmptyGroupsMakeNothing) {
  const int32_t none[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  main.pops.CreatePopGroup("slime", "", "slime", none, 0, 1);
  EXPECT_EQ(main.pops.groups[0].size, 0) << "a size of 0 takes no group";
  const int32_t one[10] = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  main.pops.CreatePopGroup("slime", "", "slime", one, 0, 1);
  main.pops.CreatePopGroup("nobody", "", "nobody", one, 0, 1);
  EXPECT_EQ(main.pops.groups[1].size, 1);
  EXPECT_EQ(main.pops.groups[1].characters[0], nullptr) << "a monster that cannot be made leaves its slot empty";
  main.pops.CreatePopGroup("slime", "", "slime", one, 0, 1);
  EXPECT_EQ(main.spawnCounter, 41) << "no free group: ignored";
}

// A group re-made from the objects already placed takes them by their
// arrangement ids: an id whose object is gone leaves its slot empty, and the
// monsters after it keep their own ids.
TEST_F(PopGroupTest, AGroupOfPlacedObjectsSkipsAMissingIdWithoutShiftingTheRest) {
  const int32_t three[10] = {0, 0, 3, 0, 0, 0, 0, 0, 0, 0};
  main.pops.CreatePopGroup("slime", "", "slime", three, 0, 1);
  CCharMgr* placed[3];
  for (int32_t j = 0; j < 3; ++j) placed[j] = main.pops.groups[0].characters[j];
  ASSERT_NE(placed[1], nullptr);
  placed[1]->arrangeId = 99;  // the arrangement no longer has id 41
  main.spawnCounter = 40;
  main.pops.CreatePopGroup("slime", "", "slime", three, 0, 0);
  const PopGroup& g = main.pops.groups[1];
  ASSERT_EQ(g.size, 3);
  EXPECT_EQ(g.characters[0], placed[0]);
  EXPECT_EQ(g.characters[1], nullptr);
  EXPECT_EQ(g.characters[2], placed[2]) << "id 42 is the third monster's";
  EXPECT_EQ(main.spawnCounter, 43);
}

TEST_F(PopGroupTest, PeriodsGoInRowByRow) {
  const int32_t words[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  main.pops.SetPopPeriods(words);
  EXPECT_EQ(main.pops.aliveLimit[2], 7);
  EXPECT_EQ(main.pops.deathLimit[3], 11);
  EXPECT_EQ(main.pops.coolDownLength[0], 3);
}

}  // namespace
