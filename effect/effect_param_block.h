// The block of values every live effect carries for the game's hooks: the
// creator fills it, the effect library copies it into the effect and hands
// it on to the effect's children, and the hit dispatch reads and writes it.
// It lives in memory only, so its references are native pointers.
#pragma once

#include <cstdint>

struct EffectParamBlock {
  uint32_t attack[9];   // the attack's values (power, attributes, flags ...), 0 unless set
  float scale[2];       // two scale factors, 1.0 in a fresh request
  uint32_t reserved;    // 0
  void* owner;          // the effect owner: the attacker
  void* source;         // the source object
  void* extra;          // the requester's extra word
  uint32_t runtime[7];  // kept by the hooks while the effect runs; 0 at creation
  uint32_t hitClass[2]; // side, hit class and grade bytes of the hit dispatch
};
