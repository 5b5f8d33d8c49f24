// The hit block an effect carries, filled from the action script's effect
// request and hit values. Hit resolution reads its fields as: power the
// base damage, attributes the hit flags, baseAttributes the hit flags 2,
// elementStrength the ailment power, flags the steal flags, valueA the
// power, valueB the multiplier, valueE and valueF the hit stop and slow,
// valueG the float power, stunMultiplier the stun factor, side the target
// mask, hitClass and hitClassParam the knock-back numerator and code,
// classFlags the direction flags and hitGrade the launch level.
#pragma once

#include "effect/effect_hit_info.h"

using HitParams = EffectHitInfo;
