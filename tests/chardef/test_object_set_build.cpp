// Filling a kind: its model and add-ons from model files, layer motions,
// and sub-hit volumes from SUBATARI blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chardef/object_set.h"
#include "graphics/device/graphics_host.h"
#include "model/col_tree.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "platform/file.h"
#include "tests/chardef/chardef_fixture.h"
#include "tests/support/fake_graphics_host.h"
#include "tests/support/model_tree_builder.h"
#include "tests/support/model_writer.h"

namespace {

namespace mt = model_tree;

// Model files are read from memory below the model folder.
class KindBuildTest : public CharDefTest {
protected:
  // The loader is given bare file names and looks below this folder, so the mounted paths must be
  // built from the same string.
  static constexpr char kFolder[] = "/kestrova-kind-model";

  // The host needs its model folder before it is installed, and the kind is opened last. In a
  // fresh table it is record 0, which the add-on names below rely on.
  void SetUp() override {
    CharDefTest::SetUp();
    host_.paths.Init();
    host_.paths.SetObjDir(kFolder);
    SetGraphicsHost(&host_);
    kind = table.OpenObjectSet("e0101", "body");
    ASSERT_GE(kind, 0);
  }
  // The kinds are freed first, while the host and the mounted files are still in place. The base
  // tear-down comes last, once nothing of this fixture is installed.
  void TearDown() override {
    table.FreeAll();
    for (const std::string& path : mounted_) platform::UnmountMemoryFile(path.c_str());
    SetGraphicsHost(nullptr);
    CharDefTest::TearDown();
  }

  // A model file: a root and its named children, each a bare node; with
  // triangles, the first child is collision geometry holding them.
  void File(const char* name, const char* root, const std::vector<std::string>& children,
            const std::vector<SoupTriangle>& triangles = {}) {
    // The root's child list comes first and is followed by one INFO chunk per child in the same
    // order, so names and nodes pair up by position.
    It3Writer w;
    w.Chunk("INFO", InfoBody({.name = root})).Chunk("CHID", ChildBody(children));
    for (size_t i = 0; i < children.size(); ++i) {
      if (i == 0 && !triangles.empty()) {
        w.Chunk("INFO", InfoBody({.name = children[i], .attr = kAttrCollisionGeometry}))
            .Chunk("VPA5", VertexPackBody("VPA5", {TrianglePack(triangles)}));
      } else {
        w.Chunk("INFO", InfoBody({.name = children[i]}));
      }
    }
    // Bytes and path are kept in the fixture, so they outlive the mount, and TearDown needs the
    // same path again to unmount it.
    files_.push_back(w.Bytes());
    mounted_.push_back(std::string(kFolder) + "/" + name);
    platform::MountMemoryFile(mounted_.back().c_str(), files_.back().data(), files_.back().size());
  }

  ObjectSet& Set() { return table.sets[kind]; }

  int32_t kind = -1;

private:
  FakeGraphicsHost host_;
  std::vector<ByteVector> files_;
  std::vector<std::string> mounted_;
};

// One triangle spanning 0..100 on every axis.
const std::vector<SoupTriangle> kSpan = {{{{0, 0, 0}, {100, 0, 100}, {0, 100, 50}}}};

// Each load replaces the whole tree, so nodes of the earlier model can no longer be found. The
// last load shows that a result of 1 does not mean the file was read; the child count has to tell
// that.
TEST_F(KindBuildTest, TheKindModelLoadsAndIsReplaced) {
  File("body.it3", "body", {"Null_head", "Null_hand"});
  File("wing.it3", "wing", {"Null_tip"});
  ASSERT_EQ(table.LoadObjectSetModel(kind, "body.it3"), 1);
  ASSERT_NE(Set().model, nullptr);
  EXPECT_STREQ(Set().model->m_name, "body");
  EXPECT_NE(FindModelNode(Set().model, "Null_hand", 0), nullptr);

  EXPECT_EQ(table.LoadObjectSetModel(kind, "wing.it3"), 1);
  EXPECT_STREQ(Set().model->m_name, "wing");
  EXPECT_EQ(FindModelNode(Set().model, "Null_hand", 0), nullptr);
  EXPECT_EQ(table.LoadObjectSetModel(kind, "missing.it3"), 1) << "a file that does not load leaves an empty root";
  EXPECT_EQ(Set().model->m_numchild, 0);
}

TEST_F(KindBuildTest, CollisionMarginsAreTrimmedOnceForTheModelAndEachAddOn) {
  File("ground.it3", "ground", {"CAground", "Null_back"}, kSpan);
  File("rock.it3", "rock", {"CArock"}, kSpan);
  ASSERT_EQ(table.LoadObjectSetModel(kind, "ground.it3"), 1);
  // The triangle's box is 0..100 on each axis and is expected as -1..101, one unit of margin on
  // either side. A pass that ran twice over the same pack would give other numbers.
  const auto expectTrimmed = [](const ModelNode* node, const char* what) {
    ASSERT_NE(node, nullptr) << what;
    ASSERT_NE(node->m_vpackindexsp, nullptr) << what;
    const auto* pack = static_cast<const ColTriPack*>(node->m_vpackindexsp);
    ASSERT_EQ(pack->count, 1u) << what;
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_EQ(pack->triangles[0].boxMin[axis], -1) << what << " axis " << axis;
      EXPECT_EQ(pack->triangles[0].boxMax[axis], 101) << what << " axis " << axis;
    }
  };
  expectTrimmed(FindModelNode(Set().model, "CAground", 0), "the model");
  // The add-on is hung into a tree whose packs are already trimmed. Both are checked afterwards:
  // the old pack must keep its box and the new one must have got the same treatment.
  ASSERT_EQ(table.AddObjectSetAddon(kind, "Null_back", "rock.it3"), 1);
  expectTrimmed(FindModelNode(Set().model, "CAground", 0), "the model, after an add-on");
  expectTrimmed(FindModelNode(Set().model, "CArock", 0), "the add-on");
}

