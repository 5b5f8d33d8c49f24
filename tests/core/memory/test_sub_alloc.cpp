#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory/sub_alloc.h"
#include "tests/support/core_fixture.h"
#include "tests/support/message_box_log.h"

namespace {

uintptr_t AddressOf(const void* p) { return reinterpret_cast<uintptr_t>(p); }

class SubAlloc : public CoreTest {
protected:
  MessageBoxLog boxes;
};

}  // namespace

TEST_F(SubAlloc, RingWrapsAndFailsWithItsMessage) {
  alignas(16) static uint8_t buffer[1000];
  CRMemory ring{};
  ring.Init(sizeof(buffer), buffer, 4);
  ASSERT_EQ(ring.capacity, 1000u);

  uint8_t* a = static_cast<uint8_t*>(ring.Alloc(400, 0));
  EXPECT_EQ(ring.Push(1), 1);
  uint8_t* b = static_cast<uint8_t*>(ring.Alloc(400, 0));
  EXPECT_EQ(a, buffer);
  EXPECT_EQ(b, buffer + 400);
  EXPECT_EQ(ring.free, 200u);

  EXPECT_EQ(ring.Alloc(400, 0), nullptr);
  ASSERT_EQ(boxes.entries.size(), 1u);
  EXPECT_EQ(boxes.entries[0], "Error|CRMemory Allocation Failed.");

  EXPECT_EQ(ring.Free(1), 1);
  EXPECT_EQ(ring.tail, buffer + 400);
  EXPECT_EQ(ring.Alloc(400, 0), nullptr);  // must end strictly before the tail
  void* wrapped = ring.Alloc(399, 0);
  EXPECT_EQ(wrapped, buffer);
  EXPECT_EQ(boxes.entries.size(), 2u);
}

// A piece may end at the ring's end; one behind the tail ends strictly
// before it.
TEST_F(SubAlloc, RingPiecesEndAtTheEndOrBeforeTheTail) {
  alignas(16) static uint8_t buffer[1024];
  CRMemory ring{};
  ring.Init(sizeof(buffer), buffer, 4);
  ring.Alloc(512, 0);
  ring.Push(1);
  EXPECT_EQ(ring.Alloc(512, 0), buffer + 512);
  EXPECT_EQ(ring.free, 0u);
  EXPECT_TRUE(boxes.entries.empty());

  ring.Free(1);
  EXPECT_EQ(ring.Alloc(496, 0), buffer);
  EXPECT_EQ(ring.Alloc(16, 0), nullptr);
  EXPECT_EQ(boxes.entries.size(), 1u);
  EXPECT_EQ(ring.Alloc(15, 0), buffer + 496);
}

// Ring pieces start at multiples of the alignment: 16 at least, and only a
// power of two is taken.
TEST_F(SubAlloc, RingAlignmentHasAFloorAndIsAPowerOfTwo) {
  alignas(64) static uint8_t buffer[1024];
  CRMemory ring{};
  ring.Init(sizeof(buffer), buffer, 4);
  EXPECT_EQ(ring.SetAlign(64), 16u);
  EXPECT_EQ(ring.Alloc(1, 0), buffer);
  EXPECT_EQ(ring.Alloc(1, 0), buffer + 64);
  EXPECT_EQ(ring.SetAlign(8), 64u);  // below 16 counts as 16
  EXPECT_EQ(ring.Alloc(1, 0), buffer + 80);
  EXPECT_EQ(ring.SetAlign(48), 16u);  // not a power of two: unchanged
  EXPECT_EQ(ring.Alloc(1, 0), buffer + 96);
  EXPECT_EQ(ring.SetAlign(16), 16u);
}

TEST_F(SubAlloc, RingMarkersByIdAndOldest) {
  CRMemory ring{};
  ring.Init(4096, nullptr, 3);
  ASSERT_NE(ring.owned, nullptr);
  EXPECT_EQ(AddressOf(ring.base) % 16, 0u);

  // A marker pushed before any piece sits at the tail: freeing it moves nothing.
  EXPECT_EQ(ring.Push(7), 1);
  EXPECT_EQ(ring.Free(7), 1);
  EXPECT_EQ(ring.tail, ring.base);
  EXPECT_EQ(ring.free, 4096u);

  EXPECT_EQ(ring.Free(-1), 0);  // no markers
  EXPECT_EQ(ring.Free(99), 0);

  ring.Alloc(100, 0);
  ring.Push(10);
  ring.Alloc(100, 0);
  ring.Push(11);
  ring.Alloc(100, 0);
  ring.Push(12);
  EXPECT_EQ(ring.Push(13), 0);  // every slot in use

  EXPECT_EQ(ring.Free(-1), 1);  // the oldest, id 10
  EXPECT_EQ(ring.tail, ring.base + 100);
  EXPECT_EQ(ring.Free(12), 1);  // drops 11 with it
  EXPECT_EQ(ring.tail, ring.base + 324);
  EXPECT_EQ(ring.Free(11), 0);
  EXPECT_EQ(ring.Push(14), 1);
}

