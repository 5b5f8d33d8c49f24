/*
 * Simulates the input devices in one shared state, g_devices, which tests change through
 * Headless() and a loaded script drives poll by poll. Keyboard, mouse and joystick reads copy from
 * it only once g_opened records the device as opened; pads skip that step. LoadScriptText installs
 * the events, HeadlessStartPoll applies those that are due and moves g_poll_count on, and
 * ScriptReport releases the wait line that holds the clock.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/input/backends.h"
#include "platform/input/input.h"
#include "platform/input/script.h"

namespace platform::input {
namespace {

struct Opened {
  bool system, keyboard, mouse, joystick;
};

HeadlessDevices g_devices;
Opened g_opened{};
uint32_t g_poll_count = 0;
std::vector<ScriptEvent> g_script;
size_t g_next_event = 0;  // the first line of the script not applied yet
bool g_script_loaded = false;

// Zeroing alone is not rest: an axis at 0 is pushed to one end and a hat at 0 points up, so both
// get their centre values.
void ResetDevices() {
  g_devices = HeadlessDevices{};
  g_devices.system_opens = g_devices.keyboard_opens = g_devices.mouse_opens = true;
  g_devices.joystick.opens = true;
  for (int32_t& axis : g_devices.joystick.axes) axis = kAxisMax / 2;
  for (uint32_t& hat : g_devices.joystick.hats) hat = kHatCentred;
}

// Runs during static initialisation, so the devices can be opened without a ResetHeadless call
// first.
const bool g_reset_at_start = (ResetDevices(), true);

bool HeadlessOpen(void*) {
  g_opened = Opened{};
  g_opened.system = g_devices.system_opens;
  return g_opened.system;
}

void HeadlessClose() { g_opened = Opened{}; }

// The single = is an assignment: the result is both remembered for the reads and returned.
bool HeadlessOpenKeyboard() { return g_opened.keyboard = g_opened.system && g_devices.keyboard_opens; }
bool HeadlessOpenMouse() { return g_opened.mouse = g_opened.system && g_devices.mouse_opens; }

bool HeadlessOpenJoystick() {
  const HeadlessJoystick& j = g_devices.joystick;
  return g_opened.joystick = g_opened.system && j.attached && j.opens;
}

bool HeadlessReadKeyboard(uint8_t state[kKeyCount]) {
  if (!g_opened.keyboard || g_devices.keyboard_lost) return false;
  std::memcpy(state, g_devices.keys, kKeyCount);
  return true;
}

// The wheel's movement is reported once: the read takes it.
bool HeadlessReadMouse(MouseState* state) {
  if (!g_opened.mouse || g_devices.mouse_read_fails) return false;
  state->wheel = g_devices.wheel;
  g_devices.wheel = 0;
  std::memcpy(state->buttons, g_devices.mouse_buttons, kMouseButtonCount);
  return true;
}

// The index is not checked here; GetPadState in input.cpp refuses users outside 0..3 first. A null
// state only asks whether the pad is connected.
bool HeadlessGetPadState(int user, PadState* state) {
  const HeadlessPad& pad = g_devices.pads[user];
  if (!pad.connected) return false;
  if (state != nullptr) *state = pad.state;
  return true;
}

bool HeadlessReadJoystick(JoystickState* state) {
  const HeadlessJoystick& j = g_devices.joystick;
  if (!g_opened.joystick || !j.attached || j.read_fails) return false;
  int32_t* const axes[] = {&state->x, &state->y, &state->z, &state->rx, &state->ry, &state->rz};
  for (int i = 0; i < 6; ++i) *axes[i] = ApplyAxisDeadZone(j.axes[i]);
  std::memcpy(state->hats, j.hats, sizeof(state->hats));
  std::memcpy(state->buttons, j.buttons, sizeof(state->buttons));
  return true;
}

bool g_wait_reported = false;  // the report the next wait line asks for has come

// Applies the lines up to the poll; false when a wait line stops it.
bool ApplyScriptUpTo(uint32_t poll) {
  // Uses <= because a report can move the clock over several polls, whose lines are then all due.
  while (g_next_event < g_script.size() && g_script[g_next_event].poll <= poll) {
    const ScriptEvent& e = g_script[g_next_event];
    if (e.kind == ScriptEvent::Kind::kWait) {
      if (!g_wait_reported) return false;
      g_wait_reported = false;
    }
    ApplyScriptEvent(e);
    ++g_next_event;
  }
  return true;
}

// The clock stands while a wait line holds it.
void HeadlessStartPoll() {
  // Lines of poll n are applied before the count becomes n + 1. A wait line at poll 50 without its
  // report keeps the count at 50 over repeated calls. If the report comes at count 10, the count
  // is lifted to 50, and the next call applies what is due and, with no further wait line in the
  // way, leaves 51.
  if (ApplyScriptUpTo(g_poll_count)) ++g_poll_count;
}

}  // namespace

const Backend& HeadlessBackend() {
  static const Backend backend{HeadlessOpen,         HeadlessClose,        HeadlessOpenKeyboard, HeadlessOpenMouse,
                               HeadlessOpenJoystick, HeadlessReadKeyboard, HeadlessReadMouse,    HeadlessGetPadState,
                               HeadlessReadJoystick, HeadlessStartPoll};
  return backend;
}

bool HeadlessScriptLoaded() { return g_script_loaded; }

HeadlessDevices& Headless() { return g_devices; }

void ResetHeadless() {
  ResetDevices();
  g_poll_count = 0;
  g_wait_reported = false;
  g_script.clear();
  g_next_event = 0;
  g_script_loaded = false;
}

uint32_t HeadlessPollCount() { return g_poll_count; }

void ScriptReport(const char* what) {
  if (!g_script_loaded || what == nullptr) return;
  for (size_t i = g_next_event; i < g_script.size(); ++i) {
    const ScriptEvent& e = g_script[i];
    if (e.kind != ScriptEvent::Kind::kWait) continue;
    // A name that does not match the nearest wait line is dropped, not kept for a later one.
    if (e.name != what || g_wait_reported) return;
    g_wait_reported = true;
    g_poll_count = std::max(g_poll_count, e.poll);
    return;
  }
}

bool ScriptLastPoll(uint32_t* poll) {
  if (!g_script_loaded || g_script.empty()) return false;
  *poll = g_script.back().poll;  // the script is sorted by poll
  return true;
}

bool LoadScriptText(const std::string& text, const char* name, std::string* error) {
  // Parsed into a list of its own, so a bad script leaves the loaded one in place.
  std::vector<ScriptEvent> events;
  if (!ParseScript(text, name, &events, error)) return false;
  g_script = std::move(events);
  g_next_event = 0;
  g_poll_count = 0;
  g_wait_reported = false;
  g_script_loaded = true;
  // Lines of poll 0 apply at once, so devices they connect can be found before the first
  // StartPoll.
  ApplyScriptUpTo(0);
  return true;
}

bool LoadScript(const char* path, std::string* error) {
  std::string text;
  std::FILE* file = path != nullptr ? std::fopen(path, "rb") : nullptr;
  bool read = file != nullptr;
  if (file != nullptr) {
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) text.append(buffer, n);
    // fread gives 0 both at the end and on an error; ferror tells them apart.
    read = std::ferror(file) == 0;
    std::fclose(file);
  }
  if (!read) {
    if (error != nullptr) *error = std::string(path != nullptr ? path : "") + ": cannot be read";
    return false;
  }
  return LoadScriptText(text, path, error);
}

}  // namespace platform::input
