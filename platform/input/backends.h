// The input service's backends; input.cpp chooses between them.
#pragma once

#include "platform/input/input.h"

union SDL_Event;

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
// SDL2's devices: keys, mouse buttons and wheel, game controllers as pads
// and any other joystick.
const Backend& Sdl2Backend();
// Keeps the SDL2 devices' state from one of SDL's events; whoever pumps SDL's
// events hands every one of them here.
void Sdl2TakeEvent(const SDL_Event& event);
// A system without input devices.
const Backend& NoDeviceBackend();
// True while a script is loaded into the headless backend.
bool HeadlessScriptLoaded();

}  // namespace platform::input
