/*
 * Forwards input calls through a table of function pointers to the backend chosen by script or
 * name. Open must succeed before the keyboard, mouse or joystick can be opened or read; until then
 * those calls return false. Pads and StartPoll go through Current() instead, so they work without
 * an open service.
 */
#include "platform/input/input.h"

#include <cmath>
#include <cstring>

#include "platform/backend.h"
#include "platform/input/backends.h"

namespace platform::input {
namespace {

// The backend the service opened with, and the one chosen when it was
// opened, which serves the polls and pads even when the opening failed.
// Before that (pads are asked for before the devices exist) the backend is
// chosen on each call.
const Backend* g_open = nullptr;
const Backend* g_chosen = nullptr;

const Backend& Choose() {
  if (HeadlessScriptLoaded()) return HeadlessBackend();
  const char* name = BackendName("input");
  if (std::strcmp(name, "headless") == 0) return HeadlessBackend();
  if (IsSdl2Backend(name)) return Sdl2Backend();
  return NoDeviceBackend();
}

const Backend& Current() {
  if (g_open != nullptr) return *g_open;
  return g_chosen != nullptr ? *g_chosen : Choose();
}

// Stubs fill every slot of the table, so callers need no null checks.
bool NoOpen(void*) { return false; }
void NoClose() {}
bool NoDevice() { return false; }
bool NoKeyboard(uint8_t*) { return false; }
bool NoMouse(MouseState*) { return false; }
bool NoPad(int, PadState*) { return false; }
bool NoJoystick(JoystickState*) { return false; }
void NoPoll() {}

}  // namespace

const Backend& NoDeviceBackend() {
  static const Backend backend{NoOpen,     NoClose,  NoDevice, NoDevice,   NoDevice,
                               NoKeyboard, NoMouse,  NoPad,    NoJoystick, NoPoll};
  return backend;
}

bool Open(void* window) {
  Close();
  const Backend& backend = Choose();
  // Set before the attempt, so that Current() keeps this backend when the opening fails.
  g_chosen = &backend;
  if (!backend.open(window)) return false;
  g_open = &backend;
  return true;
}

void Close() {
  // Cleared ahead of the early return because a failed Open leaves g_chosen set with g_open null.
  g_chosen = nullptr;
  if (g_open == nullptr) return;
  g_open->close();
  g_open = nullptr;
}

bool OpenKeyboard() { return g_open != nullptr && g_open->open_keyboard(); }
bool OpenMouse() { return g_open != nullptr && g_open->open_mouse(); }
bool OpenJoystick() { return g_open != nullptr && g_open->open_joystick(); }

bool ReadKeyboard(uint8_t state[kKeyCount]) { return g_open != nullptr && g_open->read_keyboard(state); }
bool ReadMouse(MouseState* state) { return g_open != nullptr && g_open->read_mouse(state); }
bool GetPadState(int user, PadState* state) {
  if (user < 0 || user >= kPadUserCount) return false;
  return Current().get_pad_state(user, state);
}
bool ReadJoystick(JoystickState* state) { return g_open != nullptr && g_open->read_joystick(state); }

void StartPoll() { Current().start_poll(); }

// Works on the distance from the middle, 32767.5, as a share of 1, of which 0.3 is dead. 49151
// lies 0.49999 out; (0.49999 - 0.3) / 0.7 is about 0.2857, which gives 42129. The spread starts
// from 0 at the edge, so there is no jump: 42597 reads 32767, 42598 reads 32768, and 65535 stays
// 65535.
int32_t ApplyAxisDeadZone(int32_t position) {
  constexpr double kMiddle = kAxisMax / 2.0;
  constexpr double kDeadZone = kAxisDeadZone / 10000.0;
  if (position < 0) position = 0;
  if (position > kAxisMax) position = kAxisMax;
  const double offset = (position - kMiddle) / kMiddle;  // -1..1
  const double magnitude = std::fabs(offset);
  if (magnitude <= kDeadZone) return kAxisMax / 2;
  const double spread = (magnitude - kDeadZone) / (1.0 - kDeadZone);
  const double value = kMiddle + std::copysign(spread, offset) * kMiddle;
  return static_cast<int32_t>(std::lround(value));
}

}  // namespace platform::input
