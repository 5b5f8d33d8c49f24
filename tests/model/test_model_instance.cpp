/*
 * Checks what instances of one model share and what each keeps for itself, with a model built in
 * memory as file bytes. LoadDressed loads a root with one fully equipped mesh node and Duplicate
 * makes further instances of it; the tests then read the use counts in the shared tables and the
 * texture manager's reference counts while the instances are released one after another. Animation
 * copies between nodes and the program-wide model slot are checked on the same model. Textures
 * have to exist before the load, and the models are released before the textures they refer to.
 */
#include <gtest/gtest.h>

#include <string>

#include <cstring>

#include "graphics/device/mesh_obj.h"
#include "model/bone_setup.h"
#include "model/global_model.h"
#include "model/mesh_data/mesh_part.h"
#include "model/mesh_prep.h"
#include "model/model_instance.h"
#include "model/model_load.h"
#include "model/model_tree.h"
#include "model/node_anim.h"
#include "model/shared_tables.h"
#include "tests/model/model_file_fixture.h"

namespace {

class InstanceTest : public ModelFileTest {
protected:
  // The test's own stage textures outlive the models; the test lets them
  // go.
  void TearDown() override {
    // The roots go first, while the slots their materials refer to are still filled; the sweep
    // below then releases each slot that still has a name.
    ReleaseRoots();
    for (TexSlot slot = 0; slot < kTexSlots; ++slot)
      if (tex_->names_[slot][0] != '\0') g_texMgr->Release(slot, 1);
    ModelFileTest::TearDown();
  }

  // A root and one mesh node with two materials, each naming textures in
  // every stage, key animation, baked matrices and a plug-in block.
  ModelNode* LoadDressed() {
    // Made before the load, so that LoadModelTextures can find the four stage names.
    for (const char* name : {"s0", "s1", "s2", "s3"}) MakeTexture(name);
    PackSpec pack;
    pack.compact = {{.pos = {0, 0, 0}}, {.pos = {1, 0, 0}}, {.pos = {0, 1, 0}}};
    pack.indices = {0, 1, 2};
    KeyAnimSpec anim;
    // Two keys keep this track a keyed channel; AnimationCopies later finds both of them as the
    // translation count of 2.
    anim.tracks[0] = {{.frame = 0, .value = {0, 0, 0, 0}, .kind = 4}, {.frame = 10, .value = {4, 0, 0, 0}, .kind = 4}};
    anim.tracks[2] = {{.frame = 0, .value = {2, 2, 2, 0}, .kind = 4}};  // folded into a constant
    It3Writer w;
    w.Chunk("INFO", InfoBody({.name = "root"})).Chunk("CHID", ChildBody({"body"}));
    w.Chunk("INFO", InfoBody({.name = "body", .attr = kAttrKeyAnimated}));
    w.Chunk("MAT3", MaterialBody("MAT3", {{.name = "m", .textures = {"s0", "s1", "s2", "s3"}}}));
    w.Chunk("VPA5", VertexPackBody("VPA5", {pack}));
    w.Chunk("KAN5", KeyAnimBody("KAN5", anim)).Chunk("MANI", BakedBody("MANI", {{}, {}}));
    // Twelve bytes of value 9 in slot 3. The first test reads byte 11, the last one, to see that
    // the whole block was copied.
    w.Chunk("PLUG", PlugBody("PLUG", {{.slot = 3, .tag = 5, .data = PlugData(12, 9)}}));
    ModelNode* root = NewRoot();
    EXPECT_EQ(Load(root, w.Bytes()), 1);
    EXPECT_EQ(LoadModelTextures(root, 0), 1);
    // Gives back the reference the test got by making each texture, so the counts that remain
    // belong to the instances: the loaded model and one duplicate give 2.
    for (const char* name : {"s0", "s1", "s2", "s3"}) g_texMgr->Release(g_texMgr->FindByName(name), 0);
    SetupModelBones(root);
    PrepareModelBuffers(root, 1, 0, 0);
    return root;
  }

