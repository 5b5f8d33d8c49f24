#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/math/math_constants.h"
#include "core/math/matrix.h"
#include "tests/core/math/math_expect.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

Mat44 Counting() {
  Mat44 m;
  for (int i = 0; i < 16; ++i) m.m[i] = static_cast<float>(i + 1);
  return m;
}

Mat44 Product(const Mat44& a, const Mat44& b) {
  Mat44 out;
  return a.Mul(out, b);
}

Vec4 Transform(const Vec4& v, const Mat44& m) {
  Vec4 out;
  return Vec3Transform(out, v, m);
}

}  // namespace

TEST(Mat44, ConstructionAndVectorTransforms) {
  Mat44 m;
  EXPECT_TRUE(VecNear(Transform({1, 2, 3, 9}, MatTranslation(m, 10, 20, 30)), {11, 22, 33, 1}, 0));
  EXPECT_TRUE(VecNear(Transform({1, 2, 3, 9}, MatScaling(m, 2, 3, 4)), {2, 6, 12, 1}, 0));
  EXPECT_TRUE(VecNear(Transform({1, 0, 0, 0}, MatRotationZ(m, kPi / 2)), {0, -1, 0, 1}));
  EXPECT_TRUE(VecNear(Transform({1, 0, 0, 0}, MatRotationY(m, kPi / 2)), {0, 0, 1, 1}));

  MatRotationX(m, 0.3f);
  EXPECT_EQ(m.m[5], std::cos(0.3f));
  EXPECT_EQ(m.m[6], -std::sin(0.3f));
  EXPECT_EQ(m.m[9], std::sin(0.3f));
  MatRotationY(m, 0.3f);
  EXPECT_EQ(m.m[2], std::sin(0.3f));
  EXPECT_EQ(m.m[8], -std::sin(0.3f));
  MatRotationZ(m, 0.3f);
  EXPECT_EQ(m.m[1], -std::sin(0.3f));
  EXPECT_EQ(m.m[4], std::sin(0.3f));

  // X turns as Vec4::RotateX, Z as Vec4::RotateZ the other way.
  MathRandom rnd;
  for (int i = 0; i < 100; ++i) {
    const Vec4 v = {rnd.Uniform(-5, 5), rnd.Uniform(-5, 5), rnd.Uniform(-5, 5), 1};
    const float a = rnd.Uniform(-4, 4);
    Vec4 turned = v;
    ASSERT_TRUE(VecNear(Transform(v, MatRotationX(m, a)), turned.RotateX(a), 1e-5f));
    turned = v;
    ASSERT_TRUE(VecNear(Transform(v, MatRotationZ(m, a)), turned.RotateZ(-a), 1e-5f));
  }

  // Rotate ignores the translation and sets w to 1; the coordinate form
  // divides by w unless it is 0.
  Vec4 out;
  MatTranslation(m, 10, 20, 30);
  EXPECT_TRUE(VecNear(Vec3Rotate(out, {1, 2, 3, 0}, m), {1, 2, 3, 1}, 0));
  MatScaling(m, 1, 1, 1).m[15] = 2;
  m.m[12] = 4;
  EXPECT_TRUE(VecNear(Vec3TransformCoord(out, {2, 4, 6, 0}, m), {3, 2, 3, 2}, 0));
  m.m[15] = 0;
  m.m[12] = 0;
  EXPECT_TRUE(VecNear(Vec3TransformCoord(out, {2, 4, 6, 0}, m), {2, 4, 6, 0}, 0));
}

