// How a defender reacts to a hit: the knock-back direction and strength,
// its resistances, hit stop and slow, the hit sound, the reaction by the
// side the hit came from, stagger and fear, death by the hit and its flash.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "actor/char_light.h"
#include "actor/char_mgr.h"
#include "actor/player.h"
#include "combat/cached_anims.h"
#include "combat/hit_direction.h"
#include "combat/hit_effects.h"
#include "combat/hit_resolve.h"
#include "combat/hit_sides.h"
#include "combat/hit_rewards.h"
#include "combat/hit_sector.h"
#include "combat/hit_steps.h"
#include "core/table/number.h"
#include "effect/bounce_text.h"
#include "effect/efx_library.h"
#include "model/model_node.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "ui/head_popup.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr uint32_t kKindSilent = 0x8;
constexpr uint8_t kPushFromNode = 0x20;
constexpr uint8_t kPushFromAttacker = 0x40;
constexpr uint8_t kPushAlongFacing = 0x80;
constexpr uint8_t kPushLaunch = 0x01;
// Bit values shared with ReactToHit, which receives them as its reaction argument and tests 0x1
// and 0x2 itself; a change here must be matched there.
constexpr int8_t kReactLaunchBit = 0x1;
constexpr int8_t kReactKnockDownBit = 0x2;
constexpr uint32_t kActSkill = 0x80000;
constexpr uint32_t kStateSkill = 0x100;
constexpr int32_t kAbilitySuperArmour = 37;
// These three codes share hitClassParam with ordinary values, which HitKnockBackStrength uses as a
// divisor, so 0xFD to 0xFF cannot serve as divisors.
constexpr uint8_t kCodeLight = 0xFE;
constexpr uint8_t kCodeStrong = 0xFF;
constexpr uint8_t kCodeBlast = 0xFD;
constexpr float kHeavyWeight = 500.0f;
constexpr uint32_t kStateUnshakable = 0x1;
constexpr uint32_t kStateNoLaunch = 0x80003;
constexpr uint32_t kStateNoHpChange = 0x40000;
constexpr int32_t kSoundPlain = 20;
constexpr int32_t kSoundCritical = 21;
constexpr int32_t kSoundDull = 22;
constexpr int32_t kSoundEvaded = 23;
constexpr float kFearTicks = 150.0f;
constexpr uint32_t kExcellentColour = 0xFF7FFF7F;
constexpr int32_t kVoiceExcellent = 8;


// The push along a moving attacker's facing, bent toward the straight line
// from the attacker the farther the defender stands off its facing.
Vec4 AlongFacing(const CCharMgr& attacker, const Vec4& defender) {
  const Vec4& at = attacker.motion.position;
  const float yaw = attacker.motion.targetYaw;
  const float vx = -std::sin(yaw), vy = -std::cos(yaw);
  const float ux = defender.x - at.x, uy = defender.y - at.y;
  // The floor of 1 plus 2 keeps the point at least 3 units from the attacker, even when the
  // defender stands beside or behind it.
  const float t = std::max(vx * ux + vy * uy, 1.0f) + 2.0f;
  const Vec4 ahead = Vec4::Vec4XYZ(at.x + vx * t, at.y + vy * t, 0.0f);
  const Vec4 w = FlatDirection(defender, ahead);
  // The remainder wraps the angle into -pi to pi, so s runs from 0.6 at no difference through 0.8
  // at a right angle to 1.0 at a half turn.
  const float a = std::remainder(CalcAngle2D(w.x, w.y) - CalcAngle2D(ux, uy), 2.0f * kPi);
  const float s = std::fabs(a) / kPi * 0.4f + 0.6f;
  const Vec4 mixed = Vec4::Vec4XYZ(ux * (1.0f - s) + w.x * s, uy * (1.0f - s) + w.y * s, 0.0f);
  return FlatDirection(mixed, Vec4{});
}

// Takes the owner's record, so a hit on a secondary hit area flashes the character it belongs to.
ColorFade& FlashRecord(HitState& s) { return s.owner->motion.colourPulse; }

// Only party characters react here. Stagger wins when both flags are set, even if a forward or
// backward step in progress suppresses its animation; fear is then not applied either.
void StaggerAndFear(HitState& s) {
  CCharMgr& d = *s.defender;
  if (!IsParty(&d)) return;
  if ((s.flags & kHitStagger) != 0) {
    const CPlayer* p = AsPlayer(&d);
    const int32_t playing = d.GetAnimation(-1);
    const bool stepping = p != nullptr && playing >= 0 &&
                          (playing == p->playerAnims[kPlayerAnimStepF] || playing == p->playerAnims[kPlayerAnimStepB]);
    if (!stepping) d.ChangeAnimationByName("ANI_STAGGER", -1, 1);
  } else if ((s.flags & kHitFear) != 0) {
    d.ChangeAnimationByName("ANI_FEAR_S", -1, 1);
    const int32_t power = s.params->elementStrength;
    d.motion.ailments.timers[kAilmentFear] = power != 0 ? static_cast<float>(power) : kFearTicks;
  }
}

