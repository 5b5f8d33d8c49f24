/*
 * Checks how the names stored in a skin become node pointers, and what depends on them: bind
 * owners, reference lengths, bone records and palettes shared between skins. The skin tests build
 * a small tree, hang bone sets on its nodes and then run the setup over the root. Names are looked
 * up during that call, so the nodes and names must be in place before it. One further test covers
 * the fixed matrices that negative times select.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "graphics/device/graphic_system.h"
#include "model/bone.h"
#include "model/bone_setup.h"
#include "model/model_instance.h"
#include "model/model_load.h"
#include "tests/model/model_fixture.h"

namespace {

// Builds skins by hand, without a model file, so that a test decides the exact names and their
// order.
class BoneSetupTest : public ModelTest {
protected:
  // A bone set on the node with its owner, skin-bone and skeleton names.
  static BoneSet* MakeSkin(ModelNode* node, int capacity, const char* owner, std::initializer_list<const char*> bones,
                           std::initializer_list<const char*> skeleton) {
    auto* set = static_cast<BoneSet*>(MemAlloc(sizeof(BoneSet), "bone"));
    InitBoneSet(set);
    // The arrays must exist before any name is copied, because the name slots are part of the
    // block made here. It has room for capacity + 4 entries, so neither name list may be longer
    // than that.
    BoneCreate(set, capacity);
    CopyCut(set->ownerName, owner);
    int i = 0;
    for (const char* b : bones) CopyCut(set->boneName[i++], kBoneNameBytes, b);
    // Set by hand, as BoneCreate leaves the count as it finds it.
    set->boneCount = static_cast<int16_t>(bones.size());
    i = 0;
    for (const char* s : skeleton) CopyCut(set->skelName[i++], kBoneNameBytes, s);
    // From here the set belongs to the node. The tests do not free it, and the fixture expects its
    // memory back once the root is released.
    node->m_bone = set;
    return set;
  }
};

TEST_F(BoneSetupTest, SkinBoneNamesShortenUntilFoundButSkeletonNamesDoNot) {
  ModelNode* root = NewModel("root");
  ModelNode* body = Add(root, "body");
  ModelNode* hips = Add(root, "Bip01");
  ModelNode* spine = Add(hips, "Bip01 Spine");
  // "Bip01 Spine2" stands in both lists, so the different results come from the list and not from
  // the name: as a skin bone it loses the 2 and is found, as a skeleton name it stays null.
  BoneSet* set = MakeSkin(body, 4, "Bip01", {"Bip01 Spine2", "Bip01 Sp"}, {"Bip01", "Bip01 Spine2", "@Bip01 Sp"});
  SetupModelBones(root);
  EXPECT_EQ(set->boneNode[0], spine) << "found once its last character went";
  EXPECT_EQ(set->boneNode[1], spine) << "found by prefix";
  EXPECT_EQ(spine->m_isbone, 1);
  ASSERT_NE(spine->m_bone, nullptr);
  EXPECT_EQ(spine->m_bone->bindOwner, hips);
  EXPECT_EQ(spine->m_bone->useMark, 1);
  EXPECT_EQ(set->skelNode[0], hips);
  EXPECT_EQ(set->skelNode[1], nullptr) << "a skeleton name is never shortened";
  EXPECT_EQ(set->skelNode[2], spine) << "an @ name by prefix";
}

TEST_F(BoneSetupTest, OnlyTheSetsCapacityOfSkeletonNamesIsResolved) {
  ModelNode* root = NewModel("root");
  ModelNode* body = Add(root, "body");
  Add(root, "target");
  // Capacity 64 gives 68 slots, so the 68 names below all have storage. Entries 64 to 67 hold a
  // name that would be found, and their null nodes show that the capacity ends the search, not an
  // empty name.
  BoneSet* set = MakeSkin(body, 64, "root", {"target"}, {});
  for (int i = 0; i < 68; ++i) CopyCut(set->skelName[i], kBoneNameBytes, "target");
  SetupModelBones(root);
  EXPECT_NE(set->skelNode[63], nullptr);
  for (int i = 64; i < 68; ++i) EXPECT_EQ(set->skelNode[i], nullptr) << i;
}

TEST_F(BoneSetupTest, ABoneBoundToItselfHasNoBindOwner) {
  ModelNode* root = NewModel("root");
  ModelNode* body = Add(root, "body");
  ModelNode* bone = Add(root, "Bip01");
  // m[12] is the X translation; this offset of 3 is the reference length expected below.
  bone->m_local.m[12] = 3.0f;
  MakeSkin(body, 2, "Bip01", {"Bip01"}, {});
  SetupModelBones(root);
  ASSERT_NE(bone->m_bone, nullptr);
  EXPECT_EQ(bone->m_bone->bindOwner, nullptr);
  EXPECT_EQ(bone->m_bone->posed, 1);
  EXPECT_FLOAT_EQ(bone->m_bone->refLength, 3.0f);
  EXPECT_EQ(bone->m_attachflags & 1, 1) << "both lengths from the same matrix";
}

TEST_F(BoneSetupTest, AnInnerSkinSearchesFromTheOuterSkinsOwner) {
  // Two nodes answer to "Bip01 L"; the inner skin's bone must be the one
  // under the outer skin's owner, not the one under its own parent.
  ModelNode* root = NewModel("root");
  ModelNode* rig = Add(root, "rig");
  ModelNode* owner = Add(rig, "Bip01");
  ModelNode* wanted = Add(owner, "Bip01 L");
  ModelNode* outer = Add(root, "outer");
  ModelNode* inner = Add(outer, "inner");
  ModelNode* decoy = Add(inner, "Bip01 L");
  // Both skins name "Bip01" as owner. The outer skin's first bone gets that node as its bind
  // owner, and the inner skin's search starts there and meets the wanted node. The decoy hangs
  // below the inner skin itself, so a search that began nearby would pick it instead.
  MakeSkin(outer, 2, "Bip01", {"Bip01 L"}, {});
  BoneSet* inner_set = MakeSkin(inner, 2, "Bip01", {"Bip01 L"}, {});
  BuildBoneParts(root, root);
  EXPECT_EQ(inner_set->boneNode[0], wanted);
  EXPECT_NE(inner_set->boneNode[0], decoy);

  // An outer first bone without an owner: the search root given is used.
  ModelNode* root2 = NewModel("root2");
  ModelNode* outer2 = Add(root2, "outer");
  Add(root2, "Bip01 R");
  ModelNode* inner2 = Add(outer2, "inner");
  ModelNode* own = Add(inner2, "Bip01 R");
  // No node is called "nobody", so the outer skin's first bone has no bind owner to pass on.
  MakeSkin(outer2, 2, "nobody", {"Bip01 R"}, {});
  BoneSet* inner2_set = MakeSkin(inner2, 2, "nobody", {"Bip01 R"}, {});
  BuildBoneParts(root2, root2);
  EXPECT_EQ(inner2_set->boneNode[0], own) << "searched from its parent";
}

TEST_F(BoneSetupTest, SkeletonRecordsStopAtTheFirstNonBoneWithChildren) {
  ModelNode* root = NewModel("root");
  ModelNode* body = Add(root, "body");
  ModelNode* top = Add(root, "Bip01");
  ModelNode* joint = Add(top, "joint");
  ModelNode* leaf = Add(joint, "leaf");
  ModelNode* tail = Add(root, "tail");
  // The order of the skeleton list matters. "Bip01" passes by its name and "tail" because it has
  // no children, then "joint" has a child and stops the loop. The leaf has no children either,
  // just like the tail, so its place after "joint" is what leaves it without a record.
  MakeSkin(body, 8, "Bip01", {"Bip01"}, {"Bip01", "tail", "joint", "leaf"});
  SetupModelBones(root);
  EXPECT_NE(top->m_bone, nullptr) << "a bone by its name";
  ASSERT_NE(tail->m_bone, nullptr) << "entry 1: a node without children";
  EXPECT_EQ(tail->m_bone->bindOwner, top);
  EXPECT_EQ(joint->m_bone, nullptr) << "a non-bone with children ends the records";
  EXPECT_EQ(leaf->m_bone, nullptr) << "and every later entry";
}

TEST_F(BoneSetupTest, ALaterSkinDrawsTheEarlierSkinsPalette) {
  auto gs = std::make_unique<GraphicSystem>();
  gs->skinning = 1;
  // The skinning switch is read through the shared tables, so the graphic system is published
  // there before linking.
  g_sharedModelTables.graphics = gs.get();
  ModelNode* root = NewModel("root");
  ModelNode* first = Add(root, "first");
  ModelNode* second = Add(root, "second");
  ModelNode* other = Add(root, "other");
  Add(root, "Bip01");
  BoneSet* a = MakeSkin(first, 2, "Bip01", {"Bip01"}, {"Bip01"});
  BoneSet* b = MakeSkin(second, 2, "Bip01", {"Bip01"}, {"Bip01"});
  BoneSet* c = MakeSkin(other, 2, "Bip01", {"Bip01", "Bip01"}, {"Bip01"});
  SetupModelBones(root);
  FlattenModelTree(root, nullptr, 0, 0, 0);
  LinkSharedSkins(root);
  EXPECT_EQ(a->linkNode, nullptr);
  EXPECT_EQ(b->linkNode, first);
  EXPECT_EQ(c->linkNode, nullptr) << "another bone count";
  gs->skinning = 0;
  // Cleared by hand, so a null afterwards means that no new link was made.
  b->linkNode = nullptr;
  LinkSharedSkins(root);
  EXPECT_EQ(b->linkNode, nullptr) << "only while skinning is on";
  // Taken back before gs is destroyed at the end of the test, since TearDown still releases the
  // models while the tables are published.
  g_sharedModelTables.graphics = nullptr;
}

TEST_F(BoneSetupTest, NegativeTimesSelectTheFixedMatrices) {
  ModelNode* root = NewModel("root");
  ModelNode* node = Add(root, "node");
  node->m_fixmat = static_cast<Mat44*>(MemAlloc(16 * sizeof(Mat44), "senimat"));
  // Each matrix carries its own index as X translation, so out.m[12] tells which one was picked.
  for (int i = 0; i < 16; ++i) MatTranslation(node->m_fixmat[i], static_cast<float>(i), 0, 0);
  root->m_local.SetIdentity();
  root->m_local.m[13] = 7.0f;
  Mat44 base, out;
  base.SetIdentity();
  // The expected indices fit -t cut to a whole number, less one, and held within 0 to 15: -3.5
  // gives 3 - 1 = 2, -20 would give 19 and is held at 15, and -0.5 would give -1 and is raised to
  // 0.
  for (const auto& [t, x] : {std::pair{-1.0f, 0.0f}, {-3.5f, 2.0f}, {-20.0f, 15.0f}, {-0.5f, 0.0f}}) {
    GetNodeMatrixAtTime(node, &base, t, &out, 1, 1);
    EXPECT_EQ(out.m[12], x) << t;
    EXPECT_EQ(out.m[13], 7.0f) << "the parent folded in";
  }
  GetNodeMatrixAtFrame(node, &base, -2, &out, 1, 1);
  EXPECT_EQ(out.m[12], 1.0f);
}

TEST_F(BoneSetupTest, ADuplicateKeepsItsSourcesBindPose) {
  ModelNode* root = NewModel("root", "file");
  ModelNode* body = Add(root, "body");
  ModelNode* owner = Add(root, "Bip01");
  ModelNode* bone = Add(owner, "Bip01 L");
  bone->m_local.m[12] = 2.0f;
  MakeSkin(body, 2, "Bip01", {"Bip01 L"}, {});
  SetupModelBones(root);
  ASSERT_EQ(bone->m_bone->posed, 1);
  bone->m_bone->bindMatrix.m[0] = 42.0f;  // recomputing would overwrite it
  ModelNode* copy = NewModel("copy");
  DuplicateModel(copy, root);
  // Setup still has work to do on the copy, as its bind owners must lead into its own tree, but a
  // record that is already posed keeps its bind matrix.
  SetupModelBones(copy);
  ModelNode* copied = FindModelNode(copy, "Bip01 L", 0);
  ASSERT_NE(copied, nullptr);
  ASSERT_NE(copied->m_bone, nullptr);
  EXPECT_EQ(copied->m_bone->bindMatrix.m[0], 42.0f);
  EXPECT_EQ(copied->m_bone->posed, 1);
  EXPECT_EQ(copied->m_bone->bindOwner, FindModelNode(copy, "Bip01", 0)) << "owners are the copy's own";
}

}  // namespace
