/*
 * Drives the joint solver one node at a time and checks the poses it writes and the state it keeps
 * in the IK record. Attribute bits on the node choose the mode: two-bone reach, aim, rest capture,
 * swinging chain or look. The first solve of a new record captures the rest pose and sets the
 * state to 1, and later solves start from that rest. In the arm, the upper joint is solved before
 * the lower one, which needs its new matrix. The swinging particle moves in a separate step,
 * SwingPostStep, and the solver then turns the joint toward it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/math/matrix.h"
#include "model/ik.h"
#include "tests/model/model_fixture.h"

namespace {

// The most a swinging joint turns in one solve, 15 degrees. The spring test also expects it as the
// fall of a particle in one step.
constexpr float kSwingLimit = 0.2617994f;  // pi / 12
constexpr float kFastSwingLimit = 0.1121997f;  // pi / 28

class IkTest : public ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    identity_.SetIdentity();
  }

  static ModelNode* Joint(ModelNode* parent, const char* name, float x, float y, float z, uint32_t attr = 0) {
    ModelNode* node = Add(parent, name);
    MatTranslation(node->m_local, x, y, z);
    node->m_attr = attr;
    return node;
  }
  // Gives a joint its record before its first solve. A look joint makes its own, and a reach makes
  // the one of its lower joint.
  static IkRecord* Record(ModelNode* node) {
    CreateIkRecord(node);
    return node->m_ik;
  }
  static Vec4 Position(const Mat44& m) { return {m.m[12], m.m[13], m.m[14], 0.0f}; }
  // Where the child stands when the joint's parent is at parentWorld.
  static Vec4 ChildWorld(const ModelNode* joint, const ModelNode* child, const Mat44& parentWorld) {
    Mat44 w, c;
    // Local times parent gives world, first for the joint and then for the child. Working from the
    // local matrices shows a pose that was just solved, without relying on the stored m_world.
    joint->m_local.Mul(w, parentWorld);
    child->m_local.Mul(c, w);
    return Position(c);
  }
  static Vec4 Unit(Vec4 v) {
    v.Normalize3();
    return v;
  }

  struct Arm {
    ModelNode* upper;
    ModelNode* lower;
    ModelNode* hand;
    IkRecord* record;
  };
  // A two-bone arm along X (upper bone 2, lower bone as given) at the
  // origin, both joints' rests captured.
  Arm Reach(float lowerLength) {
    ModelNode* root = NewModel("root");
    Arm arm;
    arm.upper = Joint(root, "upper", 0, 0, 0, kAttrIkTwoBone);
    arm.lower = Joint(arm.upper, "lower", 2, 0, 0);
    arm.hand = Joint(arm.lower, "hand", lowerLength, 0, 0);
    arm.record = Record(arm.upper);
    // The upper joint goes first: its capture turns the lower joint into an aim joint and gives it
    // the record that the second call uses.
    SolveNodeIk(arm.upper, &identity_, 0.0f);
    SolveNodeIk(arm.lower, &arm.upper->m_local, 0.0f);
    return arm;
  }

  Mat44 identity_;
};

TEST_F(IkTest, TwoBoneReachCapturesFirstThenPointsAnArmStraightAtAGoalOutOfReach) {
  const Arm arm = Reach(2.0f);
  ModelNode* upper = arm.upper;
  ModelNode* lower = arm.lower;
  IkRecord* r = arm.record;
  EXPECT_EQ(r->state, 1);
  // In this mode angles holds the two bone lengths and no angles.
  EXPECT_EQ(r->angles.x, 2.0f) << "upper length";
  EXPECT_EQ(r->angles.y, 2.0f) << "lower length";
  EXPECT_TRUE(Near3(r->goal, {100, 100, 100, 0}, 0.0f));
  EXPECT_NE(lower->m_attr & kAttrIkAim, 0u) << "the lower joint becomes an aim joint";
  ASSERT_NE(lower->m_ik, nullptr);
  EXPECT_EQ(lower->m_ik->state, 1);
  EXPECT_NE(arm.hand->m_attr & kAttrIkRestCapture, 0u);
  for (IkRecord* record : {r, lower->m_ik}) {
    // 3.2 is more than pi, so no joint limit cuts a turn short here.
    record->minAngle = {-3.2f, -3.2f, -3.2f, 0};
    record->maxAngle = {3.2f, 3.2f, 3.2f, 0};
  }

  // The goals are 11.2, 8.8 and 8.5 away, all beyond the arm's full length of 4.
  for (const Vec4 goal : {Vec4{10, 4, 3, 0}, Vec4{-3, 8, -2, 0}, Vec4{6, -6, 0, 0}}) {
    r->goal = goal;
    SolveNodeIk(upper, &identity_, 0.0f);
    const Vec4 elbow = ChildWorld(upper, lower, identity_);
    EXPECT_TRUE(Near3(Unit(elbow), Unit(goal), 1e-4f)) << "the upper bone points at the goal";
    // The lower joint must be solved against the upper joint's new world matrix, or it would aim
    // from where the elbow used to be.
    Mat44 upper_world;
    upper->m_local.Mul(upper_world, identity_);
    SolveNodeIk(lower, &upper_world, 0.0f);
    const Vec4 tip = ChildWorld(lower, arm.hand, upper_world);
    EXPECT_TRUE(Near3(Unit(tip.Sub(elbow)), Unit(goal), 1e-4f)) << "and so does the lower one: the arm is straight";
  }
}

TEST_F(IkTest, TheElbowStaysOnTheSideWhereTheChildAlreadyIs) {
  const Arm arm = Reach(2.0f);
  ModelNode* upper = arm.upper;
  ModelNode* lower = arm.lower;
  IkRecord* r = arm.record;
  // Both circle meetings of a reach of 2 + 2 to a goal 3 away lie at
  // (1.5, +-1.3229, 0).
  r->goal = {3, 0, 0, 0};
  // The elbow is half way along x and sqrt(4 - 2.25) = 1.3229 off the line. The third value goes
  // back to the first side, to show that the choice follows the child's present position and not
  // an earlier solve.
  for (const float side : {1.0f, -1.0f, 1.0f}) {
    // Just the child's world position is moved, as that is where the solver reads the side from;
    // its local offset keeps the bone length.
    MatTranslation(lower->m_world, 1.0f, side * 1.0f, 0.0f);
    SolveNodeIk(upper, &identity_, 0.0f);
    EXPECT_TRUE(Near3(ChildWorld(upper, lower, identity_), {1.5f, side * 1.3228757f, 0, 0}, 1e-4f)) << side;
  }
}

TEST_F(IkTest, AReachWithNoRealElbowGoesStraightForTheGoal) {
  const Arm arm = Reach(3.0f);
  ModelNode* upper = arm.upper;
  ModelNode* lower = arm.lower;
  IkRecord* r = arm.record;
  // Straight above the joint (no horizontal distance) and nearer than the
  // two bones' difference of 1 (no circle meeting): no elbow, never a NaN.
  for (const Vec4 goal : {Vec4{0, 0, 3, 0}, Vec4{0.5f, 0.3f, 0, 0}}) {
    r->goal = goal;
    SolveNodeIk(upper, &identity_, 0.0f);
    const Vec4 elbow = ChildWorld(upper, lower, identity_);
    for (float v : {elbow.x, elbow.y, elbow.z}) EXPECT_TRUE(std::isfinite(v));
    // The second goal, 0.58 away, has a known answer. For the first one the test asks for finite
    // numbers and nothing more.
    if (goal.x != 0.0f) {
      EXPECT_TRUE(Near3(Unit(elbow), Unit(goal), 1e-4f));
    }
  }
}

TEST_F(IkTest, AnAimJointWithZeroLimitsKeepsItsRest) {
  ModelNode* root = NewModel("root");
  ModelNode* upper = Joint(root, "upper", 0, 0, 0);
  ModelNode* aim = Joint(upper, "aim", 1, 0, 0, kAttrIkAim);
  ModelNode* tip = Joint(aim, "tip", 2, 0, 0);
  // An aim joint takes its goal from its parent's record. This one lies far off the rest
  // direction, so the zero limits are what holds the joint.
  Record(upper)->goal = {-4, 7, 2, 0};
  // A rest with a rotation tells keeping the rest apart from falling back to identity.
  MatRotationZ(aim->m_local, 0.3f).SetTranslation({1, 0, 0, 0});
  const Mat44 rest = aim->m_local;
  IkRecord* r = Record(aim);
  r->minAngle = {};
  r->maxAngle = {};
  SolveNodeIk(aim, &identity_, 0.0f);
  EXPECT_NE(tip->m_attr & kAttrIkRestCapture, 0u);
  EXPECT_NE(tip->m_ik, nullptr);
  for (int frame = 0; frame < 3; ++frame) SolveNodeIk(aim, &identity_, 0.0f);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(aim->m_local.m[i], rest.m[i]) << i;
}

TEST_F(IkTest, ARestCaptureKeepsOnlyTheTranslation) {
  ModelNode* root = NewModel("root");
  ModelNode* node = Joint(root, "node", 0, 0, 0, kAttrIkRestCapture);
  MatRotationX(node->m_local, 0.7f).SetTranslation({1, 2, 3, 0});
  const Mat44 before = node->m_local;
  IkRecord* r = Record(node);
  SolveNodeIk(node, &identity_, 0.0f);
  EXPECT_EQ(r->state, 1);
  // The record keeps the full matrix with its rotation, while the node's own matrix is cut down to
  // the translation.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(r->rest.m[i], before.m[i]);
  Mat44 expected;
  MatTranslation(expected, 1, 2, 3);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(node->m_local.m[i], expected.m[i]);
  // With the rotation put back, a second capture would show: m[5] would go from cos 0.7 = 0.765 to
  // 1.
  node->m_local = before;
  SolveNodeIk(node, &identity_, 0.0f);
  EXPECT_EQ(node->m_local.m[5], before.m[5]) << "nothing in later frames";
}

class SwingTest : public IkTest {
protected:
  // A joint at the origin with a child 2 along Y, its rest captured and its
  // particle at the child.
  void SetUp() override {
    IkTest::SetUp();
    ModelNode* root = NewModel("root");
    // The no-gravity bit keeps the fall out of the results; the spring test clears it where it
    // wants the fall.
    joint_ = Joint(root, "joint", 0, 0, 0, kAttrChained | kAttrSpringNoGravity);
    child_ = Joint(joint_, "child", 0, 2, 0);
    r_ = Record(joint_);
    SolveNodeIk(joint_, &identity_, 0.0f);
    ASSERT_EQ(r_->state, 1);
    // The particle is what the joint turns toward. Placed at the child, it leaves the joint
    // nothing to do.
    r_->particle = {0, 2, 0, 0};
  }

  ModelNode* joint_ = nullptr;
  ModelNode* child_ = nullptr;
  IkRecord* r_ = nullptr;
};

TEST_F(SwingTest, AtRestThePoseStays) {
  const Mat44 rest = joint_->m_local;
  EXPECT_EQ(SolveNodeIk(joint_, &identity_, 0.0f), 0);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(joint_->m_local.m[i], rest.m[i], 1e-6f) << i;
}

TEST_F(SwingTest, AfterTheParentTurnsTheJointFollowsByAtMostItsLimitAndTheAnglesHalve) {
  // The parent turns a quarter turn: the particle is left behind.
  Mat44 turned;
  // The child is now 90 degrees away from the particle, far more than one solve can make up, so
  // each solve below takes its full step.
  MatRotationZ(turned, 1.5707964f);
  r_->angles.z = 0.8f;
  r_->angles.w = 1.0f;
  float previous = 0.0f;
  // Each solve halves the stored angle and then adds one swing limit: 0 + 1 = 1, 0.5 + 1 = 1.5,
  // 0.75 + 1 = 1.75. Under a steady pull the angle therefore nears twice the limit and goes no
  // further.
  for (const float expected : {1.0f, 1.5f, 1.75f}) {
    SolveNodeIk(joint_, &turned, 0.0f);
    EXPECT_NEAR(std::fabs(r_->angles.x), expected * kSwingLimit, 1e-6f);
    EXPECT_LE(std::fabs(r_->angles.x - previous), kSwingLimit + 1e-6f);
    previous = r_->angles.x;
  }
  EXPECT_EQ(r_->angles.z, 0.1f) << "every component halves each solve";
  EXPECT_EQ(r_->angles.w, 0.125f);
  // It turns toward the particle it left behind.
  Mat44 unmoved;
  child_->m_local.Mul(unmoved, turned);
  EXPECT_LT(ChildWorld(joint_, child_, turned).DistSq3(r_->particle), Position(unmoved).DistSq3(r_->particle));

  joint_->m_attr |= kAttrSpringFast;
  // Cleared so that halving adds nothing and the result is one bare step.
  r_->angles = {};
  SolveNodeIk(joint_, &turned, 0.0f);
  EXPECT_NEAR(std::fabs(r_->angles.x), kFastSwingLimit, 1e-6f) << "pi/28 with the fast constants";
}

TEST_F(SwingTest, AColliderPushesTheParticleOutAndCapsTheRestarts) {
  ModelNode* ball = Joint(NewModel("other"), "ball", 0, 0, 0);
  IkRecord* b = Record(ball);
  // The state is set by hand in place of a capture solve, as the ball itself is not solved here.
  b->state = 1;
  b->goal = {0, 1.5f, 0, 0};  // the sphere's centre
  ball->m_bsphere.w = 2.0f;   // counts with half its radius: 1.0 > 0.5 from the child
  r_->colliders[0] = ball;
  r_->colliderCount = 1;
  EXPECT_EQ(SolveNodeIk(joint_, &identity_, 0.0f), 1);
  // The first solve left the child where it was; the push goes 2 out from
  // the centre through the child.
  const Vec4 tip = ChildWorld(joint_, child_, identity_);
  EXPECT_TRUE(Near3(tip, {0, 2, 0, 0}, 1e-5f));
  // From the centre at y = 1.5 to the child at y = 2 the direction is straight up, and the
  // particle ends 2 beyond the child, at y = 4.
  EXPECT_TRUE(Near3(r_->particle, {0, 4, 0, 0}, 1e-5f));

  // Two colliders that always hold the child, and whose pushes land far to
  // the side: the first solve finds the particle at the child and stays,
  // each restart turns by the whole limit, and only four restarts follow.
  ModelNode* wide = Joint(NewModel("wide"), "wide", 0, 0, 0);
  IkRecord* w = Record(wide);
  w->state = 1;
  w->goal = {0, 2, 0, 0};
  w->angles = {-400, 0, 0, 0};
  // Half of 1000 is 500, while the child stays on a circle of radius 2 round the joint, so no turn
  // can bring it out.
  wide->m_bsphere.w = 1000.0f;
  r_->colliders[0] = wide;
  r_->colliders[1] = wide;
  r_->colliderCount = 2;
  // Four steps make 1.047, more than the default limit of 45 degrees (0.785). Without the wider
  // range the clamp would hide the number of restarts.
  r_->minAngle.x = -3.0f;
  r_->maxAngle.x = 3.0f;
  r_->angles = {};
  r_->particle = {0, 2, 0, 0};
  EXPECT_EQ(SolveNodeIk(joint_, &identity_, 0.0f), 1);
  // Restarts do not halve the angle again; if they did, four of them would reach 1.875 limits and
  // not 4.
  EXPECT_NEAR(std::fabs(r_->angles.x), 4 * kSwingLimit, 1e-5f);

  r_->colliderCount = 0;
  ball->m_ik->state = 0;
  EXPECT_EQ(SolveNodeIk(joint_, &identity_, 0.0f), 0) << "no list, no collisions";
}

TEST_F(SwingTest, DivergedAnglesAreNotStoredBack) {
  // Opened wide, so that the clamp does not pull the large angles back first.
  r_->minAngle = {-1e6f, -1e6f, -1e6f, 0};
  r_->maxAngle = {1e6f, 1e6f, 1e6f, 0};
  r_->angles = {20001.0f, -30000.0f, 0, 0};
  SolveNodeIk(joint_, &identity_, 0.0f);
  EXPECT_EQ(r_->angles.x, 10000.5f) << "halved, then the solve's result was not kept";
  EXPECT_EQ(r_->angles.y, -15000.0f);
  // Halves to 9999, where the result is still stored. The start above halved to 10000.5 and
  // -15000, and its result was dropped.
  r_->angles = {19998.0f, 0, 0, 0};
  SolveNodeIk(joint_, &identity_, 0.0f);
  EXPECT_NEAR(r_->angles.x, 9999.0f, kSwingLimit + 0.01f) << "below the bound it is kept";
}

TEST_F(SwingTest, ThePostStepIsADampedSpringThatFalls) {
  r_->particle = {0, 0, 0, 0};
  r_->pull = 0.5f;
  r_->gain = 0.25f;
  r_->damping = 0.8f;
  // The spring pulls the particle toward the child's stored world position, so that is set
  // directly.
  MatTranslation(child_->m_world, 0, 2, 0);
  SwingPostStep(joint_, false);
  // Half the way (pull), then a quarter of the remaining gap into the
  // velocity (gain), then damped by 0.8.
  EXPECT_TRUE(Near3(r_->particle, {0, 1, 0, 0}, 1e-6f));
  // For a swinging joint goal is the particle's velocity. The gap of 2 shrinks to 1, a quarter of
  // that is 0.25, and damping leaves 0.2.
  EXPECT_TRUE(Near3(r_->goal, {0, 0.2f, 0, 0}, 1e-6f));
  // Tells the two sets of constants apart: the record's own 0.9 would leave 1.8 of a velocity of
  // 2, the fast 0.95 leaves 1.9.
  r_->damping = 0.9f;
  joint_->m_attr &= ~kAttrSpringNoGravity;
  // At the child the gap is zero, so pull and gain add nothing and the velocity and the fall are
  // seen alone.
  r_->particle = {0, 2, 0, 0};
  r_->goal = {2, 0, 0, 0};
  SwingPostStep(joint_, true);
  // A velocity above sqrt(2) moves the particle; the fast constants damp by
  // 0.95 and drop 0.025.
  EXPECT_TRUE(Near3(r_->particle, {2, 2, -0.025f, 0}, 1e-6f));
  EXPECT_TRUE(Near3(r_->goal, {1.9f, 0, 0, 0}, 1e-6f));
  r_->particle = {0, 2, 0, 0};
  r_->goal = {};
  SwingPostStep(joint_, false);
  EXPECT_TRUE(Near3(r_->particle, {0, 2, -kSwingLimit, 0}, 1e-6f)) << "at the child it only falls, by the swing limit";
}

TEST_F(IkTest, ALookJointReturnsToRestAcceleratingUpToItsTopSpeed) {
  ModelNode* root = NewModel("root");
  ModelNode* head = Joint(root, "head", 0, 0, 1, kAttrIkLook);
  MatRotationZ(head->m_local, 0.2f).SetTranslation({0, 0, 1, 0});
  const Mat44 rest = head->m_local;
  SolveNodeIk(head, &identity_, 0.0f);
  IkRecord* r = head->m_ik;
  ASSERT_NE(r, nullptr) << "the look mode makes its record";
  EXPECT_EQ(r->state, 1);

  // The return starts from values set by hand, with both speeds at zero. No look point is hung on
  // the head, so the joint heads for its rest.
  r->state = 2;
  r->minAngle = {-100, -1, 0, 0};
  r->maxAngle = {100, 1, 0, 0};
  r->angles = {0.05f, 60.0f, 0, 0};
  r->goal = {};
  const float speeds[] = {0.15f, 0.3f, 0.45f};
  float angle = 60.0f;
  for (const float speed : speeds) {
    SolveNodeIk(head, &identity_, 0.0f);
    EXPECT_NEAR(r->goal.y, speed, 1e-6f) << "backward speed";
    // The speed grows by 0.15 a solve and the factor turns it into an angle: the first solve takes
    // 0.0188 off 60, the second 0.0377.
    angle -= speed * 0.12566371f;
    EXPECT_NEAR(r->angles.y, angle, 1e-4f);
    EXPECT_EQ(r->angles.z, 0.0f) << "forward speed";
  }
  // 0.05 goes to 0.02 and then to 0 in the first two solves, and the third leaves it there.
  EXPECT_NEAR(r->angles.x, 0.0f, 1e-6f) << "the other angle moves by at most 0.03";
  // About 20 solves of 0.15 reach 3.0, so 40 more are enough to show that the speed has stopped
  // growing.
  for (int i = 0; i < 40; ++i) SolveNodeIk(head, &identity_, 0.0f);
  EXPECT_GE(r->goal.y, 3.0f);
  EXPECT_LT(r->goal.y, 3.15f) << "no faster than 3.0 plus one step";
  const float top = r->goal.y;
  // At a speed of 3.0 a solve takes off 0.377, so even the full 60 needs about 160. The bound of
  // 200 ends the loop should the joint not arrive.
  for (int i = 0; i < 200 && r->angles.y != 0.0f; ++i) SolveNodeIk(head, &identity_, 0.0f);
  EXPECT_EQ(r->angles.y, 0.0f) << "it stops at rest, not past it";
  EXPECT_EQ(r->goal.y, top);
  // The solve that arrives at rest keeps its speed, and it takes one more to clear it.
  SolveNodeIk(head, &identity_, 0.0f);
  EXPECT_EQ(r->goal.y, 0.0f) << "at rest both speeds drop";
  for (int i = 0; i < 16; ++i) EXPECT_EQ(head->m_local.m[i], rest.m[i]) << i;
}

TEST_F(IkTest, ALookJointTurnsTowardItsLookPointWithinItsLimits) {
  ModelNode* root = NewModel("root");
  ModelNode* head = Joint(root, "head", 0, 0, 0, kAttrIkLook);
  Vec4 point = {-10, 0, 0, 0};  // straight to the left of the head's Y axis
  // The node holds a pointer to the point, so changing `point` further down reaches the solver
  // without setting it again.
  head->m_ikparam = &point;
  // The joint turns a little in each solve, and 40 give it time to settle.
  for (int i = 0; i < 40; ++i) SolveNodeIk(head, &identity_, 0.0f);
  // The turn stops at the limit of 45 degrees.
  EXPECT_NEAR(head->m_local.m[4], -0.7071068f, 1e-5f);
  // m[4] and m[5] are the X and Y parts of the joint's Y axis, here -sin 45 and cos 45. Turned
  // fully toward the point they would be -1 and 0.
  EXPECT_NEAR(head->m_local.m[5], 0.7071068f, 1e-5f);
  point = {0, 10, 10, 0};  // up and ahead: the X angle follows with speed
  for (int i = 0; i < 40; ++i) SolveNodeIk(head, &identity_, 0.0f);
  // The new point has no X part, so the turn to the side runs back to zero while the tilt builds
  // up.
  EXPECT_NEAR(head->m_local.m[4], 0.0f, 1e-5f);
  EXPECT_GT(head->m_local.m[6], 0.5f) << "the Y axis tilts up";
}

}  // namespace