TEST(Mat44, ProductsApplyTheLeftOperandFirst) {
  const Mat44 a = Counting();
  const Mat44 expected = {{90, 100, 110, 120, 202, 228, 254, 280, 314, 356, 398, 440, 426, 484, 542, 600}};
  EXPECT_TRUE(MatNear(Product(a, a), expected, 0));
  Mat44 same = a;
  same.Mul(same, same);  // out may be an operand
  EXPECT_TRUE(MatNear(same, expected, 0));

  Mat44 t, s;
  MatTranslation(t, 1, 2, 3);
  MatScaling(s, 2, 3, 4);
  EXPECT_TRUE(VecNear(Transform({0, 0, 0, 0}, Product(t, s)), {2, 6, 12, 1}, 0));
  EXPECT_TRUE(VecNear(Transform({0, 0, 0, 0}, Product(s, t)), {1, 2, 3, 1}, 0));

  // MulAffine reads b's fourth column as (0, 0, 0, b15) and leaves its
  // result in this matrix as well as in out.
  Mat44 b = s;
  b.m[3] = 5;
  b.m[7] = 6;
  b.m[11] = 7;
  b.m[15] = 2;
  Mat44 a2 = t;
  a2.m[3] = 0.5f;
  Mat44 holder, out;
  holder.MulAffine(out, a2, b);
  const Mat44 affine = {{2, 0, 0, 1, 0, 3, 0, 0, 0, 0, 4, 0, 2, 6, 12, 2}};
  EXPECT_TRUE(MatNear(out, affine, 0));
  EXPECT_TRUE(MatNear(holder, affine, 0));
  holder.MulAffine(a2, a2, b);  // out may be a
  EXPECT_TRUE(MatNear(a2, affine, 0));
}

TEST(Mat44, ElementAccess) {
  Mat44 m = Counting();
  Vec4 v = {9, 9, 9, 9};
  EXPECT_TRUE(VecNear(m.GetTranslation(v), {13, 14, 15, 0}, 0));
  v = {9, 9, 9, 9};
  EXPECT_TRUE(VecNear(m.CopyTranslation(v), {13, 14, 15, 0}, 0));
  EXPECT_EQ(m.GetTranslationPtr(), &m.m[12]);
  m.SetTranslation({1, 2, 3, 4}).Translate(1, 1, 1);
  EXPECT_TRUE(MatNear(m, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 2, 3, 4, 16}}, 0));

  Mat44 r = Counting();
  r.ScaleRows4(2, 3, 4);
  EXPECT_TRUE(MatNear(r, {{2, 4, 6, 8, 15, 18, 21, 24, 36, 40, 44, 48, 13, 14, 15, 16}}, 0));
  r = Counting();
  r.ScaleRows3(2, 3, 4);
  EXPECT_TRUE(MatNear(r, {{2, 4, 6, 4, 15, 18, 21, 8, 36, 40, 44, 12, 13, 14, 15, 16}}, 0));

  const Mat44 transposed = {{1, 5, 9, 4, 2, 6, 10, 8, 3, 7, 11, 12, 13, 14, 15, 16}};
  Mat44 t;
  t = Counting();
  EXPECT_TRUE(MatNear(t.SetTransposed3(Counting()), transposed, 0));
  t = Counting();
  EXPECT_TRUE(MatNear(t.SetTransposed3(t), transposed, 0));  // in place
}

TEST(Mat44, CheckElementsWantsTwelveOnes) {
  Mat44 ones;
  for (float& e : ones.m) e = 1.0f;
  EXPECT_EQ(ones.CheckElements(), 1);
  ones.m[3] = 5;   // m3, m7, m11, m15 are not looked at
  ones.m[15] = 0;
  EXPECT_EQ(ones.CheckElements(), 1);
  ones.m[14] = 0;
  EXPECT_EQ(ones.CheckElements(), 0);
  EXPECT_EQ(Identity().CheckElements(), 0);
}

TEST(Mat44, Headings) {
  Mat44 m = {};
  m.m[0] = 1;
  m.m[1] = -1;
  m.m[2] = 1;
  m.m[5] = 1;
  m.m[6] = -1;
  EXPECT_NEAR(m.AngleOfRow0XY(), 3 * kPi / 4, 1e-6f);
  EXPECT_EQ(m.AngleOfRow1XY(), 0.0f);
  EXPECT_NEAR(m.AngleOfRow1YZ(), 3 * kPi / 4, 1e-6f);
  EXPECT_NEAR(m.AngleOfRow0XZ(), kPi / 4, 1e-6f);
  // Straight back: atan(-0) plus the rounded pi, not atan2's pi.
  m.m[4] = 0;
  m.m[5] = -1;
  EXPECT_EQ(m.AngleOfRow1XY(), 3.141593f);
  m.m[0] = 0;  // row 0 along +z: a quarter turn of 1.570796 less nothing
  EXPECT_EQ(m.AngleOfRow0XZ(), 1.570796f);

  // Row 1 of a z rotation is (sin a, cos a): its heading is a, also where
  // cos a is too small for the quotient and the library's atan2 takes over.
  for (float a : {0.0f, 0.5f, -0.5f, 2.5f, -2.5f, kPi / 2, -kPi / 2, 1.57075f, 3.1f, -3.1f})
    EXPECT_NEAR(MatRotationZ(m, a).AngleOfRow1XY(), a, 2e-6f) << a;
}

