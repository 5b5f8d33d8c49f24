// The hit dispatch: which characters an effect's node reaches, each at most
// once per effect group and interval, with the Flash Move that turns an
// enemy attack on the leader into slow motion; and the map's hits.
#include "game/effects/hit_dispatch.h"

#include <cmath>

#include "actor/actor_pools.h"
#include "actor/char_atari.h"
#include "actor/char_mgr.h"
#include "actor/player.h"
#include "actor/prompts.h"
#include "combat/hit_resolve.h"
#include "effect/bounce_text.h"
#include "effect/efx_library.h"
#include "effect/efx_update.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/scene/object_pool.h"
#include "model/model_node.h"

namespace {

constexpr float kMinRadius = 0.001f;
constexpr uint32_t kColumnHit = 0x10;
constexpr uint32_t kMapHitA = 0x2;
constexpr uint32_t kMapHitB = 0x4;
constexpr uint32_t kWriteContact = 0x200;  // the definition's flag: a map contact moves the node
// Attributes that reach protected targets, and those that are never dodged.
constexpr uint32_t kOverride = 0x810C04;
constexpr uint32_t kNoFlashMove = 0x810D04;
constexpr uint32_t kNoHitsFlag = 407;
// Both bits must be set; HitDispatch compares the masked flags with the whole value instead of
// testing for non-zero.
constexpr uint32_t kEntryLive = 0x1 | 0x200;
constexpr uint32_t kNodeTargetable = 0x100;
constexpr uint32_t kStateUnhittable = 0x8 | 0x40;
constexpr uint32_t kGuardAway = 0x400;
constexpr uint32_t kPartyKind = 1;
constexpr uint32_t kMonsterKind = 4;

// Flash Move.
constexpr float kFlashMoveTicks = 70.0f;
constexpr uint32_t kFlashMoveColour = 0xFF71E5D9;
constexpr int32_t kFlashMoveEffect = 110235;
constexpr int32_t kFlashMoveSound = 58;
constexpr int32_t kFlashMoveAchievement = 21;
constexpr int32_t kFlashMoveAchievementCount = 50;
constexpr int32_t kFlashMoveVoice = 9;
constexpr int32_t kFlashMoveBonusEffect = 41;  // equipment effect kind: more Flash Move time, percent

constexpr int32_t kItemRecordIds = 2016;  // weapons outside 0..2015 have no record
constexpr int32_t kIntervalFree = 0;
constexpr int32_t kIntervalPreferred = 255;
constexpr int32_t kNoCandidateBelow = 999999;

bool IsParty(const CCharMgr* c) { return c != nullptr && c->kind == kPartyKind; }

// The speed the effect's hit interval runs at: its speed source, except that
// a source that is the time scale of the character it is bound to reads,
// for party characters and monsters, the float after it.
float IntervalSpeed(const EfxObject& o) {
  const float* source = o.timeScale;
  if (source == nullptr) return 1.0f;
  // The owner is looked up in the object list, and o.owner is only compared, not dereferenced. The
  // address comparison tells a source that is the owner's own time scale from one that points
  // elsewhere, such as a world scale.
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    CArrangeBase* object = GetArrangeObject(i);
    if (object != o.owner || source != &object->timeScale) continue;
    // The mask 0x5 joins the party kind (1) and the monster kind (4).
    if ((object->kind & 0x5) != 0) return object->timeScale2;
  }
  return *source;
}

// Stretches the hit interval when the effect runs slow and shortens it when it runs fast: 10
// frames become 20 at speed 0.5 and 5 at speed 2. A scaled result is at least 1, because 0 marks a
// table entry as free. The floor of 0.0001 keeps a stopped effect from dividing by zero.
int32_t IntervalFrames(const EfxDef& def, const EfxObject& o) {
  const int32_t interval = static_cast<int32_t>(def.hitInterval);
  if (o.timeScale == nullptr) return interval;
  const float speed = IntervalSpeed(o);
  if (speed == 1.0f) return interval;
  const float frames = std::round(static_cast<float>(interval) / std::fmax(speed, 0.0001f));
  return frames <= 1.0f ? 1 : static_cast<int32_t>(frames);
}

