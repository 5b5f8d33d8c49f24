// Key configuration: the default bindings of every action, the 34 actions the
// player can rebind with their menu texts, the pairs of actions that may not
// share an input, the names of bound keys and buttons, the capture of a new
// binding from the next input, and the copy of the bindings into the
// settings record. Always on input device 0.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kConfigActionCount = 34;

// The stored-binding order: 34 action names, then empty names up to 40. A
// walk over it stops at the first empty name.
constexpr int32_t kStoredBindingEntries = 40;
extern const char* const kStoredBindingOrder[kStoredBindingEntries];

// Empties the keyboard-and-mouse map and installs the default keys and mouse
// buttons.
void SetDefaultKeys();
// Adds the default pad buttons to the pad map (which it does not empty).
void SetDefaultPadKeys();
// The configuration menu's pad reset: an emptied pad map, then the default
// pad buttons, which serve both pad kinds (the flag is not needed).
void ResetPadBindings(int32_t xinput);
// The start-up reset: default keys, an emptied pad map with the default pad
// buttons, the default pseudo-button aliases, then the conflict pairs.
void ResetKeyConfig();

// Registers second as an action the first may not share an input with; a
// null second means every configurable action other than the first. A pair
// of equal names is ignored.
void AddKeyConflict(const char* first, const char* second);

// The configurable action of index 0..33, its menu text, and the menu text
// of the action with that exact name; null outside the table.
const char* GetConfigActionName(int32_t index);
const char* GetConfigActionText(int32_t index);
const char* FindConfigActionText(const char* action);

// True when two actions of a registered pair have the same key (mouse button,
// pad button) in the same slot; their names are copied out, cut to the
// buffers' sizes. Pad buttons compare as stored, aliases unresolved.
bool FindKeyConflict(char* first, size_t first_size, char* second, size_t second_size, int32_t device);
bool FindMouseConflict(char* first, size_t first_size, char* second, size_t second_size, int32_t device);
bool FindPadConflict(char* first, size_t first_size, char* second, size_t second_size, int32_t device);

// The name of configurable action index's key or mouse binding in the slot,
// or of its pad binding, into out (at most size - 1 characters).
void GetKeyBindingText(int32_t index, int32_t slot, char* out, size_t size);
void GetPadBindingText(int32_t index, int32_t slot, char* out, size_t size);
// The name of a key; keys that cannot be bound have the text of no binding.
const char* GetKeyNameText(uint32_t key_code);

// Capture: true with the first input that triggered at this tick.
bool PollBindableKey(uint32_t* key_code);
bool PollBindableMouse(uint32_t* mouse_code);
// Pseudo buttons first, so a pad's south face reads as such, not as A.
bool PollBindablePadButton(uint32_t* pad_button);

// Copies the bindings of device 0 into the binding bytes of a settings
// record of size bytes; bytes past its end are left unwritten.
void ExportKeyBindings(uint8_t* settings, size_t size);
