#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "core/memory/mem_heap.h"
#include "core/memory/mem_ref.h"
#include "core/memory/poison.h"
#include "tests/support/arena_check.h"
#include "tests/support/core_fixture.h"

namespace {

uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

MemBlockHeader* HeaderOf(void* caller) { return GetMemHeap().HeaderOf(caller); }

// A heap of its own, laid out over a fresh reservation.
struct LocalHeap {
  MemHeap heap;
  LocalHeap() { heap.Layout(std::calloc(1, MemHeap::kReservationBytes)); }
  ~LocalHeap() { std::free(heap.Forget()); }
};

using Arena = CoreTest;

}  // namespace

TEST(ArenaLayout, FreshArenaFigures) {
  LocalHeap local;
  EXPECT_EQ(local.heap.FreeBytes(), 270800864u);
  EXPECT_EQ(local.heap.LargestFree(), 270800832u);
  EXPECT_EQ(local.heap.GetAlign(), 16u);
  EXPECT_EQ(local.heap.SizeHead(), local.heap.Start());
  EXPECT_EQ(local.heap.LowestFree(), local.heap.Start());
  EXPECT_EQ(CheckArena(local.heap), "");
}

TEST(ArenaLayout, BackAllocationRightAfterStartEndsAtTheEndMarker) {
  LocalHeap local;
  MemBlockHeader* first = local.heap.Start();
  void* p = local.heap.Allocate(100, kMemBack, 0);
  ASSERT_NE(p, nullptr);
  MemBlockHeader* h = local.heap.HeaderOf(p);
  EXPECT_EQ(h->size, 112u);
  EXPECT_EQ(Addr(p) + 112, Addr(local.heap.EndMarker()));
  EXPECT_EQ(local.heap.Start(), first);
  EXPECT_EQ(first->flags, 0u);
  EXPECT_EQ(local.heap.FreeBytes(), 270800864u - 144u);
  EXPECT_EQ(local.heap.LargestFree(), 270800832u - 144u);
  EXPECT_EQ(CheckArena(local.heap), "");
}

// The largest-free figure after each step: taking from the largest block
// sets it to the rest (or 0 when the block goes whole) and raises it to the
// blocks met on the size list after the taken one, or from its predecessor
// when it was last; a release raises it to the merged block.
TEST(ArenaLayout, LargestFreeFollowsSplitsWholeUseAndMerges) {
  LocalHeap local;
  MemHeap& heap = local.heap;
  const uint32_t total = 270800864u;
  void* big = heap.Allocate(100000000, kMemFront, 0);
  EXPECT_EQ(heap.LargestFree(), total - 100000032u - 32u) << "the rest of the split";
  void* guard = heap.Allocate(16, kMemFront, 0);
  const uint32_t rest = total - 100000032u - 48u;
  EXPECT_EQ(heap.LargestFree(), rest - 32u);
  heap.Release(big);  // below the guard: no merge, the figure stays
  EXPECT_EQ(heap.LargestFree(), rest - 32u);
  ASSERT_EQ(heap.SizeHead(), heap.Start());

  // Size list: the freed block, then the rest. Cutting 150,000,000 from the
  // rest leaves less than the freed block, which the walk from the
  // predecessor finds.
  void* q = heap.Allocate(150000000, kMemFront, 0);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(heap.LargestFree(), 100000000u);

  // The freed block taken whole (its total is not above r + 64): the figure
  // drops to 0 and rises to the block after it on the size list.
  void* whole = heap.Allocate(99999968, kMemFront, 0);
  ASSERT_EQ(whole, static_cast<void*>(reinterpret_cast<char*>(heap.Start()) + 32));
  EXPECT_EQ(heap.HeaderOf(whole)->size, 100000000u);
  EXPECT_EQ(heap.LargestFree(), rest - 150000032u - 32u);

  heap.Release(q);  // merges with the rest above it
  EXPECT_EQ(heap.LargestFree(), rest - 32u);
  EXPECT_EQ(CheckArena(heap), "");
  heap.Release(whole);

  // A back cut from the largest block: the shortened block is the rest, and
  // the walk from its predecessor finds the larger one below.
  void* back = heap.Allocate(150000000, kMemBack, 0);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(heap.LargestFree(), 100000000u);
  heap.Release(back);
  EXPECT_EQ(heap.LargestFree(), rest - 32u);
  heap.Release(guard);
  EXPECT_EQ(heap.LargestFree(), total - 32u);
  EXPECT_EQ(CheckArena(heap), "");
}

