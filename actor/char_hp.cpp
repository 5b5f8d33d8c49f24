// HP changes and revival. Every change of a character's HP passes here so
// that undying characters, pauses in which nobody is hurt, the kill count
// and the automatic revival of a party member hold for every caller.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <algorithm>

#include "actor/char_atari.h"
#include "actor/char_mgr.h"
#include "actor/contact_table.h"
#include "actor/damage_model.h"
#include "actor/player.h"
#include "field/collision_mask.h"
#include "field/map_record.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/hit_test.h"
#include "model/model_node.h"

namespace {

constexpr uint32_t kKindParty = 0x1;
constexpr uint32_t kKindMonster = 0x4;
constexpr uint32_t kStateUndying = 0x40000;
constexpr float kUndyingFloor = 1.00001f;
constexpr int32_t kReviveCounter = 900;
constexpr int32_t kReviveAttr = 61;
constexpr int32_t kReviveEffect = 100420;
constexpr int32_t kReviveSound = 553;
constexpr int32_t kRecoveryMarker = 8;
constexpr float kLeaderMarkerSize = 1.143f;
constexpr float kMemberMarkerSize = 0.5715f;

bool HasReviveAttr(const ItemRecord* record) {
  if (record == nullptr) return false;
  for (const ItemAttr& a : record->attrs) {
    if (a.kind == kReviveAttr) return true;
  }
  return false;
}

// The member's attribute values: the character's own block when it has
// one, else the scene's block of its member index.
const MemberBlock* MemberBlockOf(CCharMgr* c, GameMain* scene) {
  if (CPlayer* p = AsPlayer(c); p != nullptr && p->memberBlock != nullptr) return p->memberBlock;
  const int32_t member = GetPartyMemberIndex(static_cast<uint32_t>(c->typeCode));
  return scene != nullptr && member >= 0 ? &scene->members[member] : nullptr;
}

// Every worn item with the revival attribute goes: the slot is emptied
// (the piece back to the inventory) and one is taken out of the inventory.
void UseUpReviveItems(GameMain& scene, int32_t typeCode) {
  const int32_t member = GetPartyMemberIndex(static_cast<uint32_t>(typeCode));
  if (member < 0) return;
  for (int32_t slot = 0; slot < 4; ++slot) {
    const int32_t item = scene.members[member].equipIds[slot];
    if (item < 0 || !HasReviveAttr(scene.GetItemRecord(item))) continue;
    switch (slot) {
      case 0: scene.SetEquipWeapon(member, -1, 1, 0); break;
      case 1: scene.SetEquipArmor(member, -1, 1, 0); break;
      default: scene.SetEquipAccessory(member, -1, slot - 2, 1, 0); break;
    }
    scene.ConsumeItem(item, 1);
  }
}

// The three rotation rows and the position row lie one after the other:
// together they are the world matrix effects follow.
const Mat44* WorldMatrixOf(const CCharMgr& c) {
  static_assert(offsetof(CharMotion, position) == offsetof(CharMotion, worldRows) + 3 * sizeof(Vec4));
  return reinterpret_cast<const Mat44*>(c.motion.worldRows);
}

}  // namespace

void CCharMgr::AddHP(float delta, int32_t revive, CCharMgr* source) {
  // A change that is no number would leave HP that neither dies nor lives.
  if (std::isnan(delta)) return;
  CGame* game = GetGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  if (scene != nullptr && scene->warpInfo != nullptr && delta < 0.0f) return;
  if (scene != nullptr && scene->gameOverState != 0) return;

  float& hp = status.hp;
  const bool undying = (motion.stateBits & kStateUndying) != 0;
  if (undying) {
    if (hp + delta < 1.0f) delta = kUndyingFloor - hp;
  } else if (GetParam(2) < 1.0f && delta > 0.0f && revive != 0) {
    ProcessDeath(0);
    if (GetParam(2) < 1.0f) {
      motion.reviveCounter = kReviveCounter;
      ProcessDeath(0);
      hp = 1.0f;
    }
  }

  lastHpSource = source;

  if ((kind & kKindMonster) != 0 && delta < 0.0f && hp >= 1.0f && hp + delta < 1.0f && scene != nullptr) {
    scene->CountKill(typeCode);
  }

  const float maxHp = GetParam(30);
  if ((kind & kKindParty) != 0 && scene != nullptr) {
    if (delta < 0.0f && scene->partyActionMode != 0) delta = 0.0f;
    const MemberBlock* block = MemberBlockOf(this, scene);
    if (hp >= 1.0f && hp + delta < 1.0f && kind == kKindParty && block != nullptr &&
        block->equipEffects[kReviveAttr] != 0) {
      delta = 0.0f;
      hp = maxHp;
      Vec4* pos = GetPos();
      scene->RequestEffect(kReviveEffect, nullptr, nullptr, nullptr, WorldMatrixOf(*this), this, nullptr, nullptr, this,
                           &timeScale2, this);
      game->soundTable.PlaySEOrVoiceAt(kReviveSound, &pos->x, 100, 0, 0, 0, 1.0f, 0);
      const float size = game->ControlledCharacter == this ? kLeaderMarkerSize : kMemberMarkerSize;
      scene->AddTimedMarker(kRecoveryMarker, static_cast<int32_t>(maxHp), 0.0f, 0.0f, 0.5f, size, pos, this,
                            motion.shadowSize, 1.0f, 1.0f, 1.0f);
      UseUpReviveItems(*scene, typeCode);
    }
  }

  // A fallen character is not healed without revive.
  if (!(revive == 0 && hp < 1.0f && delta >= 0.0f)) {
    if (hp > maxHp) hp = maxHp;
    float x = hp + delta;
    if (x >= maxHp) x = maxHp;
    hp = x > 0.0f ? x : 0.0f;
  }
  if (undying && hp < 1.0f) hp = 1.0f;
}

