// 4 x 4 matrices and rotation quaternions.
//
// Mat44 is row-major (row r, column c is m[4r + c]) and vectors are rows
// multiplied from the left: v' = v x M. Rows 0 to 2 are the frame's X, Y and
// Z axes, row 3 the translation. Quat is {x, y, z, w} with w the scalar part.
// A quaternion's matrix (Mat44::FromQuat) used with row vectors turns by the
// inverse of the usual column-vector reading; every quaternion goes through
// FromQuat and QuatFromMat, so the engine is consistent with itself.
//
// Operations that write an `out` argument return it. Each computes its whole
// result before storing it, so out may be one of the inputs.
#pragma once

#include <cmath>

#include "core/math/vector.h"

struct alignas(16) Quat {
  float x, y, z, w;

  // Divides all four by the length; a zero quaternion stays as it is.
  Quat& Normalize() {
    const float len = std::sqrt(x * x + y * y + z * z + w * w);
    if (len != 0.0f) {
      x /= len;
      y /= len;
      z /= len;
      w /= len;
    }
    return *this;
  }
};

struct alignas(16) Mat44 {
  float m[16];

  Mat44& SetIdentity() {
    *this = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    return *this;
  }
  Mat44& Clear() {
    *this = {};
    return *this;
  }

  // out = this x other (this applies first).
  Mat44& Mul(Mat44& out, const Mat44& other) const {
    Mat44 r;
    for (int row = 0; row < 4; ++row) {
      const float* a = &m[4 * row];
      for (int c = 0; c < 4; ++c)
        r.m[4 * row + c] = a[0] * other.m[c] + a[1] * other.m[4 + c] + a[2] * other.m[8 + c] + a[3] * other.m[12 + c];
    }
    return out = r;
  }
  // this = a x b with b's fourth column taken as (0, 0, 0, b15); the result
  // is then copied to out as well.
  Mat44& MulAffine(Mat44& out, const Mat44& a, const Mat44& b) {
    Mat44 affine_b = b;
    affine_b.m[3] = affine_b.m[7] = affine_b.m[11] = 0.0f;
    a.Mul(*this, affine_b);
    return out = *this;
  }

  float* GetTranslationPtr() { return &m[12]; }
  const float* GetTranslationPtr() const { return &m[12]; }
  // out = (m12, m13, m14, 0).
  Vec4& GetTranslation(Vec4& out) const { return out = Vec4::Vec4XYZ(m[12], m[13], m[14]); }
  Vec4& CopyTranslation(Vec4& out) const { return GetTranslation(out); }
  Mat44& SetTranslation(const Vec4& v) {
    m[12] = v.x;
    m[13] = v.y;
    m[14] = v.z;
    return *this;
  }
  Mat44& Translate(float dx, float dy, float dz) {
    m[12] += dx;
    m[13] += dy;
    m[14] += dz;
    return *this;
  }
  // Rows 0, 1 and 2 times sx, sy and sz: all four columns, or the first three.
  Mat44& ScaleRows4(float sx, float sy, float sz) { return ScaleRows(sx, sy, sz, 4); }
  Mat44& ScaleRows3(float sx, float sy, float sz) { return ScaleRows(sx, sy, sz, 3); }
  // The 3 x 3 part becomes the transpose of other's; the rest is unchanged.
  Mat44& SetTransposed3(const Mat44& other) {
    const Mat44 src = other;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) m[4 * r + c] = src.m[4 * c + r];
    return *this;
  }

  // 1 only when m0, m5, m10, m4, m8, m1, m9, m2, m6, m12, m13 and m14 all
  // equal 1.0. Not an identity test: model drawing keys a node flag on
  // exactly this.
  int CheckElements() const;

  // Headings in radians: atan2(a, b) of the elements named, computed as
  // atan(a / b) turned by 3.141593 where b < 0, so straight back gives
  // 3.141593, a little more than pi.
  float AngleOfRow0XY() const;  // of (m0, m1): atan2(m0, m1)
  float AngleOfRow1XY() const;  // atan2(m4, m5)
  float AngleOfRow1YZ() const;  // atan2(m5, m6)
  float AngleOfRow0XZ() const;  // 1.570796 - atan2(m0, m2)

  // The rotation of q scaled by 2 / |q|² (a zero q gives the identity).
  Mat44& FromQuat(const Quat& q) {
    const float sum = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    const float s = sum != 0.0f ? 2.0f / sum : 0.0f;
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    *this = {{1.0f - (yy + zz) * s, (xy - wz) * s, (xz + wy) * s, 0.0f,  //
              (xy + wz) * s, 1.0f - (xx + zz) * s, (yz - wx) * s, 0.0f,  //
              (xz - wy) * s, (yz + wx) * s, 1.0f - (xx + yy) * s, 0.0f,  //
              0.0f, 0.0f, 0.0f, 1.0f}};
    return *this;
  }

private:
  Mat44& ScaleRows(float sx, float sy, float sz, int columns) {
    const float s[3] = {sx, sy, sz};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < columns; ++c) m[4 * r + c] *= s[r];
    return *this;
  }
};

