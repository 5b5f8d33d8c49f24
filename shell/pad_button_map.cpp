#include "shell/pad_button_map.h"

#include "input/button_assign.h"

namespace {

// The logical button shown at each position; -1 for the positions that keep
// their own number.
constexpr int32_t kOrder[kPadButtonMapEntries] = {0, 3, 2, 1, 8, 10, 9, 11, 5, 4, 7, 6, -1, -1, -1, -1};

}  // namespace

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
