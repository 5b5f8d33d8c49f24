// The record the action scripts' effect commands fill for
// GameMain::PlayCharEffect: owner, effect id, category, flags A and B,
// offset, two reserved pointers, attach and aim matrices, tilt, yaw offset,
// a reserved word, extra value, scale, two hit owners, flags C, placement,
// hit-stop and hit-slow frames and the hit float power, in that order. It is
// the game scene's character effect request under the scripts' name.
#pragma once

#include "game/effects/char_effect.h"

using EffectRequest = CharEffectRequest;
