// The input manager, its one input device and the pseudo pad buttons. So far
// what start-up and the frame step need: the manager exists, holds the
// binding maps, the pseudo-button aliases and the records of every key, mouse
// button and pad button, and goes again at shut-down. Reading the devices
// into the records comes with the rest of the input system.
#pragma once

#include <cstdint>

#include "input/key_binding.h"

constexpr int32_t kPadButtonCount = 60;
constexpr int32_t kFirstPseudoButton = 48;  // 48..59 copy the button they alias
constexpr int32_t kKeyCount = 256;          // by DirectInput key code
constexpr int32_t kMouseButtonCount = 11;   // by mouse code

// The state of one key, mouse button or pad button as the last poll left it.
struct ButtonState {
  uint8_t down;
  float holdTime;
  uint8_t up;
  float repeatTimer;
  uint8_t repeating;
  uint8_t trigger;  // went down at this poll
  uint8_t repeat;
  uint8_t held;
  uint32_t longPress;
  float rapidTimer;
  uint8_t rapid;
  uint8_t savedTrigger, savedRepeat, savedHeld;  // kept by LatchInputStates
};

struct InputDevice {
  ButtonState buttons[kPadButtonCount];
  int32_t alias[kPadButtonCount];  // only the entries of the pseudo buttons are read
  uint8_t active;                  // a pad button was down or a stick off centre at the last poll
  KeyBindingMap keyBindings;       // kinds 0, 1 and 2
  KeyBindingMap padBindings;       // kinds 0 and 3
};

struct CInputMgr {
  uint8_t anyKeyDown;  // a key was down at the last poll
  uint8_t padPresent;
  InputDevice* device;  // device 0, the only one
  ButtonState keys[kKeyCount];
  ButtonState mouseButtons[kMouseButtonCount];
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
// Opens the devices for the game window.
void StartInput(void* instance, uint32_t window);

// Once per tick: reads every device into the records.
void PollInput();
// Moves this tick's trigger, repeat and held bytes of every record into the
// saved copies, so that only the save dialog, which restores them, sees them.
void LatchInputStates();
// Removes this tick's trigger, repeat and held bytes of every record.
void ClearInputEdges();
// Clears every record when the window loses activation.
void ResetInputOnFocus();
// A key is down, or the pad is in use; the mouse does not count.
bool IsAnyInput(int32_t device);
bool IsPadPresent();
// Whether the mouse cursor should show.
bool IsCursorVisible();

// Writes or reads the pad button that a pseudo button stands for. Buttons
// outside 0..59 are ignored, and read as -1.
void SetPadButtonAlias(int32_t pseudo, int32_t pad_button, int32_t device);
int32_t GetPadButtonAlias(int32_t pseudo, int32_t device);