TEST(Mat44, InverseAffineOfSingularInputIsTheIdentity) {
  Mat44 zero = {};
  Mat44 flat;
  MatScaling(flat, 1, 0, 1).SetTranslation({5, 6, 7, 0});
  Mat44 twin = Identity();
  twin.m[4] = 1;  // row 1 = row 0
  twin.m[5] = 0;
  // Rows (1, 2, 3), (4, 5, 6), (7, 8, 9): the six terms cancel exactly.
  Mat44 cancelling = {{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 1, 1, 1, 1}};
  for (const Mat44& m : {zero, flat, twin}) {
    Mat44 out = Counting();
    EXPECT_TRUE(MatNear(MatInverseAffine(out, m), Identity(), 0)) << m;
    out = Counting();
    EXPECT_TRUE(MatNear(MatInverse(out, m), Identity(), 0)) << m;
  }
  Mat44 out;
  EXPECT_TRUE(MatNear(MatInverseAffine(out, cancelling), Identity(), 0)) << out;
}

TEST(Mat44, InverseTimesMatrixIsTheIdentity) {
  // Within `linear` on the 3 x 3 part and column 3, `translation` on m12..m14.
  const auto near_identity = [](const Mat44& p, float linear, float translation) -> ::testing::AssertionResult {
    for (int e = 0; e < 16; ++e) {
      const float tol = e >= 12 && e < 15 ? translation : linear;
      if (!(std::fabs(p.m[e] - Identity().m[e]) <= tol)) return ::testing::AssertionFailure() << "element " << e << ": " << p;
    }
    return ::testing::AssertionSuccess();
  };
  // Affine input: scales 0.25 to 4, translations within 100. The measured
  // worst cases are 2.4e-7 and 2.3e-5 for the affine inverse and 2.7e-6 and
  // 1.6e-4 for Gauss-Jordan.
  MathRandom rnd;
  for (int i = 0; i < 1000; ++i) {
    const Mat44 m = rnd.Affine(0.25f, 4.0f, 100.0f);
    Mat44 inv;
    MatInverseAffine(inv, m);
    ASSERT_TRUE(near_identity(Product(inv, m), 1e-6f, 1e-4f)) << i << " " << m;
    ASSERT_TRUE(near_identity(Product(m, inv), 1e-6f, 1e-4f)) << i << " " << m;
    Mat44 general;
    ASSERT_TRUE(near_identity(Product(MatInverse(general, m), m), 1e-5f, 1e-3f)) << i << " " << m;
    Mat44 in_place = m;  // out may be m
    ASSERT_TRUE(MatNear(MatInverseAffine(in_place, in_place), inv, 0));
  }

  // The general inverse of non-affine matrices, pivoting included.
  for (int i = 0; i < 1000; ++i) {
    Mat44 m;
    for (float& e : m.m) e = rnd.Uniform(-1, 1);
    for (int d = 0; d < 4; ++d) m.m[5 * d] += rnd.Uniform(0, 1) < 0.5f ? 2.0f : -2.0f;
    Mat44 inv;
    ASSERT_TRUE(near_identity(Product(MatInverse(inv, m), m), 1e-5f, 1e-5f)) << i << " " << m;
  }
  const Mat44 swap = {{0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0}};  // zero first pivot
  Mat44 inv;
  EXPECT_TRUE(MatNear(MatInverse(inv, swap), swap, 0));
}

