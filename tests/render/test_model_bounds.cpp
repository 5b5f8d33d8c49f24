// Growing a model's bounding boxes for culling: every node's box and every
// part box of each node's mesh, 39 units on each side, within the model
// given only.
#include <gtest/gtest.h>

#include "render/model_bounds.h"
#include "tests/support/model_draw_fixture.h"

namespace {

class ModelBoundsTest : public ModelDrawTest {};

MeshPackSpec PackInBox(std::array<float, 3> lo, std::array<float, 3> hi) {
  MeshPackSpec pack = TriangleMeshPack();
  pack.boxMin = lo;
  pack.boxMax = hi;
  return pack;
}

void SetBox(ModelNode* node, Vec4 lo, Vec4 hi) {
  node->m_bbox[0] = lo;
  node->m_bbox[1] = hi;
}

void ExpectBox(const ModelNode* node, Vec4 lo, Vec4 hi) {
  SCOPED_TRACE(node->m_name);
  EXPECT_EQ(node->m_bbox[0].x, lo.x);
  EXPECT_EQ(node->m_bbox[0].y, lo.y);
  EXPECT_EQ(node->m_bbox[0].z, lo.z);
  EXPECT_EQ(node->m_bbox[0].w, lo.w);
  EXPECT_EQ(node->m_bbox[1].x, hi.x);
  EXPECT_EQ(node->m_bbox[1].y, hi.y);
  EXPECT_EQ(node->m_bbox[1].z, hi.z);
  EXPECT_EQ(node->m_bbox[1].w, hi.w);
}

TEST_F(ModelBoundsTest, EveryNodeAndMeshPartBoxGrowsBy39OnEachSide) {
  ModelNode* root = NewModel("root");
  ModelNode* body = Add(root, "body");
  ModelNode* hand = Add(body, "hand");
  ModelNode* other = Add(root, "other");
  CpMCObj* mesh = GiveMesh(hand, 0.0f, {PackInBox({-1, -2, -3}, {1, 2, 3}), PackInBox({0, 0, 0}, {10, 20, 30})});
  SetBox(root, {-1, -1, -1, 1}, {1, 1, 1, 1});
  SetBox(body, {0, 0, 0, 1}, {0, 0, 0, 1});
  // The fourth components carry other values (a square box's radius).
  SetBox(hand, {5, 6, 7, 2.5f}, {8, 9, 10, 0});
  // A box never given stays empty: its minimum stays above its maximum.
  SetBox(other, {999999, 999999, 999999, 1}, {-999999, -999999, -999999, 1});

  InflateModelBounds(body);
  ExpectBox(root, {-1, -1, -1, 1}, {1, 1, 1, 1});  // above the model given
  ExpectBox(body, {-39, -39, -39, 1}, {39, 39, 39, 1});
  ExpectBox(hand, {-34, -33, -32, 2.5f}, {47, 48, 49, 0});
  ExpectBox(other, {999999, 999999, 999999, 1}, {-999999, -999999, -999999, 1});
  ASSERT_EQ(mesh->partCount, 2);
  const float expected[2][6] = {{-40, -41, -42, 40, 41, 42}, {-39, -39, -39, 49, 59, 69}};
  for (int p = 0; p < 2; ++p)
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(testing::Message() << "part " << p << " axis " << k);
      EXPECT_EQ(mesh->corners[p].min[k], expected[p][k]);
      EXPECT_EQ(mesh->corners[p].max[k], expected[p][3 + k]);
    }

  // From the root the whole tree grows: a second call grows again.
  InflateModelBounds(root);
  ExpectBox(root, {-40, -40, -40, 1}, {40, 40, 40, 1});
  ExpectBox(hand, {-73, -72, -71, 2.5f}, {86, 87, 88, 0});
  ExpectBox(other, {999960, 999960, 999960, 1}, {-999960, -999960, -999960, 1});
  EXPECT_EQ(mesh->corners[1].max[2], 108.0f);
  InflateModelBounds(nullptr);
}

}  // namespace
