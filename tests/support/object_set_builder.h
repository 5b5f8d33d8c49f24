// A character kind filled by hand, as the definition loader leaves one: a
// loaded definition file of the name in the motion-script pool and a held
// record of the game's object-set table with its model, animation names,
// layer motion nodes, sub-hit records, timer nodes, lights and faces. The
// kind's model is built with model_tree and freed at the end, when the
// builder also gives back its hold on the kind and the pool it made.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "chardef/object_set.h"
#include "field/motion_scr.h"
#include "shell/game.h"
#include "tests/support/model_tree_builder.h"

class TestKind {
public:
  TestKind(CGame& game, const char* file, const char* kindName) : game_(game) {
    if (MotionScrPool.items == nullptr) {
      ownsPool_ = MotionScrPool.Create(128, "CMotScrMgr", kPoolBelow);
      EXPECT_TRUE(ownsPool_);
    }
    if (game.objectSets.owner == nullptr) game.objectSets.Init(&game);
    auto* motionScr = static_cast<CMotionScr*>(MotionScrPool.Add(sizeof(CMotionScr), "CMotionScr"));
    EXPECT_NE(motionScr, nullptr);
    if (motionScr != nullptr) {
      std::memset(motionScr, 0, sizeof(*motionScr));
      std::strncpy(motionScr->name, file, sizeof motionScr->name - 1);
    }
    kind = game.objectSets.OpenObjectSet(file, kindName);
    EXPECT_GE(kind, 0);
    set = game.objectSets.GetObjectSet(kind);
    set->model = model = model_tree::Root(kindName);
    set->animNames = anims.data();
    set->subHits = subHits.data();
    set->timerNodes = timerNodes.data();
    set->lights = lights.data();
    set->faces = faces.data();
  }
  ~TestKind() {
    set->model = nullptr;
    model_tree::Free(model);
    game_.objectSets.ReleaseObjectSet(kind);
    if (ownsPool_) MotionScrPool.Clear();
  }
  TestKind(const TestKind&) = delete;
  TestKind& operator=(const TestKind&) = delete;

  void Anim(const char* name) { anims[set->animCount++] = name; }
  SubAtariRecord& SubHit(int32_t type) {
    SubAtariRecord& r = subHits[set->subHitCount++];
    r = SubAtariRecord{};
    r.type = type;
    return r;
  }
  void TimerNode(ModelNode* node) { timerNodes[set->timerNodeCount++] = node; }
  LightSet& Light(int32_t id, const char* node) {
    LightSet& l = lights[set->lightCount++];
    l = LightSet{};
    l.id = id;
    std::strncpy(l.nodeName, node, sizeof l.nodeName - 1);
    return l;
  }
  void Face(int32_t id, int32_t texture) { faces[set->faceCount++] = FaceSet{id, texture}; }

  int32_t kind = -1;
  ObjectSet* set = nullptr;
  ModelNode* model = nullptr;

private:
  CGame& game_;
  bool ownsPool_ = false;
  std::array<const char*, 48> anims{};
  std::array<SubAtariRecord, 8> subHits{};
  std::array<ModelNode*, 4> timerNodes{};
  std::array<LightSet, 4> lights{};
  std::array<FaceSet, 4> faces{};
};