// Needs the push, reaction bits and launch kind that HitKnockBackStrength leaves in the state, so
// it must run after it.
void Repel(HitState& s) {
  RepelHit(s.attacker, 0, s.defender, s.source, s.params, s.source->def, &s.knockBack, &s.repelDirection,
           s.contactPoint, s.reactionBits, s.launchKind);
}

}  // namespace

// Points from the second argument to the first. Height is dropped, so the knock-back is purely
// horizontal and vertical speed comes only from the launch kind.
Vec4 FlatDirection(const Vec4& to, const Vec4& from) {
  Vec4 v = Vec4::Vec4XYZ(to.x - from.x, to.y - from.y, 0.0f);
  return v.Normalize3();
}

// Fills only the direction; HitKnockBackStrength scales it later. The node wins if its flag and
// position are both present, then the attacker's position, then its facing. Without an attacker or
// an attacker flag the hit centre serves, and without a centre the push is zero.
void HitKnockBackDirection(HitState& s) {
  const uint8_t flags = s.params->classFlags;
  const Vec4& d = s.defender->motion.position;
  CCharMgr* a = s.attacker;
  if ((flags & kPushFromNode) != 0 && s.nodePosition != nullptr) {
    s.knockBack = FlatDirection(d, *s.nodePosition);
  } else if (a == nullptr || (flags & (kPushFromAttacker | kPushAlongFacing)) == 0) {
    s.knockBack = s.hitCentre != nullptr ? FlatDirection(d, *s.hitCentre) : Vec4{};
  } else if ((flags & kPushFromAttacker) != 0) {
    s.knockBack = FlatDirection(d, a->motion.position);
  } else {
    s.knockBack = AlongFacing(*a, d);
    const Vec4& v = a->motion.lastVelocity;
    // Set only for a push along the facing; HitKnockBackStrength then lets the attacker's own
    // speed add to the push.
    s.attackerMoving = std::fabs(v.x) > 0.1f || std::fabs(v.y) > 0.1f;
  }
}

// Raises the resistances already in the state and never lowers them. ReactToHit compares them with
// exactly 1 and 2, so other values would not count as those levels. With both at 2, even a
// knock-down bit does not cancel the resistance, unless the defender is already falling.
void HitReactionResistances(HitState& s) {
  CCharMgr& d = *s.defender;
  float kr = s.knockBackResist;
  float fr = kr;
  const uint32_t act = d.GetActFlags();
  if (IsParty(&d) && ((act & kActSkill) != 0 || (d.motion.stateBits & kStateSkill) != 0)) {
    const CPlayer* p = AsPlayer(&d);
    if (p != nullptr && p->memberBlock != nullptr && p->memberBlock->equipEffects[kAbilitySuperArmour] > 0) {
      kr = std::max(kr, 2.0f);
      s.superArmour = true;
      fr = kr;
    }
  }
  if ((act & 0x1000000) != 0) kr = std::max(kr, 1.0f);
  if ((act & 0x8000000) != 0) kr = std::max(kr, 2.0f);
  if ((act & 0x2000000) != 0) fr = std::max(fr, 1.0f);
  if ((act & 0x4000000) != 0) fr = std::max(fr, 2.0f);
  // A light hit stops the flinch but leaves the knock-back resistance alone, so the defender can
  // still be pushed. The armour flag also halves the hit stop and the push.
  if (s.params->hitClassParam == kCodeLight) {
    s.superArmour = true;
    fr = std::max(fr, 2.0f);
  }
  s.knockBackResist = kr;
  s.flinchResist = fr;
}

