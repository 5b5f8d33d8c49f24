#include "platform/os.h"

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/backend.h"

// The leak checker comes with AddressSanitizer: GCC says so through
// __SANITIZE_ADDRESS__, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define KESTROVA_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTROVA_LEAK_CHECK 1
#endif
#endif
#if defined(KESTROVA_LEAK_CHECK)
#include <sanitizer/lsan_interface.h>
#endif

namespace platform {

static_assert(sizeof(pthread_mutex_t) <= 64, "CriticalSection storage too small");
static_assert(alignof(pthread_mutex_t) <= 16, "CriticalSection storage misaligned");

// ---- threads ---------------------------------------------------------------

uint32_t CurrentThreadId() {
  thread_local uint32_t id = static_cast<uint32_t>(syscall(SYS_gettid));
  return id;
}

namespace {

std::atomic<bool> g_manual_clock{false};
std::atomic<uint64_t> g_manual_micro{0};

uint64_t MonotonicNanos() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

}  // namespace

void YieldThread() { sched_yield(); }

void SleepMs(uint32_t ms) {
  if (g_manual_clock.load(std::memory_order_relaxed)) {
    g_manual_micro.fetch_add(uint64_t{ms} * 1000, std::memory_order_relaxed);
    sched_yield();
    return;
  }
  if (ms == 0) {
    sched_yield();
    return;
  }
  timespec req{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&req, &req) != 0) {
  }
}

// ---- clocks ----------------------------------------------------------------

bool QueryPerfCounter(uint64_t* count) {
  // The real counter runs in nanoseconds. Manual time is kept in whole
  // microseconds and read in half microseconds, at the middle of the
  // current one: the microsecond clock's floating-point conversion then
  // truncates to exactly the manual time, where a reading at the start of
  // the microsecond would often come out one short.
  *count = g_manual_clock.load(std::memory_order_relaxed) ? g_manual_micro.load(std::memory_order_relaxed) * 2 + 1
                                                          : MonotonicNanos();
  return true;
}

bool QueryPerfFrequency(uint64_t* frequency) {
  *frequency = g_manual_clock.load(std::memory_order_relaxed) ? 2000000ull : 1000000000ull;
  return true;
}

uint32_t TickMs() {
  if (g_manual_clock.load(std::memory_order_relaxed))
    return static_cast<uint32_t>(g_manual_micro.load(std::memory_order_relaxed) / 1000);
  return static_cast<uint32_t>(MonotonicNanos() / 1000000ull);
}

void UseManualClock(bool on, uint64_t start_micro) {
  g_manual_micro.store(start_micro, std::memory_order_relaxed);
  g_manual_clock.store(on, std::memory_order_relaxed);
}

void AdvanceManualClock(uint64_t micro) { g_manual_micro.fetch_add(micro, std::memory_order_relaxed); }

void YieldUntil(uint64_t target_micro) {
  if (g_manual_clock.load(std::memory_order_relaxed)) {
    uint64_t now = g_manual_micro.load(std::memory_order_relaxed);
    while (now < target_micro &&
           !g_manual_micro.compare_exchange_weak(now, target_micro, std::memory_order_relaxed)) {
    }
  }
  sched_yield();
}

bool IsManualClock() { return g_manual_clock.load(std::memory_order_relaxed); }

uint64_t RealMicro() { return MonotonicNanos() / 1000; }

// ---- locks -----------------------------------------------------------------

void CriticalSection::Init() {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(new (storage_) pthread_mutex_t, &attr);
  pthread_mutexattr_destroy(&attr);
}

void CriticalSection::Destroy() { pthread_mutex_destroy(reinterpret_cast<pthread_mutex_t*>(storage_)); }

void CriticalSection::Enter() { pthread_mutex_lock(reinterpret_cast<pthread_mutex_t*>(storage_)); }

void CriticalSection::Leave() { pthread_mutex_unlock(reinterpret_cast<pthread_mutex_t*>(storage_)); }

bool CriticalSection::TryEnter() { return pthread_mutex_trylock(reinterpret_cast<pthread_mutex_t*>(storage_)) == 0; }

// ---- user-facing messages ----------------------------------------------------

namespace {

std::atomic<MessageBoxHandler> g_box_handler{nullptr};
std::atomic<void*> g_box_user{nullptr};

}  // namespace

void ShowMessageBox(const char* title, const char* text, MessageIcon icon) {
  if (MessageBoxHandler handler = g_box_handler.load()) {
    handler(title ? title : "", text ? text : "", icon, g_box_user.load());
    return;
  }
  std::fprintf(stderr, "[%s] %s\n", title ? title : "", text ? text : "");
}

void SetMessageBoxHandler(MessageBoxHandler handler, void* user) {
  g_box_user.store(user);
  g_box_handler.store(handler);
}

void FatalError(const char* text) {
  std::fprintf(stderr, "fatal: %s\n", text ? text : "");
  std::fflush(stderr);
  std::abort();
}

void WriteStdout(const char* text, size_t length) {
  std::fwrite(text, 1, length, stdout);
  std::fflush(stdout);
}

void WriteStderr(const char* text, size_t length) { std::fwrite(text, 1, length, stderr); }

uint64_t RandomSeed() {
  constexpr uint64_t kHeadlessSeed = 0x5DEECE66D2F1A3B7ull;
  if (std::strcmp(BackendName("random"), "headless") == 0) return kHeadlessSeed;
  uint64_t seed = 0;
  size_t got = 0;
  while (got < sizeof(seed)) {
    const ssize_t n = getrandom(reinterpret_cast<unsigned char*>(&seed) + got, sizeof(seed) - got, 0);
    if (n > 0) {
      got += static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      break;
    }
  }
  if (got == sizeof(seed)) return seed;
  // Without the random source the clock and the process still differ from
  // run to run.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return (static_cast<uint64_t>(now.tv_sec) << 30) ^ static_cast<uint64_t>(now.tv_nsec) ^
         (static_cast<uint64_t>(getpid()) << 48);
}

// ---- memory ----------------------------------------------------------------

namespace {

#if defined(KESTROVA_LEAK_CHECK)
void RegisterLeakRoot(void* base, size_t bytes) { __lsan_register_root_region(base, bytes); }
void UnregisterLeakRoot(void* base, size_t bytes) { __lsan_unregister_root_region(base, bytes); }
#else
void RegisterLeakRoot(void*, size_t) {}
void UnregisterLeakRoot(void*, size_t) {}
#endif

}  // namespace

void* ReservePages(size_t bytes) {
  if (bytes == 0) return nullptr;
  void* base = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (base == MAP_FAILED) return nullptr;
  // Backed by large pages where the system allows it: a first touch of a
  // small page costs a fault of several microseconds, which the frame loop
  // paid for every new page its command and payload rings reached during
  // its first thousand frames. Where large pages are off this changes
  // nothing; the pages are zero either way.
  madvise(base, bytes, MADV_HUGEPAGE);
  // Heap blocks may be reachable only through pointers kept in these pages.
  RegisterLeakRoot(base, bytes);
  return base;
}

void ReleasePages(void* base, size_t bytes) {
  if (base == nullptr || bytes == 0) return;
  UnregisterLeakRoot(base, bytes);
  munmap(base, bytes);
}

}  // namespace platform