TEST_F(KindBuildTest, AnAddOnIsNamedAfterItsNodeKindPlaceAndFile) {
  File("body.it3", "body", {"Null_head", "Null_hand"});
  File("sword.it3", "sword", {"edge"});
  // SetUp already took record 0, so eleven more kinds fill 1 to 11 and "arm" becomes 12, an index
  // that shows the padding to three digits.
  for (int32_t i = 1; i < 12; ++i) ASSERT_EQ(table.OpenObjectSet("e0101", ("k" + std::to_string(i)).c_str()), i);
  const int32_t arm = table.OpenObjectSet("e0101", "arm");
  ASSERT_EQ(arm, 12);
  ASSERT_EQ(table.LoadObjectSetModel(arm, "body.it3"), 1);
  ModelNode* model = table.sets[arm].model;
  ModelNode* hand = FindModelNode(model, "Null_hand", 0);
  ASSERT_NE(hand, nullptr);
  // The length is bounded by 8 because the field may be full and then has no closing zero.
  const std::string file(hand->m_file, strnlen(hand->m_file, 8));
  ASSERT_FALSE(file.empty());

  // The node's parent, the root, has two children: the place is 03.
  ASSERT_EQ(table.AddObjectSetAddon(arm, "Null_hand", "weapon/sword.it3"), 1);
  ASSERT_EQ(hand->m_numchild, 1);
  // The name is built from the model's file name, the kind 12 as 012, the place 2 + 1 as 03, and
  // the base name of the path, so "weapon/" is dropped.
  const std::string name = file + "_addon_012_03_sword.it3";
  EXPECT_STREQ(hand->m_child[0]->m_name, name.c_str());
  // The root has no parent: the place is 01. The file's base name is cut
  // to 16 characters.
  File("a_very_long_model_name.it3", "long", {});
  ASSERT_EQ(table.AddObjectSetAddon(arm, "body", "a_very_long_model_name.it3"), 1);
  // The cut counts the extension as part of the name, so here ".it3" is lost with the tail. The
  // node itself becomes the root's third child, after the two from the file.
  const std::string rootAddon = file + "_addon_012_01_a_very_long_mode";
  EXPECT_STREQ(model->m_child[2]->m_name, rootAddon.c_str());

  ASSERT_EQ(table.AddObjectSetAddon(arm, "Null_hand", "sword.it3"), 1);
  ASSERT_EQ(hand->m_numchild, 2);
  EXPECT_STREQ(hand->m_child[1]->m_name, (file + "_addon_012_04_sword.it3").c_str())
      << "the place counts the children of the node's parent, which has one more now";
  EXPECT_NE(FindModelNode(hand->m_child[1], "edge", 0), nullptr) << "the file's tree under the add-on node";

  EXPECT_EQ(table.AddObjectSetAddon(arm, "Null_foot", "sword.it3"), 0) << "no such node";
  EXPECT_EQ(table.AddObjectSetAddon(kind, "Null_hand", "sword.it3"), 0) << "no model";

  // A node that keeps a list of its children's names gets the add-on's.
  Set().model = mt::Root("body");
  ModelNode* wrist = mt::Child(Set().model, "Null_wrist");
  // Gives the bare node a child list with a name list beside it, which the next line confirms.
  // Without one there would be no second copy of the name to check.
  ResizeChildList(wrist, 4, 1);
  ASSERT_NE(wrist->m_childname, nullptr);
  ASSERT_EQ(table.AddObjectSetAddon(kind, "Null_wrist", "sword.it3"), 1);
  // This root was built in memory and contributes no file name, so the text starts at the
  // underscore. The kind is 0, and the root's one child gives the place 1 + 1 = 02.
  EXPECT_STREQ(wrist->m_child[0]->m_name, "_addon_000_02_sword.it3");
  EXPECT_STREQ(wrist->m_childname[0], "_addon_000_02_sword.it3");
}

