// Writes scripted input for the headless input backend, one event a line in
// the order given: "<poll> <what> ...", as the script format describes.
//
//   InputScript s;
//   s.Key(0, "DOWN", true).Key(1, "DOWN", false).Pad(0, 0).PadButton(2, 0, "a", true);
//   dir.Write("keys.txt", s.Text());
#pragma once

#include <cstdint>
#include <string>

class InputScript {
public:
  InputScript& Key(uint32_t poll, const std::string& key, bool down);
  InputScript& Mouse(uint32_t poll, int button, bool down);  // 1 left, 2 right, 3 middle ... 8
  InputScript& Wheel(uint32_t poll, int32_t movement);
  InputScript& Cursor(uint32_t poll, int x, int y);
  InputScript& Pad(uint32_t poll, int user, bool connected = true);
  InputScript& PadButton(uint32_t poll, int user, const std::string& button, bool down);
  InputScript& PadThumb(uint32_t poll, int user, const std::string& thumb, int16_t value);  // lx ly rx ry
  InputScript& PadTrigger(uint32_t poll, int user, const std::string& trigger, uint8_t value);  // lt rt
  InputScript& Joystick(uint32_t poll, bool attached = true);
  InputScript& JoystickButton(uint32_t poll, int button, bool down);  // 1..32
  InputScript& JoystickAxis(uint32_t poll, const std::string& axis, int32_t position);  // x y z rx ry rz
  InputScript& JoystickHat(uint32_t poll, int32_t angle);  // hundredths of a degree; -1 centred
  InputScript& Focus(uint32_t poll, bool on);
  // Any line as it stands: comments, blank lines, bad lines.
  InputScript& Line(const std::string& line);

  const std::string& Text() const { return text_; }

private:
  InputScript& Event(uint32_t poll, const std::string& rest);
  std::string text_;
};
