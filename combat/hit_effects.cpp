/*
 * Turns the entries of a hit's definition into effects. ForEachEntry passes on the hit-effect
 * entries in list order, and an entry's param decides who takes it: the spawn at the hit, the
 * chained jump, the defender, or the time window. An entry usually holds two effect ids, `id` for
 * one outcome and `count` for another, so a damaging hit and a repelled one can share it. The
 * chain keeps its state in the source object's hitInfo, whose count and multiplier are changed
 * before the next effect is created from it.
 */
#include "combat/hit_effects.h"

#include <cmath>
#include <numbers>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "combat/hit_sides.h"
#include "core/table/number.h"
#include "effect/efx_library.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr int32_t kEntryHitEffect = 8;
// This value and the ones below are compared with an entry's param. Here `id` is the effect of a
// damaging hit and `count` that of a repelled one; a negative value spawns nothing.
constexpr int32_t kAtHit = 2;
constexpr int32_t kFlashGuardEffect = 11;
constexpr int32_t kOnDefender = 12;
// For this param `id` and `count` are the first and last time of a window, not effect ids.
constexpr int32_t kTimeWindow = 13;
constexpr int32_t kChained = 14;
// The chain grows with the skill in the fifth slot of the fifth member.
constexpr int32_t kChainMember = 4;
constexpr int32_t kChainSlot = 5;
constexpr float kChainRange = 20.0f;
// A flash guard of this very tick still has its slow timer this high.
constexpr float kFreshFlashGuard = 20.0f;

bool AtContact(const HitDefinition* definition, const Vec4* contactPoint) {
  return contactPoint != nullptr && definition != nullptr && (definition->behaviourFlags & kEfxChildrenAtHit) != 0;
}

template <class F>
void ForEachEntry(const HitDefinition* definition, F&& f) {
  // Callers pass a null definition when the hit has no source, and then no entry is visited.
  if (definition == nullptr) return;
  for (const HitEffectEntry& e : definition->events)
    if (e.kind == kEntryHitEffect) f(e);
}

void AttachToDefender(CCharMgr& d, int32_t id) {
  GameMain* scene = GetGame()->gameMain;
  if (scene == nullptr) return;
  scene->RequestEffect(id, nullptr, nullptr, nullptr, &d.motion.worldCopy, &d, nullptr, nullptr, &d, nullptr, &d);
}

}  // namespace

int32_t SpawnHitEffect(HitSource* source, const HitDefinition* definition, int32_t id, const Vec4* contactPoint,
                       void* owner) {
  if (source == nullptr || source->object == nullptr) return -1;
  EfxObject& o = *source->object;
  static const Vec4 kHere{};
  const int32_t size = static_cast<int32_t>(sizeof(HitParams));
  if (AtContact(definition, contactPoint)) {
    // A copy, so the effect keeps the object's rotation at the contact point while the object's
    // own matrix stays put.
    Mat44 moved = o.world;
    moved.SetTranslation(*contactPoint);
    return EfxCreateChild(&GetGame()->efx, id, &kHere, nullptr, nullptr, &moved, 0.0f, &o.hitInfo, size, source, 0,
                          nullptr, owner);
  }
  return EfxCreateChild(&GetGame()->efx, id, &kHere, nullptr, nullptr, nullptr, 0.0f, &o.hitInfo, size, source, 0,
                        nullptr, owner);
}

