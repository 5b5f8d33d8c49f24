// Four-float vectors, boxes, planes, point-to-segment distances and the
// 512-step sine and cosine tables.
//
// x and y span the ground plane and z is the height: the "2" operations use
// x and y, the "3" operations x, y and z. Everything is single precision and
// evaluated in the order written; the tree builds without -ffast-math so the
// compiler keeps that order.
#pragma once

#include <cmath>

struct Box3;

// Positions and directions carry w = 0; colours use all four components.
// An aggregate: `Vec4 v;` leaves the values as they are, `Vec4{}` is zero.
struct alignas(16) Vec4 {
  float x, y, z, w;

  // Leaves the values as they are and gives the vector: the do-nothing
  // constructor, as a call.
  Vec4& ReturnThis() { return *this; }
  static Vec4 Vec4XY(float x, float y) { return {x, y, 0.0f, 0.0f}; }
  static Vec4 Vec4XYZ(float x, float y, float z) { return {x, y, z, 0.0f}; }
  static Vec4 Vec4XYZW(float x, float y, float z, float w) { return {x, y, z, w}; }

  Vec4& Set(float nx, float ny, float nz, float nw) {
    x = nx;
    y = ny;
    z = nz;
    w = nw;
    return *this;
  }
  Vec4& Clear() { return Set(0.0f, 0.0f, 0.0f, 0.0f); }
  Vec4& Splat(float v) { return Set(v, v, v, v); }
  Vec4& SplatInt(int v) { return Splat(static_cast<float>(v)); }

