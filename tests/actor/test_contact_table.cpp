/*
 * Checks the contact tests between boxes, spheres and cylinders held in ContactTestTable, one per
 * ordered pair of shapes. Cell turns two built nodes into an index, and the entry found there is
 * called with 1 to ask only about touching, or with 0 to also write the push for A and its reverse
 * for B. The table is shared state, so each test that reads it calls FillContactTestTable first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "actor/contact_table.h"
#include "model/model_node.h"
#include "tests/support/point_at.h"

namespace {

// Volumes are nodes as the contact lists hold them: a world translation, a
// box relative to it, a sphere's radius in the centre's w.
ModelNode Box(Vec4 at, Vec4 lo, Vec4 hi) {
  ModelNode n{};
  n.m_attr = kAttrCollisionBox;
  n.m_world.SetTranslation(at);
  n.m_bbox[0] = lo;
  n.m_bbox[1] = hi;
  return n;
}

ModelNode Sphere(Vec4 at, float radius) {
  ModelNode n{};
  n.m_attr = kAttrCollisionSphere;
  n.m_world.SetTranslation(at);
  n.m_bsphere = Vec4{0.0f, 0.0f, 0.0f, radius};
  return n;
}

// A cylinder of radius 1.0 kept in the low corner's w, from z - 1 to z + 1.
ModelNode Cylinder(Vec4 at, float radius = 1.0f) {
  ModelNode n{};
  n.m_attr = kAttrCollisionCylinder;
  n.m_world.SetTranslation(at);
  n.m_bbox[0] = Vec4{-radius, -radius, -1.0f, radius};
  // The zero w makes ContactCylinderRadius use the low corner's w; a non-zero one makes it measure
  // the footprint.
  n.m_bbox[1] = Vec4{radius, radius, 1.0f, 0.0f};
  return n;
}

const Vec4 kUnitLo{-1.0f, -1.0f, -1.0f, 0.0f};
const Vec4 kUnitHi{1.0f, 1.0f, 1.0f, 0.0f};
// A sphere radius whose effective radius (x 0.578) is 1.156.
constexpr float kSphere2 = 2.0f;
constexpr float kSphere1 = 1.0f;  // effective 0.578

// Boxes count 0, spheres 1 and cylinders 2, and A picks the row: cylinder against box is 2 * 3 + 0
// = 6, box against cylinder 2.
int32_t Cell(const ModelNode& a, const ModelNode& b) { return ContactShape(&a) * 3 + ContactShape(&b); }

TEST(ContactTable, ShapesAndTheFillNameEveryCell) {
  FillContactTestTable();
  const ContactTest want[9] = {ContactBoxBox,      ContactBoxSphere,      ContactBoxCylinder,
                               ContactSphereBox,   ContactSphereSphere,   ContactSphereCylinder,
                               ContactCylinderBox, ContactCylinderSphere, ContactCylinderCylinder};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(ContactTestTable[i], want[i]) << i;
  EXPECT_EQ(Cell(Box(At(0, 0), kUnitLo, kUnitHi), Sphere(At(0, 0), 1)), 1);
  EXPECT_EQ(Cell(Cylinder(At(0, 0)), Box(At(0, 0), kUnitLo, kUnitHi)), 6);
}

TEST(ContactTable, CylinderRadiusComesFromTheFootprintUnlessTheHighWIsZero) {
  ModelNode c = Cylinder(At(0, 0), 1.0f);
  EXPECT_FLOAT_EQ(ContactCylinderRadius(&c), 1.0f);
  c.m_bbox[1].w = 1.0f;  // 0.3536 x the footprint's diagonal
  // The 2 by 2 footprint has a diagonal of 2.8284, which gives 1.00013: far enough from the stored
  // 1.0 to show which source was used.
  EXPECT_NEAR(ContactCylinderRadius(&c), 0.3536f * std::sqrt(8.0f), 1e-6);
  // NaN compares unequal to zero, so it takes the footprint too.
  c.m_bbox[1].w = std::nanf("");
  EXPECT_NEAR(ContactCylinderRadius(&c), 0.3536f * std::sqrt(8.0f), 1e-6);
}

// One row per cell: whether the pair touches, and the push for A.
TEST(ContactTable, TouchingApartAndThePushInEachCell) {
  // Round volumes part by their summed radii less the distance: two spheres of 0.578 at distance 1
  // give 1.156 - 1 = 0.156. A box is measured from its nearest point, so a sphere at 1.5 is 0.5
  // off the face and gives 1.156 - 0.5 = 0.656. Two boxes part along the line of centres: with the
  // offset (1.5, 0.5) they overlap by 0.5 in x, a third of 1.5, so the push is a third of the
  // offset.
  struct Case {
    const char* what;
    ModelNode a, b;
    float scaleA, scaleB;
    int32_t touch;
    float px, py;
  } cases[] = {
      {"boxes overlapping", Box(At(0, 0), kUnitLo, kUnitHi), Box(At(1.5f, 0.5f), kUnitLo, kUnitHi), 1, 1, 1,
       -0.5f, -1.0f / 6.0f},
      {"boxes sharing a face", Box(At(0, 0), kUnitLo, kUnitHi), Box(At(2, 0), kUnitLo, kUnitHi), 1, 1, 0, 0, 0},
      {"boxes apart in height", Box(At(0, 0), kUnitLo, kUnitHi), Box(At(0.5f, 0, 2.5f), kUnitLo, kUnitHi), 1, 1, 0,
       0, 0},
      {"box beside a sphere", Box(At(0, 0), kUnitLo, kUnitHi), Sphere(At(1.5f, 0), kSphere2), 1, 1, 1, -0.656f, 0},
      {"box corner in a sphere", Box(At(0, 0), kUnitLo, kUnitHi), Sphere(At(1.5f, 1.5f), kSphere2), 1, 1, 1,
       -0.317415f, -0.317415f},
      {"box corner off a sphere", Box(At(0, 0), kUnitLo, kUnitHi), Sphere(At(1.9f, 1.9f), kSphere2), 1, 1, 0, 0, 0},
      {"box under a sphere", Box(At(0, 0), kUnitLo, kUnitHi), Sphere(At(0.5f, 0, 2.0f), kSphere2), 1, 1, 1,
       -1.656f, 0},
      {"box beside a cylinder", Box(At(0, 0), kUnitLo, kUnitHi), Cylinder(At(0, -1.5f)), 1, 1, 1, 0, 0.5f},
      {"box off a cylinder", Box(At(0, 0), kUnitLo, kUnitHi), Cylinder(At(0, -2.0f)), 1, 1, 0, 0, 0},
      {"spheres", Sphere(At(0, 0), kSphere1), Sphere(At(1, 0), kSphere1), 1, 1, 1, -0.156f, 0},
      {"spheres apart in height", Sphere(At(0, 0), kSphere1), Sphere(At(0.5f, 0, 1.2f), kSphere1), 1, 1, 0, 0, 0},
      {"spheres apart", Sphere(At(0, 0), kSphere1), Sphere(At(0.9f, 0.9f), kSphere1), 1, 1, 0, 0, 0},
      {"sphere and cylinder", Sphere(At(0, 0), kSphere1), Cylinder(At(1.5f, 0)), 1, 1, 1, -0.078f, 0},
      {"sphere above a cylinder", Sphere(At(0, 0, 1.6f), kSphere1), Cylinder(At(0.5f, 0)), 1, 1, 0, 0, 0},
      {"cylinders", Cylinder(At(0, 0)), Cylinder(At(1.5f, 0)), 1, 1, 1, -0.5f, 0},
      {"cylinders apart in height", Cylinder(At(0, 0)), Cylinder(At(0.5f, 0, 2.0f)), 1, 1, 0, 0, 0},
      {"cylinders apart", Cylinder(At(0, 0)), Cylinder(At(0, 2.0f)), 1, 1, 0, 0, 0},
      {"a shrunk cylinder no longer reaches", Cylinder(At(0, 0)), Cylinder(At(1.5f, 0)), 0.3f, 1, 0, 0, 0},
      {"a shrunk cylinder still touching", Cylinder(At(0, 0)), Cylinder(At(1.2f, 0)), 0.3f, 1, 1, -0.1f, 0},
      {"a shrunk box", Box(At(0, 0), kUnitLo, kUnitHi), Box(At(1.5f, 0), kUnitLo, kUnitHi), 1, 0.3f, 0, 0, 0},
  };
  FillContactTestTable();
  // Exact contact counts as apart, as in the rows at distance 2. The scales multiply the sizes:
  // cylinders at 0.3 and 1 reach 1.3 together, which misses at 1.5 and overlaps by 0.1 at 1.2.
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ContactTest test = ContactTestTable[Cell(c.a, c.b)];
    EXPECT_EQ(test(1, &c.a, &c.b, nullptr, nullptr, c.scaleA, c.scaleB), c.touch);
    EXPECT_EQ(test(0, &c.a, &c.b, nullptr, nullptr, c.scaleA, c.scaleB), c.touch) << "no outputs";
    // The 9s can't pass for a result: z must be overwritten with 0, and B must get A's push
    // exactly negated.
    Vec4 pa{9, 9, 9, 9};
    Vec4 pb{9, 9, 9, 9};
    ASSERT_EQ(test(0, &c.a, &c.b, &pa, &pb, c.scaleA, c.scaleB), c.touch);
    if (c.touch == 0) continue;
    EXPECT_NEAR(pa.x, c.px, 1e-4);
    EXPECT_NEAR(pa.y, c.py, 1e-4);
    EXPECT_EQ(pa.z, 0.0f);
    EXPECT_EQ(pb.x, -pa.x);
    EXPECT_EQ(pb.y, -pa.y);
    EXPECT_EQ(pb.z, 0.0f);
  }
}

// Round volumes on the same vertical line touch but have no way to part:
// the test asks for nothing when only touching is asked, and answers 0
// without a push otherwise, never a push that is not a number.
TEST(ContactTable, CoincidentRoundVolumesTouchButGiveNoPush) {
  FillContactTestTable();
  // Some pairs differ in height, but x and y are equal, so the horizontal direction has length
  // zero and dividing by it would give NaN.
  const ModelNode pairs[][2] = {
      {Sphere(At(3, 4), kSphere1), Sphere(At(3, 4, 0.2f), kSphere2)},
      {Sphere(At(3, 4), kSphere1), Cylinder(At(3, 4))},
      {Cylinder(At(3, 4)), Sphere(At(3, 4), kSphere1)},
      {Cylinder(At(3, 4)), Cylinder(At(3, 4, 0.5f))},
  };
  for (const auto& p : pairs) {
    const ContactTest test = ContactTestTable[Cell(p[0], p[1])];
    EXPECT_EQ(test(1, &p[0], &p[1], nullptr, nullptr, 1, 1), 1);
    Vec4 pa{7, 7, 7, 7};
    Vec4 pb{7, 7, 7, 7};
    EXPECT_EQ(test(0, &p[0], &p[1], &pa, &pb, 1, 1), 0);
    EXPECT_EQ(pa.x, 7.0f) << "nothing written";
    EXPECT_EQ(pb.x, 7.0f);
  }
}

// Over many volumes, zero sizes and coincident centres included: every cell
// gives finite pushes, the push for B is the push for A reversed, and each
// mirrored cell answers as its mirror with the roles exchanged.
TEST(ContactTable, PushesStayFiniteAndMirroredCellsMatchTheirMirror) {
  FillContactTestTable();
  // The fixed seed repeats the same cases on each run, so a reported case number can be found
  // again.
  std::mt19937 rng(54);
  const float places[] = {0.0f, 0.0f, 0.5f, 1.0f, -1.0f, 1.5f};
  const float sizes[] = {0.0f, 0.0f, 0.5f, 1.0f, 2.0f};
  auto pick = [&](const auto& set) { return set[rng() % (sizeof set / sizeof set[0])]; };
  auto volume = [&](int shape) {
    const Vec4 at = At(pick(places), pick(places), pick(places));
    const float s = pick(sizes);
    // The low corner is never above zero and the high corner never below it, so a box may be flat
    // but not inverted.
    if (shape == 0) return Box(at, Vec4{-pick(sizes), -s, -pick(sizes), 0}, Vec4{s, pick(sizes), s, 0});
    if (shape == 1) return Sphere(at, s);
    ModelNode c = Cylinder(at, s);
    if (rng() % 2 == 0) c.m_bbox[1].w = 1.0f;  // radius from the footprint
    return c;
  };
  int touching = 0;
  for (int i = 0; i < 4000; ++i) {
    const int sa = static_cast<int>(rng() % 3);
    const int sb = static_cast<int>(rng() % 3);
    const ModelNode a = volume(sa);
    const ModelNode b = volume(sb);
    const float scaleA = rng() % 2 == 0 ? 1.0f : 0.3f;
    const float scaleB = rng() % 2 == 0 ? 1.0f : 0.3f;
    Vec4 pa{};
    Vec4 pb{};
    const int32_t hit = ContactTestTable[sa * 3 + sb](0, &a, &b, &pa, &pb, scaleA, scaleB);
    Vec4 ma{};
    Vec4 mb{};
    // The outputs are exchanged along with the volumes, so ma is still the push for a and compares
    // directly with pa.
    const int32_t mirrored = ContactTestTable[sb * 3 + sa](0, &b, &a, &mb, &ma, scaleB, scaleA);
    // Picks cells 3, 6 and 7, below the table's diagonal. The equality is exact, so a mirrored
    // cell that rounded differently would fail, and it comes before misses are skipped, so those
    // must agree as well.
    if (sa > sb) {
      ASSERT_EQ(hit, mirrored) << i;
      EXPECT_EQ(pa.x, ma.x) << i;
      EXPECT_EQ(pa.y, ma.y) << i;
    }
    if (hit == 0) continue;
    ++touching;
    ASSERT_TRUE(std::isfinite(pa.x) && std::isfinite(pa.y) && std::isfinite(pb.x) && std::isfinite(pb.y))
        << "cell " << sa * 3 + sb << " case " << i;
    EXPECT_EQ(pb.x, -pa.x);
  }
  // The finite checks above run only on hits, so at least 201 of the 4000 pairs have to touch.
  EXPECT_GT(touching, 200) << "the volumes should touch often enough to matter";
}

}  // namespace
