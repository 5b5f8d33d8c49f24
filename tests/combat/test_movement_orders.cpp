// The movement orders of engaged monsters: the chase trail, the end
// conditions, circling, the distance band, turning, going home and roaming.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "combat/think_step.h"
#include "core/math/math_constants.h"
#include "tests/combat/think_fixture.h"

namespace {

// Wraps the difference into -pi..pi, so headings a full turn apart compare as equal: 3.1 against
// -3.1 gives 6.2 - 2 pi, about -0.08.
float AngleDiff(float a, float b) { return std::remainder(a - b, 2.0f * kPi); }

TEST_F(MovementOrderTest, AChaseRecordsTheCornerWhereTheTargetVanishedAndGoesThereFirst) {
  CollisionMap map(main.mapRecord);
  map.Add("@CA_wall", Wall(2.0f, -10.0f, 2.0f, 0.0f));
  leader->SetPos(0.0f, 5.0f, 0.0f);
  auto* m = Engaged(Vec4{0.0f, -5.0f, 0.0f, 1.0f}, 1, 1000);
  ClearChaseTrail(*m, MeasureTarget(*m));
  // The counter is set by hand before each step. The sight check falls on thinkPhase plus a
  // multiple of 30, so check and check + 30 reach it while check + 1 and check + 31 do not.
  const uint32_t check = m->thinkPhase + 30;
  m->thinkState.updateCounter = check;
  m->AIStep(0);
  EXPECT_EQ(m->thinkState.trail.count, 0) << "in sight: no waypoint";

  leader->SetPos(4.0f, -5.0f, 0.0f);  // round the corner
  m->thinkState.updateCounter = check + 1;
  m->AIStep(0);
  EXPECT_EQ(m->thinkState.trail.count, 0) << "only on the 30-update check";
  m->thinkState.updateCounter = check + 30;
  m->AIStep(0);
  ASSERT_EQ(m->thinkState.trail.count, 1);
  EXPECT_EQ(m->thinkState.trail.points[0].y, 5.0f) << "where it was last seen";
  // One past the count on purpose: the slot after the counted waypoints holds the target's own
  // position, which count leaves out.
  EXPECT_EQ(m->thinkState.trail.points[1].x, 4.0f) << "then the live position";
  EXPECT_NEAR(AngleDiff(m->motion.targetYaw, kPi), 0.0f, 1e-4f) << "heads up +y to the corner first";

  // 0.2 short of the corner at (0, 5), which is near enough to drop it. From here the target at
  // (4, -5) lies along (4, -9.8), the vector used for the heading below.
  m->SetPos(0.0f, 4.8f, 0.0f);
  m->thinkState.updateCounter = check + 31;
  m->AIStep(0);
  EXPECT_EQ(m->thinkState.trail.count, 0) << "the reached corner is dropped";
  EXPECT_NEAR(AngleDiff(m->motion.targetYaw, HeadingOf(4.0f, -9.8f)), 0.0f, 1e-4f) << "then the target";
}

TEST_F(MovementOrderTest, AChaseWithAStopDistanceEndsOnTheStepItComesWithin) {
  struct Row {
    float distance;
    bool ends;
  };
  for (const Row& r : {Row{2.9f, true}, Row{3.1f, false}}) {
    SCOPED_TRACE(r.distance);
    // The leader stands at y 10, so 2.9 puts the monster at y 7.1, inside the stop distance of 3
    // in p[0], and 3.1 puts it at y 6.9, just outside.
    auto* m = Engaged(Vec4{0.0f, 10.0f - r.distance, 0.0f, 1.0f}, 1);
    m->thinkState.order.p[0] = 3.0f;
    // Set away from the 1.0 that the end of the order restores, so that a missing reset would
    // show.
    m->motion.maxSpeed = 2.0f;
    m->AIStep(0);
    EXPECT_EQ(m->thinkState.order.code, r.ends ? 0 : 1);
    EXPECT_EQ(m->thinkState.order.p[0], r.ends ? 0.0f : 3.0f);
    EXPECT_EQ(m->motion.maxSpeed, r.ends ? 1.0f : 2.0f);
    // Checked for both rows: the step that ends a chase still steers and plays its run, unlike the
    // standing and turning orders in the next test, which skip locomotion when they end.
    EXPECT_NEAR(m->motion.moveVector.y, 1.0f, 1e-4f) << "still steered toward the target";
    EXPECT_EQ(m->motions, std::vector<std::string>{"#4"}) << "runs";
  }
}

TEST_F(MovementOrderTest, OrdersThatEndTheStepSkipThatTicksLocomotion) {
  struct Row {
    const char* what;
    int32_t code;
    uint32_t timer;
    float facingHeading;  // the yaw is pi
    int32_t codeAfter;
    bool animated;
  };
  // The standing rows differ in the timer alone: 0 ends the order, 5 lets it go on. The turning
  // rows have 50 left, so the angle decides there: 0.01 rad is about 0.57 degrees and counts as
  // facing.
  const Row rows[] = {
      {"standing runs out", 2, 0, 0.0f, 0, false},
      {"standing", 2, 5, 0.0f, 2, true},
      {"turning when already facing", 9, 50, kFacingUpY, 0, false},
      {"turning within a degree", 9, 50, kFacingUpY + 0.01f, 0, false},
      {"turning", 9, 50, 1.0f, 9, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto* m = Engaged(Vec4{0.0f, 0.0f, 0.0f, 1.0f}, r.code, r.timer);
    m->thinkState.order.facingHeading = r.facingHeading;
    m->AIStep(0);
    EXPECT_EQ(m->thinkState.order.code, r.codeAfter);
    // The recorded motions show whether locomotion ran: an order that ended leaves the list empty,
    // one that goes on has played something.
    EXPECT_EQ(!m->motions.empty(), r.animated);
    EXPECT_EQ(m->motion.locomotion & kLocoMove, 0u);
  }
}

TEST_F(MovementOrderTest, CirclingAdvancesTwentyDegreesPerReachedPoint) {
  leader->SetPos(0.0f, 0.0f, 0.0f);
  for (float direction : {1.0f, -1.0f}) {
    SCOPED_TRACE(direction);
    auto* m = Engaged(Vec4{5.0f, 0.0f, 0.0f, 1.0f}, 10);
    m->thinkState.order.p[2] = direction;
    // Two steps per point. The first sets a destination 20 degrees further round the leader; the
    // monster is then put on it, and the second finds it reached and returns subState to 0, which
    // lets the next pass choose again. From (5, 0) with direction 1 the points lie at 20, 40 and
    // 60 degrees, with -1 at the same angles below zero.
    for (int32_t point = 1; point <= 3; ++point) {
      m->AIStep(0);
      const Vec4 d = m->thinkState.order.destination;
      EXPECT_NEAR(std::atan2(d.y, d.x) * 180.0f / kPi, direction * 20.0f * static_cast<float>(point), 1e-3f);
      EXPECT_NEAR(std::hypot(d.x, d.y), 5.0f, 1e-4f) << "at the distance it had";
      m->SetPosV(&d);
      m->AIStep(0);
      EXPECT_EQ(m->thinkState.order.subState, 0) << "reached";
    }
  }
}

TEST_F(MovementOrderTest, TheDistanceBandBacksOffApproachesOrKeepsItsDestination) {
  leader->SetPos(0.0f, 0.0f, 0.0f);
  struct Row {
    float distance;
    float destX, destY;
    float maxSpeed, turnSpeed;
  };
  const Row rows[] = {
      {4.4f, 8.8f, 0.0f, 0.3f, 0.05f},  // mirrored through itself
      {4.6f, 9.0f, 9.0f, 0.7f, 0.2f},   // inside the band: unchanged
      {5.4f, 9.0f, 9.0f, 0.7f, 0.2f},
      {5.6f, 0.0f, 0.0f, 1.0f, 0.2f},  // to the target at base speeds
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.distance);
    auto* m = Engaged(Vec4{r.distance, 0.0f, 0.0f, 1.0f}, 11);
    MovementOrder& o = m->thinkState.order;
    // p[0] is the wanted distance and p[1] the tolerance, so the band runs from 4.5 to 5.5. p[2]
    // and p[3] are the move and turn speeds used while backing off. At 4.4 the destination is the
    // monster's place mirrored away from the target, 2 x 4.4 = 8.8; at 5.6 it is the target
    // itself.
    o.p[0] = 5.0f;
    o.p[1] = 0.5f;
    o.p[2] = 0.3f;
    o.p[3] = 0.05f;
    // This destination and the 0.7 below match neither the retreat nor the approach, so finding
    // them unchanged proves that the band left them alone.
    o.destination = Vec4{9.0f, 9.0f, 0.0f, 1.0f};
    m->motion.maxSpeed = 0.7f;
    m->AIStep(0);
    EXPECT_NEAR(o.destination.x, r.destX, 1e-4f);
    EXPECT_NEAR(o.destination.y, r.destY, 1e-4f);
    EXPECT_EQ(m->motion.maxSpeed, r.maxSpeed);
    EXPECT_EQ(m->motion.turnSpeed, r.turnSpeed);
  }
}

TEST_F(MovementOrderTest, ReturningHomeHeadsHomeAndGivesUpThere) {
  auto* m = Engaged(Vec4{10.0f, 0.0f, 0.0f, 1.0f}, 5, 0);
  m->homePoint = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
  m->AIStep(0);
  // A reference into the monster, so the timers written through o further down are what the next
  // AIStep reads.
  MovementOrder& o = m->thinkState.order;
  EXPECT_EQ(o.code, 6);
  // Not home's own x, which is 0, but home's x less the monster's: 0 - 10 = -10.
  EXPECT_EQ(o.destination.x, -10.0f);
  // The timer may be anything from 30 to 59, so the test checks the range and then writes its own
  // values to control when the order runs out.
  EXPECT_GE(o.timer, 30u);
  EXPECT_LE(o.timer, 59u);
  EXPECT_EQ(m->motion.maxSpeed, 1.5f);
  EXPECT_EQ(m->motion.locomotion, kLocoRun | kLocoMove);
  // The step that turns order 5 into 6 already sets the run and move bits but plays no motion.
  EXPECT_TRUE(m->motions.empty());

  o.timer = 10;
  m->AIStep(0);
  EXPECT_NEAR(AngleDiff(m->motion.targetYaw, HeadingOf(-10.0f, 0.0f)), 0.0f, 1e-5f) << "steered home";
  EXPECT_LT(m->motion.moveVector.x, 0.0f);
  EXPECT_EQ(m->thinkState.alertState, kAlertEngaged);

  // At home with the timer run out, the order ends and the speed drops from 1.5 to 1.0. Giving up
  // lasts one step: the next one goes idle.
  m->SetPos(0.0f, 0.0f, 0.0f);
  o.timer = 0;
  m->AIStep(0);
  EXPECT_EQ(m->thinkState.alertState, kAlertGiveUp);
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(m->motion.maxSpeed, 1.0f);
  m->AIStep(0);
  EXPECT_EQ(m->thinkState.alertState, kAlertIdle);
}

TEST_F(MovementOrderTest, RoamingTurnsAwayFromAWallAhead) {
  for (bool wall : {true, false}) {
    SCOPED_TRACE(wall);
    CollisionMap map(main.mapRecord);
    if (wall) map.Add("@CA_wall", Wall(-10.0f, 4.0f, 10.0f, 4.0f));
    auto* m = Engaged(Vec4{0.0f, 0.0f, 0.0f, 1.0f}, 12);
    m->motion.activityLevel = 1.0f;
    m->motion.targetYaw = kFacingUpY;
    m->AIStep(0);
    // Either sign is accepted, so the expected yaw is built from the rate the monster chose: with
    // the wall ahead it turns by 0.2 to that side, without it the yaw stays.
    const float rate = m->thinkState.order.turnRate;
    EXPECT_EQ(std::fabs(rate), 1.0f);
    EXPECT_NEAR(AngleDiff(m->motion.targetYaw, kFacingUpY), wall ? 0.2f * rate : 0.0f, 1e-5f);
  }
}

TEST_F(MovementOrderTest, AReappearanceWithNoTimeLeftFadesInAtOnce) {
  struct Row {
    uint32_t timer;
    float rate;
    int32_t codeAfter;
  };
  // The alpha step is one over the timer: 4 ticks give 0.25 and the order goes on. With 0 there is
  // nothing to divide by, so the whole fade is one step of 1.0 and the order ends. The monster is
  // at its destination after this step in both rows.
  for (const Row& r : {Row{0, 1.0f, 0}, Row{4, 0.25f, 8}}) {
    SCOPED_TRACE(r.timer);
    auto* m = Engaged(Vec4{0.0f, 0.0f, 0.0f, 1.0f}, 8, r.timer);
    m->thinkState.order.destination = Vec4{3.0f, 4.0f, 0.0f, 1.0f};
    m->motion.easedValue = 0.0f;
    m->AIStep(0);
    EXPECT_EQ(m->motion.position.x, 3.0f);
    EXPECT_EQ(m->motion.alphaTarget, 1.0f);
    EXPECT_EQ(m->motion.alphaStep, r.rate);
    EXPECT_EQ(m->thinkState.order.code, r.codeAfter);
  }
}

TEST_F(MovementOrderTest, GoingToAPointEndsWithinItsReachAndSlowsDownOnArrival) {
  struct Row {
    const char* what;
    float distance;  // to the point straight ahead along +y
    float p0;
    float currentSpeed;
    int32_t codeAfter;
    float maxSpeed;
    uint32_t timer;
  };
  const Row rows[] = {
      {"within P0 + 0.75", 1.7f, 1.0f, 0.0f, 0, 1.0f, 100},
      {"on the way", 3.0f, 1.0f, 0.0f, 7, 1.0f, 100},
      // 0.15 x 1 x 70 = 10.5 > 9: the speed falls to 9 / 0.15 and one tick is left.
      {"arriving fast", 3.0f, 1.0f, 70.0f, 7, 60.0f, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto* m = Engaged(Vec4{0.0f, 0.0f, 0.0f, 1.0f}, 7);
    // The reach is p[0] + 0.75 = 1.75, so a point 1.7 away counts as arrived and one 3.0 away does
    // not.
    m->thinkState.order.p[0] = r.p0;
    m->thinkState.order.destination = Vec4{0.0f, r.distance, 0.0f, 1.0f};
    m->motion.currentSpeed = r.currentSpeed;
    m->AIStep(0);
    EXPECT_EQ(m->thinkState.order.code, r.codeAfter);
    EXPECT_NEAR(m->motion.maxSpeed, r.maxSpeed, 1e-3f);
    EXPECT_EQ(m->thinkState.order.timer, r.timer);
    EXPECT_EQ(m->motions.empty(), r.codeAfter == 0) << "an arrival ends the step";
  }
}

TEST_F(MovementOrderTest, TheFacingFollowsItsModeAndItsTimerReleasesIt) {
  // The leader stands along +y (heading pi); the monster faces -y (yaw 0).
  struct Row {
    const char* what;
    FacingMode mode;
    uint32_t timer;
    float pendingAfter;
    float yawAfter;
    FacingMode modeAfter;
    uint32_t timerAfter;
  };
  const float turn = 0.2f;  // one tick at turn speed 0.2
  // The pending yaw starts at 0.5. Free mode sets it to the yaw, 0; hold keeps it; the target at
  // heading pi pulls it up to 0.7 and the facing direction at heading 0 down to 0.3. A timer at 0
  // frees the mode and restarts at 30. Release copies the pending yaw into the yaw for hold and
  // target, but not for the facing direction. 999999 is not counted down.
  const Row rows[] = {
      {"free", kFacingFree, 5, 0.0f, 0.0f, kFacingFree, 4},
      {"held", kFacingHold, 5, 0.5f, 0.0f, kFacingHold, 4},
      {"toward the target", kFacingTarget, 5, 0.5f + turn, 0.0f, kFacingTarget, 4},
      {"toward the target, released", kFacingTarget, 0, 0.5f + turn, 0.5f + turn, kFacingFree, 30},
      {"held, released", kFacingHold, 0, 0.5f, 0.5f, kFacingFree, 30},
      {"held by a hook", kFacingHold, 999999, 0.5f, 0.0f, kFacingHold, 999999},
      {"toward the facing direction", kFacingPoint, 5, 0.5f - turn, 0.0f, kFacingPoint, 4},
      {"toward the facing direction, released", kFacingPoint, 0, 0.5f - turn, 0.0f, kFacingFree, 30},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto* m = Engaged(Vec4{0.0f, 0.0f, 0.0f, 1.0f}, 0);
    m->motion.yaw = 0.0f;
    m->motion.savedYaw = 0.5f;
    m->thinkState.facingMode = r.mode;
    m->thinkState.facingTimer = r.timer;
    // Opposite to the leader, so the sign of the turn tells which of the two the mode followed.
    m->facingDirection = Vec4::Vec4XYZ(0.0f, -1.0f, 0.0f);  // heading 0, away from the leader
    m->AIStep(0);
    EXPECT_EQ(m->motion.savedYawSet, 1);
    EXPECT_NEAR(m->motion.savedYaw, r.pendingAfter, 1e-5f);
    EXPECT_NEAR(m->motion.yaw, r.yawAfter, 1e-5f);
    EXPECT_EQ(m->thinkState.facingMode, r.modeAfter);
    EXPECT_EQ(m->thinkState.facingTimer, r.timerAfter);
  }
}

// A monster whose second custom behaviour holds while `holds` is set.
struct Hooked : Recorded<CMonster> {
  // A nonzero result means that the behaviour is still running and keeps its hook.
  int CustomBehaviour2() override {
    ++calls;
    return holds;
  }
  int32_t holds = 0;
  int32_t calls = 0;
};

TEST_F(MovementOrderTest, ACustomBehaviourHoldsTheTimersWhileItRuns) {
  for (int32_t holds : {1, 0}) {
    SCOPED_TRACE(holds);
    auto* m = new Hooked();
    m->Init();
    m->kind = 4;
    m->status.hp = 100.0f;
    m->motion.blindAngle = 4.0f;
    m->motion.loseSightDistance = 1000.0f;
    m->thinkState.alertState = kAlertEngaged;
    // Selects CustomBehaviour2, as the call count below confirms. While it holds, the selector
    // stays and the order timer becomes 999999, the value at which the facing timer stands still
    // in the test above; once it returns 0, both are cleared.
    m->thinkState.hookSelector = 2;
    m->thinkState.order.timer = 50;
    m->thinkState.facingTimer = 50;
    m->holds = holds;
    m->AIStep(0);
    EXPECT_EQ(m->calls, 1);
    EXPECT_EQ(m->thinkState.order.timer, holds != 0 ? 999999u : 0u);
    EXPECT_EQ(m->thinkState.hookSelector, holds != 0 ? 2 : 0);
  }
}

TEST_F(MovementOrderTest, SkippedCharactersOnlyShowTheirBalloons) {
  struct Row {
    const char* what;
    uint32_t kind;
    bool controlled;
  };
  for (const Row& r : {Row{"kind bit 8", 4 | 8, false}, Row{"the controlled character", 4, true}}) {
    SCOPED_TRACE(r.what);
    // Standing with no time left would end in one step, so a code still at 2 shows that the order
    // was never looked at.
    auto* m = Engaged(Vec4{0.0f, 0.0f, 0.0f, 1.0f}, 2, 0);
    m->kind = r.kind;
    if (r.controlled) game.ControlledCharacter = m;
    m->AIStep(0);
    EXPECT_EQ(m->thinkState.order.code, 2) << "no order carried out";
    EXPECT_TRUE(m->motions.empty());
    // The controlled character is game state that outlives the pass, so the leader is put back.
    game.ControlledCharacter = leader;
  }
}

TEST_F(MovementOrderTest, BackingAwayHeadsFromTheTargetUntilFarEnough) {
  // The leader stands 10 along +y: away is along -y (heading 0).
  struct Row {
    float p0;
    int32_t codeAfter;
  };
  // The distance is 10: past 9 the order ends, short of 12 it goes on, and a p[0] of 0 sets no
  // limit. The heading and the move bit are checked in the ending row too.
  for (const Row& r : {Row{0.0f, 4}, Row{12.0f, 4}, Row{9.0f, 0}}) {
    SCOPED_TRACE(r.p0);
    auto* m = Engaged(Vec4{0.0f, 0.0f, 0.0f, 1.0f}, 4);
    m->thinkState.order.p[0] = r.p0;
    m->AIStep(0);
    EXPECT_NEAR(AngleDiff(m->motion.targetYaw, 0.0f), 0.0f, 1e-5f);
    EXPECT_EQ(m->thinkState.order.code, r.codeAfter);
    EXPECT_EQ(m->motion.locomotion & (kLocoMove | kLocoTurn), kLocoMove);
    EXPECT_EQ(m->thinkState.trail.count, 0);
  }
}

TEST_F(MovementOrderTest, FacingTheTargetTurnsOnTheSpotAndAChantDoneEngagesWithoutAnOrder) {
  auto* m = Engaged(Vec4{0.0f, 0.0f, 0.0f, 1.0f}, 3);
  m->motion.yaw = 0.0f;
  m->AIStep(0);
  EXPECT_NEAR(AngleDiff(m->motion.targetYaw, kPi), 0.0f, 1e-5f);
  EXPECT_EQ(m->motion.locomotion & (kLocoMove | kLocoTurn), kLocoTurn);
  EXPECT_EQ(m->thinkState.order.code, 3);

  // The same monster still carries order 3, so the code of 0 below shows that leaving the chant
  // clears the order and does not resume it.
  m->thinkState.alertState = kAlertChantDone;
  m->AIStep(0);
  EXPECT_EQ(m->thinkState.alertState, kAlertEngaged);
  EXPECT_EQ(m->thinkState.order.code, 0);
  EXPECT_EQ(m->thinkState.order.timer, 0u);
}

}  // namespace
