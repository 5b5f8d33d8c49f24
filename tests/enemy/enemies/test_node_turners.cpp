// The node rotator's X axis, the head that follows its target, and the
// digging monster's search for a place to dig out.
#include <gtest/gtest.h>

#include <cmath>

#include "enemy/monster_classes.h"
#include "game/scene/game.h"
#include "tests/support/arena_squeeze.h"
#include "tests/support/collision_map.h"
#include "tests/support/monster_fixture.h"

namespace {

using NodeTurnerTest = MonsterFixture;

// Targets are folded by whole turns into one turn, and a speed is kept as a magnitude, so the
// direction of a move comes from the target alone. The limits then hold the angle while Update
// steps it.
TEST(BoneRotatorX, TargetsWrapIntoAHalfOpenTurnAndSpeedsArePositive) {
  struct Row {
    float given, target;
  };
  // The upper end of the turn is excluded and the lower end included: 3.141593 becomes -3.141593,
  // while -3.141593 stays as it is. 7.0 loses one turn and gives 0.716814; -10.0 needs two turns
  // added and gives 2.566372, so a single correction would not be enough.
  const Row rows[] = {
      {0.5f, 0.5f}, {3.141593f, 3.141593f - 6.283186f}, {-3.141593f, -3.141593f},
      {7.0f, 7.0f - 6.283186f}, {-10.0f, -10.0f + 2 * 6.283186f},
  };
  for (const Row& r : rows) {
    BoneRotator b;
    b.SetTargetX(r.given);
    EXPECT_NEAR(b.x.target, r.target, 1e-5f) << r.given;
  }
  BoneRotator b;
  b.step = 1.0f;  // one tick an update
  b.SetSpeedX(-0.25f);
  EXPECT_EQ(b.x.speed, 0.25f);
  b.SetLimitsX(-0.5f, 0.25f);
  // Three steps of 0.25 from 0 would reach 0.75 without the limit; with it the first step already
  // lands on 0.25 and the others change nothing.
  b.SetTargetX(1.0f);
  for (int32_t i = 0; i < 3; ++i) b.Update();
  EXPECT_EQ(b.GetAngleX(), 0.25f);  // held at the upper limit
  // One step back from the limit gives 0.25 - 0.25 = 0. These values are exact in binary, so
  // EXPECT_EQ needs no tolerance.
  b.SetTargetX(-1.0f);
  b.Update();
  EXPECT_EQ(b.GetAngleX(), 0.0f);
}

TEST_F(NodeTurnerTest, TheHeadIsStillWhileSwooningAndStraightUnderTheGameHold) {
  auto* m = dynamic_cast<CMonsE5603*>(Spawn(0x67, Vec4{0, 0, 0, 1}));
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->rotator, nullptr);
  m->work.activated = 1;
  m->AISetup();
  EXPECT_EQ(m->rotator->x.lower, -0.698132f);
  EXPECT_EQ(m->rotator->x.speed, 0.0698132f);
  m->motion.target = leader;
  leader->SetPos(-10.0f, 10.0f, 0.0f);  // off to one side
  // 0.3 is neither straight ahead nor the lower limit, so a head that holds still can be told from
  // one that straightens or follows the leader.
  m->rotator->x.angle = 0.3f;

  // A swooning monster takes its present angle as its target, which leaves Update nothing to turn
  // through.
  m->motion.stunTimers[0] = 20.0f;
  m->Update(1, 1, 1);
  EXPECT_EQ(m->rotator->x.target, 0.3f);
  EXPECT_EQ(m->rotator->GetAngleX(), 0.3f);
  // The swoon has to be over before the next case, or the held angle would hide what the game hold
  // does.
  m->motion.stunTimers[0] = 0.0f;

  // Under the hold the target goes to 0 although the leader still stands off to one side. The same
  // Update also drops the poison timer from 50 to 0.
  game.EventStateBits |= 0x1;
  m->motion.ailments.timers[kAilmentPoison] = 50.0f;
  m->Update(1, 1, 1);
  EXPECT_EQ(m->rotator->x.target, 0.0f);
  EXPECT_EQ(m->motion.ailments.timers[kAilmentPoison], 0.0f);
  game.EventStateBits &= ~0x1u;
  delete m;
}

TEST_F(NodeTurnerTest, TheHeadWorksWithoutItsRotatorWhenTheArenaIsShort) {
  // The free space is cut down step by step until the object still fits
  // and its rotator no longer does.
  CMonsE5603* m = nullptr;
  {
    const uint32_t size = sizeof(CMonsE5603);
    ArenaSqueeze squeeze(size + 2048);
    // The search begins at the object's own size and goes in steps of 16, stopping at the first
    // object made without a rotator. A complete one is deleted before the next try, and deleting
    // null, when not even the object fitted, does nothing.
    for (uint32_t k = size; k < squeeze.Window() && m == nullptr; k += 16) {
      squeeze.Narrow(k);
      auto* made = new CMonsE5603();
      if (made != nullptr && made->rotator == nullptr)
        m = made;
      else
        delete made;
    }
  }
  ASSERT_NE(m, nullptr);
  // This object came from new and not from Spawn, so it is given its number and position here. The
  // inner block has ended the squeeze by now.
  Place(*m, 0x67, Vec4{0, 0, 0, 1});
  m->work.activated = 1;
  m->AISetup();
  m->motion.target = leader;
  // With a target set the head would normally be turned, so this Update shows that the missing
  // rotator is tolerated.
  m->Update(1, 1, 1);
  EXPECT_EQ(m->HasEventAttack(), 1);
  delete m;
}

