#include "core/sys/sema.h"

#include <atomic>
#include <cstring>

#include "core/sys/time.h"

namespace {

std::atomic_ref<int32_t> StateOf(Sema& s) { return std::atomic_ref<int32_t>(s.state); }
std::atomic_ref<uint32_t> OwnerOf(Sema& s) { return std::atomic_ref<uint32_t>(s.owner); }

// Threads asleep on a lock's state word, over every lock: a release wakes
// no one, without a call into the waiting machinery, while there are none.
std::atomic<int32_t> g_sleepers{0};

// Creation only marks the record usable: racing first uses both see 1.
void EnsureCreated(Sema& s) {
  int32_t zero = 0;
  StateOf(s).compare_exchange_strong(zero, 1, std::memory_order_acq_rel, std::memory_order_acquire);
}

}  // namespace

int Sema::Create(const char* /*name*/) {
  std::memset(static_cast<void*>(this), 0, sizeof(*this));
  StateOf(*this).store(1, std::memory_order_release);
  return 1;
}

uint32_t SemaThreadLookUp() { return t_sema_thread = platform::CurrentThreadId(); }

int Sema::LockContended(uint32_t me) {
  auto state = StateOf(*this);
  int32_t seen = state.load(std::memory_order_acquire);
  for (;;) {
    if (seen <= 0) {
      EnsureCreated(*this);
      seen = state.load(std::memory_order_acquire);
      continue;
    }
    // Only this thread ever writes its own id into the owner word, and it
    // clears it before releasing: a match means this thread holds the lock.
    if (seen >= 2 && OwnerOf(*this).load(std::memory_order_relaxed) == me) {
      state.store(seen + 1, std::memory_order_relaxed);
      return 1;
    }
    if (seen == 1) {
      if (state.compare_exchange_weak(seen, 2, std::memory_order_acquire, std::memory_order_acquire)) {
        OwnerOf(*this).store(me, std::memory_order_relaxed);
        return 1;
      }
      continue;
    }
    // Held by another thread: sleep until the word changes. Nesting by the
    // holder changes it without a wake-up; its last release wakes a sleeper.
    // Counted as a sleeper before the word is looked at again: a release
    // either comes after that look, or sees the count and wakes.
    g_sleepers.fetch_add(1, std::memory_order_seq_cst);
    if (state.load(std::memory_order_seq_cst) == seen) state.wait(seen, std::memory_order_acquire);
    g_sleepers.fetch_sub(1, std::memory_order_seq_cst);
    seen = state.load(std::memory_order_acquire);
  }
}

void Sema::WakeWaiter() {
  if (g_sleepers.load(std::memory_order_seq_cst) != 0) StateOf(*this).notify_one();
}

int Sema::DoUnlock(int) {
  auto state = StateOf(*this);
  const int32_t held = state.load(std::memory_order_relaxed);
  if (held <= 1) {
    EnsureCreated(*this);
    return 2;
  }
  if (OwnerOf(*this).load(std::memory_order_relaxed) != SemaThread()) return 2;
  if (held > 2) {
    state.store(held - 1, std::memory_order_relaxed);
    return 1;
  }
  OwnerOf(*this).store(0, std::memory_order_relaxed);
  state.exchange(1, std::memory_order_seq_cst);
  WakeWaiter();
  return 1;
}

int Sema::Delete() {
  auto state = StateOf(*this);
  if (state.load(std::memory_order_acquire) == 0) return 0;
  const uint32_t me = SemaThread();
  while (state.load(std::memory_order_acquire) > 1) {
    if (OwnerOf(*this).load(std::memory_order_relaxed) == me)
      DoUnlock(0);
    else
      platform::YieldThread();
  }
  state.store(0, std::memory_order_release);
  return 1;
}

void Sema::Destroy() {
  if (StateOf(*this).load(std::memory_order_acquire) != 0) Delete();
}