// The entry of T's interval table that takes the hit: the first free one,
// else the replacement candidate; null when the group hit T already.
CCharMgr::HitInterval* IntervalSlot(CCharMgr& target, uint32_t group) {
  CCharMgr::HitInterval* free = nullptr;
  CCharMgr::HitInterval* candidate = nullptr;
  int32_t best = kNoCandidateBelow;
  for (CCharMgr::HitInterval& e : target.hitIntervals) {
    if (e.frames == kIntervalFree) {
      // The scan goes on after a free entry is found, because a later entry may still hold this
      // group and must then refuse the hit.
      if (free == nullptr) free = &e;
      continue;
    }
    if (e.group == group) return nullptr;
    // With no free entry, the one with the lowest frame count gives way: of 40, 12 and 30, the
    // entry with 12 is replaced.
    if (e.frames < best) {
      candidate = &e;
      best = e.frames;
    } else if (e.frames == kIntervalPreferred) {
      candidate = &e;
      best = 0;
    }
  }
  return free != nullptr ? free : candidate;
}

}  // namespace

bool HitTestVolume(const Vec4* centre, float ra, const Vec4* base, float rb, float height, const EfxSlot* slot,
                   float hitHeight, float hitOffset) {
  if (centre == nullptr || base == nullptr) return false;
  const bool column = slot != nullptr && slot->def != nullptr && (slot->def->hitFlags & kColumnHit) != 0;
  const Vec4& p = *centre;
  const Vec4& b = *base;
  // A column reaches from its offset above the centre up through its height; a sphere reaches one
  // radius up and down.
  const float zLo = column ? p.z + hitOffset : p.z - ra;
  const float zHi = column ? p.z + hitOffset + hitHeight : p.z + ra;
  const bool overlap = p.x - ra < b.x + rb && b.x - rb < p.x + ra && p.y - ra < b.y + rb && b.y - rb < p.y + ra &&
                       zLo < b.z + height && b.z < zHi;
  if (!overlap) return false;
  // For a column the distance leaves out z, so the box test above is its only check of height. For
  // a sphere the distance runs to the base point: with both radii 1 and height 3, a centre 2.5
  // straight above the base passes the boxes but misses, as 6.25 is not below 4.
  const float d2 = column ? p.DistSq2(b) : p.DistSq3(b);
  return d2 < (ra + rb) * (ra + rb);
}