void HitStopAndSlow(HitState& s) {
  CCharMgr& d = *s.defender;
  // The minimum of 2 applies before the halving: a value of 0 gives 2 ticks, or 1 under super
  // armour, and 5 gives 2 under super armour.
  int32_t hs = std::max(s.params->valueE, 2);
  if (s.superArmour) hs >>= 1;
  CCharMgr* a = s.attacker;
  if (a != nullptr) {
    if (IsParty(a) && a != s.leader && s.superArmour && s.params->valueE == 0) hs = 0;
    // This block stops both sides. The one after it covers the defender when there is no attacker
    // or the mask excludes the hit: a soft critical, for instance, stops and slows the defender
    // but not the attacker. Taking the maximum keeps a longer stop already running.
    if ((s.flags & kHitNoAttackerStopMask) == 0) {
      a->hitStopTime = std::max(a->hitStopTime, static_cast<float>(hs));
      d.hitStopTime = std::max(d.hitStopTime, static_cast<float>(hs));
      s.hitSlow = s.params->valueF;
    }
  }
  if (!s.evasion && (s.flags & kHitNoDefenderStop) == 0 && !s.protectedHit) {
    d.hitStopTime = std::max(d.hitStopTime, static_cast<float>(hs));
    if ((s.flags & kHitSupportNarrowMask) == 0) s.hitSlow = s.params->valueF;
  }
}

void HitSound(HitState& s) {
  CCharMgr& d = *s.defender;
  if ((d.kind & kKindSilent) != 0) return;
  CGame& game = *GetGame();
  if (s.evasion) {
    game.soundTable.PlaySEOrVoiceAt(kSoundEvaded, &d.motion.position.x, 100, 0, 0, 0, 1.0f, 0);
    return;
  }
  int32_t sound = kSoundPlain;
  // The dull sound takes precedence over the critical one, so a critical that deals less than 1
  // damage still sounds dull.
  if (s.damage < 1.0f || s.guarded) {
    sound = kSoundDull;
  } else if (s.criticalKind != 0) {
    sound = kSoundCritical;
  }
  const Vec4& at = s.contactPoint != nullptr ? *s.contactPoint : d.motion.position;
  game.soundTable.PlaySEOrVoiceAt(sound, &at.x, 100, 0, 0, 0, 1.0f, 0);
}

// Runs after the HP has been taken: GetParam(2) is what remains, while hp0 is the HP at entry. The
// order of the factors matters, since later floors and caps replace earlier results.
void HitKnockBackStrength(HitState& s) {
  CCharMgr& d = *s.defender;
  CCharMgr* a = s.attacker;
  const HitParams& p = *s.params;
  const Vec4 dir = s.knockBack;
  int32_t launchLevel = p.hitGrade;
  s.reactionBits = 0;
  s.launchKind = 0;
  if (d.motion.weight >= kHeavyWeight || (d.motion.stateBits & kStateUnshakable) != 0 || s.killLock) {
    s.knockBack = dir;
  } else {
    const float dw = d.motion.weight;
    float k = 0.7071069f;
    // Equal weights give 1, and a defender four times as heavy gives 0.5. The test for a positive
    // weight prevents a division by zero.
    if (a != nullptr && dw > 0.0f && dw > a->motion.weight * 0.5f) k = std::sqrt(a->motion.weight / dw);
    // Ordinary values form a fraction: class 3 over 2 at equal weights gives 1.5 * 0.65 = 0.975.
    // Zero has its own case because it cannot divide, and the strong and blast codes discard the
    // weight factor.
    switch (p.hitClassParam) {
      case kCodeLight: k *= 0.195f; break;
      case 0: k *= 0.65f; break;
      case kCodeStrong:
        k = 1.4f;
        s.reactionBits |= kReactKnockDownBit;
        break;
      case kCodeBlast:
        k = 4.2f;
        s.reactionBits |= kReactKnockDownBit;
        // Kind 5 makes ReactToHit's knock-down rise faster than kind 2, 1.375 against 1.1, with
        // nearly all of the sideways push removed.
        if (launchLevel == 2) launchLevel = 5;
        break;
      default: k = static_cast<float>(p.hitClass) / static_cast<float>(p.hitClassParam) * k * 0.65f; break;
    }
    if (s.superArmour) k *= 0.5f;
    const float hp = d.GetParam(2);
    const float maxHp = d.GetParam(1);
    const float ratio = hp < 1.0f || !(maxHp > 0.0f) ? 0.0f : s.damage / maxHp;
    // Big hits get a floor by their share of maximum HP. From k = 0.65, 70 damage out of 100 gives
    // 1.4 and a knock-down, and 40 gives 0.975 and the launch bit. The ratio is 0 once HP is below
    // 1, so a killing blow is left to the next step.
    if (!s.nd && s.partyAttackMode != 1) {
      if (ratio > 0.6f) {
        k = std::max(1.4f, k * 1.25f);
        s.reactionBits |= kReactKnockDownBit;
      } else if (ratio > 0.3f) {
        k = std::max(0.975f, k * 1.25f);
        s.reactionBits |= kReactLaunchBit;
      }
    }
    // HP of at least 1 at entry means this hit killed: k triples but is capped at 1.4, which also
    // brings a blast's 4.2 down. Otherwise the body was already dead and gets a fixed small push.
    if (hp < 1.0f) {
      if (s.hp0 >= 1.0f) {
        k = std::min(1.4f, k * 3.0f);
        s.reactionBits |= kReactKnockDownBit;
        s.launchKind = 1;
      } else {
        k = 0.39f;
        s.reactionBits = 0;
        s.launchKind = 4;
      }
    } else if (!s.nd && s.criticalKind != 0) {
      k *= 1.25f;
    }
    // m is the squared speed. It adds at most a quarter to k and is also its floor: a velocity of
    // 0.5 along one axis gives m = 0.25 and turns 0.65 into about 0.69.
    if (a != nullptr && (s.reactionBits & kReactKnockDownBit) == 0 && s.attackerMoving) {
      const Vec4& v = a->motion.lastVelocity;
      const float m = v.x * v.x + v.y * v.y;
      k = std::max(k + 0.25f * std::min(m, 1.0f) * k, m);
    }
    if (s.partyAttackMode == 1) k *= 0.25f;
    k *= 0.7f;
    s.knockBack = dir.Scale(k);
  }
  if ((p.classFlags & kPushLaunch) != 0) s.reactionBits |= kReactLaunchBit;
  // An airborne defender gets at least kind 1 even from a hit without a launch level. The maximum
  // also keeps the dead body's kind 4 against lower levels.
  if ((d.motion.grounded == 0 || launchLevel != 0) && (d.motion.stateBits & kStateNoLaunch) == 0)
    s.launchKind = static_cast<int8_t>(std::max<int32_t>(launchLevel, std::max<int32_t>(s.launchKind, 1)));
  if (s.killLock) s.launchKind = 0;
  // HitResolve refuses an evaded hit right after this call, so the guard's reduction and flash are
  // skipped.
  if (s.evasion) return;
  if ((s.guardFlags & (kGuardFlash | kGuardParty)) != 0) {
    s.knockBack.x *= 0.5f;
    s.knockBack.y *= 0.5f;
    s.knockBack.z *= 0.5f;
    if ((s.guardFlags & kGuardFlash) != 0)
      SetColorFade(&FlashRecord(s), 0.0f, 0.0f, 0.0f, 0.25f, 0.25f, 0.75f, 0.0f, 0.0f, 8.0f);
  }
}