int32_t SpawnChainedEffect(HitSource* source, const HitDefinition* definition, const HitEffectEntry& entry,
                           CCharMgr* defender, const Vec4* contactPoint, ChainFrom from) {
  GameMain* scene = GetGame()->gameMain;
  if (source == nullptr || source->object == nullptr || scene == nullptr) return -1;
  EfxObject& o = *source->object;
  HitParams& p = o.hitInfo;
  // The jump at which the chain changes to its other effect: skill level 0 gives 1, level 2 gives
  // 5.
  const int32_t n = 2 * scene->GetSlotSkillLevel(kChainMember, kChainSlot) + 1;
  ++p.chainCount;
  // The count was raised first, so it numbers this jump. With n = 3, jumps 1 and 2 use `entry.id`
  // and jump 3 uses `entry.count`. A second chained entry of the same hit finds the count already
  // raised.
  const int32_t id = p.chainCount >= n ? entry.count : entry.id;
  const Vec4 origin = from == ChainFrom::kDamage && AtContact(definition, contactPoint) ? *contactPoint : o.position;

  CArrangeBase* target = nullptr;
  int32_t index = p.chainCount;
  // At most n searches, wrapping to index 0. With n = 3 and a count of 1 the indices are 1, 2, 0,
  // and the first target found ends the loop.
  for (int32_t tries = 0; tries < n && target == nullptr; ++tries) {
    target = scene->FindNearChar(defender, kChainRange, p.side, index, n, 0);
    if (++index >= n) index = 0;
  }
  Mat44 m;
  if (target != nullptr) {
    const Vec4& at = *target->GetPos();
    const float dx = at.x - origin.x, dy = at.y - origin.y;
    const float yaw = CalcAngle2D(dx, dy) + kPi;
    // The aim is a point 1 above the target's position, so the tilt needs both the height
    // difference and the horizontal distance.
    const float pitch = CalcAngle2D(at.z + 1.0f - origin.z, std::sqrt(dx * dx + dy * dy));
    Mat44 turn, tilt;
    MatRotationZ(turn, yaw);
    MatRotationX(tilt, pitch);
    turn.Mul(m, tilt);
  } else {
    MatRotationZ(m, RandFloat() * 2.0f * kPi);
  }
  m.SetTranslation(origin);
  // Done before `p` is handed to EfxCreate. A damaging hit turns 1.0 into 0.5; a repelled one does
  // so only while the raised count is below 2.
  if (from == ChainFrom::kDamage || p.chainCount < 2) p.valueB *= 0.5f;
  if (from == ChainFrom::kDamage) m.ScaleRows3(scene->partyEffectScale, scene->partyEffectScale, scene->partyEffectScale);
  static const Vec4 kHere{};
  return EfxCreate(&GetGame()->efx, id, &kHere, nullptr, nullptr, &m, 0.0f, &p, static_cast<int32_t>(sizeof(p)),
                   o.parentSlot, 0, nullptr, o.owner, -1, o.drawScale);
}

void SpawnDamageHitEffects(HitState& s) {
  const HitDefinition* def = s.source != nullptr ? s.source->def : nullptr;
  ForEachEntry(def, [&](const HitEffectEntry& e) {
    if (e.param == kAtHit && e.id >= 0) {
      SpawnHitEffect(s.source, def, e.id, s.contactPoint, s.defender);
    } else if (e.param == kChained) {
      SpawnChainedEffect(s.source, def, e, s.defender, s.contactPoint, ChainFrom::kDamage);
    }
  });
}

void SpawnRepelHitEffects(CCharMgr* defender, HitSource* source, const HitDefinition* definition,
                          const Vec4* contactPoint) {
  const CPlayer* guard = IsParty(defender) ? AsPlayer(defender) : nullptr;
  if (guard != nullptr && guard->guardSlowTimer >= kFreshFlashGuard) {
    ForEachEntry(definition, [&](const HitEffectEntry& e) {
      if (e.param == kFlashGuardEffect && e.id >= 0) SpawnHitEffect(source, definition, e.id, contactPoint, defender);
    });
    // A fresh flash guard replaces the blocked-hit and chained effects instead of adding to them.
    return;
  }
  ForEachEntry(definition, [&](const HitEffectEntry& e) {
    if (e.param == kAtHit && e.count >= 0) {
      SpawnHitEffect(source, definition, e.count, contactPoint, defender);
    } else if (e.param == kChained) {
      SpawnChainedEffect(source, definition, e, defender, contactPoint, ChainFrom::kRepel);
    }
  });
}

// `s.defender` must be set. A reacting defender can get two effects from one entry, `id` in the
// first pass and `count` in the second; otherwise just `count` applies.
void SpawnDefenderEffects(HitState& s, bool reacting) {
  CCharMgr& d = *s.defender;
  const HitDefinition* def = s.source != nullptr ? s.source->def : nullptr;
  const EfxObject* o = s.source != nullptr ? s.source->object : nullptr;
  if (reacting) {
    ForEachEntry(def, [&](const HitEffectEntry& e) {
      if (e.param == kOnDefender && e.id >= 0) {
        AttachToDefender(d, e.id);
      } else if (e.param == kTimeWindow && o != nullptr) {
        const int32_t time = static_cast<int32_t>(o->time);
        // Both ends belong to the window and the time is cut to a whole number, so a window of 10
        // to 12 still accepts 12.9.
        if (time >= e.id && time <= e.count) d.handOverWord = o->handOver;
      }
    });
  }
  ForEachEntry(def, [&](const HitEffectEntry& e) {
    if (e.param == kOnDefender && e.count >= 0) AttachToDefender(d, e.count);
  });
}
