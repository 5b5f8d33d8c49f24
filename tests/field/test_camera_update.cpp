// The camera's per-tick follow: leads, the distance factor, node cameras,
// transitions, the water band, the look-at limit of the camera areas, wall
// turns and raises, and the view, culling and shadow matrices it builds.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "actor/char_mgr.h"
#include "field/camera_system.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "graphics/device/graphic_system.h"
#include "model/model_node.h"
#include "model/model_release.h"
#include "shell/frame_step.h"
#include "tests/actor/actor_fixture.h"
#include "tests/support/collision_map.h"
#include "tests/support/model_nodes.h"
#include "tests/support/rail_map.h"

namespace {

class CameraUpdateTest : public ActorTest {
protected:
  void SetUp() override {
    ActorTest::SetUp();
    kernel->crossfade_texture = -1;
    game.kernel = kernel.get();
    cam.Init(&main);
    leader.motion.position = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    cam.followChar = &leader;
    cam.followPoint = leader.GetPos();
  }
  void TearDown() override {
    game.kernel = nullptr;
    ActorTest::TearDown();
  }
  std::unique_ptr<GraphicSystem> kernel = std::make_unique<GraphicSystem>();
  CameraSystem& cam = main.camera;
  CCharMgr leader;
};

TEST_F(CameraUpdateTest, APartnerLeadsTheLookAtHalfWayWhenItCounts) {
  const struct {
    const char* what;
    uint32_t kind;
    float x;
    float lead;  // the partner lead's x after two ticks
  } cases[] = {
      {"a party partner beyond 15 units", 1, 15.5f, 0.0f},
      {"a party partner within 15", 1, 14.0f, 7.0f},
      {"a monster at any distance", 4, 100.0f, 50.0f},
      {"another kind", 2, 4.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CCharMgr partner;
    partner.kind = c.kind;
    partner.motion.position = Vec4{c.x, 0.0f, 0.0f, 0.0f};
    leader.motion.target = &partner;
    cam.partnerLead = Vec4{};
    cam.Calc(0, 1);  // empties the history
    cam.Calc(0, 0);
    EXPECT_FLOAT_EQ(cam.partnerLead.x, c.lead);
    EXPECT_EQ(cam.partner, &partner);
    leader.motion.target = nullptr;
  }
  // A counted partner's aim node, when it has one, is what the lead leans
  // toward: half way to the node's world position.
  {
    CCharMgr partner;
    partner.kind = 4;
    partner.motion.position = Vec4{100.0f, 0.0f, 0.0f, 0.0f};
    auto aim = std::make_unique<ModelNode>();
    aim->m_world.SetIdentity();
    aim->m_world.m[12] = 40.0f;
    aim->m_world.m[13] = 6.0f;
    partner.aimNode = aim.get();
    leader.motion.target = &partner;
    cam.partnerLead = Vec4{};
    cam.Calc(0, 1);
    cam.Calc(0, 0);
    EXPECT_FLOAT_EQ(cam.partnerLead.x, 20.0f);
    EXPECT_FLOAT_EQ(cam.partnerLead.y, 3.0f);
    leader.motion.target = nullptr;
  }
  // With an empty history the lead decays by 5 % a tick.
  cam.partnerLead = Vec4{1.0f, -2.0f, 0.0f, 0.0f};
  cam.Calc(0, 1);
  EXPECT_FLOAT_EQ(cam.partnerLead.x, 0.95f);
  EXPECT_FLOAT_EQ(cam.partnerLead.y, -1.9f);
}

TEST_F(CameraUpdateTest, TheDistanceFactorEasesWithAMinimumStepClampedAtItsTarget) {
  const struct {
    float factor, target, expected;
  } cases[] = {
      {0.9995f, 1.0f, 1.0f},                  // the minimum step reaches the target
      {1.0f, 0.5f, 0.07f * 0.5f + 0.93f},     // nearer framing below 1
      {0.5f, 0.8f, 0.06f * 0.8f + 0.94f * 0.5f},
      {1.0f, 2.0f, 0.1f * 2.0f + 0.9f},       // above 1
      {1.0004f, 1.0f, 1.0f},                   // down by the step, clamped
  };
  for (const auto& c : cases) {
    cam.distanceFactor = c.factor;
    cam.targetDistanceFactor = c.target;
    cam.Calc(0, 0);
    EXPECT_FLOAT_EQ(cam.distanceFactor, c.expected) << c.factor << " to " << c.target;
  }
  cam.distanceFactor = 0.5f;
  cam.targetDistanceFactor = 2.0f;
  cam.Calc(0, 1);
  EXPECT_EQ(cam.distanceFactor, 2.0f) << "a reset snaps";
}

TEST_F(CameraUpdateTest, ANodeCameraWithoutItsTargetNodeFallsBackToTheDefaultPlacementAtOnce) {
  ModelNode* map = NewArenaModel("MAP0", "map");
  ModelNode* eyeNode = AddNamedChild(map, "cam1");
  cam.mode = 3;
  cam.current.nodeA = eyeNode;
  cam.current.nodeB = nullptr;
  cam.current.direction = 1.0f;
  cam.current.distance = 5.0f;
  cam.Calc(0, 0);
  EXPECT_EQ(cam.current.nodeA, nullptr);
  EXPECT_EQ(cam.current.direction, 0.0f);
  EXPECT_FLOAT_EQ(cam.current.elevation, 0.40492f);
  EXPECT_FLOAT_EQ(cam.current.distance, 14.0f);
  EXPECT_EQ(cam.mode, 0);
  ReleaseModel(map, 0);
  MemFree(map);
}

// A node camera's height comes from the first value of its eye node's
// fourth key track, 1.0 when that track has no keys; a reset takes it whole.
TEST_F(CameraUpdateTest, ANodeCamerasHeightComesFromItsFourthKeyTrack) {
  for (const bool keyed : {true, false}) {
    RailMap rail(false, true);
    RailMap::Keys(rail.camera, 0, {{0, {0, -10, 4, 1}}, {20, {0, -10, 4, 1}}});
    if (keyed) RailMap::Keys(rail.camera, 3, {{0, {2.5f, 0, 0, 0}}, {20, {2.5f, 0, 0, 0}}});
    RailMap::Keys(rail.cameraPath, 0, {{0, {0, 0, 0, 1}}, {20, {0, 0, 0, 1}}});
    cam.mode = 2;
    cam.transitionKind = 0;
    cam.current.nodeA = rail.camera;
    cam.current.nodeB = rail.cameraPath;
    cam.Calc(0, 1);
    EXPECT_FLOAT_EQ(rail.camera->m_camheight, keyed ? 2.5f : 1.0f) << keyed;
    EXPECT_FLOAT_EQ(cam.current.nodeHeight, keyed ? 2.5f : 1.0f) << keyed;
    cam.current.nodeA = cam.current.nodeB = nullptr;
    cam.mode = 0;
  }
}

TEST_F(CameraUpdateTest, TransitionsBlendLinearlyOnACosineOrCutAtHalfTime) {
  const struct {
    int32_t kind;
    float elapsed;
    float distance;  // from 10 to 20 over 10 ticks
  } cases[] = {
      {1, 5.0f, 15.0f}, {-1, 2.0f, 12.0f}, {2, 5.0f, 15.0f}, {2, 2.5f, 10.0f + 10.0f * (1.0f - std::cos(0.7853982f)) / 2.0f},
      {3, 4.0f, 10.0f}, {3, 5.0f, 20.0f},
  };
  for (const auto& c : cases) {
    cam.from = cam.current;
    cam.from.distance = 10.0f;
    cam.to = cam.current;
    cam.to.distance = 20.0f;
    cam.transitionKind = c.kind;
    cam.transitionFrames = 10;
    cam.transitionElapsed = c.elapsed;
    float h = -1.0f;
    cam.ApplyPresetTransition(&h);
    EXPECT_NEAR(cam.current.distance, c.distance, 1e-4f) << c.kind << " at " << c.elapsed;
    EXPECT_EQ(h, 0.0f);
  }
  // The update runs it and ends it with the to placement.
  cam.current.distance = 10.0f;
  cam.SetPreset(1, 20.0f, 0.0f, 0.3f, 0.7f, 2, nullptr, nullptr);
  cam.Calc(0, 0);
  EXPECT_FLOAT_EQ(cam.current.distance, 15.0f);
  cam.Calc(0, 0);
  EXPECT_EQ(cam.transitionKind, 0);
  EXPECT_FLOAT_EQ(cam.current.distance, 20.0f);
}

TEST_F(CameraUpdateTest, TheEyeKeepsOutOfTheBandAboutTheWaterSurface) {
  CollisionMap map(main.mapRecord);
  map.Add("@WL_pool", FloorFaces(-50, -50, 50, 50, 3.0f));
  cam.current.nearZ = 0.9f;
  const float band = 0.75f + 0.01f * 1.45f * 0.0625f;
  const struct {
    float z;
    float expected;
    uint8_t under;
  } steps[] = {
      {3.1f, 3.0f + band, 0},   // just above: lifted to the band's edge (about 0.751)
      {2.0f, 2.0f, 1},          // below the band: under water
      {2.5f, 3.0f - band, 1},   // inside the band from below: kept below
      {3.5f, 3.0f - band, 1},   // still inside
      {3.9f, 3.9f, 0},          // above the band: out in one jump
  };
  for (const auto& s : steps) {
    cam.eye = Vec4{0.0f, 0.0f, s.z, 0.0f};
    cam.ClampToWaterSurface();
    EXPECT_NEAR(cam.eye.z, s.expected, 1e-5f) << s.z;
    EXPECT_EQ(cam.underWater, s.under) << s.z;
  }
  EXPECT_NEAR(band, 0.751f, 0.001f);
}

TEST_F(CameraUpdateTest, TheLookAtFollowsHalfWayAndCutsBeyondTenUnitsInAndOutOfCameraAreas) {
  for (const bool areas : {false, true}) {
    SCOPED_TRACE(areas ? "with camera areas" : "without");
    CollisionMap map(main.mapRecord);
    if (areas) map.Add("@CL_field", AreaBoxFaces(-100, -100, 100, 100, -50, 50));
    const struct {
      float x;
      float expected;
      bool cut;
    } moves[] = {{4.0f, 2.0f, false}, {12.0f, 12.0f, true}, {10.0f, 5.0f, false}, {-9.0f, -4.5f, false}};
    for (const auto& m : moves) {
      cam.acceptedLookAt = Vec4{};
      kernel->crossfade_total = 0.0f;
      Vec4 eye{m.x, -10.0f, 5.0f, 0.0f}, at{m.x, 0.0f, 1.0f, 0.0f};
      cam.LimitLookAt(&eye, &at);
      EXPECT_FLOAT_EQ(at.x, m.expected);
      EXPECT_FLOAT_EQ(eye.x, m.expected) << "the eye moves with it";
      EXPECT_FLOAT_EQ(eye.y, -10.0f);
      EXPECT_EQ(cam.acceptedLookAt.x, at.x);
      EXPECT_EQ(kernel->crossfade_total, m.cut ? 5.0f : 0.0f) << m.x;
    }
  }
}

TEST_F(CameraUpdateTest, ALookAtOutsideTheCameraAreasSlidesAlongTheirBorder) {
  CollisionMap map(main.mapRecord);
  map.Add("@CL_yard", AreaBoxFaces(-10, -10, 10, 10, -50, 50));
  cam.acceptedLookAt = Vec4{0.0f, 6.0f, 1.0f, 0.0f};
  kernel->crossfade_total = 0.0f;
  Vec4 eye{3.0f, 4.0f, 6.0f, 0.0f}, at{3.0f, 14.0f, 1.0f, 0.0f};
  cam.LimitLookAt(&eye, &at);
  // Slid onto the north border at x 3 (0.01 inside), then followed half way.
  EXPECT_NEAR(at.x, 1.5f, 1e-4f);
  EXPECT_NEAR(at.y, 6.0f + (9.99f - 6.0f) / 2.0f, 1e-4f);
  EXPECT_NEAR(eye.y - at.y, -10.0f, 1e-4f);
  EXPECT_EQ(kernel->crossfade_total, 0.0f);
  // Inside the area nothing slides.
  cam.acceptedLookAt = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
  at = Vec4{4.0f, 6.0f, 1.0f, 0.0f};
  cam.LimitLookAt(&eye, &at);
  EXPECT_FLOAT_EQ(at.y, 3.0f);
}

TEST_F(CameraUpdateTest, HeightNodesRaiseTheEyeAndShiftNodesTurnIt) {
  CollisionMap map(main.mapRecord);
  // A "@CH_" wall across every line from the eye to the target, asking for 3
  // units; a "@CHS_" wall behind the aim asking for 10 degrees.
  ModelNode* raise = map.Add("@CH_ridge", WallFaces(5.0f, -100, 100, -100, 100), 1);
  raise->m_camvalue = 3.0f;
  cam.current.direction = 1.5707963f;  // the eye on the +x side
  cam.Calc(0, 0);
  EXPECT_NEAR(cam.heightRaiseTarget, 0.12f, 1e-6f);
  cam.Calc(0, 0);
  EXPECT_NEAR(cam.heightRaiseTarget, 0.24f, 1e-6f);
  cam.heightRaiseEnable = 0;
  cam.Calc(0, 0);
  EXPECT_EQ(cam.heightRaiseTarget, 0.0f);

  CollisionMap turns(main.mapRecord);
  ModelNode* shift = turns.Add("@CHS_corner", WallFaces(-5.0f, -100, 100, -100, 100), 1);
  shift->m_camvalue = -10.0f;
  cam.current.direction = -1.5707963f;  // the eye on the -x side
  cam.Calc(0, 1);
  EXPECT_NEAR(cam.autoYawTarget, -0.075f * 10.0f * 0.0174533f, 1e-6f);
  EXPECT_EQ(cam.autoYaw, cam.autoYawTarget) << "a reset snaps";
}

// With the party shrunk all the way (progress 10) the tilt terms are pulled
// in camera modes 0 and 3: the field-of-view add by 0.25 and the height add
// by 0.75, each eased a fifth of the way per tick.
TEST_F(CameraUpdateTest, TheShrunkPartyPullsTheTiltTermsInModesZeroAndThree) {
  const struct {
    float scaled;
    int32_t mode;
    float fovAdd, heightAdd;
  } cases[] = {{10.0f, 0, -0.05f, -0.15f}, {10.0f, 3, -0.05f, -0.15f}, {10.0f, 1, 0.0f, 0.0f},
               {0.0f, 0, 0.0f, 0.0f}};
  SetMeasuredFrameRate(30.0f);
  for (const auto& c : cases) {
    main.shrinkTimer = c.scaled;
    cam.mode = c.mode;
    cam.tilt = cam.tiltOffset = cam.tiltFactor = 0.0f;
    cam.tiltFovAdd = cam.tiltHeightAdd = 0.0f;
    cam.current.distance = 14.0f;
    cam.current.fov = 0.69813f;
    cam.ApplyTilt();
    EXPECT_NEAR(cam.tiltFovAdd, c.fovAdd, 1e-6f) << c.scaled << " " << c.mode;
    EXPECT_NEAR(cam.tiltHeightAdd, c.heightAdd, 1e-6f) << c.scaled << " " << c.mode;
  }
  main.shrinkTimer = 0.0f;
  cam.mode = 0;
}

TEST_F(CameraUpdateTest, TheStickLeadRunsAheadAndDecaysWhenReleased) {
  cam.current.direction = 0.0f;
  cam.partner = nullptr;
  for (int32_t i = 0; i < 60; ++i) cam.UpdateStickLead(127.0f, 0.0f, 0);
  EXPECT_GT(cam.stickLead.x, 0.3f) << "pushed right, the look-at leads right";
  EXPECT_NEAR(cam.stickLead.y, 0.0f, 1e-4f);
  const float lead = cam.stickLead.x;
  cam.UpdateStickLead(0.0f, 0.0f, 1);
  EXPECT_FLOAT_EQ(cam.stickLead.x, lead * 0.85f);
  cam.stickLead = Vec4{0.0009f, 0.5f, 0.0f, 0.0f};
  cam.UpdateStickLead(0.0f, 0.0f, 1);
  EXPECT_EQ(cam.stickLead.x, 0.0f);
}

TEST_F(CameraUpdateTest, TheViewIsUprightAndTheProjectionKeepsItsSmallestFieldOfView) {
  const Vec4 eye{0.0f, -10.0f, 5.0f, 0.0f}, at{0.0f, 0.0f, 1.0f, 0.0f};
  cam.acceptedLookAt = at;
  cam.current.nearZ = 1.0f;
  cam.current.farZ = 100.0f;
  cam.UpdateView(&eye, &at, 0.001f, 1);
  EXPECT_NEAR(cam.blocks[0].m[5], 1.333333f / std::tan(0.01745f / 2.0f), 0.5f);
  // A point above the look-at is up on the screen.
  Vec4 p;
  Vec3Transform(p, Vec4{0.0f, 0.0f, 2.0f, 1.0f}, cam.blocks[1]);
  EXPECT_GT(p.y, 0.0f);
  EXPECT_EQ(cam.lookAt.x, at.x);
  EXPECT_EQ(cam.publishedEye.y, eye.y);
  // The top-down view keeps north up.
  Vec3Transform(p, Vec4{0.0f, 10.0f, 1.0f, 1.0f}, cam.blocks[kCameraTopDownView]);
  EXPECT_GT(p.y, 0.0f);
}

TEST_F(CameraUpdateTest, ProjectDividesOnlyByAUsefulW) {
  const struct {
    float w;
    bool divided;
  } cases[] = {{1.0f, false}, {0.001f, false}, {0.0005f, false}, {2.0f, true}, {-3.0f, false}};
  for (const auto& c : cases) {
    Mat44& vp = cam.blocks[kCameraViewProjection];
    vp.SetIdentity();
    vp.m[15] = c.w;  // w of the result
    const Vec4 point{4.0f, 6.0f, 8.0f, 1.0f};
    Vec4 out{};
    EXPECT_EQ(cam.Project(&out, &point), &out);
    EXPECT_FLOAT_EQ(out.x, c.divided ? 4.0f / c.w : 4.0f) << c.w;
    EXPECT_FLOAT_EQ(out.w, c.divided ? 1.0f : c.w);
  }
}

TEST_F(CameraUpdateTest, TheShadowSplitsAndTheMapsLightDistance) {
  cam.SetShadowBound(16.0f, 200.0f);
  cam.current.nearZ = 0.9f;
  cam.lookAt = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  cam.publishedEye = Vec4{0.0f, -10.0f, 5.0f, 0.0f};
  main.ModelLightVector = Vec4{0.3f, 0.2f, -0.9f, 0.0f};
  cam.SetupShadowCascades(4);
  EXPECT_FLOAT_EQ(cam.nearBound, 1.0f);
  const float splits[3] = {16.0f, 52.8f, 108.0f}, widened[3] = {16.08f, 53.064f, 108.54f};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(cam.splits[i], splits[i]);
    EXPECT_FLOAT_EQ(cam.widenedSplits[i], widened[i]);
  }
  EXPECT_EQ(cam.farSplit, 200.0f);
  // Each cascade maps the look-at point into its own atlas quarter.
  for (int32_t i = 0; i < 4; ++i) {
    Vec4 t;
    Vec3TransformCoord(t, Vec4{0.0f, 0.0f, 0.0f, 1.0f}, cam.shadowMatrices[i]);
    EXPECT_EQ(t.x >= 0.5f, (i & 1) != 0) << i;
    EXPECT_EQ(t.y >= 0.5f, (i & 2) != 0) << i;
  }
  const struct {
    const char* name;
    float distance;
    int32_t special;
  } maps[] = {{"xmp5201y", 588.0f, 1}, {"mp8101", 239.0f, 1}, {"mp5200", 400.0f, 0}, {"", 400.0f, 0}};
  for (const auto& m : maps) {
    EXPECT_EQ(cam.SetMapLightDistance(m.name), m.special) << m.name;
    EXPECT_EQ(cam.lightDistance, m.distance) << m.name;
  }
}

TEST_F(CameraUpdateTest, TheCullingPlanesOfTheViewTheMinimapAndTheShadow) {
  const float k1 = 1.0f / std::tan(0.008725f), k2 = 1.0f / std::tan(0.174535f);
  const float f0 = 1.0f / std::tan(cam.GetViewFOV() * 0.65f);
  const struct {
    int32_t kind;
    float a, b, nearZ, farZ;
    const Mat44* matrix;
  } cases[] = {
      {0, f0, cam.aspect * 1.33333f, cam.current.nearZ * 0.5f, cam.current.farZ * 1.1f, &cam.blocks[1]},
      {1, k1, 1.33333f, 1.0f, 15000.0f, &cam.blocks[kCameraTopDownView]},
      {2, k2, 1.33333f, 10.0f, 10000.0f, main.GetCurCameraView()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    game.viewCull.override = 7;
    cam.SetCullFrustum(c.kind, 0);
    const ViewCullBlock& v = game.viewCull;
    EXPECT_EQ(v.matrix, c.matrix);
    EXPECT_FLOAT_EQ(v.nearZ, c.nearZ);
    EXPECT_FLOAT_EQ(v.farZ, c.farZ);
    EXPECT_EQ(v.eye, &cam.eye);
    EXPECT_EQ(v.override, 0u);
    const float la = std::sqrt(c.a * c.a + 1.0f), lb = std::sqrt(c.a * c.a + c.b * c.b);
    const Vec4 expected[6] = {{0, 0, 1, 0},          {0, 0, -1, 0},         {c.a / la, 0, 1 / la, 0},
                              {-c.a / la, 0, 1 / la, 0}, {0, c.a / lb, c.b / lb, 0}, {0, -c.a / lb, c.b / lb, 0}};
    for (int32_t i = 0; i < 6; ++i) {
      EXPECT_NEAR(v.planes[i].x, expected[i].x, 1e-5f) << i;
      EXPECT_NEAR(v.planes[i].y, expected[i].y, 1e-5f) << i;
      EXPECT_NEAR(v.planes[i].z, expected[i].z, 1e-5f) << i;
      EXPECT_EQ(v.planes[i].w, 0.0f);
    }
  }
  EXPECT_EQ(cam.SetCullOverride(5), 0u);
  EXPECT_EQ(cam.SetCullOverride(9), 5u);
}

// A leader walking through a map with camera areas and a pool: the eye never
// rests in the band about the water, the look-at stays in an area, and the
// picture stays upright.
TEST_F(CameraUpdateTest, AThreeHundredTickFollowOfAWalkingLeader) {
  CollisionMap map(main.mapRecord);
  map.Add("@CL_west", AreaBoxFaces(-60, -20, 0, 20, -50, 50));
  map.Add("@CL_east", AreaBoxFaces(0, -20, 60, 20, -50, 50));
  map.Add("@WL_pool", FloorFaces(-100, -100, 100, 100, 5.0f));
  cam.Calc(0, 1);
  const float band = 0.75f + 0.01f * 1.45f * 0.0625f;
  for (int32_t tick = 0; tick < 300; ++tick) {
    // Along x from -50 to 50, swinging across y, climbing over the surface.
    const float t = static_cast<float>(tick) / 300.0f;
    leader.motion.position = Vec4{-50.0f + 100.0f * t, 25.0f * std::sin(t * 12.0f), 8.0f * t, 0.0f};
    cam.Calc(0, 0);
    cam.UpdateStickLead(0.0f, 127.0f, 0);
    SCOPED_TRACE(tick);
    ASSERT_FALSE(std::fabs(cam.publishedEye.z - 5.0f) < band - 1e-3f) << cam.publishedEye.z;
    ASSERT_LE(std::fabs(cam.lookAt.y), 20.02f);
    ASSERT_LE(std::fabs(cam.lookAt.x), 60.02f);
    Vec4 above;
    Vec3Transform(above, Vec4{cam.lookAt.x, cam.lookAt.y, cam.lookAt.z + 1.0f, 1.0f}, cam.blocks[1]);
    Vec4 centre;
    Vec3Transform(centre, Vec4{cam.lookAt.x, cam.lookAt.y, cam.lookAt.z, 1.0f}, cam.blocks[1]);
    ASSERT_GT(above.y, centre.y) << "upright";
  }
}

}  // namespace
