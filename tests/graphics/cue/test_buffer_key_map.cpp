// The buffer key map: growth, duplicates, clearing, a failed reserve, and
// random keys against a standard map.
#include "graphics/cue/buffer_key_map.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

namespace {

class BufferKeyMapTest : public ::testing::Test {
protected:
  void TearDown() override {
    map.Free();
    SetBufferKeyAllocator(nullptr);
  }
  BufferKeyMap::Inserted Put(uint32_t key, uint32_t a, uint32_t b = 0) {
    const uint32_t value[2] = {a, b};
    return map.Insert(key, value);
  }
  BufferKeyMap map{};
};

TEST_F(BufferKeyMapTest, GrowsFromFourToEightSlots) {
  EXPECT_EQ(map.capacity, 0u);
  EXPECT_EQ(map.Find(7), 0u);  // absent: the capacity
  EXPECT_TRUE(Put(7, 70).inserted);
  EXPECT_EQ(map.capacity, 4u);  // 1 + 0 + 1 = 2 slots asked for
  EXPECT_TRUE(Put(8, 80).inserted);
  EXPECT_EQ(map.capacity, 4u);  // 2 + 1 + 1 = 4
  EXPECT_TRUE(Put(9, 90).inserted);
  EXPECT_EQ(map.capacity, 8u);  // 3 + 1 + 1 = 5
  EXPECT_EQ(map.mask, 7u);
  for (uint32_t key : {7u, 8u, 9u}) {
    const uint32_t slot = map.Find(key);
    ASSERT_LT(slot, map.capacity);
    EXPECT_EQ(map.entries[slot].value[0], key * 10);
  }
}

TEST_F(BufferKeyMapTest, ASecondInsertReturnsTheFirstEntryUnchanged) {
  const BufferKeyMap::Inserted first = Put(0x12345678, 1, 2);
  const BufferKeyMap::Inserted again = Put(0x12345678, 3, 4);
  EXPECT_TRUE(first.inserted);
  EXPECT_FALSE(again.inserted);
  EXPECT_EQ(again.slot, first.slot);
  EXPECT_EQ(map.entries[first.slot].value[0], 1u);
  EXPECT_EQ(map.entries[first.slot].value[1], 2u);
  EXPECT_EQ(map.count, 1u);
}

TEST_F(BufferKeyMapTest, AClearedMapFindsNothingAndKeepsItsSlots) {
  for (uint32_t key = 0; key < 20; ++key) Put(key * 977, key);
  const uint32_t capacity = map.capacity;
  map.Clear();
  EXPECT_EQ(map.capacity, capacity);
  EXPECT_EQ(map.count, 0u);
  EXPECT_EQ(map.longest_probe, -1);
  for (uint32_t key = 0; key < 20; ++key) EXPECT_EQ(map.Find(key * 977), capacity);
  EXPECT_TRUE(Put(977, 5).inserted);
  EXPECT_EQ(map.capacity, capacity);
}

// The map's arrays come from the runtime heap: when it cannot give them, the
// map says so and keeps its old table.
TEST_F(BufferKeyMapTest, AFailedReserveKeepsTheOldTable) {
  Put(1, 10);
  Put(2, 20);
  SetBufferKeyAllocator([](size_t) -> void* { return nullptr; });
  const BufferKeyMap::Inserted third = Put(3, 30);
  EXPECT_EQ(third.slot, map.capacity);
  EXPECT_FALSE(third.inserted);
  EXPECT_EQ(map.capacity, 4u);
  EXPECT_EQ(map.count, 2u);
  EXPECT_EQ(map.entries[map.Find(2)].value[0], 20u);
  EXPECT_FALSE(map.Reserve(0x7FFFFFFFu));  // more slots than the map may have
  SetBufferKeyAllocator(nullptr);
  EXPECT_TRUE(Put(3, 30).inserted);
  EXPECT_EQ(map.capacity, 8u);
}

TEST_F(BufferKeyMapTest, AgreesWithAStandardMapOnRandomKeys) {
  std::mt19937 rng(17);
  std::unordered_map<uint32_t, uint32_t> reference;
  for (int i = 0; i < 20000; ++i) {
    // Few distinct keys, many repeats, and keys whose hashes share low bits.
    const uint32_t key = rng() % 3 == 0 ? rng() : (rng() % 4096) << (rng() % 20);
    const auto [it, fresh] = reference.emplace(key, static_cast<uint32_t>(i));
    const BufferKeyMap::Inserted got = Put(key, static_cast<uint32_t>(i));
    ASSERT_EQ(got.inserted, fresh) << key;
    ASSERT_EQ(map.entries[got.slot].value[0], it->second);
    if (i % 1000 == 0) {
      const uint32_t absent = rng();
      if (reference.count(absent) == 0) { ASSERT_EQ(map.Find(absent), map.capacity); }
    }
  }
  EXPECT_EQ(map.count, reference.size());
  for (const auto& [key, value] : reference) {
    const uint32_t slot = map.Find(key);
    ASSERT_LT(slot, map.capacity);
    EXPECT_EQ(map.entries[slot].value[0], value);
  }
  // The slots stay at most two-thirds full.
  EXPECT_GE(uint64_t{map.capacity} * 2, uint64_t{map.count} * 3);
}

TEST(BufferKeyHash, IsFnv1aOfTheKeyBytesLowestFirst) {
  EXPECT_EQ(BufferKeyHash(0), 0x4B95F515u);
  EXPECT_EQ(BufferKeyHash(0x64636261), 0xCE3479BDu);  // the bytes of "abcd"
}

}  // namespace
