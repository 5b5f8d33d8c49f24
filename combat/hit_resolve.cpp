#include "combat/hit_resolve.h"

#include <cmath>

#include "actor/char_atari.h"
#include "actor/contact_table.h"
#include "effect/efx_library.h"
#include "model/model_node.h"

namespace {

constexpr uint32_t kColumnHit = 0x10;  // the definition's hit flag for a column attack

bool Column(const EfxSlot* source) {
  return source != nullptr && source->def != nullptr && (source->def->hitFlags & kColumnHit) != 0;
}

}  // namespace

HitResolveRecord& HitResolveLog() {
  static HitResolveRecord record{};
  return record;
}

int32_t HitResolve(CCharMgr* attacker, CCharMgr* defender, ModelNode*, EfxSlot*, const Vec4*, const Vec4*, float scale,
                   Vec4* contactPoint) {
  HitResolveRecord& r = HitResolveLog();
  ++r.calls;
  r.attacker = attacker;
  r.defender = defender;
  r.scale = scale;
  if (contactPoint != nullptr) r.contact = *contactPoint;
  return r.result;
}

// Sphere nodes; boxes and cylinders come with the rest of the hit tests.
int32_t CharAtari::TestHit(const Vec4* centre, float radius, const EfxSlot* source, float height, float offset) const {
  if (centre == nullptr || node == nullptr || (node->m_attr & kAttrCollisionSphere) == 0) return 0;
  const Vec4 n = ContactOrigin(node);
  const float r = ContactSphereRadius(node);
  if (!Column(source)) return n.DistSq3(*centre) < (r + radius) * (r + radius) ? 1 : 0;
  const float d2 = n.DistSq2(*centre);
  if (!(d2 < (r + radius) * (r + radius))) return 0;
  const float lo = centre->z + offset;
  const float hi = lo + height;
  if (n.z >= lo && n.z <= hi) return 1;
  const float dz = n.z < lo ? lo - n.z : n.z - hi;
  const float d = std::sqrt(d2) - r;
  return d * d + dz * dz < radius * radius ? 1 : 0;
}

void CharAtari::ClampHitPoint(Vec4* point, int32_t, float, const EfxSlot*, float, float) const {
  if (point == nullptr || node == nullptr) return;
  const Vec4 n = ContactOrigin(node);
  const float r = ContactSphereRadius(node);
  const Vec4 d = point->Sub(n);
  const float length = d.Length3();
  if (length > r) {
    const Vec4 moved = n.Add(d.Scale(r / length));
    point->x = moved.x;
    point->y = moved.y;
    point->z = moved.z;
  }
}
