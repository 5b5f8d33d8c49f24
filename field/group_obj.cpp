/*
 * Keeps pooled groups of small map instances that characters and attacks can cut, be blocked by or
 * be hurt by. A group owns an array of parts, and a part owns an array of instances that share its
 * box, drops, cut flag, hit count and cooldown. Laying out goes in order: Build makes the parts,
 * SetPart allocates a part's instances, and SetInstance brings them to life one by one. The tests
 * walk the pool and reject a part by its box before looking at its instances. Cutting only clears
 * an instance's alive mark; the memory stays until the part is replaced or the group released.
 * GroupObjUpdate steps the fades, cooldowns and model times.
 */
#include "field/group_obj.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "actor/actor_services.h"
#include "actor/char_mgr.h"
#include "combat/gauge_gain.h"
#include "combat/hit_sides.h"
#include "core/file/paths.h"
#include "core/memory/mem_alloc.h"
#include "core/memory/mem_ref.h"
#include "core/table/number.h"
#include "effect/efx_def.h"
#include "effect/efx_library.h"
#include "effect/orb_sprite.h"
#include "field/field_object_calls.h"
#include "field/map_model.h"
#include "game/maps/engine_message.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_load.h"
#include "model/model_node.h"
#include "model/model_update.h"
#include "model/shadow_flags.h"
#include "platform/crt.h"
#include "render/model_bounds.h"
#include "shell/global.h"
#include "shell/system_data.h"

ObjectPool GroupObjPool{};

