#include "core/math/vector.h"

float CalcAngle2D(float a, float b) {
  if (std::fabs(b) < 0.0001f) return std::atan2(a, b);
  float angle = std::atan(a / b);
  if (b < 0.0f) angle += a >= 0.0f ? 3.141593f : -3.141593f;
  return angle;
}

float SinTable[512];
float CosTable[512];

int InitSinCosTable() {
  // The step and the quarter offsets are single-precision constants; the
  // sines themselves are taken in double precision.
  static constexpr float kStep = 0.012271846f;
  static constexpr float kQuarter[4] = {0.0f, 1.5707965f, 3.141593f, 4.7123895f};
  for (int q = 0; q < 4; ++q) {
    for (int i = 0; i < 128; ++i) {
      const double angle = static_cast<double>(i) * kStep + kQuarter[q];
      SinTable[128 * q + i] = static_cast<float>(std::sin(angle));
      CosTable[128 * q + i] = static_cast<float>(std::cos(angle));
    }
  }
  return 0;
}

int Vec4::NearlyEqual(const Vec4& other, float factor, float cap) const {
  const float mine[4] = {x, y, z, w};
  const float theirs[4] = {other.x, other.y, other.z, other.w};
  for (int i = 0; i < 4; ++i) {
    const float o = theirs[i];
    const float t = mine[i];
    const float magnitude = std::fabs(o);
    const float base = (magnitude >= 1.0f || t == 0.0f) ? magnitude : 0.1f;
    float tol = factor * base;
    if (cap < tol) tol = cap;
    if (!(o - tol <= t && t <= o + tol)) return 0;
  }
  return 1;
}

int Vec4::InTriangle(const Vec4& a, const Vec4& b, const Vec4& c) const {
  const Vec4 e0 = b.Sub(a);
  const Vec4 e1 = c.Sub(a);
  const Vec4 e2 = Sub(a);
  const float d00 = Vec3Dot(e1, e1);
  const float d01 = Vec3Dot(e0, e1);
  const float d02 = Vec3Dot(e1, e2);
  const float d11 = Vec3Dot(e0, e0);
  const float d12 = Vec3Dot(e0, e2);
  const float u = d00 * d12 - d01 * d02;
  const float v = d11 * d02 - d01 * d12;
  if (u < -0.001f || v < -0.001f) return 0;
  return !(u + v - (d11 * d00 - d01 * d01) > 0.001f);
}

namespace {

// Point-to-segment in two or three dimensions; `closest` receives the point
// of the segment that was measured to.
template <bool kThreeD>
float DistSqPointSegment(const Vec4& p, const Vec4& a, const Vec4& b, Vec4* closest) {
  const auto dot = [](const Vec4& u, const Vec4& v) { return kThreeD ? Vec3Dot(u, v) : u.x * v.x + u.y * v.y; };
  const Vec4 d = b.Sub(a);
  // Zero when d is, and also when its square underflows.
  const float len_sq = dot(d, d);
  Vec4 q = a;
  if (len_sq != 0.0f) {
    const float t = dot(p.Sub(a), d) / len_sq;
    if (t < 0.0f)
      q = a;
    else if (t > 1.0f)
      q = b;
    else
      q = a.Add(d.Scale(t));
  }
  const Vec4 e = p.Sub(q);
  if (closest != nullptr) *closest = q;  // after the last read of p: closest may be p
  return dot(e, e);
}

}  // namespace

float DistSqPointSegment3(const Vec4& p, const Vec4& a, const Vec4& b) {
  return DistSqPointSegment<true>(p, a, b, nullptr);
}

float DistSqPointSegment2(const Vec4& p, const Vec4& a, const Vec4& b) {
  return DistSqPointSegment<false>(p, a, b, nullptr);
}

float DistSqPointSegment2XY(const Vec4& p, float x1, float y1, float x2, float y2) {
  return DistSqPointSegment<false>(p, Vec4::Vec4XY(x1, y1), Vec4::Vec4XY(x2, y2), nullptr);
}

float DistPointSegment3(const Vec4& p, const Vec4& a, const Vec4& b, Vec4& closest) {
  return std::sqrt(DistSqPointSegment<true>(p, a, b, &closest));
}

Plane& PlaneFrom3Points(Plane& out, const Vec4& p1, const Vec4& p2, const Vec4& p3) {
  Vec4 n;
  Vec3Cross(n, p1.Sub(p2), p3.Sub(p2));
  out = {n.x, n.y, n.z, -Vec3Dot(n, p2)};
  return out;
}

namespace {

Vec4 Normal(const Plane& plane) { return Vec4::Vec4XYZ(plane.nx, plane.ny, plane.nz); }

// (n . p + d) / |n|; false when n is zero.
bool SignedDistanceOf(const Plane& plane, const Vec4& p, float& dist) {
  const Vec4 n = Normal(plane);
  const float len = n.Length3();
  if (len == 0.0f) return false;
  dist = (Vec3Dot(n, p) + plane.d) / len;
  return true;
}

// t of p + t dir on the plane; false when dir runs parallel to it.
bool LineParameter(const Plane& plane, const Vec4& p, const Vec4& dir, float& t) {
  const Vec4 n = Normal(plane);
  const float den = Vec3Dot(n, dir);
  if (den == 0.0f) return false;
  t = -(Vec3Dot(n, p) + plane.d) / den;
  return true;
}

}  // namespace

float Plane::SignedDistance(const Vec4& p) const {
  float dist;
  return SignedDistanceOf(*this, p, dist) ? dist : kNoDistance;
}

float Plane::Distance(const Vec4& p) const {
  float dist;
  return SignedDistanceOf(*this, p, dist) ? std::fabs(dist) : kNoDistance;
}

int Plane::IntersectSegment(Vec4& out, const Vec4& p, const Vec4& dir) const {
  float t;
  // Written so that a NaN parameter fails as well.
  if (!LineParameter(*this, p, dir, t) || !(t >= 0.0f && t <= 1.0f)) return 0;
  out = p.Add(dir.Scale(t));
  return 1;
}

int Plane::IntersectLine(Vec4& out, const Vec4& p, const Vec4& dir) const {
  float t;
  if (!LineParameter(*this, p, dir, t)) return 0;
  out = p.Add(dir.Scale(t));
  return 1;
}
