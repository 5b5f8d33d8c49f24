/*
 * Builds, splits, inverts and blends transforms, passing between Mat44 and Quat. RotationAbout,
 * QuatFromMat and Mat44::FromQuat share one sign convention, so a sign changed in one must change
 * in the others. MatDecompose and MatOrthonormalize strip scale and translation first, then take a
 * normalised quaternion of what is left. No state is kept between calls.
 */
#include "core/math/matrix.h"

#include <algorithm>
#include <utility>

namespace {

float RowLength(const Mat44& m, int row) {
  const float* r = &m.m[4 * row];
  return std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
}

// Identity but for M(i,i) = M(j,j) = cos, M(i,j) = -sin, M(j,i) = sin.
Mat44& RotationAbout(Mat44& out, float angle, int i, int j) {
  const float c = std::cos(angle), s = std::sin(angle);
  out.SetIdentity();
  // The pair (1, 2) fills m5, m6, m9 and m10. Swapping i and j would reverse the turn, which is
  // why the Y rotation passes (2, 0).
  out.m[5 * i] = c;
  out.m[4 * i + j] = -s;
  out.m[4 * j + i] = s;
  out.m[5 * j] = c;
  return out;
}

// QuatFromMat expects rows of unit length, so scale is divided out beforehand; the final Normalize
// takes up what skewed rows leave over.
Quat NormalizedQuatOfRotation(const Mat44& m) {
  Mat44 rotation;
  Quat q;
  QuatFromMat(q, MatRotationOnly(rotation, m), -1);
  return q.Normalize();
}

}  // namespace

int Mat44::CheckElements() const {
  // An identity matrix gives 0 here, because its off-diagonal elements are 0. The fourth column is
  // not looked at.
  for (int i : {0, 5, 10, 4, 8, 1, 9, 2, 6, 12, 13, 14})
    if (m[i] != 1.0f) return 0;
  return 1;
}

float Mat44::AngleOfRow0XY() const { return CalcAngle2D(m[0], m[1]); }
float Mat44::AngleOfRow1XY() const { return CalcAngle2D(m[4], m[5]); }
float Mat44::AngleOfRow1YZ() const { return CalcAngle2D(m[5], m[6]); }
// Undoes MatRotationY: for an angle of 0.5, atan2(cos 0.5, sin 0.5) is 1.070796, and the
// subtraction gives 0.5 back.
float Mat44::AngleOfRow0XZ() const { return 1.570796f - CalcAngle2D(m[0], m[2]); }

Mat44& MatRotationX(Mat44& out, float angle) { return RotationAbout(out, angle, 1, 2); }
// m0 = cos, m2 = sin, m8 = -sin.
Mat44& MatRotationY(Mat44& out, float angle) { return RotationAbout(out, angle, 2, 0); }
Mat44& MatRotationZ(Mat44& out, float angle) { return RotationAbout(out, angle, 0, 1); }

Vec4& Vec3RotateAxisAngle(Vec4& out, const Vec4& axis, float angle, const Vec4& p) {
  Quat q;
  Mat44 m;
  return Vec3Transform(out, p, m.FromQuat(QuatFromAxisAngle(q, axis, angle)));
}

Vec4& Vec4::RotateAxis(const Vec4& axis, float angle) {
  Quat q;
  Mat44 m;
  QuatFromAxisAngle(q, axis, angle).Normalize();
  // Vec3Rotate sets w to 1, so the result lands in a temporary and only x, y and z are copied;
  // this vector's own w survives.
  Vec4 turned;
  Vec3Rotate(turned, *this, m.FromQuat(q));
  x = turned.x;
  y = turned.y;
  z = turned.z;
  return *this;
}

Mat44& MatRotationOnly(Mat44& out, const Mat44& m) {
  Mat44 r = m;
  for (int row = 0; row < 3; ++row) {
    const float len = RowLength(m, row);
    if (len != 0.0f)
      for (int c = 0; c < 3; ++c) r.m[4 * row + c] /= len;
  }
  r.m[12] = r.m[13] = r.m[14] = 0.0f;
  return out = r;
}

Mat44& MatScaleOnly(Mat44& out, const Mat44& m) {
  // The lengths are evaluated before MatScaling clears out, so out may be m. They are never
  // negative, so a mirrored axis loses its sign.
  return MatScaling(out, RowLength(m, 0), RowLength(m, 1), RowLength(m, 2));
}

Mat44& MatOrthonormalize(Mat44& out, const Mat44& m) {
  Vec4 translation;
  m.GetTranslation(translation);
  return out.FromQuat(NormalizedQuatOfRotation(m)).SetTranslation(translation);
}

