// SDL2 input backend. Keys, mouse buttons and the wheel are kept from SDL's
// events, which the window's pump hands over: SDL's own keyboard and mouse
// state does not follow every event a window receives. Game controllers are
// the fixed-button pads of users 0 to 3; any other joystick can be the
// joystick-style game controller. Both are read by their immediate state,
// which each pump of SDL's events brings up to date.
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/input/backends.h"
#include "platform/input/input.h"
#include "platform/input/key_codes.h"
#include "platform/sdl2.h"

namespace platform::input {
namespace {

constexpr uint32_t kSubsystems = SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK | SDL_INIT_EVENTS;
constexpr int32_t kWheelNotch = 120;

// SDL's scan codes (the USB usages) to the keyboard's set-1 scan codes.
struct KeyPair {
  SDL_Scancode scancode;
  uint8_t code;
};
constexpr KeyPair kKeys[] = {
    {SDL_SCANCODE_ESCAPE, DIK_ESCAPE},
    {SDL_SCANCODE_1, DIK_1},
    {SDL_SCANCODE_2, DIK_2},
    {SDL_SCANCODE_3, DIK_3},
    {SDL_SCANCODE_4, DIK_4},
    {SDL_SCANCODE_5, DIK_5},
    {SDL_SCANCODE_6, DIK_6},
    {SDL_SCANCODE_7, DIK_7},
    {SDL_SCANCODE_8, DIK_8},
    {SDL_SCANCODE_9, DIK_9},
    {SDL_SCANCODE_0, DIK_0},
    {SDL_SCANCODE_MINUS, DIK_MINUS},
    {SDL_SCANCODE_EQUALS, DIK_EQUALS},
    {SDL_SCANCODE_BACKSPACE, DIK_BACK},
    {SDL_SCANCODE_TAB, DIK_TAB},
    {SDL_SCANCODE_Q, DIK_Q},
    {SDL_SCANCODE_W, DIK_W},
    {SDL_SCANCODE_E, DIK_E},
    {SDL_SCANCODE_R, DIK_R},
    {SDL_SCANCODE_T, DIK_T},
    {SDL_SCANCODE_Y, DIK_Y},
    {SDL_SCANCODE_U, DIK_U},
    {SDL_SCANCODE_I, DIK_I},
    {SDL_SCANCODE_O, DIK_O},
    {SDL_SCANCODE_P, DIK_P},
    {SDL_SCANCODE_LEFTBRACKET, DIK_LBRACKET},
    {SDL_SCANCODE_RIGHTBRACKET, DIK_RBRACKET},
    {SDL_SCANCODE_RETURN, DIK_RETURN},
    {SDL_SCANCODE_LCTRL, DIK_LCONTROL},
    {SDL_SCANCODE_A, DIK_A},
    {SDL_SCANCODE_S, DIK_S},
    {SDL_SCANCODE_D, DIK_D},
    {SDL_SCANCODE_F, DIK_F},
    {SDL_SCANCODE_G, DIK_G},
    {SDL_SCANCODE_H, DIK_H},
    {SDL_SCANCODE_J, DIK_J},
    {SDL_SCANCODE_K, DIK_K},
    {SDL_SCANCODE_L, DIK_L},
    {SDL_SCANCODE_SEMICOLON, DIK_SEMICOLON},
    {SDL_SCANCODE_APOSTROPHE, DIK_APOSTROPHE},
    {SDL_SCANCODE_GRAVE, DIK_GRAVE},
    {SDL_SCANCODE_LSHIFT, DIK_LSHIFT},
    {SDL_SCANCODE_BACKSLASH, DIK_BACKSLASH},
    {SDL_SCANCODE_NONUSHASH, DIK_BACKSLASH},  // the same key where the keyboard has no backslash there
    {SDL_SCANCODE_Z, DIK_Z},
    {SDL_SCANCODE_X, DIK_X},
    {SDL_SCANCODE_C, DIK_C},
    {SDL_SCANCODE_V, DIK_V},
    {SDL_SCANCODE_B, DIK_B},
    {SDL_SCANCODE_N, DIK_N},
    {SDL_SCANCODE_M, DIK_M},
    {SDL_SCANCODE_COMMA, DIK_COMMA},
    {SDL_SCANCODE_PERIOD, DIK_PERIOD},
    {SDL_SCANCODE_SLASH, DIK_SLASH},
    {SDL_SCANCODE_RSHIFT, DIK_RSHIFT},
    {SDL_SCANCODE_KP_MULTIPLY, DIK_MULTIPLY},
    {SDL_SCANCODE_LALT, DIK_LMENU},
    {SDL_SCANCODE_SPACE, DIK_SPACE},
    {SDL_SCANCODE_CAPSLOCK, DIK_CAPITAL},
    {SDL_SCANCODE_F1, DIK_F1},
    {SDL_SCANCODE_F2, DIK_F2},
    {SDL_SCANCODE_F3, DIK_F3},
    {SDL_SCANCODE_F4, DIK_F4},
    {SDL_SCANCODE_F5, DIK_F5},
    {SDL_SCANCODE_F6, DIK_F6},
    {SDL_SCANCODE_F7, DIK_F7},
    {SDL_SCANCODE_F8, DIK_F8},
    {SDL_SCANCODE_F9, DIK_F9},
    {SDL_SCANCODE_F10, DIK_F10},
    {SDL_SCANCODE_NUMLOCKCLEAR, DIK_NUMLOCK},
    {SDL_SCANCODE_SCROLLLOCK, DIK_SCROLL},
    {SDL_SCANCODE_KP_7, DIK_NUMPAD7},
    {SDL_SCANCODE_KP_8, DIK_NUMPAD8},
    {SDL_SCANCODE_KP_9, DIK_NUMPAD9},
    {SDL_SCANCODE_KP_MINUS, DIK_SUBTRACT},
    {SDL_SCANCODE_KP_4, DIK_NUMPAD4},
    {SDL_SCANCODE_KP_5, DIK_NUMPAD5},
    {SDL_SCANCODE_KP_6, DIK_NUMPAD6},
    {SDL_SCANCODE_KP_PLUS, DIK_ADD},
    {SDL_SCANCODE_KP_1, DIK_NUMPAD1},
    {SDL_SCANCODE_KP_2, DIK_NUMPAD2},
    {SDL_SCANCODE_KP_3, DIK_NUMPAD3},
    {SDL_SCANCODE_KP_0, DIK_NUMPAD0},
    {SDL_SCANCODE_KP_PERIOD, DIK_DECIMAL},
    {SDL_SCANCODE_NONUSBACKSLASH, DIK_OEM_102},
    {SDL_SCANCODE_F11, DIK_F11},
    {SDL_SCANCODE_F12, DIK_F12},
    {SDL_SCANCODE_F13, DIK_F13},
    {SDL_SCANCODE_F14, DIK_F14},
    {SDL_SCANCODE_F15, DIK_F15},
    {SDL_SCANCODE_INTERNATIONAL2, DIK_KANA},
    {SDL_SCANCODE_INTERNATIONAL1, DIK_ABNT_C1},
    {SDL_SCANCODE_INTERNATIONAL4, DIK_CONVERT},
    {SDL_SCANCODE_INTERNATIONAL5, DIK_NOCONVERT},
    {SDL_SCANCODE_INTERNATIONAL3, DIK_YEN},
    {SDL_SCANCODE_KP_COMMA, DIK_ABNT_C2},
    {SDL_SCANCODE_KP_EQUALS, DIK_NUMPADEQUALS},
    {SDL_SCANCODE_KP_ENTER, DIK_NUMPADENTER},
    {SDL_SCANCODE_RCTRL, DIK_RCONTROL},
    {SDL_SCANCODE_KP_DIVIDE, DIK_DIVIDE},
    {SDL_SCANCODE_PRINTSCREEN, DIK_SYSRQ},
    {SDL_SCANCODE_RALT, DIK_RMENU},
    {SDL_SCANCODE_PAUSE, DIK_PAUSE},
    {SDL_SCANCODE_HOME, DIK_HOME},
    {SDL_SCANCODE_UP, DIK_UP},
    {SDL_SCANCODE_PAGEUP, DIK_PRIOR},
    {SDL_SCANCODE_LEFT, DIK_LEFT},
    {SDL_SCANCODE_RIGHT, DIK_RIGHT},
    {SDL_SCANCODE_END, DIK_END},
    {SDL_SCANCODE_DOWN, DIK_DOWN},
    {SDL_SCANCODE_PAGEDOWN, DIK_NEXT},
    {SDL_SCANCODE_INSERT, DIK_INSERT},
    {SDL_SCANCODE_DELETE, DIK_DELETE},
    {SDL_SCANCODE_LGUI, DIK_LWIN},
    {SDL_SCANCODE_RGUI, DIK_RWIN},
    {SDL_SCANCODE_APPLICATION, DIK_APPS},
    {SDL_SCANCODE_POWER, DIK_POWER},
    {SDL_SCANCODE_SLEEP, DIK_SLEEP},
};

// 0 for a scan code without a key code: such a key is never down.
struct KeyTable {
  uint8_t code[SDL_NUM_SCANCODES] = {};
  KeyTable() {
    for (const KeyPair& k : kKeys) code[k.scancode] = k.code;
  }
};
const KeyTable kKeyTable;

// The pad of one user: the controller in it, and the kind of the last one
// it held, which takes the slot again when it comes back.
struct PadSlot {
  SDL_GameController* controller = nullptr;
  SDL_JoystickID id = -1;
  bool used = false;
  SDL_JoystickGUID guid{};
};

struct State {
  bool started = false;  // SDL's subsystems are up
  bool opened = false;
  bool keyboard = false;
  bool mouse = false;
  uint8_t keys[kKeyCount] = {};
  uint8_t buttons[kMouseButtonCount] = {};
  // Pressed since the last read: a key or button pressed and released
  // between two reads still reads down once, so that a tap counts.
  uint8_t tapped_keys[kKeyCount] = {};
  uint8_t tapped_buttons[kMouseButtonCount] = {};
  int32_t wheel = 0;
  PadSlot pads[kPadUserCount];
  // The joystick-style controller that OpenJoystick found; once lost, one of
  // the same kind that is attached again is read in its place.
  SDL_Joystick* joystick = nullptr;
  SDL_JoystickID joystick_id = -1;
  bool joystick_wanted = false;
  SDL_JoystickGUID joystick_guid{};
};

State g;

bool SameGuid(const SDL_JoystickGUID& a, const SDL_JoystickGUID& b) {
  return std::memcmp(a.data, b.data, sizeof(a.data)) == 0;
}

// The slot that last held a pad of this kind, else one that never held a
// pad, else any free one; -1 when four pads are in.
int ChooseSlot(const SDL_JoystickGUID& guid) {
  int fresh = -1, free = -1;
  for (int i = 0; i < kPadUserCount; ++i) {
    const PadSlot& s = g.pads[i];
    if (s.controller != nullptr) continue;
    if (s.used && SameGuid(s.guid, guid)) return i;
    if (!s.used && fresh < 0) fresh = i;
    if (free < 0) free = i;
  }
  return fresh >= 0 ? fresh : free;
}

// A device that SDL lists at this index has come (or was there at start).
void AddDevice(int index) {
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
  if (id < 0) return;
  const SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(index);
  if (SDL_IsGameController(index)) {
    for (const PadSlot& s : g.pads)
      if (s.controller != nullptr && s.id == id) return;
    const int slot = ChooseSlot(guid);
    if (slot < 0) return;
    SDL_GameController* controller = SDL_GameControllerOpen(index);
    if (controller == nullptr) return;
    g.pads[slot] = PadSlot{controller, id, true, guid};
    return;
  }
  if (g.joystick_wanted && g.joystick == nullptr && SameGuid(g.joystick_guid, guid)) {
    g.joystick = SDL_JoystickOpen(index);
    g.joystick_id = g.joystick != nullptr ? id : -1;
  }
}

void RemoveDevice(SDL_JoystickID id) {
  for (PadSlot& s : g.pads) {
    if (s.controller == nullptr || s.id != id) continue;
    SDL_GameControllerClose(s.controller);
    s.controller = nullptr;
    s.id = -1;
  }
  if (g.joystick != nullptr && g.joystick_id == id) {
    SDL_JoystickClose(g.joystick);
    g.joystick = nullptr;
    g.joystick_id = -1;
  }
}

void ClearKeysAndButtons() {
  std::memset(g.keys, 0, sizeof(g.keys));
  std::memset(g.buttons, 0, sizeof(g.buttons));
  std::memset(g.tapped_keys, 0, sizeof(g.tapped_keys));
  std::memset(g.tapped_buttons, 0, sizeof(g.tapped_buttons));
  g.wheel = 0;
}

// Pads are asked for before the service opens, so SDL starts at the first
// call that needs it and finds the devices attached then.
bool Started() {
  if (g.started) return true;
  if (!sdl2::Start(kSubsystems)) return false;
  g.started = true;
  for (int i = 0; i < SDL_NumJoysticks(); ++i) AddDevice(i);
  return true;
}

int MouseButtonIndex(uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
  }
}

bool Sdl2Open(void*) {
  if (!Started()) return false;
  g.opened = true;
  g.keyboard = g.mouse = false;
  ClearKeysAndButtons();
  return true;
}

void Sdl2Close() {
  if (g.started) {
    for (PadSlot& s : g.pads)
      if (s.controller != nullptr) SDL_GameControllerClose(s.controller);
    if (g.joystick != nullptr) SDL_JoystickClose(g.joystick);
    sdl2::Stop(kSubsystems);
  }
  g = State{};
}

bool Sdl2OpenKeyboard() { return g.keyboard = g.opened; }
bool Sdl2OpenMouse() { return g.mouse = g.opened; }

bool Sdl2OpenJoystick() {
  if (!g.opened) return false;
  if (g.joystick != nullptr) return true;
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (SDL_IsGameController(i)) continue;
    g.joystick = SDL_JoystickOpen(i);
    if (g.joystick == nullptr) continue;
    g.joystick_id = SDL_JoystickInstanceID(g.joystick);
    g.joystick_guid = SDL_JoystickGetGUID(g.joystick);
    g.joystick_wanted = true;
    return true;
  }
  return false;
}

