/*
 * Loads a model, then a motion file over it, and checks what the motion changes on the nodes. Both
 * files are written in memory as chunks: an INFO chunk picks the node, and the chunks behind it
 * belong to that node until the next INFO. Reaching that next INFO also closes the node before,
 * dropping baked matrices the file did not replace, so the last node in the file keeps its own.
 * Animations and baked matrices sit in shared tables with use counts, which lets models that load
 * one motion hold the same data.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/file/file_cache.h"
#include "model/bone.h"
#include "model/bone_setup.h"
#include "model/motion_clip.h"
#include "model/motion_file.h"
#include "model/shared_tables.h"
#include "tests/model/model_file_fixture.h"

namespace {

using Matrix = std::array<float, 16>;

Matrix Translation(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

// A translation track from (x0, y0, z0) at frame 0 to (x1, y1, z1) at 10.
KeyAnimSpec Move(std::array<float, 3> from, std::array<float, 3> to) {
  KeyAnimSpec anim;
  anim.tracks[0] = {{.frame = 0, .value = {from[0], from[1], from[2], 0}, .kind = 4},
                    {.frame = 10, .value = {to[0], to[1], to[2], 0}, .kind = 4}};
  return anim;
}

// A node of a model file: its INFO, its child list and further chunks.
struct NodeSpec {
  // The tests fill this by position, so the order of the fields matters: a node with chunks but no
  // children has to pass an empty list between them.
  std::string name;
  std::vector<std::string> children = {};
  std::vector<std::pair<std::string, ByteVector>> chunks = {};
  Matrix local = Translation(0, 0, 0);
};

// Each node's chunks must follow its own INFO, as nothing else ties them to the node. CHID is left
// out for a node without children.
ByteVector ModelBytes(const std::vector<NodeSpec>& nodes) {
  It3Writer w;
  for (const NodeSpec& n : nodes) {
    w.Chunk("INFO", InfoBody({.name = n.name, .local = n.local}));
    if (!n.children.empty()) w.Chunk("CHID", ChildBody(n.children));
    for (const auto& [tag, body] : n.chunks) w.Chunk(tag, body);
  }
  return w.Bytes();
}

// Chunks of a motion file, in order.
using MotionChunks = std::vector<std::pair<std::string, ByteVector>>;
ByteVector MotionBytes(const MotionChunks& chunks) {
  It3Writer w;
  for (const auto& [tag, body] : chunks) w.Chunk(tag, body);
  return w.Bytes();
}
// The flags decide whether key animation read for this node is used: without kAttrKeyAnimated it
// is loaded, but the node is not switched to it.
std::pair<std::string, ByteVector> Info(const std::string& name, uint32_t flags = 0,
                                        Matrix local = Translation(0, 0, 0)) {
  return {"INFO", MotionInfoBody({.name = name, .local = local, .flags = flags})};
}
std::pair<std::string, ByteVector> Kan(const std::string& tag, const KeyAnimSpec& anim) {
  return {tag, KeyAnimBody(tag, anim)};
}
std::pair<std::string, ByteVector> Baked(const std::vector<Matrix>& frames) {
  return {"MANI", BakedBody("MANI", frames)};
}

class MotionFileTest : public ModelFileTest {
protected:
  // Reads the motion, mounted as a disk file of the model folder, through
  // CNLM_OnM.
  int LoadMotion(ModelNode* node, const ByteVector& bytes, const char* name = "motion/walk.mot") {
    // The file is mounted just for the length of the call, so whatever the nodes use afterwards
    // must have been copied out of it. The name given to CNLM_OnM is relative to the model folder,
    // while mounting needs the full path.
    const std::string path = std::string(kModelFolder) + "/" + name;
    platform::MountMemoryFile(path.c_str(), bytes.data(), bytes.size());
    const int result = CNLM_OnM(node, name, 0, 0, 1, 0);
    platform::UnmountMemoryFile(path.c_str());
    return result;
  }
  ModelNode* LoadModel(const std::vector<NodeSpec>& nodes) {
    ModelNode* root = NewRoot();
    EXPECT_EQ(Load(root, ModelBytes(nodes)), 1);
    return root;
  }
  // Works for an animation that is in the shared table; an unshared one has index -1 and no entry
  // to look up.
  static int AnimUses(const NodeAnim* anim) { return SharedAnimAt(anim->sharedIndex)->useCount; }
  static int BakedUses(const int32_t* motion) { return SharedNodeDataAt(*motion)->useCount; }
};

TEST_F(MotionFileTest, NamesBindExactlyOrByPrefixIgnoringCaseAndRootBindsNothing) {
  ModelNode* root = LoadModel({{"root", {"Bip01 Pelvis", "Null_a"}},
                               {"Bip01 Pelvis", {"Bip01 L Thigh", "Bip01 L Hand"}},
                               {"Bip01 L Thigh"},
                               {"Bip01 L Hand"},
                               {"Null_a"}});
  const KeyAnimSpec walk = Move({0, 0, 0}, {5, 0, 0});
  // The "@" asks for a prefix match. "@bip01 l" fits both "Bip01 L Thigh" and "Bip01 L Hand"; the
  // thigh comes first in the pelvis's child list, so it takes the motion and the hand gets
  // nothing. "NULL_A" has no "@" and must match the whole name, case aside.
  ASSERT_EQ(LoadMotion(root, MotionBytes({Info("@bip01 l", kAttrKeyAnimated), Kan("KAN5", walk),
                                          Info("NULL_A", kAttrKeyAnimated), Kan("KAN6", walk),
                                          Info("root", kAttrKeyAnimated), Kan("KAN5", walk)})),
            1);
  ModelNode* thigh = Child(root, "Bip01 L Thigh");
  ModelNode* null_a = Child(root, "Null_a");
  EXPECT_NE(thigh->m_anim, nullptr) << "the first node, depth first, with the prefix";
  EXPECT_NE(thigh->m_attr & kAttrKeyAnimated, 0u);
  EXPECT_STREQ(thigh->m_motfile, "walk") << "the motion file's name key";
  EXPECT_EQ(Child(root, "Bip01 L Hand")->m_anim, nullptr);
  EXPECT_EQ(Child(root, "Bip01 Pelvis")->m_anim, nullptr);
  EXPECT_NE(null_a->m_anim, nullptr);
  EXPECT_EQ(root->m_anim, nullptr) << "\"root\" binds no node, not even one of that name";
  EXPECT_STREQ(root->m_motfile, "test");
}

TEST_F(MotionFileTest, AKeyAnimatedMotionDropsTheNodesBakedMatrices) {
  ModelNode* root = LoadModel({{"root", {"arm", "leg"}},
                               {"arm", {}, {Baked({Translation(1, 0, 0), Translation(2, 0, 0)})}},
                               {"leg", {}, {Baked({Translation(3, 0, 0)})}}});
  ModelNode* arm = Child(root, "arm");
  ModelNode* leg = Child(root, "leg");
  ASSERT_EQ(arm->m_numanimat, 2);
  const KeyAnimSpec walk = Move({0, 0, 0}, {5, 0, 0});
  // Both nodes get the same keys and differ in the flag and in their place. arm has the flag and
  // gives up its matrices together with its m_motion; leg has no flag and comes last, so it holds
  // an animation and its baked matrix side by side.
  LoadMotion(root, MotionBytes({Info("arm", kAttrKeyAnimated), Kan("KAN5", walk), Info("leg"), Kan("KAN5", walk)}));
  EXPECT_NE(arm->m_attr & kAttrKeyAnimated, 0u);
  EXPECT_NE(arm->m_anim, nullptr);
  EXPECT_EQ(arm->m_animat, nullptr);
  EXPECT_EQ(arm->m_numanimat, 0);
  EXPECT_EQ(arm->m_motion, nullptr);
  EXPECT_EQ(leg->m_attr & kAttrKeyAnimated, 0u) << "without the flag the animation is read but not used";
  EXPECT_NE(leg->m_anim, nullptr);
  EXPECT_EQ(leg->m_numanimat, 1) << "the last node keeps its baked matrices";
}

TEST_F(MotionFileTest, BakedMatricesTheFileDoesNotReplaceGoAtTheNextInfoButTheLastNodeKeepsThem) {
  const std::vector<Matrix> baked = {Translation(1, 0, 0), Translation(2, 0, 0), Translation(3, 0, 0)};
  KeyAnimSpec anim = Move({0, 0, 0}, {0, 0, 9});
  ModelNode* root = LoadModel({{"root", {"a", "b", "c", "k"}},
                               {"a", {}, {Baked(baked)}},
                               {"b", {}, {Baked(baked)}},
                               {"c", {}, {Baked(baked)}},
                               {"k", {}, {Kan("KAN5", anim), Baked(baked)}}});
  ModelNode* a = Child(root, "a");
  ModelNode* b = Child(root, "b");
  ModelNode* c = Child(root, "c");
  ModelNode* k = Child(root, "k");
  // Set by hand, since ModelBytes passes no flags to the INFO it writes.
  k->m_attr |= kAttrKeyAnimated;
  const NodeAnim* k_anim = k->m_anim;
  ASSERT_NE(k_anim, nullptr);
  const int32_t* shared = b->m_motion;
  // a loses its matrices when b's INFO is reached, while b, being last, still points at the same
  // shared data as before. c and k are not named and lose theirs too. Adding another INFO after b
  // would change what is expected of b.
  LoadMotion(root, MotionBytes({Info("a", 0, Translation(7, 8, 9)), Info("b")}));
  EXPECT_EQ(a->m_animat, nullptr);
  EXPECT_EQ(a->m_local.m[12], 7.0f) << "the INFO's matrix";
  EXPECT_EQ(a->m_local.m[14], 9.0f);
  EXPECT_EQ(b->m_numanimat, 3) << "the file's last node";
  EXPECT_EQ(b->m_motion, shared);
  EXPECT_EQ(c->m_animat, nullptr) << "a node the file does not name";
  EXPECT_EQ(k->m_anim, k_anim) << "keeps its key animation";
  EXPECT_NE(k->m_attr & kAttrKeyAnimated, 0u);
  EXPECT_EQ(k->m_animat, nullptr) << "but not its baked matrices";
}

TEST_F(MotionFileTest, TheNodesPoseBeforeTheMotionWaitsInItsLastFixedMatrix) {
  ModelNode* root = LoadModel({{"root", {"a", "b"}},
                               {"a", {}, {Baked({Translation(1, 0, 0), Translation(2, 0, 0), Translation(3, 0, 0)})}},
                               {"b"}});
  ModelNode* a = Child(root, "a");
  // Time 2 picks the third baked matrix, so x = 3 is the pose kept. The first motion leaves two
  // matrices while m_time is still 2, so the second load has to limit the index to 1 and keeps y =
  // 6.
  a->m_time = 2.0f;
  LoadMotion(root, MotionBytes({Info("a"), Baked({Translation(0, 5, 0), Translation(0, 6, 0)}), Info("b")}));
  ASSERT_EQ(a->m_numanimat, 2);
  EXPECT_EQ(a->m_animat[1].m[13], 6.0f) << "the motion's own matrices";
  ASSERT_NE(a->m_fixmat, nullptr);
  EXPECT_EQ(a->m_fixmat[15].m[12], 3.0f) << "the pose at frame 2 of the old motion";
  EXPECT_EQ(a->m_fixmat[15].m[13], 0.0f);

  LoadMotion(root, MotionBytes({Info("a"), Baked({Translation(0, 0, 4)}), Info("b")}));
  EXPECT_EQ(a->m_fixmat[15].m[13], 6.0f) << "its time 2 is past the end: the last matrix";
}

TEST_F(MotionFileTest, TheMotionSetsTheBonesSourceLength) {
  // The reference length is the length of the local translation, 2. The first motion starts at (0,
  // 3, 0), so curLength becomes 3 and bit 0 of m_attachflags goes off. The second starts at (2, 0,
  // 0), another direction but length 2 again, and the bit comes back.
  ModelNode* root = LoadModel({{"root", {"Bip01"}}, {"Bip01", {}, {}, Translation(0, 2, 0)}});
  SetupModelBones(root);
  ModelNode* bone = Child(root, "Bip01");
  ASSERT_NE(bone->m_bone, nullptr);
  ASSERT_EQ(bone->m_bone->refLength, 2.0f);
  ASSERT_EQ(bone->m_attachflags & 1, 1);
  LoadMotion(root, MotionBytes({Info("Bip01", kAttrKeyAnimated), Kan("KAN5", Move({0, 3, 0}, {0, 5, 0}))}));
  EXPECT_EQ(bone->m_bone->curLength, 3.0f) << "at time 0 of the new animation";
  EXPECT_EQ(bone->m_attachflags & 1, 0);
  // Shared animations are found by file and node name, so a motion with other keys gets a name of
  // its own.
  LoadMotion(root, MotionBytes({Info("Bip01", kAttrKeyAnimated), Kan("KAN5", Move({2, 0, 0}, {0, 5, 0}))}),
             "motion/run.mot");
  EXPECT_EQ(bone->m_bone->curLength, 2.0f);
  EXPECT_EQ(bone->m_attachflags & 1, 1);
}

TEST_F(MotionFileTest, StillAnimationsAreDroppedAndSingleColourKeysOfKan4Discarded) {
  ModelNode* root = LoadModel({{"root", {"a", "b"}}, {"a"}, {"b"}});
  // In KAN4 the single key of track 3 is thrown away while the two keys of track 4 stay. In still
  // each used track has one key, so nothing can move: the motion reader drops the whole animation
  // and also takes the key-animated flag off the node, although its INFO had set it.
  KeyAnimSpec colour = Move({0, 0, 0}, {1, 0, 0});
  colour.tracks[3] = {{.frame = 0, .value = {1, 0, 0, 1}}};
  colour.tracks[4] = {{.frame = 0, .value = {1, 0, 0, 1}}, {.frame = 4, .value = {0, 1, 0, 1}}};
  KeyAnimSpec still;
  still.tracks[0] = {{.frame = 0, .value = {1, 2, 3, 0}, .kind = 4}};
  still.tracks[3] = {{.frame = 0, .value = {1, 0, 0, 1}}};
  still.options = {1, 0, 1, 0, 0};  // colours on: the model reader would keep it
  LoadMotion(root, MotionBytes({Info("a", kAttrKeyAnimated), Kan("KAN4", colour), Info("b", kAttrKeyAnimated),
                                Kan("KAN5", still)}));
  ModelNode* a = Child(root, "a");
  ModelNode* b = Child(root, "b");
  ASSERT_NE(a->m_anim, nullptr);
  EXPECT_EQ(a->m_anim->colourMul.count, 0) << "a single key of track 3 is read and discarded";
  EXPECT_EQ(a->m_anim->colourAdd.count, 2);
  EXPECT_EQ(b->m_anim, nullptr);
  EXPECT_EQ(b->m_attr & kAttrKeyAnimated, 0u);
}

TEST_F(MotionFileTest, PlugInDataIsReplacedWhole) {
  ModelNode* root = LoadModel(
      {{"root", {"a"}}, {"a", {}, {{"PLUG", PlugBody("PLUG", {{.slot = 3, .tag = 9, .data = PlugData(16, 1)}})}}}});
  ModelNode* a = Child(root, "a");
  ASSERT_EQ(a->m_plugtag[3], 9u);
  // Three steps act on the slots in turn: binding a empties slot 3, PLG2 fills 6 and 7, and PLU3
  // names just 7, which empties 6 again. Chunks replace the whole set of slots and do not add to
  // it.
  LoadMotion(root, MotionBytes({Info("a"), {"PLG2", PlugBody("PLG2", {{.slot = 6, .tag = 5, .data = PlugData(24, 2)},
                                                                        {.slot = 7, .tag = 6, .data = PlugData(8)}})},
                                {"PLU3", PlugBody("PLU3", {{.slot = 7, .tag = 8, .data = PlugData(12, 3)}})}}));
  EXPECT_EQ(a->m_plugtag[3], 0u) << "binding the node clears its slots";
  EXPECT_EQ(a->m_plugdata[3], nullptr);
  EXPECT_EQ(a->m_plugtag[6], 0u) << "a later chunk without the slot clears it";
  EXPECT_EQ(a->m_plugdata[6], nullptr);
  EXPECT_EQ(a->m_plugtag[7], 8u);
  ASSERT_NE(a->m_plugdata[7], nullptr);
  // The fill value 3 shows that the data is PLU3's and not what PLG2 had put in the same slot.
  EXPECT_EQ(a->m_plugdata[7][4], 3);
}

TEST_F(MotionFileTest, TwoModelsLoadingOneMotionShareIt) {
  const std::vector<NodeSpec> spec = {{"root", {"a", "b"}}, {"a"}, {"b"}};
  ModelNode* first = LoadModel(spec);
  ModelNode* second = LoadModel(spec);
  const ByteVector motion = MotionBytes({Info("a", kAttrKeyAnimated), Kan("KAN7", Move({0, 0, 0}, {0, 4, 0})),
                                         Info("b"), {"MAN2", BakedBody("MAN2", {Translation(1, 1, 1)})}});
  // Same name and same bytes both times, so the second load has to find the entries made by the
  // first and raise their use counts to 2.
  LoadMotion(first, motion);
  LoadMotion(second, motion);
  const ModelNode* a1 = Child(first, "a");
  const ModelNode* a2 = Child(second, "a");
  const ModelNode* b1 = Child(first, "b");
  const ModelNode* b2 = Child(second, "b");
  ASSERT_NE(a1->m_anim, nullptr);
  EXPECT_EQ(a1->m_anim, a2->m_anim);
  EXPECT_EQ(AnimUses(a1->m_anim), 2);
  ASSERT_NE(b1->m_motion, nullptr);
  EXPECT_EQ(b1->m_animat, b2->m_animat);
  EXPECT_EQ(BakedUses(b1->m_motion), 2);
}

TEST_F(MotionFileTest, ADamagedChunkEndsTheReadAsTheEndOfTheFileWould) {
  const std::vector<Matrix> baked = {Translation(1, 0, 0), Translation(2, 0, 0)};
  KeyAnimSpec three_keys = Move({0, 0, 0}, {1, 0, 0});
  three_keys.tracks[0].push_back({.frame = 20, .value = {2, 0, 0, 0}, .kind = 4});
  ByteVector bad_count = KeyAnimBody("KAN5", three_keys);
  bad_count[0] = 30;  // more keys than the chunk holds
  struct Case {
    const char* what;
    MotionChunks damage;
    // The size written in the chunk's header; left empty, it is the true size of the body.
    std::optional<uint32_t> size;
  };
  const Case cases[] = {
      {"a key count past the chunk", {{"KAN5", bad_count}}, std::nullopt},
      {"a body past the end of the file", {{"MANI", BakedBody("MANI", baked)}}, 100000u},
      {"a cut baked chunk", {{"MANI", ByteVector(70, 0)}}, std::nullopt},
      {"a cut INFO", {{"INFO", ByteVector(100, 0)}}, std::nullopt},
  };
  for (const Case& c : cases) {
    ModelNode* root = LoadModel(
        {{"root", {"a", "b", "c"}}, {"a", {}, {Baked(baked)}}, {"b", {}, {Baked(baked)}}, {"c", {}, {Baked(baked)}}});
    It3Writer w;
    // b is the probe: had its INFO been read, b would be the last node and keep its two baked
    // matrices. A count of 0 therefore shows that reading stopped at the damage, while c shows
    // that the clean-up of unnamed nodes still ran.
    w.Chunk("INFO", MotionInfoBody({.name = "a"}));
    for (const auto& [tag, body] : c.damage) w.Chunk(tag, body, c.size);
    w.Chunk("INFO", MotionInfoBody({.name = "b"}));
    EXPECT_EQ(LoadMotion(root, w.Bytes()), 1) << c.what;
    EXPECT_EQ(Child(root, "b")->m_numanimat, 0) << c.what << ": nothing after the damage is read";
    EXPECT_EQ(Child(root, "c")->m_numanimat, 0) << c.what << ": the end still comes";
    // The next case loads nodes of the same names, so this one's nodes have to go first.
    ReleaseRoots();
  }
}

TEST_F(MotionFileTest, AMissingFileReadsNothingAndTheMemoryCopyGoes) {
  ModelNode* root = LoadModel({{"root", {"a"}}, {"a", {}, {Baked({Translation(1, 0, 0)})}}});
  // A file that cannot be opened gives 0 and leaves the nodes alone. An empty one does open, and
  // then a counts as a node the motion does not name and loses its matrix.
  EXPECT_EQ(CNLM_OnM(root, "motion/none.mot", 0, 0, 1, 0), 0);
  EXPECT_EQ(Child(root, "a")->m_numanimat, 1);
  EXPECT_EQ(LoadMotion(root, MotionBytes({})), 1) << "an empty file opens";
  EXPECT_EQ(Child(root, "a")->m_numanimat, 0) << "and names no node";
  for (uint32_t slot = 1; slot < kFileCacheSlots; ++slot) EXPECT_EQ(FileCache::Slot(slot).name[0], '\0') << slot;
}

}  // namespace
