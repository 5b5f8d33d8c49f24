/*
 * Keeps the action bindings of the input device and answers questions about them. Edits and
 * lookups go from a device index to one of its two maps, and from there to the entry of the
 * action; a missing device or a null action ends that path with no change or a false answer. State
 * queries go one step further: each slot of the entry is turned into the button record it points
 * at, and a small test function looks at one field of it. Presses are not stored here, so the
 * answers follow whatever was last written to those records.
 */
#include "input/key_binding.h"

#include <string_view>

#include "input/input_mgr.h"
#include "input/input_host.h"

namespace {

bool IsSlot(int32_t slot) { return slot >= 0 && slot < kBindingSlots; }

// The map lives inside the device, so the pointer is for immediate use and must not be kept past
// DestroyInput.
KeyBindingMap* KeyMap(int32_t device) {
  InputDevice* d = GetInputDevice(device);
  return d != nullptr ? &d->keyBindings : nullptr;
}

KeyBindingMap* PadMap(int32_t device) {
  InputDevice* d = GetInputDevice(device);
  return d != nullptr ? &d->padBindings : nullptr;
}

KeyBinding* Find(KeyBindingMap* map, const char* action) {
  if (map == nullptr || action == nullptr) return nullptr;
  const auto it = map->find(std::string_view(action));
  return it != map->end() ? &it->second : nullptr;
}

// The slot is checked before operator[] runs, because operator[] would create an entry for a call
// that must change nothing. A new entry is value-initialised, so its other slots start as kind 0,
// code 0. The code itself is stored unchecked.
void Set(KeyBindingMap* map, const char* action, int32_t slot, BindingKind kind, uint32_t code) {
  if (map == nullptr || action == nullptr || !IsSlot(slot)) return;
  KeyBinding& binding = (*map)[action];
  binding.kinds[slot] = kind;
  binding.codes[slot] = code;
}

// Uses Find rather than operator[], so clearing an unknown action adds no entry.
void Clear(KeyBindingMap* map, const char* action, int32_t slot) {
  KeyBinding* binding = Find(map, action);
  if (binding == nullptr || !IsSlot(slot)) return;
  binding->kinds[slot] = kBindNone;
  binding->codes[slot] = 0;
}

}  // namespace

void SetKeyBinding(const char* action, int32_t slot, uint32_t key_code, int32_t device) {
  Set(KeyMap(device), action, slot, kBindKey, key_code);
}

void SetMouseBinding(const char* action, int32_t slot, uint32_t mouse_code, int32_t device) {
  Set(KeyMap(device), action, slot, kBindMouse, mouse_code);
}

void SetPadBinding(const char* action, int32_t slot, uint32_t pad_button, int32_t device) {
  Set(PadMap(device), action, slot, kBindPad, pad_button);
}

void ClearKeyBinding(const char* action, int32_t slot, int32_t device) { Clear(KeyMap(device), action, slot); }

void ClearPadBinding(const char* action, int32_t slot, int32_t device) { Clear(PadMap(device), action, slot); }

// Afterwards GetKeyBinding returns false for an action, not true with an empty slot.
// ExportKeyBindings depends on the difference: it leaves the stored key bytes of an action without
// an entry alone, but writes zeros for an empty slot.
void ClearKeyBindings(int32_t device) {
  if (KeyBindingMap* map = KeyMap(device)) map->clear();
}

void ClearPadBindings(int32_t device) {
  if (KeyBindingMap* map = PadMap(device)) map->clear();
}

// An empty slot still counts as found, with kind 0, so callers must look at the kind. On false
// neither output is written.
bool GetKeyBinding(const char* action, int32_t slot, uint8_t* kind, uint32_t* code, int32_t device) {
  const KeyBinding* binding = Find(KeyMap(device), action);
  if (binding == nullptr || !IsSlot(slot)) return false;
  if (kind != nullptr) *kind = binding->kinds[slot];
  if (code != nullptr) *code = binding->codes[slot];
  return true;
}

bool GetMouseBinding(const char* action, int32_t slot, uint32_t* mouse_code, int32_t device) {
  const KeyBinding* binding = Find(KeyMap(device), action);
  // Keys and mouse buttons share this map and their code ranges overlap, so the kind has to match:
  // key code 3 is not mouse code 3.
  if (binding == nullptr || !IsSlot(slot) || binding->kinds[slot] != kBindMouse) return false;
  if (mouse_code != nullptr) *mouse_code = binding->codes[slot];
  return true;
}

bool GetPadBinding(const char* action, int32_t slot, uint32_t* pad_button, int32_t device) {
  const KeyBinding* binding = Find(PadMap(device), action);
  if (binding == nullptr || !IsSlot(slot) || binding->kinds[slot] != kBindPad) return false;
  if (pad_button != nullptr) *pad_button = binding->codes[slot];
  return true;
}

