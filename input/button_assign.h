// The console-button assignment: which logical button stands for each of the
// 14 logical buttons that menus, the camera and character control were
// written against, so that the player can swap face buttons.
#pragma once

#include <cstdint>

constexpr int32_t kLogicalButtons = 14;

struct ButtonAssign {
  int32_t assigned[kLogicalButtons];  // the value each logical button stands for
  int32_t reverse[kLogicalButtons];   // by value: the logical button last given it
  void* owner;

  // Every logical button 0..11 its own number, 12 gets 0 and 13 gets 3;
  // reverse is the identity.
  void InitButtonAssign(void* owner_object);
  // The value assigned to a logical button; a number outside 0..13 is
  // returned unchanged.
  int32_t GetButtonAssign(int32_t button) const;
  int32_t GetButtonAssignReverse(int32_t value) const;
  // Logical buttons 0..7 also note themselves as the value's reverse entry
  // (a value outside 0..13 leaves it alone); 12 and 13 do not.
  void SetButtonAssign0(int32_t value) { SetWithReverse(0, value); }
  void SetButtonAssign1(int32_t value) { SetWithReverse(1, value); }
  void SetButtonAssign2(int32_t value) { SetWithReverse(2, value); }
  void SetButtonAssign3(int32_t value) { SetWithReverse(3, value); }
  void SetButtonAssign4(int32_t value) { SetWithReverse(4, value); }
  void SetButtonAssign5(int32_t value) { SetWithReverse(5, value); }
  void SetButtonAssign6(int32_t value) { SetWithReverse(6, value); }
  void SetButtonAssign7(int32_t value) { SetWithReverse(7, value); }
  void SetButtonAssign12(int32_t value) { assigned[12] = value; }
  void SetButtonAssign13(int32_t value) { assigned[13] = value; }

private:
  void SetWithReverse(int32_t button, int32_t value);
};
