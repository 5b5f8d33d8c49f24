// The game scene's target searches: who a character faces, attacks or
// approaches. They only read the placed objects. The range box is tried
// before any distance or angle and before the contact lock is taken; the
// lock's reader side is held for one candidate's contact list at a time.
#include <cmath>

#include "actor/arrange_base.h"
#include "actor/char_atari.h"
#include "actor/char_mgr.h"
#include "combat/attackable.h"
#include "enemy/core/monster.h"
#include "field/field_objects.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "shell/system_data.h"
#include "ui/enemy_gauge.h"

namespace {

constexpr uint32_t kKindParty = 0x1;
constexpr uint32_t kKindMonster = 0x4;
constexpr uint32_t kKindFieldObject = 0x8;
constexpr uint32_t kKindPiece = 0x10000;
constexpr uint32_t kFacingKinds = kKindParty | kKindMonster | kKindPiece;
constexpr uint32_t kNearKinds = kKindParty | kKindMonster;

constexpr float kParkedX = -50000.0f;
constexpr float kUntouchableDefence = 9999.0f;
constexpr float kHeightWeight = 0.25f;
constexpr float kGaugeHeightWeight = 0.5f;
constexpr float kOutsideCone = 201.0f;
constexpr float kMinDeathFade = 0.1f;
constexpr float kSightRaise = 5.0f;
constexpr uint32_t kSightGroups = 3;
// The settings byte that makes the follower pick the nearest visible enemy
// rather than the last one in gauge order.
constexpr uint32_t kSysNearestTarget = 1;

bool Alive(CCharMgr* c) { return c->GetParam(2) >= 1.0f; }
bool Parked(CArrangeBase* o) { return o->GetPos()->x < kParkedX; }
bool Untouchable(CCharMgr* c) { return !(c->GetParam(8) < kUntouchableDefence); }

bool InRangeBox(const Vec4& d, float range) {
  return std::fabs(d.x) < range && std::fabs(d.y) < range && std::fabs(d.z) < range;
}

// Every contact entry of the character is targetable (enabled, 0x200 set,
// 0x1000 clear), its volume marked targetable too when asked. A character
// without entries passes.
bool AllEntriesTargetable(const CCharMgr* c, bool needVolumeMark) {
  if (c->atariCount <= 0) return true;
  ContactLockGuard guard(false);
  for (int32_t i = 0; i < c->atariCount; ++i) {
    const CharAtari* e = c->atariList[i];
    if ((e->flags & 0x1201) != 0x201) return false;
    if (needVolumeMark && (e->node == nullptr || (e->node->m_attr & 0x100) == 0)) return false;
  }
  return true;
}

// The walk's indices: start, start + step, ... below the count. A step
// below 1 or a negative start gives no indices rather than a walk that
// never ends. The kind masks choose the objects: dropped pieces, whose
// kind has no low byte, are among them.
template <class Fn>
void ForEachIndexed(int32_t start, int32_t step, Fn&& fn) {
  if (step < 1 || start < 0) return;
  const uint32_t count = GetArrangeObjectCount();
  for (uint32_t i = static_cast<uint32_t>(start); i < count; i += static_cast<uint32_t>(step)) {
    CArrangeBase* o = GetArrangeObject(i);
    if (o != nullptr) fn(o);
  }
}

// What the two facing searches share.
struct FacingQuery {
  Vec4 from;
  float yaw;
  float range, cosHigh, cosLow;
  uint32_t mask;
  CCharMgr* searcher;  // null: no searcher to skip, no halt timer, no volume mark
};

CArrangeBase* FindFacing(const FacingQuery& q, int32_t start, int32_t step) {
  if ((q.mask & kFacingKinds) == 0) return nullptr;
  const float fx = -std::sin(q.yaw);
  const float fy = -std::cos(q.yaw);
  float best = q.range * q.range;
  CArrangeBase* result = nullptr;
  ForEachIndexed(start, step, [&](CArrangeBase* o) {
    if ((o->kind & q.mask) == 0 || o == q.searcher) return;
    // The box and the distance bound first: each test only passes over
    // candidates, so their order does not change the answer, and these two
    // pass over most of a crowd for the least work.
    const Vec4 d = o->GetPos()->Sub(q.from);
    if (!InRangeBox(d, q.range)) return;
    const float l2 = d.LengthSq3ScaledZ(kHeightWeight);
    if (!(l2 < best)) return;
    CCharMgr* c = AsCharMgr(o);
    if (c != nullptr) {
      if (q.searcher != nullptr && c->motion.ailments.timers[kAilmentHalt] > 0.0f) return;
      if ((o->kind & 0xFF) != 0 && (!Alive(c) || Parked(o))) return;
      if (c->motion.activityLevel == 0.0f || Untouchable(c)) return;
      if (!AllEntriesTargetable(c, q.searcher != nullptr)) return;
    }
    Vec4 flat = Vec4::Vec4XY(d.x, d.y);
    flat.Normalize3();
    const float cosine = fx * flat.x + fy * flat.y;
    float score;
    if (cosine >= q.cosHigh) {
      score = l2;
    } else if (cosine >= q.cosLow && q.cosHigh - 0.01f > q.cosLow) {
      score = l2 * (100.0f * (cosine - q.cosLow) / (q.cosHigh - q.cosLow) + 1.0f);
    } else {
      score = l2 * kOutsideCone;
    }
    if (score < best) {
      best = score;
      result = o;
    }
  });
  return result;
}

}  // namespace

