// The core, the actor pools and a test game for a benchmark's world, torn
// down in reverse; a benchmark's own world derives from it.
#pragma once

#include <memory>

#include "actor/actor_pools.h"
#include "core/memory/mem_alloc.h"
#include "tests/support/test_game.h"

class ActorBenchWorld {
public:
  ActorBenchWorld() {
    CoreSystemInit();
    CreateActorPools(1);
    game_ = std::make_unique<TestGame>();
  }
  ~ActorBenchWorld() {
    FreeActorPools();
    game_.reset();
    CoreSystemExit();
  }
  ActorBenchWorld(const ActorBenchWorld&) = delete;
  ActorBenchWorld& operator=(const ActorBenchWorld&) = delete;

protected:
  std::unique_ptr<TestGame> game_;
};
