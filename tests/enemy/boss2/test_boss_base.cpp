// The second boss family's base on the rig: the tier by difficulty, the
// timers against the clock delta, the motion-change report, the stun guard,
// the shared helpers and the node rotator.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/math/matrix.h"
#include "model/model_node.h"
#include "platform/crt.h"
#include "tests/support/model_tree_builder.h"
#include "tests/support/boss_rig_fixture.h"

namespace {

using BossBaseTest = BossRigFixture;

// The tier is the difficulty minus 2. It is read from a new rig with no update in between, so the
// difficulty has to be set before Rig() is called.
TEST_F(BossBaseTest, TheTierFollowsTheDifficulty) {
  struct Case {
    int32_t difficulty, tier;
  };
  for (const Case c : {Case{1, -1}, Case{2, 0}, Case{3, 1}, Case{4, 2}}) {
    Difficulty(c.difficulty);
    BossRig* rig = Rig();
    EXPECT_EQ(rig->difficultyTier, c.tier) << c.difficulty;
  }
}

// The delta is the clock minus the clock of the last update, held at 0 from below; the timers then
// lose that delta and stop at 0.
TEST_F(BossBaseTest, TimersFallByTheClockDeltaToExactlyZeroAndABackwardClockStepsNothing) {
  struct Case {
    float last, clock, timer, delta, left;
  };
  // Traced: 0.6 - 0.5 leaves 0.1, while a timer of 0.1 against a delta of 2.25 - 2.0 = 0.25 stops
  // at 0 instead of going to -0.15. With the clock back from 5 to 1 the delta is 0 and the timer
  // stays 0.6.
  for (const Case c : {Case{0.0f, 0.5f, 0.5f, 0.5f, 0.0f}, Case{0.0f, 0.5f, 0.6f, 0.5f, 0.1f},
                       Case{2.0f, 2.25f, 0.1f, 0.25f, 0.0f}, Case{5.0f, 1.0f, 0.6f, 0.0f, 0.6f}}) {
    BossRig* rig = Rig();
    rig->bossClockLast = c.last;
    rig->motion.globalTimer = c.clock;
    for (float& t : rig->bossTimer) t = c.timer;
    // The call names its class because the rig also carries other pieces with an Update of their
    // own.
    rig->CBossSAI_C::Update(0, 1, 0);
    EXPECT_EQ(rig->bossClockDelta, c.delta) << c.clock;
    for (float t : rig->bossTimer) EXPECT_NEAR(t, c.left, 1e-6f) << c.timer;
    // An expired timer has to equal 0 exactly, so the tolerance used above is not enough for these
    // cases.
    if (c.left == 0.0f) {
      for (float t : rig->bossTimer) EXPECT_EQ(t, 0.0f);
    }
    // The last clock follows even a backward step, so the next delta counts from the new, lower
    // value.
    EXPECT_EQ(rig->bossClockLast, c.clock);
  }
}

TEST_F(BossBaseTest, BeforeActivationTheUpdateKeepsNoBookkeeping) {
  BossRig* rig = Rig();
  GiveMotions(*rig, {"ANI_WAIT", "ANI_ATK1"});
  rig->layers[0].curAnim = 1;
  // The rig is playing motion 1, which an active boss would report; with activated at 0 the report
  // is skipped and the remembered index stays -1.
  rig->work.activated = 0;
  rig->CBossSAI_C::Update(0, 1, 0);
  EXPECT_TRUE(rig->motionChanges.empty());
  EXPECT_EQ(rig->lastMotionIndex, -1);
}

TEST_F(BossBaseTest, TheFirstUpdateReportsAChangeFromMinusOneAndLaterOnlyRealChanges) {
  BossRig* rig = Rig();
  GiveMotions(*rig, {"ANI_WAIT", "ANI_ATK1"});
  rig->layers[0].curAnim = 1;
  rig->CBossSAI_C::Update(0, 1, 0);
  // The second update sees the same motion index as the first and must add no entry.
  rig->CBossSAI_C::Update(0, 1, 0);
  ASSERT_EQ(rig->motionChanges.size(), 1u);
  // A report is the new index first and the previous one second; -1 stands for no motion seen yet.
  EXPECT_EQ(rig->motionChanges[0], std::make_pair(1, -1));
  EXPECT_EQ(rig->lastMotionIndex, 1);
}

// While the guard is set, an update first caps the points at the threshold minus 1 and then lets
// them decay, with 0 as the floor.
TEST_F(BossBaseTest, TheStunGuardKeepsPointsBelowTheThresholdAndFlagsTheLayers) {
  struct Case {
    int32_t points, threshold, after;
  };
  // The results fit a decay of 3 at threshold 100 and of 0 at threshold 31: 150 is capped to 99
  // and falls to 96, 50 falls to 47, 2 stops at 0, and 100 is capped to 30 and stays there.
  // Decaying before the cap would leave 99 in the first case.
  for (const Case c : {Case{150, 100, 96}, Case{2, 100, 0}, Case{50, 100, 47}, Case{100, 31, 30}}) {
    BossRig* rig = Rig();
    rig->stunGuard = 1;
    rig->motion.stunPoints = c.points;
    rig->motion.stunResistance = c.threshold;
    rig->CBossSAI_C::Update(0, 1, 0);
    EXPECT_EQ(rig->motion.stunPoints, c.after) << c.points;
  }
  // The guard marks layer 0's second act word while set, and clears it after.
  BossRig* rig = Rig();
  ModelNode* layerNode = model_tree::Root("layer");
  rig->motion.layerNode[0] = layerNode;
  rig->stunGuard = 1;
  rig->CBossSAI_C::Update(0, 1, 0);
  EXPECT_EQ(rig->layers[0].actFlags2 & 0x1, 0x1u);
  rig->stunGuard = 0;
  rig->CBossSAI_C::Update(0, 1, 0);
  EXPECT_EQ(rig->layers[0].actFlags2 & 0x1, 0u);
  // The rig's pointer is cleared before the node is freed, so the rig is not left pointing at
  // freed memory.
  rig->motion.layerNode[0] = nullptr;
  model_tree::Free(layerNode);
}

TEST_F(BossBaseTest, RollPercentNeverAtZeroAlwaysAtHundredAndByRandModHundredBetween) {
  for (int32_t round = 0; round < 200; ++round) {
    EXPECT_FALSE(RollPercent(0));
    EXPECT_TRUE(RollPercent(100));
  }
  // The expected rolls are drawn straight from rand, then the same seed is set again. The lists
  // match only if each RollPercent(50) takes exactly one number from the generator.
  crt::srand(7);
  std::vector<bool> expected;
  for (int32_t i = 0; i < 200; ++i) expected.push_back(crt::rand() % 100 < 50);
  crt::srand(7);
  for (int32_t i = 0; i < 200; ++i) EXPECT_EQ(RollPercent(50), expected[i]) << i;
}

TEST_F(BossBaseTest, HpPercentIsZeroBelowAMaximumOfOneAndHeldAtHundred) {
  struct Case {
    float hp, maxHp;
    int32_t percent;
  };
  for (const Case c : {Case{0.5f, 0.5f, 0}, Case{150.0f, 100.0f, 100}, Case{33.9f, 100.0f, 33},
                       Case{0.0f, 100.0f, 0}}) {
    BossRig* rig = Rig();
    rig->status.maxHp = c.maxHp;
    rig->status.hp = c.hp;
    EXPECT_EQ(rig->GetHpPercent(), c.percent) << c.hp << " of " << c.maxHp;
  }
}

// The goal is the heading to the target, clamped to the window between the two angles, given in
// degrees and measured from heading 0, not from the boss's present yaw.
TEST_F(BossBaseTest, TurningTakesAnAbsoluteWindowInEitherOrder) {
  struct Case {
    float a, b;
    Vec4 target;
    float goal;
  };
  // The window's edge in radians, since the order stores its heading in radians while TurnToTarget
  // takes degrees.
  constexpr float kThirty = 30.0f * 0.0174533f;
  // A boss with yaw t faces (-sin t, -cos t): a target at -y is straight
  // ahead at yaw 0, one at +y straight behind (yaw pi, clamped to an edge).
  for (const Case c : {Case{30.0f, -30.0f, {0.0f, -5.0f, 0.0f, 1.0f}, 0.0f},
                       Case{-30.0f, 30.0f, {0.0f, -5.0f, 0.0f, 1.0f}, 0.0f},
                       Case{30.0f, -30.0f, {0.0f, 5.0f, 0.0f, 1.0f}, kThirty},
                       Case{-30.0f, 30.0f, {-5.0f, -5.0f, 0.0f, 1.0f}, kThirty},
                       Case{-400.0f, 400.0f, {-5.0f, 0.0f, 0.0f, 1.0f}, 1.5707963f}}) {
    BossRig* rig = Rig();
    TickChar* target = AddChar(1);
    target->SetPosV(&c.target);
    rig->motion.target = target;
    // A yaw of 2.0 matches none of the goals, so every case has a real turn to order. Traced: the
    // target at (-5, -5) lies at 45 degrees and is clamped to 30; the one at (-5, 0) lies at 90
    // degrees, inside a window of 400 either way, and is kept as pi / 2.
    rig->motion.yaw = 2.0f;
    rig->TurnToTarget(c.a, c.b, 12);
    EXPECT_EQ(rig->thinkState.order.code, 9);
    EXPECT_EQ(rig->thinkState.order.timer, 12u);
    EXPECT_NEAR(rig->thinkState.order.facingHeading, c.goal, 1e-5f) << c.a << " " << c.target.x;
    EXPECT_EQ(rig->thinkState.facingTimer, 12u);
  }
}

TEST_F(BossBaseTest, TurningAtDistanceZeroDoesNothingAndFacingTheGoalAsksForTheWait) {
  BossRig* rig = Rig();
  // The wait motion is put second so that the index AISetup finds is 1, which a zeroed field could
  // not pass for.
  GiveMotions(*rig, {"ANI_ATK1", "ANI_WAIT"});
  rig->AISetup();
  ASSERT_EQ(rig->waitMotion.index, 1);
  EXPECT_EQ(rig->waitMotion.opcode, 44);
  TickChar* target = AddChar(1);
  // The target differs from the boss in height alone. The distance is taken flat, so it is 0 and
  // there is no heading to turn to.
  const Vec4 same{0.0f, 0.0f, 3.0f, 1.0f};
  target->SetPosV(&same);
  rig->motion.target = target;
  rig->TurnToTarget(-30.0f, 30.0f, 5);
  EXPECT_EQ(rig->thinkState.order.code, 0);

  const Vec4 ahead{0.0f, -4.0f, 0.0f, 1.0f};
  target->SetPosV(&ahead);
  rig->motion.yaw = 0.0f;
  rig->TurnToTarget(-30.0f, 30.0f, 5);
  // Straight ahead at yaw 0 the goal is already met, so the boss asks for motion 1, its wait,
  // instead of a turn.
  EXPECT_EQ(rig->motions, std::vector<std::string>{"#1"});
}

TEST_F(BossBaseTest, TheActivePartyPutsTheLeaderFirst) {
  for (int32_t slot = 0; slot < kActivePartySlots; ++slot) main.ActiveParty[slot] = -1;
  main.ActiveParty[2] = 0;
  main.MemberState[0] = kMemberLeader;
  // The array starts full of leaders, so the null checks show that unused places are cleared and
  // not just left alone.
  CCharMgr* out[4] = {leader, leader, leader, leader};
  EXPECT_EQ(GetActiveParty(out), 1);
  EXPECT_EQ(out[0], leader);
  for (int32_t i = 1; i < 4; ++i) EXPECT_EQ(out[i], nullptr) << i;

  TickChar* second = Member(3, 50.0f);
  TickChar* third = Member(5, 50.0f);
  // The leader stays in slot 2, between the two others. The result puts the leader first and the
  // rest in slot order: member 3 from slot 0, then member 5 from slot 3.
  main.ActiveParty[0] = 3;
  main.ActiveParty[3] = 5;
  main.MemberState[3] = main.MemberState[5] = kMemberInParty;
  EXPECT_EQ(GetActiveParty(out), 3);
  EXPECT_EQ(out[0], leader);
  EXPECT_EQ(out[1], second);
  EXPECT_EQ(out[2], third);
  EXPECT_EQ(out[3], nullptr);
}

TEST_F(BossBaseTest, ADeadBossEndsTheSpecialCameraOnceNoBossIsCurrent) {
  struct Case {
    bool current;
    int32_t modeAfter;
  };
  // While the dying boss is still the current one the camera keeps mode 2; with no current boss
  // ProcessDeath ends it, giving mode 0.
  for (const Case c : {Case{true, 2}, Case{false, 0}}) {
    BossRig* rig = Rig();
    rig->status.hp = 0.0f;
    rig->motion.deathTimer = 5.0f;
    game.currentBoss = c.current ? rig : nullptr;
    main.camera.SetSpecialMode(2, 0, 0);
    EXPECT_EQ(rig->ProcessDeath(1), 0);
    EXPECT_EQ(main.camera.specialMode, c.modeAfter) << c.current;
    // The game's pointer is cleared so that the next case starts with no current boss.
    game.currentBoss = nullptr;
  }
}

TEST_F(BossBaseTest, ScriptIntegersAreWorkVariables33To36) {
  BossRig* rig = Rig();
  for (int32_t n = 0; n < 4; ++n) rig->motion.propWordB[n] = 100 + n;
  for (int32_t n = 0; n < 4; ++n) EXPECT_EQ(rig->GetScriptInt(n), 100 + n);
  // A null model must be accepted; the call has no result to check and just has to return.
  PlayModelMotionAtFrame(nullptr, "clip", 0);
}

TEST(BoneRotatorTest, SetTargetZWrapsIntoMinusPiToPi) {
  struct Case {
    float angle, stored;
  };
  for (const Case c : {Case{3.141593f, -3.141593f}, Case{-3.2f, 3.083186f}, Case{1.0f, 1.0f},
                       Case{-3.141593f, -3.141593f}, Case{10.0f, 10.0f - 6.283186f * 2.0f}}) {
    BoneRotator r;
    r.SetTargetZ(c.angle);
    EXPECT_NEAR(r.z.target, c.stored, 2e-6f) << c.angle;
    EXPECT_GE(r.z.target, -3.141593f);
    EXPECT_LT(r.z.target, 3.141593f);
  }
}

// A target of whole turns, a huge, an infinite or an undefined angle (from
// a yaw a damaged map placed) is wrapped too: far ones by their remainder,
// the others to 0.
TEST(BoneRotatorTest, FarAndUndefinedTargetsWrapWithoutEnd) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float angle, stored;
  };
  // The first angle is three whole turns past 1. At 1e30 neighbouring floats lie far more than a
  // turn apart, so taking off one turn at a time would never change the value; a remainder is
  // needed.
  for (const Case c : {Case{1.0f + 6.0f * 3.1415927f, 1.0f}, Case{1e30f, 0.3144622f}, Case{-1e30f, -0.3144622f},
                       Case{inf, 0.0f}, Case{-inf, 0.0f}, Case{std::nanf(""), 0.0f}}) {
    BoneRotator r;
    r.SetTargetZ(c.angle);
    r.SetTargetX(c.angle);
    EXPECT_NEAR(r.z.target, c.stored, 2e-6f) << c.angle;
    EXPECT_NEAR(r.x.target, c.stored, 2e-6f) << c.angle;
  }
}

