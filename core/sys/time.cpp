/*
 * Remembers one thread id for the main-thread test and wraps the platform's sleep and performance
 * counter.
 */
#include "core/sys/time.h"

#include <atomic>

#include "platform/os.h"

namespace {
std::atomic<uint32_t> g_main_thread{0};
}

void SetMainThread() { g_main_thread.store(platform::CurrentThreadId(), std::memory_order_relaxed); }

int IsMainThread() { return platform::CurrentThreadId() == g_main_thread.load(std::memory_order_relaxed) ? 1 : 0; }

void SleepMicro(uint32_t micro, int) { platform::SleepMs(micro / 1000); }

void SleepYield() { platform::SleepMs(0); }

uint64_t GetTimeMicro() {
  uint64_t count = 0;
  uint64_t frequency = 0;
  if (!platform::QueryPerfCounter(&count) || !platform::QueryPerfFrequency(&frequency) || frequency == 0) return 0;
  // Worked out in doubles, because multiplying the 64-bit count by a million first could overflow.
  return static_cast<uint64_t>(static_cast<double>(count) / static_cast<double>(frequency) * 1000.0 * 1000.0);
}
