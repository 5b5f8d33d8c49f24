// The arena against the C runtime's allocator on one realistic sequence:
// sizes 16 B to 64 KiB, short- and long-lived blocks, front and back
// allocations. The arena's benchmark also times malloc on the sequence in
// the same run and reports the ratio (above 1: faster than malloc).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <vector>

#include "core/memory/mem_alloc.h"

namespace {

struct Op {
  bool allocate;
  bool back;
  uint32_t size;
  uint32_t slot;
};

const std::vector<Op>& Sequence() {
  static const std::vector<Op> ops = [] {
    std::vector<Op> out;
    std::mt19937 rng(2024);
    std::vector<uint32_t> live;  // slots in use
    uint32_t next_slot = 0;
    std::vector<uint32_t> free_slots;
    for (int i = 0; i < 20000; ++i) {
      // Long-lived blocks pile up slowly; most blocks die young.
      const bool allocate = live.size() < 64 || rng() % 100 < 52;
      if (allocate) {
        uint32_t slot;
        if (!free_slots.empty()) {
          slot = free_slots.back();
          free_slots.pop_back();
        } else {
          slot = next_slot++;
        }
        const uint32_t size = (16u << (rng() % 13)) + rng() % 16;
        out.push_back({true, rng() % 4 == 0, size, slot});
        live.push_back(slot);
      } else {
        // Mostly the youngest blocks go first.
        const size_t back = rng() % 8 == 0 ? rng() % live.size() : live.size() - 1 - rng() % std::min<size_t>(4, live.size());
        out.push_back({false, false, 0, live[back]});
        free_slots.push_back(live[back]);
        live.erase(live.begin() + static_cast<long>(back));
      }
    }
    for (uint32_t slot : live) out.push_back({false, false, 0, slot});
    return out;
  }();
  return ops;
}

size_t SlotCount() {
  size_t n = 0;
  for (const Op& op : Sequence()) n = std::max<size_t>(n, op.slot + 1);
  return n;
}

void RunArena(std::vector<void*>& slots) {
  for (const Op& op : Sequence()) {
    if (op.allocate)
      slots[op.slot] = op.back ? MemAllocBack(op.size, "bench") : MemAlloc(op.size, "bench");
    else
      MemFree(slots[op.slot]);
  }
}

void RunMalloc(std::vector<void*>& slots) {
  for (const Op& op : Sequence()) {
    if (op.allocate) {
      slots[op.slot] = std::malloc(op.size);
      benchmark::DoNotOptimize(slots[op.slot]);
    } else {
      std::free(slots[op.slot]);
    }
  }
}

// Seconds for one pass of the sequence: the best mean of a few rounds.
template <typename Fn>
double BestSeconds(Fn&& fn) {
  using Clock = std::chrono::steady_clock;
  double best = 1e9;
  for (int round = 0; round < 7; ++round) {
    const auto start = Clock::now();
    for (int i = 0; i < 20; ++i) fn();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count() / 20);
  }
  return best;
}

void BM_ArenaMix(benchmark::State& state) {
  CoreSystemInit();
  std::vector<void*> slots(SlotCount());
  for (auto _ : state) RunArena(slots);
  const double arena = BestSeconds([&] { RunArena(slots); });
  const double malloc_seconds = BestSeconds([&] { RunMalloc(slots); });
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * Sequence().size()));
  state.counters["ns/op"] = arena / static_cast<double>(Sequence().size()) * 1e9;
  state.counters["malloc_ns/op"] = malloc_seconds / static_cast<double>(Sequence().size()) * 1e9;
  state.counters["vs_malloc"] = malloc_seconds / arena;
  CoreSystemExit();
}
BENCHMARK(BM_ArenaMix)->Unit(benchmark::kMicrosecond);

void BM_MallocMix(benchmark::State& state) {
  std::vector<void*> slots(SlotCount());
  for (auto _ : state) RunMalloc(slots);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * Sequence().size()));
}
BENCHMARK(BM_MallocMix)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