namespace {

constexpr uint32_t kMaskFlagHitMask = 0x20000000;
constexpr uint32_t kWalkDropKind = 0x40000;
constexpr uint32_t kAttackDropKind = 0x10000;
constexpr int16_t kHitCooldownTicks = 20;
constexpr float kContactDamageTicks = 10.0f;
constexpr int32_t kOrbChance = 300;  // per mille, for an instance cut by an attack
constexpr int32_t kSoundBounce = 22;
constexpr uint32_t kEffectTouchesGroups = 0x4;
constexpr uint32_t kStateNoBounce = 0x1000;
constexpr uint32_t kAttackNoBounce = 0x200;
constexpr int32_t kChildOnBounceKind = 8;
constexpr int32_t kChildOnBounceSub = 2;
constexpr int32_t kViewOptionByte = 27;
constexpr float kPi = 3.14159265f;

// The index is not checked: it must be below GroupObjPool.count.
GroupObj* GroupAt(uint32_t i) { return static_cast<GroupObj*>(GroupObjPool.items[i]); }

int16_t HeldItem() {
  GameMain* scene = GetGameMain();
  // Without a scene the result is -1, which matches no required pass item, so groups that ask for
  // an item stay hard.
  return scene != nullptr ? scene->ActiveFieldItem : static_cast<int16_t>(-1);
}

// These modes are cut by walking into them, while GroupObjRepel lets attacks work on modes 1 and
// 2. So 0 yields to walking alone, 1 to attacks alone and 2 to both, subject to the pass item.
bool Cuttable(const GroupObj& g) { return g.mode == 0 || g.mode == 2; }

// The mode and pass-item half of the blocking rule.
bool Hard(const GroupObj& g, int16_t held) { return !Cuttable(g) || (g.passItem != -1 && g.passItem != held); }

// The edges count as inside, and height is left out; InBox adds it.
bool InRect(const GroupPart& p, const Vec4& at, float widen) {
  return at.x >= p.minCorner.x - widen && at.x <= p.maxCorner.x + widen && at.y >= p.minCorner.y - widen &&
         at.y <= p.maxCorner.y + widen;
}

bool InBox(const GroupPart& p, const Vec4& at, float widen) {
  return InRect(p, at, widen) && at.z >= p.minCorner.z - widen && at.z <= p.maxCorner.z + widen;
}

// The box a character of radius r and height h at the position reaches
// instances in; narrow shrinks it by that much on each side in x and y.
struct ReachBox {
  float x0, x1, y0, y1, z0, z1;
  ReachBox(const GroupObj& g, const Vec4& at, float r, float h, float narrow) {
    // With r 1, width 2 and narrow 0.075 the half width is 1 + 1 - 0.15 = 1.85.
    const float hx = r + g.instanceWidth * 0.5f - narrow * g.instanceWidth;
    const float hy = r + g.instanceDepth * 0.5f - narrow * g.instanceDepth;
    x0 = at.x - hx, x1 = at.x + hx, y0 = at.y - hy, y1 = at.y + hy;
    // Lopsided on purpose of reach: the box goes 5 units further down than up, so instances well
    // below the position are still held.
    z0 = at.z - h - 5.0f, z1 = at.z + h;
  }
  bool Holds(const Vec4& p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1 && p.z >= z0 && p.z <= z1; }
};

void EffectAt(int32_t id, const Vec4& at) {
  if (GameMain* scene = GetGameMain())
    scene->RequestEffect(id, &at, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void SoundAt(int32_t id, const Vec4& at) {
  if (CGame* game = GetGame()) game->soundTable.PlaySEOrVoiceAt(id, &at.x, 100, 0, 0, 0, 1.0f, 0);
}

// The number of drops: the maximum itself is reached only when it equals
// the minimum.
int32_t DropCount(const GroupPart& p) {
  // 1 and 3 give a span of 2 and so 1 or 2 drops; 2 and 2 give 2. A maximum below the minimum is
  // returned as it is.
  const int32_t span = p.maxDrops - p.minDrops;
  return span > 0 ? p.minDrops + crt::rand() % span : p.maxDrops;
}

// The one path that gives drops and gauge, used for walking and for attacks; dropKind tells the
// spawn request which it was. The caller must have checked that the instance is alive.
void CutInstance(GroupObj& g, GroupPart& p, GroupInstance& inst, uint32_t dropKind) {
  inst.alive = 0;
  // The flag belongs to the whole part: after one cut, SetInstance refuses to place instances in
  // it, though those already standing stay.
  if (p.cutFlag > 0) SetFlag(p.cutFlag, 1);
  if (g.cutEffect >= 0) EffectAt(g.cutEffect, inst.position);
  if (g.cutSound >= 0) SoundAt(g.cutSound, inst.position);
  GameMain* scene = GetGameMain();
  const int32_t n = DropCount(p);
  for (int32_t i = 0; i < n; ++i) {
    int32_t item = -1;
    // The rare item is rolled first and the normal one only if that fails. Chances of 100 and 500
    // per mille give about 10% rare, 45% normal and 45% nothing for each drop.
    if (p.rareItem >= 0 && crt::rand() % 1000 < p.rareChance)
      item = p.rareItem;
    else if (p.normalItem >= 0 && crt::rand() % 1000 < p.normalChance)
      item = p.normalItem;
    if (item >= 0 && scene != nullptr) scene->RequestSpawnObject(item, &inst.position, dropKind, 1.0f);
  }
  // Granted once per instance cut, however many items it dropped.
  if (g.gaugeGain != 0 && scene != nullptr) {
    AddSP(scene, 500, nullptr, nullptr, 0, 0);
    AddEXGauge(scene, 750, nullptr, nullptr, 1, 0);
  }
}

// The reference is cleared while the pointer still names the block, which MemFree then needs.
// instanceCount is left alone, so the caller must overwrite or discard the part.
void FreeInstances(GroupPart& p) {
  if (p.instances == nullptr) return;
  MemClearRef(&p.instances);
  MemFree(p.instances);
  p.instances = nullptr;
}

// Returns null for a refused path, a failed node or a failed load, and frees the node in the last
// case. The group that stores the result owns it and frees it in Build or Release.
ModelNode* LoadGroupModel(const char* path) {
  if (!PathStaysInside(path)) return nullptr;
  ModelNode* model = NewMapModelNode("grpobjn1");
  if (model == nullptr) return nullptr;
  if (CNL_OnMem(model, path, 0, 2, 0, 0, 0, 1, 0, 1) == 0) {
    FreeMapModelNode(model);
    return nullptr;
  }
  PrepareMapModelNode(model);
  ApplyModelShadowFlags(model);
  InflateModelBounds(model);
  return model;
}

// The leader bounces off an instance its attack cannot cut.
bool Bounce(CCharMgr* owner, const GroupInstance& inst, EfxSlot* slot, uint32_t attackMask) {
  // An owner already playing ANI_HAJIKARE is not bounced again, so an effect that keeps touching
  // the instance does not restart the animation and push.
  if (owner->HasAnimation("ANI_HAJIKARE") == 0 || PlaysOnTop(owner, "ANI_HAJIKARE") ||
      (owner->motion.stateBits & kStateNoBounce) != 0 || (attackMask & kAttackNoBounce) != 0)
    return false;
  owner->ChangeAnimationByName("ANI_HAJIKARE", -1, 1);
  const Vec4& at = *owner->GetPos();
  // Half a turn is added to the direction towards the instance, which gives the direction of the
  // push.
  const float yaw = CalcAngle2D(inst.position.x - at.x, inst.position.y - at.y) + kPi;
  owner->motion.yaw = owner->motion.targetYaw = yaw;
  // (0, 0.2, 0) turned about z by -yaw: straight away from the instance.
  owner->SetPushVector(0.2f * std::sin(yaw), 0.2f * std::cos(yaw), 0.0f);
  const Vec4 hit = slot->object->position;
  CGame* game = GetGame();
  // Only the attack's event entries of kind 8 with param 2 start a child effect, at the attack's
  // own position.
  for (const EfxEventEntry& e : slot->def->events)
    if (e.kind == kChildOnBounceKind && e.param == kChildOnBounceSub && game != nullptr)
      EfxCreateChild(&game->efx, e.id, &hit, nullptr, nullptr, nullptr, 0.0f, nullptr, 0, slot, 0, nullptr, nullptr);
  SoundAt(kSoundBounce, hit);
  return true;
}

}  // namespace

GroupObj::GroupObj()
    : parts(nullptr),
      contactDamage(0.0f),
      partCount(0),
      instanceWidth(0.0f),
      instanceDepth(0.0f),
      hitMask(0),
      cutEffect(-1),
      hitEffect(-1),
      gaugeGain(0),
      passItem(-1),
      cutSound(0),
      hitSound(0),
      mode(0),
      solid(0),
      viewRange(0),
      models{},
      modelTimes{} {
  // Random start times from 0 to 999 keep the models, and separate groups, from animating in step.
  for (float& t : modelTimes) t = static_cast<float>(crt::rand() % 1000);
}

// Returns 1 even when a model or the part array could not be had; a missing model leaves its slot
// unused, and a missing array sets partCount to 0.
int32_t GroupObj::Build(const GroupBuildParams& params, int32_t gain) {
  instanceWidth = params.stepX;
  instanceDepth = params.stepY;
  mode = static_cast<int16_t>(params.mode);
  passItem = static_cast<int16_t>(params.words[0]);
  hitMask = static_cast<uint32_t>(params.words[1]);
  cutEffect = params.words[2];
  cutSound = static_cast<int16_t>(params.words[3]);
  hitEffect = params.hitWords[0];
  hitSound = static_cast<int16_t>(params.hitWords[1]);
  contactDamage = params.damage;
  solid = static_cast<int16_t>(params.pattern);
  partCount = params.cells;
  gaugeGain = static_cast<int16_t>(gain);
  viewRange = 30;
  for (int32_t k = 0; k < 3; ++k) {
    FreeMapModelNode(models[k]);
    // The path is held in a fixed field: a path that fills it unterminated
    // is taken as no path.
    const char* path = params.modelPaths[k];
    if (strnlen(path, sizeof params.modelPaths[k]) == sizeof params.modelPaths[k] || path[0] == '\0') continue;
    models[k] = LoadGroupModel(path);
  }
  if (partCount > 0) {
    const auto bytes = static_cast<uint32_t>(partCount) * static_cast<uint32_t>(sizeof(GroupPart));
    if (MemAllocRef(&parts, bytes, "grpobjsub") != nullptr)
      std::memset(static_cast<void*>(parts), 0, bytes);
    else
      partCount = 0;
  }
  return 1;
}

// Adds n empty parts after the present ones: 4 grown by 2 keeps 0 to 3 and clears 4 and 5. If
// memory runs out the group stays as it was. Pointers into the old array are invalid after a
// successful call.
void GroupObj::GrowParts(int32_t n) {
  if (n <= 0) return;
  if (parts == nullptr) {
    const auto bytes = static_cast<uint32_t>(n) * static_cast<uint32_t>(sizeof(GroupPart));
    if (MemAllocRef(&parts, bytes, "grpobjsub") == nullptr) return;
    std::memset(static_cast<void*>(parts), 0, bytes);
    partCount = n;
    return;
  }
  const auto oldBytes = static_cast<uint32_t>(partCount) * static_cast<uint32_t>(sizeof(GroupPart));
  const auto newBytes = static_cast<uint32_t>(partCount + n) * static_cast<uint32_t>(sizeof(GroupPart));
  auto* grown = static_cast<GroupPart*>(MemAlloc(newBytes, "grpobjsub"));
  if (grown == nullptr) return;
  std::memcpy(static_cast<void*>(grown), parts, oldBytes);
  std::memset(static_cast<void*>(grown + partCount), 0, newBytes - oldBytes);
  // Every instance array's holder moves with its part.
  for (int32_t i = 0; i < partCount; ++i) {
    if (parts[i].instances == nullptr) continue;
    // The copy already holds the pointer, but the reference is registered by the holder's address.
    // It must leave the old part before that array is freed, or it would refer to freed memory.
    MemClearRef(&parts[i].instances);
    MemSetRef(&grown[i].instances, grown[i].instances, 0, 1);
  }
  MemClearRef(&parts);
  MemFree(parts);
  MemSetRef(&parts, grown, 0, 1);
  partCount += n;
}

int32_t GroupObj::FindFreePart() const {
  if (parts == nullptr) return -1;
  for (int32_t i = 0; i < partCount; ++i)
    if (parts[i].instanceCount == 0) return i;
  return -1;
}

void GroupObj::SetPart(int32_t index, const Vec4& minCorner, const Vec4& maxCorner, int32_t instanceCount,
                       int32_t cutFlag, int16_t minDrops, int16_t maxDrops, int16_t normalItem, int16_t normalChance,
                       int16_t rareItem, int16_t rareChance, int32_t maskFlag, int16_t hitsToCut) {
  if (parts == nullptr || index < 0 || index >= partCount || instanceCount < 0) return;
  GroupPart& p = parts[index];
  // Instances of the part's earlier use must go before the reset below wipes the pointer to them.
  FreeInstances(p);
  p = GroupPart{};
  p.minCorner = minCorner;
  p.maxCorner = maxCorner;
  p.cutFlag = cutFlag;
  p.minDrops = minDrops;
  p.maxDrops = maxDrops;
  p.normalItem = normalItem;
  p.normalChance = normalChance;
  p.rareItem = rareItem;
  p.rareChance = rareChance;
  p.hitsToCut = hitsToCut;
  // This changes the mask of the whole group, not just this part, and a later part without the
  // flag does not restore it.
  if (maskFlag != 0) hitMask = kMaskFlagHitMask;
  // Multiplied in 64 bits so that a huge count is caught by the limit and not wrapped to a small
  // allocation.
  const uint64_t bytes = uint64_t{static_cast<uint32_t>(instanceCount)} * sizeof(GroupInstance);
  if (bytes == 0 || bytes > UINT32_MAX) return;
  if (MemAllocRef(&p.instances, static_cast<uint32_t>(bytes), "grpobjun") == nullptr) return;
  std::memset(static_cast<void*>(p.instances), 0, bytes);
  // Set last, so a failed allocation leaves a part with no instances. The zeroed instances stay
  // dead until SetInstance places them.
  p.instanceCount = instanceCount;
}

void GroupObj::SetInstance(int32_t part, int32_t index, const Vec4& position, int16_t variant) {
  if (parts == nullptr || part < 0 || part >= partCount) return;
  GroupPart& p = parts[part];
  if (p.instances == nullptr || index < 0 || index >= p.instanceCount) return;
  if (p.cutFlag > 0) {
    GameMain* scene = GetGameMain();
    // A part already cut stays empty: its instances keep the dead state SetPart gave them.
    if (scene != nullptr && scene->GetFlag(static_cast<uint32_t>(p.cutFlag)) != 0) return;
  }
  GroupInstance& inst = p.instances[index];
  inst.position = position;
  inst.variant = variant;
  inst.alive = 1;
}

void GroupObj::Release() {
  if (parts != nullptr) {
    // The instance arrays go first, since the part array holds the only pointers to them used
    // here.
    for (int32_t i = 0; i < partCount; ++i) FreeInstances(parts[i]);
    MemClearRef(&parts);
    MemFree(parts);
  }
  for (ModelNode*& model : models) FreeMapModelNode(model);
  parts = nullptr;
  partCount = 0;
  instanceWidth = instanceDepth = 0.0f;
  mode = 0;
  hitMask = 0;
  passItem = -1;
  cutEffect = hitEffect = -1;
  cutSound = hitSound = -1;
}

void GroupObjReleaseAll() {
  CGLOBAL* global = GetGlobalObject();
  // Walks from the end because Remove shrinks the pool during the loop. With a global object the
  // release is only queued, so the groups are still in the pool when this returns.
  for (uint32_t i = GroupObjPool.count; i-- > 0;) {
    if (global != nullptr) {
      global->AtodePush(kMsgGroupObj, reinterpret_cast<uintptr_t>(GroupAt(i)), kAtodeDrainCues);
    } else {
      GroupAt(i)->Release();
      GroupObjPool.Remove(GroupAt(i));
    }
  }
}

// Compares the first model's name only and returns the first match; a group without a first model
// cannot be found.
GroupObj* FindGroupObj(const char* name) {
  if (name == nullptr) return nullptr;
  for (uint32_t i = 0; i < GroupObjPool.count; ++i) {
    GroupObj* g = GroupAt(i);
    if (g->models[0] != nullptr && std::strcmp(g->models[0]->m_name, name) == 0) return g;
  }
  return nullptr;
}

// Asks whether a live instance would block the character at the given position, which need not be
// where it stands. It changes nothing.
int32_t GroupObjHitTest(CCharMgr* character, const Vec4* position) {
  if (character == nullptr || position == nullptr) return 0;
  const int16_t held = HeldItem();
  const float r = character->motion.mapCollisionSize * 0.5f;
  for (uint32_t i = 0; i < GroupObjPool.count; ++i) {
    const GroupObj& g = *GroupAt(i);
    if (g.parts == nullptr || g.solid == 0 || !Hard(g, held)) continue;
    // A cuttable group gets this far only for want of its pass item; its reach is narrowed by 7.5%
    // of the instance size on each side.
    const ReachBox box(g, *position, r, 3.0f * r, Cuttable(g) ? 0.075f : 0.0f);
    for (int32_t k = 0; k < g.partCount; ++k) {
      const GroupPart& p = g.parts[k];
      if (p.instances == nullptr || !InRect(p, *position, r)) continue;
      for (int32_t n = 0; n < p.instanceCount; ++n)
        if (p.instances[n].alive != 0 && box.Holds(p.instances[n].position)) return 1;
    }
  }
  return 0;
}

// Deals with the first live instance touched and returns 1, so one call cuts or hurts at most
// once. It returns 1 as well when the cooldown holds the damage back.
int32_t GroupObjContact(CCharMgr* character) {
  if (character == nullptr) return 0;
  CGame* game = GetGame();
  const int16_t held = HeldItem();
  const float r = character->motion.mapCollisionSize * 0.55f;
  const Vec4 at = *character->GetPos();
  float maxHp = character->status.maxHp, hp = character->status.hp;
  // Zeroed hit points fail the damage test below, so party members other than the controlled one
  // are not hurt, yet they still cut.
  if (IsParty(character) && (game == nullptr || game->ControlledCharacter != character)) maxHp = hp = 0.0f;
  for (uint32_t i = 0; i < GroupObjPool.count; ++i) {
    GroupObj& g = *GroupAt(i);
    if (g.parts == nullptr || (g.mode == -1 && g.contactDamage < 0.0f)) continue;
    const ReachBox box(g, at, r, 3.0f * r, 0.0f);
    for (int32_t k = 0; k < g.partCount; ++k) {
      GroupPart& p = g.parts[k];
      if (p.instances == nullptr || !InBox(p, at, r)) continue;
      for (int32_t n = 0; n < p.instanceCount; ++n) {
        GroupInstance& inst = p.instances[n];
        if (inst.alive == 0 || !box.Holds(inst.position)) continue;
        if (Hard(g, held)) {
          // The damage is a percentage of maximum hit points: 10 against 150 gives 15. A negative
          // setting means no damage.
          const float damage = g.contactDamage * maxHp * 0.01f;
          if (damage >= 0.0f && hp >= 1.0f && character->damageCooldown <= 0.0f) {
            character->damageCooldown = kContactDamageTicks;
            character->ApplyDamage(inst.position, at, damage, 0, 0);
          }
        } else {
          CutInstance(g, p, inst, kWalkDropKind);
        }
        return 1;
      }
    }
  }
  return 0;
}

void GroupObjRepel(EfxSlot* slot) {
  if (slot == nullptr || slot->def == nullptr || slot->object == nullptr) return;
  EfxObject& o = *slot->object;
  // The definition's attributes are added to the effect itself before the flag test, so they
  // remain on it after this call.
  o.hitInfo.attributes |= slot->def->hitAttributes;
  const uint32_t attackMask = o.hitInfo.attributes;
  if ((o.hitInfo.flags & kEffectTouchesGroups) == 0) return;
  CCharMgr* owner = o.hitInfo.attacker;
  const Vec4 at = o.position;
  const float r = o.hitSphere[0] * 0.75f;
  const int16_t held = HeldItem();
  for (uint32_t i = 0; i < GroupObjPool.count; ++i) {
    GroupObj& g = *GroupAt(i);
    if (g.parts == nullptr || (g.mode != 1 && g.mode != 2)) continue;
    // A group repels when its mask is set and shares no bit with the attack: mask 0x20000000
    // against attributes 0x1 repels. A mask of 0 never repels.
    const bool repels = g.hitMask != 0 && (g.hitMask & attackMask) == 0;
    if (repels && !IsParty(owner)) continue;
    if (!repels && g.passItem != -1 && g.passItem != held) continue;
    // With an instance of 2 by 1 and r 0.6 the reach is 0.45 * 2 + 0.6 = 1.5, measured flat;
    // height is tested separately against 3 * r.
    const float reach = 0.45f * std::max(g.instanceWidth, g.instanceDepth) + r;
    bool bounced = false;
    for (int32_t k = 0; k < g.partCount && !bounced; ++k) {
      GroupPart& p = g.parts[k];
      if (p.instances == nullptr || p.hitCooldown >= 1 || !InRect(p, at, r)) continue;
      for (int32_t n = 0; n < p.instanceCount; ++n) {
        GroupInstance& inst = p.instances[n];
        const float dx = inst.position.x - at.x, dy = inst.position.y - at.y;
        if (inst.alive == 0 || std::fabs(inst.position.z - at.z) >= 3.0f * r || dx * dx + dy * dy >= reach * reach)
          continue;
        if (repels) {
          // A bounce ends the search in this group, but later groups are still tested. If none
          // started, the next instance is tried.
          bounced = Bounce(owner, inst, slot, attackMask);
          if (bounced) break;
          continue;
        }
        // The count is shared by the part. With 3, two hits only wear it down and the third cuts;
        // from then on each instance in reach falls at once, so one attack can cut several.
        if (--p.hitsToCut <= 0) {
          CutInstance(g, p, inst, kAttackDropKind);
          if (crt::rand() % 1000 < kOrbChance) {
            CGLOBAL* global = GetGlobalObject();
            GameMain* scene = GetGameMain();
            if (scene != nullptr)
              OrbSpriteSpawn(global != nullptr ? &global->kernel : nullptr, &inst.position, 2.0f * kPi * RandFloat(),
                             scene->camera.GetViewMatrix(), &scene->camera.blocks[0], 0);
          }
          continue;
        }
        // The cooldown covers the whole part, so a lasting effect cannot use up the hit count on
        // successive ticks.
        p.hitCooldown = kHitCooldownTicks;
        if (g.hitEffect > 0) EffectAt(g.hitEffect, inst.position);
        if (g.hitSound > 0) SoundAt(g.hitSound, inst.position);
        break;
      }
    }
  }
}

// Clears instances within the radius directly: no drops, gauge, hit count or cut flag, and neither
// pass item nor hit mask is asked. As the flag is not set here, SetInstance can place them again.
void GroupObjDamage(const Vec4* point, float radius, int32_t withEffects, int32_t solidOnly, int32_t boxTest) {
  if (point == nullptr) return;
  for (uint32_t i = 0; i < GroupObjPool.count; ++i) {
    GroupObj& g = *GroupAt(i);
    if (g.parts == nullptr) continue;
    if (solidOnly != 0 && !(g.mode == 1 && g.solid != 0)) continue;
    // With radius 2 and width 1 this is (1.4142 + 1) * 0.5 = 1.2071.
    const float halfX = (0.7071f * radius + g.instanceWidth) * 0.5f;
    const float halfY = (0.7071f * radius + g.instanceDepth) * 0.5f;
    for (int32_t k = 0; k < g.partCount; ++k) {
      GroupPart& p = g.parts[k];
      if (p.instances == nullptr || !InBox(p, *point, radius)) continue;
      for (int32_t n = 0; n < p.instanceCount; ++n) {
        GroupInstance& inst = p.instances[n];
        if (inst.alive == 0) continue;
        const Vec4& q = inst.position;
        bool hit;
        if (boxTest != 0) {
          // The box test takes its height from the part's box, not from the instance.
          hit = std::fabs(point->x - q.x) <= halfX && std::fabs(point->y - q.y) <= halfY &&
                point->z >= p.minCorner.z && point->z <= p.maxCorner.z;
        } else {
          const float dx = point->x - q.x, dy = point->y - q.y, dz = point->z - q.z;
          hit = dx * dx + dy * dy + dz * dz < radius * radius;
        }
        if (!hit) continue;
        inst.alive = 0;
        if (withEffects != 0) {
          if (g.cutEffect >= 0) EffectAt(g.cutEffect, q);
          if (g.cutSound >= 0) SoundAt(g.cutSound, q);
        }
      }
    }
  }
}

void GroupObjUpdate(float tickStep) {
  GameMain* scene = GetGameMain();
  Vec4 look{};
  if (scene != nullptr) scene->camera.GetLookAt(&look);
  for (uint32_t i = 0; i < GroupObjPool.count; ++i) {
    GroupObj& g = *GroupAt(i);
    float range = g.viewRange;
    // For mode 1 the system setting replaces the group's own range, which is how far outside a
    // part's box the look-at point may lie.
    if (g.mode == 1) {
      switch (GetSystemData().UByte(kViewOptionByte)) {
        case 0: range = 15.0f; break;
        case 2: range = 65.0f; break;
        case 3: range = 9999.0f; break;
        default: range = 35.0f; break;
      }
    }
    bool visible = false;
    for (int32_t k = 0; k < g.partCount && g.parts != nullptr; ++k) {
      GroupPart& p = g.parts[k];
      if (p.instances != nullptr && p.instanceCount > 0 && InRect(p, look, range)) {
        p.fade = std::min(p.fade + 0.1f, 1.0f);
        visible = true;
      } else if (p.fade > 0.0f) {
        // A part out of range keeps its group visible until the fade has run out, so the models go
        // on moving while it fades.
        p.fade -= 0.1f;
        if (p.fade >= 0.0f)
          visible = true;
        else
          p.fade = 0.0f;
      }
      // Counts calls, not tickStep, and runs for parts out of view too.
      if (p.hitCooldown > 0) --p.hitCooldown;
    }
    // The model times of an invisible group stand still and resume where they stopped.
    if (!visible) continue;
    for (int32_t k = 0; k < 3; ++k) {
      g.modelTimes[k] += tickStep;
      if (g.models[k] != nullptr) UpdateModel(g.models[k], nullptr, nullptr, nullptr, g.modelTimes[k], nullptr, 0);
    }
  }
}
