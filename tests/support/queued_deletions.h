// The deferred deletions of an object waiting in the frame slots.
#pragma once

#include <cstdint>

#include "game/scene/game.h"
#include "shell/global.h"

// Entries of kind 10 naming the object in the frame slots, run three frames
// after they were queued.
inline int QueuedDeletions(const CArrangeBase* object) {
  const CGLOBAL* global = GetGlobalObject();
  int n = 0;
  for (int32_t s = 0; s < kAtodeFrameSlots; ++s)
    for (int32_t e = 0; e < kAtodeEntries; ++e)
      n += global->atode_kinds[s][e] == kAtodeDeleteObject &&
           global->atode_values[s][e] == reinterpret_cast<uintptr_t>(object);
  return n;
}