bool Sdl2ReadKeyboard(uint8_t state[kKeyCount]) {
  if (!g.keyboard) return false;
  for (int i = 0; i < kKeyCount; ++i) state[i] = g.keys[i] | g.tapped_keys[i];
  std::memset(g.tapped_keys, 0, sizeof(g.tapped_keys));
  return true;
}

// The wheel's movement is reported once: the read takes it.
bool Sdl2ReadMouse(MouseState* state) {
  if (!g.mouse) return false;
  state->wheel = g.wheel;
  g.wheel = 0;
  for (int i = 0; i < kMouseButtonCount; ++i) state->buttons[i] = g.buttons[i] | g.tapped_buttons[i];
  std::memset(g.tapped_buttons, 0, sizeof(g.tapped_buttons));
  return true;
}

// SDL's thumbs read down as positive; ours read up as positive.
int16_t Upward(Sint16 value) { return static_cast<int16_t>(value == INT16_MIN ? INT16_MAX : -value); }

// A trigger's 0..32767 over the 0..255 of a byte, rounded.
uint8_t TriggerByte(Sint16 value) {
  if (value <= 0) return 0;
  return static_cast<uint8_t>((int32_t{value} * 255 + 16383) / 32767);
}

bool Sdl2GetPadState(int user, PadState* state) {
  if (!Started()) return false;
  SDL_GameController* c = g.pads[user].controller;
  if (c == nullptr || !SDL_GameControllerGetAttached(c)) return false;
  if (state == nullptr) return true;

  struct ButtonBit {
    SDL_GameControllerButton button;
    uint16_t bit;
  };
  static constexpr ButtonBit kButtons[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_UP, kPadDpadUp},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kPadDpadDown},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kPadDpadLeft},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kPadDpadRight},
      {SDL_CONTROLLER_BUTTON_START, kPadStart},
      {SDL_CONTROLLER_BUTTON_BACK, kPadBack},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, kPadLeftThumb},
      {SDL_CONTROLLER_BUTTON_RIGHTSTICK, kPadRightThumb},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kPadLeftShoulder},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kPadRightShoulder},
      {SDL_CONTROLLER_BUTTON_A, kPadA},
      {SDL_CONTROLLER_BUTTON_B, kPadB},
      {SDL_CONTROLLER_BUTTON_X, kPadX},
      {SDL_CONTROLLER_BUTTON_Y, kPadY},
  };
  PadState s{};
  for (const ButtonBit& b : kButtons)
    if (SDL_GameControllerGetButton(c, b.button) != 0) s.buttons |= b.bit;
  s.left_x = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
  s.left_y = Upward(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
  s.right_x = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
  s.right_y = Upward(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
  s.left_trigger = TriggerByte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
  s.right_trigger = TriggerByte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
  *state = s;
  return true;
}

// Hundredths of a degree clockwise from up.
uint32_t HatAngle(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return kHatCentred;
  }
}

