// A started graphics system with cue 0 open for drawing, whose texture
// manager publishes the shared model tables, and models built in memory:
// nodes with set-up mesh objects registered in the shared mesh table as a
// loaded model's are. What mesh drawing records is read back per draw: the
// world matrix and colours the engine's default vertex constants upload,
// and the render states recorded since the draw before.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "graphics/cue/command_cue.h"
#include "graphics/device/mesh_hooks.h"
#include "graphics/device/mesh_obj.h"
#include "model/bone.h"
#include "model/model_draw.h"
#include "model/model_load.h"
#include "model/model_node.h"
#include "model/model_release.h"
#include "model/model_tree.h"
#include "model/shared_tables.h"
#include "tests/support/arena_check.h"
#include "tests/support/graphics_fixture.h"
#include "tests/support/mesh_builder.h"
#include "tests/support/mesh_node.h"
#include "tests/support/model_nodes.h"

// A draw recorded into the cue, with what led up to it.
struct SeenDraw {
  Mat44 world{};
  Mat44 view{};
  Mat44 projection{};
  Vec4 mul{};
  Vec4 add{};
  float fog = 0.0f;  // the fog flag polygon draws hand over
  std::vector<CueRenderState> states;  // recorded since the draw before
};

class ModelDrawTest : public GraphicsTest {
protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    ASSERT_EQ(Start(), 1);
    GetMeshDrawHooks() = {};
    ClearConstantCache();
    // Group 0 asks for set 9, which a mesh without bones leaves for 17.
    for (int32_t set : {9, 17, 13}) {
      ShaderSetRecord& r = gs->shader_sets[set];
      r.vertex = 100 + set;
      r.pixel = 200 + set;
    }
    gs->can_draw = 1;
    gs->SetRenderState(24, 0, 0);  // cue 0 open, as the frame step opens it
    ResetModelDrawList();
    Mark();
    // The shader sets' constant tables live as long as the graphics system.
    for (int32_t set = 0; set < kShaderSets; ++set) gs->GetConstantTable(set);
    free_at_start_ = GetMemHeap().FreeBytes();
  }

  void TearDown() override {
    ReleaseRoots();
    ResetModelDrawList();
    GetMeshDrawHooks() = {};
    EXPECT_EQ(GetMemHeap().FreeBytes(), free_at_start_) << "arena blocks left behind";
    EXPECT_EQ(CheckArena(GetMemHeap()), "");
    DrawMask = 0;
    GraphicsTest::TearDown();
  }

  void ReleaseRoots() {
    for (ModelNode* root : roots_) {
      ReleaseModel(root, 0);
      MemFree(root);
    }
    roots_.clear();
  }

  // A root from the arena, released and freed when the test ends.
  ModelNode* NewModel(const char* name, const char* file = "ch001") {
    roots_.push_back(NewArenaModel(name, file));
    return roots_.back();
  }
  // A child in render group 0.
  static ModelNode* Add(ModelNode* parent, const char* name) {
    ModelNode* node = AddNamedChild(parent, name);
    if (node != nullptr) node->m_group = 0;
    return node;
  }
  // One triangle, skinned by the palette when one is given.
  static MeshPackSpec TrianglePack(const std::vector<int32_t>& palette = {}) { return TriangleMeshPack(palette); }

  // A drawable node: one triangle part (or the packs given) set up with its
  // render group and registered under the node's file and name, as a
  // loaded model leaves it once the CPU copies went; world at x, updated.
  static CpMCObj* GiveMesh(ModelNode* node, float x = 0.0f, const std::vector<MeshPackSpec>& packs = {},
                           int32_t bones = 0) {
    CpMCObj* mesh = GiveNodeMesh(node, packs, bones);
    node->m_state |= kStateUpdated;
    MatTranslation(node->m_world, x, 0.0f, 0.0f);
    return mesh;
  }
  // A set of the bones' palette, filled with translations 1, 2, ...
  static BoneSet* GiveSkin(ModelNode* node, int16_t bones, float base) {
    auto* set = static_cast<BoneSet*>(MemAlloc(sizeof(BoneSet), "test"));
    InitBoneSet(set);
    BoneCreate(set, bones);
    set->boneCount = bones;
    for (int i = 0; i < bones; ++i) MatTranslation(set->palette[i], base + static_cast<float>(i), 0.0f, 0.0f);
    node->m_bone = set;
    return set;
  }
  static void Flatten(ModelNode* root) {
    FlattenModelTree(root, nullptr, 0, 0, 0);
    for (int i = 0; i < root->m_numdrawnode; ++i) root->m_drawnodes[i]->m_state |= kStateUpdated;
  }

  // What follows is what Draws reads.
  void Mark() { from_ = gs->cues.cue[0].write; }
  std::vector<SeenDraw> Draws() {
    std::vector<SeenDraw> out;
    SeenDraw next;
    const CommandCue& cue = gs->cues.cue[0];
    for (int32_t i = from_; i != cue.write; i = (i + 1) % kCueCommands) {
      const ::CueCommand& c = cue.commands[i];
      if (c.payload == nullptr) continue;
      if (c.code == kCueRenderState) next.states.push_back(*static_cast<const CueRenderState*>(c.payload));
      if (c.code == kCueConstants) {
        const auto& k = *static_cast<const CueConstants*>(c.payload);
        const auto* words = static_cast<const float*>(k.words);
        if (k.stage == kStageVertex && k.reg == 0 && k.count == 48) {
          std::memcpy(next.world.m, words, 64);
          std::memcpy(next.view.m, words + 16, 64);
          std::memcpy(next.projection.m, words + 32, 64);
        }
        if (k.stage == kStageVertex && k.reg == 1 && k.count == 8) {
          std::memcpy(&next.mul, words, 16);
          std::memcpy(&next.add, words + 4, 16);
        }
        if (k.stage == kStageVertex && k.reg == 3 && k.count == 7) next.fog = words[3];
      }
      if (c.code == kCueDraw) {
        out.push_back(next);
        next = SeenDraw{};
      }
    }
    Mark();
    return out;
  }
  // The states recorded since the last mark, whether or not a draw followed.
  std::vector<CueRenderState> StatesSince() {
    std::vector<CueRenderState> out;
    const CommandCue& cue = gs->cues.cue[0];
    for (int32_t i = from_; i != cue.write; i = (i + 1) % kCueCommands) {
      const ::CueCommand& c = cue.commands[i];
      if (c.code == kCueRenderState && c.payload != nullptr)
        out.push_back(*static_cast<const CueRenderState*>(c.payload));
    }
    Mark();
    return out;
  }
  static float X(const Mat44& m) { return m.m[12]; }

private:
  std::vector<ModelNode*> roots_;
  int32_t from_ = 0;
  uint32_t free_at_start_ = 0;
};
