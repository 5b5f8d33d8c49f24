// Contact entries: each character lists its own entries of the shared
// contact pool, one per contact volume of its model.
#pragma once

#include <cstdint>

class CCharMgr;
struct ModelNode;

struct CharAtari {
  uint32_t flags;  // 0x1 enabled; targetable when flags & 0x1201 == 0x201
  CCharMgr* owner;
  ModelNode* node;  // the contact volume
  float params[8];
};

// Under the game's contact lock: removes every pool entry the character
// owns (the rest keep their order) and frees its list; list null, count 0.
void FreeAtariList(CCharMgr* character);