bool Sdl2ReadJoystick(JoystickState* state) {
  SDL_Joystick* j = g.joystick;
  if (j == nullptr || !SDL_JoystickGetAttached(j)) return false;
  int32_t* const axes[] = {&state->x, &state->y, &state->z, &state->rx, &state->ry, &state->rz};
  const int axis_count = SDL_JoystickNumAxes(j);
  for (int i = 0; i < 6; ++i) {
    const int32_t raw = i < axis_count ? SDL_JoystickGetAxis(j, i) : 0;
    *axes[i] = ApplyAxisDeadZone(raw + 32768);
  }
  const int hat_count = SDL_JoystickNumHats(j);
  for (int i = 0; i < kJoystickHatCount; ++i)
    state->hats[i] = i < hat_count ? HatAngle(SDL_JoystickGetHat(j, i)) : kHatCentred;
  const int button_count = SDL_JoystickNumButtons(j);
  for (int i = 0; i < kJoystickButtonCount; ++i)
    state->buttons[i] = i < button_count && SDL_JoystickGetButton(j, i) != 0 ? 0x80 : 0;
  return true;
}

// Without an SDL2 window nobody else pumps SDL's events; the devices are
// brought up to date here.
void Sdl2StartPoll() {
  if (!g.started || sdl2::WindowPumps()) return;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) Sdl2TakeEvent(event);
}

}  // namespace

