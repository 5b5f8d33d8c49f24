// Logical actions and their bindings: every action name maps to three slots,
// each a keyboard key, a mouse button or a pad button. Keyboard and mouse
// slots live in one map, pad slots in another, both on input device 0.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

constexpr int32_t kBindingSlots = 3;

enum BindingKind : uint8_t { kBindNone = 0, kBindKey = 1, kBindMouse = 2, kBindPad = 3 };

struct KeyBinding {
  uint8_t kinds[kBindingSlots];   // BindingKind of each slot
  uint32_t codes[kBindingSlots];  // key code, mouse code 0..10 or pad button 0..59
};

// Ordered by name, compared byte by byte; looked up without building a string.
using KeyBindingMap = std::map<std::string, KeyBinding, std::less<>>;

// Edits. The device index must be 0 and the slot 0..2; anything else, or a
// missing input manager, changes nothing. Setting creates the action's entry
// when missing; clearing empties the slot and keeps the entry.
void SetKeyBinding(const char* action, int32_t slot, uint32_t key_code, int32_t device);
void SetMouseBinding(const char* action, int32_t slot, uint32_t mouse_code, int32_t device);
void SetPadBinding(const char* action, int32_t slot, uint32_t pad_button, int32_t device);
void ClearKeyBinding(const char* action, int32_t slot, int32_t device);
void ClearPadBinding(const char* action, int32_t slot, int32_t device);
// Remove every entry of the map.
void ClearKeyBindings(int32_t device);
void ClearPadBindings(int32_t device);

// False when the action has no keyboard-and-mouse entry; otherwise the slot's
// kind (0, 1 or 2) and code.
bool GetKeyBinding(const char* action, int32_t slot, uint8_t* kind, uint32_t* code, int32_t device);
// True, with the button, only when the pad slot holds a pad button.
bool GetPadBinding(const char* action, int32_t slot, uint32_t* pad_button, int32_t device);
