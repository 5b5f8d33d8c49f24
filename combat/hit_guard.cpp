// The ways a defender avoids or softens a hit before its damage: the
// leader's flash guard, a party member's automatic step away, parries, the
// protected state, the guard by facing, the path of a hit without damage
// and the attacker's recoil from it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "combat/gauge_gain.h"
#include "combat/hit_direction.h"
#include "combat/hit_effects.h"
#include "combat/hit_resolve.h"
#include "combat/hit_sides.h"
#include "combat/hit_steps.h"
#include "combat/player_ai.h"
#include "core/table/number.h"
#include "effect/bounce_text.h"
#include "enemy/core/monster.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "platform/crt.h"
#include "shell/system_data.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr uint32_t kKindNoRepel = 0x8;
constexpr float kStanceTicks = 225.0f;
// SpawnRepelHitEffects recognises a fresh flash guard by a guardSlowTimer of at least 20, so a
// smaller value here would lose the flash guard's own effects.
constexpr float kFlashGuardTicks = 20.0f;
constexpr uint32_t kFlashGuardColour = 0xFFF7CC3F;
constexpr int32_t kAbilityFlashGuardHeal = 40;
constexpr int32_t kHealMarker = 8;
constexpr int32_t kGuardMarker = 20;
constexpr int32_t kBlockMarker = 21;
constexpr uint32_t kSettingPartyCommand = 1;
constexpr uint32_t kSettingScreenFlash = 11;
constexpr uint32_t kActDamageOnly = 0x40;
constexpr uint32_t kActStep = 0x400;
constexpr uint32_t kActGuardFront = 0x80;
constexpr uint32_t kActGuardSide = 0x100;
constexpr uint32_t kActGuardBack = 0x200;
// The union of the three facing bits: 0x80 + 0x100 + 0x200 = 0x380.
constexpr uint32_t kActGuardAny = 0x380;
constexpr uint32_t kActGuardHalves = 0x20000000;
constexpr uint32_t kActGuardCancels = 0x40000000;
constexpr uint32_t kActNoRecoil = 0x1000;
constexpr uint32_t kStateNoEvasion = 0x80000;
constexpr uint32_t kStateProtected = 0x2000;
constexpr int32_t kGuardBreakerType = 0x100096;
constexpr int32_t kGuardBreakState = 11;
constexpr int32_t kBlockArmour = 3;


bool Stopped(const CCharMgr& c) {
  const float* t = c.motion.ailments.timers;
  return t[kAilmentFreeze] > 0.0f || t[kAilmentHalt] > 0.0f || t[kAilmentHalt2] > 0.0f;
}

