// The hit parameter block an effect carries for the hits its nodes land,
// filled from the action script's effect request and hit values. Only the
// fields up to the stun factor are laid out here; the ones after it belong
// to hit resolution.
#pragma once

#include <cstdint>

struct HitParams {
  float baseDamage;     // added to the computed damage before the multiplier
  uint32_t hitFlags;
  uint32_t hitFlags2;
  int32_t ailmentPower;  // 0..255: each ailment's chance in 255ths (0: half)
  uint32_t stealFlags;
  float power;       // added to the attack value
  float multiplier;  // damage multiplier
  int32_t hitStop;   // ticks
  int32_t hitSlow;   // ticks
  float floatPower;  // the knock power of the reactions
  float stunFactor;
};
