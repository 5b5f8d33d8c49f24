/*
 * Keeps the table of health gauge rows for monsters near the party: who has a row, how the rows
 * stack, and how far each has drained or slid. EnemyGaugeListStep drives it, passing nearby
 * characters to EnemyGaugeListAdd and then advancing the rows until a removal timer runs out and
 * TakeOut frees the entry. An entry is live while its state is 1, and live entries hold orders 0,
 * 1, 2 and so on without gaps, which EnemyGaugeListNext relies on. Rows keep plain character
 * pointers that each step reads, so EnemyGaugeListRemove has to run before a character goes away.
 */
#include "ui/enemy_gauge.h"

#include <algorithm>
#include <cmath>

#include "actor/char_atari.h"
#include "actor/char_mgr.h"
#include "chardef/object_set.h"
#include "field/field_objects.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/frame_step.h"

namespace {

constexpr uint32_t kKindMonster = 4;
constexpr float kRangeSq = 144.0f;       // 12 units
constexpr float kBossRangeSq = 10000.0f;  // 100 units while a boss is current
// The box halves are the square roots of the squared ranges (12 * 12 = 144, 100 * 100 = 10000), so
// the box test never drops a character the range test would accept. Change them in pairs.
constexpr float kBoxHalf = 12.0f;
constexpr float kBossBoxHalf = 100.0f;
constexpr float kNotNearSq = 999999.0f;
constexpr float kNoPartySq = 9999999.0f;
constexpr float kHoldTicks = 120.0f;
constexpr float kCurrentTicks = 300.0f;
constexpr float kDrainPerTick = 0.02f;
constexpr float kShownSlide = -54.0f;
constexpr float kSlidePerTick = 4.0f;
constexpr float kRowPitch = 17.0f;
constexpr float kRemoveEnd = 120.0f;
constexpr float kSlideOutFrom = 90.0f;
constexpr float kBossRemoveStart = 75.0f;
constexpr int32_t kScanStride = 7;
constexpr int32_t kMeasureCycle = 32;

// Targetable: 0 the current boss still alive, 1 an enabled contact entry
// that may be aimed at, 2 nothing to show.
constexpr int32_t kShowBoss = 0;
constexpr int32_t kShowNone = 2;

CCharMgr* CurrentBoss() {
  CGame* game = GetGame();
  return game != nullptr ? game->currentBoss : nullptr;
}

// A secondary hit area whose mode word is 1 shows its parent's health.
const CCharMgr& HealthSource(const CCharMgr& c) {
  const auto* area = dynamic_cast<const CSubAtari*>(&c);
  if (area != nullptr && area->follow == 1 && c.motion.parent != nullptr) return *c.motion.parent;
  return c;
}

float Hp(const CCharMgr& c) { return HealthSource(c).GetParam(2); }

float Ratio(const CCharMgr& c) {
  const CCharMgr& s = HealthSource(c);
  const float hp = s.GetParam(2), maxHp = s.GetParam(1);
  // Health below 1 counts as empty, in step with the alive test in EnemyGaugeListStep; the maximum
  // is checked to avoid dividing by zero.
  return hp >= 1.0f && maxHp > 0.0f ? hp / maxHp : 0.0f;
}

bool InRange(float distSq) { return distSq < (CurrentBoss() != nullptr ? kBossRangeSq : kRangeSq); }

int32_t Targetable(const EnemyGaugeEntry& e, float ratio) {
  if (e.character == nullptr) return kShowNone;
  int32_t t = kShowNone;
  {
    ContactLockGuard guard(false);
    for (int32_t i = 0; i < e.character->atariCount; ++i) {
      const uint32_t flags = e.character->atariList[i]->flags;
      // Bit 0x1 must be set, and 0x200 and 0x1000 must not both be: 0x201 passes, 0x1201 does not.
      if ((flags & 0x1) != 0 && (flags & 0x1200) != 0x1200 && e.character->motion.activityLevel > 0.0f) t = 1;
    }
  }
  // Comes last so that a living boss shows even when none of its contact entries passed.
  if (e.character == CurrentBoss() && ratio > 0.0f) t = kShowBoss;
  return t;
}

// The characters of the party slots (the first `slots` of them).
template <class Fn>
void ForEachPartyChar(const GameMain& scene, int32_t slots, Fn&& fn) {
  for (int32_t slot = 0; slot < slots; ++slot) {
    const int32_t member = scene.ActiveParty[slot];
    if (member < 0 || member >= kPartyMemberCount) continue;
    if (CCharMgr* c = scene.game->partyChars.entries[member].character; c != nullptr) fn(*c);
  }
}

float DistSq(const Vec4& a, const Vec4& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

// Takes the entry's row out: the rows after it move up one place and
// glide there.
void TakeOut(EnemyGaugeList& list, int32_t index) {
  // With orders 0 to 3, taking out order 1 turns 2 and 3 into 1 and 2, each with its offset
  // lowered by 17, which the step brings back to 0 at 4 per tick.
  EnemyGaugeEntry& gone = list.entries[index];
  gone.state = -1;
  if (list.current == index) list.current = -1;
  for (EnemyGaugeEntry& e : list.entries)
    if (e.state == 1 && e.order > gone.order) {
      --e.order;
      e.rowOffset -= kRowPitch;
    }
}

// Stricter than Targetable: without parts, a character needs a contact entry with 0x1 and 0x200
// set and 0x1000 clear. Areas with a non-zero follow get no row from the scan.
bool Qualifies(CCharMgr& c) {
  if (c.kind != kKindMonster || c.GetParam(2) < 1.0f) return false;
  if (const auto* area = dynamic_cast<const CSubAtari*>(&c); area != nullptr && area->follow != 0) return false;
  if (c.motion.parts != nullptr && c.motion.partCount > 0) return true;
  if (c.motion.activityLevel <= 0.0f) return false;
  ContactLockGuard guard(false);
  for (int32_t i = 0; i < c.atariCount; ++i)
    if ((c.atariList[i]->flags & 0x1201) == 0x201) return true;
  return false;
}

void Scan(EnemyGaugeList& list, const GameMain& scene, int32_t tick) {
  const float half = CurrentBoss() != nullptr ? kBossBoxHalf : kBoxHalf;
  const uint32_t count = GetArrangeObjectCount();
  // Looks at every seventh object, starting at the tick's remainder, so seven consecutive ticks
  // cover the whole array: tick 15 checks 1, 8, 15 and so on.
  for (uint32_t i = static_cast<uint32_t>(tick % kScanStride); i < count; i += kScanStride) {
    CCharMgr* c = AsCharMgr(GetArrangeObject(i));
    if (c == nullptr || !Qualifies(*c)) continue;
    const Vec4 p = *c->GetPos();
    // Larger than both ranges, so a character with no party member inside the box fails InRange.
    float d = kNotNearSq;
    ForEachPartyChar(scene, 3, [&](CCharMgr& member) {
      const Vec4 m = *member.GetPos();
      if (std::fabs(p.x - m.x) > half || std::fabs(p.y - m.y) > half || std::fabs(p.z - m.z) > half) return;
      d = std::min(d, DistSq(p, m));
    });
    if (InRange(d)) EnemyGaugeListAdd(&list, c, d);
  }
}

}  // namespace

void EnemyGaugeListReset(EnemyGaugeList* list) {
  for (EnemyGaugeEntry& entry : list->entries) {
    entry = EnemyGaugeEntry{};
    entry.state = -1;
  }
  list->current = -1;
  list->currentTimer = 0.0f;
}

// Returns the entry's index, or -1 when the character already has a row, its object set is missing
// or unnamed, or the table is full of rows at least as near.
int32_t EnemyGaugeListAdd(EnemyGaugeList* list, CCharMgr* character, float distSq) {
  CGame* game = GetGame();
  if (list == nullptr || character == nullptr || game == nullptr) return -1;
  const int32_t kindNo = character->motion.objectSetIndex;
  const ObjectSet* set = kindNo >= 0 ? game->objectSets.GetObjectSet(kindNo) : nullptr;
  if (set == nullptr || set->kindName[0] == '\0') return -1;
  int32_t index = -1;
  for (int32_t i = 0; i < kEnemyGaugeEntries; ++i) {
    const EnemyGaugeEntry& e = list->entries[i];
    if (e.state == 1 && e.character == character) return -1;
    if (e.state != 1 && index < 0) index = i;
  }
  if (index < 0) {
    // Full: the farthest row that is farther than the newcomer gives way.
    for (int32_t i = 0; i < kEnemyGaugeEntries; ++i)
      if (list->entries[i].distSq > distSq && (index < 0 || list->entries[i].distSq > list->entries[index].distSq))
        index = i;
    if (index < 0) return -1;
    // With rows at 100, 400 and 900 and a newcomer at 250, the 900 row goes. Closing the gap first
    // lets the newcomer take the last place.
    TakeOut(*list, index);
  }
  int32_t order = 0;
  for (int32_t i = 0; i < kEnemyGaugeEntries; ++i)
    if (i != index && list->entries[i].state == 1) order = std::max(order, list->entries[i].order + 1);
  EnemyGaugeEntry& e = list->entries[index];
  e = EnemyGaugeEntry{};
  e.order = order;
  e.character = character;
  e.slide = 5.0f;
  e.distSq = distSq;
  // Starts at the present ratio, so a monster that is already hurt doesn't drain from full.
  e.shownRatio = Ratio(*character);
  e.state = 1;
  e.isBoss = character == game->currentBoss ? 1 : 0;
  return index;
}

void EnemyGaugeListFocus(CCharMgr* character) {
  GameMain* scene = GetGameMain();
  if (scene == nullptr || character == nullptr) return;
  EnemyGaugeList& list = scene->enemyGauges;
  for (int32_t i = 0; i < kEnemyGaugeEntries; ++i) {
    EnemyGaugeEntry& e = list.entries[i];
    if (e.state != 1 || e.character != character) continue;
    list.current = i;
    list.currentTimer = kCurrentTicks;
    // The boss may have become current after its row was added, so the mark is refreshed here.
    if (character == scene->game->currentBoss) e.isBoss = 1;
    return;
  }
}

// The row stays for now: without a character its ratio reads 0, and the step starts its removal
// timer.
void EnemyGaugeListRemove(EnemyGaugeList* list, const CCharMgr* character) {
  if (list == nullptr || character == nullptr) return;
  for (EnemyGaugeEntry& e : list->entries)
    if (e.character == character) e.character = nullptr;
}

EnemyGaugeEntry* EnemyGaugeListNext(EnemyGaugeList* list, const EnemyGaugeEntry* entry) {
  const int32_t row = entry != nullptr ? entry->order + 1 : 0;
  for (EnemyGaugeEntry& e : list->entries) {
    if (e.state == 1 && e.order == row) return &e;
  }
  return nullptr;
}

// Counts matches from n = 0 in table order, not row order: the owner itself, and areas whose
// parent is the owner, limited to follow 1 when modeOneOnly is non-zero.
EnemyGaugeEntry* EnemyGaugeListFindNth(EnemyGaugeList* list, const CCharMgr* owner, int32_t n, int32_t modeOneOnly) {
  if (list == nullptr || owner == nullptr) return nullptr;
  for (EnemyGaugeEntry& e : list->entries) {
    const CCharMgr* c = e.character;
    if (c == nullptr) continue;
    bool match = c == owner;
    if (!match && c->motion.parent == owner) {
      const auto* area = dynamic_cast<const CSubAtari*>(c);
      match = area != nullptr && (modeOneOnly == 0 || area->follow == 1);
    }
    if (match && n-- == 0) return &e;
  }
  return nullptr;
}

void EnemyGaugeListStep(EnemyGaugeList* list, int32_t scan) {
  GameMain* scene = GetGameMain();
  if (list == nullptr || scene == nullptr) return;
  const float step = static_cast<float>(GetFrameStep());
  const auto tick = static_cast<int32_t>(scene->game->GameTickClock());
  const bool boss = CurrentBoss() != nullptr;
  if (scan == 1) Scan(*list, *scene, tick);

  if (list->currentTimer > 0.0f) list->currentTimer -= step;
  if (list->currentTimer <= 0.0f) {
    list->currentTimer = 0.0f;
    list->current = -1;
  }

  for (int32_t i = 0; i < kEnemyGaugeEntries; ++i) {
    EnemyGaugeEntry& e = list->entries[i];
    if (e.state != 1) continue;
    const float r = e.character != nullptr ? Ratio(*e.character) : 0.0f;
    const int32_t t = Targetable(e, r);

    if (e.shownRatio > r) {
      // May overshoot, which the next test corrects: 0.51 shown against 0.50 drains to 0.49 and is
      // set back to 0.50.
      e.shownRatio -= kDrainPerTick;
      e.holdTimer = kHoldTicks;
    }
    if (r > e.shownRatio) {
      e.shownRatio = r;
      e.holdTimer = kHoldTicks;
    }
    if (r != e.lastRatio) {
      e.lastRatio = r;
      if (list->current == i) list->currentTimer = kCurrentTicks;
    }
    // With scan 0 the removal timer is cleared on each step, so no row can leave.
    if (scan == 0 || t == kShowBoss) {
      e.holdTimer = kHoldTicks;
      e.removeTimer = 0.0f;
    }

    if (e.holdTimer > 0.0f) {
      e.holdTimer -= step;
      e.slide = std::max(e.slide - kSlidePerTick * step, kShownSlide);
    } else if (e.slide < 0.0f) {
      e.slide = std::min(e.slide + kSlidePerTick * step, 0.0f);
    } else if (e.slide > 0.0f) {
      e.slide -= kSlidePerTick * step;
    }

    const bool alive = e.character != nullptr && Hp(*e.character) >= 1.0f;
    if (e.removeTimer > 0.0f) {
      e.holdTimer = kHoldTicks;
      if (e.removeTimer > kRemoveEnd) {
        TakeOut(*list, i);
        continue;
      }
      // Overrides the slide set above: 2.5 per tick, from -54 at timer 90 to 21 at 120.
      if (e.removeTimer > kSlideOutFrom)
        e.slide = ((e.removeTimer + 30.0f - kRemoveEnd) * 75.0f / 30.0f) + kShownSlide;
      e.removeTimer += step;
    } else if (alive && e.shownRatio > 0.0f && t != kShowNone) {
      e.holdTimer = kHoldTicks;
    } else {
      // Starting at 75 leaves 15 ticks before the slide out instead of 89, so rows with nothing to
      // show clear sooner during a boss fight.
      e.removeTimer = boss && t == kShowNone ? kBossRemoveStart : 1.0f;
    }

    if (e.rowOffset < 0.0f)
      e.rowOffset = std::min(e.rowOffset + kSlidePerTick * step, 0.0f);
    else if (e.rowOffset > 0.0f)
      e.rowOffset = std::max(e.rowOffset - kSlidePerTick * step, 0.0f);

    // Each entry is measured on its own tick of the 32, which spreads the cost. Without a
    // character or party member the distance stays at the huge value, making that row the first to
    // give way in a full table.
    if (tick % kMeasureCycle == i) {
      e.distSq = kNoPartySq;
      if (e.character != nullptr) {
        const Vec4 p = *e.character->GetPos();
        ForEachPartyChar(*scene, kActivePartySlots, [&](CCharMgr& m) { e.distSq = std::min(e.distSq, DistSq(p, *m.GetPos())); });
      }
      // Distance starts a removal only when no boss is current. A removal under way is called off
      // if the character is alive, targetable and back in range.
      if (e.removeTimer < 1.0f && !boss) {
        if (e.distSq > kRangeSq) e.removeTimer = 1.0f;
      } else if (t != kShowNone && e.removeTimer > 0.0f && alive && InRange(e.distSq)) {
        e.removeTimer = 0.0f;
      }
    }
  }
}

void EnemyGaugeListEndFrame(EnemyGaugeList* /*list*/) {}
