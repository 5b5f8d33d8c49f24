/*
 * Checks the operations on model trees in memory: defaults, search, child lists, naming, moves,
 * flags, per-frame resets, materials, texture marks and release. The trees are put together by
 * hand with NewModel and Add, and small helpers hang zeroed arena blocks on the nodes. Releasing a
 * tree frees such blocks with it, and the fixture's arena check at the end catches what was left.
 * Whatever a test attaches must therefore come from the arena or be detached before teardown, as
 * is done for the mesh objects that belong to a test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/device/mesh_obj.h"
#include "model/bone.h"
#include "model/ik.h"
#include "model/mesh_data/mesh_part.h"
#include "model/shared_tables.h"
#include "tests/model/model_fixture.h"

namespace {

using ModelTreeTest = ModelTest;

// Joins the names with commas, so that one comparison covers both number and order. The first
// m_numchild entries must not be null.
std::string ChildNames(const ModelNode* node) {
  std::string names;
  for (int i = 0; i < node->m_numchild; ++i) names += std::string(i ? "," : "") + node->m_child[i]->m_name;
  return names;
}

// Takes the memory from the arena, because a node's release gives it back there. No constructor
// runs, so types with defaults need their Init call after this.
template <class T>
T* ArenaZeroed(const char* tag, size_t count = 1) {
  auto* block = static_cast<T*>(MemAlloc(static_cast<uint32_t>(sizeof(T) * count), tag));
  std::memset(static_cast<void*>(block), 0, sizeof(T) * count);
  return block;
}

// A bone set of the given capacity with its names, owned by the node.
BoneSet* GiveBoneSet(ModelNode* node, int capacity, const char* owner, const std::vector<const char*>& bones) {
  auto* set = ArenaZeroed<BoneSet>("bone");
  InitBoneSet(set);
  // Must come before the names are written, since it sets up the set for the given capacity.
  // `bones` may not hold more names than that.
  BoneCreate(set, capacity);
  CopyCut(set->ownerName, owner);
  for (size_t i = 0; i < bones.size(); ++i) {
    // The same name goes into both lists, so that a rename can be checked in the bone list and the
    // skeleton list.
    CopyCut(set->boneName[i], kBoneNameBytes, bones[i]);
    CopyCut(set->skelName[i], kBoneNameBytes, bones[i]);
  }
  // From here on the release of the node also frees the set.
  node->m_bone = set;
  return set;
}

// The record is zero except for what InitIkJointLimits fills in. The caller sets goal, angles and
// state as needed.
IkRecord* GiveIk(ModelNode* node) {
  node->m_ik = ArenaZeroed<IkRecord>("setik");
  InitIkJointLimits(node->m_ik);
  return node->m_ik;
}

}  // namespace

TEST_F(ModelTreeTest, InitModelNodeGivesDefaultsAndKeepsTheKeptFields) {
  ModelNode* node = NewModel("old", "file");
  // These values differ from the defaults, so that kept and reset fields can be told apart. The
  // attribute word and the time are filled in order to be cleared.
  node->m_group = 3;
  node->m_ready = 1;
  node->m_numvpacksp = 7;
  node->m_blendarg = -5;
  node->m_blendstate.translation = {1, 2, 3, 4};
  node->m_bbox[1] = {9, 9, 9, 9};
  node->m_attr = 0xFFFFFFFF;
  node->m_time = 12.0f;
  InitModelNode(node);

  EXPECT_STREQ(node->m_name, "root");
  // Elements 12 to 14 hold the translation. The world matrix starts 10000 away in x, while the
  // local one starts at the origin.
  EXPECT_EQ(node->m_world.m[12], 10000.0f);
  EXPECT_EQ(node->m_world.m[0], 1.0f);
  EXPECT_EQ(node->m_local.m[12], 0.0f);
  EXPECT_EQ(node->m_layer, -1);
  EXPECT_EQ(node->m_fade, 30);
  EXPECT_EQ(node->m_atkmask, 0xFF);
  EXPECT_EQ(node->m_defmask, 0xFF);
  EXPECT_EQ(node->m_lightkind, 0xE0);
  EXPECT_EQ(node->m_camparam[1], 45);
  EXPECT_EQ(node->m_hdrparam, 3.84f);
  EXPECT_EQ(node->m_lightpower, 1.0f);
  EXPECT_EQ(node->m_lightparam.y, 45.0f);
  EXPECT_EQ(node->m_colmul.w, 1.0f);
  EXPECT_EQ(node->m_lightcolor.x, 1.0f);
  EXPECT_EQ(node->m_attr, 0u);
  EXPECT_EQ(node->m_time, 0.0f);
  EXPECT_NE(node->m_ikparam, nullptr);

  // From here on come the fields that an InitModelNode call must leave as they were.
  EXPECT_STREQ(node->m_file, "file");
  EXPECT_STREQ(node->m_motfile, "file");
  EXPECT_EQ(node->m_group, 3);
  EXPECT_EQ(node->m_ready, 1);
  EXPECT_EQ(node->m_numvpacksp, 7);
  EXPECT_EQ(node->m_blendarg, -5);
  EXPECT_EQ(node->m_blendstate.translation.z, 3.0f);
  EXPECT_EQ(node->m_bbox[1].x, 9.0f);
}

TEST_F(ModelTreeTest, FindModelNodeSearchesDepthFirstWithSkipAndPrefix) {
  // root -> Arm -> hand; root -> body -> ARM; two nodes answer to "arm".
  ModelNode* root = NewModel("root");
  ModelNode* arm = Add(root, "Arm");
  ModelNode* hand = Add(arm, "hand");
  ModelNode* body = Add(root, "body");
  ModelNode* arm2 = Add(body, "ARM");

  // `skip` is the number of matches to pass over before one is returned.
  struct Case {
    ModelNode* start;
    const char* name;
    int skip;
    ModelNode* found;
  };
  // The visiting order is root, Arm, hand, body, ARM. A leading "@" asks for a prefix, and alone
  // it fits any name, so "@" with skip 4 passes four nodes and gives ARM. Letter case is ignored.
  // Two nodes answer to "arm", so skip 2 finds nothing. Without "@" the whole name must match, and
  // a search from "body" does not see nodes outside its subtree.
  const Case cases[] = {
      {root, "arm", 0, arm},   {root, "aRm", 1, arm2},  {root, "arm", 2, nullptr}, {root, "@HA", 0, hand},
      {root, "@", 0, root},    {root, "@", 1, arm},     {root, "@", 4, arm2},      {root, "@ar", 1, arm2},
      {root, "ar", 0, nullptr}, {body, "hand", 0, nullptr}, {body, "arm", 0, arm2}, {root, "@handy", 0, nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(FindModelNode(c.start, c.name, c.skip), c.found) << c.name << " " << c.skip;

  // An empty entry in a child list is passed over.
  root->m_child[0] = nullptr;
  // The walk goes on past the empty entry and finds the node below "body" as the first match.
  EXPECT_EQ(FindModelNode(root, "arm", 0), arm2);
  // Put back so that the release of the tree reaches "Arm" and "hand" again.
  root->m_child[0] = arm;
}

TEST_F(ModelTreeTest, AddModelNodePlacesTheChildByIndex) {
  struct Case {
    int index;
    const char* order;
  };
  // A negative index, or one at or past the end, appends. An index from 0 to 2 inserts before the
  // child now in that place: 2 puts "n" ahead of "c".
  const Case cases[] = {{-1, "a,b,c,n"}, {3, "a,b,c,n"}, {9, "a,b,c,n"}, {0, "n,a,b,c"}, {2, "a,b,n,c"}};
  for (const Case& c : cases) {
    ModelNode* root = NewModel("root", "mdl");
    for (const char* name : {"a", "b", "c"}) Add(root, name);
    ModelNode* node = AddModelNode(root, "n", c.index);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(ChildNames(root), c.order) << c.index;
    EXPECT_EQ(node->m_parent, root);
    // Both file names are taken over from the parent.
    EXPECT_STREQ(node->m_file, "mdl");
    EXPECT_STREQ(node->m_motfile, "mdl");
    // An added node gets this group and attribute, unlike one that has merely been through
    // InitModelNode, where m_attr is 0.
    EXPECT_EQ(node->m_group, 8);
    EXPECT_EQ(node->m_attr, 0x40u);
  }
  // A null name is accepted and replaced by "none".
  EXPECT_STREQ(AddModelNode(NewModel("root"), nullptr, -1)->m_name, "none");
}

TEST_F(ModelTreeTest, AddModelNodeRefusesThe65thChild) {
  ModelNode* root = NewModel("root");
  for (int i = 0; i < 64; ++i) ASSERT_NE(AddModelNode(root, "c", -1), nullptr) << i;
  EXPECT_EQ(root->m_numchild, 64);
  // Appending and inserting are both refused with null, and neither the count nor the capacity
  // moves.
  EXPECT_EQ(AddModelNode(root, "c", -1), nullptr);
  EXPECT_EQ(AddModelNode(root, "c", 0), nullptr);
  EXPECT_EQ(root->m_numchild, 64);
  EXPECT_EQ(root->m_childcap, 64);
  // The first child keeps the plain "c" and the later ones count from 1, so the 64th ends in 63.
  EXPECT_STREQ(root->m_child[63]->m_name, "c(63)");
}

TEST_F(ModelTreeTest, AddedNamesAreMadeUniqueInTheWholeTree) {
  ModelNode* root = NewModel("root");
  ModelNode* body = Add(root, "body");
  Add(body, "ARM");  // a grandchild: the whole tree counts, in any case
  // "ARM" counts as taken although the case differs; the new name keeps the spelling it was given.
  EXPECT_STREQ(AddModelNode(root, "arm", -1)->m_name, "arm(1)");
  // "arm" and "arm(1)" are both in use by now, the latter in another branch, so the number goes on
  // to 2.
  EXPECT_STREQ(AddModelNode(body, "arm", -1)->m_name, "arm(2)");
  EXPECT_STREQ(AddModelNode(root, "leg", -1)->m_name, "leg");
  // The root's own name counts as taken as well.
  EXPECT_STREQ(AddModelNode(root, "ROOT", -1)->m_name, "ROOT(1)");

  // A name of 43 characters gives up its end to the suffix rather than
  // repeating itself.
  const std::string long_name(43, 'x');
  EXPECT_EQ(AddModelNode(root, long_name.c_str(), -1)->m_name, long_name);
  // The suffix has 3 characters, so 40 of the name stay and the total remains 43.
  EXPECT_EQ(AddModelNode(root, long_name.c_str(), -1)->m_name, std::string(40, 'x') + "(1)");
  EXPECT_EQ(AddModelNode(root, long_name.c_str(), -1)->m_name, std::string(40, 'x') + "(2)");
}

TEST_F(ModelTreeTest, NamesLongerThanTheirFieldsAreCut) {
  ModelNode* root = NewModel("root", "abcdefghijklmnopqrst");
  // 15 of the 20 letters fit, with the last place taken by the terminator.
  EXPECT_STREQ(root->m_file, "abcdefghijklmno");
  EXPECT_STREQ(root->m_motfile, "abcdefghijklmno");
  const std::string long_name(60, 'n');
  ModelNode* node = AddModelNode(root, long_name.c_str(), -1);
  EXPECT_EQ(node->m_name, std::string(43, 'n'));
  EXPECT_STREQ(node->m_file, "abcdefghijklmno") << "the field after the name is intact";
  // Renaming has to obey the same limit of 43 characters as adding.
  RenameModel(node, std::string(50, 'r').c_str());
  EXPECT_EQ(node->m_name, std::string(43, 'r'));
  EXPECT_STREQ(node->m_file, "abcdefghijklmno");
}

TEST_F(ModelTreeTest, RemoveModelNodeClosesTheGap) {
  ModelNode* root = NewModel("root");
  ResizeChildList(root, 4, 1);
  for (const char* name : {"a", "b", "c"}) Add(root, name);
  ModelNode* b = root->m_child[1];
  Add(b, "leaf");  // released with b

  // Not a child of the root and not from the arena, so the call must neither change the list nor
  // release the node.
  ModelNode stranger{};
  // The result is 0 here as well as for a real child, so it does not tell whether anything was
  // removed.
  EXPECT_EQ(RemoveModelNode(root, &stranger, 0), 0);
  EXPECT_EQ(ChildNames(root), "a,b,c");

  EXPECT_EQ(RemoveModelNode(root, b, 0), 0);
  EXPECT_EQ(ChildNames(root), "a,c");
  // The entry freed at the end is cleared, so no stale pointer lies behind the last child.
  EXPECT_EQ(root->m_child[2], nullptr);

  ModelNode* a = root->m_child[0];
  // With 1 as the last argument the node is merely unlinked. With 0, as for "b", it is released
  // together with its subtree.
  EXPECT_EQ(RemoveModelNode(root, a, 1), 0);
  EXPECT_EQ(ChildNames(root), "c");
  // ReleaseModel frees what the node holds but not the node, hence the MemFree after it.
  ReleaseModel(a, 0);  // kept: still the caller's
  MemFree(a);
}

TEST_F(ModelTreeTest, ResizeChildListGrowsKeepsNamesAndFreesAtZero) {
  ModelNode* root = NewModel("root");
  // The last argument decides whether a list of child names goes along with the pointers.
  ResizeChildList(root, 2, 1);
  ASSERT_NE(root->m_childname, nullptr);
  std::strcpy(root->m_childname[1], "second");
  root->m_child[1] = root;  // only the pointer is copied
  ResizeChildList(root, 5, 1);
  EXPECT_EQ(root->m_childcap, 5);
  EXPECT_STREQ(root->m_childname[1], "second");
  EXPECT_EQ(root->m_child[1], root);
  // Resizing concerns capacity; the number of children does not follow it.
  EXPECT_EQ(root->m_numchild, 0);
  ResizeChildList(root, 3, 1);
  EXPECT_EQ(root->m_childcap, 5) << "a smaller capacity changes nothing";
  ResizeChildList(root, 6, 0);
  EXPECT_EQ(root->m_childname, nullptr) << "growing without names drops them";
  EXPECT_EQ(root->m_child[1], root);
  // The root must not stay listed as its own child when the lists are freed and the tree is
  // released.
  root->m_child[1] = nullptr;

  ResizeChildList(root, 0, 0);
  // The lists go, but the children that were in them are not counted or reset here.
  EXPECT_EQ(root->m_child, nullptr);
  EXPECT_EQ(root->m_childcap, 6) << "the capacity is kept";

  ModelNode* model = NewModel("m");
  ResizeChildList(model, 2, 1);
  ModelNode* child = Add(model, "c");
  ResizeChildList(child, 1, 1);
  ASSERT_NE(model->m_childname, nullptr);
  ASSERT_NE(child->m_childname, nullptr);
  // The walk covers the whole tree: the child's own name list goes together with the model's.
  FreeChildNames(model);
  EXPECT_EQ(model->m_childname, nullptr);
  EXPECT_EQ(child->m_childname, nullptr);
}

TEST_F(ModelTreeTest, RenameModelRenamesBoneSetNamesInTheTree) {
  ModelNode* root = NewModel("root");
  ModelNode* bip = Add(root, "Bip01");
  ModelNode* skin = Add(root, "skin");
  ModelNode* other = Add(skin, "other");
  // The spellings differ in case, and "Bip01 Spine" merely begins with the name that is going to
  // change.
  BoneSet* set = GiveBoneSet(skin, 4, "BIP01", {"bip01", "Bip01 Spine", "BIP01", "bip01"});
  set->boneCount = 3;  // entry 3 lies beyond the bones in use
  // Both sets lie outside the subtree of the renamed node, so the rename has to search from the
  // top of the tree.
  BoneSet* own = GiveBoneSet(other, 1, "bip01", {"bip01"});
  own->boneCount = 1;
  // m_bone may hold this shorter record instead of a BoneSet; the rename has to pass over it.
  auto* alone = ArenaZeroed<CBoneParts>("boneMini");
  InitShortBoneRecord(alone);
  bip->m_bone = alone;

  EXPECT_EQ(RenameModel(bip, "hero"), 0);
  EXPECT_STREQ(bip->m_name, "hero");
  // The owner was stored as "BIP01", so names are compared without regard to case.
  EXPECT_STREQ(set->ownerName, "hero");
  EXPECT_STREQ(set->boneName[0], "hero");
  // A bone name must match as a whole; a common beginning is not enough.
  EXPECT_STREQ(set->boneName[1], "Bip01 Spine");
  EXPECT_STREQ(set->boneName[2], "hero");
  EXPECT_STREQ(set->boneName[3], "bip01");
  EXPECT_STREQ(set->skelName[2], "hero");
  EXPECT_STREQ(set->skelName[3], "bip01");
  EXPECT_STREQ(own->ownerName, "hero");
  EXPECT_STREQ(own->boneName[0], "hero");
  EXPECT_STREQ(skin->m_name, "skin");
}

TEST_F(ModelTreeTest, RootAndAttachRoot) {
  ModelNode* root = NewModel("root");
  ModelNode* a = Add(root, "a");
  ModelNode* b = Add(a, "b");
  ModelNode* c = Add(b, "c");
  // This bit of m_attr is what GetAttachRoot looks for on the way up.
  a->m_attr |= 0x1000;
  b->m_attr |= 0x1000;
  EXPECT_EQ(GetRootNode(c), root);
  EXPECT_EQ(GetRootNode(root), root);
  // Both "a" and "b" carry the bit, and the upper one wins over the nearer one.
  EXPECT_EQ(GetAttachRoot(c), a);
  EXPECT_EQ(GetAttachRoot(a), a);
  // With no marked node on the path, the root itself is the answer.
  EXPECT_EQ(GetAttachRoot(root), root);
}

TEST_F(ModelTreeTest, MoveModelToShiftsUpdatedNodesByTheTopReference) {
  struct Case {
    uint32_t rootState;
    bool withRef;
    float rootX, childX, grandX;
  };
  // Root at (1, 2, 3), child at (5, 5, 5), grandchild (not updated) at 7.
  const Case cases[] = {
      {0x0, false, 1, 5, 7},    // root not updated this frame: nothing moves
      {0x1, false, 10, 14, 7},  // shift by (10, 10, 10) - (1, 2, 3)
      {0x1, true, 9, 13, 7},    // the reference translation (2, 0, 0) lands on x = 10
  };
  for (const Case& c : cases) {
    ModelNode* root = NewModel("root");
    ModelNode* child = Add(root, "child");
    ModelNode* grand = Add(child, "grand");
    MatTranslation(root->m_world, 1, 2, 3);
    MatTranslation(child->m_world, 5, 5, 5);
    MatTranslation(grand->m_world, 7, 7, 7);
    // Bit 0 of the state says that the node was updated this frame. Without it on the root, even
    // the marked child stays where it is.
    root->m_state = c.rootState;
    child->m_state = 0x1;
    Mat44 ref;
    MatTranslation(ref, 2, 0, 0);
    // Without a reference the shift in x is 10 - 1 = 9, which takes the child from 5 to 14. With
    // one, its translation is subtracted instead: 10 - 2 = 8 takes the root from 1 to 9 and the
    // child from 5 to 13. The grandchild has no update bit and stays at 7. The result is 1 even if
    // nothing moved.
    EXPECT_EQ(MoveModelTo(root, 10, 10, 10, c.withRef ? &ref : nullptr), 1);
    EXPECT_EQ(root->m_world.m[12], c.rootX);
    EXPECT_EQ(child->m_world.m[12], c.childX);
    EXPECT_EQ(grand->m_world.m[12], c.grandX);
    if (c.rootState != 0 && !c.withRef) {
      EXPECT_EQ(root->m_world.m[14], 10.0f);
      // In y the shift is 10 - 2 = 8, and 5 + 8 = 13.
      EXPECT_EQ(child->m_world.m[13], 13.0f);
    }
  }
}

TEST_F(ModelTreeTest, FlagWalksChangeTheirWordOverTheirScope) {
  enum Op { kSetAttrTree, kSetAttrNode, kClearAttrTree, kClearAttrNode, kSetStateTree, kClearStateTree };
  struct Case {
    Op op;
    uint32_t mask;
    uint32_t rootWord, childWord;  // the changed word afterwards; both start at 0x3
  };
  // Starting from 0x3, setting 0x20 gives 0x23 and clearing 0x1 gives 0x2. The two node variants
  // leave the child at 0x3.
  const Case cases[] = {
      {kSetAttrTree, 0x20, 0x23, 0x23},  {kSetAttrNode, 0x20, 0x23, 0x3},  {kClearAttrTree, 0x1, 0x2, 0x2},
      {kClearAttrNode, 0x1, 0x2, 0x3},   {kSetStateTree, 0x40, 0x43, 0x43}, {kClearStateTree, 0x2, 0x1, 0x1},
  };
  for (const Case& c : cases) {
    ModelNode* root = NewModel("root");
    ModelNode* child = Add(root, "child");
    // Both words start out equal, so a change made to the wrong one is noticed.
    root->m_attr = child->m_attr = root->m_state = child->m_state = 0x3;
    int result = 0;
    switch (c.op) {
      case kSetAttrTree: result = SetModelAttrFlags(root, c.mask); break;
      case kSetAttrNode: result = SetNodeAttrFlags(root, c.mask); break;
      case kClearAttrTree: result = ClearModelAttrFlags(root, c.mask); break;
      case kClearAttrNode: result = ClearNodeAttrFlags(root, c.mask); break;
      case kSetStateTree: result = SetModelStateFlags(root, c.mask); break;
      case kClearStateTree: result = ClearModelStateFlags(root, c.mask); break;
    }
    EXPECT_EQ(result, 1);
    // Picks the word the operation should have changed; the last check reads the other one.
    const bool state = c.op == kSetStateTree || c.op == kClearStateTree;
    EXPECT_EQ(state ? root->m_state : root->m_attr, c.rootWord) << c.op;
    EXPECT_EQ(state ? child->m_state : child->m_attr, c.childWord) << c.op;
    EXPECT_EQ(state ? root->m_attr : root->m_state, 0x3u) << "the other word is untouched";
  }
}

TEST_F(ModelTreeTest, ClearingIkOffRestartsTheIkRecords) {
  // The bit 0x1000 alone, together with another bit, and three masks without it.
  const uint32_t masks[] = {0x1000, 0x1001, 0x1, 0x800, 0x10000000};
  for (uint32_t mask : masks) {
    ModelNode* root = NewModel("root");
    ModelNode* child = Add(root, "child");
    GiveIk(child)->state = 1;
    child->m_state = 0x1000 | 0x1;
    ClearModelStateFlags(root, mask);
    // A mask that holds 0x1000 puts the record back to state 0. Other masks leave it at 1, even
    // when they clear something else.
    EXPECT_EQ(child->m_ik->state, (mask & 0x1000) ? 0 : 1) << std::hex << mask;
    // The bits of the mask go and the rest stays: 0x1001 without 0x1000 is 0x1, while mask 0x800
    // changes nothing.
    EXPECT_EQ(child->m_state, (0x1001u & ~mask)) << std::hex << mask;
  }
}

TEST_F(ModelTreeTest, PerFrameResetsOfStateColoursAndIk) {
  ModelNode* root = NewModel("root");
  ModelNode* child = Add(root, "child");
  // Bit 0 has to go and bit 4 has to stay, which turns 0x11 into 0x10.
  root->m_state = child->m_state = 0x11;
  child->m_colmul = {0.5f, 0.5f, 0.5f, 0.5f};
  child->m_coladd = {0.2f, 0.2f, 0.2f, 0.2f};
  EXPECT_EQ(ResetModelNodeState(root), 1);
  EXPECT_EQ(root->m_state, 0x10u);
  EXPECT_EQ(child->m_state, 0x10u);
  // The colours go back to values without effect: 1 to multiply by, 0 to add.
  EXPECT_EQ(child->m_colmul.y, 1.0f);
  EXPECT_EQ(child->m_coladd.w, 0.0f);

  IkRecord* ik = GiveIk(child);
  ik->goal = {1, 2, 3, 4};
  ik->angles = {0.5f, 0.5f, 0.5f, 0.5f};
  ik->particle = {9, 9, 9, 9};
  ik->state = 1;
  MatTranslation(child->m_world, 4, 5, 6);
  // The particle moves to the node's world position, here (4, 5, 6), and goal and angles become
  // zero. The state stays at 1, unlike when the 0x1000 bit is cleared.
  EXPECT_EQ(ResetModelIkState(root), 1);
  EXPECT_EQ(ik->particle.x, 4.0f);
  EXPECT_EQ(ik->particle.z, 6.0f);
  EXPECT_EQ(ik->goal.y, 0.0f);
  EXPECT_EQ(ik->angles.x, 0.0f);
  EXPECT_EQ(ik->state, 1) << "the rest pose stays captured";
  // A quarter of pi, negative, as set by InitIkJointLimits.
  EXPECT_EQ(ik->minAngle.x, -0.7853982f) << "limits untouched";
}

// A mesh object with parts and materials in the node; the test owns the
// object, the node owns its materials.
class MeshModelTest : public ModelTreeTest {
protected:
  static constexpr int kParts = 3;

  // `materials` has one material index for each part, so its size sets the part count and must not
  // exceed kParts. One node per test can be served, since mesh_node_ remembers the latest one and
  // teardown detaches the mesh from that node alone.
  void GiveMesh(ModelNode* node, std::vector<int16_t> materials, int materialCount) {
    std::memset(static_cast<void*>(&mesh_), 0, sizeof(mesh_));
    mesh_.InitCpMCObj();
    for (MeshPart& part : parts_) InitMeshPart(&part);
    material_index_ = std::move(materials);
    mesh_.partCount = static_cast<int32_t>(material_index_.size());
    mesh_.parts = parts_;
    // Points into the vector's own storage, so material_index_ must not be resized while the mesh
    // is in use.
    mesh_.materialIndex = material_index_.data();
    node->m_mesh = &mesh_;
    // Nodes without packs are passed over when textures are marked.
    node->m_numvpack = 1;
    mesh_node_ = node;
    // From the arena, because the node's release frees its materials, unlike the mesh.
    node->m_material = ArenaZeroed<ModelMaterial>("m_material", static_cast<size_t>(materialCount));
    node->m_nummaterial = static_cast<uint16_t>(materialCount);
    for (int i = 0; i < materialCount; ++i) InitModelMaterial(&node->m_material[i]);
  }

  // The mesh object is the test's: the node lets go of it before release.
  void TearDown() override {
    if (mesh_node_ != nullptr) {
      mesh_node_->m_mesh = nullptr;
      mesh_node_->m_numvpack = 0;
    }
    ModelTreeTest::TearDown();
  }

  ModelNode* mesh_node_ = nullptr;
  CpMCObj mesh_;
  MeshPart parts_[kParts];
  std::vector<int16_t> material_index_;
};

TEST_F(MeshModelTest, MarkModelTexturesMarksTheSlotsOfNamedStages) {
  auto tex = std::make_unique<CTexMgr>();
  tex->Init(nullptr);
  g_sharedModelTables = {&Tables().node, &Tables().mesh, nullptr};
  ModelNode* root = NewModel("root");
  ModelNode* child = Add(root, "child");
  // With two materials the valid indices are 0 and 1, so the index 2 of the last part must be
  // skipped without reading past the array.
  GiveMesh(child, {0, 1, 2}, 2);  // part 2 names a material the node lacks
  std::strcpy(child->m_material[0].textureName[0], "a");
  std::strcpy(child->m_material[0].textureName[3], "d");  // its slot is -1: skipped
  std::strcpy(child->m_material[1].textureName[1], "b");
  SetPartStageTexture(&parts_[0], 0, 10);
  SetPartStageTexture(&parts_[0], 1, 11);  // no texture name at this stage
  SetPartStageTexture(&parts_[1], 1, 12);
  SetPartStageTexture(&parts_[2], 0, 13);
  SetPartStageTexture(&parts_[2], 1, 576);

  EXPECT_EQ(MarkModelTextures(root, 2), 1);
  // A mark holds the level plus 1, so level 2 gives 3, and 0 means unmarked. Slot 11 has no
  // texture name at its stage and slot 13 belongs to the part without a material.
  const uint8_t expected[] = {3, 0, 3, 0};
  for (int slot = 10; slot <= 13; ++slot) EXPECT_EQ(tex->marks_[slot], expected[slot - 10]) << slot;

  // Level 1 is stored as 2. The smaller number is the outer level and takes the place of the 3.
  MarkModelTextures(root, 1);
  EXPECT_EQ(tex->marks_[10], 2) << "an outer level replaces an inner one";
  MarkModelTextures(root, 2);
  EXPECT_EQ(tex->marks_[10], 2) << "an inner level does not replace an outer one";
  MarkModelTextures(root, 1);
  EXPECT_EQ(tex->marks_[10], 2);
  // Unmarking at level 2 leaves a stored 2 alone; the call for level 1 then clears it.
  UnmarkModelTextures(root, 2);
  EXPECT_EQ(tex->marks_[10], 2) << "an inner level's unmark keeps an outer mark";
  UnmarkModelTextures(root, 1);
  EXPECT_EQ(tex->marks_[10], 0);
  EXPECT_EQ(tex->marks_[12], 0);

  child->m_numvpack = 0;  // a node without packs is not marked
  MarkModelTextures(root, 0);
  EXPECT_EQ(tex->marks_[10], 0);
}

TEST_F(MeshModelTest, BlendModeCodesAndMaterialTextures) {
  struct Case {
    int32_t code;
    uint32_t blend, opaque;
  };
  // Codes 1 and 2 pass through unchanged, while 3, 14 and 15 become 5, 3 and 4. Code 4 turns
  // blending off and sets the first draw value instead. Codes without an entry, such as 0 and 5,
  // give 0 for both.
  const Case cases[] = {{1, 1, 0}, {2, 2, 0}, {3, 5, 0}, {4, 0, 1}, {14, 3, 0}, {15, 4, 0}, {0, 0, 0}, {5, 0, 0}};
  ModelNode* root = NewModel("root");
  GiveMesh(root, {0, 1, 0}, 2);
  for (const Case& c : cases) {
    // Values that no code produces, so that a field left unwritten would show up in each round.
    parts_[1].blend = 99;
    parts_[1].drawValues[0] = 99;
    EXPECT_EQ(SetModelBlendMode(root, c.code, 0), 1);
    EXPECT_EQ(parts_[1].blend, c.blend) << c.code;
    EXPECT_EQ(parts_[1].drawValues[0], c.opaque) << c.code;
  }

  std::strcpy(root->m_material[0].name, "Skin");
  std::strcpy(root->m_material[1].name, "Cloth");
  // The material is found without regard to case. Parts 0 and 2 use material 0 and change; part 1
  // uses "Cloth" and keeps -1, the value for no texture.
  EXPECT_EQ(ReplaceMaterialTexture(root, "SKIN", 42, 2), 1);
  EXPECT_EQ(GetPartStageTexture(&parts_[0], 2), 42);
  EXPECT_EQ(GetPartStageTexture(&parts_[1], 2), -1);
  EXPECT_EQ(GetPartStageTexture(&parts_[2], 2), 42);
  EXPECT_EQ(GetPartStageTexture(&parts_[0], 0), -1) << "other stages untouched";
  ReplaceMaterialTexture(root, "Skin", 43, 4);  // no such stage: nothing
  EXPECT_EQ(GetPartStageTexture(&parts_[0], 2), 42);
}

TEST_F(ModelTreeTest, SetModelBlendModeReachesChildrenOnlyWithTheTreeFlag) {
  MeshPart part;
  InitMeshPart(&part);
  int16_t material = 0;
  CpMCObj mesh{};
  mesh.InitCpMCObj();
  mesh.partCount = 1;
  mesh.parts = &part;
  mesh.materialIndex = &material;
  ModelNode* root = NewModel("root");
  // The mesh sits on the child alone, so the root also stands for a node without a mesh, which the
  // call has to accept.
  Add(root, "child")->m_mesh = &mesh;
  SetModelBlendMode(root, 2, 0);
  EXPECT_EQ(part.blend, 0u);
  SetModelBlendMode(root, 2, 1);
  EXPECT_EQ(part.blend, 2u);
  // The mesh lives on the stack and must be off the node before the fixture releases the tree.
  root->m_child[0]->m_mesh = nullptr;
}

TEST_F(ModelTreeTest, ReleaseModelFreesWhatTheTreeHoldsAndKeepsTheParent) {
  ModelNode* holder = NewModel("holder");
  ModelNode* node = Add(holder, "node");
  ResizeChildList(node, 2, 1);
  ModelNode* child = Add(node, "child");
  Add(child, "grandchild");
  node->m_fixmat = ArenaZeroed<Mat44>("senimat", 16);
  node->m_colnodes = nullptr;
  node->m_drawnodes = ArenaZeroed<ModelNode*>("FCHILD", 4);  // the block starts at the first list in use
  // The update list starts inside the same block, after the two draw nodes. The block may
  // therefore be freed once, through its start, and this pointer must not be freed on its own.
  node->m_animnodes = node->m_drawnodes + 2;
  node->m_numdrawnode = 2;
  node->m_flat = 1;
  GiveBoneSet(node, 8, "owner", {"bone"});
  child->m_bone = ArenaZeroed<CBoneParts>("boneMini");
  InitShortBoneRecord(child->m_bone);
  GiveIk(child);
  node->m_cdl = ArenaZeroed<uint8_t>("CDL", 6144);
  node->m_material = ArenaZeroed<ModelMaterial>("m_material", 2);
  node->m_nummaterial = 2;
  node->m_vpackindexsp = ArenaZeroed<uint8_t>("m_vpackindexsp", 64);
  node->m_plugtag[6] = 323123;
  node->m_plugdata[6] = ArenaZeroed<uint8_t>("->m_plugdata[g]", 16);
  // Nonzero values that the reset after the release has to clear.
  node->m_attr = 0x100000;
  node->m_time = 5.0f;

  // The node itself is not freed: it stays in the parent's child list and can be used again.
  ReleaseModel(node, 1);
  EXPECT_EQ(node->m_parent, holder);
  // The node is back at the defaults of InitModelNode, including the name.
  EXPECT_STREQ(node->m_name, "root");
  EXPECT_EQ(node->m_numchild, 0);
  // The capacity returns to 0 here, whereas ResizeChildList with 0 keeps the old number.
  EXPECT_EQ(node->m_childcap, 0);
  EXPECT_EQ(node->m_child, nullptr);
  EXPECT_EQ(node->m_bone, nullptr);
  EXPECT_EQ(node->m_plugtag[6], 0u);
  EXPECT_EQ(node->m_plugdata[6], nullptr);
  EXPECT_EQ(node->m_drawnodes, nullptr);
  EXPECT_EQ(node->m_flat, 0);
  EXPECT_EQ(node->m_attr, 0u);
  EXPECT_EQ(node->m_time, 0.0f);
  EXPECT_EQ(holder->m_child[0], node);

  // A node with nothing is reset and keeps its parent; the fixture's arena
  // check shows that every block above went back.
  ReleaseModel(node, 0);
  EXPECT_EQ(node->m_parent, holder);
}