// A block split by a back cut keeps its place on the size list although it
// became small, so a larger block can lie ahead of the largest one. Taking
// from the largest walks the size list only from its successor on and reads
// the figure low.
TEST(ArenaLayout, LargestFreeReadsLowPastABlockAheadOnTheSizeList) {
  LocalHeap local;
  MemHeap& heap = local.heap;
  void* a = heap.Allocate(130000000, kMemFront, 0);   // total 130,000,032
  void* g1 = heap.Allocate(16, kMemFront, 0);
  void* x = heap.Allocate(40000000, kMemFront, 0);    // total 40,000,032
  void* g2 = heap.Allocate(16, kMemFront, 0);
  // The rest above: 270,800,864 - 130,000,032 - 48 - 40,000,032 - 48.
  MemBlockHeader* rest = heap.SizeHead();
  ASSERT_EQ(rest->size, 100800704u);

  heap.Release(a);  // larger than the rest: after it on the size list
  EXPECT_EQ(heap.LargestFree(), 130000000u);
  // Too large for the rest: cut from the top of the freed block, which keeps
  // its place after the rest with a total of 15,000,000.
  void* cut = heap.Allocate(115000000, kMemBack, 0);
  ASSERT_NE(cut, nullptr);
  ASSERT_EQ(heap.Start()->size, 15000000u);
  EXPECT_EQ(heap.LargestFree(), 100800672u);
  heap.Release(x);  // ahead of the rest on the size list
  ASSERT_EQ(heap.SizeHead(), heap.HeaderOf(x));
  EXPECT_EQ(heap.LargestFree(), 100800672u);

  // Taken from the rest: its remainder is 10,800,640 usable, and the walk
  // from its successor meets only the cut block (14,999,968); the freed
  // 40,000,000 ahead of it is not seen.
  void* from_rest = heap.Allocate(90000000, kMemFront, 0);
  ASSERT_NE(from_rest, nullptr);
  EXPECT_EQ(heap.LargestFree(), 14999968u);
  EXPECT_EQ(CheckArena(heap), "");
  for (void* p : {from_rest, cut, g1, g2}) heap.Release(p);
  EXPECT_EQ(heap.LargestFree(), 270800832u);
  EXPECT_EQ(CheckArena(heap), "");
}

TEST_F(Arena, RegistryArrayIsTheFirstBlock) {
  const MemRefEntry* entries = GetMemRefRegistry().Entries();
  ASSERT_NE(entries, nullptr);
  EXPECT_EQ(Addr(entries), Addr(GetMemHeap().Start()) + 32);
  EXPECT_EQ(GetMemRefRegistry().Capacity(), 6144u);
  EXPECT_EQ(GetMemHeap().FreeBytes(), 270800864u - (6144u * 16u + 32u));
}

TEST_F(Arena, SecondInitChangesNothingAndExitStopsAllocation) {
  EXPECT_EQ(CoreSystemInit(), 0);
  EXPECT_EQ(CoreSystemExit(), 0);
  EXPECT_EQ(MemAlloc(16, "t"), nullptr);
  MemFree(nullptr);
  int dummy = 0;
  MemFree(&dummy);  // ignored once the core has stopped
  EXPECT_EQ(CoreSystemInit(), 1);
}

// A release that passed the "is the core up" test just before another
// thread stopped the core finds the arena gone: it must do nothing, as any
// release after the stop does, not stop the program.
TEST(ArenaStop, AReleaseRacingTheStopDoesNothing) {
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(CoreSystemInit(), 1);
    std::vector<void*> blocks(4000);
    for (void*& p : blocks) p = MemAlloc(16, "t");
    std::atomic<bool> started{false};
    std::thread worker([&] {
      started.store(true);
      for (void* p : blocks) MemFree(p);
    });
    while (!started.load()) platform::YieldThread();
    CoreSystemExit();
    worker.join();
  }
}