TEST_F(NodeTurnerTest, TheDiggerTriesTheBuriedPointOnceThenEightDirectionsPerHalfUnitUpTo10) {
  auto* m = dynamic_cast<CMonsE0208*>(Spawn(0x1c, Vec4{3, 4, 0, 1}));
  ASSERT_NE(m, nullptr);
  m->work.activated = 1;
  m->AISetup();
  EXPECT_EQ(m->buried.x, 3.0f);
  // With no ground anywhere, every candidate fails.
  m->Think();
  EXPECT_EQ(m->searchRadius, 0.5f);
  EXPECT_EQ(m->searchAngle, 0.0f);
  int32_t ticks = 1;
  int32_t directionsAtHalf = 0;
  // One candidate is tried for each Think. If all 20 radii from 0.5 to 10.0 take nine tries like
  // the first, that is 180 more ticks; the bound of 1000 only keeps a search that does not end
  // from hanging the test.
  while (m->searchRadius <= 10.0f && ticks < 1000) {
    if (m->searchRadius == 0.5f) ++directionsAtHalf;
    m->Think();
    ++ticks;
  }
  EXPECT_EQ(m->searchRadius, 10.5f);
  // Eight directions, the first again at a full turn.
  EXPECT_EQ(directionsAtHalf, 9);
  const float r = m->searchRadius;
  const float a = m->searchAngle;
  // Past radius 10 the search has given up, and further Thinks leave radius and angle alone. An x
  // below -50000 in digPoint means that no point was found.
  for (int32_t i = 0; i < 50; ++i) m->Think();
  EXPECT_EQ(m->searchRadius, r);
  EXPECT_EQ(m->searchAngle, a);
  EXPECT_LT(m->digPoint.x, -50000.0f);
  // Setting up again restarts the search: the next Think tries the buried point and stops at
  // radius 0.5 as before.
  m->AISetup();
  m->Think();
  EXPECT_EQ(m->searchRadius, 0.5f);
}

TEST_F(NodeTurnerTest, TheDigConditionWaitsForTheWorkValueToReachItsThreshold) {
  auto* m = dynamic_cast<CMonsE0208*>(Spawn(0x1c));
  m->AISetup();
  m->digThreshold = 3;
  m->motion.propWordB[0] = 2;
  EXPECT_EQ(m->RuleCondition19(), 0);
  // The value 3 reaches the threshold at time 40, and the deadline becomes 40 + 300 = 340. The
  // threshold may be 2 or 3 afterwards, so both are accepted.
  m->motion.globalTimer = 40.0f;
  m->motion.propWordB[0] = 3;
  EXPECT_EQ(m->RuleCondition19(), 1);
  EXPECT_EQ(m->digDeadline, 340.0f);
  EXPECT_TRUE(m->digThreshold == 2 || m->digThreshold == 3);
  // No dig point: the stance ends and the work value starts again.
  EXPECT_EQ(m->CustomBehaviour1(), 0);
  EXPECT_EQ(m->motion.propWordB[0], 0);
  m->digPoint = Vec4{10, 0, 0, 1};
  // The value was reset when the stance ended, so it is set again to make the second reset
  // visible.
  m->motion.propWordB[0] = 3;
  EXPECT_EQ(m->CustomBehaviour1(), 1);
  EXPECT_EQ(m->thinkState.order.code, 7);
  // 341 is past the deadline of 340, so the stance ends although the dig point has not been
  // reached.
  m->motion.globalTimer = 341.0f;
  EXPECT_EQ(m->CustomBehaviour1(), 0);
  EXPECT_EQ(m->motion.propWordB[0], 0);
}

