#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/math/math_constants.h"
#include "core/math/vector.h"
#include "tests/core/math/math_expect.h"

namespace {

constexpr float kQuietNaN = std::numeric_limits<float>::quiet_NaN();

}  // namespace

TEST(Vec4, ConstructionAndArithmetic) {
  EXPECT_TRUE(VecNear(Vec4::Vec4XYZ(1, 2, 3), {1, 2, 3, 0}, 0));
  EXPECT_TRUE(VecNear(Vec4::Vec4XY(1, 2), {1, 2, 0, 0}, 0));
  Vec4 v = {1, 2, 3, 4};
  EXPECT_EQ(&v.ReturnThis(), &v);
  EXPECT_TRUE(VecNear(v, {1, 2, 3, 4}, 0)) << "left as it was";
  EXPECT_TRUE(VecNear(v.SplatInt(-3), {-3, -3, -3, -3}, 0));

  const Vec4 a = {1, 2, 3, 4}, b = {5, 7, 11, 13};
  EXPECT_TRUE(VecNear(a.Add(b), {6, 9, 14, 17}, 0));
  EXPECT_TRUE(VecNear(a.Sub(b), {-4, -5, -8, -9}, 0));
  EXPECT_TRUE(VecNear(a.Mul(b), {5, 14, 33, 52}, 0));
  // Division is one reciprocal and four products: 3 x (1/3) is not 1 in float.
  const Vec4 three = {3, 3, 3, 3};
  EXPECT_TRUE(VecNear(three.Div(3.0f), three.Scale(1.0f / 3.0f), 0));
  Vec4 c = a;
  c.AddAssign(b).SubAssign(a).MulAssign(a).ScaleAssign(2);
  EXPECT_TRUE(VecNear(c, {10, 28, 66, 104}, 0));
}

TEST(Vec4, LengthsAndDistances) {
  const Vec4 p = {3, 4, 12, 100};  // w takes no part
  EXPECT_EQ(p.LengthSq2(), 25.0f);
  EXPECT_EQ(p.Length2(), 5.0f);
  EXPECT_EQ(p.LengthSq3(), 169.0f);
  EXPECT_EQ(p.Length3(), 13.0f);
  EXPECT_EQ(Vec3Length(p), 13.0f);
  EXPECT_EQ(Vec3LengthSq(p), 169.0f);
  EXPECT_EQ(p.LengthSq3ScaledZ(0.25f), 25.0f + 9.0f);

  const Vec4 q = {0, 0, 4, -7};
  EXPECT_EQ(q.DistSq3(p), 9.0f + 16.0f + 64.0f);
  EXPECT_EQ(q.Dist3(p), std::sqrt(89.0f));
  EXPECT_EQ(q.DistSq2(p), 25.0f);
  EXPECT_EQ(q.Dist2(p), 5.0f);
  EXPECT_EQ(q.DistSq3ScaledZ(p, 0.5f), 25.0f + 16.0f);
  EXPECT_EQ(Vec3Dot(p, q), 48.0f);
  Vec4 cross;
  EXPECT_TRUE(VecNear(Vec3Cross(cross, {1, 0, 0, 9}, {0, 1, 0, 9}), {0, 0, 1, 0}, 0));
}

TEST(Vec4, NormalizeLeavesZeroVectorsDefined) {
  Vec4 v = {3, 0, 4, 5};
  EXPECT_TRUE(VecNear(v.Normalize3(), {0.6f, 0, 0.8f, 5}));
  Vec4 zero = {0, 0, 0, 5};
  EXPECT_TRUE(VecNear(zero.Normalize3(), {0, 0, 0, 5}, 0));

  // The free form changes its argument too, and clears w of a zero vector.
  Vec4 out = {9, 9, 9, 9};
  Vec4 in = {0, 0, 0, 5};
  Vec3Normalize(out, in);
  EXPECT_TRUE(VecNear(in, {0, 0, 0, 0}, 0));
  EXPECT_TRUE(VecNear(out, {0, 0, 0, 0}, 0));
  in = {0, -2, 0, 5};
  Vec3Normalize(out, in);
  EXPECT_TRUE(VecNear(in, {0, -1, 0, 5}, 0));
  EXPECT_TRUE(VecNear(out, in, 0));

  // A vector whose squared length underflows counts as zero.
  Vec4 tiny = {1e-30f, 0, 0, 0};
  EXPECT_TRUE(VecNear(tiny.Normalize3(), {1e-30f, 0, 0, 0}, 0));
}