int32_t GameMain::HitDispatch(int32_t mode, float x, float y, float z, float radius, EfxSlot* slot, Vec4* position) {
  // The negated comparison also turns away a NaN radius. The limit applies to the radius as passed
  // in, before the party scale.
  if (slot == nullptr || slot->def == nullptr || slot->object == nullptr || !(radius >= kMinRadius)) return 0;
  const EfxDef& def = *slot->def;
  EfxObject& o = *slot->object;
  EffectHitInfo& info = o.hitInfo;
  const Vec4 p = Vec4::Vec4XYZW(x, y, z, 1.0f);
  CCharMgr* const attacker = info.attacker;
  float hitHeight = o.hitSphere[1];
  float hitOffset = o.hitSphere[2];
  if (IsParty(attacker)) {
    if (const CPlayer* player = AsPlayer(attacker)) info.attributes |= player->addedAttributes;
    radius *= partyEffectScale;
    if ((def.hitFlags & kColumnHit) != 0) {
      hitHeight *= partyEffectScale;
      hitOffset *= partyEffectScale;
    }
  }

  if (mode == 1) {
    // Translates the definition's flags to the map query's own bits: 0x2 becomes 1, 0x4 becomes 2,
    // and both together give 3.
    const uint32_t mask = ((def.hitFlags & kMapHitA) != 0 ? 1u : 0u) | ((def.hitFlags & kMapHitB) != 0 ? 2u : 0u);
    Vec4* contact = (def.behaviourFlags & kWriteContact) != 0 ? position : nullptr;
    if (MapHitSphere(&p, radius, contact, mask, nullptr, nullptr) == 0) return 0;
    // A monster's hit on the map keeps its own clock while a Flash Move slows the world.
    if (!(flashMoveTime > 0.0f && attacker != nullptr && attacker->kind == kMonsterKind))
      o.hitBTimeScale = &worldTimeScale;
    // The map reports a hit as -1 and characters as 1; callers need to test for non-zero, not for
    // a positive value.
    return -1;
  }

  CCharMgr* const leader = GetLeaderChar();
  CPlayer* const dodger = AsPlayer(leader);
  // Runs before the character loop and doesn't depend on any entry being hit. The cast drops
  // fractions, so a remaining cooldown of 0.9 no longer counts. The leader's own attacks and those
  // with a kNoFlashMove attribute can't trigger it.
  if (dodger != nullptr && static_cast<int32_t>(dodger->dodgeCooldown) > 0 && (info.side & 1) != 0 &&
      attacker != leader && (def.hitAttributes & kNoFlashMove) == 0 && leader->GetParam(2) >= 1.0f &&
      HitTestVolume(&p, radius, &dodger->flashMove.position, dodger->flashMove.size, dodger->flashMove.height, slot,
                    hitHeight, hitOffset))
    FlashMove(*dodger);

  // This flag stops the hits below but not the Flash Move above, so the order of the two matters.
  if (game->flags.GetFlag(kNoHitsFlag) != 0) return 0;

  int32_t result = 0;
  // Two overrides are in play. This one reads the definition alone and lifts the bars on the
  // attacker itself, unhittable states and invulnerable time. The one inside the loop reads the
  // effect's collected attributes and lifts party protection and the guard.
  const bool overrides = (def.hitAttributes & kOverride) != 0;
  ContactLockGuard lock(false);
  const uint32_t count = CharAtariPool.items != nullptr ? CharAtariPool.count : 0;
  for (uint32_t i = 0; i < count; ++i) {
    CharAtari* entry = static_cast<CharAtari*>(CharAtariPool.items[i]);
    if (entry == nullptr || entry->node == nullptr || entry->owner == nullptr) continue;
    CCharMgr& target = *entry->owner;
    ModelNode* node = entry->node;
    if ((info.side & node->m_atkmask) == 0 || (entry->flags & kEntryLive) != kEntryLive ||
        !(target.motion.activityLevel > 0.0f))
      continue;
    if ((&target == attacker || (target.motion.stateBits & kStateUnhittable) != 0 || target.GetMutekiTime() != 0.0f) &&
        !overrides)
      continue;
    if ((node->m_attr & kNodeTargetable) == 0) continue;
    const bool attributeOverride = (info.attributes & kOverride) != 0;
    if (IsParty(&target) && !attributeOverride && (partyProtect != 0 || target.GetParam(2) < 1.0f)) continue;
    // The entry is only chosen here and gets written after TestHit succeeds, so a near miss
    // doesn't use up the target's interval.
    CCharMgr::HitInterval* record = IntervalSlot(target, static_cast<uint32_t>(o.groupId));
    if (record == nullptr) continue;
    if ((target.guardWord & kGuardAway) != 0 && !attributeOverride) continue;
    if (entry->TestHit(&p, radius, slot, hitHeight, hitOffset) == 0) continue;

    // Written before the hit is resolved. A character may own several pool entries; once one of
    // them is hit, the next finds the group in the table and is skipped. An interval of 0 leaves
    // the entry free, so the group is then not remembered.
    record->group = static_cast<uint32_t>(o.groupId);
    record->frames = IntervalFrames(def, o);
    // A copy, because ClampHitPoint works on the contact point while HitResolve below still needs
    // the unmoved centre.
    Vec4 contact = p;
    entry->ClampHitPoint(&contact, 0, radius, slot, hitHeight, hitOffset);
    info.attributes = info.baseAttributes | def.hitAttributes;
    // Filled in only while it is 0, so a value set beforehand wins, and later targets reuse the
    // one stored at the first hit.
    if (info.valueA == 0.0f) info.valueA = def.hitValue;

    float scale = 1.0f;
    if (IsParty(attacker)) {
      const int32_t n = attacker->typeCode;
      // Type codes 1 to 6 index the entry's own factors; other codes must not reach the array and
      // take 1.
      const float perChar = n >= 1 && n <= 6 ? entry->params[n] : 1.0f;
      const CPlayer* player = AsPlayer(attacker);
      const int32_t weapon = player != nullptr && player->memberBlock != nullptr ? player->memberBlock->equipIds[0] : -1;
      const int32_t upgrade = weapon >= 0 && weapon < kItemRecordIds ? UpgradeLevel(weapon, kLevelParam) : 0;
      // Level 1 gives 1.04 and level 3 gives 1.08. Level 0, a missing weapon or an id without a
      // record leaves the factor at 1.
      const float weaponFactor = upgrade > 0 ? 1.0f + 0.02f * static_cast<float>(upgrade + 1) : 1.0f;
      scale = weaponFactor * perChar;
    }
    const Vec4 nodeAt = Vec4::Vec4XYZ(node->m_world.m[12], node->m_world.m[13], node->m_world.m[14]);
    result = HitResolve(attacker, &target, node, slot, &p, &nodeAt, scale, &contact);
    o.hitATimeScale = &worldTimeScale;
    EfxSpawnOnHit(&game->efx, slot, position);
    // def and o were bound at the top of the function, so no further target may be processed once
    // the slot has lost its definition.
    if (slot->def == nullptr) break;  // the hit ended the effect
  }
  return result != 0 ? 1 : 0;
}

