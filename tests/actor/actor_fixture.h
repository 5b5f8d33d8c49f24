// A started core with a game object and its scene, and the actor pools in
// the game's mode; every test must give the arena back whole.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "actor/actor_pools.h"
#include "core/memory/mem_alloc.h"
#include "tests/support/actor_world.h"
#include "tests/support/arena_check.h"
#include "tests/support/test_game.h"

class ActorTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(CoreSystemInit(), 1);
    freeAtStart_ = GetMemHeap().FreeBytes();
    pools_ = std::make_unique<ActorPools>(PoolMode());
    ASSERT_TRUE(pools_->Made());
  }
  void TearDown() override {
    pools_.reset();
    EXPECT_EQ(GetMemHeap().FreeBytes(), freeAtStart_) << "arena blocks left behind";
    EXPECT_EQ(CheckArena(GetMemHeap()), "");
    CoreSystemExit();
  }
  virtual uint32_t PoolMode() const { return 1; }

  TestGame world;
  CGame& game = *world.game;
  GameMain& main = *world.main;

private:
  uint32_t freeAtStart_ = 0;
  std::unique_ptr<ActorPools> pools_;
};
