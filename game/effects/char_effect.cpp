// GameMain::PlayCharEffect: the one way an effect tied to a character
// starts. The hit-info block it builds is everything the hit dispatch later
// learns of the attack.
#include "game/effects/char_effect.h"

#include <algorithm>
#include <cstdint>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "core/math/matrix.h"
#include "effect/effect_hit_info.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"

namespace {

constexpr int16_t kShrinkHeldItem = 736;

// Request flags that an owner's role may replace.
constexpr uint32_t kRoleFlagsKept = 0xFFFEF700;

// Attribute bits.
constexpr uint32_t kAttrSideAll = 0x10000000;
constexpr uint32_t kAttrCharged = 0x2000;
constexpr uint32_t kAttrMattock = 0x20000000;
constexpr uint32_t kAttrSkill = 0x4000;
constexpr uint32_t kAttrBomb = 0x8100000;
constexpr uint32_t kAttrFinish = 0x100000;
constexpr uint32_t kAttrCritical = 0x80000;
constexpr uint32_t kActFlagSkill = 0x80000;

// A monster's element pairs by code "5" to ";", checked in this order.
struct ElementCode {
  char code;
  uint32_t attribute;
};
constexpr ElementCode kElements[] = {
    {'5', 0x40}, {'6', 0x20000}, {'7', 0x8}, {'8', 0x80}, {'9', 0x2}, {':', 0x1}, {';', 0x8000},
};

// The party owner's attack kind (its class's answer) as attribute bits.
uint32_t AttackKindBits(int32_t kind) {
  switch (kind) {
    case 24: return 0x2000000;
    case 25: return 0x1000000;
    case 26: return 0x4000000;
    case 60: return 0x7000000;
    default: return 0;
  }
}

// An animation the kind does not have (-1) is never playing.
bool Playing(CCharMgr& c, int32_t layer, int32_t anim) { return anim >= 0 && c.GetAnimation(layer) == anim; }

// What a party owner's state adds: charged and special attacks, its stun
// multiplier, the light touch of members who do not lead, its attack kind,
// speed and forced critical. The attributes after it.
uint32_t PartyOwner(CPlayer& player, const CCharMgr* leader, int16_t heldItem, CharEffectRequest& r,
                    EffectHitInfo& info, uint32_t attributes) {
  if (&player == leader && (Playing(player, 1, player.cachedAnims[kAnimTameAtk1]) ||
                            Playing(player, 1, player.playerAnims[kPlayerAnimDashAtk])))
    attributes |= kAttrCharged;
  if (Playing(player, -1, player.playerAnims[kPlayerAnimMattock])) attributes |= kAttrMattock;
  info.stunMultiplier = std::max(player.layers[0].stunMul, player.layers[1].stunMul);
  if ((player.GetActFlags() & kActFlagSkill) != 0) attributes |= kAttrSkill;
  for (int32_t b = kPlayerAnimBom1; b <= kPlayerAnimBom3; ++b)
    if (Playing(player, -1, player.playerAnims[b])) {
      attributes = (attributes & ~kAttrSkill) | kAttrBomb;
      break;
    }
  const bool heavy = (attributes & (kAttrFinish | kAttrSkill)) != 0;
  if (&player != leader && !heavy) {
    r.flags = (r.flags & kRoleFlagsKept) | kCharFxMinor;
    r.valueE = 0;
    info.valueE = 0;
  } else if (heldItem == kShrinkHeldItem) {
    r.flags = (r.flags & kRoleFlagsKept) | (heavy ? kCharFxClass5 : kCharFxMinor);
  }
  attributes |= AttackKindBits(player.GetAttackAttribute());
  info.valueB *= player.attackSpeed;
  if (player.forceCritical != 0) attributes |= kAttrCritical;
  return attributes;
}

void DeriveClassBytes(EffectHitInfo& info, uint32_t flags, uint32_t classBits) {
  if ((flags & kCharFxClass8) != 0) {
    info.hitClass = 8;
    info.hitClassParam = 3;
  } else if ((flags & (kCharFxMinor | kCharFxClass5)) != 0) {
    info.hitClass = 5;
    info.hitClassParam = 10;
  }
  // Checked in this order: the last one present wins.
  if ((flags & kCharFxMinor) != 0) info.hitClassParam = 0xFE;
  if ((flags & kCharFxParamFF) != 0) info.hitClassParam = 0xFF;
  if ((flags & kCharFxParamFD) != 0) info.hitClassParam = 0xFD;
  info.classFlags = static_cast<uint8_t>(((flags & kCharFxClassFlag) != 0 ? 1u : 0u) | ((classBits >> 12) & 0xFF));
  const uint32_t grades[4] = {kCharFxGrade1, kCharFxGrade2, kCharFxGrade3, kCharFxGrade4};
  for (uint8_t g = 0; g < 4; ++g)
    if ((flags & grades[g]) != 0) info.hitGrade = static_cast<uint8_t>(g + 1);
}

}  // namespace

