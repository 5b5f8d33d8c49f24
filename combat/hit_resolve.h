// Hit resolution: the rule book of combat for one hit on one character.
// Until the rule book comes, the least form keeps what it was asked and
// answers the result the caller set.
#pragma once

#include <cstdint>

#include "core/math/vector.h"

class CCharMgr;
struct EfxSlot;
struct ModelNode;

// (attacker or null, defender, touched node, the effect's slot as the hit
// source, hit centre, node position, damage scale, contact point) -> the
// hit's result.
int32_t HitResolve(CCharMgr* attacker, CCharMgr* defender, ModelNode* node, EfxSlot* source, const Vec4* hitCentre,
                   const Vec4* nodePosition, float scale, Vec4* contactPoint);

// What the least form keeps of its calls, and the result it gives.
struct HitResolveRecord {
  int32_t calls;
  CCharMgr* attacker;
  CCharMgr* defender;
  float scale;
  Vec4 contact;
  int32_t result;
};
HitResolveRecord& HitResolveLog();
