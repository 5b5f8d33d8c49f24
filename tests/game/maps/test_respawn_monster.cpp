#include <gtest/gtest.h>

#include "chardef/object_set.h"
#include "enemy/core/monster.h"
#include "field/camera_system.h"
#include "tests/actor/actor_fixture.h"
#include "tests/support/fake_char.h"
#include "tests/support/object_set_builder.h"

namespace {

class RespawnMonsterTest : public ActorTest {
protected:
  CMonster* Monster(int32_t number, Vec4 at, float hp, float visibility) {
    auto* m = new CMonster();
    m->kind = 4;
    m->typeCode = 0x100000 + number;
    m->SetPosV(&at);
    m->status.maxHp = 30.0f;
    m->status.hp = hp;
    m->motion.deathFade = visibility;
    return m;
  }
};

TEST_F(RespawnMonsterTest, TheFirstFallenFadedOrParkedMonsterOfTheNumberComesBack) {
  CMonster* standing = Monster(7, {1, 0, 0, 1}, 30, 1.0f);
  CMonster* fallenShown = Monster(7, {2, 0, 0, 1}, 0, 0.5f);
  CMonster* other = Monster(8, {3, 0, 0, 1}, 0, 0.0f);
  CMonster* fallen = Monster(7, {4, 0, 0, 1}, 0, 0.05f);
  CMonster* parked = Monster(9, {-60000, 0, 0, 1}, 12, 1.0f);
  const Vec4 at{10, 20, 30, 1};

  fallen->combatMemory.flag = 1;
  fallen->combatMemory.hits[0] = {5, 2};
  EXPECT_EQ(main.RespawnMonster(7, &at, other, 0), fallen) << "a preferred object of another number is skipped";
  EXPECT_FLOAT_EQ(fallen->status.hp, 30.0f);
  EXPECT_FLOAT_EQ(fallen->GetPos()->x, 10.0f);
  EXPECT_FLOAT_EQ(fallen->homePoint.y, 20.0f);
  EXPECT_EQ(fallen->thinkState.alertState, kAlertGiveUp) << "it watches and wanders again";
  EXPECT_EQ(fallen->awake, 1);
  EXPECT_EQ(fallen->combatMemory.flag, 1) << "kept without the clear flag";

  EXPECT_EQ(main.RespawnMonster(9, &at, nullptr, 1), parked) << "parked, even with HP left";
  EXPECT_EQ(parked->combatMemory.hits[4].id, -1);
  EXPECT_EQ(main.RespawnMonster(7, &at, standing, 1), standing) << "the preferred one of the number";
  EXPECT_EQ(main.RespawnMonster(7, &at, nullptr, 1), nullptr) << "the rest stand or are still seen";
  EXPECT_EQ(fallenShown->status.hp, 0.0f);
  EXPECT_EQ(main.RespawnMonster(7, nullptr, nullptr, 1), nullptr);
}

TEST_F(RespawnMonsterTest, ItsPartsStartWholeAgainFromTheKindsSubHitRecords) {
  TestKind kind(game, "e0101", "body");
  kind.SubHit(1).hpValue = 500;  // per mille of the monster's maximum
  SASet& absolute = kind.SubHit(2);
  absolute.hpMode = 1;
  absolute.hpValue = 7;
  CMonster* m = Monster(7, {-60000, 0, 0, 1}, 30, 1.0f);
  m->motion.objectSetIndex = kind.kind;
  m->objectSetTable = &game.objectSets;
  FakeChar* parts[2] = {new FakeChar(), new FakeChar()};
  CCharMgr* list[2] = {parts[0], parts[1]};
  m->motion.parts = list;
  m->motion.partCount = 2;
  const Vec4 at{1, 2, 3, 1};
  ASSERT_EQ(main.RespawnMonster(7, &at, nullptr, 0), m);
  EXPECT_FLOAT_EQ(parts[0]->status.hp, 15.0f);
  EXPECT_FLOAT_EQ(parts[1]->status.hp, 7.0f);
  m->motion.parts = nullptr;
  m->motion.partCount = 0;
}

TEST_F(RespawnMonsterTest, AVanishedMonsterReturnsWithinItsHoursOnItsOwnTick) {
  // Hours 6 to 18 at 8:00; one tick in 32 is its own, by its display id.
  CMonster* m = Monster(7, {1, 2, 3, 1}, 0, 0.0f);
  m->motion.activityLevel = 0.0f;  // vanished
  m->objFlags.activeStartHour = 6.0f;
  m->objFlags.activeEndHour = 18.0f;
  m->displayId = 5;
  m->present = 0;
  m->homePoint = Vec4{9, 9, 9, 1};
  game.time.GameTicks = 4.0f;
  m->Update(0, 1, 0);
  EXPECT_EQ(m->present, 0) << "dormant until its tick";
  EXPECT_EQ(m->motion.activityLevel, 0.0f);

  game.time.GameTicks = 37.0f;  // 37 ^ 5 = 32
  m->Update(0, 1, 0);
  EXPECT_EQ(m->present, 1);
  EXPECT_GT(m->motion.activityLevel, 0.0f) << "present again";
  EXPECT_EQ(m->status.hp, 0.0f) << "its death processing fades it in";
  // Returned at 4051; the same update's death step fades it in a tick.
  EXPECT_FLOAT_EQ(m->motion.deathTimer, 4052.0f);
  EXPECT_FLOAT_EQ(m->motion.deathFade, 0.05f);
  EXPECT_FLOAT_EQ(m->homePoint.x, 1.0f) << "a monster that never thought takes its home where it stands";

  // One that has thought goes back to its home point.
  m->motion.activityLevel = 0.0f;
  m->present = 0;
  m->thinkState.alertState = kAlertIdle;
  m->homePoint = Vec4{9, 9, 9, 1};
  m->Update(0, 1, 0);
  EXPECT_FLOAT_EQ(m->GetPos()->x, 9.0f);

  // From 20:00 to 4:00 it is out of its hours: once vanished, not present.
  m->objFlags.activeStartHour = 20.0f;
  m->objFlags.activeEndHour = 4.0f;
  m->motion.activityLevel = 0.0f;
  m->Update(0, 1, 0);
  EXPECT_EQ(m->present, 0);
}


TEST_F(RespawnMonsterTest, OutsideItsHoursAMonsterLeavesOnlyWhereItIsNotSeen) {
  // 8:00, hours 20 to 4. With the identity as the camera's view-projection
  // a point is seen while |x| and |y| are below 1.2 and its depth lies in
  // -0.1 .. 1.1.
  main.camera.blocks[kCameraViewProjection].SetIdentity();
  CMonster* m = Monster(7, {0, 0, 0, 1}, 30, 1.0f);
  m->objFlags.activeStartHour = 20.0f;
  m->objFlags.activeEndHour = 4.0f;
  const struct {
    Vec4 at;
    uint8_t byMotion;
    uint8_t present;
  } rows[] = {
      {{0.5f, -0.5f, 0.5f, 1}, 0, 1},  // in sight: it stays
      {{1.19f, 0, 0.5f, 1}, 0, 1},
      {{1.2f, 0, 0.5f, 1}, 0, 0},      // just off the side
      {{0, -1.2f, 0.5f, 1}, 0, 0},
      {{0, 0, -0.1f, 1}, 0, 1},        // the depth's ends are still seen
      {{0, 0, 1.1f, 1}, 0, 1},
      {{0, 0, 1.2f, 1}, 0, 0},         // beyond them
      {{0, 0, -0.2f, 1}, 0, 0},
      {{0.5f, 0.5f, 0.5f, 1}, 1, 0},   // leaving by motion without one: at once, seen or not
  };
  for (const auto& r : rows) {
    m->SetPosV(&r.at);
    m->present = 1 - r.present;
    m->objFlags.vanishAtEnd = r.byMotion;
    m->Update(0, 1, 0);
    EXPECT_EQ(m->present, r.present) << r.at.x << " " << r.at.y << " " << r.at.z << " " << int{r.byMotion};
  }
}

}  // namespace
