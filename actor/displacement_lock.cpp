/*
 * Sums pushes from several callers into one vector per character and hands the total over once,
 * with a sleeping spin lock on a plain word between them. Adding and taking each hold a guard for
 * their whole body. The lock is not re-entrant: a thread that takes it twice waits forever.
 */
#include "actor/displacement_lock.h"

#include <atomic>

#include "actor/char_mgr.h"
#include "core/sys/time.h"

namespace {

constexpr uint32_t kLockSleepMicro = 100;

}  // namespace

DisplacementLock::DisplacementLock(uint32_t& word) : word_(word) {
  std::atomic_ref<uint32_t> lock(word_);
  for (;;) {
    while (lock.load(std::memory_order_acquire) == 1) SleepMicro(kLockSleepMicro, 0);
    uint32_t expected = 0;
    if (lock.compare_exchange_strong(expected, 1, std::memory_order_acquire)) return;
    SleepMicro(kLockSleepMicro, 0);
  }
}

DisplacementLock::~DisplacementLock() {
  std::atomic_ref<uint32_t> lock(word_);
  uint32_t seen = lock.load(std::memory_order_relaxed);
  // A failed exchange reloads seen, so the new value is worked out afresh: 1 becomes 0, and 0
  // stays 0 instead of wrapping.
  while (!lock.compare_exchange_weak(seen, seen > 0 ? seen - 1 : 0, std::memory_order_release)) {
  }
}

void AddDisplacementLocked(uint32_t& lockWord, Vec4& pending, const Vec4& add) {
  const DisplacementLock hold(lockWord);
  pending = Vec4{pending.x + add.x, pending.y + add.y, pending.z + add.z, pending.w};
}

void AddPendingDisplacement(CCharMgr* who, const Vec4& add) {
  AddDisplacementLocked(who->motion.displacementLock, who->motion.pendingDisplacement, add);
}

Vec4 TakePendingDisplacement(CCharMgr* who) {
  const DisplacementLock hold(who->motion.displacementLock);
  const Vec4 taken{who->motion.pendingDisplacement.x, who->motion.pendingDisplacement.y,
                   who->motion.pendingDisplacement.z, 0.0f};
  // Cleared under the same hold as the read, or a push added in between would be lost.
  who->motion.pendingDisplacement = Vec4{};
  return taken;
}
