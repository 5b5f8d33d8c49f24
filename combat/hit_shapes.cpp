// Where an attack meets a character's hit volume: whether an effect node's
// sphere or vertical column touches the volume (a sphere, a box turned with
// its node, or an upright cylinder), and the point on the volume where the
// hit lands, which hit resolution places its popups and effects at.
#include <algorithm>
#include <cmath>

#include "actor/char_atari.h"
#include "actor/contact_table.h"
#include "effect/efx_library.h"
#include "model/model_node.h"

namespace {

constexpr uint32_t kColumnHit = 0x10;  // the definition's hit flag for a column attack

enum class Volume { kNone, kSphere, kBox, kCylinder };

// The shape bits are looked at in this order; a node with none is never hit.
Volume VolumeOf(const ModelNode* node) {
  if ((node->m_attr & kAttrCollisionSphere) != 0) return Volume::kSphere;
  if ((node->m_attr & kAttrCollisionBox) != 0) return Volume::kBox;
  if ((node->m_attr & kAttrCollisionCylinder) != 0) return Volume::kCylinder;
  return Volume::kNone;
}

bool Column(const EfxSlot* source) {
  return source != nullptr && source->def != nullptr && (source->def->hitFlags & kColumnHit) != 0;
}

// An axis-aligned box; boxes that only touch do not overlap.
struct Bounds {
  Vec4 lo, hi;
};

bool Overlap(const Bounds& a, const Bounds& b) {
  return a.lo.x < b.hi.x && b.lo.x < a.hi.x && a.lo.y < b.hi.y && b.lo.y < a.hi.y && a.lo.z < b.hi.z &&
         b.lo.z < a.hi.z;
}

Bounds SphereBounds(const Vec4& c, float r) {
  return {Vec4::Vec4XYZ(c.x - r, c.y - r, c.z - r), Vec4::Vec4XYZ(c.x + r, c.y + r, c.z + r)};
}

// A column of radius r standing from c.z + offset up by height.
Bounds ColumnBounds(const Vec4& c, float r, float height, float offset) {
  const float lo = c.z + offset;
  return {Vec4::Vec4XYZ(c.x - r, c.y - r, lo), Vec4::Vec4XYZ(c.x + r, c.y + r, lo + height)};
}

Bounds CylinderBounds(const ModelNode* node, const Vec4& n) { return {n.Add(node->m_bbox[0]), n.Add(node->m_bbox[1])}; }

Bounds LocalBox(const ModelNode* node) { return {node->m_bbox[0], node->m_bbox[1]}; }

// The attack's centre in the frame of a box node: turned by the node's
// heading about its position.
Vec4 InBoxFrame(const ModelNode* node, const Vec4& n, const Vec4& p) {
  Vec4 q = p.Sub(n);
  return q.RotateZ(node->m_world.AngleOfRow1XY());
}

// A point of a plane inside a rectangle of it, or closer than r to one of
// its four edges.
bool NearRectangle(float u, float v, float u0, float v0, float u1, float v1, float r) {
  if (u >= u0 && u <= u1 && v >= v0 && v <= v1) return true;
  const Vec4 at = Vec4::Vec4XY(u, v);
  const float r2 = r * r;
  return DistSqPointSegment2XY(at, u0, v0, u1, v0) < r2 || DistSqPointSegment2XY(at, u1, v0, u1, v1) < r2 ||
         DistSqPointSegment2XY(at, u1, v1, u0, v1) < r2 || DistSqPointSegment2XY(at, u0, v1, u0, v0) < r2;
}

// A centre at height z against a vertical range [lo, hi], at horizontal
// distance d: within the range it is a hit; over the cap (d within
// capRadius) the range widened by `widen` decides; beyond it the rim, where
// d less rimOffset and the height off the nearer end must stay within reach.
bool CapOrRim(float z, float lo, float hi, float d, float capRadius, float rimOffset, float reach, float widen) {
  if (z >= lo && z <= hi) return true;
  if (d <= capRadius) return z >= lo - widen && z <= hi + widen;
  const float dz = z < lo ? lo - z : z - hi;
  return (d - rimOffset) * (d - rimOffset) + dz * dz < reach * reach;
}

// Moves p horizontally towards n until it lies within radius of it.
void PullInHorizontally(Vec4* p, const Vec4& n, float radius) {
  const float d = n.Dist2(*p);
  if (!(d > radius)) return;
  const float keep = radius / d;
  p->x = n.x + (p->x - n.x) * keep;
  p->y = n.y + (p->y - n.y) * keep;
}

// Clamps p into the node's box around n, unturned.
void ClampIntoBox(Vec4* p, const ModelNode* node, const Vec4& n) {
  const Vec4& lo = node->m_bbox[0];
  const Vec4& hi = node->m_bbox[1];
  p->x = n.x + std::clamp(p->x - n.x, lo.x, std::max(lo.x, hi.x));
  p->y = n.y + std::clamp(p->y - n.y, lo.y, std::max(lo.y, hi.y));
  p->z = n.z + std::clamp(p->z - n.z, lo.z, std::max(lo.z, hi.z));
}

}  // namespace

int32_t CharAtari::TestHit(const Vec4* centre, float radius, const EfxSlot* source, float height, float offset) const {
  if (centre == nullptr || node == nullptr) return 0;
  return Column(source) ? TestHitColumn(*centre, radius, height, offset) : TestHitSphere(*centre, radius);
}