// Zero damage and guarded hits get the lighter recoil instead of ReactToHit, and zero damage also
// skips stagger and fear.
void HitReaction(HitState& s) {
  CCharMgr& d = *s.defender;
  if (s.damage == 0.0f) {
    if (s.blockKind == 0) Repel(s);
    return;
  }
  if (s.guarded) {
    Repel(s);
    StaggerAndFear(s);
    return;
  }
  SpawnDamageHitEffects(s);
  const Vec4& centre = s.hitCentre != nullptr ? *s.hitCentre : d.motion.position;
  const Vec4& contact = s.contactPoint != nullptr ? *s.contactPoint : d.motion.position;
  // The added half turn reverses the vector so that it runs from the centre to the contact point.
  // The angle is then taken relative to the defender's yaw and wrapped into -pi to pi for
  // HitSectorOf.
  const float a = std::remainder(CalcAngle2D(centre.x - contact.x, centre.y - contact.y) + kPi - d.motion.yaw,
                                 2.0f * kPi);
  // A harmless stagger on a party character skips the ordinary reaction, leaving StaggerAndFear
  // alone to choose the motion.
  if (!((s.flags & kHitStagger) != 0 && IsParty(&d) && s.nd)) {
    const int32_t side = HitSectorOf(a);
    d.ReactToHit(s.params, d.cachedAnims[kAnimDamageF + side], d.cachedAnims[kAnimKnockDownF + side],
                 static_cast<uint8_t>(s.reactionBits), &s.knockBack, s.launchKind, s.knockBackResist, s.flinchResist,
                 s.swooned ? 1 : 0, s.attacker);
  }
  StaggerAndFear(s);
}

