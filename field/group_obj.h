// Group objects: sets of map-model instances that block, hurt or can be cut
// as one. So far their pool, made once by the game object's resource load,
// and their release.
#pragma once

#include <cstdint>

#include "core/math/vector.h"
#include "shell/object_pool.h"

class CCharMgr;
struct EfxSlot;

extern ObjectPool GroupObjPool;  // "GroupObj"

// 1 when a character-sized box at the position touches an active group
// object's collision faces.
int32_t GroupObjHitTest(CCharMgr* character, const Vec4* position);
// A moving party character meets the parts of group objects.
void GroupObjContact(CCharMgr* character);
// Group objects react to an effect's hit; they do not react to effects yet.
void GroupObjRepel(EfxSlot* slot);

struct GroupObj {
  void* subEntries;  // the member instances' block, an arena block or null

  // Frees the sub-entries; the object itself is the pool's to free.
  void Release();
};
