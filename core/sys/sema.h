// Engine locks. Each is a plain record embedded by value in its owner; a
// zero-filled record is a valid lock that has not been created yet and is
// created on first use.
#pragma once

#include <cstdint>

#include "platform/os.h"

// The calling thread's id. Every lock operation needs it and the platform's
// look-up sits behind a call, so each thread keeps a copy after the first
// look-up (ids are never 0).
inline thread_local uint32_t t_sema_thread = 0;
uint32_t SemaThreadLookUp();
inline uint32_t SemaThread() {
  const uint32_t id = t_sema_thread;
  return __builtin_expect(id != 0, 1) ? id : SemaThreadLookUp();
}

// Named recursive lock with an owner thread. The name is not kept.
//
// Taking a free lock is one compare-and-swap of the state word from 1 to 2
// and releasing it one exchange back to 1, both inline; a thread that finds
// the lock held by another sleeps in the operating system on the state word
// until a release wakes it.
struct Sema {
  int32_t state;   // 0 not created, 1 free, n >= 2 held with n - 1 nested acquisitions
  uint32_t owner;  // holding thread id, 0 when free

  int Create(const char* name);
  // The time-outs and flags are accepted and ignored; callers pass -1, -1, 0.
  int Lock(int /*timeout*/ = -1, int /*timeout2*/ = -1, int /*flags*/ = 0) {
    const uint32_t me = SemaThread();
    int32_t seen = 1;
    if (__builtin_expect(__atomic_compare_exchange_n(&state, &seen, 2, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED),
                         1)) {
      __atomic_store_n(&owner, me, __ATOMIC_RELAXED);
      return 1;
    }
    // Nesting by the holder: only this thread writes its own id.
    if (seen >= 2 && __atomic_load_n(&owner, __ATOMIC_RELAXED) == me) {
      __atomic_store_n(&state, seen + 1, __ATOMIC_RELAXED);
      return 1;
    }
    return LockContended(me);
  }
  // 2 when the caller does not hold the lock (nothing changes), 1 after a release.
  int DoUnlock(int timeout);
  int Unlock(int timeout = -1) {
    const int32_t held = __atomic_load_n(&state, __ATOMIC_RELAXED);
    if (held > 2 && __atomic_load_n(&owner, __ATOMIC_RELAXED) == SemaThread()) {
      __atomic_store_n(&state, held - 1, __ATOMIC_RELAXED);
      return 1;
    }
    if (held == 2 && __atomic_load_n(&owner, __ATOMIC_RELAXED) == SemaThread()) {
      __atomic_store_n(&owner, 0, __ATOMIC_RELAXED);
      // Sequentially consistent, so that a thread about to sleep on the
      // word either sees the release or is seen as waiting by the wake-up.
      // An exchange rather than a store: a store with a full fence costs more.
      __atomic_exchange_n(&state, 1, __ATOMIC_SEQ_CST);
      WakeWaiter();
      return 1;
    }
    return DoUnlock(timeout == -1 ? 0 : timeout);
  }
  // Releases what the caller holds, waits for another holder, then tears down.
  int Delete();
  void Destroy();
  int IsHeldByMe() const;

  // The lock was not free at the first try: creates it, nests or waits.
  int LockContended(uint32_t me);
  // Wakes one thread sleeping on the state word, if any.
  void WakeWaiter();
};

// A lock with a static lifetime: torn down at program end when still created.
struct GlobalSema : Sema {
  constexpr GlobalSema() : Sema{} {}
  ~GlobalSema() { Destroy(); }
  GlobalSema(const GlobalSema&) = delete;
  GlobalSema& operator=(const GlobalSema&) = delete;
};

// Holds a Sema for a scope.
class SemaGuard {
public:
  explicit SemaGuard(Sema& sema) : sema_(sema) { sema_.Lock(); }
  ~SemaGuard() { sema_.Unlock(); }
  SemaGuard(const SemaGuard&) = delete;
  SemaGuard& operator=(const SemaGuard&) = delete;

private:
  Sema& sema_;
};

// A Sema with a signalled word that a waiter polls.
struct SemaEvent {
  Sema sema;
  int32_t signalled;

  int Create(const char* name);
  int Signal();
  // Time-out in microseconds, 0 = none. 0 on time-out, otherwise non-zero.
  uint32_t Wait(uint32_t timeout_micro);
};

// Readers never wait for each other; a writer waits for the readers to drain.
// The writer may take either side again on its thread, in any nesting. A
// thread that holds only a read lock must not ask for the write lock.
struct RwLock {
  uint32_t readers;
  Sema sema;
  uint32_t writer;  // thread id of the writer, 0xFFFFFFFF when none

  void Init(const char* name);
  void ReadLock();
  void ReadUnlock();
  void WriteLock();
  void WriteUnlock();
  void Destroy();
};