int32_t CharAtari::TestHitSphere(const Vec4& p, float r) const {
  const Vec4 n = ContactOrigin(node);
  switch (VolumeOf(node)) {
    case Volume::kSphere: {
      const float big = ContactSphereRadius(node);
      if (!Overlap(SphereBounds(p, r), SphereBounds(n, big))) return 0;
      return n.DistSq3(p) < (big + r) * (big + r) ? 1 : 0;
    }
    case Volume::kBox: {
      const Vec4 q = InBoxFrame(node, n, p);
      const Bounds box = LocalBox(node);
      if (!Overlap(SphereBounds(q, r), box)) return 0;
      const Vec4& lo = box.lo;
      const Vec4& hi = box.hi;
      return NearRectangle(q.x, q.y, lo.x, lo.y, hi.x, hi.y, r) && NearRectangle(q.x, q.z, lo.x, lo.z, hi.x, hi.z, r) &&
                     NearRectangle(q.y, q.z, lo.y, lo.z, hi.y, hi.z, r)
                 ? 1
                 : 0;
    }
    case Volume::kCylinder: {
      if (!Overlap(SphereBounds(p, r), CylinderBounds(node, n))) return 0;
      const float rc = ContactCylinderRadius(node);
      const float d2 = n.DistSq2(p);
      if (!(d2 < (rc + r) * (rc + r))) return 0;
      return CapOrRim(p.z, n.z + node->m_bbox[0].z, n.z + node->m_bbox[1].z, std::sqrt(d2), rc, rc, r, r) ? 1 : 0;
    }
    case Volume::kNone: break;
  }
  return 0;
}

int32_t CharAtari::TestHitColumn(const Vec4& p, float r, float height, float offset) const {
  const Vec4 n = ContactOrigin(node);
  switch (VolumeOf(node)) {
    case Volume::kSphere: {
      const float big = ContactSphereRadius(node);
      if (!Overlap(ColumnBounds(p, r, height, offset), SphereBounds(n, big))) return 0;
      const float d2 = n.DistSq2(p);
      if (!(d2 < (big + r) * (big + r))) return 0;
      const float lo = p.z + offset;
      return CapOrRim(n.z, lo, lo + height, std::sqrt(d2), r, big, r, big) ? 1 : 0;
    }
    case Volume::kBox: {
      const Vec4 q = InBoxFrame(node, n, p);
      const Bounds box = LocalBox(node);
      if (!Overlap(ColumnBounds(q, r, height, offset), box)) return 0;
      const float nx = std::clamp(q.x, box.lo.x, std::max(box.lo.x, box.hi.x));
      const float ny = std::clamp(q.y, box.lo.y, std::max(box.lo.y, box.hi.y));
      return (nx - q.x) * (nx - q.x) + (ny - q.y) * (ny - q.y) <= r * r ? 1 : 0;
    }
    case Volume::kCylinder: {
      if (!Overlap(ColumnBounds(p, r, height, offset), CylinderBounds(node, n))) return 0;
      const float rc = ContactCylinderRadius(node);
      return n.DistSq2(p) < (rc + r) * (rc + r) ? 1 : 0;
    }
    case Volume::kNone: break;
  }
  return 0;
}

void CharAtari::ClampHitPoint(Vec4* point, int32_t, float radius, const EfxSlot* source, float height,
                              float offset) const {
  if (point == nullptr || node == nullptr) return;
  if (Column(source))
    ClampHitPointColumn(point, radius, height, offset);
  else
    ClampHitPointSphere(point);
}

void CharAtari::ClampHitPointSphere(Vec4* p) const {
  const Vec4 n = ContactOrigin(node);
  const Volume volume = VolumeOf(node);
  if (volume == Volume::kBox) {
    ClampIntoBox(p, node, n);
  } else if (volume == Volume::kCylinder) {
    p->z = std::clamp(p->z, n.z + node->m_bbox[0].z, n.z + std::max(node->m_bbox[0].z, node->m_bbox[1].z));
    PullInHorizontally(p, n, ContactCylinderRadius(node));
  } else {
    // A node without a shape lands its hits as a sphere of its size.
    const float r = ContactSphereRadius(node);
    const Vec4 d = p->Sub(n);
    const float length = d.Length3();
    if (length > r) {
      const Vec4 moved = n.Add(d.Scale(r / length));
      p->x = moved.x;
      p->y = moved.y;
      p->z = moved.z;
    }
  }
}

void CharAtari::ClampHitPointColumn(Vec4* p, float, float height, float offset) const {
  const Vec4 n = ContactOrigin(node);
  const float lo = p->z + offset;
  const float hi = lo + height;
  const float mid = (lo + hi) * 0.5f;
  const Volume volume = VolumeOf(node);
  if (volume == Volume::kBox) {
    ClampIntoBox(p, node, n);
  } else if (volume == Volume::kCylinder) {
    const float bottom = n.z + node->m_bbox[0].z;
    const float top = n.z + node->m_bbox[1].z;
    p->z = bottom > lo ? (bottom + hi) * 0.5f : hi > top ? (top + lo) * 0.5f : mid;
    PullInHorizontally(p, n, ContactCylinderRadius(node));
  } else {
    const float r = ContactSphereRadius(node);
    PullInHorizontally(p, n, r);
    p->z = n.z - r > lo ? (n.z - r + hi) * 0.5f : hi > n.z + r ? (n.z + lo + r) * 0.5f : mid;
  }
}
