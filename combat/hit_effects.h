// The effects a hit's definition spawns: at the hit, on the defender, and
// the effect that jumps on from the defender to the next target.
#pragma once

#include "combat/hit_resolve.h"

// How a chained effect starts: from a damaging hit, or from a hit turned
// away (its origin always the effect's place, the multiplier halved only on
// the first jumps, no party scale).
enum class ChainFrom { kDamage, kRepel };

// The effect as a child of the hit's effect object, at the object's place
// or, when the definition asks for it, at the contact point. Its slot or -1.
int32_t SpawnHitEffect(HitSource* source, const HitDefinition* definition, int32_t id, const Vec4* contactPoint,
                       void* owner);
// One jump of the chained effect of the entry; the hit's block counts the
// jump and halves its multiplier. The new effect's slot or -1.
int32_t SpawnChainedEffect(HitSource* source, const HitDefinition* definition, const HitEffectEntry& entry,
                           CCharMgr* defender, const Vec4* contactPoint, ChainFrom from);
// The damaging hit's effects at the hit and its chained effects, in entry
// order.
void SpawnDamageHitEffects(HitState& s);
// The effects a hit turned away spawns: a flash guard's own effects, else
// the blocked-hit effects and the chained effects.
void SpawnRepelHitEffects(CCharMgr* defender, HitSource* source, const HitDefinition* definition,
                          const Vec4* contactPoint);
// The effects on the defender and the hand-over word; reacting: the
// defender plays a reaction animation or the guard was broken.
void SpawnDefenderEffects(HitState& s, bool reacting);