TEST(ArenaStart, ReservationFailureLeavesTheCoreStopped) {
  SetArenaReserver([](uint32_t) -> void* { return nullptr; });
  EXPECT_EQ(CoreSystemInit(), -1);
  EXPECT_FALSE(IsCoreInitialised());
  EXPECT_EQ(MemAlloc(16, "t"), nullptr);
  SetArenaReserver(nullptr);
  EXPECT_EQ(CoreSystemInit(), 1);
  CoreSystemExit();
}

TEST_F(Arena, RequestsOutsideTheRangeOrModeAreRefused) {
  const uint32_t before = GetMemHeap().FreeBytes();
  struct Case {
    uint32_t size;
    int mode;
  } cases[] = {{0, 0}, {1000000001u, 0}, {0xFFFFFFFFu, 1}, {16, 3}, {16, -1}};
  for (const Case& c : cases) EXPECT_EQ(MemAlloc(c.size, "t", c.mode), nullptr) << c.size << " mode " << c.mode;
  EXPECT_EQ(GetMemHeap().FreeBytes(), before);
  void* big = MemAlloc(1000000000u, "t");
  EXPECT_EQ(big, nullptr);  // larger than the arena: exhaustion
}

TEST_F(Arena, OneByteTakesSixteenPlusHeader) {
  const uint32_t before = GetMemHeap().FreeBytes();
  void* p = MemAlloc(1, "t");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Addr(p) % 16, 0u);
  EXPECT_EQ(HeaderOf(p)->size, 16u);
  EXPECT_EQ(MemBlockBytes(p), 1u);
  EXPECT_EQ(GetMemHeap().FreeBytes(), before - 48);
  MemFree(p);
  EXPECT_EQ(GetMemHeap().FreeBytes(), before);
  EXPECT_EQ(CheckArena(GetMemHeap()), "");
}

TEST_F(Arena, FrontAllocationsAreContiguousAndFreeingMergesThree) {
  void* guard_low = MemAlloc(64, "t");
  void* a = MemAlloc(100, "t");
  void* b = MemAlloc(200, "t");
  void* c = MemAlloc(300, "t");
  void* guard_high = MemAlloc(64, "t");
  ASSERT_TRUE(guard_low && a && b && c && guard_high);
  EXPECT_EQ(Addr(b), Addr(a) + 112 + 32);
  EXPECT_EQ(Addr(c), Addr(b) + 208 + 32);
  const uint32_t totals = (112 + 32) + (208 + 32) + (304 + 32);

  MemFree(a);
  MemFree(c);
  MemFree(b);
  EXPECT_EQ(CheckArena(GetMemHeap()), "");
  MemBlockHeader* merged = reinterpret_cast<MemBlockHeader*>(static_cast<char*>(a) - 32);
  EXPECT_EQ(merged->flags, 0u);
  EXPECT_EQ(merged->size, totals);
  int on_size_list = 0;
  for (MemBlockHeader* s = GetMemHeap().SizeHead(); s; s = GetMemHeap().At(s->next_size)) on_size_list += s == merged;
  int on_address_list = 0;
  for (MemBlockHeader* f = GetMemHeap().LowestFree(); f != GetMemHeap().EndMarker(); f = GetMemHeap().At(f->next_free))
    on_address_list += f == merged;
  EXPECT_EQ(on_size_list, 1);
  EXPECT_EQ(on_address_list, 1);
  EXPECT_EQ(GetMemHeap().LowestFree(), merged);

  // The lowest-block preference puts the next fitting request back there.
  void* again = MemAlloc(400, "t");
  EXPECT_EQ(again, a);
  MemFree(again);
  MemFree(guard_low);
  MemFree(guard_high);
  EXPECT_EQ(CheckArena(GetMemHeap()), "");
}

