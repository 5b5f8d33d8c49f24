/*
 * Takes model files from bytes to a tree ready for use and checks the result, above all the flat
 * lists of collision, draw and update nodes. LoadFile mounts the bytes as a disk file and reads
 * them through the loader; LoadModel follows it with bone setup, buffer preparation and
 * flattening. That order matters, because flattening follows the node pointers of the bone sets
 * and reads the bone maps of the prepared meshes. The tests look at texture references, shared
 * mesh use counts, list order, layers and bone marks, and at what a failed load or a reload leaves
 * behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/file/file_cache.h"
#include "graphics/device/mesh_obj.h"
#include "model/bone.h"
#include "model/bone_setup.h"
#include "model/mesh_data/mesh_part.h"
#include "model/mesh_prep.h"
#include "model/model_load.h"
#include "model/model_tree.h"
#include "model/shared_tables.h"
#include "tests/model/model_file_fixture.h"
#include "tests/support/texture_writer.h"

namespace {

class ModelLoadTest : public ModelFileTest {
protected:
  // Loads the bytes, mounted as a disk file in the model folder, through
  // CNL_OnMem.
  int LoadFile(ModelNode* root, const ByteVector& bytes, const char* name = "system/title.it3") {
    // The file is mounted under the model folder, while the loader is given the name relative to
    // that folder.
    const std::string path = std::string(kModelFolder) + "/" + name;
    platform::MountMemoryFile(path.c_str(), bytes.data(), bytes.size());
    // The result is held back until the file is unmounted, so a later load in the same test cannot
    // find these bytes by accident.
    const int result = CNL_OnMem(root, name, 0, 0, 0, 0, 0, 1, 0, 0);
    platform::UnmountMemoryFile(path.c_str());
    return result;
  }

  // The load sequence of every site.
  int LoadModel(ModelNode* root, const ByteVector& bytes) {
    const int result = LoadFile(root, bytes);
    // Connects bone sets to nodes by name. It needs the complete tree, since a skin can come
    // before its skeleton in the file, as in FlatFile.
    SetupModelBones(root);
    PrepareModelBuffers(root, 1, 0, 0);
    FlattenModelTree(root, nullptr, 0, 0, 0);
    return result;
  }

  // Copies the names out so that a whole list and its order can be compared at once. With a count
  // of 0 the list pointer is not read and may be null.
  static std::vector<std::string> Names(ModelNode** list, int32_t count) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < count; ++i) out.emplace_back(list[i]->m_name);
    return out;
  }
};

PackSpec OneTriangle() {
  PackSpec pack;
  pack.compact = {{.pos = {0, 0, 0}}, {.pos = {1, 0, 0}}, {.pos = {0, 1, 0}}};
  pack.indices = {0, 1, 2};
  return pack;
}

TEST_F(ModelLoadTest, TheWholeFileIsReadThroughTheCacheAndItsTexturesBound) {
  It3Writer w;
  w.Chunk("INFO", InfoBody({.name = "body"}));
  ItpSpec spec;
  spec.word = ItpWord(kItpKind32, false, 0);
  spec.width = spec.height = 32;
  // 32 by 32 pixels at 4 bytes each, 4096 bytes with the same value.
  spec.pixels.assign(32 * 32 * 4, 0x40);
  const ByteVector itp = WriteItp(spec);
  // The same picture under two names. The material names "skin" alone, which makes "unused" the
  // texture that has to disappear after the load.
  w.Chunk("TEXI", TextureBody("skin", itp)).Chunk("TEXI", TextureBody("unused", itp));
  w.Chunk("MAT3", MaterialBody("MAT3", {{.name = "m", .textures = {"skin"}}}));
  w.Chunk("VPA5", VertexPackBody("VPA5", {OneTriangle()}));
  ModelNode* root = NewRoot();
  ASSERT_EQ(LoadFile(root, w.Bytes()), 1);
  // Slots from 1 upward must be free again, so the load gives back the cache slot it used. Slot 0
  // is not looked at.
  for (uint32_t slot = 1; slot < kFileCacheSlots; ++slot) EXPECT_EQ(FileCache::Slot(slot).name[0], '\0') << slot;
  const TexSlot skin = g_texMgr->FindByName("skin");
  // Stops the test on a missing texture, because a negative slot would index refs_ out of range
  // below.
  ASSERT_GE(skin, 0);
  EXPECT_EQ(tex_->refs_[skin], 1) << "the material's reference is left, the file's is dropped";
  EXPECT_EQ(root->m_mesh->parts[0].stages[0].texture, skin);
  EXPECT_EQ(g_texMgr->FindByName("unused"), -1) << "a texture no material takes goes again";
  EXPECT_EQ(root->m_childname, nullptr);
  ReleaseModel(root, 1);
}

TEST_F(ModelLoadTest, AFileThatDoesNotOpenLeavesAnEmptyNode) {
  ModelNode* root = NewRoot();
  // A successful load comes first so that the node has content. The failed load after it must
  // still leave the default name "root" and an alpha reference of 0.
  ASSERT_EQ(LoadFile(root, RootFile({{"ALTT", ByteWriter().U32(4).Bytes()}})), 1);
  EXPECT_EQ(CNL_OnMem(root, "system/none.it3", 0, 0, 0, 0, 0, 1, 0, 0), 0);
  EXPECT_STREQ(root->m_name, "root");
  EXPECT_EQ(root->m_alpharef, 0u);
}

TEST_F(ModelLoadTest, AReloadReleasesTheOldModelWhileAnotherKeepsTheSharedData) {
  It3Writer w;
  w.Chunk("INFO", InfoBody({.name = "body"})).Chunk("VPA5", VertexPackBody("VPA5", {OneTriangle()}));
  ModelNode* first = NewRoot();
  ModelNode* second = NewRoot();
  ASSERT_EQ(LoadModel(first, w.Bytes()), 1);
  ASSERT_EQ(LoadModel(second, w.Bytes()), 1);
  // Taken from `first` but read after `first` has been reloaded; `second` keeps the object alive
  // until then.
  CpMCObj* mesh = first->m_mesh;
  ASSERT_EQ(SharedMeshAt(mesh->sharedIndex)->useCount, 2);
  // The new content has no mesh, so the reload gives up one use of the old one and the count falls
  // from 2 to 1.
  ASSERT_EQ(LoadModel(first, RootFile({{"ALTT", ByteWriter().U32(1).Bytes()}}, "other")), 1);
  EXPECT_EQ(SharedMeshAt(mesh->sharedIndex)->useCount, 1);
  EXPECT_EQ(second->m_mesh, mesh);
  EXPECT_EQ(second->m_mesh->partCount, 1);
}

// A tree of layered nodes, a skin with its skeleton, and collision nodes.
ByteVector FlatFile() {
  It3Writer w;
  w.Chunk("INFO", InfoBody({.name = "root"})).Chunk("CHID", ChildBody({"CDL05wall", "OvFdoor", "body", "Bip01", "Cbox"}));
  // Nodes follow depth first: the children of a node come directly after it, before its next
  // sibling. The order of INFO chunks must match the child lists.
  w.Chunk("INFO", InfoBody({.name = "CDL05wall", .attr = 0x200})).Chunk("CHID", ChildBody({"Bone_head"}));
  w.Chunk("INFO", InfoBody({.name = "Bone_head"}));
  w.Chunk("INFO", InfoBody({.name = "OvFdoor"})).Chunk("VPA5", VertexPackBody("VPA5", {OneTriangle()}));
  w.Chunk("INFO", InfoBody({.name = "body"})).Chunk("VPA5", VertexPackBody("VPA5", {OneTriangle()}));
  // The skin refers to its skeleton by name, and those nodes come later in the file. This is why
  // the update list cannot simply keep file order.
  w.Chunk("BON3", BoneBody("BON3", {.owner = "Bip01", .bones = {"Bip01 Spine"}, .skeleton = {"Bip01", "Bip01 Spine"},
                                    .capacity = 2}));
  w.Chunk("INFO", InfoBody({.name = "Bip01"})).Chunk("CHID", ChildBody({"Bip01 Spine"}));
  w.Chunk("INFO", InfoBody({.name = "Bip01 Spine"}));
  w.Chunk("INFO", InfoBody({.name = "Cbox", .attr = kAttrCollisionBox | kAttrCollisionFirst}));
  return w.Bytes();
}

TEST_F(ModelLoadTest, FlatListsKeepTheirOrders) {
  ModelNode* root = NewRoot();
  ASSERT_EQ(LoadModel(root, FlatFile()), 1);
  ASSERT_EQ(root->m_flat, 1);
  // "CDL05wall" comes first in the file, but "Cbox" carries kAttrCollisionFirst and moves ahead of
  // it.
  EXPECT_EQ(Names(root->m_colnodes, root->m_numcolnode), (std::vector<std::string>{"Cbox", "CDL05wall"}))
      << "attribute 0x4000000 first";
  EXPECT_EQ(Names(root->m_drawnodes, root->m_numdrawnode), (std::vector<std::string>{"OvFdoor", "body"}));
  const std::vector<std::string> update = Names(root->m_animnodes, root->m_numanimnode);
  // A name that is missing gives the list's length. Once "body" is known to be present, a missing
  // skeleton node therefore fails the comparisons too.
  const auto at = [&](const char* name) { return std::find(update.begin(), update.end(), name) - update.begin(); };
  ASSERT_LT(at("body"), static_cast<long>(update.size()));
  EXPECT_LT(at("Bip01"), at("body")) << "the skeleton before the skin that uses it";
  EXPECT_LT(at("Bip01 Spine"), at("body"));
  EXPECT_LT(at("root"), at("CDL05wall")) << "a node before its children";
  // The node can be reached as a child of the root and through the skin's skeleton, yet it must be
  // updated once.
  EXPECT_EQ(std::count(update.begin(), update.end(), "Bip01"), 1);
  EXPECT_EQ(AsBoneSet(Child(root, "body")->m_bone)->skelNode[0]->m_bone->skinNode, Child(root, "body"));

  // The two digits after "CDL" give the layer, here 05.
  EXPECT_EQ(Child(root, "CDL05wall")->m_layer, 5);
  EXPECT_EQ(Child(root, "OvFdoor")->m_layer, -3);
  EXPECT_EQ(root->m_layer, -2);
  // -1 is the value InitModelNode gives, so flattening has left this node's layer untouched
  // instead of passing on the parent's 5.
  EXPECT_EQ(Child(root, "Bone_head")->m_layer, -1) << "a bone outside a skeleton is not walked";
}

TEST_F(ModelLoadTest, LayersComeFromTheNameOrTheParent) {
  ModelNode* root = NewRoot();
  ModelNode* layered = AddModelNode(root, "CDL05wall", -1);
  ModelNode* head = AddModelNode(layered, "Bone_head", -1);
  ModelNode* loose = AddModelNode(root, "Bone_arm", -1);
  FlattenModelTree(root, nullptr, 0, 0, 0);
  EXPECT_EQ(layered->m_layer, 5);
  // The name holds no layer of its own, so the 5 of "CDL05wall" is passed down.
  EXPECT_EQ(head->m_layer, 5);
  EXPECT_EQ(loose->m_layer, -2) << "the root's";
}

TEST_F(ModelLoadTest, AnEmptyTreeGetsNoBlock) {
  ModelNode* root = NewRoot();
  // Equal free bytes before and after show that no list block was kept.
  const uint32_t free_before = GetMemHeap().FreeBytes();
  FlattenModelTree(root, nullptr, 0, 0, 0);
  EXPECT_EQ(GetMemHeap().FreeBytes(), free_before);
  // The tree counts as flattened although it has no lists, so m_flat alone does not promise that a
  // list pointer can be read.
  EXPECT_EQ(root->m_flat, 1);
  EXPECT_EQ(root->m_colnodes, nullptr);
  EXPECT_EQ(root->m_drawnodes, nullptr);
  EXPECT_EQ(root->m_animnodes, nullptr);
}

TEST_F(ModelLoadTest, MoreThan255CollisionNodesAreAllListed) {
  // 300 collision volumes, 60 under each of five groups.
  It3Writer w;
  std::vector<std::string> groups;
  // Five groups of 60 pass the range of a byte counter while each child list stays below 64, the
  // most AddModelNode takes.
  for (int g = 0; g < 5; ++g) groups.push_back("g" + std::to_string(g));
  w.Chunk("INFO", InfoBody({.name = "root"})).Chunk("CHID", ChildBody(groups));
  for (int g = 0; g < 5; ++g) {
    std::vector<std::string> names;
    // The numbers run on across the groups: group 4, entry 59 gives 4 * 60 + 59 = 299, the name
    // expected last.
    for (int i = 0; i < 60; ++i) names.push_back("c" + std::to_string(g * 60 + i));
    w.Chunk("INFO", InfoBody({.name = groups[g]})).Chunk("CHID", ChildBody(names));
    for (const std::string& n : names) w.Chunk("INFO", InfoBody({.name = n, .attr = kAttrCollisionSphere}));
  }
  ModelNode* root = NewRoot();
  ASSERT_EQ(LoadModel(root, w.Bytes()), 1);
  EXPECT_EQ(root->m_numcolnode, 300);
  EXPECT_EQ(std::string(root->m_colnodes[299]->m_name), "c299");
  // 300 volumes, 5 groups and the root.
  EXPECT_EQ(root->m_numanimnode, 306);
}

TEST_F(ModelLoadTest, BoneMapBytesPastTheSetsEntriesMarkNothing) {
  ModelNode* root = NewRoot();
  ASSERT_EQ(LoadModel(root, FlatFile()), 1);
  ModelNode* body = Child(root, "body");
  BoneSet* set = AsBoneSet(body->m_bone);
  ModelNode* spine = set->boneNode[0];
  ASSERT_NE(spine, nullptr);
  CpMCObj* mesh = body->m_mesh;
  ASSERT_NE(mesh->boneMap, nullptr) << "a set with bones gives the parts bone maps";
  // A nonzero mark beforehand, so that the reset to 0 by the next flattening can be seen.
  spine->m_bone->useMark = 1;
  // Byte 7 is entry 6, one past the set's 6 entries, where the skeleton
  // list begins.
  ModelNode* hips = Child(root, "Bip01");
  ASSERT_EQ(set->skelNode[0], hips);
  ASSERT_NE(hips->m_bone, nullptr);
  std::memset(mesh->boneMap[0], 7, 8);
  FlattenModelTree(root, nullptr, 0, 0, 0);
  EXPECT_EQ(spine->m_bone->useMark, 0) << "reset and not named";
  EXPECT_NE(hips->m_bone->useMark, 2);
  // Map bytes count from 1: byte 1 is entry 0, the spine. This one byte among the sevens is enough
  // to mark it with 2.
  mesh->boneMap[0][3] = 1;
  FlattenModelTree(root, nullptr, 0, 0, 0);
  EXPECT_EQ(spine->m_bone->useMark, 2);
}

TEST_F(ModelLoadTest, AnUpdateIsNeededByContentNamesAndChildren) {
  ModelNode* root = NewRoot();
  EXPECT_EQ(NeedsNodeUpdate(root), 0);
  CopyCut(root->m_name, "CDL01_omni");
  EXPECT_EQ(NeedsNodeUpdate(root), 1) << "a light after the layer prefix";
  CopyCut(root->m_name, "plain");
  root->m_attr = kAttrCollisionCylinder;
  // The box has its centre at x 3, y 1 and half sizes of 3 and 1, which gives r = 0.7072 *
  // sqrt(10), about 2.236.
  root->m_bbox[0] = {0, 0, 0, 1};
  root->m_bbox[1] = {6, 2, 4, 1};
  // The call does more than answer: for this cylinder it rewrites the box. The smallest x becomes
  // about 0.764, the largest y about 3.236, w takes the radius and z keeps its 4.
  EXPECT_EQ(NeedsNodeUpdate(root), 1);
  const float r = 0.7072f * std::sqrt(9.0f + 1.0f);
  EXPECT_FLOAT_EQ(root->m_bbox[0].x, 3.0f - r) << "squared around the centre";
  EXPECT_FLOAT_EQ(root->m_bbox[1].y, 1.0f + r);
  EXPECT_FLOAT_EQ(root->m_bbox[0].w, r);
  EXPECT_EQ(root->m_bbox[1].z, 4.0f);
}

}  // namespace

namespace {

TEST_F(ModelLoadTest, TheSampleTitleModelLoadsAndLeavesNothingBehind) {
  ModelNode* title = NewRoot();
  // The sample goes through the complete sequence, from reading the file to the flat lists.
  ASSERT_EQ(LoadModel(title, SampleTitleModel()), 1);
  EXPECT_EQ(title->m_numchild, 4);
  EXPECT_EQ(title->m_numdrawnode, 3);
  ModelNode* figure = Child(title, "figure");
  ASSERT_NE(AsBoneSet(figure->m_bone), nullptr);
  // The bone's name has been resolved to the node of this very tree.
  EXPECT_EQ(AsBoneSet(figure->m_bone)->boneNode[0], Child(title, "Bip01 Spine"));
  EXPECT_NE(Child(title, "emblem")->m_anim, nullptr);
  EXPECT_EQ(Child(title, "logo")->m_ready, 1);
  ReleaseModel(title, 1);
  EXPECT_EQ(UsedSharedEntries(), 0);
}

}  // namespace