TEST(Quat, MatrixConversionsRoundTrip) {
  Mat44 m, rz;
  // A quaternion of a z turn gives the matrix MatRotationZ gives.
  const float a = 0.8f;
  const Quat qz = {0, 0, std::sin(a / 2), std::cos(a / 2)};
  EXPECT_TRUE(MatNear(m.FromQuat(qz), MatRotationZ(rz, a), 1e-6f));
  // Scaled by 2 / |q|²: a longer q gives the same matrix, zero the identity.
  EXPECT_TRUE(MatNear(QuatToMat(m, {0, 0, 3 * qz.z, 3 * qz.w}), rz, 1e-6f));
  EXPECT_TRUE(MatNear(QuatToMat(m, {0, 0, 0, 0}), Identity(), 0));

  // Back again, whichever branch is taken.
  MathRandom rnd;
  int branches[4] = {};  // trace, axis 0, 1, 2
  for (int i = 0; i < 2000; ++i) {
    const Quat q = rnd.UnitQuat();
    Quat back;
    int axis = -1;
    QuatFromMat(back, m.FromQuat(q), -1, &axis);
    ASSERT_TRUE(SameRotation(back, q, 2e-6f)) << i << " axis " << axis;
    ++branches[axis + 1];
    // A forced axis works too where that component is not small.
    const float parts[3] = {q.x, q.y, q.z};
    if (axis >= 0) {
      for (int forced = 0; forced < 3; ++forced) {
        if (std::fabs(parts[forced]) < 0.3f) continue;
        int used = -1;
        QuatFromMat(back, m, forced, &used);
        ASSERT_EQ(used, forced);
        ASSERT_TRUE(SameRotation(back, q, 1e-5f)) << i << " forced " << forced;
      }
    }
  }
  for (int b = 0; b < 4; ++b) EXPECT_GT(branches[b], 50) << b;

  // A forced axis with nothing under the root yields zeros, not NaNs.
  Mat44 bad = Identity();
  bad.m[0] = -1;
  bad.m[5] = -0.9f;
  bad.m[10] = 1;  // trace 0.1
  Quat q;
  EXPECT_TRUE(QuatNear(QuatFromMat(q, bad, 0), {0, 0, 0, 0}, 0));
  MatRotationZ(bad, kPi);  // exactly nothing under the root
  EXPECT_TRUE(QuatNear(QuatFromMat(q, bad, 0), {0, 0, 0, 0}, 0));
  EXPECT_TRUE(SameRotation(QuatFromMat(q, bad, -1), {0, 0, 1, 0}, 1e-6f));
  // An axis choice other than 0, 1 or 2 picks the largest diagonal element.
  int used = -1;
  EXPECT_TRUE(SameRotation(QuatFromMat(q, bad, 7, &used), {0, 0, 1, 0}, 1e-6f));
  EXPECT_EQ(used, 2);

  // Ties on the diagonal: m10 only when above both, then m0 only when above
  // m5. A trace of exactly 1 takes the trace method and names no axis.
  const float h = std::sqrt(0.5f);
  struct AxisCase {
    Quat q;
    int axis;
  } axis_cases[] = {
      {{h, 0, h, 0}, 0},               // half turn about (1, 0, 1): m0 = m10 = 0, m5 = -1
      {{h, h, 0, 0}, 1},               // about (1, 1, 0): m0 = m5 = 0, m10 = -1
      {{0.5f, 0.5f, 0.5f, 0.5f}, -1},  // a third turn about (1, 1, 1): m0 = m5 = m10 = 0
  };
  for (const AxisCase& c : axis_cases) {
    used = -1;
    QuatFromMat(q, m.FromQuat(c.q), -1, &used);
    EXPECT_EQ(used, c.axis) << c.q;
    EXPECT_TRUE(SameRotation(q, c.q, 1e-6f)) << c.q;
  }
}

TEST(Quat, ProductsMatchMatrixProducts) {
  struct Case {
    Quat a, b, ab;
  } cases[] = {
      {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}},  // i j = k
      {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, -1, 0}},  // j i = -k
      {{1, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, -1}},
      {{0, 0, 0, 1}, {0.5f, -0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f, 0.5f}},
  };
  for (const Case& c : cases) {
    Quat out;
    EXPECT_TRUE(QuatNear(QuatMul(out, c.a, c.b), c.ab, 0)) << c.a << c.b;
  }
  // The matrix of a b is a's matrix times b's: with row vectors a turns first.
  MathRandom rnd;
  for (int i = 0; i < 200; ++i) {
    const Quat a = rnd.UnitQuat(), b = rnd.UnitQuat();
    Quat ab;
    Mat44 ma, mb, mab;
    QuatMul(ab, a, b);
    ASSERT_TRUE(MatNear(mab.FromQuat(ab), Product(ma.FromQuat(a), mb.FromQuat(b)), 1e-5f)) << i;
    Quat in_place = a;
    ASSERT_TRUE(QuatNear(QuatMul(in_place, in_place, b), ab, 0)) << i;
  }
  Quat q = {0, 0, 0, 0};
  EXPECT_TRUE(QuatNear(q.Normalize(), {0, 0, 0, 0}, 0));
}

