// A character's displacement lock and the pending displacement it guards:
// code that pushes or pulls another character adds to that character's
// pending displacement under the lock, and the character's move takes it.
#pragma once

#include <cstdint>

#include "core/math/vector.h"

class CCharMgr;

// Held for the guard's lifetime: taken by compare-and-swap 0 -> 1 with a
// short sleep between tries, released by exchanging the word with
// max(word - 1, 0).
class DisplacementLock {
public:
  explicit DisplacementLock(uint32_t& word);
  ~DisplacementLock();
  DisplacementLock(const DisplacementLock&) = delete;
  DisplacementLock& operator=(const DisplacementLock&) = delete;

private:
  uint32_t& word_;
};

// Adds to a pending displacement under its lock word.
void AddDisplacementLocked(uint32_t& lockWord, Vec4& pending, const Vec4& add);

// Adds to the character's pending displacement under its lock.
void AddPendingDisplacement(CCharMgr* who, const Vec4& add);

// The character's pending displacement, cleared, under its lock.
Vec4 TakePendingDisplacement(CCharMgr* who);