DamageModelHit ReadDamageModel(const char* name, int32_t attr, uint32_t effect, float maxHp) {
  constexpr float kDefaultCooldown = 8.0f;
  DamageModelHit hit{0.0f, 0, kDefaultCooldown};
  const float share = static_cast<float>(effect) * maxHp;
  hit.damage = std::min(static_cast<float>(attr), share);
  if (hit.damage <= 1.0f) hit.damage = 1.0f;
  if (name == nullptr) return hit;
  // Only a digit names a kind: anything else would be far outside the
  // damage kinds.
  if (const char* m = std::strstr(name, "#M"); m != nullptr && m[2] >= '0' && m[2] <= '9') hit.kind = m[2] - '0';
  if (const char* p = std::strstr(name, "#S")) {
    p += 2;
    while (*p == ' ') ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    // A long run of digits stops at the largest tick count instead of
    // overflowing.
    int64_t n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) n = std::min<int64_t>(n * 10 + (*p - '0'), INT32_MAX);
    hit.cooldown = static_cast<float>(negative ? -n : n);
  }
  return hit;
}

namespace {

constexpr uint32_t kEntryEnabled = 0x1;
constexpr uint32_t kBodyVolume = 0x100;
constexpr uint32_t kBoxVolume = 0x200;
constexpr uint32_t kRoundVolumes = 0x400 | 0x800;  // sphere, cylinder

// The sphere a body volume is tested as: round volumes by their sphere, a
// box by its centre and half its smallest extent. False for a node of no
// volume shape.
bool VolumeSphere(const ModelNode* node, Vec4* centre, float* radius) {
  const Vec4 t = ContactOrigin(node);
  if ((node->m_attr & kRoundVolumes) != 0) {
    *centre = t;
    *radius = ContactSphereRadius(node);
    return true;
  }
  if ((node->m_attr & kBoxVolume) == 0) return false;
  const Vec4& lo = node->m_bbox[0];
  const Vec4& hi = node->m_bbox[1];
  *centre = {t.x + (lo.x + hi.x) * 0.5f, t.y + (lo.y + hi.y) * 0.5f, t.z + (lo.z + hi.z) * 0.5f, t.w};
  *radius = 0.5f * std::min({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
  return true;
}

}  // namespace

void CCharMgr::CheckDamageModels() {
  CGame* game = GetGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  if (damageCooldown > 0.0f || scene == nullptr || game->ControlledCharacter != this) return;
  const CollisionGroup& group = scene->mapRecord.Group(kGroupDM);
  for (int32_t i = 0; i < atariCount; ++i) {
    const CharAtari* entry = atariList[i];
    if (entry == nullptr || (entry->flags & kEntryEnabled) == 0 || entry->node == nullptr ||
        (entry->node->m_attr & kBodyVolume) == 0)
      continue;
    Vec4 centre;
    float radius;
    if (!VolumeSphere(entry->node, &centre, &radius)) continue;
    for (int32_t m = 0; m < group.count; ++m) {
      ModelNode* model = group.models[m];
      if (HitTestModelSphere(model, kCollisionNodes, &centre, radius, nullptr, nullptr, 0, 1, 1, 0) == 0) continue;
      const DamageModelHit hit = ReadDamageModel(model->m_name, static_cast<int32_t>(model->m_pass),
                                                 model->m_effectvalue, GetParam(30));
      damageCooldown = hit.cooldown;
      Vec4 source;
      model->m_world.GetTranslation(source);
      ApplyDamage(source, centre, hit.damage, hit.kind, 0);
    }
  }
}
