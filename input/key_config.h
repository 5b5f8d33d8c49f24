// Key configuration: the default bindings of every action and the order in
// which the configurable actions' bindings are stored in the settings record.
#pragma once

#include <cstdint>

// The stored-binding order: 34 action names, then empty names up to 40. A
// walk over it stops at the first empty name.
constexpr int32_t kStoredBindingEntries = 40;
extern const char* const kStoredBindingOrder[kStoredBindingEntries];

// Empties the keyboard-and-mouse map and installs the default keys and mouse
// buttons.
void SetDefaultKeys();
// Adds the default pad buttons to the pad map (which it does not empty).
void SetDefaultPadKeys();
// The start-up reset of device 0: default keys, an emptied pad map, then the
// default pad buttons.
void ResetKeyConfig();