bool StartsWith(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

// Into [-pi, pi].
float WrapPi(float a) {
  // remainder takes the nearest multiple of a full turn, so 1.5 pi becomes -0.5 pi; fmod would
  // leave it at 1.5 pi.
  a = std::remainder(a, 2.0f * kPi);
  return a;
}

// A marker standing at the contact point raised by 1.
void ContactMarker(GameMain& scene, int32_t kind, const Vec4* contact) {
  if (contact == nullptr) return;
  scene.AddTimedMarker(kind, 0, contact->x, contact->y, contact->z + 1.0f, 1.0f, nullptr, nullptr, 2.0f, 1.0f, 1.0f,
                       1.0f);
}

// The full reward needs guardHitTimer to have run out. HitFlashGuard restarts that timer after
// this call, so another flash guard before it reaches zero takes the small reward in the else
// branch.
void FlashGuardRewards(CPlayer& leader, GameMain& scene) {
  if (leader.guardHitTimer == 0.0f) {
    AddSP(&scene, 1500, &leader, &leader, 0, 1);
    AddEXGauge(&scene, 3000, &leader, &leader, 0, 1);
    leader.dodgeCooldown = -30.0f;
    const Vec4 above = Vec4::Vec4XYZ(0.0f, 0.0f, 1.5f);
    SpawnBounceText(leader.GetPos(), &leader, &above, "Flash Guard!", kFlashGuardColour, 1.0f, 0);
    scene.CountGuard();
    const int32_t heal = leader.memberBlock != nullptr ? leader.memberBlock->equipEffects[kAbilityFlashGuardHeal] : 0;
    if (heal > 0) {
      // The ability counts in thousandths of parameter 1: a value of 20 with a parameter of 5000
      // heals 100.
      const float amount = leader.GetParam(1) * static_cast<float>(heal) * 0.001f;
      leader.AddHP(amount, 1, nullptr);
      scene.AddTimedMarker(kHealMarker, RoundToInt(amount), 0.0f, 0.0f, 0.0f, 1.0f, leader.GetPos(), &leader,
                           leader.motion.shadowSize, 1.0f, 1.0f, 1.0f);
      // HitFlashGuard has already raised this timer to at least 50, so a healing flash guard
      // leaves it at 65 or more.
      leader.flashGlowTimer += 15.0f;
    }
  } else {
    AddSP(&scene, 25, &leader, &leader, 0, 1);
    AddEXGauge(&scene, 375, &leader, &leader, 0, 1);
    leader.dodgeCooldown = -30.0f;
  }
}

// Whether the leader's state forces a member's evasion: it steps or guards
// itself and nothing holds it.
bool LeaderForcesEvasion(CCharMgr* leaderChar) {
  CPlayer* leader = leaderChar != nullptr ? AsPlayer(leaderChar) : nullptr;
  if (leader == nullptr || Stopped(*leader)) return false;
  const int32_t playing = leader->GetAnimation(-1);
  // A negative index is turned away before the comparisons, so it cannot match a table entry that
  // is negative too.
  if (playing < 0) return false;
  return playing == leader->playerAnims[kPlayerAnimStepF] || playing == leader->playerAnims[kPlayerAnimStepB] ||
         playing == leader->playerAnims[kPlayerAnimGuard];
}

// The first case that applies decides. A leader stepping or guarding makes the evasion certain; a
// leader whose parameter 2 is below 1 leaves 200 in 1000, even with the party command set; a
// non-zero party command makes it certain; otherwise the chance is 650 in 1000.
bool EvasionRolls(const HitState& s) {
  if (LeaderForcesEvasion(s.leader)) return true;
  if (s.leader != nullptr && s.leader->GetParam(2) < 1.0f) return crt::rand() % 1000 < 200;
  if (GetSystemData().UByte(kSettingPartyCommand) != 0) return true;
  return crt::rand() % 1000 < 650;
}

bool EvasionAllowed(const HitState& s, const CGame& game, const GameMain& scene) {
  CCharMgr& d = *s.defender;
  const int32_t guest = scene.ActiveParty[kActivePartySlots - 1];
  // The member in the last active slot does not step away by itself.
  if (guest >= 0 && scene.GetMemberIdOfChar(&d) == guest) return false;
  if (game.GameStateWord != 0 || s.attacker == nullptr || (s.flags & kHitSupportMask) != 0) return false;
  // This act flag rules evasion out unless the animation being played is a damage or knockdown
  // one; only the start of the name is compared, so variants with a suffix count as well.
  if ((d.GetActFlags() & kActDamageOnly) != 0) {
    const char* name = d.GetAnimationName(-1);
    if (!StartsWith(name, "ANI_DAMAGE") && !StartsWith(name, "ANI_KNOCKDOWN")) return false;
  }
  return true;
}

}  // namespace

