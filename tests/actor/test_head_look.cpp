/*
 * Tests how a character's head eases toward a point or plays a nod or shake, and how a forced face
 * holds. The angles are checked directly through HeadLookTargets; the head motion is driven tick
 * by tick through UpdateHeadLook on a small model built by the Head helper. While the head is
 * moved, its node's override points at the character's own matrix, and at rest the override is
 * null again.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "actor/char_mgr.h"
#include "actor/head_look.h"
#include "core/math/math_constants.h"
#include "model/model_node.h"
#include "shell/frame_step.h"
#include "tests/actor/actor_fixture.h"
#include "tests/support/model_tree_builder.h"

namespace {

using HeadLookTest = ActorTest;
namespace mt = model_tree;

Vec4 Dir(float x, float y, float z) {
  Vec4 d = Vec4::Vec4XYZ(x, y, z);
  d.Normalize3();
  return d;
}

// Facing pi, "straight ahead" is +y; +x turns the head to positive yaw.
TEST(HeadLookTargets, LimitsAndTheCombinedCircle) {
  // 1.118034 is the length of (1, 0.5), so a height of 1.118034 * lift puts the point at an
  // elevation of exactly 0.261795.
  const float lift = std::tan(0.261795f);
  const struct {
    Vec4 dir;
    float pitch, yaw;
  } cases[] = {
      {Dir(0, 1, 1), 0.7854f, 0.0f},           // 45 degrees up, ahead
      {Dir(1, 0.5f, 5), 0.6937f, 0.6171f},     // both clamped, then onto the circle
      {Dir(-1, 0.5f, 5), 0.6937f, -0.6171f},
      {Dir(1, 0.5f, 1.118034f * lift), 0.261795f, 0.87266f},  // the full yaw passes
      {Dir(0, 1, -0.2f), -0.19740f, 0.0f},
  };
  for (const auto& c : cases) {
    // Starting at 9, far outside the expected angles, makes an output that is not written fail the
    // checks.
    float p = 9.0f, y = 9.0f;
    HeadLookTargets(c.dir, kPi, &p, &y);
    EXPECT_NEAR(p, c.pitch, 1e-4f) << c.dir.x << " " << c.dir.z;
    EXPECT_NEAR(y, c.yaw, 1e-4f) << c.dir.x << " " << c.dir.z;
  }
  // A body turned away from the point shifts the yaw by the difference.
  float p = 0.0f, y = 0.0f;
  HeadLookTargets(Dir(0, 1, 0), kPi - 0.3f, &p, &y);
  EXPECT_NEAR(y, 0.3f, 1e-5f);
}

struct Head {
  CCharMgr c;
  ModelNode* head;
  Head() {
    ResetFrameStepValues();  // one tick a frame
    c.motion.model = mt::Root();
    head = mt::Child(c.motion.model, "Bone_head");
    head->m_world.SetIdentity();  // as posed this frame: the head at the origin
    c.xform.headNode = head;
    c.xform.headRotation = Quat{0, 0, 0, 1};
    c.motion.yaw = kPi;
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) c.UpdateHeadLook();
  }
};

TEST_F(HeadLookTest, LookingEasesInAndBackToRest) {
  Head h;
  const Vec4 point{0.0f, 1.0f, 1.0f, 1.0f};
  h.c.xform.lookPoint = &point;
  h.Ticks(1);
  EXPECT_NEAR(h.c.xform.headPitch, 0.7854f * 0.2f, 1e-4f) << "a fifth of the gap a tick";
  EXPECT_EQ(h.head->m_override, &h.c.xform.headMatrix);
  // After 81 ticks in all, the gap left is about 0.7854 * 0.8^81, near 1e-8 and far below the
  // tolerance.
  h.Ticks(80);
  EXPECT_NEAR(h.c.xform.headPitch, 0.7854f, 1e-4f);
  EXPECT_NEAR(h.c.xform.headRotation.x, std::sin(0.7854f / 2.0f), 1e-4f);

  h.c.xform.lookPoint = nullptr;
  h.Ticks(60);
  EXPECT_EQ(h.head->m_override, nullptr);
  // Exact equality needs a snap to identity: easing alone would still leave about 0.7854 * 0.8^60,
  // or 1.2e-6, after 60 ticks.
  EXPECT_EQ(h.c.xform.headRotation.x, 0.0f);
  EXPECT_EQ(h.c.xform.headRotation.w, 1.0f);
}

TEST_F(HeadLookTest, TwoNodsOverTwentyTicks) {
  Head h;
  h.c.xform.gestureRepeats = 2;
  h.c.xform.gestureCycle = 10;
  h.Ticks(5);
  // Mid-nod: the full 20-degree dip.
  EXPECT_NEAR(h.c.xform.headRotation.x, std::sin(-0.34907f / 2.0f), 1e-4f);
  // Tick 15 is the middle of the second ten-tick cycle, so one repeat is used up and the dip is
  // full again.
  h.Ticks(10);
  EXPECT_EQ(h.c.xform.gestureRepeats, 1);
  EXPECT_NEAR(h.c.xform.headRotation.x, std::sin(-0.34907f / 2.0f), 1e-4f) << "second dip";
  h.Ticks(4);
  EXPECT_EQ(h.c.xform.gestureCycle, 10);
  h.Ticks(1);
  EXPECT_EQ(h.c.xform.gestureCycle, 0);
  EXPECT_EQ(h.c.xform.gestureRepeats, 0);
  EXPECT_EQ(h.head->m_override, nullptr);
}

TEST_F(HeadLookTest, AShakeTurnsNegativeFirst) {
  Head h;
  h.c.xform.gestureRepeats = 1;
  h.c.xform.gestureCycle = 8;
  h.c.xform.gestureKind = 1;
  h.Ticks(2);  // t = 0.25
  // Tick 2 of 8 is a quarter of the cycle, where the turn is half of 0.69813; the quaternion holds
  // the sine of half that angle.
  EXPECT_NEAR(h.c.xform.headRotation.y, std::sin(-0.69813f * 0.5f / 2.0f), 1e-4f);
  h.Ticks(4);  // t = 0.75
  EXPECT_NEAR(h.c.xform.headRotation.y, std::sin(0.69813f * 0.5f / 2.0f), 1e-4f);
}

TEST_F(HeadLookTest, ForgettingThePartnerDropsTheLookPoint) {
  Head h;
  CCharMgr partner;
  h.c.xform.lookTarget = &partner;
  h.c.xform.lookPoint = partner.GetPos();
  h.c.ForgetObject(&partner);
  EXPECT_EQ(h.c.xform.lookPoint, nullptr);
}

TEST_F(HeadLookTest, FaceLock) {
  CCharMgr c;
  c.motion.model = mt::Root();
  mt::Child(c.motion.model, "eye");
  EXPECT_EQ(c.SetFace(3, "eye", "eye", 1), 1);
  EXPECT_EQ(c.faceLock, 1);
  EXPECT_EQ(c.SetFace(4, "eye", "eye", 0), 0) << "the forced face holds";
  EXPECT_EQ(c.SetFace(4, "mouth", "mouth", 1), 0) << "no such node";
  EXPECT_EQ(c.faceLock, 1);
  // A negative face returns 0 but still releases the lock, which is why the unforced call after it
  // succeeds.
  EXPECT_EQ(c.SetFace(-1, "eye", "eye", 0), 0);
  EXPECT_EQ(c.faceLock, 0);
  EXPECT_EQ(c.SetFace(4, "eye", "eye", 0), 1);
}

}  // namespace