// The front allocation prefers the lowest free block when it fits, even over
// a closer fit at the head of the size list; otherwise it walks the size list.
TEST_F(Arena, FrontAllocationPrefersTheLowestFreeBlock) {
  MemHeap& heap = GetMemHeap();
  void* low = MemAlloc(2000, "t");
  void* guard1 = MemAlloc(64, "t");
  void* high = MemAlloc(200, "t");
  void* guard2 = MemAlloc(64, "t");
  MemBlockHeader* high_block = heap.HeaderOf(high);
  MemBlockHeader* low_block = heap.HeaderOf(low);
  MemFree(high);
  MemFree(low);
  ASSERT_EQ(heap.SizeHead(), high_block);  // the closer fit heads the size list
  ASSERT_EQ(heap.LowestFree(), low_block);

  void* first = MemAlloc(100, "t");
  EXPECT_EQ(first, low);
  void* holder = nullptr;
  void* second = MemAllocRef(&holder, 100, "t");  // the same rule
  EXPECT_EQ(Addr(second), Addr(low) + 112 + 32);
  // Too big for the lowest block: the first fit on the size list.
  void* third = MemAlloc(1800, "t");
  EXPECT_GT(Addr(third), Addr(guard2));
  EXPECT_EQ(CheckArena(heap), "");
  for (void* p : {first, second, third, guard1, guard2}) MemFreeRefs(p);
  EXPECT_EQ(CheckArena(heap), "");
}

// A freed block goes before the first block at least as large: before its equal.
TEST_F(Arena, AFreedBlockGoesBeforeItsEqualOnTheSizeList) {
  MemHeap& heap = GetMemHeap();
  void* blocks[4] = {MemAlloc(200, "t"), MemAlloc(64, "t"), MemAlloc(200, "t"), MemAlloc(64, "t")};
  MemBlockHeader* first = heap.HeaderOf(blocks[0]);
  MemBlockHeader* second = heap.HeaderOf(blocks[2]);
  MemFree(blocks[0]);
  MemFree(blocks[2]);
  EXPECT_EQ(heap.SizeHead(), second);
  EXPECT_EQ(heap.At(second->next_size), first);
  MemFree(blocks[1]);
  MemFree(blocks[3]);
  EXPECT_EQ(CheckArena(heap), "");
}

// A block fits only with room for an alignment gap: its total must be at
// least the rounded request plus 16 plus the header.
TEST_F(Arena, AFitLeavesRoomForTheAlignmentGap) {
  MemHeap& heap = GetMemHeap();
  void* low = MemAlloc(112, "t");
  void* guard = MemAlloc(64, "t");
  MemFree(low);  // the lowest free block, total 144
  ASSERT_EQ(heap.LowestFree()->size, 144u);
  void* exact = MemAlloc(112, "t");  // needs 160
  EXPECT_NE(exact, low) << "a block of exactly the request plus 32 is passed over";
  void* fits = MemAlloc(96, "t");  // needs 144
  EXPECT_EQ(fits, low);
  EXPECT_EQ(heap.HeaderOf(fits)->size, 112u);  // used whole: 144 is not above 96 + 64
  for (void* p : {exact, fits, guard}) MemFree(p);
  EXPECT_EQ(CheckArena(heap), "");
}

TEST_F(Arena, TheLastFreeBlockIsNeverHandedOutWhole) {
  MemHeap& heap = GetMemHeap();
  // Fill the arena from the back until one free block of a known size is left.
  MemBlockHeader* last = heap.SizeHead();
  ASSERT_EQ(heap.At(last->next_size), nullptr);
  const uint32_t total = last->size;
  const uint32_t keep = 4096;
  void* filler = MemAllocBack(total - keep - 32, "fill");
  ASSERT_NE(filler, nullptr);
  ASSERT_EQ(heap.SizeHead()->size, keep);
  // Usable 4064; whole use needs total <= r + 64, so r = 4032 or more is refused
  // even though it would fit, and r = 4016 splits.
  EXPECT_EQ(MemAlloc(4032, "t"), nullptr);
  EXPECT_EQ(MemAlloc(4040, "t"), nullptr);
  void* split = MemAlloc(4016, "t");
  ASSERT_NE(split, nullptr);
  EXPECT_EQ(heap.SizeHead()->size, 48u);
  MemFree(split);
  MemFree(filler);
  EXPECT_EQ(CheckArena(heap), "");
}