// The layer index must be 0 or 1 and the kind needs a model. An unknown node name is no failure:
// the motion then belongs to the root. No "m.mot" is mounted, so the result 1 does not depend on
// the motion file.
TEST_F(KindBuildTest, LayerMotionsGoToTheNamedNodeOrTheRoot) {
  EXPECT_EQ(table.SetObjectSetMotion(kind, 0, "Null_all", "m.mot"), 0) << "no model";
  Set().model = mt::Root("body");
  ModelNode* upper = mt::Child(Set().model, "Null_upper");
  EXPECT_EQ(table.SetObjectSetMotion(kind, 1, "Null_upper", "m.mot"), 1);
  EXPECT_EQ(Set().motionNodes[1], upper);
  EXPECT_EQ(table.SetObjectSetMotion(kind, 0, "Null_none", "m.mot"), 1);
  EXPECT_EQ(Set().motionNodes[0], Set().model);
  EXPECT_EQ(table.SetObjectSetMotion(kind, 2, "Null_upper", "m.mot"), 0) << "two layers only";
  EXPECT_EQ(table.SetObjectSetMotion(kind, -1, "Null_upper", "m.mot"), 0);
}

TEST_F(KindBuildTest, ASubAtariBlockFillsItsEntry) {
  // The block below uses both names as arguments, so they must be defined before it is read: WIDE
  // becomes 2.5 and PART_HP becomes 250.
  DefinitionFile("#define PART_HP 250\r\n#define WIDE 2.5\r\n");
  ASSERT_EQ(table.InitSASet(kind, 3), 1);
  const std::string text =
      "SUBATARI_TYPE(1,1,0x18,WIDE,2,3) SUBATARI_POS(\"Bone_head\",0.5,-1,2) SUBATARI_HP(0,PART_HP) "
      "SUBATARI_ZOKU(5,200) SUBATARI_PARAM(0,150,7) SUBATARI_PARAM(6,90,13) SUBATARI_OTHER(1) NOTE(x)";
  // The middle of three entries is filled, so a write that strayed to either side would break the
  // comparisons at the end. The unknown commands in the text do not make the call fail.
  ASSERT_EQ(table.AddSASet(mtd, file.state, kind, 1, text.c_str(), static_cast<uint32_t>(text.size())), 1);
  const SASet& e = Set().subHits[1];
  EXPECT_EQ(e.type, 1);
  EXPECT_EQ(e.option, 1) << "the second value is the display switch";
  EXPECT_EQ(e.flags, 0x18u) << "the third the flags";
  EXPECT_EQ(e.size[0], 2.5f);
  EXPECT_EQ(e.size[2], 3.0f);
  EXPECT_STREQ(e.nodeName, "Bone_head");
  EXPECT_EQ(e.offset[0], 0.5f);
  EXPECT_EQ(e.offset[1], -1.0f);
  EXPECT_EQ(e.hpMode, 0);
  EXPECT_EQ(e.hpValue, 250);
  EXPECT_EQ(e.attrs[5], 200);
  EXPECT_EQ(e.params[0], 150);
  // The parameters lie in two rows of seven: the first value of index i goes to params[i], the
  // second to params[7 + i].
  EXPECT_EQ(e.params[7 + 0], 7);
  EXPECT_EQ(e.params[6], 90);
  EXPECT_EQ(e.params[7 + 6], 13);
  const SASet untouched{};
  EXPECT_EQ(std::memcmp(&Set().subHits[0], &untouched, sizeof untouched), 0);
  EXPECT_EQ(std::memcmp(&Set().subHits[2], &untouched, sizeof untouched), 0);
}

// Attributes run from 0 to 67 and parameters from 0 to 6. Parameter 7 needs its own check, since
// params[7] exists and belongs to the second row. A bad index drops its own command and the rest
// of the block still counts.
TEST_F(KindBuildTest, SubAtariIndicesOutsideTheirRangesWriteNothing) {
  DefinitionFile("");
  ASSERT_EQ(table.InitSASet(kind, 2), 1);
  const std::string text =
      "SUBATARI_ZOKU(68,5) SUBATARI_ZOKU(-1,6) SUBATARI_ZOKU(67,9) SUBATARI_PARAM(7,1,1) SUBATARI_PARAM(-1,2,2) "
      "SUBATARI_POS(" +
      std::string(70, 'n') + ",1,2,3)";
  ASSERT_EQ(table.AddSASet(mtd, file.state, kind, 0, text.c_str(), static_cast<uint32_t>(text.size())), 1);
  SASet expected{};
  expected.attrs[67] = 9;
  // Of 70 characters 63 are kept, and the zero after them comes from the cleared entry. The three
  // numbers after the cut name are still read in full.
  std::memset(expected.nodeName, 'n', 63);
  expected.offset[0] = 1.0f;
  expected.offset[1] = 2.0f;
  expected.offset[2] = 3.0f;
  EXPECT_EQ(std::memcmp(&Set().subHits[0], &expected, sizeof expected), 0);

  std::vector<uint8_t> before(2 * sizeof(SASet));
  std::memcpy(before.data(), Set().subHits, before.size());
  // Index 2 is one past the two entries. The text is a valid command of 16 characters, so the
  // refusal comes from the index alone.
  for (const int32_t index : {2, -1, 100}) {
    EXPECT_EQ(table.AddSASet(mtd, file.state, kind, index, "SUBATARI_HP(1,1)", 16), 0) << index;
  }
  EXPECT_EQ(std::memcmp(before.data(), Set().subHits, before.size()), 0);
}

}  // namespace