  // The copy starts as a fresh root from NewRoot and gets its own buffer preparation. Bone setup
  // is not repeated for it.
  ModelNode* Duplicate(ModelNode* source) {
    ModelNode* copy = NewRoot();
    EXPECT_EQ(DuplicateModel(copy, source), 1);
    PrepareModelBuffers(copy, 1, 0, 0);
    return copy;
  }

  // A name the manager no longer knows counts as 0, so a caller need not tell a freed texture from
  // one without references.
  int32_t Refs(const char* name) {
    const TexSlot slot = g_texMgr->FindByName(name);
    return slot >= 0 ? tex_->refs_[slot] : 0;
  }
};

TEST_F(InstanceTest, DuplicatesOutliveTheLoadedModel) {
  ModelNode* loaded = LoadDressed();
  ModelNode* a = Duplicate(loaded);
  ModelNode* b = Duplicate(loaded);
  ModelNode* body = Child(loaded, "body");
  // Held in a local because the loaded model is released below. The object stays readable as long
  // as a duplicate still uses it.
  CpMCObj* mesh = body->m_mesh;
  EXPECT_EQ(Child(a, "body")->m_mesh, mesh);
  EXPECT_EQ(Child(b, "body")->m_anim, body->m_anim);
  EXPECT_EQ(Child(b, "body")->m_animat, body->m_animat);
  // One use by the loaded node and one by each of the two duplicates; the releases below take it
  // through 2 and 1 to an empty table.
  EXPECT_EQ(SharedMeshAt(mesh->sharedIndex)->useCount, 3);
  EXPECT_NE(Child(a, "body")->m_plugdata[3], body->m_plugdata[3]) << "plug-in data is copied";
  EXPECT_EQ(Child(a, "body")->m_plugdata[3][11], 9);
  EXPECT_EQ(Child(a, "body")->m_parent, a);

  ReleaseModel(loaded, 1);
  EXPECT_EQ(SharedMeshAt(mesh->sharedIndex)->useCount, 2);
  ReleaseModel(a, 1);
  EXPECT_EQ(Child(b, "body")->m_mesh->partCount, 1) << "the last duplicate still holds the mesh";
  ReleaseModel(b, 1);
  EXPECT_EQ(UsedSharedEntries(), 0);
}

TEST_F(InstanceTest, EachInstanceKeepsItsOwnMaterialsAndDropsItsStageTextures) {
  ModelNode* loaded = LoadDressed();
  ModelNode* copy = Duplicate(loaded);
  ModelMaterial* own = Child(loaded, "body")->m_material;
  ModelMaterial* theirs = Child(copy, "body")->m_material;
  ASSERT_NE(own, theirs);
  EXPECT_STREQ(theirs->textureName[3], "s3");
  const int32_t before[4] = {Refs("s0"), Refs("s1"), Refs("s2"), Refs("s3")};
  EXPECT_EQ(before[0], 2) << "one reference per instance";

  // The shared mesh parts follow a texture replaced through either instance.
  ReplaceMaterialTexture(copy, "m", 77, 1);
  EXPECT_EQ(Child(loaded, "body")->m_mesh->parts[0].stages[1].texture, 77);
  // Written into one material and read from the other: a shared material would show "renamed" in
  // both.
  CopyCut(theirs->name, "renamed");
  EXPECT_STREQ(own->name, "m");

  // Stage 1 has to give its reference back too, although its mesh part now holds slot 77, so the
  // release cannot go by the slot found in the part.
  ReleaseModel(copy, 1);
  // Each stage took one reference per instance and gives one back.
  for (int32_t stage = 0; stage < 4; ++stage) EXPECT_EQ(Refs(("s" + std::to_string(stage)).c_str()), before[stage] - 1) << stage;
  ReleaseModel(loaded, 1);
  for (const char* name : {"s0", "s1", "s2", "s3"}) EXPECT_EQ(Refs(name), 0) << name << " outlived its last model";
}

TEST_F(InstanceTest, AnimationCopies) {
  ModelNode* loaded = LoadDressed();
  ModelNode* body = Child(loaded, "body");
  ASSERT_NE(body->m_anim, nullptr);
  EXPECT_NE(body->m_anim->channels & kChannelConstScale, 0) << "the one-key scale track was folded";

  // A null source frees the target's plug-in data and baked motion only.
  ModelNode* bare = NewRoot();
  ASSERT_EQ(DuplicateModel(bare, loaded), 1);
  ModelNode* target = Child(bare, "body");
  NodeAnim* kept = target->m_anim;
  EXPECT_EQ(CopyNodeAnimation(target, nullptr, 1), 0);
  EXPECT_EQ(target->m_plugdata[3], nullptr);
  EXPECT_EQ(target->m_motion, nullptr);
  EXPECT_EQ(target->m_anim, kept);

  // A target of another name holding another animation: the copy is its
  // own, the folded constants with it, and the old reference is let go.
  ModelNode* other = NewRoot();
  CopyCut(other->m_name, "elsewhere");
  CreateNodeAnim(other);
  EXPECT_EQ(CopyNodeAnimation(other, body, 1), 0);
  ASSERT_NE(other->m_anim, nullptr);
  EXPECT_NE(other->m_anim, body->m_anim);
  EXPECT_EQ(other->m_anim->translation.count, 2);
  // The constant comes from the single key (2, 2, 2) of the folded track 2.
  EXPECT_EQ(other->m_anim->constScale.x, 2.0f);
  EXPECT_NE(other->m_anim->channels & kChannelConstScale, 0);
  EXPECT_NE(other->m_attr & kAttrKeyAnimated, 0u);
  EXPECT_EQ(SharedAnimAt(other->m_anim->sharedIndex)->useCount, 1);

  // The same name: a hit in the table, the target's old animation dropped.
  const int uses = SharedAnimAt(body->m_anim->sharedIndex)->useCount;
  // The table lookup goes by the node's name, so this renaming alone turns the same call from a
  // separate copy into a shared entry.
  CopyCut(other->m_name, "body");
  // Read before the copy, which replaces m_anim and with it the way to the old index.
  const int old_index = other->m_anim->sharedIndex;
  EXPECT_EQ(CopyNodeAnimation(other, body, 0), 0);
  EXPECT_EQ(other->m_anim, body->m_anim);
  EXPECT_EQ(SharedAnimAt(body->m_anim->sharedIndex)->useCount, uses + 1);
  EXPECT_EQ(SharedAnimAt(old_index)->useCount, 0) << "no reference is leaked";
  EXPECT_EQ(other->m_numanimat, 2) << "the baked matrices are shared too";

  // Named copies across trees.
  ModelNode* outfit = NewRoot();
  ModelNode* outfit_body = AddModelNode(outfit, "body", -1);
  CopyCut(outfit_body->m_name, "body");
  EXPECT_EQ(CopyNamedNodeAnims(outfit, loaded, 0), 1);
  EXPECT_EQ(outfit_body->m_anim, body->m_anim);
}

TEST_F(InstanceTest, TheProgramWideModelSlot) {
  ClearGlobalModel();
  EXPECT_EQ(ReleaseGlobalModel(), 0);
  SetGlobalModel(LoadDressed());
  // Left in the list, the tree would be released a second time by ReleaseRoots in TearDown.
  roots_.pop_back();  // the slot owns it now
  EXPECT_EQ(ReleaseGlobalModel(), 0);
  EXPECT_EQ(GetGlobalModel(), nullptr);
  ModelNode* kept = NewRoot();
  SetGlobalModel(kept);
  // Clearing forgets the pointer and leaves the tree alone; `kept` stays in the fixture's list and
  // is released there.
  EXPECT_EQ(ClearGlobalModel(), 0);
  EXPECT_EQ(GetGlobalModel(), nullptr);
  EXPECT_STREQ(kept->m_name, "root") << "emptied, not released";
}

}  // namespace
