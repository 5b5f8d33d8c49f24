#include "input/button_assign.h"

namespace {

bool IsLogicalButton(int32_t n) { return n >= 0 && n < kLogicalButtons; }

}  // namespace

void ButtonAssign::InitButtonAssign(void* owner_object) {
  owner = owner_object;
  for (int32_t i = 0; i < kLogicalButtons; ++i) assigned[i] = reverse[i] = i;
  assigned[12] = 0;
  assigned[13] = 3;
}

int32_t ButtonAssign::GetButtonAssign(int32_t button) const {
  return IsLogicalButton(button) ? assigned[button] : button;
}

int32_t ButtonAssign::GetButtonAssignReverse(int32_t value) const {
  return IsLogicalButton(value) ? reverse[value] : -1;
}

void ButtonAssign::SetWithReverse(int32_t button, int32_t value) {
  assigned[button] = value;
  if (IsLogicalButton(value)) reverse[value] = button;
}