namespace {

// Kind and code must match in the same slot. Asking for kind 0 with code 0 finds a cleared slot.
bool BoundTo(const KeyBinding* binding, uint8_t kind, uint32_t code) {
  if (binding == nullptr) return false;
  for (int32_t s = 0; s < kBindingSlots; ++s) {
    if (binding->kinds[s] == kind && binding->codes[s] == code) return true;
  }
  return false;
}

// The record a slot reads, or null for an empty slot, a slot of another map's
// kind, or a code outside the records.
const ButtonState* SlotRecord(const KeyBinding& binding, int32_t slot) {
  switch (binding.kinds[slot]) {
    case kBindKey: return KeyRecord(binding.codes[slot]);
    case kBindMouse: return MouseRecord(binding.codes[slot]);
    case kBindPad: return PadRecord(binding.codes[slot]);
    default: return nullptr;
  }
}

using RecordTest = bool (*)(const ButtonState&);

// Stops at the first slot that passes. Slots without a record are stepped over, so an empty slot 0
// does not hide slot 1, and an action with no usable slot fails every test, Up included.
bool AnySlot(const KeyBinding* binding, RecordTest test) {
  if (binding == nullptr) return false;
  for (int32_t s = 0; s < kBindingSlots; ++s) {
    const ButtonState* r = SlotRecord(*binding, s);
    if (r != nullptr && test(*r)) return true;
  }
  return false;
}

bool AnyKeySlot(const char* action, int32_t device, RecordTest test) {
  return AnySlot(Find(KeyMap(device), action), test);
}

bool AnyPadSlot(const char* action, int32_t device, RecordTest test) {
  return AnySlot(Find(PadMap(device), action), test);
}

bool AnyInputSlot(const char* action, int32_t device, RecordTest test) {
  return AnyKeySlot(action, device, test) || AnyPadSlot(action, device, test);
}

bool Trigger(const ButtonState& r) { return r.trigger != 0; }
bool Repeat(const ButtonState& r) { return r.repeat != 0; }
bool Held(const ButtonState& r) { return r.held != 0; }
// Reads the hold time, not the held byte that LatchInputStates and ClearInputEdges clear. Exactly
// 0.5 is not yet long.
bool LongHeld(const ButtonState& r) { return r.holdTime > 0.5f; }
bool Rapid(const ButtonState& r) { return r.rapid != 0; }
bool Up(const ButtonState& r) { return r.up != 0; }

// The axis from the negative and positive actions, in the order the
// settings choose, else the stick; a quarter while walking.
int32_t MoveAxis(int32_t prefer_pad, const char* negative, const char* positive, float stick) {
  int32_t value = 0;
  bool decided = false;
  // When this test fails, the pad's bound buttons are not asked for the direction; the keys
  // decide, and after them the stick.
  if (prefer_pad != 0 || GetInputHost().GetSettingByte(kSettingKeyboardPriority) == 0) {
    // The negative action is asked first, so it wins when both are held: Left together with Right
    // gives -127, not 0.
    if (IsActionPadHeld(negative, 0)) {
      value = -127;
      decided = true;
    } else if (IsActionPadHeld(positive, 0)) {
      value = 127;
      decided = true;
    }
  }
  if (!decided) {
    if (IsActionKeyHeld(negative, 0)) {
      value = -127;
    } else if (IsActionKeyHeld(positive, 0)) {
      value = 127;
    } else {
      // The cast drops the fraction: a stick at 0.5 gives 63.5 and so 63. A held binding found
      // above overrides the stick completely.
      value = static_cast<int32_t>(stick * 127.0f);
    }
  }
  // Applied last, so it slows buttons, keys and stick alike: 127 becomes 31.75 and so 31, and 63
  // becomes 15.
  if (IsActionHeld("Walk", 0)) value = static_cast<int32_t>(static_cast<float>(value) * 0.25f);
  return value;
}

}  // namespace

bool IsActionBoundTo(const char* action, uint8_t kind, uint32_t code, int32_t device) {
  return BoundTo(Find(KeyMap(device), action), kind, code);
}

bool IsActionPadBoundTo(const char* action, uint8_t kind, uint32_t code, int32_t device) {
  return BoundTo(Find(PadMap(device), action), kind, code);
}

bool IsActionTrigger(const char* action, int32_t device) { return AnyInputSlot(action, device, Trigger); }
bool IsActionRepeat(const char* action, int32_t device) { return AnyInputSlot(action, device, Repeat); }
bool IsActionHeld(const char* action, int32_t device) { return AnyInputSlot(action, device, Held); }
bool IsActionLongHeld(const char* action, int32_t device) { return AnyInputSlot(action, device, LongHeld); }
bool IsActionRapid(const char* action, int32_t device) { return AnyInputSlot(action, device, Rapid); }
bool IsActionKeyTrigger(const char* action, int32_t device) { return AnyKeySlot(action, device, Trigger); }
bool IsActionKeyHeld(const char* action, int32_t device) { return AnyKeySlot(action, device, Held); }
bool IsActionPadHeld(const char* action, int32_t device) { return AnyPadSlot(action, device, Held); }

bool IsActionPadUp(const char* action, int32_t device) {
  const InputDevice* d = GetInputDevice(device);
  // One released key or mouse slot is enough, even while another slot of the action is down. An
  // action with no such slot ends here as false, whatever the pad does.
  if (d == nullptr || !AnyKeySlot(action, device, Up)) return false;
  return d->kind == kNoPad || AnyPadSlot(action, device, Up);
}

// Writes into the shared records, so other actions bound to the same button see the press too: by
// default Enter and Attack both sit on kSouthFace. Hold time and rapid fire are not touched, so
// IsActionLongHeld and IsActionRapid do not react.
void InjectActionPress(const char* action, int32_t device) {
  const KeyBinding* binding = Find(PadMap(device), action);
  if (binding == nullptr) return;
  for (int32_t s = 0; s < kBindingSlots; ++s) {
    if (binding->kinds[s] != kBindPad) continue;
    if (ButtonState* r = PadRecord(binding->codes[s])) r->trigger = r->repeat = r->held = 1;
  }
}

int32_t GetMoveAxisX(int32_t prefer_pad) { return MoveAxis(prefer_pad, "Left", "Right", GetLeftStickX(0)); }

// "Up" is passed as the negative action because the stick also counts up as negative; swapped
// names would make buttons and stick pull in opposite directions.
int32_t GetMoveAxisY(int32_t prefer_pad) { return MoveAxis(prefer_pad, "Up", "Down", GetLeftStickY(0)); }