TEST(BoneRotatorTest, AxesStepTowardTheirTargetsWithinLimitsAndTurnZThenXThenY) {
  BoneRotator r;
  // Attaching without an owner or a node name succeeds, which lets the axes be tested with no
  // model.
  ASSERT_TRUE(r.Attach(nullptr, nullptr));
  // Limits 0..0 as Attach leaves them: no turn, whatever the target.
  r.y.speed = r.x.speed = r.z.speed = 1.0f;
  r.y.target = r.x.target = r.z.target = 0.5f;
  r.Update();
  EXPECT_EQ(r.y.angle, 0.0f);
  EXPECT_EQ(r.x.angle, 0.0f);
  EXPECT_EQ(r.z.angle, 0.0f);
  Mat44 identity;
  identity.SetIdentity();
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(r.matrix.m[i], identity.m[i]);

  // Speed 0.25 a tick over one tick: two steps short of 0.5, then there;
  // the upper limit 0.3 wins over the target.
  for (auto* a : {&r.y, &r.x, &r.z}) {
    a->lower = -2.0f;
    a->upper = 2.0f;
    a->speed = 0.25f;
  }
  // Z is capped below its target: three updates take it through 0.25, 0.3 and 0.3, while the other
  // axes go through 0.25, 0.5 and 0.5.
  r.z.upper = 0.3f;
  r.Update();
  EXPECT_EQ(r.y.angle, 0.25f);
  EXPECT_EQ(r.z.angle, 0.25f);
  r.Update();
  r.Update();
  EXPECT_EQ(r.y.angle, 0.5f);
  EXPECT_EQ(r.x.angle, 0.5f);
  EXPECT_EQ(r.z.angle, 0.3f);

  // A point is turned about Z first, then X, then Y.
  const Vec4 p{1.0f, 2.0f, 3.0f, 1.0f};
  Vec4 turned;
  Vec3Transform(turned, p, r.matrix);
  // The same turn is built from three separate rotations. Rotations do not commute, so another
  // order inside the rotator would give a different point.
  Mat44 rz, rx, ry;
  Vec4 step;
  Vec3Transform(step, p, MatRotationZ(rz, 0.3f));
  Vec3Transform(step, Vec4{step.x, step.y, step.z, 1.0f}, MatRotationX(rx, 0.5f));
  Vec3Transform(step, Vec4{step.x, step.y, step.z, 1.0f}, MatRotationY(ry, 0.5f));
  EXPECT_NEAR(turned.x, step.x, 1e-5f);
  EXPECT_NEAR(turned.y, step.y, 1e-5f);
  EXPECT_NEAR(turned.z, step.z, 1e-5f);
}

