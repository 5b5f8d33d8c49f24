/*
 * Checks how a node's animation becomes a matrix and how one pose is blended into another. A
 * matrix comes from the tracks, the constants or the override tracks of a NodeAnim. For a blend,
 * SetNodeMotion stores the start pose, target frame and length on the node, and
 * EvalNodeBlendMatrix works out the matrix from them; nodes with baked matrices get their blend
 * written out into m_fixmat instead. The remaining tests cover the two-key BlendTrack and the use
 * counts of shared animations.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "core/math/matrix.h"
#include "model/shared_tables.h"
#include "tests/model/model_fixture.h"
#include "tests/model/track_builder.h"

namespace {

using NodeAnimTest = ModelTest;

Quat TurnZ(float radians) {
  // Goes through the matrix so that the quaternion turns the same way as MatRotationZ.
  Mat44 m;
  MatRotationZ(m, radians);
  Quat q;
  QuatFromMat(q, m, -1);
  return q;
}

// An animation whose pose is the same at every frame.
void ConstantPose(NodeAnim* anim, const Vec4& translation, const Quat& rotation, const Vec4& scale) {
  // Has to come first: a caller passes an uninitialised struct, and the constants and channel bits
  // are set on top of the cleared state.
  InitNodeAnim(anim);
  anim->constTranslation = translation;
  anim->constRotation = rotation;
  anim->constScale = scale;
  anim->channels = 0x7;
}

void ExpectMatrixNear(const Mat44& got, const Mat44& expected, float tolerance, const char* what) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got.m[i], expected.m[i], tolerance) << what << " element " << i;
}

ModelNode* KeyAnimated(ModelNode* node) {
  CreateNodeAnim(node);
  // SetNodeMotion skips a node without this flag and without baked matrices, so an animation alone
  // is not enough for the blend tests.
  node->m_attr |= kAttrKeyAnimated;
  return node;
}

}  // namespace

TEST_F(NodeAnimTest, MatrixFromTracksConstantsAndOverrides) {
  NodeAnim anim{};
  InitNodeAnim(&anim);
  Mat44 m;
  EvalNodeAnimMatrix(&anim, &m, 3.0f);
  Mat44 identity;
  identity.SetIdentity();
  ExpectMatrixNear(m, identity, 0.0f, "empty tracks");

  // Scale keys all within 0.99..1.01 leave the matrix unscaled.
  FillTrack(&anim.scale, {{0, V(1.005f, 0.995f, 1.0f)}, {10, V(1.009f, 0.991f, 1.0f)}});
  FillTrack(&anim.translation, {{0, V(0, 0, 0)}, {10, V(10, 20, 30)}});
  FillTrack(&anim.rotation, {{0, V(0, 0, 0, 1)}, {10, V(0, 0, 0.70710678f, 0.70710678f)}});
  EvalNodeAnimMatrix(&anim, &m, 10.0f);
  Mat44 expected;
  MatRotationZ(expected, 1.5707964f);
  expected.m[12] = 10;
  expected.m[13] = 20;
  expected.m[14] = 30;
  ExpectMatrixNear(m, expected, 1e-6f, "near-unit scale");

  FreeRecord20(&anim.scale);
  FillTrack(&anim.scale, {{0, V(2, 3, 4)}});
  EvalNodeAnimMatrix(&anim, &m, 10.0f);
  EXPECT_NEAR(m.m[1], -2.0f, 1e-6f) << "row 0 times 2";
  EXPECT_NEAR(m.m[4], 3.0f, 1e-6f) << "row 1 times 3";
  EXPECT_NEAR(m.m[10], 4.0f, 1e-6f);

  anim.channels = 0x8;  // the scale is ignored
  EvalNodeAnimMatrix(&anim, &m, 10.0f);
  EXPECT_NEAR(m.m[4], 1.0f, 1e-6f);

  // Constants by channel bits; the override tracks before them.
  anim.channels = 0x1 | 0x2 | 0x4;
  // Three bits choose a constant in place of a track. The tracks filled above are still there, so
  // the result also shows that they are passed over.
  anim.constTranslation = V(7, 8, 9);
  anim.constRotation = {0, 0, 0, 1};
  anim.constScale = V(1, 1, 1);
  EvalNodeAnimMatrix(&anim, &m, 10.0f);
  identity.m[12] = 7;
  identity.m[13] = 8;
  identity.m[14] = 9;
  ExpectMatrixNear(m, identity, 1e-6f, "constants");
  // Override tracks win although the constant bits are still set. They point at the animation's
  // own tracks, so the matrix is the earlier expected one again.
  anim.translationTrack = &anim.translation;
  anim.rotationTrack = &anim.rotation;
  EvalNodeAnimMatrix(&anim, &m, 10.0f);
  ExpectMatrixNear(m, expected, 1e-6f, "override tracks");

  // Plain rotation keys are a quaternion as they stand, whatever the kind.
  anim.translationTrack = anim.rotationTrack = nullptr;
  anim.channels = 0x1 | 0x4;
  // With bits 0x1 and 0x4 just the rotation comes from its track. Kind 1 reads a key as Euler
  // degrees, and 0.707 degrees leaves m[0] at about 0.99992, within the tolerance; plainRotation
  // makes the same key a quaternion.
  anim.rotation.kind = 1;
  anim.plainRotation = 1;
  EvalNodeAnimMatrix(&anim, &m, 10.0f);
  EXPECT_NEAR(m.m[1], -1.0f, 1e-6f) << "a quarter turn, not 0.7 degrees";
  anim.plainRotation = 0;
  EvalNodeAnimMatrix(&anim, &m, 10.0f);
  EXPECT_NEAR(m.m[0], 1.0f, 1e-4f) << "as Euler degrees the turn is tiny";
  // Frees the keys of this local animation, which belongs to no node and so is not released with
  // one.
  ClearNodeAnim(&anim);
}

TEST_F(NodeAnimTest, BlendWeightsFollowTheClampedSpline) {
  struct Case {
    int length;
    float k;
    float weight;
  };
  // The weight is s + s*s/2 - s*s*s/2 with s = k / (length - 1), limited to 0..1. Halfway that is
  // 0.5 + 0.125 - 0.0625 = 0.5625. A length of 1 would divide by 0 and counts as finished, weight
  // 1.
  const Case cases[] = {
      {11, 5.0f, 0.5625f}, {11, 0.0f, 0.0f}, {11, 10.0f, 1.0f}, {11, 12.0f, 1.0f}, {11, -1.0f, 0.0f},
      {3, 1.0f, 0.5625f},  {1, 0.0f, 1.0f},  {2, 0.0f, 0.0f},   {2, 1.0f, 1.0f},   {11, 2.5f, 0.25f + 0.03125f - 0.0078125f},
  };
  NodeAnim anim;
  ConstantPose(&anim, V(100, -100, 0, 1), TurnZ(1.5707964f), V(3, 3, 3, 1));
  for (const Case& c : cases) {
    // EvalBlendPose takes the start pose from this struct and writes the result over it, so each
    // case needs a fresh one.
    Pose pose{V(0, 0, 0, 1), {0, 0, 0, 1}, V(1, 1, 1, 1)};
    EvalBlendPose(&anim, 4, c.k, c.length, &pose);
    EXPECT_FLOAT_EQ(pose.translation.x, 100.0f * c.weight) << c.length << " at " << c.k;
    EXPECT_FLOAT_EQ(pose.translation.y, -100.0f * c.weight) << c.length << " at " << c.k;
    EXPECT_FLOAT_EQ(pose.scale.z, 1.0f + 2.0f * c.weight) << c.length << " at " << c.k;
  }

  // The rotation is a slerp at s = k / (length - 1), not the spline.
  Pose pose{V(0, 0, 0, 1), {0, 0, 0, 1}, V(1, 1, 1, 1)};
  const Pose start = pose;
  EvalBlendPose(&anim, 4, 5.0f, 11, &pose);
  const Quat eighth = TurnZ(0.7853982f);
  EXPECT_NEAR(pose.rotation.z, eighth.z, 1e-6f);
  EXPECT_NEAR(pose.rotation.w, eighth.w, 1e-6f);

  Mat44 m;
  EvalNodeBlendMatrix(&anim, &m, 4, 5, 11, &start);
  EXPECT_FLOAT_EQ(m.m[12], 56.25f);
  // The scale halfway is 1 + 2 * 0.5625 = 2.125, times the cosine of 45 degrees.
  EXPECT_NEAR(m.m[0], 2.125f * 0.70710678f, 1e-5f) << "rotation with the blended scale";
}

TEST_F(NodeAnimTest, ABlendRestartedDuringABlendStartsFromItsCurrentPose) {
  ModelNode* node = KeyAnimated(NewModel("node"));
  FillTrack(&node->m_anim->translation, {{0, V(0)}, {10, V(100)}, {20, V(300)}});
  // A start of 0 or more is a frame of the animation, here x = 0. A negative one, as in the next
  // call, counts frames into the blend that is running.
  EXPECT_EQ(SetNodeMotion(node, 0, 10, 11, nullptr), 1);
  EXPECT_EQ(node->m_blendstate.translation.x, 0.0f);
  EXPECT_EQ(node->m_blendarg, 10);
  EXPECT_EQ(node->m_blendsel, 11);

  // Four frames in (time -4) a new blend starts toward frame 20: it takes
  // the old blend's pose a quarter frame earlier, s = 3.75 / 10.
  EXPECT_EQ(SetNodeMotion(node, -4, 20, 5, nullptr), 1);
  // The weight at 0.375 is 0.375 + 0.0703 - 0.0264 = 0.4189, of the way from 0 to 100.
  EXPECT_FLOAT_EQ(node->m_blendstate.translation.x, 41.89453125f);
  EXPECT_EQ(node->m_blendarg, 20);
  EXPECT_EQ(node->m_blendsel, 5);
  Mat44 m;
  EvalNodeBlendMatrix(node->m_anim, &m, node->m_blendarg, 0, node->m_blendsel, &node->m_blendstate);
  EXPECT_FLOAT_EQ(m.m[12], 41.89453125f) << "no jump at the restart";
  EvalNodeBlendMatrix(node->m_anim, &m, node->m_blendarg, 4, node->m_blendsel, &node->m_blendstate);
  EXPECT_FLOAT_EQ(m.m[12], 300.0f);
}

TEST_F(NodeAnimTest, BakedBlendsFillAtMostSixteenFixedMatrices) {
  ModelNode* node = NewModel("baked");
  node->m_animat = static_cast<Mat44*>(MemAlloc(3 * sizeof(Mat44), "tmp[i]->m_animat"));
  node->m_numanimat = 3;
  MatRotationZ(node->m_animat[0], 0.0f);
  MatRotationZ(node->m_animat[1], 1.0f);
  MatRotationZ(node->m_animat[2], 2.0f);
  node->m_animat[2].m[12] = 5.0f;
  node->m_motion = static_cast<int32_t*>(MemAlloc(4, "motion"));
  *node->m_motion = -1;  // unshared: freed with the node

  // A blend of 20 frames still gets 16 matrices of 64 bytes. Matrix n is turned by 2 * n / 19, so
  // the last one stands short of the target.
  EXPECT_EQ(SetNodeMotion(node, 0, 2, 20, nullptr), 1);
  ASSERT_NE(node->m_fixmat, nullptr);
  EXPECT_EQ(MemBlockBytes(node->m_fixmat), 1024u);
  Mat44 expected;
  MatRotationZ(expected, 0.0f);
  expected.m[12] = 5.0f;  // the target's translation throughout
  ExpectMatrixNear(node->m_fixmat[0], expected, 1e-6f, "frame 0");
  // Frame 15 of 20 is still on the way: the update holds it for the rest.
  MatRotationZ(expected, 2.0f * 15.0f / 19.0f);
  expected.m[12] = 5.0f;
  ExpectMatrixNear(node->m_fixmat[15], expected, 1e-5f, "frame 15");

  // A restart from any blend frame past the 16th starts from the 16th.
  const Mat44 held = node->m_fixmat[15];
  // Both must end at index 15. INT_MIN has no positive counterpart in int, so negating it before
  // limiting it would overflow.
  for (int from : {-40, INT_MIN}) {
    node->m_fixmat[15] = held;
    EXPECT_EQ(SetNodeMotion(node, from, 1, 4, nullptr), 1);
    Mat44 start = held;
    start.m[12] = 0.0f;  // the new target's translation
    ExpectMatrixNear(node->m_fixmat[0], start, 1e-5f, "restart");
    ExpectMatrixNear(node->m_fixmat[3], node->m_animat[1], 1e-5f, "new target");
  }

  // Frames outside the baked matrices change nothing.
  const Mat44 before = node->m_fixmat[0];
  // Matrices 0 to 2 exist. In the last pair the start is a valid blend frame, so the target 3
  // alone has to stop the call.
  for (auto [from, to] : {std::pair{3, 1}, {0, 3}, {0, -1}, {-2, 3}}) {
    SetNodeMotion(node, from, to, 4, nullptr);
    ExpectMatrixNear(node->m_fixmat[0], before, 0.0f, "out of range");
  }
}

TEST_F(NodeAnimTest, SetNodeMotionStopsOnlyAtTheTop) {
  ModelNode* root = KeyAnimated(NewModel("root"));
  ModelNode* child = KeyAnimated(Add(root, "child"));
  ModelNode* grandchild = KeyAnimated(Add(child, "grandchild"));
  EXPECT_EQ(SetNodeMotion(nullptr, 0, 7, 3, nullptr), 0);
  // Given as the starting node itself, the stop node ends the call before the children are
  // reached.
  EXPECT_EQ(SetNodeMotion(root, 0, 7, 3, root), 0);
  EXPECT_EQ(root->m_blendarg, 0);
  EXPECT_EQ(child->m_blendarg, 0);

  EXPECT_EQ(SetNodeMotion(root, 0, 7, 3, child), 1);
  EXPECT_EQ(root->m_blendarg, 7);
  EXPECT_EQ(child->m_blendarg, 7) << "children are called without a stop node";
  EXPECT_EQ(grandchild->m_blendsel, 3);

  child->m_attr &= ~kAttrKeyAnimated;  // not key-animated: left alone
  // The walk goes on below a skipped node, so the grandchild still gets frame 9.
  SetNodeMotion(root, 0, 9, 2, nullptr);
  EXPECT_EQ(child->m_blendarg, 7);
  EXPECT_EQ(grandchild->m_blendarg, 9);
}

TEST_F(NodeAnimTest, BlendTrackKeysAndModes) {
  BlendTrack track;
  EXPECT_EQ(InsertKey(&track, 10, 1, 0, 0, 0), 0);
  EXPECT_EQ(InsertKey(&track, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(InsertKey(&track, 5, 9, 9, 9, 9), -1) << "two keys at most";
  AppendKey(&track, 20, 9, 9, 9, 9, 0);
  ASSERT_EQ(track.count, 2);
  EXPECT_EQ(track.frame[0], 0);
  EXPECT_EQ(track.frame[1], 10);

  struct Case {
    uint8_t mode;
    float t;
    float x;
    int code;
  };
  // The later key's mode shapes the stretch before it: 0x4 is linear, 0x10 holds the first value
  // and 0 follows the pose blend's spline. The code is 1 between the keys, 2 at the last key and 3
  // outside, where the end value is held.
  const Case cases[] = {{0x4, 2.5f, 0.25f, 1}, {0x10, 7.0f, 0.0f, 1}, {0x0, 5.0f, 0.5625f, 1},
                        {0x4, 10.0f, 1.0f, 2}, {0x4, 11.0f, 1.0f, 3}, {0x4, -1.0f, 0.0f, 3}};
  for (const Case& c : cases) {
    track.mode[1] = c.mode;
    float x = -1;
    EXPECT_EQ(EvalBlendTrack(&track, c.t, &x, nullptr, nullptr, nullptr, false), c.code) << c.t;
    EXPECT_FLOAT_EQ(x, c.x) << "mode " << int(c.mode) << " at " << c.t;
  }
  float x = -1;
  track.mode[1] = 0x4;
  EXPECT_EQ(EvalBlendTrackAtFrame(&track, 3, &x, nullptr, nullptr, nullptr, false), 1);
  EXPECT_FLOAT_EQ(x, 0.3f);

  ResetBlendTrack(&track);
  EXPECT_EQ(track.count, 0);
  AppendKey(&track, 4, 2, 0, 0, 0, 0);
  EXPECT_EQ(EvalBlendTrack(&track, 9.0f, &x, nullptr, nullptr, nullptr, false), 3);
  EXPECT_EQ(x, 2.0f) << "one key holds everywhere";
}

TEST_F(NodeAnimTest, SharedAnimationsAreFreedWithTheirLastUser) {
  ModelNode* first = NewModel("first", "mdl");
  ModelNode* second = NewModel("second", "mdl");
  ModelNode* a = KeyAnimated(Add(first, "arm"));
  ModelNode* b = Add(second, "arm");
  EXPECT_EQ(a->m_anim->sharedIndex, -1);
  FillTrack(&a->m_anim->rotation, {{0, V(0, 0, 0, 1)}, {5, V(0, 0, 1, 0)}});
  NodeAnim* anim = a->m_anim;
  EXPECT_EQ(CreateNodeAnim(a), 1);
  EXPECT_EQ(a->m_anim, anim) << "an animation already there is kept";

  int free = -2;
  ASSERT_EQ(FindSharedAnim("mdl", "arm", &free, 0), -1);
  // Entry and animation are linked both ways before AddRefSharedAnim, which is given just the
  // animation and has to reach the entry through sharedIndex.
  anim->sharedIndex = free;
  SharedAnimAt(free)->anim = anim;
  EXPECT_EQ(AddRefSharedAnim(anim), 1);
  ASSERT_EQ(FindSharedAnim("mdl", "arm", &free, 0), 0);
  b->m_anim = SharedAnimAt(0)->anim;
  EXPECT_EQ(AddRefSharedAnim(b->m_anim), 2);

  ReleaseModel(first, 0);  // drops a's reference
  EXPECT_EQ(SharedAnimAt(0)->useCount, 1);
  EXPECT_EQ(b->m_anim->rotation.count, 2) << "the second user still animates";
  DropNodeAnim(b);
  EXPECT_EQ(b->m_anim, nullptr);
  EXPECT_EQ(SharedAnimAt(0)->key[0], '\0');
  // The unshared animation of a node goes with it; the fixture's arena check
  // sees every track and animation back.
  FillTrack(&KeyAnimated(b)->m_anim->scale, {{0, V(1)}});
}
