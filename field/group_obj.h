// Group objects: sets of map-model instances that block, hurt or can be cut
// as one. So far their pool, made once by the game object's resource load,
// and their release.
#pragma once

#include "shell/object_pool.h"

extern ObjectPool GroupObjPool;  // "GroupObj"

struct GroupObj {
  void* subEntries;  // the member instances' block, an arena block or null

  // Frees the sub-entries; the object itself is the pool's to free.
  void Release();
};