int Sema::IsHeldByMe() const {
  auto& self = const_cast<Sema&>(*this);
  return StateOf(self).load(std::memory_order_relaxed) >= 2 &&
                 OwnerOf(self).load(std::memory_order_relaxed) == SemaThread()
             ? 1
             : 0;
}

// ---- SemaEvent -------------------------------------------------------------

int SemaEvent::Create(const char* name) {
  std::memset(static_cast<void*>(this), 0, sizeof(*this));
  sema.Create(name);
  return 0;
}

int SemaEvent::Signal() {
  sema.Lock();
  std::atomic_ref<int32_t>(signalled).store(1, std::memory_order_release);
  return sema.Unlock();
}

uint32_t SemaEvent::Wait(uint32_t timeout_micro) {
  auto flag = std::atomic_ref<int32_t>(signalled);
  sema.Lock();
  flag.store(0, std::memory_order_relaxed);  // a signal given before the wait does not count
  const uint32_t start = platform::TickMs();
  while (flag.load(std::memory_order_acquire) == 0) {
    sema.Unlock();
    SleepYield();
    if (timeout_micro != 0 && (platform::TickMs() - start) * 1000u >= timeout_micro) return 0;
    sema.Lock();
  }
  sema.Unlock();
  // The remaining time; kept non-zero so that a signalled wait never reads as a time-out.
  const uint32_t left = start * 1000u - platform::TickMs() * 1000u + timeout_micro;
  if (left <= 1) return 1;
  const uint32_t again = start * 1000u - platform::TickMs() * 1000u + timeout_micro;
  return again != 0 ? again : 1;
}

// ---- RwLock ----------------------------------------------------------------

namespace {
constexpr uint32_t kNoWriter = 0xFFFFFFFFu;
}

void RwLock::Init(const char* name) {
  std::atomic_ref<uint32_t>(readers).store(0, std::memory_order_relaxed);
  std::atomic_ref<uint32_t>(writer).store(kNoWriter, std::memory_order_relaxed);
  sema.Create(name ? name : "rwlock");
}

void RwLock::ReadLock() {
  sema.Lock();
  // The writer may take the read side too; its mark must outlast the read.
  auto who = std::atomic_ref<uint32_t>(writer);
  const uint32_t before = who.load(std::memory_order_relaxed);
  who.store(SemaThread(), std::memory_order_relaxed);
  std::atomic_ref<uint32_t>(readers).fetch_add(1, std::memory_order_acq_rel);
  who.store(before, std::memory_order_relaxed);
  sema.Unlock();
}

void RwLock::ReadUnlock() { std::atomic_ref<uint32_t>(readers).fetch_sub(1, std::memory_order_acq_rel); }

void RwLock::WriteLock() {
  auto count = std::atomic_ref<uint32_t>(readers);
  auto who = std::atomic_ref<uint32_t>(writer);
  const uint32_t me = SemaThread();
  // Readers give the lock back as soon as they have counted themselves, so
  // a thread still holding it is the writer: it nests, whatever reads it
  // has open itself.
  if (sema.IsHeldByMe() != 0) {
    sema.Lock();
    return;
  }
  for (;;) {
    while (count.load(std::memory_order_acquire) != 0 && who.load(std::memory_order_relaxed) != me) SleepMicro(100, 0);
    sema.Lock();
    who.store(me, std::memory_order_relaxed);
    if (count.load(std::memory_order_acquire) == 0) return;
    who.store(kNoWriter, std::memory_order_relaxed);
    sema.Unlock();
    SleepMicro(100, 0);
  }
}

void RwLock::WriteUnlock() {
  // Only the outermost release ends the writer's hold.
  if (std::atomic_ref<int32_t>(sema.state).load(std::memory_order_relaxed) == 2)
    std::atomic_ref<uint32_t>(writer).store(kNoWriter, std::memory_order_relaxed);
  sema.Unlock();
}

void RwLock::Destroy() { sema.Delete(); }
