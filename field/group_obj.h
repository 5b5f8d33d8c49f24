// Group objects: sets of map-model instances that block, hurt or can be cut
// as one. So far their pool, made once by the game object's resource load.
#pragma once

#include "shell/object_pool.h"

extern ObjectPool GroupObjPool;  // "GroupObj"
