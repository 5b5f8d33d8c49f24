// The camera's placement: presets and their derivation from camera nodes,
// transitions, the held walking direction after a cut, and the 200-byte
// record a save keeps.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/sys/byte_order.h"
#include "field/camera_system.h"
#include "game/scene/game_main.h"
#include "model/model_release.h"
#include "tests/actor/actor_fixture.h"
#include "tests/support/model_nodes.h"

namespace {

constexpr float kPi = 3.14159265f;

class CameraTest : public ActorTest {
protected:
  void SetUp() override {
    ActorTest::SetUp();
    cam.Init(&main);
    map = NewArenaModel("MAP0", "map");
    eyeNode = AddNamedChild(map, "cam1");
    targetNode = AddNamedChild(map, "cam1.Target");
    // Eye 3 units south and 4 up of the target: distance 5.
    MatTranslation(eyeNode->m_world, 10.0f, 7.0f, 4.0f);
    MatTranslation(targetNode->m_world, 10.0f, 10.0f, 0.0f);
    eyeNode->m_camparam[1] = 30;  // degrees
    eyeNode->m_camparam[2] = 12;  // frames
  }
  void TearDown() override {
    main.mapRecord.models[0] = nullptr;
    ReleaseModel(map, 0);
    MemFree(map);
    ActorTest::TearDown();
  }
  CameraSystem& cam = main.camera;
  ModelNode* map = nullptr;
  ModelNode* eyeNode = nullptr;
  ModelNode* targetNode = nullptr;
};

TEST_F(CameraTest, PresetsPlaceDirectlyOrDeriveFromTheirNodes) {
  const float kDeg = 0.0174533f;
  const struct {
    const char* what;
    int32_t kind;
    float distance, direction, elevation, fov;
    bool nodes;
    // The placement expected.
    float eDistance, eDirection, eElevation, eFov;
  } cases[] = {
      // The default placement ignores the distance and fov passed.
      {"default", -1, 3.0f, 1.0f, 0.3f, 0.2f, false, 14.0f, 1.0f, 0.3f, 0.69813f},
      // With both nodes a kind of -1 is derived too (node A's flags: 1),
      // and with 0 frames the given values are placed.
      {"default with nodes", -1, 3.0f, 1.0f, 0.3f, 0.2f, true, 3.0f, 1.0f, 0.3f, 0.2f},
      // Everything from the nodes, still a direct placement.
      {"derived", 0, -1.0f, -10000.0f, -10000.0f, -1.0f, true, 5.0f, kPi - CalcAngle2D(0.0f, -3.0f),
       CalcAngle2D(4.0f, 3.0f), 30 * kDeg},
      // -9999 is not below -9999: kept; the rest derived.
      {"edge", 0, -1.0f, -9999.0f, -10000.0f, -1.0f, true, 5.0f, -9999.0f, CalcAngle2D(4.0f, 3.0f), 30 * kDeg},
      // Given values stand even with nodes.
      {"given", 0, 8.0f, 0.5f, 0.25f, 0.6f, true, 8.0f, 0.5f, 0.25f, 0.6f},
      // Without both nodes nothing is derived.
      {"no nodes", 0, -1.0f, -10000.0f, 0.1f, 0.7f, false, -1.0f, -10000.0f, 0.1f, 0.7f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cam.Init(&main);
    cam.SetPreset(c.kind, c.distance, c.direction, c.elevation, c.fov, 0, c.nodes ? eyeNode : nullptr,
                  c.nodes ? targetNode : nullptr);
    EXPECT_EQ(cam.transitionKind, 0);
    EXPECT_FLOAT_EQ(cam.current.distance, c.eDistance);
    EXPECT_FLOAT_EQ(cam.current.direction, c.eDirection);
    EXPECT_FLOAT_EQ(cam.current.elevation, c.eElevation);
    EXPECT_FLOAT_EQ(cam.current.fov, c.eFov);
    EXPECT_EQ(cam.forcedType, -1);
  }
}

TEST_F(CameraTest, PresetNodesGiveClipPlanesModesAndKinds) {
  eyeNode->m_camnear = 2.5f;
  eyeNode->m_camfar = 0.5f;  // below 1: the default
  // Flags bit 0: the fixed node camera; its target sits at node B.
  eyeNode->m_camparam[0] = 0x1 | 0x4;
  cam.SetPreset(0, -1.0f, -10000.0f, -10000.0f, -1.0f, 0, eyeNode, targetNode);
  EXPECT_EQ(cam.mode, 2);
  EXPECT_EQ(cam.current.nearZ, 2.5f);
  EXPECT_EQ(cam.current.farZ, 600.0f);
  // A derived kind and frames: bit 2 gives the cosine transition over the
  // node's 12 frames.
  cam.SetPreset(-5, -1.0f, -10000.0f, -10000.0f, -1.0f, -1, eyeNode, targetNode);
  EXPECT_EQ(cam.transitionKind, 2);
  EXPECT_EQ(cam.transitionFrames, 12);
  EXPECT_EQ(cam.GetFocusObject(), eyeNode);
  // A node without mode bits leaves the fixed mode for following.
  eyeNode->m_camparam[0] = 0;
  cam.SetPreset(0, 5.0f, 0.0f, 0.2f, 0.7f, 0, eyeNode, targetNode);
  EXPECT_EQ(cam.mode, 0);
  cam.mode = 1;
  cam.SetPreset(0, 5.0f, 0.0f, 0.2f, 0.7f, 0, nullptr, nullptr);
  EXPECT_EQ(cam.mode, 0) << "no node A";
}

TEST_F(CameraTest, ATransitionStartsFromTheCameraAsSeenAndADirectPresetCompletesIt) {
  cam.SetPreset(0, 10.0f, 3.0f, 0.2f, 0.5f, 0, nullptr, nullptr);
  cam.SetPreset(1, 20.0f, -3.0f, 0.6f, 0.9f, 10, eyeNode, targetNode);
  EXPECT_EQ(cam.transitionKind, 1);
  EXPECT_EQ(cam.from.distance, 10.0f);
  // The short way round: from 3.0 to -3.0 passes pi.
  EXPECT_NEAR(cam.to.direction, 3.0f + (2 * kPi - 6.0f), 1e-5f);
  EXPECT_EQ(cam.GetFocusObject(), eyeNode);
  // Half way through, as the update leaves the current placement.
  cam.transitionElapsed = 5.0f;
  cam.current.distance = 15.0f;
  cam.current.elevation = 0.4f;
  cam.current.fov = 0.7f;
  cam.autoYaw = 0.25f;
  cam.SetPreset(2, 30.0f, 1.0f, 0.1f, 0.3f, 20, nullptr, nullptr);
  EXPECT_EQ(cam.transitionKind, 2);
  EXPECT_EQ(cam.from.distance, 15.0f);
  EXPECT_EQ(cam.from.elevation, 0.4f);
  EXPECT_EQ(cam.from.fov, 0.7f);
  EXPECT_FLOAT_EQ(cam.from.direction, cam.current.direction - 0.25f) << "the yaw as seen";
  EXPECT_EQ(cam.from.nodeA, nullptr);
  EXPECT_EQ(cam.GetFocusObject(), nullptr);

  // A direct preset during a transition takes the to placement first.
  cam.to.nearZ = 3.0f;
  cam.SetPreset(0, 7.0f, 0.0f, 0.2f, 0.5f, 0, nullptr, nullptr);
  EXPECT_EQ(cam.transitionKind, 0);
  EXPECT_EQ(cam.current.nearZ, 3.0f);
  EXPECT_EQ(cam.current.distance, 7.0f);
}

TEST_F(CameraTest, AHeldDirectionReplacesOnlyAStickStillPointingTheSameWay) {
  const struct {
    const char* what;
    float hold;
    float x, y;
    int32_t result;
    float holdAfter;
  } cases[] = {
      {"no hold", 0.0f, 1.0f, 0.0f, 0, 0.0f},
      {"released", 10.0f, 0.0f, 0.0f, 0, 0.0f},
      {"same way", 10.0f, 0.5f, 0.0f, 1, 10.0f},
      {"near enough", 10.0f, 1.0f, 0.75f, 1, 10.0f},  // dot 0.8
      {"turned", 10.0f, 0.0f, 1.0f, 0, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cam.holdTime = c.hold;
    cam.heldStick[0] = 1.0f;
    cam.heldStick[1] = 0.0f;
    cam.heldWorld[0] = 0.0f;
    cam.heldWorld[1] = -1.0f;
    float x = c.x, y = c.y;
    EXPECT_EQ(cam.HoldInputDir(&x, &y), c.result);
    EXPECT_EQ(cam.holdTime, c.holdAfter);
    EXPECT_EQ(x, c.result != 0 ? 0.0f : c.x);
    EXPECT_EQ(y, c.result != 0 ? -1.0f : c.y);
  }
}

TEST_F(CameraTest, ASaveDuringATransitionKeepsItsEndAndSavedCamerasRestore) {
  cam.lookAt = Vec4{1.0f, 2.0f, 3.0f, 0.0f};
  cam.reservedVector = Vec4{5.0f, 6.0f, 7.0f, 8.0f};
  cam.distanceFactor = 1.25f;
  cam.heightRaise = 0.5f;
  cam.SetPreset(0, 10.0f, 0.1f, 0.2f, 0.5f, 0, nullptr, nullptr);
  cam.mode = 1;  // a node without mode bits keeps it
  cam.SetPreset(1, 20.0f, 0.4f, 0.6f, 0.9f, 10, eyeNode, targetNode);
  cam.forcedType = -1;
  uint8_t image[200];
  cam.StoreSave(image);
  EXPECT_EQ(LoadLeFloat(image + 8), 3.0f);
  EXPECT_EQ(LoadLeFloat(image + 28), 8.0f);
  EXPECT_EQ(LoadLe32(image + 32), 1u);
  EXPECT_EQ(LoadLeFloat(image + 36), 20.0f) << "the to placement";
  EXPECT_FLOAT_EQ(LoadLeFloat(image + 40), 0.4f);
  EXPECT_EQ(LoadLeFloat(image + 44), 0.6f);
  EXPECT_EQ(LoadLeFloat(image + 48), 0.9f);
  EXPECT_EQ(LoadLeFloat(image + 52), 0.9f);
  EXPECT_EQ(LoadLeFloat(image + 56), 600.0f);
  EXPECT_EQ(LoadLeFloat(image + 60), 1.25f);
  EXPECT_EQ(LoadLeFloat(image + 64), 0.5f);
  EXPECT_EQ(LoadLe32(image + 68), 0xFFFFFFFFu) << "sign-extended";
  EXPECT_STREQ(reinterpret_cast<const char*>(image + 72), "cam1");
  EXPECT_STREQ(reinterpret_cast<const char*>(image + 136), "cam1.Target");

  // The saved camera of the script commands comes back directly, with the
  // near plane at 0.5.
  CameraSystem::SavedCameraRecord saved{};
  cam.transitionKind = 0;
  cam.current.farZ = 800.0f;
  cam.publishedEye = Vec4{9.0f, 9.0f, 9.0f, 0.0f};
  cam.Save(&saved);
  cam.SetPreset(0, 3.0f, 0.0f, 0.0f, 0.3f, 0, nullptr, nullptr);
  cam.Restore(0, 0, &saved);
  EXPECT_EQ(cam.current.distance, 10.0f);
  EXPECT_EQ(cam.current.nearZ, 0.5f);
  EXPECT_EQ(cam.current.farZ, 800.0f);
  EXPECT_EQ(cam.eye.x, 9.0f);
  EXPECT_EQ(cam.lookAt.z, 3.0f);
  EXPECT_EQ(cam.targetPoint.z, 3.0f);
  EXPECT_EQ(cam.acceptedLookAt.z, 3.0f);
}

// Builds a 200-byte record field by field.
std::vector<uint8_t> Record(const char* nameA, const char* nameB, int32_t forced) {
  std::vector<uint8_t> r(200, 0);
  StoreLeFloat(r.data(), 4.0f);
  StoreLeFloat(r.data() + 4, 5.0f);
  StoreLeFloat(r.data() + 8, 6.0f);
  StoreLeFloat(r.data() + 16, 2.0f);
  StoreLe32(r.data() + 32, 1);
  StoreLeFloat(r.data() + 36, 11.0f);
  StoreLeFloat(r.data() + 40, 0.3f);
  StoreLeFloat(r.data() + 44, 0.2f);
  StoreLeFloat(r.data() + 48, 0.6f);
  StoreLeFloat(r.data() + 52, 1.5f);
  StoreLeFloat(r.data() + 56, 700.0f);
  StoreLeFloat(r.data() + 60, 1.1f);
  StoreLeFloat(r.data() + 64, 0.25f);
  StoreLe32(r.data() + 68, static_cast<uint32_t>(forced));
  std::memcpy(r.data() + 72, nameA, strnlen(nameA, 64));
  std::memcpy(r.data() + 136, nameB, strnlen(nameB, 64));
  return r;
}

TEST_F(CameraTest, StartMapTakesTheRecordAndItsNodesWhenTheMapHasThem) {
  main.mapRecord.models[0] = map;
  // With both nodes every value comes from them.
  std::vector<uint8_t> r = Record("cam1", "cam1.Target", 2);
  cam.StartMap(r.data());
  EXPECT_EQ(cam.current.nodeA, eyeNode);
  EXPECT_EQ(cam.current.nodeB, targetNode);
  EXPECT_FLOAT_EQ(cam.current.distance, 5.0f);
  EXPECT_EQ(cam.mode, 1);
  EXPECT_EQ(cam.reservedVector.x, 2.0f);
  EXPECT_EQ(cam.lookAt.y, 5.0f);
  EXPECT_EQ(cam.forcedType, -1) << "the node preset clears it";

  // A name that names no node leaves that slot null and the record's
  // placement stands.
  r = Record("cam1", "nothing", 2);
  cam.StartMap(r.data());
  EXPECT_EQ(cam.current.nodeA, eyeNode);
  EXPECT_EQ(cam.current.nodeB, nullptr);
  EXPECT_EQ(cam.current.distance, 11.0f);
  EXPECT_EQ(cam.current.nearZ, 1.5f);
  EXPECT_EQ(cam.current.farZ, 700.0f);
  EXPECT_EQ(cam.forcedType, 2);
  // The settling takes the factor's and the raise's targets.
  EXPECT_EQ(cam.distanceFactor, 1.0f);
  EXPECT_EQ(cam.heightRaise, 0.0f);

  // Names filling all 64 bytes are cut, not read past.
  r = Record("", "", -1);
  std::memset(r.data() + 72, 'c', 128);
  cam.StartMap(r.data());
  EXPECT_EQ(cam.current.nodeA, nullptr);
  EXPECT_EQ(cam.current.nodeB, nullptr);
  EXPECT_EQ(cam.forcedType, -1);

  // What StartMap takes, StoreSave gives back.
  r = Record("cam1", "", 0);
  cam.StartMap(r.data());
  uint8_t image[200];
  cam.StoreSave(image);
  EXPECT_EQ(std::memcmp(image, r.data(), 60), 0);
  EXPECT_EQ(std::memcmp(image + 68, r.data() + 68, 200 - 68), 0);
}

}  // namespace