int32_t GameMain::PlayCharEffect(CharEffectRequest* request, float* speedSource) {
  if (request == nullptr) return -1;
  CharEffectRequest& r = *request;
  EffectHitInfo info{};
  float scale = 1.0f;
  CCharMgr* owner = r.owner;

  if ((r.flags & kCharFxOwnSide) != 0 && owner != nullptr) r.side = (owner->kind & 0x3) != 0 ? 3 : 4;
  if ((r.attributes & kAttrSideAll) != 0) r.side = 7;

  info.power = static_cast<float>(r.power);
  info.valueA = r.valueA;
  info.valueB = r.valueB;
  info.valueE = r.valueE;
  info.valueF = r.valueF;
  info.valueG = r.valueG;
  info.stunMultiplier = 1.0f;
  info.attacker = owner;
  uint32_t attributes = r.attributes;

  CCharMgr* const leader = GetLeaderChar();
  if (owner != nullptr && owner->kind == 1) {
    scale = partyEffectScale;
    if (CPlayer* player = AsPlayer(owner)) attributes = PartyOwner(*player, leader, ActiveFieldItem, r, info, attributes);
  } else if (owner != nullptr) {
    for (const ElementCode& e : kElements)
      for (const AttributePair& pair : owner->status.attrs)
        if (pair.attr == static_cast<uint8_t>(e.code)) {
          attributes |= e.attribute;
          info.elementStrength = static_cast<int8_t>(pair.value) * 255 / 100;
        }
  } else {
    // Placed at the controlled character; the effect has no attacker.
    r.owner = leader;
  }
  info.attributes = attributes;
  info.baseAttributes = attributes;

  if ((r.flags & kCharFxClearAll) != 0 && r.owner != nullptr) r.flags = 0;
  if ((r.side & 1) != 0 && (r.flags & (kCharFxPartyA | kCharFxPartyB)) != 0) r.flags |= kCharFxParamFF;
  info.flags = r.flags;
  info.side = r.side;
  DeriveClassBytes(info, r.flags, r.classBits);

  // The world matrix by the attach mode.
  CCharMgr* const placer = r.owner;
  Mat44 world;
  world.SetIdentity();
  if (r.attachMode != 2) {
    float angle = r.yawOffset;
    if (placer != nullptr) {
      const CharMotion& m = placer->motion;
      if (r.attachMode == 1)
        angle += m.drawYaw;
      else if (r.attachMode == 3)
        angle += m.savedYawSet != 0 ? m.savedYaw : m.drawYaw;
      else
        angle += m.yaw;
    }
    if (r.node == nullptr) MatRotationZ(world, angle);
    if (r.offset != nullptr) r.offset->RotateZ(-angle);
    if (r.node == nullptr && r.tilt != 0.0f) {
      Mat44 tilt;
      MatRotationX(tilt, r.tilt);
      tilt.Mul(world, world);
    }
  }
  if (r.node == nullptr && placer != nullptr) {
    const Vec4& at = *placer->GetPos();
    world.Translate(at.x, at.y, at.z);
  }
  if (r.offset != nullptr) world.Translate(r.offset->x * scale, r.offset->y * scale, r.offset->z * scale);
  static const Vec4 kOrigin{};
  const Vec4* position = r.position != nullptr ? r.position : &kOrigin;
  if (r.place != nullptr) world.SetTranslation(*r.place);

  float* source = speedSource != nullptr ? speedSource : (placer != nullptr ? &placer->timeScale : nullptr);
  return game->CreateEffectObj(static_cast<int32_t>(r.effectId), position, r.node, r.attachData, &world, 0.0f, &info,
                               static_cast<int32_t>(sizeof(info)), -1, 0, source, info.attacker, scale);
}
