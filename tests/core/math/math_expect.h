// Comparisons and random inputs shared by the vector and matrix tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>

#include "core/math/matrix.h"

// Compares vectors, quaternions and matrices element by element within an absolute tolerance, and
// draws repeatable random inputs for the tests. The comparisons return an AssertionResult, so a
// failed EXPECT_TRUE shows both operands through the stream operators. A tolerance of 0 demands
// equal values, though 0 and -0 still match.
inline std::ostream& operator<<(std::ostream& os, const Vec4& v) {
  return os << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
}
inline std::ostream& operator<<(std::ostream& os, const Quat& q) {
  return os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}
inline std::ostream& operator<<(std::ostream& os, const Mat44& m) {
  os << "[";
  // Element 15 also has i % 4 == 3, so the closing bracket must be tested before the row
  // separator.
  for (int i = 0; i < 16; ++i) os << m.m[i] << (i == 15 ? "]" : i % 4 == 3 ? " | " : " ");
  return os;
}

inline ::testing::AssertionResult Near4(const float* a, const float* b, float tol) {
  // Written as !(... <= tol) so that a NaN, which fails every ordered comparison, counts as a
  // mismatch.
  for (int i = 0; i < 4; ++i)
    if (!(std::fabs(a[i] - b[i]) <= tol)) return ::testing::AssertionFailure() << "component " << i;
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult VecNear(const Vec4& a, const Vec4& b, float tol = 1e-6f) {
  // Near4 walks four floats from x, so x, y, z and w must stay adjacent and in that order.
  auto r = Near4(&a.x, &b.x, tol);
  return r ? r : r << ": " << a << " vs " << b;
}

inline ::testing::AssertionResult QuatNear(const Quat& a, const Quat& b, float tol = 1e-6f) {
  auto r = Near4(&a.x, &b.x, tol);
  return r ? r : r << ": " << a << " vs " << b;
}

// q and -q stand for the same rotation.
inline ::testing::AssertionResult SameRotation(const Quat& a, const Quat& b, float tol) {
  const Quat minus_b = {-b.x, -b.y, -b.z, -b.w};
  if (QuatNear(a, b, tol) || QuatNear(a, minus_b, tol)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a << " vs +-" << b;
}

inline ::testing::AssertionResult MatNear(const Mat44& a, const Mat44& b, float tol = 1e-6f) {
  for (int i = 0; i < 16; ++i)
    if (!(std::fabs(a.m[i] - b.m[i]) <= tol))
      return ::testing::AssertionFailure() << "element " << i << ": " << a << " vs " << b;
  return ::testing::AssertionSuccess();
}

inline Mat44 Identity() {
  Mat44 m;
  return m.SetIdentity();
}

// Fixed seed: failures reproduce.
class MathRandom {
public:
  float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
  Quat UnitQuat() {
    Quat q;
    // Redraws anything shorter than 0.1 (squared length 0.01), which keeps Normalize away from a
    // near-zero length.
    do q = {Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)};
    while (q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w < 0.01f);
    return q.Normalize();
  }
  // Scale, then rotation, then translation.
  Mat44 Affine(float scale_lo, float scale_hi, float reach) {
    Mat44 m;
    m.FromQuat(UnitQuat());
    // Scaling rows, not columns, makes the scale act first on a row vector.
    m.ScaleRows3(Uniform(scale_lo, scale_hi), Uniform(scale_lo, scale_hi), Uniform(scale_lo, scale_hi));
    m.SetTranslation(Vec4::Vec4XYZ(Uniform(-reach, reach), Uniform(-reach, reach), Uniform(-reach, reach)));
    return m;
  }

private:
  // Every instance restarts the same sequence, and an added draw shifts all later values.
  std::mt19937 rng_{20240603};
};