TEST_F(Arena, BelowBoundPlacement) {
  void* low = MemAlloc(1000, "t");
  void* mid = MemAlloc(1000, "t");
  void* high = MemAlloc(1000, "t");
  MemFree(low);  // a hole near the start
  MemBlockHeader* hole = GetMemHeap().LowestFree();
  // A bound below the lowest free block finds nothing.
  EXPECT_EQ(MemAllocBelow(64, "t", reinterpret_cast<void*>(Addr(hole) - 16)), nullptr);
  // At the bound it takes the hole; with no bound likewise.
  void* in_hole = MemAllocBelow(64, "t", hole);
  EXPECT_EQ(Addr(in_hole), Addr(hole) + 32);
  void* next = MemAllocBelow(64, "t", nullptr);
  EXPECT_EQ(Addr(next), Addr(in_hole) + 64 + 32);
  // Too big for the hole, and the bound stops the search before the big block.
  EXPECT_EQ(MemAllocBelow(2000, "t", high), nullptr);
  for (void* p : {in_hole, next, mid, high}) MemFree(p);
  EXPECT_EQ(CheckArena(GetMemHeap()), "");
}

TEST_F(Arena, BackAllocationsStackDownwards) {
  void* a = MemAllocBack(100, "t");
  void* b = MemAllocBack(50, "t");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(Addr(b) + 64 + 32, Addr(a));
  MemFree(a);
  MemFree(b);
  EXPECT_EQ(GetMemHeap().FreeBytes(), 270800864u - (6144u * 16u + 32u));
  EXPECT_EQ(CheckArena(GetMemHeap()), "");
}

// A back allocation cuts from the top only when the block's total exceeds
// r + 16 + 64; otherwise the block is taken by the front rule, from its start.
TEST_F(Arena, BackAllocationTooTightToCutTakesTheBlockFromItsStart) {
  MemHeap& heap = GetMemHeap();
  void* top = MemAllocBack(100, "t");
  void* below = MemAllocBack(100, "t");
  MemFree(top);  // a free block of total 144 just below the end marker
  struct Case {
    uint32_t size;
    bool at_start;
    uint32_t block_size;
  } cases[] = {
      {48, false, 48},  // 144 > 48 + 80: cut from the top
      {64, true, 64},   // 144 = 64 + 80: split at its start
      {80, true, 112},  // 144 <= 80 + 64: taken whole
  };
  for (const Case& c : cases) {
    void* p = MemAllocBack(c.size, "t");
    ASSERT_NE(p, nullptr) << c.size;
    if (c.at_start)
      EXPECT_EQ(p, top) << c.size;
    else
      EXPECT_EQ(Addr(p) + c.block_size, Addr(heap.EndMarker())) << c.size;
    EXPECT_EQ(heap.HeaderOf(p)->size, c.block_size) << c.size;
    EXPECT_EQ(CheckArena(heap), "") << c.size;
    MemFree(p);
  }
  MemFree(below);
  EXPECT_EQ(CheckArena(heap), "");
}