TEST_F(NodeTurnerTest, TheUpperBodyGoesBackTo0WhenItsSecondAttackEndsOrItDies) {
  struct Row {
    const char* what;
    int32_t anim;
    float hp;
    float target;
  };
  // The first row is the control: while the attack plays on a living monster, the target of 0.5
  // must survive the Update. anim indexes the motions given below, so 1 is ANI_ATK2.
  const Row rows[] = {
      {"still attacking", 1, 100.0f, 0.5f},
      {"the attack ended", 0, 100.0f, 0.0f},
      {"dead in the attack", 1, 0.0f, 0.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto* m = dynamic_cast<CMonsE0209*>(Spawn(0x1d));
    ASSERT_NE(m, nullptr);
    GiveMotions(*m, {"ANI_WAIT", "ANI_ATK2"});
    m->work.activated = 1;
    m->AISetup();
    EXPECT_EQ(m->rotator.z.upper, 1.0471976f);
    EXPECT_EQ(m->rotator.z.speed, 0.0523599f);
    m->rotator.z.target = 0.5f;
    m->layers[0].curAnim = r.anim;
    m->status.hp = r.hp;
    m->Update(1, 1, 1);
    EXPECT_EQ(m->rotator.z.target, r.target);
    delete m;
  }
  auto* m = dynamic_cast<CMonsE0209*>(Spawn(0x1d));
  m->AISetup();
  m->rotator.z.target = 0.5f;
  m->status.hp = 0.0f;
  // The reset must also happen through ProcessDeath alone, with no Update before it.
  m->motion.deathTimer = 3.0f;
  m->ProcessDeath(1);
  EXPECT_EQ(m->rotator.z.target, 0.0f);
  delete m;
}

TEST_F(NodeTurnerTest, TheThirdAttackTiltsTowardTheLeaderAtProcessValue1) {
  struct Row {
    const char* what;
    int32_t anim;
    int32_t process;
    Vec4 leaderAt;
    float target;
  };
  // The start value 0.25 differs from the other results, so the third row proves that the target
  // is left untouched. The tilt of -1.1131 lies beyond the lower limit of -0.5235988: the target
  // is not cut to the limits.
  const Row rows[] = {
      {"in the attack, below and away", 1, 1, {0, -5, 0, 1}, -1.1131f},
      {"the leader on the far side counts as beside", 1, 1, {0, 10, 0, 1}, 0.0f},
      {"before the process value", 1, 0, {0, -5, 0, 1}, 0.25f},
      {"not attacking", 0, 1, {0, -5, 0, 1}, 0.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto* m = dynamic_cast<CMonsE5300*>(Spawn(0x51));
    ASSERT_NE(m, nullptr);
    GiveMotions(*m, {"ANI_WAIT", "ANI_ATK3"});
    m->work.activated = 1;
    m->AISetup();
    EXPECT_EQ(m->rotator.x.lower, -0.5235988f);
    EXPECT_EQ(m->rotator.x.speed, 0.0349066f);
    m->motion.modelScaleV = 1.0f;
    m->motion.yaw = 0.0f;
    m->rotator.x.target = 0.25f;
    m->layers[0].curAnim = r.anim;
    // The label of layer 0 is the process value that the attack waits for.
    m->layers[0].label = r.process;
    leader->SetPos(r.leaderAt.x, r.leaderAt.y, r.leaderAt.z);
    EXPECT_EQ(m->Think(), 1);
    EXPECT_NEAR(m->rotator.x.target, r.target, 1e-3f);
    delete m;
  }
}

TEST_F(NodeTurnerTest, TheDiggerTakesTheFirstCandidateWithFloorBelowItsGroundAndGoesThere) {
  // A ground height over everything at 0; a floor half a unit below it only
  // from x = 2 on.
  CollisionMap map(main.mapRecord);
  map.Add("@WL_ground", FloorFaces(-20.0f, -20.0f, 20.0f, 20.0f, 0.0f));
  map.Add("@CA_floor", FloorFaces(2.0f, -20.0f, 20.0f, 20.0f, -0.5f));
  auto* m = dynamic_cast<CMonsE0208*>(Spawn(0x1c, Vec4{0, 0, -1, 1}));
  ASSERT_NE(m, nullptr);
  m->work.activated = 1;
  m->AISetup();
  int32_t ticks = 0;
  // Candidates start straight ahead on the x axis. At radius 1.5 none reaches x = 2, so the first
  // with floor under it is radius 2 at angle 0, after 1 + 3 * 9 + 1 = 29 Thinks.
  while (m->digPoint.x < -50000.0f && ticks < 400) {
    m->Think();
    ++ticks;
  }
  // R = 0 once, nine tries at each of 0.5, 1.0 and 1.5, then R = 2 ahead.
  EXPECT_EQ(ticks, 29);
  EXPECT_NEAR(m->digPoint.x, 2.0f, 1e-5f);
  EXPECT_NEAR(m->digPoint.y, 0.0f, 1e-5f);
  EXPECT_EQ(m->digPoint.z, -1.0f);

  m->motion.globalTimer = 10.0f;
  // RuleCondition19 is not called here, so the deadline and the work value it relies on are set by
  // hand.
  m->digDeadline = 310.0f;
  m->motion.propWordB[0] = 3;
  EXPECT_EQ(m->CustomBehaviour1(), 1);
  EXPECT_EQ(m->thinkState.order.code, 7);
  EXPECT_NEAR(m->thinkState.order.destination.x, 2.0f, 1e-5f);
  m->SetPos(1.5f, 0.0f, -1.0f);  // within 1.0
  EXPECT_EQ(m->CustomBehaviour1(), 0);
  EXPECT_EQ(m->motion.propWordB[0], 0);
  // Standing below the ground, it is buried here now.
  m->Think();
  EXPECT_EQ(m->buried.x, 1.5f);
}

}  // namespace
