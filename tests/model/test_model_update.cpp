/*
 * Checks how a model's nodes get their world matrices, skin palettes and colours from one
 * UpdateModel call, and which visibility cells hold the camera. Many cases run twice, since
 * UpdateModel has two walks: a recursive one over the tree, returning 0, and one over the list
 * built by FlattenModelTree, returning 1. Where the walks are meant to differ, as in colour
 * inheritance and controller hooks, the tests pin down each result. The tests share one graphics
 * object, reached by the model code through g_sharedModelTables, so it has to be installed before
 * a model is updated. Skinned cases attach a BoneSet first and then call SetupModelBones, which
 * ties bone names to nodes. The last test builds random models twice from one seed and compares
 * the two walks matrix by matrix.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/math/matrix.h"
#include "graphics/device/graphic_system.h"
#include "model/bone.h"
#include "model/bone_setup.h"
#include "model/ik.h"
#include "model/model_load.h"
#include "model/model_update.h"
#include "model/motion_clip.h"
#include "tests/model/model_fixture.h"
#include "tests/model/track_builder.h"
#include "tests/support/model_writer.h"

namespace {

// Fixture for the update tests. gs_ is created anew for each test, so hooks, camera points and
// visibility flags set by one test don't reach the next. The helpers build nodes under a root from
// NewModel, and a typical call nests them, as in Moving(Node(root, "parent")).
class ModelUpdateTest : public ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    gs_ = std::make_unique<GraphicSystem>();
    gs_->skinning = 1;
    // The shared table takes a plain pointer and gs_ stays the owner, so the table entry is good
    // only as long as the fixture lives.
    g_sharedModelTables.graphics = gs_.get();
    identity_.SetIdentity();
  }

  static ModelNode* Node(ModelNode* parent, const char* name, float x = 0, float y = 0, float z = 0) {
    ModelNode* node = Add(parent, name);
    MatTranslation(node->m_local, x, y, z);
    return node;
  }
  // Key-animated: x runs with the frame (x = frame), y and z as given.
  static ModelNode* Moving(ModelNode* node, float y = 0, float z = 0) {
    // The animation record must exist before FillTrack, which writes through m_anim. With keys at
    // (0, y, z) and (100, y, z), frame 7 gives x = 7, so the expected positions below can be read
    // straight off the time.
    CreateNodeAnim(node);
    node->m_attr |= kAttrKeyAnimated;
    FillTrack(&node->m_anim->translation, {{0, V(0, y, z)}, {100, V(100, y, z)}});
    return node;
  }
  static Vec4 Position(const ModelNode* node) {
    // Matrices are laid out for row vectors: elements 12 to 14 hold the translation. w is set to 0
    // to match the vectors the tests compare with.
    return {node->m_world.m[12], node->m_world.m[13], node->m_world.m[14], 0.0f};
  }
  // Hangs a skin on the node, listing its bones by name; palette index i belongs to bones[i]. The
  // same text serves as bone name and skeleton name. Nothing is linked to nodes yet: callers run
  // SetupModelBones once the skin and its bones are in the tree.
  static BoneSet* MakeSkin(ModelNode* node, const char* owner, const std::vector<std::string>& bones) {
    auto* set = static_cast<BoneSet*>(MemAlloc(sizeof(BoneSet), "bone"));
    InitBoneSet(set);
    BoneCreate(set, static_cast<int>(bones.size()));
    CopyCut(set->ownerName, owner);
    for (size_t i = 0; i < bones.size(); ++i) {
      CopyCut(set->boneName[i], kBoneNameBytes, bones[i].c_str());
      CopyCut(set->skelName[i], kBoneNameBytes, bones[i].c_str());
    }
    // The field is 16 bits wide, hence the cast; the name arrays were sized for this same count by
    // BoneCreate.
    set->boneCount = static_cast<int16_t>(bones.size());
    node->m_bone = set;
    return set;
  }

  std::unique_ptr<GraphicSystem> gs_;
  Mat44 identity_;
};

::testing::AssertionResult SameMatrix(const Mat44& a, const Mat44& b, float tol) {
  // Written as a negated "within tolerance" so that a NaN fails: a comparison with NaN is false,
  // while a plain "greater than" test would let it pass. A tolerance of 0 asks for equal values.
  // The first differing element is reported.
  for (int i = 0; i < 16; ++i)
    if (!(std::fabs(a.m[i] - b.m[i]) <= tol)) return ::testing::AssertionFailure() << "element " << i << ": " << a.m[i] << " vs " << b.m[i];
  return ::testing::AssertionSuccess();
}

// Time goes down from parent to child unless m_timesrc points to a value, which then replaces it
// for that node. The parent at time 3 stands at x = 3, the follower adds its own 3 for 6, and the
// node with source 7 adds 7 for 10. The base matrix lends all of them z = 10.
TEST_F(ModelUpdateTest, ChildrenFollowTheParentsTimeUnlessTheyHaveTheirOwn) {
  for (const bool flat : {false, true}) {
    ModelNode* root = NewModel("root");
    ModelNode* parent = Moving(Node(root, "parent"));
    parent->m_attr |= kAttrKeepUpdated;
    ModelNode* follower = Moving(Node(parent, "follower"), 1);
    ModelNode* own = Moving(Node(parent, "own"), 2);
    follower->m_attr |= kAttrKeepUpdated;
    own->m_attr |= kAttrKeepUpdated;
    float source = 7.0f;
    own->m_timesrc = &source;
    if (flat) FlattenModelTree(root, nullptr, 0, 0, 0);
    Mat44 base;
    MatTranslation(base, 0, 0, 10);
    EXPECT_EQ(UpdateModel(root, &base, nullptr, nullptr, 3.0f, nullptr, 0), flat ? 1 : 0);
    EXPECT_EQ(gs_->model_time, 3.0f);
    EXPECT_TRUE(Near3(Position(parent), {3, 0, 10, 0})) << flat;
    EXPECT_TRUE(Near3(Position(follower), {6, 1, 10, 0})) << flat;
    EXPECT_TRUE(Near3(Position(own), {10, 2, 10, 0})) << flat;
    EXPECT_EQ(own->m_time, 7.0f);
    EXPECT_EQ(follower->m_time, 3.0f);
    // The updated mark is expected on the root as well, which has no animation of its own.
    for (ModelNode* n : {root, parent, follower, own}) EXPECT_NE(n->m_state & kStateUpdated, 0u) << n->m_name;
  }
}

// The flat walk relies on parents standing before their children in the list. A child met first
// finds its parent not yet updated in this pass and is skipped: no updated mark, no new matrix.
TEST_F(ModelUpdateTest, AFlatListOutOfOrderLeavesNodesWithALaterParentAsTheyWere) {
  ModelNode* root = NewModel("root");
  ModelNode* parent = Moving(Node(root, "parent"));
  ModelNode* child = Node(parent, "child", 0, 5, 0);
  parent->m_attr |= kAttrKeepUpdated;
  child->m_attr |= kAttrKeepUpdated;
  FlattenModelTree(root, nullptr, 0, 0, 0);
  ASSERT_EQ(root->m_numanimnode, 3);
  ASSERT_EQ(root->m_animnodes[1], parent);
  // Puts the child at index 1 and its parent at index 2; the root stays first.
  std::swap(root->m_animnodes[1], root->m_animnodes[2]);
  // A marker that no pose here could produce, so an untouched matrix can be told from a recomputed
  // one.
  MatTranslation(child->m_world, 42, 42, 42);
  UpdateModel(root, &identity_, nullptr, nullptr, 4.0f, nullptr, 0);
  EXPECT_NE(parent->m_state & kStateUpdated, 0u);
  EXPECT_EQ(child->m_state & kStateUpdated, 0u);
  EXPECT_TRUE(Near3(Position(child), {42, 42, 42, 0})) << "last frame's matrix";
  // With the order restored the child is posed again: 4 from the parent's frame plus its own
  // offset of 5 on y.
  std::swap(root->m_animnodes[1], root->m_animnodes[2]);
  UpdateModel(root, &identity_, nullptr, nullptr, 4.0f, nullptr, 0);
  EXPECT_TRUE(Near3(Position(child), {4, 5, 0, 0}));
}

// A negative time picks a blend frame, -t - 1, rather than an animation frame. For a length of 5
// the frames are 0 to 4: t = -1 gives frame 0, the stored start pose, and t = -5 gives frame 4,
// the pose of animation frame m_blendarg. For t = -0.5 the formula yields -0.5, which is held at
// 0.
TEST_F(ModelUpdateTest, NegativeTimesRunTheBlendFromItsStartToItsTarget) {
  for (const bool flat : {false, true}) {
    ModelNode* root = NewModel("root");
    ModelNode* node = Moving(Node(root, "node"));
    node->m_attr |= kAttrKeepUpdated;
    // The start pose as translation, rotation quaternion and scale: 50 along z, no turn, unit
    // size. The target lies on x instead, so the two ends can't be confused.
    node->m_blendstate = {{0, 0, 50, 0}, {0, 0, 0, 1}, {1, 1, 1, 0}};
    node->m_blendarg = 20;  // the target pose: x = 20
    node->m_blendsel = 5;
    if (flat) FlattenModelTree(root, nullptr, 0, 0, 0);
    UpdateModel(root, &identity_, nullptr, nullptr, -1.0f, nullptr, 0);
    EXPECT_TRUE(Near3(Position(node), {0, 0, 50, 0})) << "t = -1: blend frame 0, the start pose; flat " << flat;
    UpdateModel(root, &identity_, nullptr, nullptr, -5.0f, nullptr, 0);
    EXPECT_TRUE(Near3(Position(node), {20, 0, 0, 0})) << "t = -length: the target pose; flat " << flat;
    UpdateModel(root, &identity_, nullptr, nullptr, -0.5f, nullptr, 0);
    EXPECT_TRUE(Near3(Position(node), {0, 0, 50, 0})) << "between -1 and 0: frame 0; flat " << flat;
  }
  // Baked matrices blend through the fixed ones: min(-t - 1, 15).
  ModelNode* root = NewModel("baked");
  ModelNode* node = Node(root, "node");
  node->m_fixmat = static_cast<Mat44*>(MemAlloc(16 * sizeof(Mat44), "senimat"));
  // Matrix i sits at x = i, so the position read back names the matrix that was used.
  for (int i = 0; i < 16; ++i) MatTranslation(node->m_fixmat[i], static_cast<float>(i), 0, 0);
  // Worked through: -3.5 gives 2.5, cut to 2; -40 gives 39, held at the last index, 15; -0.25
  // gives -0.75, held at 0.
  for (const auto& [t, x] : {std::pair{-1.0f, 0.0f}, {-3.5f, 2.0f}, {-40.0f, 15.0f}, {-0.25f, 0.0f}}) {
    UpdateModel(root, &identity_, nullptr, nullptr, t, nullptr, 0);
    EXPECT_EQ(Position(node).x, x) << t;
  }
}

// Both passes have an animation and an IK record on the same node; only its being a skin bone
// decides which one sets the final matrix.
TEST_F(ModelUpdateTest, AnAnimatedIkNodeKeepsItsAnimationUnlessItIsASkinBone) {
  // The rest capture leaves m_local at its translation (5, 0, 0); the
  // animation puts the node at x = t.
  for (const bool bone : {false, true}) {
    ModelNode* root = NewModel("root");
    ModelNode* skin = Node(root, "skin");
    ModelNode* node = Moving(Node(root, bone ? "Bip01" : "node", 5, 0, 0));
    node->m_attr |= kAttrIkRestCapture;
    CreateIkRecord(node);
    if (bone) {
      MakeSkin(skin, "Bip01", {"Bip01"});
      // This call marks the node as a bone, so it has to come after the skin is attached and
      // before the update that reads the mark.
      SetupModelBones(root);
      ASSERT_EQ(node->m_isbone, 1);
    }
    UpdateModel(root, &identity_, nullptr, nullptr, 2.0f, nullptr, 0);
    EXPECT_EQ(node->m_ik->state, 1);
    EXPECT_TRUE(Near3(Position(node), bone ? Vec4{5, 0, 0, 0} : Vec4{2, 0, 0, 0})) << bone;
    if (bone) {
      const BoneSet* set = AsBoneSet(skin->m_bone);
      // Skin and base are both at identity, so the entry can be compared directly with the bone's
      // world matrix. A palette filled before the IK solve would show x = 2 here.
      EXPECT_TRUE(SameMatrix(set->palette[0], node->m_world, 1e-6f)) << "the palette takes the IK pose";
    }
  }
}

TEST_F(ModelUpdateTest, BonesAreStretchedToTheModelsOwnLength) {
  // The animation holds the bone 4 long; the model's rest says 2.
  struct Case {
    uint32_t state;
    float y;
  };
  // The flag selects the rest length: with it the bone is pulled from the animated 4 back to 2,
  // without it the animation's 4 stands.
  for (const Case c : {Case{kStateBoneScaleSource, 2.0f}, Case{0, 4.0f}}) {
    ModelNode* root = NewModel("root");
    ModelNode* skin = Node(root, "skin");
    ModelNode* hips = Node(root, "Bip01");
    ModelNode* spine = Moving(Node(hips, "Bip01 Spine", 0, 2, 0), 4);
    // Moving gave the second key x = 100; overwriting it makes both keys (0, 4, 0), so the bone is
    // 4 long at any time and stays on the y axis.
    spine->m_anim->translation.keys[1].value = {0, 4, 0, 0};
    spine->m_state |= c.state;
    MakeSkin(skin, "Bip01", {"Bip01", "Bip01 Spine"});
    SetupModelBones(root);
    // A bone node gets a record of its own in m_bone, the field that holds the BoneSet on the skin
    // node.
    ASSERT_NE(spine->m_bone, nullptr);
    for (const bool flat : {false, true}) {
      if (flat) FlattenModelTree(root, nullptr, 0, 0, 0);
      UpdateModel(root, &identity_, nullptr, nullptr, 5.0f, nullptr, 0);
      EXPECT_TRUE(Near3(Position(spine), {0, c.y, 0, 0})) << "state " << c.state << " flat " << flat;
    }
  }
}

// A palette entry takes a vertex from the bind pose to the bone's current pose, expressed in the
// skin's space and not in the world. The base shift of 5 therefore has to cancel out of the
// palette while it stays in the world matrices.
TEST_F(ModelUpdateTest, ThePaletteCarriesEachUsedBoneFromItsBindPoseToWhereItIsNow) {
  for (const bool flat : {false, true}) {
    ModelNode* root = NewModel("root");
    ModelNode* skin = Node(root, "skin");
    ModelNode* hips = Node(root, "Bip01");
    ModelNode* arm = Moving(Node(hips, "Bip01 L", 0, 2, 0), 2);
    ModelNode* other = Node(hips, "Bip01 R", 0, -2, 0);
    // The arm turns a quarter about Z on its way to frame 10.
    FillTrack(&arm->m_anim->rotation, {{0, V(0, 0, 0, 1)}, {10, V(0, 0, 0.70710678f, 0.70710678f)}});
    BoneSet* set = MakeSkin(skin, "Bip01", {"Bip01", "Bip01 L", "Bip01 R"});
    SetupModelBones(root);
    // Clears the mark that says the bone is needed and plants a value in its palette entry; the
    // update must leave that entry alone.
    other->m_bone->useMark = 0;
    set->palette[2].m[0] = 42.0f;
    if (flat) FlattenModelTree(root, nullptr, 0, 0, 0);
    Mat44 base;
    MatTranslation(base, 5, 0, 0);
    UpdateModel(root, &base, nullptr, nullptr, 10.0f, nullptr, 0);
    // A vertex bound at the arm's origin follows the arm's origin, in the
    // skin's space.
    Vec4 v;
    Vec3Transform(v, {0, 2, 0, 0}, set->palette[1]);
    // At frame 10 the arm's origin is at x = 10, y = 2 below the base. In the world it is at x =
    // 15, and taking off the skin's 5 gives 10 again.
    EXPECT_TRUE(Near3(v, {10, 2, 0, 0}, 1e-4f)) << flat;
    Vec4 tip, moved;
    // A second point, one unit from the arm's origin, shows the rotation, which the origin alone
    // can't. Its bind position (1, 2, 0) is (1, 0, 0) in the arm's own space, so both routes must
    // end at the same place once the base shift is subtracted.
    Vec3Transform(tip, {1, 2, 0, 0}, set->palette[1]);
    Vec3Transform(moved, {1, 0, 0, 0}, arm->m_world);
    EXPECT_TRUE(Near3(tip, moved.Sub({5, 0, 0, 0}), 1e-4f)) << "and turns with it; flat " << flat;
    EXPECT_EQ(set->palette[2].m[0], 42.0f) << "a bone not in use keeps its entry";
  }
}

TEST_F(ModelUpdateTest, BillboardsFaceTheViewOnlyWhenThereIsOne) {
  ModelNode* root = NewModel("root");
  ModelNode* board = Node(root, "board", 1, 2, 3);
  board->m_attr |= kAttrBillboard;
  // The tilt gives the node an orientation of its own, so keeping it and replacing it lead to
  // different matrices.
  MatRotationX(board->m_local, 0.4f).SetTranslation({1, 2, 3, 0});
  UpdateModel(root, &identity_, nullptr, nullptr, 0.0f, nullptr, 0);
  EXPECT_TRUE(SameMatrix(board->m_world, board->m_local, 0.0f)) << "no view: the node's own orientation";
  Mat44 view;
  MatRotationZ(view, 0.9f);
  UpdateModel(root, &identity_, &view, nullptr, 0.0f, nullptr, 0);
  // Row r of the world matrix is compared with column r of the view. The transpose of a rotation
  // is its inverse, so the board's turn undoes that of the view.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(board->m_world.m[4 * r + c], view.m[4 * c + r], 1e-6f);
  EXPECT_TRUE(Near3(Position(board), {1, 2, 3, 0})) << "the position stays";
}

// An override normally acts in front of the node's local matrix, giving override, then local, then
// base. With kStateOverrideWorld set it becomes the world matrix as it is, and local and base play
// no part.
TEST_F(ModelUpdateTest, OverridesActFirstOrReplaceTheWorldMatrix) {
  ModelNode* root = NewModel("root");
  ModelNode* node = Node(root, "node", 1, 0, 0);
  Mat44 override;
  MatTranslation(override, 0, 3, 0);
  node->m_override = &override;
  Mat44 base;
  // The quarter turn makes the order visible: the override's shift of 3 along y is turned onto the
  // x axis if it acts before the base, but would stay on y if applied after it.
  MatRotationZ(base, 1.5707964f);
  UpdateModel(root, &base, nullptr, nullptr, 0.0f, nullptr, 0);
  Mat44 expected, local_world;
  node->m_local.Mul(local_world, base);
  override.Mul(expected, local_world);
  EXPECT_TRUE(SameMatrix(node->m_world, expected, 1e-6f));
  node->m_state |= kStateOverrideWorld;
  UpdateModel(root, &base, nullptr, nullptr, 0.0f, nullptr, 0);
  EXPECT_TRUE(SameMatrix(node->m_world, override, 0.0f));
  // The matrix is a local of this test, so the node drops its pointer before that goes out of
  // scope.
  node->m_override = nullptr;
}

// The flat walk gives a post-step to at most 32 swing joints per update. A joint beyond that is
// still solved and posed, but its particle stays where the solve put it.
TEST_F(ModelUpdateTest, ThirtyThreeSwingJointsGiveTheFirstThirtyTwoTheirPostStep) {
  ModelNode* root = NewModel("root");
  std::vector<ModelNode*> joints;
  for (int i = 0; i < 33; ++i) {
    char name[16];
    std::snprintf(name, sizeof(name), "joint%d", i);
    ModelNode* joint = Node(root, name, static_cast<float>(i), 0, 0);
    joint->m_attr |= kAttrChained;
    CreateIkRecord(joint);
    // The child provides the point the particle is pulled toward, two units above the joint.
    Node(joint, "tip", 0, 2, 0);
    joints.push_back(joint);
  }
  FlattenModelTree(root, nullptr, 0, 0, 0);
  UpdateModel(root, &identity_, nullptr, nullptr, 0.0f, nullptr, 0);
  // The first solve puts each particle at its joint; the post-step then
  // pulls it toward the tip and lets it fall.
  for (int i = 0; i < 33; ++i) {
    // The joints lie at y = 0. The pull covers 0.65 of the 2 units to the tip, about 1.3 before
    // gravity, so 0.5 leaves room for the fall. The 33rd must match its joint exactly.
    const Vec4 particle = joints[i]->m_ik->particle;
    if (i < 32)
      EXPECT_GT(particle.y, 0.5f) << i;
    else
      EXPECT_TRUE(Near3(particle, Position(joints[i]), 0.0f)) << "the 33rd is left alone";
  }
}

TEST_F(ModelUpdateTest, TheRecursiveWalkRunsThePostStepOnlyWithoutACollision) {
  ModelNode* root = NewModel("root");
  ModelNode* joint = Node(root, "joint");
  // Gravity is off, so only the pull acts on the particle and the height check can be tighter than
  // in the test above.
  joint->m_attr |= kAttrChained | kAttrSpringNoGravity;
  CreateIkRecord(joint);
  Node(joint, "tip", 0, 2, 0);
  UpdateModel(root, &identity_, nullptr, nullptr, 0.0f, nullptr, 0);
  EXPECT_GT(joint->m_ik->particle.y, 1.0f) << "pulled 0.65 of the way to the tip";
  ModelNode* ball = Node(NewModel("other"), "ball");
  CreateIkRecord(ball);
  // The collider belongs to another model that is never updated here, so its IK state and goal are
  // filled in by hand. State 1 is what an update leaves behind.
  ball->m_ik->state = 1;
  ball->m_ik->goal = {0, 1, 0, 0};
  // A radius of 10 around (0, 1, 0) takes in both the joint and its tip, so contact is certain.
  ball->m_bsphere.w = 10.0f;
  joint->m_ik->colliders[0] = ball;
  joint->m_ik->colliderCount = 1;
  UpdateModel(root, &identity_, nullptr, nullptr, 0.0f, nullptr, 0);
  // The close tolerance matters: a post-step after the push would draw the particle toward the tip
  // at y = 2 and away from 4.
  EXPECT_NEAR(joint->m_ik->particle.y, 4.0f, 1e-4f) << "pushed, and no post-step after it";
}

// The two walks combine a child's colours with its parent's by different rules, and both sets of
// results are fixed here. Each track has the same value at both of its keys, so the time used has
// no influence.
TEST_F(ModelUpdateTest, ColourTracksAndTheirInheritance) {
  ModelNode* root = NewModel("root");
  ModelNode* parent = Node(root, "parent");
  ModelNode* child = Node(parent, "child");
  parent->m_attr |= kAttrKeepUpdated;
  child->m_attr |= kAttrKeepUpdated;
  for (ModelNode* n : {parent, child}) CreateNodeAnim(n);
  NodeAnim* pa = parent->m_anim;
  NodeAnim* ca = child->m_anim;
  FillTrack(&pa->colourMul, {{0, V(0.5f, 0.5f, 0.5f, 1)}, {10, V(0.5f, 0.5f, 0.5f, 1)}});
  FillTrack(&pa->colourAdd, {{0, V(0.2f, 0.2f, 0.2f, 0)}, {10, V(0.2f, 0.2f, 0.2f, 0)}});
  FillTrack(&ca->colourMul, {{0, V(2, 0.5f, 0.5f, 1)}, {10, V(2, 0.5f, 0.5f, 1)}});
  FillTrack(&ca->colourAdd, {{0, V(0.1f, 0, 0, 0)}, {10, V(0.1f, 0, 0, 0)}});
  pa->colourMulOn = pa->colourAddOn = ca->colourMulOn = ca->colourAddOn = 1;
  // Inheritance is switched on at the parent: its flags decide whether its colours are passed
  // down, and the child sets none.
  pa->colourMulInherit = pa->colourAddInherit = 1;
  UpdateModel(root, &identity_, nullptr, nullptr, 1.0f, nullptr, 0);
  // The tree walk multiplies both by the parent's.
  EXPECT_TRUE(Near3(child->m_colmul, {1.0f, 0.25f, 0.25f, 0}));
  // The addend is multiplied too in this walk: 0.1 times 0.2 is 0.02, and the child's zeros stay
  // zero.
  EXPECT_TRUE(Near3(child->m_coladd, {0.02f, 0, 0, 0}));
  // From here on the same model has a list, so the same UpdateModel call takes the flat walk.
  FlattenModelTree(root, nullptr, 0, 0, 0);
  UpdateModel(root, &identity_, nullptr, nullptr, 1.0f, nullptr, 0);
  // The flat walk clamps the multiplier to 0..1 and adds the parent's addend.
  EXPECT_TRUE(Near3(child->m_colmul, {0.5f, 0.25f, 0.25f, 0}));
  // Here 0.1 plus 0.2 gives 0.3, and the child's zeros become 0.2. For the multiplier above, 2 is
  // first cut to 1 and then halved to 0.5.
  EXPECT_TRUE(Near3(child->m_coladd, {0.3f, 0.2f, 0.2f, 0}));
  child->m_iscamera = 1;
  UpdateModel(root, &identity_, nullptr, nullptr, 1.0f, nullptr, 0);
  // Without the clamp the full 2 is halved, which gives 1.
  EXPECT_EQ(child->m_colmul.x, 1.0f) << "a camera's multiplier is not clamped";
}

// UpdateModelColourTracks evaluates colours at a given time and leaves the matrices of the last
// full update in place. It follows the same time rules: the parent takes the time passed in, the
// child its own source.
TEST_F(ModelUpdateTest, TheColourTracksAloneMoveTheColoursButNoMatrix) {
  for (const bool flat : {false, true}) {
    SCOPED_TRACE(flat ? "flat" : "tree");
    ModelNode* root = NewModel("root");
    ModelNode* parent = Moving(Node(root, "parent"));
    ModelNode* child = Node(parent, "child");
    for (ModelNode* n : {parent, child}) n->m_attr |= kAttrKeepUpdated;
    CreateNodeAnim(child);
    NodeAnim* pa = parent->m_anim;
    NodeAnim* ca = child->m_anim;
    FillTrack(&pa->colourMul, {{0, V(0, 0, 0, 1)}, {10, V(1, 1, 1, 1)}});
    FillTrack(&ca->colourMul, {{0, V(1, 1, 1, 1)}, {10, V(1, 1, 1, 1)}});
    FillTrack(&ca->colourAdd, {{0, V(0, 0, 0, 0)}, {10, V(0.5f, 0, 0, 0)}});
    pa->colourMulOn = ca->colourMulOn = ca->colourAddOn = 1;
    pa->colourMulInherit = 1;
    float own = 10.0f;
    child->m_timesrc = &own;
    if (flat) FlattenModelTree(root, nullptr, 0, 0, 0);
    // A full update at time 0 first gives the parent a known matrix and a multiplier of 0, so a
    // later change can only come from the colour pass.
    UpdateModel(root, &identity_, nullptr, nullptr, 0.0f, nullptr, 0);
    const Mat44 before = parent->m_world;
    ASSERT_EQ(parent->m_colmul.x, 0.0f);

    EXPECT_EQ(UpdateModelColourTracks(root, 5.0f), flat ? 1 : 0);
    EXPECT_TRUE(SameMatrix(parent->m_world, before, 0.0f)) << "no pose";
    // Halfway along a track from 0 to 1 over ten frames, time 5 gives 0.5. The child's own
    // multiplier is 1 throughout, so it ends at the parent's 0.5.
    EXPECT_TRUE(Near3(parent->m_colmul, {0.5f, 0.5f, 0.5f, 0}));
    EXPECT_TRUE(Near3(child->m_coladd, {0.5f, 0, 0, 0})) << "the child's own time";
    EXPECT_TRUE(Near3(child->m_colmul, {0.5f, 0.5f, 0.5f, 0})) << "the parent's multiplier";
    // The pointer leads to a local of this loop pass and is cleared before that goes out of scope.
    child->m_timesrc = nullptr;
  }
  // A null root is accepted and reported as 0, the same value as for the tree walk.
  EXPECT_EQ(UpdateModelColourTracks(nullptr, 1.0f), 0);
}

// A motion controller in a node's plug slot turns the incoming time into a clip frame: time 5 in a
// clip starting at 40 becomes 45. If a hook is set, the tree walk calls it in place of the
// controller and the node keeps the plain time.
TEST_F(ModelUpdateTest, ControllersMapTheTimeAndTheHookTakesTheirPlace) {
  ModelNode* root = NewModel("root");
  ModelNode* node = Moving(Node(root, "node"));
  ModelNode* child = Moving(Node(node, "child"), 1);
  MotionControllerSpec spec;
  spec.flags = 0x1 | 0x2;
  spec.clips = {{.name = "ANI_RUN", .start = 40, .end = 60}};
  spec.queue = {0};
  const std::vector<uint8_t> block = WriteMotionController(spec);
  // Data and tag go under the same slot index, 6. The block is copied into memory from MemAlloc,
  // so it doesn't depend on the local vector.
  node->m_plugdata[6] = static_cast<uint8_t*>(MemAlloc(static_cast<uint32_t>(block.size()), "test"));
  std::memcpy(node->m_plugdata[6], block.data(), block.size());
  node->m_plugtag[6] = kMotionControllerTag;
  UpdateModel(root, &identity_, nullptr, nullptr, 5.0f, nullptr, 0);
  EXPECT_EQ(Position(node).x, 45.0f) << "the clip's frame";
  EXPECT_EQ(node->m_time, 45.0f) << "flag 0x2: the children follow the mapped time";
  // The child stands at its parent's 45 plus 45 of its own, because it is evaluated at the mapped
  // time and not at 5.
  EXPECT_EQ(Position(child).x, 90.0f);

  // Static because a lambda without captures can't reach an ordinary local. The separate reset
  // keeps the count right when the test is repeated within one process.
  static int calls = 0;
  calls = 0;
  gs_->controller_hook = [](ModelNode*, uint32_t tag, uint8_t*, const Mat44*, const Mat44*, void* aux, Mat44*,
                            uint8_t*) {
    EXPECT_EQ(tag, kMotionControllerTag);
    EXPECT_EQ(aux, reinterpret_cast<void*>(0x1234));
    ++calls;
    return 0;
  };
  // 0x1234 is only a marker to show that the argument reaches the hook unchanged; it is compared
  // there and never dereferenced.
  UpdateModel(root, &identity_, nullptr, reinterpret_cast<void*>(0x1234), 5.0f, nullptr, 0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Position(node).x, 5.0f) << "the hook, not the controller";
  FlattenModelTree(root, nullptr, 0, 0, 0);
  UpdateModel(root, &identity_, nullptr, nullptr, 5.0f, nullptr, 0);
  EXPECT_EQ(calls, 1) << "the flat walk skips the slot while a hook is set";
  gs_->controller_hook = nullptr;
}

// ---- visibility cells ----

class VisibilityTest : public ModelUpdateTest {
protected:
  // Gives a fresh root a block of visibility cells, copied into memory from MemAlloc because the
  // vector is gone when this returns.
  ModelNode* MapWith(const std::vector<CdlCellSpec>& cells) {
    ModelNode* root = NewModel("map");
    const ByteVector body = CdlBody(cells);
    root->m_cdl = static_cast<uint8_t*>(MemAlloc(static_cast<uint32_t>(body.size()), "CDL"));
    std::memcpy(root->m_cdl, body.data(), body.size());
    return root;
  }
  // Lists the indices whose flag is not zero in rising order, so a test can compare the whole set
  // at once.
  std::vector<int> Visible() const {
    std::vector<int> out;
    for (int i = 0; i < 64; ++i)
      if (gs_->visibility[i] != 0) out.push_back(i);
    return out;
  }
};

// A cell counts when the camera is inside its box, faces included, and then its linked indices are
// marked. Indices 7 and 9 are marked although the block describes no such cells. Cell 5 has the
// same box as cell 2 but no links, so it adds nothing.
TEST_F(VisibilityTest, TheCellsHoldingTheCameraAndTheirLinksAreVisible) {
  ModelNode* map = MapWith({{.index = 2, .linked = {2, 7, 9}, .boxMin = {0, 0, 0}, .boxMax = {10, 10, 10}},
                            {.index = 3, .linked = {3}, .boxMin = {20, 0, 0}, .boxMax = {30, 10, 10}},
                            {.index = 5, .linked = {}, .boxMin = {0, 0, 0}, .boxMax = {10, 10, 10}}});
  EXPECT_EQ(TestVisibilityCells(NewModel("plain")), 0) << "no cell block";
  // All flags start as set, so any the call failed to clear would show up in the list.
  std::memset(gs_->visibility, 1, 64);
  gs_->camera_point = {10, 5, 0, 0};  // on two faces of cell 2's box
  EXPECT_EQ(TestVisibilityCells(map), 1);
  EXPECT_EQ(Visible(), (std::vector<int>{2, 7, 9})) << "a cell with a count of 0 never counts";
  gs_->alt_camera_point = {25, 5, 5, 0};
  gs_->alt_view = 1;
  TestVisibilityCells(map);
  EXPECT_EQ(Visible(), (std::vector<int>{3})) << "the alternate point while the alternate view is on";
  // Just 0.001 outside the face at x = 10 and short of the next box at 20: no cell holds the
  // point, and the earlier flags must be gone.
  gs_->alt_camera_point = {10.001f, 5, 5, 0};
  TestVisibilityCells(map);
  EXPECT_EQ(Visible(), (std::vector<int>{}));
}

TEST_F(VisibilityTest, LinksPastTheCellsOrPastTheCellAreNotFollowed) {
  // Cell 0 claims 200 links: only its 63 bytes are links, so cell 1's count
  // byte (5) is not taken for one; indices 64 and above name no cell.
  std::vector<uint8_t> links(63, 64);
  links[0] = 0;
  links[1] = 255;
  links[62] = 63;
  ModelNode* map = MapWith({{.index = 0, .linked = links, .boxMax = {1, 1, 1}, .count = 200},
                            {.index = 1, .linked = {1, 2, 3, 4, 6}, .boxMin = {5, 5, 5}, .boxMax = {6, 6, 6}}});
  // Lies in cell 0 only, so index 5 could appear only if the link loop ran on into cell 1's data.
  gs_->camera_point = {0.5f, 0.5f, 0.5f, 0};
  EXPECT_EQ(TestVisibilityCells(map), 1);
  EXPECT_EQ(Visible(), (std::vector<int>{0, 63}));
}

// ---- the two walks agree ----

// A generated model: plain animated groups and skins with their skeletons
// (beside the skin or below it), bones key-animated, some stretched to the
// model's own bone length, some nodes with baked matrices.
class GeneratedModel {
public:
  // Draws everything from the seeded generator, so two calls with the same seed build the same
  // tree. Each group becomes either a chain of plain nodes or a skin with a skeleton.
  // SetupModelBones runs once at the end, when all skins and bones are in place.
  GeneratedModel(ModelNode* root, uint32_t seed) : root_(root), rng_(seed) {
    const int groups = Int(2, 4);
    for (int g = 0; g < groups; ++g) {
      ModelNode* group = Plain(root_, "group" + std::to_string(g));
      // About one group in three gets no skin, only a chain one to four nodes deep.
      if (Int(0, 2) == 0) {
        ModelNode* at = group;
        for (int d = Int(1, 4); d > 0; --d) at = Plain(at, "part" + std::to_string(g) + "_" + std::to_string(d));
        continue;
      }
      ModelNode* skin = Plain(group, "skin" + std::to_string(g));
      const std::string bip = "Bip" + std::to_string(g);
      std::vector<ModelNode*> bones = {Bone(Int(0, 1) == 0 ? group : skin, bip)};
      std::vector<std::string> names = {bip};
      for (int b = Int(3, 8); b > 0; --b) {
        names.push_back(bip + "_" + std::to_string(b));
        // The new bone hangs from any bone made earlier, so skeletons branch at random but a
        // parent always exists before its child.
        bones.push_back(Bone(bones[Int(0, static_cast<int>(bones.size()) - 1)], names.back()));
      }
      auto* set = static_cast<BoneSet*>(MemAlloc(sizeof(BoneSet), "bone"));
      InitBoneSet(set);
      BoneCreate(set, static_cast<int>(names.size()));
      CopyCut(set->ownerName, bip.c_str());
      for (size_t i = 0; i < names.size(); ++i) {
        CopyCut(set->boneName[i], kBoneNameBytes, names[i].c_str());
        CopyCut(set->skelName[i], kBoneNameBytes, names[i].c_str());
      }
      set->boneCount = static_cast<int16_t>(names.size());
      skin->m_bone = set;
    }
    SetupModelBones(root_);
  }

private:
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  float Real(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
  // Braces evaluate their entries from left to right, so the three draws are used in a fixed
  // order.
  Vec4 Point() { return {Real(-3, 3), Real(-3, 3), Real(-3, 3), 0}; }
  // w is drawn from 1 to 3, so the length is at least 1 and normalizing never divides by something
  // near zero.
  Vec4 Turn() {
    Quat q = {Real(-1, 1), Real(-1, 1), Real(-1, 1), Real(-1, 1) + 2.0f};
    q.Normalize();
    return {q.x, q.y, q.z, q.w};
  }

  // Tracks end at frame 12, so the test can also ask for times past the last key. The blend starts
  // from the pose at frame 3 and leads to frame 8 over a length of 4, which gives negative times
  // something to work on.
  void Animate(ModelNode* node) {
    CreateNodeAnim(node);
    node->m_attr |= kAttrKeyAnimated;
    const Vec4 a = Point(), b = Point(), c = Point();
    FillTrack(&node->m_anim->translation, {{0, a}, {5, b}, {12, c}});
    FillTrack(&node->m_anim->rotation, {{0, Turn(), 0}, {6, Turn(), 0}, {12, Turn(), 0}});
    EvalNodeAnimPose(node->m_anim, 3.0f, &node->m_blendstate);
    node->m_blendarg = 8;
    node->m_blendsel = 4;
  }
  void Bake(ModelNode* node) {
    const int frames = Int(1, 6);
    node->m_animat = static_cast<Mat44*>(MemAlloc(static_cast<uint32_t>(frames * sizeof(Mat44)), "test"));
    for (int i = 0; i < frames; ++i) {
      // Sine and cosine of the same angle make a unit quaternion; frame i is turned about Z by 0.2
      // times i radians.
      node->m_animat[i].FromQuat({0, 0, std::sin(0.1f * i), std::cos(0.1f * i)});
      node->m_animat[i].SetTranslation(Point());
    }
    node->m_numanimat = static_cast<int16_t>(frames);
    node->m_motion = static_cast<int32_t*>(MemAlloc(4, "motion"));
    *node->m_motion = -1;
  }
  // Makes a node that is key-animated, baked or still, with equal chances. The local translation
  // is drawn first in all three cases, so a still node has an offset too.
  ModelNode* Plain(ModelNode* parent, const std::string& name) {
    ModelNode* node = AddModelNode(parent, name.c_str(), -1);
    node->m_attr |= kAttrKeepUpdated;
    node->m_local.SetTranslation(Point());
    switch (Int(0, 2)) {
      case 0: Animate(node); break;
      case 1: Bake(node); break;
      default: break;
    }
    return node;
  }
  ModelNode* Bone(ModelNode* parent, const std::string& name) {
    ModelNode* node = AddModelNode(parent, name.c_str(), -1);
    node->m_local.SetTranslation(Point());
    Animate(node);
    // The model's own rest length is the reference: the animation's bone
    // is stretched to it.
    if (Int(0, 2) == 0) node->m_state |= kStateBoneScaleSource;
    return node;
  }

  ModelNode* root_;
  std::mt19937 rng_;
};

// Visits a node before its children, in child order, so equal trees give lists in which the same
// index means the same node.
void CollectNodes(ModelNode* node, std::vector<ModelNode*>& out) {
  out.push_back(node);
  for (int i = 0; i < node->m_numchild; ++i) CollectNodes(node->m_child[i], out);
}

// Two equal models are updated at the same times, one through its list and one through its tree,
// and must agree in every world matrix and palette entry. The small tolerance allows for rounding
// where the walks compute in a different order.
TEST_F(ModelUpdateTest, TheFlatAndTheRecursiveWalkAgreeOverGeneratedSkinnedModels) {
  for (uint32_t seed = 1; seed <= 24; ++seed) {
    ModelNode* flat = NewModel("flat");
    ModelNode* tree = NewModel("tree");
    // The constructor does all the building; the object itself is thrown away and the nodes stay
    // with the root.
    GeneratedModel{flat, seed};
    GeneratedModel{tree, seed};
    FlattenModelTree(flat, nullptr, 0, 0, 0);
    std::vector<ModelNode*> a, b;
    CollectNodes(flat, a);
    CollectNodes(tree, b);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(flat->m_numanimnode, static_cast<int32_t>(a.size())) << "every node is in the update list";
    Mat44 base;
    MatRotationX(base, 0.3f + 0.1f * static_cast<float>(seed)).SetTranslation({1, -2, 3, 0});
    // The times cover the first key, the space between keys, a point past the last key at 12, and
    // -2, which is blend frame 1.
    for (const float t : {0.0f, 4.5f, 11.0f, 30.0f, -2.0f}) {
      EXPECT_EQ(UpdateModel(flat, &base, nullptr, nullptr, t, nullptr, 0), 1);
      EXPECT_EQ(UpdateModel(tree, &base, nullptr, nullptr, t, nullptr, 0), 0);
      int compared = 0;
      for (size_t i = 0; i < a.size(); ++i) {
        bool listed = false;
        // Looks the node up by pointer, since the list's order need not be that of CollectNodes.
        for (int k = 0; k < flat->m_numanimnode; ++k) listed = listed || flat->m_animnodes[k] == a[i];
        if (!listed) continue;
        ASSERT_TRUE(SameMatrix(a[i]->m_world, b[i]->m_world, 2e-4f)) << "seed " << seed << " t " << t << " " << a[i]->m_name;
        ++compared;
        const BoneSet* sa = AsBoneSet(a[i]->m_bone);
        // Nodes without a skin have no palette to compare.
        if (sa == nullptr) continue;
        const BoneSet* sb = AsBoneSet(b[i]->m_bone);
        for (int p = 0; p < sa->boneCount; ++p)
          ASSERT_TRUE(SameMatrix(sa->palette[p], sb->palette[p], 2e-4f)) << "seed " << seed << " palette " << p;
      }
      // Guards the loop itself: had nodes been passed over as not listed, the matrix checks alone
      // would still succeed.
      EXPECT_EQ(compared, flat->m_numanimnode);
    }
  }
}

}  // namespace