TEST_F(Arena, AlignmentAboveSixteenLeavesAGapWord) {
  MemHeap& heap = GetMemHeap();
  EXPECT_EQ(heap.SetAlign(64), 16u);
  void* spacer = MemAlloc(16, "t");  // moves the next caller area off 64
  void* p = MemAlloc(100, "t");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Addr(p) % 64, 0u);
  uint32_t gap = 0;
  std::memcpy(&gap, static_cast<char*>(p) - 4, 4);
  MemBlockHeader* h = heap.HeaderOf(p);
  EXPECT_EQ(Addr(h) + 32 + gap, Addr(p));
  EXPECT_GE(gap, 1u);
  EXPECT_EQ(h->flags >> 24, 6u);
  EXPECT_EQ(heap.FindBlock(p), h);
  EXPECT_EQ(heap.FindBlock(static_cast<char*>(p) + 99), h);
  // Back allocations cut at a multiple of the alignment (consecutive 16-byte
  // blocks would otherwise step by 48).
  void* backs[4];
  for (void*& b : backs) {
    b = MemAllocBack(16, "t");
    EXPECT_EQ(Addr(b) % 64, 0u);
    EXPECT_EQ(heap.HeaderOf(b)->flags >> 24, 6u);
  }
  for (void* b : backs) MemFree(b);
  MemFree(p);
  MemFree(spacer);
  EXPECT_EQ(heap.SetAlign(8), 64u);  // below 16 counts as 16
  EXPECT_EQ(heap.SetAlign(48), 16u);  // not a power of two: unchanged
  EXPECT_EQ(heap.GetAlign(), 16u);
  EXPECT_EQ(CheckArena(heap), "");
}

// The word before the caller's address tells a gap only up to 1 MiB, so a
// larger alignment is refused: its gap would read as no gap on release.
TEST(ArenaLayout, AlignmentIsCappedAtTheLargestGapTheReleaseReads) {
  constexpr uint32_t kMiB = 1u << 20;
  constexpr size_t kBytes = (MemHeap::kReservationBytes / (2 * kMiB) + 1) * (2 * kMiB);
  void* reservation = std::aligned_alloc(2 * kMiB, kBytes);
  ASSERT_NE(reservation, nullptr);
  std::memset(reservation, 0, kBytes);
  MemHeap heap;
  heap.Layout(reservation);
  EXPECT_EQ(heap.SetAlign(2 * kMiB), 16u);
  EXPECT_EQ(heap.SetAlign(0x80000000u), 16u);
  EXPECT_EQ(heap.GetAlign(), 16u);
  EXPECT_EQ(heap.SetAlign(kMiB), 16u);
  // The first caller area lies 32 bytes past a 1 MiB boundary: a gap of nearly 1 MiB.
  void* p = heap.Allocate(100, kMemFront, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Addr(p) - Addr(heap.Start()) - 32, kMiB - 32);
  heap.Release(p);
  heap.SetAlign(16);
  EXPECT_EQ(heap.FreeBytes(), 270800864u);
  EXPECT_EQ(CheckArena(heap), "");
  std::free(heap.Forget());
}

TEST_F(Arena, FindBlockCoversUsedAndFreeBlocks) {
  MemHeap& heap = GetMemHeap();
  void* a = MemAlloc(100, "t");
  void* b = MemAlloc(100, "t");
  MemFree(a);
  MemBlockHeader* free_block = reinterpret_cast<MemBlockHeader*>(static_cast<char*>(a) - 32);
  EXPECT_EQ(heap.FindBlock(static_cast<char*>(a) + 50), free_block);
  EXPECT_EQ(heap.FindBlock(b), heap.HeaderOf(b));
  EXPECT_EQ(heap.FindBlock(heap.EndMarker()), heap.EndMarker());
  int outside = 0;
  EXPECT_EQ(heap.FindBlock(&outside), nullptr);
  MemFree(b);
}

TEST_F(Arena, ExhaustionYieldsNull) {
  std::vector<void*> blocks;
  for (;;) {
    void* p = MemAlloc(16 * 1024 * 1024, "big");
    if (p == nullptr) break;
    blocks.push_back(p);
  }
  EXPECT_EQ(blocks.size(), 16u);  // 258 MiB left after the registry: 16 blocks of 16 MiB
  EXPECT_NE(MemAlloc(1024, "small"), nullptr);
  for (void* p : blocks) MemFree(p);
  EXPECT_EQ(CheckArena(GetMemHeap()), "");
}

TEST_F(Arena, InvalidReleaseStopsTheProgram) {
  void* p = MemAlloc(64, "t");
  EXPECT_DEATH(MemFree(static_cast<char*>(p) + 16), "not an allocated block");
  int outside = 0;
  EXPECT_DEATH(MemFree(&outside), "not an allocated block");
  MemFree(p);
}

