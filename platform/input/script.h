// Scripted input of the headless backend: the lines of a script as events
// and their effect on the headless devices and window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::input {

struct ScriptEvent {
  enum class Kind : uint8_t {
    kKey,              // a: key code, b: down
    kMouseButton,      // a: button 0..7, b: down
    kWheel,            // a: movement
    kCursor,           // a, b: client position
    kPadConnect,       // a: user, b: connected
    kPadButton,        // a: user, b: button bit, c: down
    kPadThumb,         // a: user, b: 0 lx, 1 ly, 2 rx, 3 ry, c: value
    kPadTrigger,       // a: user, b: 0 left, 1 right, c: value
    kJoystickAttach,   // a: attached
    kJoystickButton,   // a: button 0..31, b: down
    kJoystickAxis,     // a: 0 x, 1 y, 2 z, 3 rx, 4 ry, 5 rz, b: position
    kJoystickHat,      // a: hundredths of a degree or the centred value
    kFocus,            // a: active
    kWait,             // name: what the program must report (ScriptReport)
  };
  uint32_t poll;
  Kind kind;
  int64_t a, b, c;
  std::string name;
};

// The events of a script in the order they take effect (by poll, then by
// line). False with "<name>:<line>: <what>" for the first bad line.
bool ParseScript(const std::string& text, const char* name, std::vector<ScriptEvent>* events, std::string* error);
void ApplyScriptEvent(const ScriptEvent& event);

}  // namespace platform::input
