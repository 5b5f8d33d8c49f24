#include "tests/support/arena_squeeze.h"

#include "core/memory/mem_alloc.h"
#include "core/memory/mem_heap.h"
#include "tests/support/arena_check.h"

// The arena never hands out its last free block whole: a request fits the
// only free block, of T bytes with its header, when it is below T - 64.
namespace {

constexpr uint32_t kKept = 64;

// Cuts the top off the only free block so that `total` bytes of it stay.
void* CutFreeBlockTo(uint32_t total) {
  MemHeap& heap = GetMemHeap();
  const uint32_t now = heap.LargestFree() + MemHeap::kHeaderBytes;
  // A filler takes a header and at least one alignment step.
  if (now < total + MemHeap::kHeaderBytes + heap.GetAlign()) return nullptr;
  void* filler = MemAllocBack(now - total - MemHeap::kHeaderBytes, "squeeze");
  EXPECT_NE(filler, nullptr);
  EXPECT_EQ(heap.LargestFree() + MemHeap::kHeaderBytes, total);
  return filler;
}

}  // namespace

ArenaSqueeze::ArenaSqueeze(uint32_t window) {
  MemHeap& heap = GetMemHeap();
  EXPECT_EQ(heap.FreeBytes(), heap.LargestFree() + MemHeap::kHeaderBytes) << "the arena has more than one free block";
  window_ = window / heap.GetAlign() * heap.GetAlign();
  filler_ = CutFreeBlockTo(window_ + kKept);
  window_ = heap.LargestFree() + MemHeap::kHeaderBytes - kKept;
}

ArenaSqueeze::~ArenaSqueeze() {
  Widen();
  MemFree(filler_);
}

void ArenaSqueeze::Narrow(uint32_t k) {
  Widen();
  narrow_ = CutFreeBlockTo(k + kKept);
}

void ArenaSqueeze::Widen() {
  MemFree(narrow_);
  narrow_ = nullptr;
}

namespace {

// Steps of the alignment land between any two allocations; below fine_from
// coarser steps do, as only the first allocation can fail there.
uint32_t NextK(uint32_t k, uint32_t fine_from, uint32_t window) {
  if (k >= window) return UINT32_MAX;
  const uint32_t next = k + (k + 1024 <= fine_from ? 1024 : GetMemHeap().GetAlign());
  return next < window ? next : window;
}

}  // namespace

uint32_t SweepArena(uint32_t fine_from, uint32_t limit, const std::function<bool()>& load) {
  MemHeap& heap = GetMemHeap();
  const uint32_t free_at_start = heap.FreeBytes();
  const uint32_t largest_at_start = heap.LargestFree();
  uint32_t first_success = UINT32_MAX;
  {
    ArenaSqueeze squeeze(limit);
    const uint32_t free_in_window = heap.FreeBytes();
    for (uint32_t k = 0; k != UINT32_MAX; k = NextK(k, fine_from, squeeze.Window())) {
      squeeze.Narrow(k);
      const uint32_t free_before = heap.FreeBytes();
      const uint32_t largest_before = heap.LargestFree();
      const bool ok = load();
      EXPECT_EQ(heap.FreeBytes(), free_before) << "blocks left behind with " << k << " bytes free";
      EXPECT_EQ(heap.LargestFree(), largest_before) << "with " << k << " bytes free";
      EXPECT_EQ(CheckArena(heap), "") << "with " << k << " bytes free";
      squeeze.Widen();
      EXPECT_EQ(heap.FreeBytes(), free_in_window);
      if (::testing::Test::HasFailure()) break;
      if (ok && first_success == UINT32_MAX) first_success = k;
    }
  }
  EXPECT_EQ(heap.FreeBytes(), free_at_start);
  EXPECT_EQ(heap.LargestFree(), largest_at_start);
  EXPECT_NE(first_success, UINT32_MAX) << "never loaded within " << limit << " bytes";
  return first_success;
}