TEST_F(Arena, RandomMixKeepsEveryInvariant) {
  std::mt19937 rng(12345);
  std::vector<void*> live;
  MemHeap& heap = GetMemHeap();
  const uint32_t baseline = heap.FreeBytes();
  for (int step = 0; step < 4000; ++step) {
    const bool allocate = live.empty() || rng() % 100 < 55;
    if (allocate) {
      const uint32_t size = 16u << (rng() % 13);  // 16 B .. 64 KiB
      const uint32_t jitter = rng() % size;
      void* p = nullptr;
      switch (rng() % 4) {
        case 0:
        case 1: p = MemAlloc(size + jitter, "rnd"); break;
        case 2: p = MemAllocBack(size + jitter, "rnd"); break;
        default: p = MemAllocBelow(size + jitter, "rnd", nullptr); break;
      }
      ASSERT_NE(p, nullptr);
      std::memset(p, 0xA5, size + jitter);  // the caller owns every byte it asked for
      live.push_back(p);
    } else {
      const size_t i = rng() % live.size();
      MemFree(live[i]);
      live[i] = live.back();
      live.pop_back();
    }
    const std::string why = CheckArena(heap);
    ASSERT_EQ(why, "") << "after step " << step;
  }
  for (void* p : live) MemFree(p);
  EXPECT_EQ(heap.FreeBytes(), baseline);
  EXPECT_EQ(CheckArena(heap), "");
}

