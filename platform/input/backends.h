// The input service's backends; input.cpp chooses between them.
#pragma once

#include "platform/input/input.h"

namespace platform::input {

struct Backend {
  bool (*open)(void* window);
  void (*close)();
  bool (*open_keyboard)();
  bool (*open_mouse)();
  bool (*open_joystick)();
  bool (*read_keyboard)(uint8_t state[kKeyCount]);
  bool (*read_mouse)(MouseState* state);
  bool (*get_pad_state)(int user, PadState* state);
  bool (*read_joystick)(JoystickState* state);
  void (*start_poll)();
};

const Backend& HeadlessBackend();
// A system without input devices.
const Backend& NoDeviceBackend();
// True while a script is loaded into the headless backend.
bool HeadlessScriptLoaded();

}  // namespace platform::input
