/*
 * Checks segment, sphere and capsule queries against collision models whose triangles are stored
 * as packs or as a tree. A test writes a model file in memory, loads it with the real reader, sets
 * the world matrices by hand and flattens the tree, after which the queries can find its nodes.
 * Queries take world positions and a node mask, and report a hit point, a distance or the class of
 * the node. Chosen edge cases and random queries are run on both storage forms, which must give
 * the same answers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "model/col_tree.h"
#include "model/hit_test.h"
#include "model/model_load.h"
#include "tests/model/model_file_fixture.h"

namespace {

// A collision model of one node "CAground" holding the triangles as packs,
// or as a collision tree, flattened and placed at `at`.
class HitTest : public ModelFileTest {
protected:
  ModelNode* Place(const std::vector<SoupTriangle>& triangles, bool tree, Vec4 at = {}, uint32_t pass = 0,
                   const char* name = "CAground") {
    It3Writer w;
    w.Chunk("INFO", InfoBody({.name = name, .attr = kAttrCollisionGeometry, .pass = pass}));
    if (tree)
      w.Chunk("BBOX", TriangleBoundsBody(triangles)).Chunk("ATRE", TriangleTreeBody(triangles));
    else
      w.Chunk("VPA5", VertexPackBody("VPA5", {TrianglePack(triangles)}));
    ModelNode* root = NewRoot();
    EXPECT_EQ(Load(root, w.Bytes()), 1);
    root->m_world.SetIdentity();
    root->m_world.m[12] = at.x;
    root->m_world.m[13] = at.y;
    root->m_world.m[14] = at.z;
    // Queries answer 0 for a model that is not flat, so the tree is flattened before it is handed
    // out.
    FlattenModelTree(root, nullptr, 0, 0, 0);
    return root;
  }
};

// A floor square at z = 0 from -10 to 10, two triangles facing up, and a
// wall at x = 5.
std::vector<SoupTriangle> Room() {
  // The floor comes first in the list, and the stop flag case relies on that order. The wall
  // covers y from -10 to 10 and z from 0 to 10.
  return {{{{-10, -10, 0}, {10, 10, 0}, {10, -10, 0}}},
          {{{-10, -10, 0}, {-10, 10, 0}, {10, 10, 0}}},
          {{{5, -10, 0}, {5, 10, 0}, {5, 10, 10}}},
          {{{5, -10, 0}, {5, 10, 10}, {5, -10, 10}}}};
}

TEST_F(HitTest, TheEdgeCasesOfEachTest) {
  for (bool tree : {false, true}) {
    SCOPED_TRACE(tree ? "tree" : "triangles");
    // Moved by 100 in x, so in world space the floor spans 90 to 110 and the wall stands at 105.
    ModelNode* room = Place(Room(), tree, {100, 0, 0, 0});
    ASSERT_NE(room->m_numcolnode, 0);
    // This line passes through the middle of the floor, right on the diagonal its two triangles
    // share, so the seam must not let it through.
    const Vec4 above = {100, 0, 5, 0}, below = {100, 0, -5, 0};
    EXPECT_EQ(HitTestModelSegment(room, 0x4, &above, &below, nullptr, 0, 0), 1);
    EXPECT_EQ(HitTestModelSegment(room, 0x8, &above, &below, nullptr, 0, 0), 0) << "the mask selects no node";
    // x ends at 103, short of the wall at 105, so the floor is the only triangle pair the segment
    // could meet.
    const Vec4 flat_a = {95, -3, 0, 0}, flat_b = {103, 3, 0, 0};
    EXPECT_EQ(HitTestModelSegment(room, 0x4, &flat_a, &flat_b, nullptr, 0, 0), 0) << "a segment in the plane";

    // Through the wall and then the floor: the hit nearest to b.
    const Vec4 a = {102, 0, 2, 0}, b = {108, 0, -1, 0};
    // The segment falls 3 over a length of 6 in x. It meets the wall at (105, 0, 0.5), 3.35 from
    // b, and the floor at (106, 0, 0), 2.24 from b.
    ModelHit hit = {};
    ASSERT_EQ(HitTestModelSegment(room, 0x4, &a, &b, &hit, 0, 0), 1);
    EXPECT_NEAR(hit.point.z, 0.0f, 1e-5f) << "the floor is nearer to b";
    EXPECT_NEAR(hit.distance, std::sqrt(2.0f * 2.0f + 1.0f), 1e-4f);
    EXPECT_NEAR(hit.normal.Length3(), 1.0f, 1e-5f);
    EXPECT_EQ(hit.node, room);
    // With the ends swapped, distances run to (102, 0, 2): 3.35 for the wall and 4.47 for the
    // floor.
    ASSERT_EQ(HitTestModelSegment(room, 0x4, &b, &a, &hit, 0, 0), 1);
    EXPECT_NEAR(hit.point.x, 105.0f, 1e-4f) << "from the other side the wall is nearer";
    // The stop flag's first accepted hit: the floor triangles come first.
    ASSERT_EQ(HitTestModelSegment(room, 0x4, &b, &a, &hit, 0, 1), 1);
    EXPECT_NEAR(hit.point.z, 0.0f, 1e-5f);
    // From the floor point (106, 0, 0) to (102, 0, 2) it is 4 in x and 2 in z, hence sqrt(16 + 4).
    // The stop flag thus gives up the nearest hit for the first one.
    EXPECT_NEAR(hit.distance, std::sqrt(20.0f), 1e-4f) << "reported as a distance to b";

    // A sphere exactly its radius above the floor does not touch it.
    const Vec4 centre = {98, 0, 2, 0};
    EXPECT_EQ(HitTestModelSphere(room, 0x4, &centre, 2.0f, nullptr, nullptr, 0, 0, 0, 0), 0);
    ASSERT_EQ(HitTestModelSphere(room, 0x4, &centre, 2.001f, &hit, nullptr, 0, 0, 0, 0), 1);
    EXPECT_NEAR(hit.distance, 2.0f, 1e-4f);
    EXPECT_NEAR(hit.point.z, 0.0f, 1e-5f);

    // A capsule along the floor touches it; above it, only the wall; walls
    // only, the floor does not count.
    const Vec4 s0 = {96, -2, 1, 0}, s1 = {96, 2, 1, 0};
    // At z = 1 a radius of 1.5 reaches 0.5 below the floor, while the wall is 9 away. With the
    // walls-only flag nothing is left to hit.
    EXPECT_EQ(HitTestModelCapsule(room, 0x4, &s0, &s1, 1.5f, 0, nullptr), 1);
    EXPECT_EQ(HitTestModelCapsule(room, 0x4, &s0, &s1, 1.5f, 1, nullptr), 0);
    // At z = 5 a radius of 0.5 cannot reach the floor, so the hit must come from the wall.
    const Vec4 w0 = {103, 0, 5, 0}, w1 = {107, 0, 5, 0};
    ASSERT_EQ(HitTestModelCapsule(room, 0x4, &w0, &w1, 0.5f, 1, &hit), 1);
    EXPECT_NEAR(hit.point.x, 105.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(hit.normal.x), 1.0f, 1e-5f);
    // The first form's room goes before the second, with the same file and node name, is loaded.
    ReleaseRoots();
  }
}

TEST_F(HitTest, ClassedNodesAnswerWithTheirClass) {
  // Two models in one root: a classed floor at z = 0 and a classed ceiling
  // at z = 4, an unclassed floor at z = 2.
  It3Writer w;
  w.Chunk("INFO", InfoBody({.name = "root"})).Chunk("CHID", ChildBody({"CAlow", "CAhigh", "CAmid"}));
  const auto square = [](float z) {
    return std::vector<SoupTriangle>{{{{-10, -10, z}, {10, -10, z}, {10, 10, z}}}, {{{-10, -10, z}, {10, 10, z}, {-10, 10, z}}}};
  };
  // pass is the class a query gives back for the node; 0 leaves the node unclassed.
  const struct {
    const char* name;
    uint32_t pass;
    float z;
  } nodes[] = {{"CAlow", 7, 0}, {"CAhigh", 9, 4}, {"CAmid", 0, 2}};
  for (const auto& n : nodes)
    w.Chunk("INFO", InfoBody({.name = n.name, .attr = kAttrCollisionGeometry, .pass = n.pass}))
        .Chunk("VPA5", VertexPackBody("VPA5", {TrianglePack(square(n.z))}));
  ModelNode* root = NewRoot();
  ASSERT_EQ(Load(root, w.Bytes()), 1);
  // No frame step fills the world matrices here. Identity keeps the squares at the heights they
  // were written with.
  for (int i = 0; i < root->m_numchild; ++i) root->m_child[i]->m_world.SetIdentity();
  FlattenModelTree(root, nullptr, 0, 0, 0);
  ASSERT_EQ(root->m_numcolnode, 3);

  const Vec4 top = {0, 0, 5, 0}, bottom = {0, 0, -1, 0};
  // With the class flag the return value is the class itself instead of 1. Going down, the square
  // at z = 0 lies nearest to the end at -1; going up, the one at 4 lies nearest to the end at 5.
  EXPECT_EQ(HitTestModelSegment(root, 0x4, &top, &bottom, nullptr, 1, 0), 7) << "the classed hit nearest to b";
  EXPECT_EQ(HitTestModelSegment(root, 0x4, &bottom, &top, nullptr, 1, 0), 9);
  ModelHit hit = {};
  ASSERT_EQ(HitTestModelSegment(root, 0x4, &top, &bottom, &hit, 0, 0), 1);
  EXPECT_NEAR(hit.point.z, 2.0f, 1e-5f) << "without the class flag only unclassed nodes";

  // The sphere spans z from -0.5 to 4.5 and touches both classed squares. Its centre is over their
  // diagonals, so both triangles of each square count: 2 + 2 entries. The -1 would show an entry
  // left unwritten.
  int32_t classes[4] = {-1, -1, -1, -1};
  const Vec4 middle = {0, 0, 2, 0};
  ASSERT_EQ(HitTestModelSphere(root, 0x4, &middle, 2.5f, nullptr, classes, 4, 0, 0, 0), 1);
  EXPECT_EQ(classes[0], 7);
  EXPECT_EQ(classes[1], 7) << "each touching face lists its node's class";
  EXPECT_EQ(classes[2], 9);
  EXPECT_EQ(classes[3], 9);
  EXPECT_EQ(HitTestModelSphere(root, 0x4, &middle, 2.5f, nullptr, nullptr, 0, 0, 0, 0), 1);
  // This sphere ends at z = 1.5, below the unclassed square at 2, so it touches nothing but the
  // class 7 floor.
  const Vec4 near_low = {0, 0, 0.5f, 0};
  EXPECT_EQ(HitTestModelSphere(root, 0x4, &near_low, 1.0f, nullptr, nullptr, 0, 0, 0, 0), 0)
      << "classed nodes only when asked for";
  EXPECT_EQ(HitTestModelSphere(root, 0x4, &near_low, 1.0f, nullptr, nullptr, 0, 1, 0, 0), 1);
}

TEST_F(HitTest, AModelThatIsNotFlatIsNeverHit) {
  ModelNode* room = Place(Room(), false);
  // The three queries below would meet the floor if the model were flat, so this flag alone
  // accounts for their zeros.
  room->m_flat = 0;
  const Vec4 a = {0, 0, 5, 0}, b = {0, 0, -5, 0};
  EXPECT_EQ(HitTestModelSegment(room, 0x4, &a, &b, nullptr, 0, 0), 0);
  EXPECT_EQ(HitTestModelSphere(room, 0x4, &a, 10.0f, nullptr, nullptr, 0, 0, 0, 0), 0);
  EXPECT_EQ(HitTestModelCapsule(room, 0x4, &a, &b, 1.0f, 0, nullptr), 0);
}

TEST_F(HitTest, TriangleBoxesHoldAtTheEdgeOfTheirRange) {
  // A triangle close to the 16-bit limits: its box saturates instead of
  // wrapping round, so the triangle is still found.
  const std::vector<SoupTriangle> far = {{{{32750, 32750, 0}, {32766, 32750, 0}, {32750, 32766, 0}}}};
  ModelNode* root = Place(far, false);
  const auto* packs = static_cast<const ColTriPack*>(root->m_vpackindexsp);
  ASSERT_NE(packs, nullptr);
  // The lower edge shows a margin of 40: 32750 - 40 = 32710. The same margin above gives 32806,
  // past the signed 16-bit limit. Wrapped round it would be -32730, a maximum below the minimum
  // that no query could match.
  EXPECT_EQ(packs[0].triangles[0].boxMax[0], 32767);
  EXPECT_EQ(packs[0].triangles[0].boxMin[0], 32710);
  const Vec4 a = {32755, 32755, 1, 0}, b = {32755, 32755, -1, 0};
  EXPECT_EQ(HitTestModelSegment(root, 0x4, &a, &b, nullptr, 0, 0), 1);
}

// Random triangles and random queries: triangle packs and a collision tree
// with the same planes answer alike.
TEST_F(HitTest, PacksAndTreesAnswerAlike) {
  // The fixed seed repeats the same triangles and queries in each run of a build, so the q printed
  // by a failure leads back to its case.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-50.0f, 50.0f);
  std::uniform_real_distribution<float> step(-6.0f, 6.0f);
  std::vector<SoupTriangle> soup;
  for (int i = 0; i < 300; ++i) {
    const std::array<float, 3> c = {pos(rng), pos(rng), pos(rng) * 0.2f};
    soup.push_back({{c, {c[0] + step(rng), c[1] + step(rng), c[2] + step(rng)},
                     {c[0] + step(rng), c[1] + step(rng), c[2] + step(rng)}}});
  }
  const Vec4 at = {1000, -500, 20, 0};
  ModelNode* packs = Place(soup, false, at);
  ModelNode* tree = Place(soup, true, at);
  ASSERT_NE(tree->m_coltree, nullptr);
  ASSERT_NE(packs->m_vpackindexsp, nullptr);
  int segment_hits = 0, sphere_hits = 0, capsule_hits = 0;
  for (int q = 0; q < 400; ++q) {
    const Vec4 a = at.Add({pos(rng), pos(rng), pos(rng) * 0.3f, 0});
    // b lies up to 24 away in x and y and 12 in z, several times the size of a triangle.
    const Vec4 b = a.Add({step(rng) * 4, step(rng) * 4, step(rng) * 2, 0});
    const float r = std::fabs(step(rng)) + 0.1f;
    ModelHit h1 = {}, h2 = {};
    const int s1 = HitTestModelSegment(packs, 0x4, &a, &b, &h1, 0, 0);
    const int s2 = HitTestModelSegment(tree, 0x4, &a, &b, &h2, 0, 0);
    ASSERT_EQ(s1, s2) << q;
    if (s1 == 1) {
      ++segment_hits;
      // The distances are compared and not the nodes, since each model reports its own node.
      EXPECT_FLOAT_EQ(h1.distance, h2.distance) << q;
    }
    const int p1 = HitTestModelSphere(packs, 0x4, &a, r, &h1, nullptr, 0, 0, 0, 0);
    const int p2 = HitTestModelSphere(tree, 0x4, &a, r, &h2, nullptr, 0, 0, 0, 0);
    ASSERT_EQ(p1, p2) << q;
    if (p1 == 1) {
      ++sphere_hits;
      EXPECT_FLOAT_EQ(h1.distance, h2.distance) << q;
    }
    // Odd queries ask for walls only, so both modes are compared.
    const int c1 = HitTestModelCapsule(packs, 0x4, &a, &b, r * 0.5f, q % 2, nullptr);
    const int c2 = HitTestModelCapsule(tree, 0x4, &a, &b, r * 0.5f, q % 2, nullptr);
    ASSERT_EQ(c1, c2) << q;
    capsule_hits += c1;
  }
  // Two forms that miss everything would agree as well; these lower bounds make sure that real
  // hits were compared.
  EXPECT_GT(segment_hits, 20);
  EXPECT_GT(sphere_hits, 20);
  EXPECT_GT(capsule_hits, 20);
  EXPECT_LT(segment_hits, 380) << "misses are tried too";
}

}  // namespace