// Threads that allocate and free at once serialise on the arena lock: every
// block stays the caller's alone and the lists come out whole.
TEST_F(Arena, ThreadsAllocatingAtOnceKeepTheArenaWhole) {
  MemHeap& heap = GetMemHeap();
  const uint32_t baseline = heap.FreeBytes();
  std::atomic<int> damaged{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 rng(77 + t);
      std::vector<std::pair<uint8_t*, uint32_t>> live;
      for (int step = 0; step < 3000; ++step) {
        if (live.empty() || rng() % 100 < 55) {
          const uint32_t size = 1 + rng() % 3000;
          auto* p = static_cast<uint8_t*>(rng() % 4 == 0 ? MemAllocBack(size, "thr") : MemAlloc(size, "thr"));
          if (p == nullptr) continue;
          std::memset(p, t, size);
          live.emplace_back(p, size);
        } else {
          const size_t i = rng() % live.size();
          auto [p, size] = live[i];
          for (uint32_t k = 0; k < size; ++k) damaged.fetch_add(p[k] != t ? 1 : 0, std::memory_order_relaxed);
          MemFree(p);
          live[i] = live.back();
          live.pop_back();
        }
      }
      for (auto [p, size] : live) MemFree(p);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(damaged.load(), 0);
  EXPECT_EQ(heap.FreeBytes(), baseline);
  EXPECT_EQ(CheckArena(heap), "");
  EXPECT_EQ(heap.Lock().state, 1);
}

// ---- holder registry ---------------------------------------------------------

TEST_F(Arena, RefSetAndClear) {
  void* block = MemAlloc(64, "t");
  void* holder = nullptr;
  EXPECT_EQ(MemSetRef(&holder, block, 8, 1), static_cast<char*>(block) + 8);
  EXPECT_EQ(holder, static_cast<char*>(block) + 8);
  EXPECT_EQ(GetMemRefRegistry().Used(), 1u);
  EXPECT_EQ(MemClearRef(&holder), 1);
  EXPECT_EQ(MemClearRef(&holder), 0);
  EXPECT_EQ(GetMemRefRegistry().Used(), 0u);
  EXPECT_EQ(MemSetRef(nullptr, block, 0, 1), nullptr);
  EXPECT_EQ(MemSetRef(&holder, nullptr, 0, 1), nullptr);
  MemFree(block);
}

TEST_F(Arena, RefCheckedSetRegistersOnlyBlocksThatAlreadyHaveHolders) {
  void* block = MemAlloc(64, "t");
  void* first = nullptr;
  void* second = nullptr;
  MemSetRef(&first, block, 0, 0);
  EXPECT_EQ(GetMemRefRegistry().Used(), 0u);
  MemSetRef(&first, block, 0, 1);
  MemSetRef(&second, block, 0, 0);
  MemSetRef(&second, block, 0, 0);  // already registered: nothing changes
  EXPECT_EQ(GetMemRefRegistry().Used(), 2u);
  MemFreeRefs(block);
  EXPECT_EQ(GetMemRefRegistry().Used(), 0u);
}

TEST_F(Arena, RefAllocRegistersAndFreeRefsRemovesAll) {
  void* holder = nullptr;
  void* p = MemAllocRef(&holder, 128, "t");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(holder, p);
  EXPECT_TRUE(GetMemRefRegistry().HasHolder(p));
  EXPECT_EQ(MemAllocRef(nullptr, 128, "t"), nullptr);
  void* free_holder = nullptr;
  void* q = MemAlloc(64, "t");
  MemFree(q);
  free_holder = q;
  GetMemRefRegistry().Add(&free_holder);  // points into a free block: refused
  EXPECT_EQ(GetMemRefRegistry().Used(), 1u);
  MemFreeRefs(p);
  EXPECT_FALSE(GetMemRefRegistry().HasHolder(p));
  EXPECT_EQ(GetMemRefRegistry().Used(), 0u);
}

TEST_F(Arena, RefChainStaysInBlockOrder) {
  std::mt19937 rng(7);
  std::vector<void*> blocks;
  std::vector<void*> holders(600, nullptr);
  for (int i = 0; i < 200; ++i) blocks.push_back(rng() % 2 ? MemAlloc(32 + rng() % 4000, "t") : MemAllocBack(48, "t"));
  for (size_t i = 0; i < holders.size(); ++i) MemSetRef(&holders[i], blocks[rng() % blocks.size()], 0, 1);
  for (size_t i = 0; i < holders.size(); i += 3) MemClearRef(&holders[i]);
  const MemRefRegistry& registry = GetMemRefRegistry();
  EXPECT_EQ(registry.Used(), 400u);
  // Follow the chain from any entry to its bottom, then upwards: rising blocks, every entry once.
  const MemRefEntry* e = registry.Entries();
  int at = 0;
  while (e[at].block == 0) ++at;
  while (e[at].lower != MemRefRegistry::kNone) at = e[at].lower;
  uint32_t seen = 0;
  uint32_t last_block = 0;
  for (int i = at; i != MemRefRegistry::kNone; i = e[i].higher) {
    EXPECT_GE(e[i].block, last_block);
    last_block = e[i].block;
    ++seen;
  }
  EXPECT_EQ(seen, 400u);
  for (void* b : blocks) MemFreeRefs(b);
  EXPECT_EQ(registry.Used(), 0u);
}

TEST_F(Arena, CoreSettings) {
  EXPECT_EQ(GetSystemVersion(), 222);
  SetCoreMode(2);
  SetCoreMode(3);
  SetCoreMode(5);
  EXPECT_EQ(GetCoreMode(), 2u) << "3 and above are ignored";
  SetCoreFlagBit(3, true);
  SetCoreFlagBit(40, true);
  EXPECT_EQ(GetCoreFlagBits(), 8u);
  SetCoreFlagBit(3, false);
  EXPECT_EQ(GetCoreFlagBits(), 0u);
  SetCoreMode(0);
}

#if defined(KESTROVA_ASAN)
// The sanitizer build sees inside the arena: bytes past a block and freed
// blocks are out of bounds.
TEST_F(Arena, SanitizerSeesPastTheBlockAndIntoFreedMemory) {
  char* p = static_cast<char*>(MemAlloc(10, "t"));
  p[9] = 1;
  EXPECT_DEATH(p[10] = 1, "AddressSanitizer");
  MemFree(p);
  EXPECT_DEATH(p[0] = 1, "AddressSanitizer");
}
#endif
