/*
 * Turns logical button numbers into console pad bits, and held actions or stick positions into
 * -127..127 values and a zoom amount. The setters write the record they are given. The queries
 * fetch the record from the input host on every call and cache nothing, so a changed assignment
 * shows in the next query. When the host returns no record, numbers pass through unchanged.
 */
#include "input/button_assign.h"

#include <cmath>

#include "input/input_host.h"
#include "input/input_mgr.h"
#include "input/key_binding.h"

namespace {

const ButtonAssign* GameAssign() { return GetInputHost().GetButtonAssignRecord(); }

bool IsLogical(int32_t n) { return n >= 0 && n < kLogicalButtons; }

// Only the new value's reverse entry changes. After Assign(record, 0, 5), reverse[5] is 0, but
// reverse[0] is still 0 and assigned[5] still 5, so two buttons can share a value.
void Assign(ButtonAssign* record, int32_t logical, int32_t value) {
  record->assigned[logical] = value;
  // An out-of-range value is still stored in assigned, but would index past the reverse table
  // here.
  if (IsLogical(value)) record->reverse[value] = logical;
}

// The console pad's bits by value: confirm and cancel, the shoulders, then
// left, right, up and down.
constexpr uint32_t kConsolePadBits[] = {8, 4, 1, 2, 16, 32, 512, 256, 1024, 8192, 4096, 2048};

// Truncation also bounds the result: a fixed-button pad's stick can read 129/128 at full push, and
// 1.0078 * 127 = 127.99 still gives 127.
int32_t Truncate127(float axis) { return static_cast<int32_t>(axis * 127.0f); }

}  // namespace

void InitButtonAssign(ButtonAssign* record, void* owner) {
  for (int32_t n = 0; n < kLogicalButtons; ++n) record->assigned[n] = record->reverse[n] = n;
  // Set after the loop so that reverse[0] and reverse[3] keep naming buttons 0 and 3, whose values
  // 12 and 13 share.
  record->assigned[12] = 0;
  record->assigned[13] = 3;
  record->owner = owner;
}

void SetButtonAssign0(ButtonAssign* record, int32_t value) { Assign(record, 0, value); }
void SetButtonAssign1(ButtonAssign* record, int32_t value) { Assign(record, 1, value); }
void SetButtonAssign2(ButtonAssign* record, int32_t value) { Assign(record, 2, value); }
void SetButtonAssign3(ButtonAssign* record, int32_t value) { Assign(record, 3, value); }
void SetButtonAssign4(ButtonAssign* record, int32_t value) { Assign(record, 4, value); }
void SetButtonAssign5(ButtonAssign* record, int32_t value) { Assign(record, 5, value); }
void SetButtonAssign6(ButtonAssign* record, int32_t value) { Assign(record, 6, value); }
void SetButtonAssign7(ButtonAssign* record, int32_t value) { Assign(record, 7, value); }
void SetButtonAssign12(ButtonAssign* record, int32_t value) { record->assigned[12] = value; }
void SetButtonAssign13(ButtonAssign* record, int32_t value) { record->assigned[13] = value; }

int32_t GetButtonAssign(int32_t logical) {
  const ButtonAssign* record = GameAssign();
  return record != nullptr && IsLogical(logical) ? record->assigned[logical] : logical;
}

int32_t GetButtonAssignReverse(int32_t value) {
  const ButtonAssign* record = GameAssign();
  return record != nullptr && IsLogical(value) ? record->reverse[value] : -1;
}

uint32_t GetConsolePadBit(int32_t logical, int32_t use_assignment) {
  // Without a record, 12 and 13 come back as themselves, lie past the twelve table entries and
  // give 0.
  const int32_t value = use_assignment != 0 || logical == 12 || logical == 13 ? GetButtonAssign(logical) : logical;
  constexpr int32_t kValues = sizeof(kConsolePadBits) / sizeof(kConsolePadBits[0]);
  return value >= 0 && value < kValues ? kConsolePadBits[value] : 0;
}

int32_t GetDirAxisX() {
  if (IsActionHeld("Right", 0)) return 127;
  if (IsActionHeld("Left", 0)) return -127;
  return Truncate127(GetLeftStickX(0));
}

int32_t GetDirAxisY() {
  // Up is tested first, so it wins when both are held.
  if (IsActionHeld("Up", 0)) return -127;
  if (IsActionHeld("Down", 0)) return 127;
  return Truncate127(GetLeftStickY(0));
}

int32_t GetStickAxisX() { return Truncate127(GetLeftStickX(0)); }
int32_t GetStickAxisY() { return Truncate127(GetLeftStickY(0)); }

bool GetStickZoomInput(float* amount) {
  struct Stick {
    float x, y;
    uint32_t up, down, left, right;
  };
  const Stick sticks[] = {
      {GetRightStickX(0), GetRightStickY(0), kRStickUp, kRStickDown, kRStickLeft, kRStickRight},
      {GetLeftStickX(0), GetLeftStickY(0), kLStickUp, kLStickDown, kLStickLeft, kLStickRight},
  };
  // The right stick comes first; the left is looked at only when the right has no dominant
  // direction.
  for (const Stick& s : sticks) {
    const float ax = std::fabs(s.x), ay = std::fabs(s.y);
    uint32_t button = 0;
    float dominant = 0.0f;
    if (s.y < 0.0f && ay > ax) {
      button = s.up, dominant = ay;
    } else if (s.y > 0.0f && ay > ax) {
      button = s.down, dominant = ay;
    } else if (s.x < 0.0f && ax > ay) {
      button = s.left, dominant = ax;
    } else if (s.x > 0.0f && ax > ay) {
      button = s.right, dominant = ax;
    } else {
      continue;  // centred or exactly diagonal: the next stick decides
    }
    // The first direction that holds decides, bound or not.
    float value = 0.0f;
    // With the right stick at (0.2, -0.6), its up direction is looked up: bound to ZoomIn it gives
    // 0.6, to ZoomOut -0.6, and to neither it ends the search with amount unwritten.
    if (IsActionPadBoundTo("ZoomIn", kBindPad, button, 0)) {
      value = dominant;
    } else if (IsActionPadBoundTo("ZoomOut", kBindPad, button, 0)) {
      value = -dominant;
    } else {
      return false;
    }
    if (amount != nullptr) *amount = value;
    return true;
  }
  return false;
}
