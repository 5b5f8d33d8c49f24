// Engine locks. Each is a plain record embedded by value in its owner; a
// zero-filled record is a valid lock that has not been created yet and is
// created on first use.
#pragma once

#include <cstdint>

#include "platform/os.h"

// Named recursive lock with an owner thread. The name is not kept.
struct Sema {
  int32_t state;   // 0 not created, 1 free, n >= 2 held with n - 1 nested acquisitions
  uint32_t owner;  // holding thread id, 0 when free
  platform::CriticalSection section;

  int Create(const char* name);
  // The time-outs and flags are accepted and ignored; callers pass -1, -1, 0.
  int Lock(int timeout = -1, int timeout2 = -1, int flags = 0);
  // 2 when the caller does not hold the lock (nothing changes), 1 after a release.
  int DoUnlock(int timeout);
  int Unlock(int timeout = -1);
  // Releases what the caller holds, waits for another holder, then tears down.
  int Delete();
  void Destroy();
  int IsHeldByMe() const;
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
// A thread that holds a read lock must not ask for the write lock.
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
