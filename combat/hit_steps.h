// The steps of hit resolution that guard, knock-back, reactions, ailments
// and rewards own.
#pragma once

#include <cstdint>

#include "combat/hit_resolve.h"

// The leader's flash guard: true when a hit absorbed while the guard's slow
// timer runs ends here.
bool HitFlashGuard(HitState& s);
// A party member's automatic step away (sets the evasion flag).
void HitAiEvasion(HitState& s);
// The parry rolls of monsters and armour (sets the block kind).
void HitParryRolls(HitState& s);
// The protected flag, and ND for stagger hits.
void HitProtection(HitState& s);
// The ability table the ailment rolls read.
void HitAilmentResistances(HitState& s);
// Where the knock-back points.
void HitKnockBackDirection(HitState& s);
// The reaction resistances of the defender.
void HitReactionResistances(HitState& s);
// The guard-break attack and the guard by facing (sets the guard flags).
void HitGuardByFacing(HitState& s);
// What a hit that deals no damage does instead; false when the hit is
// refused there (a blocked hit), which ends it at once.
bool HitNoDamagePath(HitState& s);
// Hit stop and hit slow of attacker and defender.
void HitStopAndSlow(HitState& s);
// Money and item stealing.
void HitStealing(HitState& s);
// A party attacker's hit on a monster's corpse: drops and money.
void HitCorpseDrop(HitState& s);
// MISFORTUNE's money loss.
void HitMisfortuneMoney(HitState& s);
// Party gains, combo counters, stun, skill finish, chains, learning, HP
// absorb and aerial combo.
void HitRewards(HitState& s);
// A party attacker's blow that will kill a monster starts the monster's
// death effect, at its death-effect node when it has one.
void HitDeathEffect(HitState& s);
// The sound of the hit.
void HitSound(HitState& s);
// A party defender's gains when hit and its low-HP voice.
void HitDefenderGains(HitState& s);
// Knock-back strength and reaction values.
void HitKnockBackStrength(HitState& s);
// A damaging hit's flash-guard tint, chained and hit effects, reaction,
// stagger and fear.
void HitReaction(HitState& s);
// The ailments a damaging hit carries.
void HitAilments(HitState& s);
// The defender's death and its hit flash.
void HitDeath(HitState& s);
// The definition's effects on the defender and a monster's hit slow.
void HitDefenderEffects(HitState& s);
// The attacker's recoil from a hit without damage (mode 0 from hit
// resolution; mode 2 skips the defender's block reaction).
void RepelHit(CCharMgr* attacker, int32_t mode, CCharMgr* defender, HitSource* source, HitParams* params,
              HitDefinition* definition, Vec4* knockBack, Vec4* repelDirection, Vec4* contactPoint,
              int8_t reactionBits, int8_t launchKind);
