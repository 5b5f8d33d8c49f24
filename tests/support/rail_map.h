// A map model that carries a boss rail, in memory: "Null_bossrail" (its
// position track the rail), "Null_bosspos" (track 0 the boss's place, track
// 1 attack flags, track 2 the facing flag, each keyed by rail time), a
// "CameraY." path node and "CameraY" (track 0 the camera offset, track 3
// the focus lift in its fourth value). Keys are linear.
#pragma once

#include <initializer_list>

#include "model/key_storage.h"
#include "model/node_anim.h"
#include "tests/support/model_tree_builder.h"

struct RailKey {
  int32_t frame;
  Vec4 value;
};

class RailMap {
public:
  // withRail false leaves out "Null_bossrail" and "Null_bosspos".
  explicit RailMap(bool withRail = true, bool withCamera = true) {
    root = model_tree::Root("MAP");
    if (withRail) {
      rail = Animated("Null_bossrail");
      bossPos = Animated("Null_bosspos");
    }
    if (withCamera) {
      cameraPath = Animated("CameraY.path");
      camera = Animated("CameraY");
    }
  }
  ~RailMap() { model_tree::Free(root); }
  RailMap(const RailMap&) = delete;
  RailMap& operator=(const RailMap&) = delete;

  // Keys on the node's track (0 position, 1 rotation, 2 scale, 3 and 4 the
  // colours).
  static void Keys(ModelNode* node, int32_t track, std::initializer_list<RailKey> keys) {
    NodeAnim* a = node->m_anim;
    KeyTrack* tracks[5] = {&a->translation, &a->rotation, &a->scale, &a->colourMul, &a->colourAdd};
    for (const RailKey& k : keys) {
      KeyData d{};
      InitKeyData(&d);
      d.value = k.value;
      SetKeyDataMode(&d, kKeyLinear);
      SetTrackKey(tracks[track], k.frame, &d);
    }
  }
  // A straight rail (and camera path) from x = 0 at frame 0 to x = frames at
  // the last frame, along y = 0; the boss's place 5 units beside it.
  void Straight(int32_t frames) {
    if (rail != nullptr) {
      Keys(rail, 0, {{0, {0, 0, 0, 1}}, {frames, {static_cast<float>(frames), 0, 0, 1}}});
      Keys(bossPos, 0, {{0, {0, 5, 0, 1}}, {frames, {static_cast<float>(frames), 5, 0, 1}}});
    }
    if (cameraPath != nullptr)
      Keys(cameraPath, 0, {{0, {0, 0, 0, 1}}, {frames, {static_cast<float>(frames), 0, 0, 1}}});
  }

  ModelNode* root = nullptr;
  ModelNode* rail = nullptr;
  ModelNode* bossPos = nullptr;
  ModelNode* cameraPath = nullptr;
  ModelNode* camera = nullptr;

private:
  ModelNode* Animated(const char* name) {
    ModelNode* n = model_tree::Child(root, name);
    CreateNodeAnim(n);
    return n;
  }
};