// True means that no guard window was open but guardSlowTimer is still running. A new flash guard
// returns false and is reported through `s.guardFlags` instead, so callers must not read the
// result as whether the guard succeeded.
bool HitFlashGuard(HitState& s) {
  if (s.defender != s.leader) return false;
  CPlayer* leader = AsPlayer(s.defender);
  GameMain& scene = *GetGame()->gameMain;
  // Raised before the mask is tested, so a hit that cannot be flash guarded still renews the
  // stance. The max keeps a longer timer from being cut short.
  scene.stanceTimer = std::max(scene.stanceTimer, kStanceTicks);
  if (leader == nullptr || (s.flags & kHitNoFlashGuardMask) != 0) return false;
  if (leader->guardWindow > 0.0f) {
    // One hit uses up the window. A further hit while guardSlowTimer runs reaches the last return
    // and gets true.
    leader->guardWindow = 0.0f;
    s.guardFlags = kGuardNoDamage | kGuardFlash;
    leader->guardSlowTimer = kFlashGuardTicks;
    leader->flashGlowTimer = std::max(50.0f, leader->flashGlowTimer);
    if (leader->dodgeCooldown < 0.0f) leader->dodgeCooldown = 0.0f;
    FlashGuardRewards(*leader, scene);
    const uint8_t flash = GetSystemData().UByte(kSettingScreenFlash);
    // Setting 1 fades at 0.6 and setting 2 at 0.87; other values leave the screen alone.
    if (flash == 1 || flash == 2) scene.SetScreenFadePrio(2, flash == 1 ? 0.6f : 0.87f, 8, 999);
    leader->ChangeAnimationByName("ANI_GUARDFIN", -1, 0);
    // Must stay after FlashGuardRewards, which reads this timer to tell a first flash guard from a
    // repeated one.
    leader->guardHitTimer = kFlashGuardTicks;
    if (scene.chargeReady < 1) scene.chargeCounter = 23.0f;
    return false;
  }
  return leader->guardSlowTimer > 0.0f;
}

// Makes a party member other than the leader step away from the hit. It has to run before
// HitParryRolls, which skips its rolls once `s.evasion` is set. The damage is not touched here.
void HitAiEvasion(HitState& s) {
  CCharMgr& d = *s.defender;
  CGame& game = *GetGame();
  const GameMain& scene = *game.gameMain;
  if (!IsParty(&d) || &d == s.leader) return;
  if ((game.EventStateBits & (kStateEvent | kStateSceneFraming)) != 0 || (s.flags & kHitNoAiEvasionMask) != 0) return;
  if (!EvasionAllowed(s, game, scene) || !EvasionRolls(s)) return;
  if ((d.motion.stateBits & kStateNoEvasion) != 0 || Stopped(d)) return;
  s.evasion = true;
  CPlayer* member = AsPlayer(&d);
  int32_t direction = 0;
  if (member != nullptr && member->aiState == AI_FOLLOW) {
    float b = std::fmod(member->leaderBearing, 2.0f * kPi);
    if (b < 0.0f) b += 2.0f * kPi;
    // Rounds the bearing to the nearest quarter turn. A bearing of -pi/2 becomes 1.5 pi and gives
    // 3; one just short of a full turn rounds to 4, which the mask brings back to 0.
    direction = RoundToInt(b / (kPi * 0.5f)) & 3;
  } else {
    direction = crt::rand() & 3;
  }
  float heading = 0.0f;
  const char* anim = "ANI_STEP_F";
  // Quarters 1 and 3 turn the body and use the forward step. Quarter 2 keeps the body's yaw and
  // plays the backward step, so only there does the heading differ from the facing.
  switch (direction) {
    case 1: d.motion.yaw -= kPi * 0.5f; break;
    case 2:
      anim = "ANI_STEP_B";
      heading = kPi;
      break;
    case 3: d.motion.yaw += kPi * 0.5f; break;
    default: break;
  }
  d.ChangeAnimationByName(anim, -1, 1);
  d.SetActFlag(-1, kActStep);
  d.motion.actFlagsAll |= kActStep;
  // The detour follows the direction of travel: for a backward step that is the yaw plus pi,
  // wrapped, while the body goes on facing its yaw.
  if (member != nullptr) member->detourYaw = WrapPi(d.motion.yaw + heading);
  d.motion.targetYaw = d.motion.yaw;
}

