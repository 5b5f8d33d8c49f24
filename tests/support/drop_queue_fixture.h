// A core with the actor pools and the deferred queue's immediate scratch
// block, which drop and spawn requests copy their blocks into.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/memory/mem_alloc.h"
#include "shell/global.h"
#include "tests/support/actor_world.h"
#include "tests/support/core_fixture.h"

class DropQueueTest : public CoreTest {
protected:
  void SetUp() override {
    CoreTest::SetUp();
    actors = std::make_unique<ActorPools>();
    ASSERT_TRUE(actors->Made());
    Scratch().Init(kAtodeImmediateScratchBytes, nullptr);
    ASSERT_NE(Scratch().base, nullptr);
  }
  void TearDown() override {
    actors.reset();
    MemFree(Scratch().buffer);
    Scratch().lock.Delete();
    CoreTest::TearDown();
  }
  static VFMemory& Scratch() { return GetGlobalObject()->scratch[kAtodeImmediateSlot]; }

  std::unique_ptr<ActorPools> actors;
};
