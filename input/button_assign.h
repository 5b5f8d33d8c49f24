// Console-pad emulation: menus, the camera and character control read fixed
// console pad bits through a button-assignment table that lets the player
// swap the face buttons, and direction and stick values from -127 to 127.
#pragma once

#include <cstdint>

constexpr int32_t kLogicalButtons = 14;

struct ButtonAssign {
  int32_t assigned[kLogicalButtons];  // the value of each logical button: a logical button whose pad bit it takes
  int32_t reverse[kLogicalButtons];   // by value: the logical button last assigned it
  void* owner;
};

// Every logical button 0..11 takes its own value, 12 takes 0 and 13 takes 3;
// the reverse table is the identity.
void InitButtonAssign(ButtonAssign* record, void* owner);
// Assign a value to logical button 0..7 and record the button as the value's
// owner in the reverse table (a value outside 0..13 leaves that alone).
void SetButtonAssign0(ButtonAssign* record, int32_t value);
void SetButtonAssign1(ButtonAssign* record, int32_t value);
void SetButtonAssign2(ButtonAssign* record, int32_t value);
void SetButtonAssign3(ButtonAssign* record, int32_t value);
void SetButtonAssign4(ButtonAssign* record, int32_t value);
void SetButtonAssign5(ButtonAssign* record, int32_t value);
void SetButtonAssign6(ButtonAssign* record, int32_t value);
void SetButtonAssign7(ButtonAssign* record, int32_t value);
// Logical buttons 12 and 13 (cancel and confirm) leave the reverse table.
void SetButtonAssign12(ButtonAssign* record, int32_t value);
void SetButtonAssign13(ButtonAssign* record, int32_t value);

// The queries below read the game object's assignment. Without a game
// object every logical button stands for itself and no value has an owner.
// The value of a logical button; a number outside 0..13 comes back as it is.
int32_t GetButtonAssign(int32_t logical);
// The logical button last assigned the value, -1 for a value outside 0..13.
int32_t GetButtonAssignReverse(int32_t value);
// The console pad bit of a logical button: of its assigned value when asked
// to use the assignment (and always for 12 and 13), else of its own number.
// Values outside 0..11 have no bit.
uint32_t GetConsolePadBit(int32_t logical, int32_t use_assignment);

// "Right" / "Left" held (right first), else the left stick; up is negative.
int32_t GetDirAxisX();
int32_t GetDirAxisY();
int32_t GetStickAxisX();
int32_t GetStickAxisY();
// True with a zoom amount (positive in, negative out) while a stick leans in
// a direction that a pad binding of "ZoomIn" or "ZoomOut" names.
bool GetStickZoomInput(float* amount);