// HitResolve calls this before the HP is taken, so the kill is predicted: 30 HP and 29.5 damage
// leave 0.5, which is below 1 and counts as death.
void HitDeathEffect(HitState& s) {
  CCharMgr& d = *s.defender;
  const float hp = d.GetParam(2);
  if (!IsParty(s.attacker) || !IsMonster(&d) || hp < 1.0f || !(hp - s.damage < 1.0f)) return;
  // A defender with an event attack is put back to 1 HP by HitDeath, so it must not show a death
  // effect.
  if ((d.motion.stateBits & kStateNoHpChange) != 0 || d.HasEventAttack() != 0) return;
  // This overwrites the caller's contact point, so the sound, the reaction side and the later
  // effects also use the node's position.
  if (d.motion.deathEffectNode != nullptr && s.contactPoint != nullptr)
    d.motion.deathEffectNode->m_world.GetTranslation(*s.contactPoint);
  const int32_t id = s.weakPoint ? d.motion.weakPointEffect : d.motion.deathEffect;
  GameMain* scene = GetGame()->gameMain;
  if (id < 0 || scene == nullptr) return;
  const Vec4 at = s.contactPoint != nullptr ? *s.contactPoint : d.motion.position;
  scene->RequestEffect(id, &at, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Expects the HP to be already reduced. The fade at the end runs for survivors too, not only for
// the dead.
void HitDeath(HitState& s) {
  CCharMgr& d = *s.defender;
  CCharMgr* a = s.attacker;
  GameMain& scene = *GetGame()->gameMain;
  if (d.GetParam(2) < 1.0f) {
    const int32_t playing = d.GetAnimation(-1);
    if (IsParty(&d) && &d != s.leader) {
      // A member run by the AI never falls from a hit.
      d.status.hp = 1.0f;
    } else if (d.HasEventAttack() != 0 && s.hp0 >= 1.0f) {
      // The entry HP test limits this to the hit that would have felled the defender; it stays at
      // 1 HP under a practically endless stun.
      d.status.hp = 1.0f;
      d.AddStun(999999999, 1);
    } else if (PlaysDeath(d, playing)) {
      // A death already playing is not restarted; only a monster in one of these two cached
      // animations switches to the knocked death.
      if (IsMonster(&d) && (playing == d.cachedAnims[1] || playing == d.cachedAnims[3])) {
        HeadPopupExpire(0, &d);
        d.ChangeAnimationByName("ANI_DEAD_KNOCK", -1, 1);
      }
    } else {
      if (a != nullptr) EfxStopByOwner(&GetGame()->efx, a, 0, 1);
      HeadPopupExpire(0, &d);
      if (s.weakPoint) {
        const Vec4 above = Vec4::Vec4XYZ(0.0f, 0.0f, RandFloat() * 0.5f + 2.0f);
        SpawnBounceText(d.GetPos(), &d, &above, "Excellent Kill!", kExcellentColour, 1.0f, 0);
        d.ChangeAnimationByName("ANI_DEAD_WEAK", -1, 1);
        // A weak-point kill processes the death at once, while the ordinary branch here only
        // starts the animation.
        d.ProcessDeath(0);
        const int32_t member = a != nullptr ? scene.GetMemberIdOfChar(a) : -1;
        if (member >= 0) scene.PlayMemberVoice(member, kVoiceExcellent);
        scene.CountExcellentKill();
        DropWeakPointKill(&d, a);
      } else {
        d.ChangeAnimationByName("ANI_DEAD", -1, 1);
      }
      if (IsParty(&d)) d.ResetMoveState(0);
    }
  }
  switch (s.flashKind) {
    case 1: SetColorFade(&FlashRecord(s), 0.0f, 0.0f, 0.0f, 0.0f, 0.75f, 0.0f, 8.0f, 0.0f, 8.0f); break;
    case 2: SetColorFade(&FlashRecord(s), 0.0f, 0.0f, 0.0f, 0.0f, 0.25f, 0.5f, 8.0f, 0.0f, 8.0f); break;
    default: SetColorFade(&FlashRecord(s), 0.0f, 0.0f, 0.0f, 0.75f, 0.25f, 0.0f, 0.0f, 0.0f, 8.0f); break;
  }
}

void HitDefenderEffects(HitState& s) {
  CCharMgr& d = *s.defender;
  const int32_t playing = d.GetAnimation(-1);
  // Read after HitReaction, so a motion started by this same hit counts. A monster whose
  // resistance kept it from reacting is not slowed unless its guard broke.
  const bool reacting = PlaysOneOf(d, playing, 0, 4) || PlaysOneOf(d, playing, kAnimSwoonS, 3) ||
                        PlaysOneOf(d, playing, kAnimDamageF, 8);
  if ((reacting || s.guardBreak) && IsMonster(&d) && s.hitSlow > 0)
    d.speed.slowTimer = std::max(d.speed.slowTimer, static_cast<float>(s.hitSlow));
  SpawnDefenderEffects(s, reacting || s.guardBreak);
}