TEST(Quat, Slerp) {
  const Quat a = {0, 0, 0, 1};
  const auto with_dot = [](float d) { return Quat{std::sqrt(1 - d * d), 0, 0, d}; };
  const auto negated = [](const Quat& q) { return Quat{-q.x, -q.y, -q.z, -q.w}; };
  // Expected values in double: the arc from a to b at t, and the normalised
  // straight line.
  const auto arc = [](double d, double t) {
    const double half = std::acos(d) * t;
    return Quat{static_cast<float>(std::sin(half)), 0, 0, static_cast<float>(std::cos(half))};
  };
  const auto line = [](double d, double t) {
    const double x = t * std::sqrt(1 - d * d), w = 1 - t + t * d;
    const double len = std::sqrt(x * x + w * w);
    return Quat{static_cast<float>(x / len), 0, 0, static_cast<float>(w / len)};
  };

  struct Case {
    Quat from, to;
    float t;
    Quat expected;
    float tol;
  } cases[] = {
      {a, with_dot(0.98f), 0, a, 0},                       // the ends, exactly
      {a, with_dot(0.98f), 1, with_dot(0.98f), 0},
      {a, negated(with_dot(0.5f)), 1, with_dot(0.5f), 0},  // the shorter way: b negated
      {a, with_dot(0.98f), 0.5f, arc(0.98f, 0.5), 1e-6f},  // sine weights
      {a, with_dot(0.98f), 0.25f, arc(0.98f, 0.25), 1e-6f},
      {a, with_dot(0.99f), 0.25f, line(0.99f, 0.25), 1e-6f},  // normalised lerp
      {a, with_dot(0.9824f), 0.25f, arc(0.9824f, 0.25), 1e-6f},  // either side of 0.9825
      {a, with_dot(0.9825f), 0.25f, line(0.9825f, 0.25), 1e-6f},
      {a, with_dot(0.5f), 0.3f, arc(0.5f, 0.3), 1e-6f},
      {a, negated(a), 0.5f, a, 0},                         // opposite: lerp of a and -(-a)
      {a, a, 0.7f, a, 0},
  };
  for (const Case& c : cases) {
    Quat out;
    EXPECT_TRUE(QuatNear(QuatSlerp(out, c.from, c.to, c.t), c.expected, c.tol)) << c.to << " t " << c.t;
  }
  // The two branches differ measurably where the test above tells them apart.
  EXPECT_FALSE(QuatNear(arc(0.98f, 0.25), line(0.98f, 0.25), 1e-5f));
  EXPECT_FALSE(QuatNear(arc(0.99f, 0.25), line(0.99f, 0.25), 1e-5f));

  // QuatLerp normalises, and a zero result stays zero rather than NaN.
  Quat out;
  EXPECT_TRUE(QuatNear(QuatLerp(out, a, with_dot(0), 0.5f), {std::sqrt(0.5f), 0, 0, std::sqrt(0.5f)}, 1e-6f));
  EXPECT_TRUE(QuatNear(QuatLerp(out, a, negated(a), 0.5f), {0, 0, 0, 0}, 0));
}