const Backend& Sdl2Backend() {
  static const Backend backend{Sdl2Open,         Sdl2Close,        Sdl2OpenKeyboard, Sdl2OpenMouse,
                               Sdl2OpenJoystick, Sdl2ReadKeyboard, Sdl2ReadMouse,    Sdl2GetPadState,
                               Sdl2ReadJoystick, Sdl2StartPoll};
  return backend;
}

void Sdl2TakeEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    {
      const auto scancode = static_cast<uint32_t>(event.key.keysym.scancode);
      const uint8_t code = scancode < SDL_NUM_SCANCODES ? kKeyTable.code[scancode] : 0;
      if (code != 0) {
        g.keys[code] = event.type == SDL_KEYDOWN ? 0x80 : 0;
        if (event.type == SDL_KEYDOWN) g.tapped_keys[code] = 0x80;
      }
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (const int i = MouseButtonIndex(event.button.button); i >= 0) {
        g.buttons[i] = event.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0;
        if (event.type == SDL_MOUSEBUTTONDOWN) g.tapped_buttons[i] = 0x80;
      }
      break;
    case SDL_MOUSEWHEEL: {
      const int64_t notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -int64_t{event.wheel.y} : event.wheel.y;
      g.wheel = static_cast<int32_t>(std::clamp<int64_t>(g.wheel + notches * kWheelNotch, INT32_MIN, INT32_MAX));
      break;
    }
    case SDL_WINDOWEVENT:
      // Releases go to whichever window has the focus next; nothing stays down.
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ClearKeysAndButtons();
      break;
    // A game controller comes as a joystick and as a controller; either
    // event finds it, the second one finds it open already.
    case SDL_JOYDEVICEADDED:
      if (g.started) AddDevice(event.jdevice.which);
      break;
    case SDL_CONTROLLERDEVICEADDED:
      if (g.started) AddDevice(event.cdevice.which);
      break;
    case SDL_JOYDEVICEREMOVED:
      if (g.started) RemoveDevice(event.jdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (g.started) RemoveDevice(event.cdevice.which);
      break;
    default:
      break;
  }
}

}  // namespace platform::input
