// The camera commands as a script thread runs them: values animated over
// ticks with their easings, the look-at point moved with or without the
// eye, node cameras of the map model, clip planes and the observer reset.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "field/camera_system.h"
#include "field/map_screen.h"
#include "model/model_node.h"
#include "tests/script/commands/char_command_fixture.h"
#include "tests/support/camera_at_origin.h"
#include "tests/support/model_tree_builder.h"

namespace {

namespace mt = model_tree;

// Degrees to radians, rounded to seven decimals. Angle results are therefore compared with a
// tolerance wherever the command converts the degrees itself.
constexpr float kDeg = 0.0174533f;

// The fixture owns at most one map tree. A test that needs node cameras builds it into map and
// links it into the world's map record, and TearDown undoes both.
class CameraCommandTest : public CharCommandTest {
protected:
  void SetUp() override {
    CharCommandTest::SetUp();
    // Installed after the base set-up, into the global command table that script threads dispatch
    // through.
    InstallCameraCommands(EventCommandTable);
    InitCameraAtOrigin(*world.main);
  }
  void TearDown() override {
    // The map record is unlinked before the tree is freed and before the base tears the world
    // down, so nothing can follow a pointer into freed nodes.
    world.main->mapRecord.models[0] = nullptr;
    if (map != nullptr) mt::Free(map);
    CharCommandTest::TearDown();
  }
  CameraSystem& cam() { return world.main->camera; }