inline Mat44& MatIdentity(Mat44& m) { return m.SetIdentity(); }
inline Mat44& MatTranslation(Mat44& out, float x, float y, float z) {
  out.SetIdentity();
  out.m[12] = x;
  out.m[13] = y;
  out.m[14] = z;
  return out;
}
inline Mat44& MatScaling(Mat44& out, float sx, float sy, float sz) {
  out.Clear();
  out.m[0] = sx;
  out.m[5] = sy;
  out.m[10] = sz;
  out.m[15] = 1.0f;
  return out;
}
// v x MatRotationX(a) turns v as Vec4::RotateX(a) does; v x MatRotationZ(a)
// as Vec4::RotateZ(-a) does.
Mat44& MatRotationX(Mat44& out, float angle);
Mat44& MatRotationY(Mat44& out, float angle);
Mat44& MatRotationZ(Mat44& out, float angle);

// out = (v.x, v.y, v.z) x m's 3 x 3 part, out.w = 1.
inline Vec4& Vec3Rotate(Vec4& out, const Vec4& v, const Mat44& m) {
  const float* a = m.m;
  return out = {v.x * a[0] + v.y * a[4] + v.z * a[8], v.x * a[1] + v.y * a[5] + v.z * a[9],
                v.x * a[2] + v.y * a[6] + v.z * a[10], 1.0f};
}
// out = (v.x, v.y, v.z, 1) x m, all four components, no division.
inline Vec4& Vec3Transform(Vec4& out, const Vec4& v, const Mat44& m) {
  const float* a = m.m;
  return out = {v.x * a[0] + v.y * a[4] + v.z * a[8] + a[12], v.x * a[1] + v.y * a[5] + v.z * a[9] + a[13],
                v.x * a[2] + v.y * a[6] + v.z * a[10] + a[14], v.x * a[3] + v.y * a[7] + v.z * a[11] + a[15]};
}
// Vec3Transform, then x, y and z divided by the resulting w unless it is 0.
inline Vec4& Vec3TransformCoord(Vec4& out, const Vec4& v, const Mat44& m) {
  Vec3Transform(out, v, m);
  if (out.w != 0.0f) {
    out.x /= out.w;
    out.y /= out.w;
    out.z /= out.w;
  }
  return out;
}
// out = (p.x, p.y, p.z, 1) x FromQuat(QuatFromAxisAngle(axis, angle)).
Vec4& Vec3RotateAxisAngle(Vec4& out, const Vec4& axis, float angle, const Vec4& p);

// m without translation and with rows 0 to 2 of unit length (a zero row stays
// zero); m3, m7, m11 and m15 are kept.
Mat44& MatRotationOnly(Mat44& out, const Mat44& m);
// diag(|row 0|, |row 1|, |row 2|, 1).
Mat44& MatScaleOnly(Mat44& out, const Mat44& m);
// m's rotation rebuilt through a unit quaternion, m's translation kept.
Mat44& MatOrthonormalize(Mat44& out, const Mat44& m);
// 0 with scale (w left as it was), unit rotation and translation (w 0) of m.
// 1 when an element of m is beyond +-1e7 or NaN: scale (1, 1, 1, 0),
// rotation (1, 0, 0, 0), translation 0.
int MatDecompose(const Mat44& m, Vec4& scale, Quat& rotation, Vec4& translation);
// Inverse of an affine matrix; the identity when its 3 x 3 part is singular.
Mat44& MatInverseAffine(Mat44& out, const Mat44& m);
// Gauss-Jordan with partial pivoting; the identity when m is singular.
Mat44& MatInverse(Mat44& out, const Mat44& m);

// View matrix of a camera at eye looking at target (left-handed); the
// identity when eye and target coincide. A roll turns the view about its
// direction.
Mat44& MatLookAt(Mat44& out, const Vec4& eye, const Vec4& target, const Vec4& up, float roll);

inline Mat44& QuatToMat(Mat44& out, const Quat& q) { return out.FromQuat(q); }
// The quaternion of m's rotation. Outside the trace method the largest
// diagonal element picks the axis, or axis_choice 0, 1 or 2 does; the axis
// taken then goes to *axis_used when it is given.
Quat& QuatFromMat(Quat& out, const Mat44& m, int axis_choice, int* axis_used = nullptr);
// The Hamilton product a b.
inline Quat& QuatMul(Quat& out, const Quat& a, const Quat& b) {
  const float dot = a.x * b.x + a.y * b.y + a.z * b.z;
  return out = {a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y), a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z),
                a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x), a.w * b.w - dot};
}
// a + (b - a) t, normalised.
inline Quat& QuatLerp(Quat& out, const Quat& a, const Quat& b, float t) {
  out = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
  return out.Normalize();
}
// Along the shorter arc: sine weights while a . b < 0.9825, else QuatLerp.
Quat& QuatSlerp(Quat& out, const Quat& a, const Quat& b, float t);
// (axis sin(angle / 2), cos(angle / 2)) with the four values normalised
// together, so the axis should be of unit length (a longer one is not
// shortened on its own); (1, 0, 0, 0) when the four values have no length.
Quat& QuatFromAxisAngle(Quat& out, const Vec4& axis, float angle);