TEST(Vec4, NearlyEqual) {
  struct Case {
    Vec4 mine, other;
    float factor, cap;
    int expected;
  } cases[] = {
      {{0.5f, 0, 0, 0}, {0.55f, 0, 0, 0}, 1, 1, 1},      // below 1 the base is 0.1
      {{0.44f, 0, 0, 0}, {0.55f, 0, 0, 0}, 1, 1, 0},     // 0.11 off
      {{0, 0, 0, 0}, {0.05f, 0, 0, 0}, 0.5f, 1, 0},      // mine exactly 0: base |0.05|
      {{0, 0, 0, 0}, {0.05f, 0, 0, 0}, 1, 1, 1},
      {{10.5f, 0, 0, 0}, {10, 0, 0, 0}, 0.1f, 1, 1},     // base |10|, tolerance 1
      {{1.5f, 0, 0, 0}, {1, 0, 0, 0}, 0.5f, 1, 1},       // |o| = 1 is its own base
      {{10.5f, 0, 0, 0}, {10, 0, 0, 0}, 0.1f, 0.2f, 0},  // capped
      {{-10.5f, 0, 0, 0}, {-10, 0, 0, 0}, 0.1f, 1, 1},
      {{1, 2, 3, 4.2f}, {1, 2, 3, 4}, 0.01f, 1, 0},      // w counts
      {{1, 2, 3, 4}, {1, 2, 3, 4}, 0, 0, 1},
      {{kQuietNaN, 0, 0, 0}, {0, 0, 0, 0}, 1, 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.mine.NearlyEqual(c.other, c.factor, c.cap), c.expected) << c.mine << " vs " << c.other;
}

TEST(Vec4, PointToSegment) {
  struct Case {
    Vec4 p, a, b;
    float dist_sq_2, dist_sq_3;
  } cases[] = {
      {{0, 0, 0, 0}, {1, -1, 0, 0}, {1, 1, 0, 0}, 1, 1},
      {{3, 4, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 25, 25},        // zero length: to a
      {{3, 4, 2, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 25, 29},
      {{-2, 0, 0, 0}, {0, 0, 0, 0}, {4, 0, 0, 0}, 4, 4},         // before a
      {{7, 0, 5, 0}, {0, 0, 0, 0}, {4, 0, 0, 0}, 9, 34},         // past b
      {{0, 0, 0, 0}, {0, 0, -1, 0}, {0, 0, 1, 0}, 0, 0},         // vertical: a point in 2D
      {{1, 2, 3, 0}, {0, 0, 0, 0}, {1e-30f, 0, 0, 0}, 5, 14},    // |d|² underflows: to a
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(DistSqPointSegment2(c.p, c.a, c.b), c.dist_sq_2) << c.p;
    EXPECT_FLOAT_EQ(DistSqPointSegment2XY(c.p, c.a.x, c.a.y, c.b.x, c.b.y), c.dist_sq_2) << c.p;
    EXPECT_FLOAT_EQ(DistSqPointSegment3(c.p, c.a, c.b), c.dist_sq_3) << c.p;
  }

  Vec4 closest;
  EXPECT_FLOAT_EQ(DistPointSegment3({2, 3, 0, 0}, {0, 0, 0, 0}, {4, 0, 0, 0}, closest), 3.0f);
  EXPECT_TRUE(VecNear(closest, {2, 0, 0, 0}, 0));
  EXPECT_FLOAT_EQ(DistPointSegment3({9, 0, 0, 0}, {0, 0, 0, 0}, {4, 0, 0, 0}, closest), 5.0f);
  EXPECT_TRUE(VecNear(closest, {4, 0, 0, 0}, 0));
  EXPECT_FLOAT_EQ(DistPointSegment3({1, 1, 1, 0}, {2, 2, 2, 0}, {2, 2, 2, 0}, closest), std::sqrt(3.0f));
  EXPECT_TRUE(VecNear(closest, {2, 2, 2, 0}, 0));
  Vec4 snapped = {2, 3, 0, 0};  // the point itself receives the closest point
  EXPECT_FLOAT_EQ(DistPointSegment3(snapped, {0, 0, 0, 0}, {4, 0, 0, 0}, snapped), 3.0f);
  EXPECT_TRUE(VecNear(snapped, {2, 0, 0, 0}, 0));
}

TEST(Vec4, BoxesAndRectanglesIncludeTheirBounds) {
  const Box3 box = {{0, 0, 0, 0}, {2, 4, 6, 0}};
  struct Case {
    Vec4 p;
    int in2, in3, in2_margin, in3_margin;  // margin 1
  } cases[] = {
      {{0, 0, 0, 0}, 1, 1, 1, 1},   {{2, 4, 6, 0}, 1, 1, 1, 1},     {{1, 2, 7, 0}, 1, 0, 1, 1},
      {{1, 2, -1.5f, 0}, 1, 0, 1, 0}, {{-1, 2, 3, 0}, 0, 0, 1, 1},  {{3, 5, 7, 0}, 0, 0, 1, 1},
      {{3.01f, 2, 3, 0}, 0, 0, 0, 0}, {{1, -1.01f, 3, 0}, 0, 0, 0, 0}, {{-1, -1, -1, 0}, 0, 0, 1, 1},
      {{1, 2, 7.01f, 0}, 1, 0, 1, 0},  {{2.01f, 4, 6, 0}, 0, 0, 1, 1},  {{1, 4.01f, 6, 0}, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.p.InBox2(box), c.in2) << c.p;
    EXPECT_EQ(c.p.InBox3(box), c.in3) << c.p;
    EXPECT_EQ(c.p.InBox2Margin(box, 1), c.in2_margin) << c.p;
    EXPECT_EQ(c.p.InBox3Margin(box, 1), c.in3_margin) << c.p;
    EXPECT_EQ(c.p.InRect(0, 0, 2, 4), c.in2) << c.p;
  }
}

TEST(Vec4, InTriangleToleranceIsNotDividedByTheArea) {
  // The right triangle (0, 0), (s, 0), (0, s): the barycentric values carry
  // a factor s³ and the area term s⁴, against a fixed 0.001, so a small
  // triangle accepts points well outside it and a large one hardly any.
  struct Case {
    float s;
    Vec4 p;
    int expected;
  } cases[] = {
      {1, {0, 0, 0, 0}, 1},          {1, {0.5f, 0, 0, 0}, 1},  // vertex, edge
      {1, {0.5f, 0.5f, 0, 0}, 1},    {1, {0.25f, 0.25f, 0, 0}, 1},
      {1, {-0.0005f, 0.5f, 0, 0}, 1},  // within 0.001
      {1, {-0.01f, 0.5f, 0, 0}, 0},  {1, {0.5f, -0.01f, 0, 0}, 0},
      {1, {0.51f, 0.5f, 0, 0}, 0},   {1, {2, 2, 0, 0}, 0},
      {1, {0.5f, 0.5005f, 0, 0}, 1},  // past the long edge: within 0.001
      {1, {0.5f, 0.5015f, 0, 0}, 0},
      {0.1f, {-0.5f, 0.05f, 0, 0}, 1},  // five times its size outside
      {0.1f, {-2, 0.05f, 0, 0}, 0},
      {10, {-0.0005f, 5, 0, 0}, 0},
      {10, {5, 5, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    const Vec4 a = {0, 0, 0, 0}, b = {c.s, 0, 0, 0}, t = {0, c.s, 0, 0};
    EXPECT_EQ(c.p.InTriangle(a, b, t), c.expected) << c.p << " size " << c.s;
  }
}

TEST(Plane, FromPointsDistancesAndIntersections) {
  Plane plane;
  // The plane z = 2 with the normal (0, 0, 4), not normalised.
  PlaneFrom3Points(plane, {2, 0, 2, 0}, {0, 0, 2, 0}, {0, 2, 2, 0});
  EXPECT_EQ(plane.nx, 0.0f);
  EXPECT_EQ(plane.ny, 0.0f);
  EXPECT_EQ(plane.nz, 4.0f);
  EXPECT_EQ(plane.d, -8.0f);
  EXPECT_FLOAT_EQ(plane.SignedDistance({5, 5, 5, 0}), 3.0f);
  EXPECT_FLOAT_EQ(plane.SignedDistance({5, 5, 0, 0}), -2.0f);
  EXPECT_FLOAT_EQ(plane.Distance({5, 5, 0, 0}), 2.0f);

  Vec4 hit = {7, 7, 7, 7};
  EXPECT_EQ(plane.IntersectSegment(hit, {1, 1, 0, 0}, {2, 0, 4, 0}), 1);
  EXPECT_TRUE(VecNear(hit, {2, 1, 2, 0}));
  hit = {7, 7, 7, 7};
  EXPECT_EQ(plane.IntersectSegment(hit, {1, 1, 0, 0}, {0, 0, 1, 0}), 0);  // t = 2
  EXPECT_EQ(plane.IntersectSegment(hit, {1, 1, 3, 0}, {0, 0, 1, 0}), 0);  // t = -1
  EXPECT_EQ(plane.IntersectSegment(hit, {1, 1, 0, 0}, {1, 1, 0, 0}), 0);  // parallel
  EXPECT_TRUE(VecNear(hit, {7, 7, 7, 7}, 0));
  EXPECT_EQ(plane.IntersectLine(hit, {1, 1, 0, 0}, {0, 0, 1, 0}), 1);
  EXPECT_TRUE(VecNear(hit, {1, 1, 2, 0}));
  EXPECT_EQ(plane.IntersectLine(hit, {1, 1, 3, 0}, {1, 0, 1, 0}), 1);
  EXPECT_TRUE(VecNear(hit, {0, 1, 2, 0}));
  EXPECT_EQ(plane.IntersectLine(hit, {1, 1, 0, 0}, {0, 5, 0, 0}), 0);
  EXPECT_EQ(plane.IntersectSegment(hit, {kQuietNaN, 1, 0, 0}, {0, 0, 1, 0}), 0);
}

TEST(Plane, DegeneratePlanesHaveNoDistance) {
  struct Case {
    Vec4 p1, p2, p3;
    bool zero_normal;
  } cases[] = {
      {{0, 0, 0, 0}, {1, 1, 1, 0}, {2, 2, 2, 0}, true},  // collinear
      {{3, 3, 3, 0}, {3, 3, 3, 0}, {1, 2, 3, 0}, true},  // two equal points
      {{1e-15f, 0, 0, 0}, {0, 0, 0, 0}, {0, 1e-15f, 0, 0}, false},  // |n|² underflows
  };
  for (const Case& c : cases) {
    Plane plane;
    PlaneFrom3Points(plane, c.p1, c.p2, c.p3);
    EXPECT_EQ(plane.SignedDistance({1, 2, 3, 0}), -999999.0f) << c.p1;
    EXPECT_EQ(plane.Distance({1, 2, 3, 0}), -999999.0f) << c.p1;
    // Only an exactly zero n . dir counts as parallel.
    Vec4 out;
    if (c.zero_normal) {
      EXPECT_EQ(plane.IntersectLine(out, {0, 0, 0, 0}, {1, 2, 3, 0}), 0) << c.p1;
    }
  }
}

TEST(Vec4, RotationsInPlace) {
  Vec4 v = {1, 0, 0, 7};
  EXPECT_TRUE(VecNear(v.RotateZ(kPi / 2), {0, 1, 0, 7}));  // counter-clockwise from above
  v = {0, 1, 0, 7};
  EXPECT_TRUE(VecNear(v.RotateX(kPi / 2), {0, 0, -1, 7}));
  v = {0, 0, 1, 7};
  EXPECT_TRUE(VecNear(v.RotateX(kPi / 2), {0, 1, 0, 7}));
  v = {2, 3, 4, 7};
  EXPECT_TRUE(VecNear(v.RotateZ(0.7f).RotateZ(-0.7f), {2, 3, 4, 7}, 1e-6f));
}

TEST(CalcAngle2D, HeadingByHalfPlane) {
  struct Case {
    float a, b, angle;
  };
  const Case cases[] = {
      {1.0f, 1.0f, kPi / 4},            // atan alone
      {1.0f, -1.0f, 3 * kPi / 4},       // b < 0: turned by +pi
      {-1.0f, -1.0f, -3 * kPi / 4},     // ... and by -pi when a < 0 too
      {0.0f, -2.0f, 3.141593f},         // straight back is +pi, never -pi
      {1.0f, 0.0f, kPi / 2},            // |b| below 0.0001: the library atan2
      {-1.0f, 0.00005f, std::atan2(-1.0f, 0.00005f)},
      {0.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(CalcAngle2D(c.a, c.b), c.angle, 1e-6f) << c.a << ", " << c.b;
  EXPECT_EQ(CalcAngle2D(0.0f, -2.0f), 3.141593f);
  EXPECT_EQ(CalcAngle2D(1.0f, 0.0002f), std::atan(1.0f / 0.0002f)) << "0.0001 and above take atan";
}

TEST(SinCosTable, EntriesAndIndex) {
  EXPECT_EQ(InitSinCosTable(), 0);
  EXPECT_EQ(SinTable[0], 0.0f);
  EXPECT_EQ(CosTable[0], 1.0f);
  EXPECT_EQ(SinTable[128], 1.0f);  // the sine of 1.5707965
  EXPECT_EQ(SinTable[256], static_cast<float>(std::sin(static_cast<double>(3.141593f))));
  for (int k = 0; k < 512; ++k) {
    const double angle = k * 2.0 * 3.14159265358979 / 512.0;
    // The single-precision offsets are up to 3.3e-7 off a quarter turn.
    ASSERT_NEAR(SinTable[k], std::sin(angle), 5e-7) << k;
    ASSERT_NEAR(CosTable[k], std::cos(angle), 5e-7) << k;
  }

  struct Case {
    float angle;
    int index;
  } cases[] = {
      {0, 0},
      {1.6f, 130},     // 130.38
      {6.3f, 1},       // 513.37: past a whole turn
      {100.0f, 468},   // 8148.73
      {-0.001f, 0},    // -0.08 truncates to 0
      {-0.02f, 511},   // -1 & 511
      {-1.6f, 382},    // -130 & 511
      {1e10f, 0},      // beyond the int range
      {-1e10f, 0},
      {kQuietNaN, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(SinTableIndex(c.angle), c.index) << c.angle;
}

// Whole turns bring an angle into (-pi, pi]; what is not finite becomes 0,
// and a huge angle still ends in range.
TEST(WrapAngle, WholeTurnsBringTheAngleIntoRange) {
  struct Case {
    float in, out;
  };
  const float inf = std::numeric_limits<float>::infinity();
  for (const Case c : {Case{3.14159265f, 3.14159265f}, Case{-3.14159265f, 3.14159265f}, Case{4.0f, -2.2831853f},
                       Case{-4.0f, 2.2831853f}, Case{13.0f, 0.4336293f}, Case{0.5f, 0.5f}, Case{-0.5f, -0.5f},
                       Case{inf, 0.0f}, Case{-inf, 0.0f}, Case{std::numeric_limits<float>::quiet_NaN(), 0.0f}}) {
    EXPECT_NEAR(WrapAngle(c.in), c.out, 1e-5f) << c.in;
  }
  const float huge = WrapAngle(1.0e30f);
  EXPECT_GT(huge, -3.14159265f);
  EXPECT_LE(huge, 3.14159265f);
}
