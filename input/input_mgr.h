// The input manager, its one input device and the pseudo pad buttons. So far
// only what start-up needs: the manager exists, holds the binding maps and
// the pseudo-button aliases, and goes again at shut-down; the devices, their
// button records and the poll come with the rest of the input system.
#pragma once

#include <cstdint>

#include "input/key_binding.h"

constexpr int32_t kPadButtonCount = 60;
constexpr int32_t kFirstPseudoButton = 48;  // 48..59 copy the button they alias

struct InputDevice {
  int32_t alias[kPadButtonCount];  // only the entries of the pseudo buttons are read
  KeyBindingMap keyBindings;       // kinds 0, 1 and 2
  KeyBindingMap padBindings;       // kinds 0 and 3
};

struct CInputMgr {
  InputDevice* device;  // device 0, the only one
};

// Null before CreateInput and after DestroyInput.
CInputMgr* GetInputMgr();
// Device 0 of the manager, null without one or for any other index.
InputDevice* GetInputDevice(int32_t device);

// Makes the manager (from the ordinary heap) with device 0 and its two empty
// binding maps. A manager made before goes first.
void CreateInput();
// Frees the manager and its device; harmless without one.
void DestroyInput();

// Writes or reads the pad button that a pseudo button stands for. Buttons
// outside 0..59 are ignored, and read as -1.
void SetPadButtonAlias(int32_t pseudo, int32_t pad_button, int32_t device);
int32_t GetPadButtonAlias(int32_t pseudo, int32_t device);
