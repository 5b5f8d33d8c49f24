// Logical actions and their bindings: every action name maps to three slots,
// each a keyboard key, a mouse button or a pad button. Keyboard and mouse
// slots live in one map, pad slots in another, both on input device 0. Game
// code asks for actions by name and never for a key or a button.
//
// Bindings come from the settings file, so a stored code can be anything: a
// slot whose code lies outside the records of its kind is kept as stored
// (and written back) but never answers a query.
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
// True, with the code, only when the slot holds a mouse button.
bool GetMouseBinding(const char* action, int32_t slot, uint32_t* mouse_code, int32_t device);
// True, with the button, only when the pad slot holds a pad button.
bool GetPadBinding(const char* action, int32_t slot, uint32_t* pad_button, int32_t device);
// True when a slot of the action holds exactly that kind and code, in the
// keyboard-and-mouse map or in the pad map.
bool IsActionBoundTo(const char* action, uint8_t kind, uint32_t code, int32_t device);
bool IsActionPadBoundTo(const char* action, uint8_t kind, uint32_t code, int32_t device);

// Queries: false for an action without an entry. The combined ones ask the
// key and mouse slots first and the pad slots only when those say no.
bool IsActionTrigger(const char* action, int32_t device);
bool IsActionRepeat(const char* action, int32_t device);
bool IsActionHeld(const char* action, int32_t device);
// Held longer than 0.5 hold units.
bool IsActionLongHeld(const char* action, int32_t device);
bool IsActionRapid(const char* action, int32_t device);
bool IsActionKeyTrigger(const char* action, int32_t device);
bool IsActionKeyHeld(const char* action, int32_t device);
bool IsActionPadHeld(const char* action, int32_t device);
// Without a pad: some key or mouse slot is up. With one: some key or mouse
// slot and some pad slot are both up.
bool IsActionPadUp(const char* action, int32_t device);

// Presses the action's pad buttons until the next poll rewrites them: how
// scripted play presses an action for one tick.
void InjectActionPress(const char* action, int32_t device);

// -127..127 from "Left" and "Right" (or "Up" and "Down", y growing
// downwards), else the left stick; a quarter of it while "Walk" is held.
// The pad's bindings come first unless the settings give the keys priority
// and the caller does not prefer the pad.
int32_t GetMoveAxisX(int32_t prefer_pad);
int32_t GetMoveAxisY(int32_t prefer_pad);