// Leaves its result in `s.blockKind`, where zero means no parry. Any other value makes
// HitNoDamagePath decline the hit. An evading defender, or one whose act flags cancel damage, gets
// no roll.
void HitParryRolls(HitState& s) {
  CCharMgr* a = s.attacker;
  CCharMgr& d = *s.defender;
  if (a == nullptr || d.GetParam(2) < 1.0f || (s.flags & kHitSupportMask) != 0 || (s.flags & kHitNoParry) != 0) return;
  if ((d.GetActFlags() & kActGuardCancels) != 0 || s.evasion) return;
  if (IsParty(&d)) {
    // A member's armour parries by its chance in 1000.
    const CPlayer* member = AsPlayer(&d);
    const int32_t armour = member != nullptr && member->memberBlock != nullptr ? member->memberBlock->equipIds[1] : -1;
    // A bonus of 50 matches rolls 0 to 49, a chance of 5 in 100. Without a member block the armour
    // id passed is -1.
    if (crt::rand() % 1000 < GetGame()->gameMain->GetCriDefenceBonus(armour)) s.blockKind = kBlockArmour;
    return;
  }
  if (!IsMonster(&d)) return;
  bool parried = s.affinity == kAffinityBlocked;
  // The blocked affinity parries without a roll, the parried one in 950 of 1000 cases.
  if (s.affinity == kAffinityParried) parried = crt::rand() % 1000 < 950;
  if (!parried) return;
  // A party attacker parried by the roll gets kind 1 and no marker. The other cases get kind 2,
  // with a marker unless the attacker is the leader.
  if (IsParty(a) && s.affinity == kAffinityParried) {
    s.blockKind = 1;
    return;
  }
  s.blockKind = 2;
  if (a != s.leader) ContactMarker(*GetGame()->gameMain, kBlockMarker, s.contactPoint);
}

void HitProtection(HitState& s) {
  const CGame& game = *GetGame();
  const CCharMgr& d = *s.defender;
  // An event protects the defender unless the hit comes from a special node, while scene framing
  // protects party members alone.
  s.protectedHit = (d.motion.stateBits & kStateProtected) != 0 || game.GameStateWord != 0 ||
                   d.motion.ailments.timers[kAilmentHalt] > 0.0f ||
                   ((game.EventStateBits & kStateEvent) != 0 && !s.specialNode) ||
                   (IsParty(&d) && (game.EventStateBits & kStateSceneFraming) != 0);
  const bool support = (s.flags & kHitSupportMask) != 0;
  s.nd = support || s.protectedHit;
  // For a support hit that staggers, support by itself no longer sets the flag; just the
  // protection counts.
  if ((s.flags & kHitStagger) != 0 && support) s.nd = s.protectedHit;
}

void HitGuardByFacing(HitState& s) {
  CCharMgr* a = s.attacker;
  CCharMgr& d = *s.defender;
  if (a != nullptr && a->typeCode == kGuardBreakerType && a->GetParam(2) >= 1.0f) {
    const CMonster* boss = dynamic_cast<const CMonster*>(a);
    if (boss != nullptr && boss->bossState == kGuardBreakState) {
      // Cleared before the act flags are read below, so the facing test finds no guard to hold.
      d.ResetActFlag(-1, kActGuardCancels | kActGuardAny);
      s.guardBreak = true;
    }
  }
  const uint32_t act = d.GetActFlags();
  if ((act & kActGuardAny) != 0) {
    // A flagged pending yaw is where the defender faces.
    const float facing = d.motion.savedYawSet != 0 ? d.motion.savedYaw : d.motion.yaw;
    // The facing vector is (-sin, -cos), and a push against it means a hit from the front. At yaw
    // 0 a knock-back of (0, 1) gives -1, front, and (1, 0) gives 0, side. The ranges overlap on
    // purpose of the bounds: -0.4 is held by a front guard and by a side guard.
    const float dot = -std::sin(facing) * s.knockBack.x - std::cos(facing) * s.knockBack.y;
    const bool holds = ((act & kActGuardFront) != 0 && dot < -0.25f) ||
                       ((act & kActGuardSide) != 0 && dot > -0.55f && dot < 0.55f) ||
                       ((act & kActGuardBack) != 0 && dot > 0.25f);
    if (holds) {
      // The defender's flags decide whether the guard holds, but the owner's flags decide what it
      // does to the damage.
      CCharMgr& guard = *s.owner;
      const uint32_t gAct = guard.GetActFlags();
      if ((gAct & kActGuardHalves) != 0) s.guardFlags |= kGuardHalve;
      if ((gAct & kActGuardCancels) != 0) s.guardFlags |= kGuardNoDamage;
      if ((gAct & (kActGuardHalves | kActGuardCancels)) == 0 && IsParty(&guard)) s.guardFlags = kGuardParty;
    }
  }
  if (d.HasEventAttack() != 0 && s.swooned) s.guardFlags |= kGuardNoDamage;
  // Comes last so that a guard break also removes bits set above or by an earlier step. The
  // halving bit is left in place.
  if (s.guardBreak) s.guardFlags &= ~(kGuardParty | kGuardNoDamage);
}

