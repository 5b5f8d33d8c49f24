#include "shell/atode_revoke.h"

#include "shell/global.h"

void AtodeRevoke(int32_t kind, uintptr_t value) {
  CGLOBAL* global = GetGlobalObject();
  if (global == nullptr || kind <= 0) return;
  SemaGuard lock(global->atode_sema);
  for (int32_t slot = 0; slot < kAtodeSlots; ++slot) {
    for (int32_t e = 0; e < kAtodeEntries; ++e) {
      // Marked as run, not cleared: a cleared entry would end its slot's list.
      if (global->atode_kinds[slot][e] == static_cast<uint32_t>(kind) && global->atode_values[slot][e] == value)
        global->atode_kinds[slot][e] = kAtodeRun;
    }
  }
}
