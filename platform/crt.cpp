#include "platform/crt.h"

#include <atomic>

namespace crt {

namespace {
// The runtime starts as if seeded with 1.
std::atomic<uint32_t> g_state{1};
}  // namespace

int rand() {
  uint32_t old = g_state.load(std::memory_order_relaxed);
  uint32_t next;
  do {
    next = old * 214013u + 2531011u;
  } while (!g_state.compare_exchange_weak(old, next, std::memory_order_relaxed));
  return static_cast<int>((next >> 16) & 0x7FFF);
}

void srand(uint32_t seed) { g_state.store(seed, std::memory_order_relaxed); }

}  // namespace crt