int MatDecompose(const Mat44& m, Vec4& scale, Quat& rotation, Vec4& translation) {
  for (float e : m.m) {
    // Written as a negated range test so that NaN, which fails both comparisons, is rejected too.
    if (!(e >= -1e7f && e <= 1e7f)) {
      scale = {1.0f, 1.0f, 1.0f, 0.0f};
      rotation = {1.0f, 0.0f, 0.0f, 0.0f};
      translation = {};
      return 1;
    }
  }
  m.GetTranslation(translation);
  scale.x = RowLength(m, 0);
  scale.y = RowLength(m, 1);
  scale.z = RowLength(m, 2);
  rotation = NormalizedQuatOfRotation(m);
  return 0;
}

Mat44& MatInverseAffine(Mat44& out, const Mat44& m) {
  // K. Wu's affine inverse: the determinant's positive and negative terms are
  // summed apart so that cancellation shows as a tiny ratio.
  const auto a = [&m](int r, int c) { return m.m[4 * r + c]; };
  const float terms[6] = {
      a(0, 0) * a(1, 1) * a(2, 2),  a(0, 1) * a(1, 2) * a(2, 0),  a(0, 2) * a(1, 0) * a(2, 1),
      -a(0, 2) * a(1, 1) * a(2, 0), -a(0, 1) * a(1, 0) * a(2, 2), -a(0, 0) * a(1, 2) * a(2, 1),
  };
  // Adding 0 to the other sum changes nothing; max and min keep the loop
  // free of branches that random signs would mispredict.
  float pos = 0.0f, neg = 0.0f;
  for (float t : terms) {
    pos += std::max(t, 0.0f);
    neg += std::min(t, 0.0f);
  }
  // pos - neg is the sum of the terms' magnitudes, so the ratio below is 1 when nothing cancels.
  // For diag(2, 3, 4) pos is 24, neg is 0, and m0 becomes 12 / 24 = 0.5.
  const float det = pos + neg;
  if (det == 0.0f || pos - neg == 0.0f || std::fabs(det / (pos - neg)) < 1e-15f) return out.SetIdentity();

  const float inv = 1.0f / det;
  Mat44 r;
  r.m[0] = (a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) * inv;
  r.m[4] = -(a(1, 0) * a(2, 2) - a(1, 2) * a(2, 0)) * inv;
  r.m[8] = (a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0)) * inv;
  r.m[1] = -(a(0, 1) * a(2, 2) - a(0, 2) * a(2, 1)) * inv;
  r.m[5] = (a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0)) * inv;
  r.m[9] = -(a(0, 0) * a(2, 1) - a(0, 1) * a(2, 0)) * inv;
  r.m[2] = (a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1)) * inv;
  r.m[6] = -(a(0, 0) * a(1, 2) - a(0, 2) * a(1, 0)) * inv;
  r.m[10] = (a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0)) * inv;
  // The translation is the old one, negated, times the inverted 3 x 3 part, so that part must be
  // finished first. With a scale of 2 and an x offset of 6, the new offset is -3.
  for (int c = 0; c < 3; ++c)
    r.m[12 + c] = -(a(3, 0) * r.m[c] + a(3, 1) * r.m[4 + c] + a(3, 2) * r.m[8 + c]);
  r.m[3] = r.m[7] = r.m[11] = 0.0f;
  r.m[15] = 1.0f;
  return out = r;
}

Mat44& MatInverse(Mat44& out, const Mat44& m) {
  float a[4][4], inv[4][4];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      a[r][c] = m.m[4 * r + c];
      inv[r][c] = r == c ? 1.0f : 0.0f;
    }
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    // Taking the largest remaining element as pivot keeps the divisor away from zero and limits
    // rounding error.
    for (int r = col + 1; r < 4; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    // Only a pivot of exactly 0 counts as singular; a nearly singular matrix still goes through.
    if (a[pivot][col] == 0.0f) return out.SetIdentity();
    std::swap(a[pivot], a[col]);
    std::swap(inv[pivot], inv[col]);
    const float scale = 1.0f / a[col][col];
    for (int c = 0; c < 4; ++c) {
      a[col][c] *= scale;
      inv[col][c] *= scale;
    }
    for (int r = 0; r < 4; ++r) {
      if (r == col) continue;
      // Saved first, because the loop clears a[r][col] itself while later columns still need the
      // factor.
      const float f = a[r][col];
      for (int c = 0; c < 4; ++c) {
        a[r][c] -= f * a[col][c];
        inv[r][c] -= f * inv[col][c];
      }
    }
  }
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.m[4 * r + c] = inv[r][c];
  return out;
}

