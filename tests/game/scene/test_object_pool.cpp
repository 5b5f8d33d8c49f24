/*
 * Fills object pools from the shared heap, removes from them and clears them, then checks that
 * slots, return values and heap agree. One test runs the same sequence for several modes; the
 * other covers creating over a live pool and clearing after the core has stopped.
 */
#include <gtest/gtest.h>

#include "core/memory/mem_ref.h"
#include "game/scene/object_pool.h"
#include "tests/support/arena_check.h"
#include "tests/support/core_fixture.h"

using ObjectPoolTest = CoreTest;

TEST_F(ObjectPoolTest, AddRemoveKeepsOrderInEveryMode) {
  for (uint32_t mode : {uint32_t{kPoolFront}, uint32_t{kPoolBack}, uint32_t{kPoolBelow}, uint32_t{kPoolRef}, 7u}) {
    ObjectPool pool{};
    ASSERT_TRUE(pool.Create(4, "CRipple", mode));
    void* items[4];
    for (void*& item : items) {
      item = pool.Add(40, "CRipple");
      ASSERT_NE(item, nullptr);
    }
    EXPECT_EQ(pool.Add(40, "CRipple"), nullptr) << "full";
    // Comparing two booleans tests both directions: outside kPoolBack the second element must not
    // lie below the first.
    EXPECT_EQ(items[1] < items[0], mode == kPoolBack) << "a back pool fills from the top";
    EXPECT_TRUE(pool.Remove(items[1]));
    // The pointer has left the pool, so a repeated removal reports false and changes nothing.
    EXPECT_FALSE(pool.Remove(items[1]));
    ASSERT_EQ(pool.count, 3u);
    EXPECT_EQ(pool.items[0], items[0]);
    EXPECT_EQ(pool.items[1], items[2]);
    EXPECT_EQ(pool.items[2], items[3]);
    EXPECT_EQ(pool.items[3], nullptr);
    if (mode == kPoolRef) {
      // Each element is registered to the slot that now holds it.
      EXPECT_EQ(GetMemRefRegistry().Used(), 3u);
      EXPECT_EQ(MemClearRef(&pool.items[1]), 1);
      MemSetRef(&pool.items[1], items[2], 0, 1);
    }
    // Three elements are still held here, so Clear has to release them as well as the slot array.
    EXPECT_EQ(pool.Clear(), 1);
    EXPECT_EQ(pool.capacity, 0u);
    EXPECT_EQ(pool.items, nullptr);
    EXPECT_EQ(pool.count, 0u);
    EXPECT_EQ(pool.mode, mode);
    EXPECT_EQ(GetMemRefRegistry().Used(), 0u);
  }
  EXPECT_EQ(CheckArena(GetMemHeap()), "");
}

TEST_F(ObjectPoolTest, CreateAgainClearsFirstAndClearAfterCoreStopIsHarmless) {
  ObjectPool pool{};
  const uint32_t before = GetMemHeap().FreeBytes();
  ASSERT_TRUE(pool.Create(8, "CStrPopup", kPoolBack));
  pool.Add(100, "CStrPopup");
  ASSERT_TRUE(pool.Create(8, "CStrPopup", kPoolBack));
  EXPECT_EQ(pool.count, 0u);
  pool.Clear();
  // Equality fails if the second Create leaked the first array or its element.
  EXPECT_EQ(GetMemHeap().FreeBytes(), before);

  ASSERT_TRUE(pool.Create(8, "CStrPopup", kPoolBack));
  pool.Add(100, "CStrPopup");
  CoreSystemExit();
  EXPECT_EQ(pool.Clear(), 1);
  EXPECT_EQ(pool.items, nullptr);
  // Restarts the core so it is running again when the test ends.
  ASSERT_EQ(CoreSystemInit(), 1);
}
