// The actor core's pools for a test: made at the start (by the mode the
// game uses unless told otherwise), emptied at the end with every object
// still in the array deleted and every touch region gone. Needs a started
// core.
#pragma once

#include <cstdint>

#include "actor/actor_pools.h"
#include "input/touch_region.h"

class ActorPools {
public:
  explicit ActorPools(uint32_t mode = 1) : made_(CreateActorPools(mode)) {}
  ~ActorPools() {
    FreeActorPools();
    ClearTouchRegions();
  }
  ActorPools(const ActorPools&) = delete;
  ActorPools& operator=(const ActorPools&) = delete;

  bool Made() const { return made_; }

private:
  bool made_;
};