TEST(Quat, FromAxisAngleAndAxisTurns) {
  const float r = std::sqrt(0.5f);
  struct Case {
    Vec4 axis;
    float angle;
    Quat expected;
  } cases[] = {
      {{0, 0, 1, 0}, kPi / 2, {0, 0, r, r}},
      {{0, 0, 1, 0}, -kPi / 2, {0, 0, -r, r}},
      {{1, 0, 0, 0}, kPi, {1, 0, 0, 0}},
      // The axis is not normalised on its own: x, y and z are scaled by
      // sin(angle / 2) and then the four values together.
      {{0, 0, 2, 0}, kPi / 2, {0, 0, 2 / std::sqrt(5.0f), 1 / std::sqrt(5.0f)}},
      {{0, 0, 0, 0}, 0, {0, 0, 0, 1}},        // no axis: w alone, the identity
      {{0, 0, 0, 0}, 1, {0, 0, 0, 1}},
      {{0, 0, 0, 0}, 4, {0, 0, 0, -1}},
  };
  for (const Case& c : cases) {
    Quat q;
    EXPECT_TRUE(QuatNear(QuatFromAxisAngle(q, c.axis, c.angle), c.expected, 1e-6f)) << c.axis << " " << c.angle;
  }

  // Turning about z by a matches MatRotationZ(a); w is 1 from the point form
  // and kept by the in-place one.
  MathRandom rnd;
  for (int i = 0; i < 100; ++i) {
    const float a = rnd.Uniform(-4, 4);
    const Vec4 p = {rnd.Uniform(-5, 5), rnd.Uniform(-5, 5), rnd.Uniform(-5, 5), 7};
    Mat44 m;
    Vec4 out, expected = Transform(p, MatRotationZ(m, a));
    ASSERT_TRUE(VecNear(Vec3RotateAxisAngle(out, {0, 0, 1, 0}, a, p), expected, 2e-5f));
    expected.w = 7;
    Vec4 turned = p;
    ASSERT_TRUE(VecNear(turned.RotateAxis({0, 0, 1, 0}, a), expected, 2e-5f));
  }
}

TEST(Mat44, RotationScaleAndDecomposition) {
  MathRandom rnd;
  for (int i = 0; i < 500; ++i) {
    const Quat q = rnd.UnitQuat();
    const Vec4 s = {rnd.Uniform(0.1f, 10), rnd.Uniform(0.1f, 10), rnd.Uniform(0.1f, 10), 0};
    const Vec4 t = {rnd.Uniform(-1000, 1000), rnd.Uniform(-1000, 1000), rnd.Uniform(-1000, 1000), 0};
    Mat44 m, r;
    m.FromQuat(q).ScaleRows3(s.x, s.y, s.z).SetTranslation(t);
    r.FromQuat(q);

    Mat44 out;
    ASSERT_TRUE(MatNear(MatRotationOnly(out, m), r, 2e-6f)) << i;
    MatScaleOnly(out, m);
    ASSERT_TRUE(VecNear({out.m[0], out.m[5], out.m[10], out.m[15]}, {s.x, s.y, s.z, 1}, 1e-5f)) << i;
    Mat44 expected = r;
    expected.SetTranslation(t);
    ASSERT_TRUE(MatNear(MatOrthonormalize(out, m), expected, 2e-6f)) << i;

    Vec4 scale = {0, 0, 0, 42}, translation;
    Quat rotation;
    ASSERT_EQ(MatDecompose(m, scale, rotation, translation), 0);
    ASSERT_TRUE(VecNear(scale, {s.x, s.y, s.z, 42}, 1e-5f)) << i;  // w left as it was
    ASSERT_TRUE(VecNear(translation, t, 0)) << i;
    ASSERT_TRUE(SameRotation(rotation, q, 2e-6f)) << i;
  }

  // Zero rows stay zero, and m3, m7, m11, m15 pass through.
  Mat44 m = Counting();
  m.m[4] = m.m[5] = m.m[6] = 0;
  Mat44 out;
  MatRotationOnly(out, m);
  EXPECT_EQ(out.m[4], 0.0f);
  EXPECT_EQ(out.m[6], 0.0f);
  EXPECT_TRUE(VecNear({out.m[3], out.m[7], out.m[11], out.m[15]}, {4, 8, 12, 16}, 0));
  EXPECT_TRUE(VecNear({out.m[12], out.m[13], out.m[14], 0}, {0, 0, 0, 0}, 0));
  EXPECT_NEAR(out.m[0] * out.m[0] + out.m[1] * out.m[1] + out.m[2] * out.m[2], 1.0f, 1e-6f);
  // A flattened matrix still decomposes to defined values.
  MatScaling(m, 2, 0, 3);
  Vec4 scale, translation;
  Quat rotation;
  EXPECT_EQ(MatDecompose(m, scale, rotation, translation), 0);
  EXPECT_EQ(scale.y, 0.0f);
  for (float e : {rotation.x, rotation.y, rotation.z, rotation.w}) EXPECT_FALSE(std::isnan(e));
}