// False leaves a parried hit to the caller. Otherwise the hit is marked guarded and loses its
// damage, except for a plain party guard, which keeps the damage as it stands.
bool HitNoDamagePath(HitState& s) {
  if (s.blockKind != 0) return false;
  CCharMgr& d = *s.defender;
  const bool partyGuard = IsParty(&d) && (s.guardFlags & kGuardParty) != 0 && (s.guardFlags & kGuardNoDamage) == 0;
  s.guarded = true;
  if (!partyGuard) s.damage = 0.0f;
  if ((d.kind & kKindNoRepel) != 0) {
    // A defender of this kind gives the attacker a zero recoil vector and shows no guard marker.
    s.repelDirection = Vec4{};
    return true;
  }
  s.repelDirection = Vec4{};
  if (s.attacker != nullptr && s.contactPoint != nullptr) {
    const Vec4& at = *s.attacker->GetPos();
    // Points from the contact back to the attacker: an attacker at (3, 4) and a contact at (0, 0)
    // give (0.6, 0.8, 0).
    s.repelDirection = FlatDirection(at, *s.contactPoint);
  }
  if (d.motion.noReaction == 0 && d.GetParam(2) >= 1.0f && (s.guardFlags & kGuardFlash) == 0)
    ContactMarker(*GetGame()->gameMain, kGuardMarker, s.contactPoint);
  return true;
}

void RepelHit(CCharMgr* attacker, int32_t mode, CCharMgr* defender, HitSource* source, HitParams* params,
              HitDefinition* definition, Vec4* knockBack, Vec4* repelDirection, Vec4* contactPoint,
              int8_t reactionBits, int8_t launchKind) {
  if (defender == nullptr) return;
  // Mode 2 leaves out the push on the defender; the attacker's recoil and the effects still
  // follow.
  if (mode != 2) defender->PushByHit(params, reactionBits, knockBack, launchKind, attacker);
  if (attacker != nullptr) attacker->SetActFlag(-1, 1);
  const bool softCritical = params != nullptr && (params->attributes & kHitSoftCritical) != 0;
  // The recoil needs an idle attacker without the no-recoil flag, a defender that can react and a
  // hit that is not a soft critical. The push applies to any such attacker, the animation just to
  // party members that have it.
  if (attacker != nullptr && (attacker->GetActFlags() & kActNoRecoil) == 0 && !softCritical &&
      defender->motion.noReaction == 0 && attacker->IsBusy() == 0) {
    if (repelDirection != nullptr) attacker->motion.pushVector = *repelDirection;
    if (IsParty(attacker) && attacker->HasAnimation("ANI_HAJIKARE") != 0)
      attacker->ChangeAnimationByName("ANI_HAJIKARE", -1, 1);
  }
  // Outside the recoil test, so the effects appear even when there is no attacker or it does not
  // recoil.
  SpawnRepelHitEffects(defender, source, definition, contactPoint);
}
