// Hit resolution: the rule book of combat for one hit of an effect node on
// one character, and the records it reads.
#pragma once

#include <cstdint>

#include "combat/hit_params.h"
#include "core/math/vector.h"

class CCharMgr;
struct EfxDef;
struct EfxEventEntry;
struct EfxSlot;
struct ModelNode;

// What the hit dispatch passes: the hit's definition first, the effect
// object whose node hit later in the record.
using HitSource = EfxSlot;
// The definition's flags word A is its hitAttributes (tested with the
// support mask by the dispatch), flags word B its behaviourFlags (0x200:
// the hit's effects stand at the contact point), and its four events are
// the hit's effect entries.
using HitDefinition = EfxDef;
// Type, subtype, value 1, value 2: only entries of type 8 are used.
using HitEffectEntry = EfxEventEntry;

// Bits of the hit flags (HitParams::attributes).
enum : uint32_t {
  kHitMisfortune = 0x1,
  kHitFreeze = 0x2,
  kHitStrengthUp = 0x4,
  kHitHeavy = 0x8,
  kHitStagger = 0x10,
  kHitFear = 0x20,
  kHitPoison = 0x40,
  kHitFlame = 0x80,
  kHitSupportA = 0x100,  // also prevents AI evasion
  kHitSoftCritical = 0x200,  // a kind-2 critical at 1.2; no recoil of the attacker
  kHitFixedHeal = 0x400,
  kHitSupportB = 0x800,
  kHitRevive = 0x1000,
  kHitFirstStrike = 0x2000,
  kHitSkill = 0x4000,
  kHitCurse = 0x8000,
  kHitSupportC = 0x10000,
  kHitParalyze = 0x20000,
  kHitNoDefenderStop = 0x40000,
  kHitForceCritical = 0x80000,
  kHitDefenseUp = 0x800000,
  kHitKind25 = 0x1000000,
  kHitKind24 = 0x2000000,
  kHitKind26 = 0x4000000,
  kHitKindAll = 0x7000000,
  kHitNoParry = 0x8000000,
  kHitToolTriple = 0x20000000,
};
// Masks of the hit flags.
enum : uint32_t {
  kHitSupportMask = 0x810D04,       // support hits: no damage
  kHitPartySupportMask = 0x810D34,  // support hits on party characters, with stagger and fear
  kHitSupportNarrowMask = 0x810C04,
  kHitSupportFlashMask = 0x810804,
  kHitNoAttackerStopMask = 0x850E04,
  kHitNoFlashGuardMask = 0x1400,
  kHitNoAiEvasionMask = 0x8000100,
};
// Bits of the hit flags 2 (HitParams::baseAttributes).
enum : uint32_t {
  kHit2SkillFinish = 0x100000,
};

// Guard results of one hit.
enum GuardFlags : uint32_t {
  kGuardHalve = 0x01,     // the damage is halved
  kGuardNoDamage = 0x04,  // the hit takes the no-damage path
  kGuardFlash = 0x10,     // the leader's flash guard
  kGuardParty = 0x20,     // a party character's guard: a share by difficulty
};

// How the hit's attack kind meets the defender's weaknesses.
enum AffinityCode : int32_t {
  kAffinityNone = 0,
  kAffinityParried = 1,      // parried with 95 % chance
  kAffinityWeak04 = 2,       // damage x 0.4
  kAffinityBlocked = 3,      // always parried, blocked damage x 0.3
  kAffinityWeak03 = 4,       // damage x 0.3
  kAffinityWeakPoint = 5,    // 5 and 6: a yellow number
  kAffinityWeakPoint2 = 6,
  kAffinitySwooned = 7,      // damage x 0.75
};

// The state the steps of one hit share.
struct HitState {
  CCharMgr* attacker;
  CCharMgr* defender;
  CCharMgr* owner;  // the defender, or the character a secondary hit area belongs to
  CCharMgr* leader;
  ModelNode* node;
  HitSource* source;
  HitParams* params;
  const Vec4* hitCentre;
  const Vec4* nodePosition;
  float scale;
  Vec4* contactPoint;
  uint32_t flags;  // the hit flags
  bool specialNode;
  float popupScale;
  int32_t difficultyOffset;  // c = 2 - difficulty
  float hp0;
  float spread;  // R, the attack spread in [-3, 3)
  bool swooned;
  bool nd;
  bool protectedHit;
  uint32_t guardFlags;
  int32_t criticalKind;
  int32_t affinity;
  bool weakPoint;
  int32_t blockKind;
  bool evasion;
  int32_t partyAttackMode;
  float levelFactor;   // L
  float randomFactor;  // F
  float attack;
  float defence;
  float damage;  // D
  float knockBackResist;
  int32_t flashKind;  // 1 healed, 2 other support
  Vec4 knockBack;
  Vec4 repelDirection;
  int8_t reactionBits;
  int8_t launchKind;
  // The resistances of the ailment rolls by ability id (percent).
  int8_t resistances[68];
  bool kill;  // the hit felled a monster and counts as its killing blow
  bool guarded;          // the hit took the no-damage path
  bool guardBreak;       // the guard-breaking boss cleared the guard
  bool attackerMoving;   // the push runs along a moving attacker's facing
  bool superArmour;
  bool killLock;         // a killing blow that leaves the body still
  float flinchResist;    // FR; knockBackResist is KR
  int32_t hitSlow;       // the hit slow ticks taken from the hit
};

// (attacker or null, defender, touched node, hit source, hit centre, node
// position, damage scale, contact point) -> 0 when the hit is refused or
// avoided, else 1.
int32_t HitResolve(CCharMgr* attacker, CCharMgr* defender, ModelNode* node, HitSource* source, const Vec4* hitCentre,
                   const Vec4* nodePosition, float scale, Vec4* contactPoint);

// The damage steps on their own, for the state the earlier steps filled.
// Attacker-side setup: lock-on, party-attack mode, affinity, level factor,
// random factor and critical roll.
void HitAttackerSetup(HitState& s);
// The support hits on party characters: -1 the hit goes on, else the result.
int32_t HitSupport(HitState& s);
// Attack and defence values.
void HitAttackValues(HitState& s);
// The damage formula and its multipliers in their order.
void HitDamage(HitState& s);
// After the damage, unless ND: critical, party guard, engagement timer,
// money loss, number popup and rewards.
void HitAfterDamage(HitState& s);
// The weaknesses a status gives: bits 1 kind 24, 2 kind 25, 4 kind 26.
uint32_t WeaknessBits(const CCharMgr& c);
// The affinity of the hit flags against the weaknesses (none when there are
// none), before the swoon rule.
int32_t AffinityOf(uint32_t hitFlags, uint32_t weaknesses);
// L for the level difference d and whether the attacker is a monster.
float LevelFactor(int32_t d, bool monsterAttacker);
// Hp over the base maximum as the voice rule reads it: 1 when the maximum
// is 0 or less.
float HpRatio(float hp, float baseMax);
