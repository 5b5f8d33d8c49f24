// The other layout of a live effect's user block: what a character's attack
// carries (side, attributes, hit class, the attacker) for the hit dispatch,
// with a run-time area that the game's hooks use while the effect lives.
// It shares the block with EffectParamBlock; the attacker sits where that
// block keeps its owner, so code that reads only the owner reads either.
// It lives in memory only, so the attacker is a native pointer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/effect_param_block.h"

class CCharMgr;

struct EffectHitInfo {
  float power;
  uint32_t attributes;      // after derivation; the hit dispatch adds the definition's bits
  uint32_t baseAttributes;  // as at creation
  int32_t elementStrength;  // a monster's element percent scaled to 255
  uint32_t flags;           // request flags after adjustment
  float valueA;
  float valueB;  // times the attack speed factor for party owners
  int32_t valueE;
  int32_t valueF;
  float valueG;
  float stunMultiplier;
  uint32_t reserved;
  CCharMgr* attacker;
  uint32_t valueC;
  uint32_t valueD;
  // Run-time area: 0 at creation, kept by the hooks while the effect runs.
  CCharMgr* homingTarget;
  float nextSteerAge;  // the homing steers only once the age is above it
  float yaw;           // the companion's heading
  float attackPoint[3];
  uint8_t side;  // target mask: 1 party, 2 kind-2 objects, 4 monsters
  uint8_t hitClass;
  uint8_t hitClassParam;
  uint8_t classFlags;
  uint8_t hitGrade;
  uint8_t state;  // the game events' state byte
  uint8_t chainCount;  // chained effects spawned from this hit so far
  uint8_t spare[1];
};

// Either layout fits the live effect's one block, and both keep the
// creator's character at the same place.
static_assert(sizeof(EffectHitInfo) <= sizeof(EffectParamBlock));
static_assert(offsetof(EffectHitInfo, attacker) == offsetof(EffectParamBlock, owner));
static_assert(offsetof(EffectHitInfo, attacker) == 12 * sizeof(uint32_t));
