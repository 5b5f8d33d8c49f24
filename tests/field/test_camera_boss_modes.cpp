// The camera's special (boss) modes, its shake, its zoom onto a character
// and the player's tilt.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "actor/char_mgr.h"
#include "core/memory/mem_alloc.h"
#include "field/camera_system.h"
#include "game/scene/game_main.h"
#include "render/sprite_math.h"
#include "shell/display.h"
#include "tests/actor/actor_fixture.h"

namespace {

constexpr float kPiF = 3.14159265f;

class CameraBossModeTest : public ActorTest {
protected:
  void SetUp() override {
    ActorTest::SetUp();
    SetScreenWidth(480);
    SetScreenHeight(272);
    cam.Init(&main);
    leader.motion.position = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    cam.followChar = &leader;
    cam.followPoint = leader.GetPos();
  }
  void TearDown() override {
    cam.ClearSpecialMode();
    SetScreenWidth(0);
    SetScreenHeight(0);
    ActorTest::TearDown();
  }
  // A block with the given distance, fov, elevation and yaw and nothing else.
  static SpecialCameraBlock Block(float distance, float fov, float elevation, float yaw) {
    SpecialCameraBlock b{};
    b.p[0].f = distance;
    b.p[1].f = fov;
    b.p[2].f = elevation;
    b.p[4].f = yaw;
    return b;
  }
  CameraSystem& cam = main.camera;
  CCharMgr leader;
};

TEST_F(CameraBossModeTest, TheParameterBlockIsBoundedAndItsYawLimitsSpanTheirArc) {
  const struct {
    const char* what;
    float p0, p1, p24, p25;
    int32_t p8;
    float e0, e1, e24, e25;
    int32_t e8;
  } cases[] = {
      {"an arc through pi", 14.0f, 0.7f, 3.0f, -3.0f, 10, 14.0f, 0.7f, 3.0f, 3.2832f, 10},
      {"limits wrapped into (-pi, pi]", 14.0f, 0.7f, 19.5f, 20.5f, 0, 14.0f, 0.7f, 0.650444f, 1.650444f, 0},
      {"the least distance, fov and length", 0.5f, 0.0f, -1.0f, 1.0f, -4, 1.0f, 0.01745f, -1.0f, 1.0f, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SpecialCameraBlock b = Block(c.p0, c.p1, 0.3f, 0.0f);
    b.p[24].f = c.p24;
    b.p[25].f = c.p25;
    b.p[8].i = c.p8;
    cam.SetSpecialParam(&b);
    EXPECT_FLOAT_EQ(cam.specialParams.p[0].f, c.e0);
    EXPECT_FLOAT_EQ(cam.specialParams.p[1].f, c.e1);
    EXPECT_NEAR(cam.specialParams.p[24].f, c.e24, 1e-4f);
    EXPECT_NEAR(cam.specialParams.p[25].f, c.e25, 1e-4f);
    EXPECT_EQ(cam.specialParams.p[8].i, c.e8);
  }
}

TEST_F(CameraBossModeTest, EnteringAModeAgainKeepsOrRestartsItsParameters) {
  for (int32_t bad : {0, 4, -1}) cam.SetSpecialMode(bad, 0, 0);
  EXPECT_EQ(cam.specialMode, 0);
  EXPECT_EQ(cam.previousCamera, nullptr);

  const struct {
    const char* what;
    int32_t mode, keep, clear;
    float distance, remaining;
  } cases[] = {
      {"the same mode, keep 0: all kept", 2, 0, 0, 30.0f, 25.0f},
      {"the same mode, keep 0, clear: the hand-over goes", 2, 0, 1, 30.0f, 0.0f},
      {"the same mode, keep 1: parameters restart", 2, 1, 0, 14.0f, 25.0f},
      {"another mode: parameters restart", 3, 0, 0, 14.0f, 25.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cam.ClearSpecialMode();
    cam.SetSpecialMode(2, 0, 0);
    ASSERT_NE(cam.previousCamera, nullptr);
    SpecialCameraBlock b = Block(30.0f, 0.5f, 0.3f, 1.0f);
    b.p[8].i = 25;
    cam.SetSpecialParam(&b);
    EXPECT_EQ(cam.previousCamera->length, 25);
    cam.SetSpecialMode(c.mode, c.keep, c.clear);
    EXPECT_EQ(cam.specialMode, c.mode);
    EXPECT_EQ(cam.forcedType, -1);
    EXPECT_FLOAT_EQ(cam.specialParams.p[0].f, c.distance);
    EXPECT_FLOAT_EQ(cam.previousCamera->remaining, c.remaining);
  }
  // A shorter block does not cut a running hand-over.
  SpecialCameraBlock b = Block(30.0f, 0.5f, 0.3f, 1.0f);
  b.p[8].i = 5;
  cam.SetSpecialParam(&b);
  EXPECT_FLOAT_EQ(cam.previousCamera->remaining, 25.0f);
  cam.ClearSpecialMode();
  EXPECT_EQ(cam.specialMode, 0);
  EXPECT_EQ(cam.previousCamera, nullptr);
}

TEST_F(CameraBossModeTest, WithoutItsBlockTheCameraKeepsFollowing) {
  std::vector<void*> held;
  for (uint32_t size = 1u << 26; size >= 16; size /= 2)
    while (void* block = MemAlloc(size, "fill")) held.push_back(block);
  cam.SetSpecialMode(3, 0, 0);
  EXPECT_EQ(cam.specialMode, 0);
  EXPECT_EQ(cam.previousCamera, nullptr);
  cam.Calc(0, 0);
  EXPECT_EQ(cam.specialMode, 0);
  for (void* block : held) MemFree(block);
}

// Mode 1 around the leader at the origin with the boss placed so that the
// yaw from the two points is `points`, after a camera whose yaw was `base`.
TEST_F(CameraBossModeTest, TheYawFromTwoPointsKeepsToItsLimitsAndTurnsPartlyWhenNear) {
  const struct {
    const char* what;
    float points, base, nearDistance, exponent, yaw;
  } cases[] = {
      {"inside the arc", 0.2f, 0.0f, 0.0f, 0.0f, 0.2f},
      {"beyond the upper limit from inside", 2.0f, 0.0f, 0.0f, 0.0f, 0.5f},
      {"beyond the lower limit from inside", -2.0f, 0.0f, 0.0f, 0.0f, -0.5f},
      {"from outside nearer the lower limit", 3.0f, -1.0f, 0.0f, 0.0f, -0.5f},
      {"from outside nearer the upper limit", 3.0f, 1.0f, 0.0f, 0.0f, 0.5f},
      {"near: half the turn at half the distance", 0.4f, 0.0f, 20.0f, 1.0f, 0.2f},
      {"near with no exponent: the old yaw", 0.4f, 0.1f, 20.0f, 0.0f, 0.1f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Vec4 boss{-10.0f * std::sin(c.points), 10.0f * std::cos(c.points), 0.0f, 0.0f};
    cam.ClearSpecialMode();
    cam.SetSpecialMode(1, 0, 1);
    SpecialCameraBlock b = Block(14.0f, 0.7f, 0.3f, 0.0f);
    b.p[6].u = 1;
    b.p[23].u = 1;
    b.p[24].f = -0.5f;
    b.p[25].f = 0.5f;
    b.p[26].f = c.nearDistance;
    b.p[27].f = c.exponent;
    b.p31 = &boss;
    cam.SetSpecialParam(&b);
    cam.previousCamera->target = Vec4{};
    cam.previousCamera->eye = Vec4{std::sin(c.base), -std::cos(c.base), 0.0f, 0.0f};
    cam.Calc(0, 0);
    const Vec4 v = cam.eye.Sub(cam.aimPoint);
    EXPECT_NEAR(std::remainder(kPiF - std::atan2(v.x, v.y), 2.0f * kPiF), c.yaw, 1e-4f);
  }
}

// An axis from (0, 0, 0) to (0, 20, 0): elevation 0.2 at its start, 0.6 at
// its end, distance x1 .. x3, the eye kept below height 4.
TEST_F(CameraBossModeTest, AlongTheAxisElevationAndDistanceBlendAndTheEyeHeightIsLimited) {
  const struct {
    const char* what;
    float y, startMultiplier;
    float elevation, distance;
  } cases[] = {
      {"half way", 10.0f, 1.0f, 0.4f, 20.0f},
      {"before the start", -5.0f, 1.0f, 0.2f, 10.0f},
      {"past the end", 25.0f, 1.0f, 0.6f, 30.0f},
      {"a multiplier below 1: both dropped", 10.0f, 0.5f, 0.4f, 10.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    leader.motion.position = Vec4{0.0f, c.y, 0.0f, 0.0f};
    cam.ClearSpecialMode();
    cam.SetSpecialMode(1, 0, 1);
    SpecialCameraBlock b = Block(10.0f, 0.7f, 0.0f, 0.0f);
    b.p[10].u = 1;
    b.p[11].f = 0.2f;
    b.p[12].f = 0.6f;
    b.p[17].f = 0.0f;
    b.p[18].f = 20.0f;
    b.p[21].f = c.startMultiplier;
    b.p[22].f = 3.0f;
    b.p[28].u = 1;
    b.p[29].f = -100.0f;
    b.p[30].f = 4.0f;
    cam.SetSpecialParam(&b);
    cam.Calc(0, 0);
    EXPECT_NEAR(cam.specialParams.p[2].f, c.elevation, 1e-5f);
    // This tick's elevation was 0: the eye sits level at the distance.
    const Vec4 v = cam.eye.Sub(cam.aimPoint);
    EXPECT_NEAR(v.Length3(), c.distance, 1e-3f);
    cam.Calc(0, 0);
    EXPECT_LE(cam.eye.z, 4.0f) << "the highest eye";
    EXPECT_FLOAT_EQ(cam.eye.z, std::min(4.0f, c.distance * std::sin(c.elevation)));
  }
}

// Runs a 20-frame zoom through UpdateView and counts its ticks.
TEST_F(CameraBossModeTest, AZoomRunsAtLeastTwentyTicksAndEndsWithoutItsOwner) {
  const struct {
    const char* what;
    int32_t frames;
    int32_t removeAt;  // the tick the owner is forgotten after; 0 never
    int32_t ticks;     // ticks until the zoom is idle again
  } cases[] = {
      {"5 frames run 20 ticks", 5, 0, 20},
      {"30 frames run 30", 30, 0, 30},
      {"an owner gone after 3 ticks: the 10-tick ending", 40, 3, 14},
  };
  const Vec4 eye{0.0f, -10.0f, 5.0f, 0.0f}, at{0.0f, 0.0f, 1.0f, 0.0f};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CCharMgr target;
    target.motion.position = Vec4{3.0f, 4.0f, 0.0f, 0.0f};
    cam.ResetZoom();
    cam.ZoomFOV(&target, c.frames, 0.5f, 1.0f);
    int32_t ticks = 0;
    while (cam.fovZoom.frames != 0 && ticks < 100) {
      cam.UpdateView(&eye, &at, 0.7f, 0);
      ++ticks;
      if (ticks == c.removeAt) {
        DetachObjectEverywhere(&target);
        EXPECT_EQ(cam.fovZoom.owner, nullptr);
      }
      if (ticks == 5 && c.removeAt == 0) { EXPECT_LT(cam.zoomScale, 1.0f) << "zoomed in"; }
    }
    EXPECT_EQ(ticks, c.ticks);
    EXPECT_FLOAT_EQ(cam.zoomScale, 1.0f);
  }
}

TEST_F(CameraBossModeTest, TheTiltStopsAtItsDetentAndDerivesItsTerms) {
  const struct {
    const char* what;
    float start, amount;
    int32_t detent;
    float tilt;
  } cases[] = {
      {"passing 0.2 up stops there", 0.19f, 10.0f, 1, 0.2f},
      {"and goes on from there", 0.2f, 10.0f, 1, 0.22f},
      {"passing 0.2 down stops there", 0.25f, -40.0f, 1, 0.2f},
      {"no detent passes", 0.19f, 10.0f, 0, 0.21f},
      {"the top", 0.29f, 50.0f, 0, 0.3f},
      {"the bottom", -0.19f, -50.0f, 1, -0.2f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cam.tilt = c.start;
    cam.AdjustTilt(c.amount, c.detent);
    EXPECT_NEAR(cam.tilt, c.tilt, 1e-6f);
  }
  const struct {
    float slider, tilt, offset, factor;
  } sliders[] = {
      {2.0f, 0.3f, -0.2f, -0.75f},
      {0.0f, -0.2f, 0.1f, 0.75f},
      {1.0f, 0.2f, -0.2f, -0.75f},
      {0.25f, -0.1f, 0.05f, 0.375f},
  };
  for (const auto& s : sliders) {
    SCOPED_TRACE(s.slider);
    cam.SetTilt(s.slider);
    EXPECT_FLOAT_EQ(cam.tilt, s.tilt);
    EXPECT_NEAR(cam.tiltOffset, s.offset, 1e-6f);
    EXPECT_NEAR(cam.tiltFactor, s.factor, 1e-6f);
  }
  cam.ResetTilt();
  EXPECT_EQ(cam.tilt, 0.0f);
  EXPECT_EQ(cam.tiltOffset, 0.0f);
  EXPECT_EQ(cam.tiltFactor, 0.0f);
}

TEST_F(CameraBossModeTest, AShakeMovesOnlyTheViewedLookAtPoint) {
  const Vec4 eye{0.0f, -10.0f, 5.0f, 0.0f}, at{0.0f, 0.0f, 1.0f, 0.0f};
  cam.UpdateView(&eye, &at, 0.7f, 0);
  const Mat44 still = cam.blocks[1];
  cam.SetQuake(2.0f, 4.0f, 2);
  for (int32_t tick = 1; tick <= 3; ++tick) {
    SCOPED_TRACE(tick);
    cam.UpdateView(&eye, &at, 0.7f, 0);
    EXPECT_FLOAT_EQ(cam.quakeFrames, tick < 2 ? 1.0f : 0.0f);
    EXPECT_FLOAT_EQ(cam.lookAt.z, at.z);
    EXPECT_FLOAT_EQ(cam.publishedEye.y, eye.y);
    // The eye stays the view's origin.
    Vec4 origin;
    Vec3Transform(origin, Vec4{eye.x, eye.y, eye.z, 1.0f}, cam.blocks[1]);
    EXPECT_NEAR(origin.Length3(), 0.0f, 1e-4f);
    bool moved = false;
    for (int32_t i = 0; i < 16; ++i) moved = moved || cam.blocks[1].m[i] != still.m[i];
    EXPECT_EQ(moved, tick <= 2);
  }
}

// The follow point's place on the 480 x 272 screen under the special
// camera of mode 2 looking at the boss from (distance, elevation, yaw).
float ScreenX(const CameraSystem& cam, const Vec4& boss, const Vec4& point, float fov) {
  const Vec4 eye = boss.Add(CameraSystem::PolarOffset(14.0f, 0.3f, 0.0f));
  Mat44 view, proj;
  MatLookAt(view, Vec4{eye.x, eye.y, eye.z, 1.0f}, Vec4{boss.x, boss.y, boss.z, 1.0f}, Vec4{0, 1, 0, 0}, 0.0f);
  MakePerspective(&proj, fov, cam.aspect, cam.current.nearZ, cam.current.farZ);
  const float rect[4] = {0.0f, 0.0f, 480.0f, 272.0f};
  const float pos[3] = {point.x, point.y, point.z};
  float out[4];
  ProjectToScreen(out, pos, rect, &proj, &view, nullptr, 0);
  return out[0];
}

TEST_F(CameraBossModeTest, TheScreenBoxBorderIsInsideAndOutsideMovesMostOfTheOvershootAtOnce) {
  const Vec4 boss{0.0f, 0.0f, 0.0f, 0.0f};
  const float fov = 0.7f;
  // The follow point on the box's side border, x exactly 416 (which side
  // of the world that is depends on the view's handedness).
  const auto off = [&](float x) { return ScreenX(cam, boss, Vec4{x, 0, 0, 0}, fov) - 416.0f; };
  float lo = -20.0f, hi = 20.0f, border = -100.0f;
  const bool rising = off(lo) < 0.0f;
  ASSERT_NE(off(lo) < 0.0f, off(hi) < 0.0f);
  for (int32_t i = 0; i < 200 && border == -100.0f; ++i) {
    const float mid = 0.5f * (lo + hi);
    if (off(mid) == 0.0f) border = mid;
    ((off(mid) < 0.0f) == rising ? lo : hi) = mid;
  }
  for (float x = lo; border == -100.0f && x <= hi; x = std::nextafter(x, hi + 1.0f))
    if (off(x) == 0.0f) border = x;
  ASSERT_NE(border, -100.0f);
  const float lo2 = border;
  const struct {
    const char* what;
    float x;
    bool decays;
  } cases[] = {{"on the border: inside", lo2, true}, {"well outside", 40.0f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cam.ClearSpecialMode();
    cam.SetSpecialMode(2, 0, 1);
    SpecialCameraBlock b = Block(14.0f, fov, 0.3f, 0.0f);
    b.p[9].u = 1;
    b.p31 = &boss;
    cam.SetSpecialParam(&b);
    leader.motion.position = Vec4{c.x, 0.0f, 0.0f, 0.0f};
    const Vec4 start{60.0f, 0.0f, 0.0f, 0.0f};
    cam.previousCamera->push = c.decays ? start : Vec4{};
    cam.Calc(0, 0);
    const Vec4 push = cam.previousCamera->push;
    if (c.decays) {
      EXPECT_FLOAT_EQ(push.x, 55.0f) << "10 %, at most 5 units";
    } else {
      // 95 % of the way from where the line to the point leaves the view.
      EXPECT_GT(push.x, 5.0f);
      EXPECT_LT(push.x, 0.95f * 40.0f);
      EXPECT_NEAR(push.y, 0.0f, 1e-3f);
      EXPECT_NEAR(push.z, 0.0f, 1e-3f);
      EXPECT_FLOAT_EQ(cam.aimPoint.x, push.x) << "the target moves with it";
      // The same tick from an older push of 20 keeps 5 % of it.
      cam.previousCamera->push = Vec4{20.0f, 0.0f, 0.0f, 0.0f};
      cam.previousCamera->eye = cam.publishedEye;
      cam.Calc(0, 0);
      EXPECT_NEAR(cam.previousCamera->push.x - push.x, 1.0f, 1e-3f);
    }
  }
}

// A boss 30 units from the leader, mode 3 with framing and yaw limits,
// entered from the follow camera with a 30-tick hand-over; the eye and
// target of each tick are recorded.
TEST_F(CameraBossModeTest, ABossRunHandsOverFromTheFollowCameraInAboutP8Ticks) {
  Vec4 boss{30.0f, 5.0f, 0.0f, 0.0f};
  for (int32_t i = 0; i < 3; ++i) cam.Calc(0, 1);
  const Vec4 followEye = cam.publishedEye;
  cam.SetSpecialMode(3, 0, 0);
  SpecialCameraBlock b = Block(16.0f, 0.7f, 0.35f, 0.0f);
  b.p[3].f = 1.0f;
  b.p[5].f = 3.0f;
  b.p[6].u = 1;
  b.p[7].u = 1;
  b.p[8].i = 30;
  b.p[23].u = 1;
  b.p[24].f = -0.3f;
  b.p[25].f = 0.3f;
  b.p31 = &boss;
  cam.SetSpecialParam(&b);
  struct Frame {
    Vec4 eye, target;
    float remaining;
  };
  std::vector<Frame> run;
  for (int32_t tick = 0; tick < 120; ++tick) {
    boss.x = 30.0f + 5.0f * std::sin(static_cast<float>(tick) * 0.05f);
    cam.Calc(0, 0);
    run.push_back({cam.eye, cam.aimPoint, cam.previousCamera->remaining});
  }
  ASSERT_EQ(run.size(), 120u);
  // The first tick moves a 30th of the way from the follow camera.
  EXPECT_LT(run[0].eye.Dist3(followEye), 0.2f * run[40].eye.Dist3(followEye));
  EXPECT_GT(run[28].remaining, 0.0f);
  EXPECT_EQ(run[29].remaining, 0.0f) << "handed over after 30 ticks";
  for (int32_t tick = 1; tick < 120; ++tick) {
    SCOPED_TRACE(tick);
    // No jumps: the camera glides.
    EXPECT_LT(run[tick].eye.Dist3(run[tick - 1].eye), 8.0f);
    if (tick < 32) continue;
    const Vec4 v = run[tick].eye.Sub(run[tick].target);
    const float yaw = std::remainder(kPiF - std::atan2(v.x, v.y), 2.0f * kPiF);
    // The yaw from the two points is out of the arc; it stops at a limit.
    EXPECT_NEAR(yaw, -0.3f, 1e-3f);
    // The target sits between leader and boss, raised by p3.
    EXPECT_NEAR(run[tick].target.z, 1.0f, 1e-3f);
    EXPECT_NEAR(run[tick].target.x, 0.5f * boss.x, 6.0f);
    // Framing pulls the eye back beyond the plain distance.
    EXPECT_GT(v.Length3(), 16.0f);
  }
  EXPECT_GT(cam.specialFactor, 1.0f);
  EXPECT_LE(cam.specialFactor, 3.0f);
  // The getters report the special camera.
  EXPECT_FLOAT_EQ(cam.GetFOV(), 0.7f);
}

}  // namespace
