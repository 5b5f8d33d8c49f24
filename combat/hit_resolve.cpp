#include "combat/hit_resolve.h"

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
