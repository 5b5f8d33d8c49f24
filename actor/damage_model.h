// What a map's damage model ("@DM_") deals: its damage from the node's
// attribute and effect words, and the damage kind and the ticks until the
// next hit from the node's name.
#pragma once

#include <cstdint>

struct DamageModelHit {
  float damage;
  int32_t kind;
  float cooldown;  // ticks
};

// attr caps the damage, effect x maxHp is the share of the maximum HP; at
// least 1. "#M" followed by a digit gives the kind (else 0); "#S" followed
// by a number gives the ticks (else 8).
DamageModelHit ReadDamageModel(const char* name, int32_t attr, uint32_t effect, float maxHp);