bool HasHarvestLeft(CCharMgr* c, const GameMain& scene) {
  const auto* h = dynamic_cast<const CHagitoriObj_BreakVer*>(c);
  if (h == nullptr) return false;
  const int8_t left = h->countFlag >= 0
                          ? static_cast<int8_t>(scene.GetFlag(static_cast<uint32_t>(h->countFlag)) & 0xFF)
                          : h->remaining;
  return left > 0;
}

namespace {

// A fallen monster that will come back, while its body still shows.
bool ComesBack(CCharMgr* c) {
  const auto* m = dynamic_cast<const CMonster*>(c);
  return m != nullptr && m->resurrectionCount > 0 && c->motion.deathFade >= kMinDeathFade;
}

// The element set a monster's attributes make: weak to 24 adds 1, 25 adds
// 2, 26 adds 4, and 60 stands for all three. Nothing for the fallen.
uint32_t ElementSet(CCharMgr* c) {
  if (!Alive(c)) return 0;
  uint32_t set = 0;
  for (const AttributePair& a : c->status.attrs) {
    switch (a.attr) {
      case 24: set |= 1; break;
      case 25: set |= 2; break;
      case 26: set |= 4; break;
      case 60: return 7;
      default: break;
    }
  }
  return set;
}

// The bit of an attack attribute in the same terms.
uint32_t AttackElement(int32_t attribute) {
  switch (attribute) {
    case 24: return 1;
    case 25: return 2;
    case 26: return 4;
    case 60: return 7;
    default: return 0;
  }
}

// The characters of the gauge rows in display order (null for a row whose
// character is gone).
template <class Fn>
void ForEachGaugeRow(EnemyGaugeList& list, Fn&& fn) {
  for (EnemyGaugeEntry* e = EnemyGaugeListNext(&list, nullptr); e != nullptr; e = EnemyGaugeListNext(&list, e)) fn(*e);
}

// The first part of the character that can be aimed at instead of it.
CCharMgr* FirstTargetablePart(CCharMgr* c) {
  if (c->motion.parts == nullptr) return nullptr;
  ContactLockGuard guard(false);
  for (int32_t i = 0; i < c->motion.partCount; ++i) {
    CCharMgr* part = c->motion.parts[i];
    const auto* sub = dynamic_cast<const CSubAtari*>(part);
    if (sub == nullptr || sub->hpAbsolute != 1 || part->atariCount < 1) continue;
    if ((part->atariList[0]->flags & 0x1201) != 0x201) continue;
    if ((part->motion.stateBits & 0x2010) != 0 || (part->motion.actFlagsAll & 0x40000000) != 0) continue;
    if (Untouchable(part)) continue;
    return part;
  }
  return nullptr;
}

}  // namespace

CArrangeBase* GameMain::FindFacingTarget(CCharMgr* searcher, float range, float cosHigh, float cosLow,
                                         uint32_t kindMask, int32_t start, int32_t step) {
  if (searcher == nullptr) return nullptr;
  const FacingQuery q{*searcher->GetPos(), searcher->motion.yaw, range, cosHigh, cosLow, kindMask, searcher};
  return FindFacing(q, start, step);
}

CArrangeBase* GameMain::FindTargetInAngles(const Vec4* position, float yaw, float range, float cosHigh, float cosLow,
                                           uint32_t kindMask, int32_t start, int32_t step) {
  const FacingQuery q{*position, yaw, range, cosHigh, cosLow, kindMask, nullptr};
  return FindFacing(q, start, step);
}