void GameMain::FlashMove(CPlayer& leader) {
  // Clearing the cooldown makes the test in HitDispatch fail, so further attacks can't start
  // another Flash Move until it is set again.
  leader.dodgeCooldown = 0.0f;
  flashMoveTime = kFlashMoveTicks;
  const Vec4 above = Vec4::Vec4XYZ(0.0f, 0.0f, 1.5f);
  SpawnBounceText(leader.GetPos(), &leader, &above, "Flash Move!", kFlashMoveColour, 1.0f, 0);
  camera.ZoomFOV(&leader, 30, 0.8f, 0.5f);
  RequestTimeScale(0.1f, 30);
  RequestEffect(kFlashMoveEffect, nullptr, nullptr, nullptr, &leader.motion.worldCopy, &leader, nullptr, nullptr,
                &leader, nullptr, &leader);
  game->soundTable.PlaySEOrVoiceAt(kFlashMoveSound, &leader.GetPos()->x, 100, 0, 0, 0, 1.0f, 0);
  StartAfterimage(&leader, 10);
  // The count keeps rising past 50, and each Flash Move from the fiftieth on calls the queue
  // again.
  if (++game->flashMoveCount >= kFlashMoveAchievementCount) game->QueueAchievement(kFlashMoveAchievement);
  PlayMemberVoice(leader.typeCode - 1, kFlashMoveVoice);
  const int8_t bonus = leader.memberBlock != nullptr ? leader.memberBlock->equipEffects[kFlashMoveBonusEffect] : 0;
  // The bonus is a percentage on top of the base time: 20 gives 70 + 14 = 84 ticks. It comes after
  // flashMoveTime has been set, as it scales that value.
  if (bonus > 0) flashMoveTime += flashMoveTime * static_cast<float>(bonus) * 0.01f;
}