// The oldest marker is found by its distance from the tail, ties going to
// the lower slot; the marker then freed is the first slot holding its id.
TEST_F(SubAlloc, OldestMarkerTiesGoToTheLowerSlotAndItsIdsFirstSlot) {
  CRMemory ring{};
  ring.Init(4096, nullptr, 3);
  ring.Push(9);  // slot 0, at the tail
  ring.Alloc(112, 0);
  ring.Push(5);  // slot 1, at 112
  ring.Push(7);  // slot 2, at 112
  ring.Free(9);  // slot 0 free again; the tail stays
  ring.Alloc(208, 0);
  ring.Push(5);  // slot 0, at 320
  // Slots 1 and 2 tie; slot 1's id 5 is first held by slot 0, at 320.
  EXPECT_EQ(ring.Free(-1), 1);
  EXPECT_EQ(ring.tail, ring.base + 320);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(ring.ids[i], -1) << "slot " << i;
}

TEST_F(SubAlloc, RingMarkersAgeFromTheTailAcrossTheWrap) {
  alignas(16) static uint8_t buffer[1000];
  CRMemory ring{};
  ring.Init(sizeof(buffer), buffer, 4);
  ring.Alloc(400, 0);
  ring.Push(1);
  ring.Alloc(400, 0);
  ring.Push(2);  // at 800
  ring.Free(1);
  ASSERT_EQ(ring.Alloc(300, 0), buffer);  // wraps to the start
  ring.Push(3);  // at 300: a lower address, but younger than marker 2

  EXPECT_EQ(ring.Free(-1), 1);
  EXPECT_EQ(ring.tail, buffer + 800);
  EXPECT_EQ(ring.free, 500u);
  EXPECT_EQ(ring.Free(3), 1);
  EXPECT_EQ(ring.tail, buffer + 300);
  EXPECT_EQ(ring.free, 1000u);
  EXPECT_TRUE(boxes.entries.empty());
}

TEST_F(SubAlloc, RingWithoutMarkerSlotsHasNoBuffer) {
  CRMemory ring{};
  ring.Init(4096, nullptr, 0);
  EXPECT_EQ(ring.capacity, 0u);
  EXPECT_EQ(ring.Alloc(16, 0), nullptr);
  EXPECT_EQ(boxes.entries.size(), 1u);
  EXPECT_EQ(ring.Alloc(0, 0), nullptr);
  EXPECT_EQ(boxes.entries.size(), 1u);
}

TEST_F(SubAlloc, BumpPiecesAndReset) {
  VFMemory bump{};
  bump.Init(256, nullptr);
  ASSERT_NE(bump.base, nullptr);
  EXPECT_EQ(bump.Alloc(0), nullptr);
  EXPECT_TRUE(boxes.entries.empty());
  uint8_t* a = static_cast<uint8_t*>(bump.Alloc(1));
  uint8_t* b = static_cast<uint8_t*>(bump.Alloc(1));
  EXPECT_EQ(a, bump.base);
  EXPECT_EQ(b, a + 16);
  EXPECT_EQ(bump.Alloc(300), nullptr);
  ASSERT_EQ(boxes.entries.size(), 1u);
  EXPECT_EQ(boxes.entries[0], "Error|VFMemory Allocation Failed.");
  bump.Reset();
  EXPECT_EQ(bump.Alloc(256), bump.base);
  bump.Init(512, nullptr);  // already set up: nothing changes
  EXPECT_EQ(bump.total, 256u);
}

TEST_F(SubAlloc, BumpOnAnUnalignedBufferStaysInsideIt) {
  alignas(16) static uint8_t storage[128 + 16];
  VFMemory bump{};
  bump.Init(128, storage + 4);  // 12 bytes are skipped to align the base
  EXPECT_EQ(bump.base, storage + 16);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(bump.Alloc(117), nullptr);
    uint8_t* p = static_cast<uint8_t*>(bump.Alloc(116));
    ASSERT_EQ(p, storage + 16);
    EXPECT_LE(p + 116, storage + 4 + 128);
    EXPECT_EQ(bump.Alloc(1), nullptr);
    bump.Reset();
  }
}
