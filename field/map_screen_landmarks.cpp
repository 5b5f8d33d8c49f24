// The landmark models of the map screen: one per place marker of kind
// above 42, the pin and two decorations, made from the "text/map3dcon.csv"
// record of their key.
#include <cstring>

#include "actor/map_markers.h"
#include "core/memory/mem_alloc.h"
#include "core/table/char_table.h"
#include "field/map_screen.h"
#include "game/scene/game_main.h"
#include "graphics/cue/command_cue.h"
#include "model/bone_setup.h"
#include "model/mesh_prep.h"
#include "model/model_draw.h"
#include "model/model_instance.h"
#include "model/model_load.h"
#include "model/model_node.h"
#include "model/model_release.h"
#include "model/model_tree.h"
#include "model/model_update.h"
#include "render/model_bounds.h"
#include "shell/frame_step.h"

namespace {

constexpr int32_t kPinKey = 56;
constexpr int32_t kDecorationKeys[2] = {51, 52};
constexpr uint32_t kStateDrop = 0x20;
constexpr uint32_t kStateKeep = 0x40;
constexpr float kDecorationScale = 1.0675f;
constexpr uint32_t kDrawEveryNode = 0xFFFFFFFFu;

// Slots below kMapScreenPin match the marker array one to one, then come the pin and the two
// decorations. For a marker slot the caller must hold markerLock.
int32_t LandmarkKey(const GameMain* scene, int32_t index) {
  if (index == kMapScreenPin) return kPinKey;
  if (index > kMapScreenPin) return kDecorationKeys[index - kMapScreenPin - 1];
  return scene->mapMarkers[index].kind;
}

// Identity (or the decorations' scale) with the map's y and z flipped,
// placed at (x, y).
Mat44 LandmarkMatrix(int32_t index, float x, float y) {
  Mat44 m;
  MatIdentity(m);
  // The scale is set before the flips, so a decoration ends with 1.0675 in x, -1.0675 in y and -1
  // in z.
  if (index > kMapScreenPin) m.m[0] = m.m[5] = kDecorationScale;
  m.m[5] = -m.m[5];
  m.m[10] = -m.m[10];
  m.m[12] = x;
  m.m[13] = y;
  return m;
}

}  // namespace

void CreateMarkerObject(MapScreenState* screen, GameMain* scene, int32_t index) {
  // A slot that already holds a model is left alone, so a changed marker kind shows only after the
  // slot has been freed.
  if (screen == nullptr || scene == nullptr || index < 0 || index >= kMapLandmarks || screen->landmarks[index] != nullptr)
    return;
  int32_t key = 0;
  if (index < kMapScreenPin) {
    // The lock covers just the read of the kind; the other keys are constants.
    scene->markerLock.ReadLock();
    key = LandmarkKey(scene, index);
    scene->markerLock.ReadUnlock();
  } else {
    key = LandmarkKey(scene, index);
  }
  const Map3DConRecord* record = scene->FindMap3DCon(key);
  // A key without a record or model leaves the slot null, which the update, draw and free
  // functions all skip.
  if (record == nullptr || record->model == nullptr) return;
  auto* node = static_cast<ModelNode*>(MemAlloc(sizeof(ModelNode), "mp3dobj"));
  if (node == nullptr) return;
  // MemAlloc runs no constructor, so the node is cleared before its setup.
  std::memset(static_cast<void*>(node), 0, sizeof(ModelNode));
  InitModelNode(node);
  DuplicateModel(node, record->model);
  ClearModelStateFlags(node, kStateDrop);
  SetModelStateFlags(node, kStateKeep);
  SetupModelBones(node);
  PrepareModelBuffers(node, 1, 0, 0);
  FlattenModelTree(node, nullptr, 0, 0, 0);
  ResetModelNodeState(node);
  // The two state flags are set again after the reset, so they hold whatever the calls in between
  // did to them.
  ClearModelStateFlags(node, kStateDrop);
  SetModelStateFlags(node, kStateKeep);
  InflateModelBounds(node);
  // Stored only once fully set up. From here the screen owns the node until FreeMarkerObjects.
  screen->landmarks[index] = node;
  screen->landmarkTimers[index] = 0.0f;
}

void UpdateMarkerObject(MapScreenState* screen, int32_t index, float x, float y) {
  if (screen == nullptr || index < 0 || index >= kMapLandmarks || screen->landmarks[index] == nullptr) return;
  const Mat44 m = LandmarkMatrix(index, x, y);
  // Adds up the frame steps and hands UpdateModel the total, so each landmark keeps its own time
  // from its creation.
  screen->landmarkTimers[index] += static_cast<float>(GetFrameStep());
  UpdateModel(screen->landmarks[index], &m, &screen->view, nullptr, screen->landmarkTimers[index], nullptr, 0);
}

void DrawMarkerObject(MapScreenState* screen, int32_t index, float x, float y) {
  if (screen == nullptr || index < 0 || index >= kMapLandmarks || screen->landmarks[index] == nullptr) return;
  // The pose is the screen tick's update at the same place.
  const Mat44 m = LandmarkMatrix(index, x, y);
  ClearConstantCache();
  DrawModel(screen->landmarks[index], &m, &screen->view, &screen->projection, nullptr, kDrawEveryNode, nullptr,
            nullptr, -1, -1, nullptr);
}

void FreeMarkerObjects(MapScreenState* screen) {
  // The loop takes the pointer by reference so that the slot itself becomes null. A second call
  // then does nothing and the slot can be filled again. ReleaseModel must come before MemFree
  // because it still works on the node.
  for (ModelNode*& node : screen->landmarks) {
    if (node == nullptr) continue;
    ReleaseModel(node, 0);
    MemFree(node);
    node = nullptr;
  }
}
