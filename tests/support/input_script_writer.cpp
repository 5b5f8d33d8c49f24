/*
 * Turns scripted input events into lines of text. The typed methods spell their arguments as
 * words, Event puts the poll number in front, and Line appends the result to text_, the one piece
 * of state. These methods return the same object, so calls chain. Names, ranges and poll order go
 * in unchecked, exactly as the caller gives them.
 */
#include "tests/support/input_script_writer.h"

namespace {

const char* DownUp(bool down) { return down ? "down" : "up"; }

}  // namespace

InputScript& InputScript::Event(uint32_t poll, const std::string& rest) {
  return Line(std::to_string(poll) + " " + rest);
}

// Adds the newline itself: an empty string gives a blank line, and text that already ends in a
// newline gives an extra one.
InputScript& InputScript::Line(const std::string& line) {
  text_ += line;
  text_ += '\n';
  return *this;
}

// Key(0, "DOWN", true) becomes "0 DOWN down".
InputScript& InputScript::Key(uint32_t poll, const std::string& key, bool down) {
  return Event(poll, key + " " + DownUp(down));
}

InputScript& InputScript::Mouse(uint32_t poll, int button, bool down) {
  return Event(poll, "mouse " + std::to_string(button) + " " + DownUp(down));
}

InputScript& InputScript::Wheel(uint32_t poll, int32_t movement) {
  return Event(poll, "wheel " + std::to_string(movement));
}

InputScript& InputScript::Cursor(uint32_t poll, int x, int y) {
  return Event(poll, "cursor " + std::to_string(x) + " " + std::to_string(y));
}

InputScript& InputScript::Pad(uint32_t poll, int user, bool connected) {
  return Event(poll, "pad " + std::to_string(user) + (connected ? " connect" : " disconnect"));
}

InputScript& InputScript::PadButton(uint32_t poll, int user, const std::string& button, bool down) {
  return Event(poll, "pad " + std::to_string(user) + " " + button + " " + DownUp(down));
}

InputScript& InputScript::PadThumb(uint32_t poll, int user, const std::string& thumb, int16_t value) {
  return Event(poll, "pad " + std::to_string(user) + " " + thumb + " " + std::to_string(value));
}

// to_string takes the uint8_t as an int, so 255 is written as three digits and not as one
// character.
InputScript& InputScript::PadTrigger(uint32_t poll, int user, const std::string& trigger, uint8_t value) {
  return Event(poll, "pad " + std::to_string(user) + " " + trigger + " " + std::to_string(value));
}

InputScript& InputScript::Joystick(uint32_t poll, bool attached) {
  return Event(poll, attached ? "joystick attach" : "joystick detach");
}

InputScript& InputScript::JoystickButton(uint32_t poll, int button, bool down) {
  return Event(poll, "joystick button " + std::to_string(button) + " " + DownUp(down));
}

InputScript& InputScript::JoystickAxis(uint32_t poll, const std::string& axis, int32_t position) {
  return Event(poll, "joystick " + axis + " " + std::to_string(position));
}

// Every negative angle is written as "centre", not just -1; 9000 gives "joystick hat 9000".
InputScript& InputScript::JoystickHat(uint32_t poll, int32_t angle) {
  return Event(poll, "joystick hat " + (angle < 0 ? std::string("centre") : std::to_string(angle)));
}

InputScript& InputScript::Focus(uint32_t poll, bool on) { return Event(poll, on ? "focus on" : "focus off"); }