TEST(Mat44, DecomposeRefusesOutOfRangeElements) {
  struct Case {
    int element;
    float value;
    int expected;
  } cases[] = {
      {12, 2e7f, 1}, {0, -2e7f, 1}, {15, kNaN, 1}, {3, kInf, 1}, {12, 1e7f, 0}, {5, -1e7f, 0},
  };
  for (const Case& c : cases) {
    Mat44 m;
    MatTranslation(m, 1, 2, 3).m[c.element] = c.value;
    Vec4 scale = {5, 5, 5, 5}, translation = {5, 5, 5, 5};
    Quat rotation = {5, 5, 5, 5};
    EXPECT_EQ(MatDecompose(m, scale, rotation, translation), c.expected) << c.element << " " << c.value;
    if (c.expected == 1) {
      EXPECT_TRUE(VecNear(scale, {1, 1, 1, 0}, 0));
      EXPECT_TRUE(QuatNear(rotation, {1, 0, 0, 0}, 0));
      EXPECT_TRUE(VecNear(translation, {0, 0, 0, 0}, 0));
    }
  }
}

TEST(Mat44, LookAt) {
  Mat44 view;
  // Level view north (+y) in the z-up world, up given as the frame's y: the
  // target lies ahead on view z, a point above it is up on view y, and a
  // point east of it is right on view x (the picture is not mirrored).
  const Vec4 eye = {0, -10, 2, 0}, target = {0, 0, 2, 0}, up = {0, 1, 0, 0};
  MatLookAt(view, eye, target, up, 0);
  EXPECT_TRUE(VecNear(Transform(eye, view), {0, 0, 0, 1}, 1e-6f));
  EXPECT_TRUE(VecNear(Transform(target, view), {0, 0, 10, 1}, 1e-6f));
  EXPECT_TRUE(VecNear(Transform({0, 0, 3, 0}, view), {0, 1, 10, 1}, 1e-6f));
  EXPECT_TRUE(VecNear(Transform({1, 0, 2, 0}, view), {1, 0, 10, 1}, 1e-6f));

  // Other directions keep east-north-up a right-handed picture: looking
  // east, north is on the left; from straight above with up (0, 0, 1),
  // north is up and east right.
  struct Case {
    Vec4 eye, target, up, point, expected;
  };
  const Case cases[] = {
      {{-10, 0, 2, 0}, {0, 0, 2, 0}, {0, 1, 0, 0}, {0, 1, 2, 0}, {-1, 0, 10, 1}},
      {{-10, 0, 2, 0}, {0, 0, 2, 0}, {0, 1, 0, 0}, {0, 0, 3, 0}, {0, 1, 10, 1}},
      {{0, 0, 10, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {1, 0, 10, 1}},
      {{0, 0, 10, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 1, 10, 1}},
  };
  for (const Case& c : cases) {
    Mat44 v;
    MatLookAt(v, c.eye, c.target, c.up, 0);
    EXPECT_TRUE(VecNear(Transform(c.point, v), c.expected, 1e-5f))
        << c.eye.x << "," << c.eye.y << "," << c.eye.z << " -> " << c.point.x << "," << c.point.y << "," << c.point.z;
  }

  // A roll is the view times MatRotationZ(-roll).
  Mat44 rolled, turn;
  MatLookAt(rolled, eye, target, up, 0.3f);
  EXPECT_TRUE(MatNear(rolled, Product(view, MatRotationZ(turn, -0.3f)), 0));

  // Degenerate input: the same point, or up along the view direction.
  rolled = Counting();
  EXPECT_TRUE(MatNear(MatLookAt(rolled, eye, {0, -10, 2, 5}, up, 0.3f), Identity(), 0));
  MatLookAt(view, {0, 0, 0, 0}, {0, 0, 5, 0}, up, 0);
  for (int e : {0, 1, 4, 5, 8, 9, 12, 13}) EXPECT_EQ(view.m[e], 0.0f) << e;
  EXPECT_TRUE(VecNear({view.m[2], view.m[6], view.m[10], view.m[14]}, {0, 0, 1, 0}, 0));
}