TEST_F(BossBaseTest, ARotatorPointsItsNodesHookAtItsMatrixAndFollowsTheOwnersClock) {
  BossRig* rig = Rig();
  ModelNode* root = model_tree::Root("boss");
  ModelNode* neck = model_tree::Child(root, "Bone_neck");
  rig->motion.model = root;
  rig->motion.globalTimer = 10.0f;
  BoneRotator r;
  // A node name the model lacks makes Attach fail and leaves the rotator without a node.
  EXPECT_FALSE(r.Attach(rig, "Bone_tail"));
  EXPECT_EQ(r.node, nullptr);
  ASSERT_TRUE(r.Attach(rig, "Bone_neck"));
  EXPECT_EQ(r.node, neck);
  // The node holds a pointer to the rotator's own matrix, so later updates reach the node without
  // another attach, and the rotator must stay where it is while attached.
  EXPECT_EQ(neck->m_override, &r.matrix);
  EXPECT_EQ(r.step, 1.0f);
  r.y = {0.0f, -1.0f, 1.0f, 0.1f, 1.0f};
  // The owner's clock moves from 10 to 13, so the step is 3 and an axis with speed 0.1 turns by
  // 0.3.
  rig->motion.globalTimer = 13.0f;
  r.Update();
  EXPECT_EQ(r.step, 3.0f);
  EXPECT_NEAR(r.y.angle, 0.3f, 1e-6f);
  rig->motion.model = nullptr;
  model_tree::Free(root);
}

}  // namespace
