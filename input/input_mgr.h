// The input manager: every physical input the game reads. Once per logic
// tick it reads the keyboard, the mouse and one pad and turns each key, mouse
// button and pad button into a ButtonState record; everything above (logical
// actions, key configuration, console-pad emulation) reads those records.
//
// There is one manager and it owns one device record, device 0, holding the
// pad and the binding maps; every operation that takes a device index
// accepts only 0. Hold times count in hold units: the tick step / 60 per
// poll, so half a second of real time at 30 ticks a second.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "input/key_binding.h"

constexpr int32_t kKeyRecords = 256;
constexpr int32_t kMouseRecords = 11;
constexpr int32_t kPadButtonCount = 60;
constexpr int32_t kFirstPseudoButton = 48;  // 48..59 copy the button they alias

// Mouse codes: 1 and 2 the wheel turned away from or towards the user, 3..10
// the buttons (3 left, 4 right, 5 middle); 0 is never set.
enum MouseCode : uint32_t { kMouseWheelUp = 1, kMouseWheelDown = 2, kMouseLeft = 3, kMouseRight = 4 };

// Pad button indices, the same for both pad kinds.
enum PadButton : uint32_t {
  kPadUp = 0, kPadDown = 1, kPadLeft = 2, kPadRight = 3,
  kPadLeftTrigger = 4, kPadRightTrigger = 5,
  kLStickUp = 6, kLStickDown = 7, kLStickLeft = 8, kLStickRight = 9,
  kRStickUp = 10, kRStickDown = 11, kRStickLeft = 12, kRStickRight = 13,
  kPadButton1 = 15,   // pad buttons 1..32 are 15..46
  kPadButton7 = 21, kPadButton8 = 22,
  kPadButton32 = 46,
  // Pseudo buttons: the buttons of a console pad, each a copy of the
  // physical button its alias names.
  kWestFace = 48, kEastFace = 49, kNorthFace = 50, kSouthFace = 51,
  kLeftShoulder = 52, kLeftTrigger = 53, kRightShoulder = 54, kRightTrigger = 55,
  kStart = 56, kSelect = 57, kLeftStickClick = 58, kRightStickClick = 59,
};

enum PadKind : uint32_t { kNoPad = 0, kDirectInputPad = 1, kXInputPad = 2 };

struct ButtonState {
  uint8_t down;         // written by the poll: 1 while physically down
  float holdTime;       // hold units held; 0 while up
  uint8_t up;           // 1 while up
  float repeatTimer;    // countdown to the next auto-repeat pulse
  uint8_t repeating;    // the auto-repeat phase has started
  uint8_t trigger;      // the poll at which it went down
  uint8_t repeat;       // the first poll of a press, then every auto-repeat pulse
  uint8_t held;         // while down
  uint32_t longPress;   // 1 on the first poll past the long-press time, then 2
  float rapidTimer;     // the tick steps summed while down
  uint8_t rapid;        // rapid-fire pulses
  uint8_t savedTrigger, savedRepeat, savedHeld;  // kept by LatchInputStates
};

struct InputDevice {
  bool padDevice;        // the joystick-style pad is open
  int32_t xinputUser;    // user index 0..3 of the pad, -1 when none
  uint32_t kind;         // PadKind
  float leftX, leftY, rightX, rightY;  // about -1..1, up negative
  float leftTrigger, rightTrigger;     // 0..1; about -1..1 on a joystick-style pad
  ButtonState buttons[kPadButtonCount];
  int32_t alias[kPadButtonCount];  // only the entries of the pseudo buttons are read
  uint8_t active;        // a pad button was down or a stick off centre at the last poll
  KeyBindingMap keyBindings;  // kinds 0, 1 and 2
  KeyBindingMap padBindings;  // kinds 0 and 3
};

// Action names to the actions they may not share an input with.
using ConflictMap = std::map<std::string, std::vector<std::string>, std::less<>>;

struct CInputMgr {
  bool directInput;  // the input service is open
  bool keyboard;     // the keyboard is open
  bool mouse;        // the mouse is open
  void* instance;
  void* window;
  uint8_t anyKeyDown;
  uint8_t padPresent;
  InputDevice* device;
  ConflictMap conflicts;
  float repeatDelay;
  float repeatInterval;
  float longPressTime;
  ButtonState keys[kKeyRecords];
  ButtonState mouseButtons[kMouseRecords];
  int32_t wheelDelta;
  float wheelTimer;

  // Opens the service and the devices, stopping at the first that fails:
  // the keyboard, the pad (a pad of the fixed-button kind first, else the
  // first joystick), the mouse. The result is not reported.
  void InitDevices(void* module, void* window);
  // Reads every device once and updates all records.
  void Poll();
};

// Null before CreateInput and after DestroyInput.
CInputMgr* GetInputMgr();
// Device 0 of the manager, null without one or for any other index.
InputDevice* GetInputDevice(int32_t device);

// Makes the manager (from the ordinary heap) with device 0, its two empty
// binding maps and an empty conflict map. A manager made before goes first.
void CreateInput();
// Opens the devices for the window and detects the pad type.
void StartInput(void* module, void* window);
// Closes the devices and frees the manager; harmless without one.
void DestroyInput();

// Per tick.
void PollInput();
// Sets the trigger, repeat and held bytes of every record aside and clears
// them; RestoreInputStates gives them back.
void LatchInputStates();
void RestoreInputStates();
// Clears the trigger, repeat and held bytes of every record.
void ClearInputEdges();
// Keys and pad buttons still held after a scene change do not trigger
// again; the mouse is left alone.
void SuppressHeldInputs();
// The window lost the activation (the graphics host passes it on): every
// key, mouse and pad record is cleared.
void ResetInputOnFocus();

// Raw queries: false for a code outside the records or a device other than 0.
bool IsKeyHeld(int32_t code);
bool IsKeyTrigger(int32_t code, int32_t device);
bool IsMouseButtonHeld(int32_t code);
bool IsMouseButtonTrigger(int32_t code, int32_t device);
bool IsPadButtonHeld(int32_t button, int32_t device);
bool IsPadButtonTrigger(int32_t button, int32_t device);
bool IsPadButtonRepeat(int32_t button, int32_t device);
float GetLeftStickX(int32_t device);
float GetLeftStickY(int32_t device);
float GetRightStickX(int32_t device);
float GetRightStickY(int32_t device);
int32_t GetMouseWheel();
// A key down or pad activity at the last poll; the mouse does not count.
bool IsAnyInput(int32_t device);
bool IsPadPresent();
// Whether the mouse cursor should show: not while a pad is in use.
bool IsCursorVisible();
// A pad of the fixed-button kind answers at any user index, asked now.
bool IsXInputPadPresent();
bool IsXInputDevice(int32_t device);

// The record of a key, mouse code or pad button; null outside the records
// or without a manager.
ButtonState* KeyRecord(uint32_t code);
ButtonState* MouseRecord(uint32_t code);
ButtonState* PadRecord(uint32_t button);

// Writes or reads the pad button that a pseudo button stands for. Buttons
// outside 0..59 are ignored, and read as -1.
void SetPadButtonAlias(int32_t pseudo, int32_t pad_button, int32_t device);
int32_t GetPadButtonAlias(int32_t pseudo, int32_t device);
// The default aliases of a pad of the fixed-button kind (flag 0: one
// answers now; else device 0 is one), or of a joystick-style pad.
void SetDefaultPadAliases(int32_t flag);
// Once per settings record: reads the devices and stores the pad type.
void DetectPadType();