Mat44& MatLookAt(Mat44& out, const Vec4& eye, const Vec4& target, const Vec4& up, float roll) {
  if (target.x == eye.x && target.y == eye.y && target.z == eye.z) return out.SetIdentity();
  // The look-at is built in the frame where y is vertical: the world's y and
  // z change places, so the z-up, right-handed world becomes the y-up,
  // left-handed frame the projection expects (east stays on the right), and
  // up is given in that frame ((0, 1, 0) is the world's vertical).
  const auto swap_yz = [](const Vec4& v) { return Vec4{v.x, v.z, v.y, 0.0f}; };
  const Vec4 e = swap_yz(eye);
  Vec4 f = swap_yz(target).Sub(e);
  f.w = 0.0f;
  f.Normalize3();
  Vec4 r, u;
  // up must not be parallel to the view direction, or the cross product has no length and there is
  // no right vector.
  Vec3Cross(r, up, f).Normalize3();
  Vec3Cross(u, f, r).Normalize3();
  // Rows by world axis: x, then the world's y (the frame's z), then its z.
  Mat44 view = {{r.x, u.x, f.x, 0.0f,  //
                 r.z, u.z, f.z, 0.0f,  //
                 r.y, u.y, f.y, 0.0f,  //
                 -Vec3Dot(r, e), -Vec3Dot(u, e), -Vec3Dot(f, e), 1.0f}};
  if (roll == 0.0f) return out = view;
  Mat44 turn;
  // The roll is applied after the view, about the view's own z: a point at view (1, 0) moves to
  // (cos roll, sin roll).
  return view.Mul(out, MatRotationZ(turn, -roll));
}

Quat& QuatFromMat(Quat& out, const Mat44& m, int axis_choice, int* axis_used) {
  const auto M = [&m](int r, int c) { return m.m[4 * r + c]; };
  // With m15 = 1 this is 4w² for a rotation, so the branch below handles |w| of at least 0.5. It
  // ignores axis_choice and leaves *axis_used unwritten.
  const float trace = m.m[0] + m.m[5] + m.m[10] + m.m[15];
  if (trace >= 1.0f) {
    const float r = std::sqrt(trace);
    const float k = 1.0f / (2.0f * r);
    return out = {(m.m[9] - m.m[6]) * k, (m.m[2] - m.m[8]) * k, (m.m[4] - m.m[1]) * k, 2.0f * r * 0.25f};
  }
  int i = axis_choice;
  if (i < 0 || i > 2) {
    // The largest diagonal element marks the largest of x, y and z, which keeps the divisor t well
    // above zero for a true rotation.
    if (m.m[10] > std::max(m.m[0], m.m[5]))
      i = 2;
    else
      i = m.m[0] > m.m[5] ? 0 : 1;
  }
  const int j = (i + 1) % 3;
  const int k = (j + 1) % 3;
  // A forced axis (or a matrix that is no rotation) can leave nothing under
  // the root; that is taken as the degenerate case rather than a NaN.
  const float under_root = M(i, i) - M(j, j) - M(k, k) + 1.0f;
  // t is 4|q[i]|. A half turn about z, diag(-1, -1, 1, 1), has trace 0 and picks i = 2; the root
  // is of 4, t is 4, and the result is (0, 0, 1, 0).
  const float t = under_root > 0.0f ? 2.0f * std::sqrt(under_root) : 0.0f;
  const float f = t < 1e-7f ? 0.0f : 1.0f / t;
  float q[3];
  q[i] = t * 0.25f;
  q[j] = (M(i, j) + M(j, i)) * f;
  q[k] = (M(i, k) + M(k, i)) * f;
  out = {q[0], q[1], q[2], (M(k, j) - M(j, k)) * f};
  if (axis_used != nullptr) *axis_used = i;
  return out;
}

Quat& QuatSlerp(Quat& out, const Quat& a, const Quat& b, float t) {
  Quat to = b;
  float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // q and -q are the same rotation, so flipping b when the dot product is negative takes the
  // shorter way round.
  if (d < 0.0f) {
    to = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  if (d < -1.0f) d = -1.0f;
  // Past 0.9825 the quaternions are under about 0.19 radians apart, where sin(theta) is small and
  // a normalised straight blend is close enough.
  if (d < 0.9825f) {
    const float theta = std::acos(d);
    const float s = std::sin(theta);
    if (s != 0.0f) {
      const float wa = std::sin((1.0f - t) * theta) / s;
      const float wb = std::sin(t * theta) / s;
      return out = {a.x * wa + to.x * wb, a.y * wa + to.y * wb, a.z * wa + to.z * wb, a.w * wa + to.w * wb};
    }
  }
  return QuatLerp(out, a, to, t);
}

Quat& QuatFromAxisAngle(Quat& out, const Vec4& axis, float angle) {
  const float h = angle / 2.0f;
  const float s = std::sin(h);
  // A zero axis normalises to (0, 0, 0, 1) or its negative, no turn. An axis of length 2 with a 90
  // degree angle turns by about 127 degrees.
  Quat q = {axis.x * s, axis.y * s, axis.z * s, std::cos(h)};
  const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (len == 0.0f) return out = {1.0f, 0.0f, 0.0f, 0.0f};
  return out = q.Normalize();
}