  // Stays null in tests that build no tree, and TearDown then frees nothing.
  ModelNode* map = nullptr;
};

// Each case gives a start value, a script and the value expected after every tick. The first tick
// still shows the start value, because the fraction begins at 0, so a command of 4 frames takes 5
// ticks. On the cosine, half way gives (1 - cos 90) / 2 = 0.5, so 0 to 40 passes 20. On the sine
// it gives sin 45 = 0.7071, so 14 to 24 passes 21.07.
TEST_F(CameraCommandTest, AnimatedCommandsEaseFromTheCurrentValueToTheirEnd) {
  const struct {
    const char* what;
    std::string text;
    float start;
    // Returns a reference, so one accessor both writes the start value and reads the result. The
    // lambdas capture nothing, which lets them convert to this plain function pointer.
    float& (*value)(CameraSystem&);
    // For a turn from 170 to -170 the values run on past 180 to 185. Only the last tick stores the
    // end as the script wrote it, -170, so a reader of the direction in between must accept angles
    // beyond half a turn.
    std::vector<float> ticks;  // the value after each tick; the last finishes
  } cases[] = {
      {"RotateCamera 170 to -170 turns through 180", "RotateCamera(1, -170.0, 4)", 170.0f * kDeg,
       [](CameraSystem& c) -> float& { return c.current.direction; },
       {170.0f * kDeg, 175.0f * kDeg, 180.0f * kDeg, 185.0f * kDeg, -170.0f * kDeg}},
      {"RotateCamera kind 3 is linear", "RotateCamera(3, 40.0, 4)", 0.0f,
       [](CameraSystem& c) -> float& { return c.current.direction; }, {0.0f, 10.0f * kDeg, 20.0f * kDeg, 30.0f * kDeg, 40.0f * kDeg}},
      {"RotateCamera kind 2 on the cosine", "RotateCamera(2, 40.0, 2)", 0.0f,
       [](CameraSystem& c) -> float& { return c.current.direction; }, {0.0f, 20.0f * kDeg, 40.0f * kDeg}},
      {"ChangeCameraDistance kind 4 on the sine", "ChangeCameraDistance(4, 24.0, 2)", 14.0f,
       [](CameraSystem& c) -> float& { return c.current.distance; }, {14.0f, 14.0f + 10.0f * 0.7071068f, 24.0f}},
      {"frames 0 set the end at once", "ChangeCameraPers(1, 60.0, 0)", 0.69813f,
       [](CameraSystem& c) -> float& { return c.current.fov; }, {60.0f * kDeg}},
      {"RollCamera wraps like RotateCamera", "RollCamera(1, -170.0, 2)", 170.0f * kDeg,
       [](CameraSystem& c) -> float& { return c.roll; }, {170.0f * kDeg, 180.0f * kDeg, -170.0f * kDeg}},
      {"ChangeCameraElevation does not wrap", "ChangeCameraElevation(1, -170.0, 2)", 170.0f * kDeg,
       [](CameraSystem& c) -> float& { return c.current.elevation; }, {170.0f * kDeg, 0.0f, -170.0f * kDeg}},
      {"ChangeCameraZoom", "ChangeCameraZoom(1, 2.0, 2)", 1.0f, [](CameraSystem& c) -> float& { return c.distanceFactor; },
       {1.0f, 1.5f, 2.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh camera for each case, since distance, roll and zoom would otherwise carry over from
    // the case before.
    InitCameraAtOrigin(*world.main);
    c.value(cam()) = c.start;
    // PlayBGM serves as a marker: it reaches the command log only when the camera command before
    // it has finished and let the thread go on.
    Run(c.text + " PlayBGM(1)");
    for (size_t t = 0; t < c.ticks.size(); ++t) {
      SCOPED_TRACE(t);
      // Cleared before the tick, so that an entry found afterwards was logged in this very tick.
      CommandLog().clear();
      Frames(1);
      EXPECT_NEAR(c.value(cam()), c.ticks[t], 1e-5f);
      EXPECT_EQ(CommandLog().empty(), t + 1 < c.ticks.size()) << "finished on the last tick only";
    }
    EXPECT_FALSE(Running());
  }
}

// Bit 0 of the kind chooses whether the eye stays, and the remaining bits choose the easing: 0 and
// 1 linear, 2 and 3 cosine, 4 and 5 sine. At a quarter of the way the cosine gives (1 - cos 45) /
// 2 = 0.1464 and the sine gives sin 22.5 = 0.3827.
TEST_F(CameraCommandTest, MoveCameraAtKeepsTheEyeWithBitZeroAndEasesByKind) {
  const struct {
    int32_t kind;
    float q;  // the eased fraction at a quarter of the frames
  } cases[] = {{0, 0.25f}, {1, 0.25f}, {2, 0.1464466f}, {3, 0.1464466f}, {4, 0.3826834f}, {5, 0.3826834f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    InitCameraAtOrigin(*world.main);
    // The odd kinds turn the camera about this published position, so it is set by hand to give
    // the expected direction a known eye.
    cam().publishedEye = Vec4{0.0f, -10.0f, 5.0f, 0.0f};
    const float direction = cam().current.direction, elevation = cam().current.elevation;
    Run("MoveCameraAt(" + std::to_string(c.kind) + ", 20.0, 0.0, 0.0, 4)");
    // The first tick is fraction 0 and the second is 1/4, so kind 0 has moved the point to x = 5
    // here.
    Frames(2);
    Vec4 at;
    cam().GetLookAt(&at);
    EXPECT_NEAR(at.x, 20.0f * c.q, 1e-4f);
    EXPECT_EQ(cam().targetPoint.x, at.x);
    if (c.kind % 2 == 0) {
      // The whole camera moves with the point.
      EXPECT_EQ(cam().current.direction, direction);
      EXPECT_EQ(cam().current.elevation, elevation);
    } else {
      // The camera turns from the eye towards the point.
      const Vec4 v{0.0f - at.x, -10.0f, 5.0f, 0.0f};
      // The offset at radius 1 is a unit vector from the look-at point to the eye. Comparing it
      // with v scaled to length 1 checks elevation and direction together, without comparing
      // angles that might differ by a full turn.
      const Vec4 unit = CameraSystem::PolarOffset(1.0f, cam().current.elevation, cam().current.direction);
      EXPECT_NEAR(unit.x, v.x / v.Length3(), 1e-5f);
      EXPECT_NEAR(unit.y, v.y / v.Length3(), 1e-5f);
      EXPECT_NEAR(unit.z, v.z / v.Length3(), 1e-5f);
    }
    // Three more ticks make five, the starting one and the 4 frames. The end is then compared
    // exactly, because the last tick leaves the argument itself and not an eased sum.
    Frames(3);
    EXPECT_FALSE(Running());
    cam().GetLookAt(&at);
    EXPECT_EQ(at.x, 20.0f);
  }
}

TEST_F(CameraCommandTest, ClipPlanesQuakeAndTheShadowRange) {
  // These are the values ResetShadowBound has to bring back. They differ from the ones the script
  // sets, so a reset that did nothing would show.
  world.main->mapRecord.shadowStart = 12.0f;
  world.main->mapRecord.shadowEnd = 450.0f;
  // None of these commands waits, so all four take effect within one tick.
  Run("SetCameraZPlane(5.0, 300.0) EarthQuake(0.5, 1.5, 30) SetShadowBound(4.0, 800.0) SetCameraMode(5)");
  Frames(1);
  EXPECT_EQ(cam().current.nearZ, 0.5f) << "the first argument is not used";
  EXPECT_EQ(cam().current.farZ, 300.0f);
  EXPECT_EQ(cam().quakeFrames, 30.0f);
  EXPECT_EQ(cam().quakeVertical, 0.5f);
  EXPECT_EQ(cam().quakeHorizontal, 1.5f);
  EXPECT_EQ(cam().shadowEnd, 800.0f);
  EXPECT_FLOAT_EQ(cam().shadowScale, 2.0f);
  EXPECT_EQ(cam().mode, 5);
  // The far plane returns to 600, while the shadow range returns to what the map record holds.
  Run("ResetCameraZPlane() ResetShadowBound()");
  Frames(1);
  EXPECT_EQ(cam().current.nearZ, 0.5f);
  EXPECT_EQ(cam().current.farZ, 600.0f);
  EXPECT_EQ(cam().shadowStart, 12.0f);
  EXPECT_EQ(cam().shadowEnd, 450.0f);
  // The preset reset also leaves a boss's special camera.
  cam().SetSpecialMode(2, 0, 0);
  // Without a saved camera here, the null check after the reset would prove nothing.
  ASSERT_NE(cam().previousCamera, nullptr);
  cam().forcedType = 1;
  // Both planes are moved off 0.5 and 600, so that finding those values again shows that the reset
  // wrote them.
  cam().current.nearZ = 2.0f;
  cam().current.farZ = 300.0f;
  Run("ResetPresetCamera()");
  Frames(1);
  EXPECT_EQ(cam().specialMode, 0);
  EXPECT_EQ(cam().previousCamera, nullptr);
  EXPECT_EQ(cam().forcedType, -1);
  EXPECT_EQ(cam().current.nearZ, 0.5f);
  EXPECT_EQ(cam().current.farZ, 600.0f);
}

// The leading @ lets a part of a name match, so "@CA_hall" finds CA_hall01. The target is then
// looked up under the found node's own name, as CA_hall01.Target; a name built from the script's
// text would find nothing.
TEST_F(CameraCommandTest, ChangeCameraFindsItsNodeAndTheTargetUnderTheFullName) {
  map = mt::Root("map");
  ModelNode* a = mt::Child(map, "CA_hall01");
  ModelNode* b = mt::Child(map, "CA_hall01.Target");
  mt::Child(map, "CA_lone");
  // Both matrices start as identity, which leaves the target at the origin. With the camera node
  // at (3, -4, 12) the distance is the root of 9 + 16 + 144, which is 13.
  for (ModelNode* n : {a, b}) n->m_world.SetIdentity();
  a->m_world.m[12] = 3.0f;
  a->m_world.m[13] = -4.0f;
  a->m_world.m[14] = 12.0f;
  a->m_camparam[0] = 0x8;  // a cross-fade cut
  // The node's field of view in degrees; the camera keeps it in radians.
  a->m_camparam[1] = 45;
  a->m_camparam[2] = 20;
  // The lookup starts from the map record's first model, so the tree must be linked before the
  // script runs.
  world.main->mapRecord.models[0] = map;

  Run("ChangeCamera(\"@CA_hall\")");
  Frames(1);
  EXPECT_EQ(cam().current.nodeA, a);
  EXPECT_EQ(cam().current.nodeB, b);
  EXPECT_FLOAT_EQ(cam().current.distance, 13.0f);
  EXPECT_NEAR(cam().current.fov, 45.0f * kDeg, 1e-6f);
  EXPECT_EQ(cam().transitionKind, 0) << "kind 4 places at once behind its cross-fade";
  const struct {
    const char* text;
    ModelNode* nodeA;
    float distance;
  } cases[] = {
      {"ForceChangeCamera(\"@CA_hall\")", a, 13.0f},
      {"ChangeCamera(\"@CA_lone\")", a, 13.0f},          // no target: unchanged
      {"ChangeCamera(\"nowhere\")", nullptr, 14.0f},     // the default placement
  };
  // The cases run in order on the same camera. The second expects node a and 13 because the first
  // left them there, and the third then falls back to no node and 14.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Run(c.text);
    Frames(1);
    EXPECT_EQ(cam().current.nodeA, c.nodeA);
    EXPECT_FLOAT_EQ(cam().current.distance, c.distance);
  }
  // A node without the cut flag moves over its frames.
  a->m_camparam[0] = 0x4;
  // The exact name works without the @. This time the placement goes into the destination, and the
  // 20 frames come from the node's third parameter.
  Run("ChangeCamera(\"@CA_hall01\")");
  Frames(1);
  EXPECT_EQ(cam().transitionKind, 2);
  EXPECT_EQ(cam().transitionFrames, 20);
  EXPECT_EQ(cam().to.nodeA, a);
}

// The observer reset finishes but does not let the next command run in the same tick, so PlayBGM
// waits for the second one.
TEST_F(CameraCommandTest, TheObserverResetEndsTheTickAndCameraCommandsRunRestricted) {
  Run("ResetCameraObserver(1) PlayBGM(7)");
  Frames(1);
  EXPECT_EQ(cam().observerResets, 1);
  EXPECT_TRUE(CommandLog().empty());
  Frames(1);
  EXPECT_EQ(CommandLog(), std::vector<int32_t>{7});

  InitCameraAtOrigin(*world.main);
  Run("RotateCamera(1, 90.0, 2) SaveCamera() ChangeCameraDistance(1, 20.0, 0) RestoreCamera(3, 10)");
  // The threads are stepped directly, with 1 as the argument, instead of through Frames. The turn
  // of 2 frames needs all three steps, and in the third the save, the distance change and the
  // restore run as well.
  for (int32_t i = 0; i < 3; ++i) threads.StepAll(1);
  // The restore has only just begun: the current distance is still the 20 set after the save,
  // while the destination holds the saved 14 and 90 degrees.
  EXPECT_FLOAT_EQ(cam().current.distance, 20.0f);
  EXPECT_EQ(cam().transitionKind, 2) << "kind 3 restores on the cosine";
  EXPECT_EQ(cam().transitionFrames, 10);
  EXPECT_FLOAT_EQ(cam().to.direction, 90.0f * kDeg);
  EXPECT_EQ(cam().to.distance, 14.0f);
}

// Position 0, 0 is the world centre, so the expected cursor is its pixel (368, 208) plus 16 on
// both axes. In the other cases the cursor must keep its initial zeros.
TEST_F(CameraCommandTest, SetMapViewPosMovesTheMapCursorOnlyOnTheOpenWarpTab) {
  const struct {
    const char* what;
    int32_t kind, mode;
    float x, y;
  } cases[] = {
      {"open on the warp tab: the world centre's pixel plus 16", kWindowKindMapScreen, 1, 384.0f, 224.0f},
      {"the map tab", kWindowKindMapScreen, 0, 0.0f, 0.0f},
      {"another window", kWindowKindMenu, 1, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MapScreenState screen;
    screen.mode = c.mode;
    // The world borrows a local object here, so the pointer is cleared again before the screen
    // goes out of scope at the end of the pass.
    world.main->window = &screen;
    world.main->windowKind = c.kind;
    Run("SetMapViewPos(0, 0)");
    Frames(1);
    world.main->window = nullptr;
    world.main->windowKind = 0;
    EXPECT_EQ(screen.cursor[0], c.x);
    EXPECT_EQ(screen.cursor[1], c.y);
  }
}

}  // namespace