CArrangeBase* GameMain::FindNearChar(CCharMgr* searcher, float range, uint32_t kindMask, int32_t start,
                                     int32_t step, int32_t include) {
  if ((kindMask & kNearKinds) == 0 || searcher == nullptr) return nullptr;
  const Vec4 from = *searcher->GetPos();
  float best = range * range;
  CArrangeBase* result = nullptr;
  ForEachIndexed(start, step, [&](CArrangeBase* o) {
    if (o == searcher) return;
    CCharMgr* c = AsCharMgr(o);
    if (c == nullptr) return;
    const bool harvest = c->IsHarvestObject() != 0;
    if ((o->kind & kindMask) == 0 && !(include != 0 && (o->kind & kKindFieldObject) != 0 && harvest)) return;
    if (!Alive(c) && !(include != 0 && ComesBack(c))) return;
    if (Parked(o) || c->motion.activityLevel == 0.0f || Untouchable(c)) return;
    if (harvest && !HasHarvestLeft(c, *this)) return;
    const Vec4 d = o->GetPos()->Sub(from);
    if (!InRangeBox(d, range) || !AllEntriesTargetable(c, false)) return;
    const float d2 = d.LengthSq3ScaledZ(kHeightWeight);
    if (d2 < best) {
      best = d2;
      result = o;
    }
  });
  return result;
}

CArrangeBase* GameMain::FindNearestGaugeEnemy(CCharMgr* searcher, float range, uint32_t kindMask) {
  if ((kindMask & kNearKinds) == 0 || searcher == nullptr) return nullptr;
  const Vec4 from = *searcher->GetPos();
  float best = range * range;
  CArrangeBase* result = nullptr;
  ForEachGaugeRow(enemyGauges, [&](const EnemyGaugeEntry& e) {
    CCharMgr* c = e.character;
    if (c == nullptr || (c->kind & kindMask) == 0 || c == searcher) return;
    if (!Alive(c) || Parked(c) || (c->motion.stateBits & 0x2000) != 0) return;
    if (c->motion.activityLevel == 0.0f || Untouchable(c)) return;
    const Vec4 d = c->GetPos()->Sub(from);
    if (!InRangeBox(d, range) || !AllEntriesTargetable(c, false)) return;
    const float d2 = d.LengthSq3ScaledZ(kHeightWeight);
    if (d2 < best) {
      best = d2;
      result = c;
    }
  });
  return result;
}

// Monsters weak to the searcher's attack element are preferred: while the
// setting asks for the last visible candidate in gauge order, once a
// preferred candidate has been taken (seen or not) only preferred ones
// follow it. Lock-on targets get no special rank: a character's target is
// found like any other candidate, and only the fallback reads it.
CArrangeBase* GameMain::FindVisibleGaugeEnemy(CCharMgr* searcher, float range, uint32_t kindMask,
                                              int32_t /*start*/, int32_t /*step*/) {
  if ((kindMask & kNearKinds) == 0 || searcher == nullptr) return nullptr;
  const Vec4 from = *searcher->GetPos();
  const bool nearest = GetSystemData().Byte(kSysNearestTarget) != 0;
  const uint32_t attack = AttackElement(searcher->GetAttackAttribute());
  float bound = range * range;
  bool preferredTaken = false;
  CArrangeBase* result = nullptr;
  ForEachGaugeRow(enemyGauges, [&](const EnemyGaugeEntry& e) {
    CCharMgr* c = e.character;
    if (c == nullptr || e.slide == 0.0f) return;
    CCharMgr* t = c;
    if (IsAttackableMonster(searcher, c) == 0) {
      if (c->IsSubPart() != 0) return;
      t = FirstTargetablePart(c);
      if (t == nullptr) return;
    }
    const Vec4 d = t->GetPos()->Sub(from);
    if (!InRangeBox(d, range)) return;
    const bool preferred = attack != 0 && (ElementSet(c) & attack) != 0;
    if (!preferred && preferredTaken) return;
    const float d2 = d.LengthSq3ScaledZ(kGaugeHeightWeight);
    if (!(d2 < bound)) return;
    if (nearest) {
      bound = d2;
    } else if (preferred) {
      preferredTaken = true;
    }
    const Vec4 eye = Vec4::Vec4XYZ(from.x, from.y, from.z + kSightRaise);
    const Vec4 sight = Vec4::Vec4XYZ(d.x, d.y, 0.0f);
    if (TestMapCollision(&eye, &sight, nullptr, nullptr, kSightGroups, nullptr) == 0) result = t;
  });
  if (result != nullptr) return result;
  CCharMgr* leader = game != nullptr ? game->ControlledCharacter : nullptr;
  CCharMgr* target = leader != nullptr ? leader->motion.target : nullptr;
  return target != nullptr && target->kind == kKindMonster ? target : nullptr;
}