  Vec4 Add(const Vec4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
  Vec4 Sub(const Vec4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
  Vec4 Mul(const Vec4& o) const { return {x * o.x, y * o.y, z * o.z, w * o.w}; }
  Vec4 Scale(float s) const { return {x * s, y * s, z * s, w * s}; }
  // One reciprocal and four products, not four divisions.
  Vec4 Div(float s) const { return Scale(1.0f / s); }
  Vec4& AddAssign(const Vec4& o) { return *this = Add(o); }
  Vec4& SubAssign(const Vec4& o) { return *this = Sub(o); }
  Vec4& MulAssign(const Vec4& o) { return *this = Mul(o); }
  Vec4& ScaleAssign(float s) { return *this = Scale(s); }

  float LengthSq3() const { return x * x + y * y + z * z; }
  float Length3() const { return std::sqrt(LengthSq3()); }
  float LengthSq2() const { return x * x + y * y; }
  float Length2() const { return std::sqrt(LengthSq2()); }
  float DistSq3(const Vec4& o) const { return o.Sub(*this).LengthSq3(); }
  float Dist3(const Vec4& o) const { return std::sqrt(DistSq3(o)); }
  float DistSq2(const Vec4& o) const { return o.Sub(*this).LengthSq2(); }
  float Dist2(const Vec4& o) const { return std::sqrt(DistSq2(o)); }
  // x² + y² + (z k)²: a distance that weighs height differences by k.
  float LengthSq3ScaledZ(float k) const {
    const float zk = z * k;
    return x * x + y * y + zk * zk;
  }
  float DistSq3ScaledZ(const Vec4& o, float k) const { return o.Sub(*this).LengthSq3ScaledZ(k); }

  // Unit length in x, y, z; w untouched; a zero vector stays as it is.
  Vec4& Normalize3() {
    const float len = Length3();
    if (len != 0.0f) {
      const float inv = 1.0f / len;
      x *= inv;
      y *= inv;
      z *= inv;
    }
    return *this;
  }

  // 1 when each component lies within a tolerance of other's: the tolerance
  // is min(cap, factor x base) with base |o| for |o| >= 1, else 0.1 (or |o|
  // when this component is exactly 0).
  int NearlyEqual(const Vec4& other, float factor, float cap) const;

  // Containment, bounds inclusive; the "2" forms read only x and y.
  int InBox2(const Box3& box) const;
  int InBox3(const Box3& box) const;
  int InBox2Margin(const Box3& box, float m) const;
  int InBox3Margin(const Box3& box, float m) const;
  int InRect(float left, float top, float right, float bottom) const {
    return left <= x && x <= right && top <= y && y <= bottom;
  }
  // For a point in the triangle's plane. The 0.001 tolerance applies to the
  // barycentric values before they are divided by the area term, so it grows
  // with the triangle; collision relies on that.
  int InTriangle(const Vec4& a, const Vec4& b, const Vec4& c) const;

  // In place by an angle in radians.
  Vec4& RotateX(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float ny = y * c + z * s;
    z = z * c - y * s;
    y = ny;
    return *this;
  }
  Vec4& RotateZ(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float nx = x * c - y * s;
    y = x * s + y * c;
    x = nx;
    return *this;
  }
  // About an axis, as Vec3RotateAxisAngle turns a point; w untouched.
  // Defined with the quaternions in core/math/matrix.h.
  Vec4& RotateAxis(const Vec4& axis, float angle);
};

struct Box3 {
  Vec4 min, max;
};

inline int Vec4::InBox2(const Box3& b) const { return InRect(b.min.x, b.min.y, b.max.x, b.max.y); }
inline int Vec4::InBox3(const Box3& b) const { return InBox2(b) && b.min.z <= z && z <= b.max.z; }
inline int Vec4::InBox2Margin(const Box3& b, float m) const {
  return InRect(b.min.x - m, b.min.y - m, b.max.x + m, b.max.y + m);
}
inline int Vec4::InBox3Margin(const Box3& b, float m) const {
  return InBox2Margin(b, m) && b.min.z - m <= z && z <= b.max.z + m;
}

inline float Vec3Dot(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Vec3LengthSq(const Vec4& v) { return v.LengthSq3(); }
inline float Vec3Length(const Vec4& v) { return v.Length3(); }
// out may be a or b.
inline Vec4& Vec3Cross(Vec4& out, const Vec4& a, const Vec4& b) {
  return out = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
// Normalises v itself (a zero vector becomes all zeros, w included), then
// copies it to out.
inline Vec4& Vec3Normalize(Vec4& out, Vec4& v) {
  if (v.Length3() == 0.0f)
    v.Clear();
  else
    v.Normalize3();
  return out = v;
}

// The heading of the 2D vector (a, b) from +b towards +a, in (-pi, pi]:
// atan(a / b), turned by 3.141593 into the half plane b < 0 (away from a's
// side), and the library's atan2 where |b| < 0.0001.
float CalcAngle2D(float a, float b);

// Squared distances from point p to the segment a-b. A segment of zero length
// (or one whose squared length underflows) measures to a.
float DistSqPointSegment3(const Vec4& p, const Vec4& a, const Vec4& b);
float DistSqPointSegment2(const Vec4& p, const Vec4& a, const Vec4& b);
float DistSqPointSegment2XY(const Vec4& p, float x1, float y1, float x2, float y2);
// The distance itself, and the point of the segment it was measured to
// (closest may be p).
float DistPointSegment3(const Vec4& p, const Vec4& a, const Vec4& b, Vec4& closest);

// n . p + d = 0 on the plane; n need not be of unit length.
struct alignas(16) Plane {
  float nx, ny, nz, d;

  static constexpr float kNoDistance = -999999.0f;

  // (n . p + d) / |n|; kNoDistance when n is zero.
  float SignedDistance(const Vec4& p) const;
  // |SignedDistance|, but still kNoDistance (negative) when n is zero.
  float Distance(const Vec4& p) const;
  // 1 and out = p + t dir where the plane is met with t in [0, 1]; 0 (out
  // untouched) when dir runs parallel to the plane or t falls outside.
  int IntersectSegment(Vec4& out, const Vec4& p, const Vec4& dir) const;
  // The same for any t.
  int IntersectLine(Vec4& out, const Vec4& p, const Vec4& dir) const;
};

// n = (p1 - p2) x (p3 - p2), not normalised; d = -(n . p2).
Plane& PlaneFrom3Points(Plane& out, const Vec4& p1, const Vec4& p2, const Vec4& p3);

// 512 steps per turn, filled once by InitSinCosTable at graphics start-up.
extern float SinTable[512];
extern float CosTable[512];
int InitSinCosTable();

// The tables' index for an angle in radians: (int)(angle x 81.48733) & 511.
// Negative angles wrap through the two's-complement mask. Products outside
// the int range (and NaN) give index 0.
inline int SinTableIndex(float angle) {
  const float steps = angle * 81.48733f;
  if (!(steps > -2147483648.0f && steps < 2147483648.0f)) return 0;
  return static_cast<int>(steps) & 511;
}
