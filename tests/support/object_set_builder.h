// A character kind filled by hand, as the definition loader leaves one: a
// loaded definition file of the name in the motion-script pool and a held
// record of the game's object-set table with its model, animations (each
// with a compiled script, all scripts in one block), layer motion nodes,
// sub-hit records, timer nodes, lights and faces. The sub-tables are the
// table's own, made with room for a few entries; each add fills the next
// one and counts it. The kind's model is built with model_tree and freed at
// the end, when the builder also gives back its hold on the kind (which
// frees its tables) and the pool it made.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "chardef/object_set.h"
#include "core/memory/mem_alloc.h"
#include "field/motion_scr.h"
#include "game/scene/game.h"
#include "tests/support/action_script_writer.h"
#include "tests/support/model_tree_builder.h"

class TestKind {
public:
  static constexpr int32_t kAnimRoom = 64;
  static constexpr int32_t kMotionRoom = 16;
  static constexpr int32_t kSubHitRoom = 12;
  static constexpr int32_t kTimerNodeRoom = 4;
  static constexpr int32_t kLightRoom = 4;
  static constexpr int32_t kFaceRoom = 4;

  TestKind(CGame& game, const char* file, const char* kindName) : game_(game) {
    if (MotionScrPool.items == nullptr) {
      ownsPool_ = MotionScrPool.Create(128, "CMotScrMgr", kPoolBelow);
      EXPECT_TRUE(ownsPool_);
    }
    ObjectSetTable& table = game.objectSets;
    if (table.owner == nullptr) table.Init(&game);
    auto* motionScr = static_cast<CMotionScr*>(MotionScrPool.Add(sizeof(CMotionScr), "CMotionScr"));
    EXPECT_NE(motionScr, nullptr);
    if (motionScr != nullptr) {
      std::memset(static_cast<void*>(motionScr), 0, sizeof(*motionScr));
      std::strncpy(motionScr->name, file, sizeof motionScr->name - 1);
      motionScr->state = kMotionScrBinary;
    }
    kind = table.OpenObjectSet(file, kindName);
    EXPECT_GE(kind, 0);
    set = table.GetObjectSet(kind);
    set->model = model = model_tree::Root(kindName);
    EXPECT_EQ(table.InitAnimeSet(kind, kAnimRoom), 1);
    EXPECT_EQ(table.InitMotionSet(kind, kMotionRoom), 1);
    EXPECT_EQ(table.InitSASet(kind, kSubHitRoom), 1);
    EXPECT_EQ(table.InitGTSet(kind, kTimerNodeRoom), 1);
    EXPECT_EQ(table.InitLightSet(kind, kLightRoom), 1);
    EXPECT_EQ(table.InitFaceSet(kind, kFaceRoom), 1);
    set->animCount = set->motionCount = set->subHitCount = set->timerNodeCount = set->lightCount = set->faceCount = 0;
  }
  ~TestKind() {
    set->model = nullptr;
    model_tree::Free(model);
    game_.objectSets.ReleaseObjectSet(kind);
    if (ownsPool_) MotionScrPool.Clear();
  }
  TestKind(const TestKind&) = delete;
  TestKind& operator=(const TestKind&) = delete;

  // An animation whose script is the end word alone, or the given compiled
  // script; the scripts are gathered into one "ANIMESET" block again.
  AnimeSet& Anim(const char* name, int32_t priority = 0, std::vector<uint8_t> script = {}) {
    if (script.empty()) script = ActionScriptWriter().End();
    AnimeSet& entry = set->anims[set->animCount++];
    std::strncpy(entry.name, name, sizeof entry.name - 1);
    entry.sum = NameByteSum(entry.name);
    entry.priority = priority;
    scripts_.push_back(std::move(script));
    Gather();
    return entry;
  }
  MotionSet& Motion(const char* name, int16_t first, int16_t last) {
    MotionSet& entry = set->motions[set->motionCount++];
    std::strncpy(entry.name, name, sizeof entry.name - 1);
    entry.sum = NameByteSum(entry.name);
    entry.first = first;
    entry.last = last;
    return entry;
  }
  SASet& SubHit(int32_t type) {
    EXPECT_LT(set->subHitCount, kSubHitRoom);
    SASet& r = set->subHits[set->subHitCount++];
    r = SASet{};
    r.type = type;
    return r;
  }
  void TimerNode(ModelNode* node) { set->timerNodes[set->timerNodeCount++].node = node; }
  LightSet& Light(int32_t id, const char* node) {
    LightSet& l = set->lights[set->lightCount++];
    l = LightSet{};
    l.id = id;
    std::strncpy(l.nodeName, node, sizeof l.nodeName - 1);
    return l;
  }
  void Face(int32_t id, int32_t texture) { set->faces[set->faceCount++] = FaceSet{id, texture}; }

  int32_t kind = -1;
  ObjectSet* set = nullptr;
  ModelNode* model = nullptr;

private:
  void Gather() {
    size_t total = 0;
    for (const std::vector<uint8_t>& s : scripts_) total += s.size();
    auto* block = static_cast<uint8_t*>(MemAlloc(static_cast<uint32_t>(total), "ANIMESET"));
    ASSERT_NE(block, nullptr);
    MemFree(const_cast<uint8_t*>(set->anims[0].script));
    size_t at = 0;
    for (size_t i = 0; i < scripts_.size(); ++i) {
      std::memcpy(block + at, scripts_[i].data(), scripts_[i].size());
      set->anims[i].script = block + at;
      set->anims[i].scriptSize = static_cast<int32_t>(scripts_[i].size());
      at += scripts_[i].size();
    }
  }

  CGame& game_;
  bool ownsPool_ = false;
  std::vector<std::vector<uint8_t>> scripts_;
};
