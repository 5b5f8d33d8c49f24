#include "shell/pad_button_map.h"

#include "input/button_assign.h"
#include "shell/system_data.h"

namespace {

// The logical button shown at each position; -1 for the positions that keep
// their own number.
constexpr int32_t kOrder[kPadButtonMapEntries] = {0, 3, 2, 1, 8, 10, 9, 11, 5, 4, 7, 6, -1, -1, -1, -1};

// The console buttons the settings assign, in the order they are applied: a
// value given twice keeps the later button in the reverse table.
using AssignSetter = void (*)(ButtonAssign*, int32_t);
struct StoredAssign {
  AssignSetter set;
  uint32_t byte;
};
constexpr StoredAssign kStoredAssigns[] = {
    {SetButtonAssign0, kSysButtonAssign + 0}, {SetButtonAssign3, kSysButtonAssign + 3},
    {SetButtonAssign2, kSysButtonAssign + 2}, {SetButtonAssign1, kSysButtonAssign + 1},
    {SetButtonAssign6, kSysButtonAssign + 6}, {SetButtonAssign7, kSysButtonAssign + 7},
    {SetButtonAssign5, kSysButtonAssign + 5}, {SetButtonAssign4, kSysButtonAssign + 4},
};

}  // namespace

void ApplyStoredButtonAssigns(ButtonAssign* assign) {
  const SystemData& settings = GetSystemData();
  for (const StoredAssign& a : kStoredAssigns) a.set(assign, settings.Byte(a.byte));
}

void StoreButtonAssign(ButtonAssign* assign, int32_t logical, int32_t value) {
  for (const StoredAssign& a : kStoredAssigns) {
    if (a.byte != kSysButtonAssign + static_cast<uint32_t>(logical)) continue;
    a.set(assign, value);
    GetSystemData().SetByte(a.byte, static_cast<uint8_t>(value));
    return;
  }
}

void BuildPadButtonMap(const ButtonAssign& assign, int32_t out[kPadButtonMapEntries]) {
  for (int32_t i = 0; i < kPadButtonMapEntries; ++i) {
    const int32_t e = kOrder[i];
    if (e < 0) {
      out[i] = i;
      continue;
    }
    const int32_t value = assign.assigned[e];  // e is a logical button 0..11
    int32_t found = e;
    for (int32_t j = 0; j < kPadButtonMapEntries; ++j) {
      if (kOrder[j] == value) {
        found = j;
        break;
      }
    }
    out[i] = found;
  }
}
