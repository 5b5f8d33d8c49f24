// The input service: the keyboard, the mouse, up to four pads of the kind
// that report fixed buttons, thumbs and triggers, and one joystick-style game
// controller. Every device is read by its immediate state; nothing is
// buffered and no device runs a thread of its own.
//
// Backends, chosen by BackendName("input") when the service opens:
// "headless" keeps device state that tests and scripted input set (below);
// "sdl2", the desktop default, reads SDL2's devices: the keys and mouse of
// the SDL2 window, game controllers as the pads of users 0 to 3 in the order
// they come (one that comes back takes its slot again) and any other
// joystick as the game controller; any other name ("none") has no devices.
// While a script is loaded the service reads the headless backend whatever
// was chosen, so that a replay drives the game the same way in every run.
//
// Scripted input (LoadScript) is a text file, one event a line; "#" starts a
// comment, blank lines are skipped, words are separated by blanks and their
// case does not matter:
//
//   <poll> <key> down|up               a key by name (key_codes.h; "0".."9" are
//                                      the digit keys) or by code up to 255
//   <poll> mouse <1..8> down|up        a mouse button: 1 left, 2 right, 3 middle
//   <poll> wheel <delta>               wheel movement, 120 a notch, positive away
//   <poll> cursor <x> <y>              the cursor, in screen pixels; the window
//                                      under it hears of the move at the next
//                                      message pump
//   <poll> pad <0..3> connect|disconnect
//   <poll> pad <0..3> <button> down|up dpad_up dpad_down dpad_left dpad_right
//                                      start back left_thumb right_thumb
//                                      left_shoulder right_shoulder a b x y
//   <poll> pad <0..3> lx|ly|rx|ry <-32768..32767>   a thumb, up positive
//   <poll> pad <0..3> lt|rt <0..255>   a trigger
//   <poll> joystick attach|detach
//   <poll> joystick button <1..32> down|up
//   <poll> joystick x|y|z|rx|ry|rz <0..65535>       where the axis is physically
//   <poll> joystick hat <0..35999>|centre           hundredths of a degree
//   <poll> focus on|off                the program gains or loses the activation
//   <poll> wait scene|map|menu <name>  the script's clock stands at <poll> when
//                                      the program reports "scene <name>" (a
//                                      scene starts: boot, title, game),
//                                      "map <name>" (a map has loaded) or
//                                      "menu <block>" (a menu screen opened)
//
// Polls count the reads of the devices from 0: the game reads them once per
// tick (and once more when it first looks for a pad). Lines of poll 0 give
// the state the devices are in when the game starts, so a pad or joystick
// connected at poll 0 is found at start; a line of poll n takes effect as
// the n-th read begins. Lines of one poll apply in file order; a device stays
// as the last line left it.
//
// A wait line ties the script's clock to the program, which may reach a
// scene, a map or a menu after more or fewer polls (a window's frames come as the
// display allows, a movie plays by the wall clock): when the clock reaches
// the line before the report, it stands still until the report comes; a
// report that comes earlier moves the clock on to the line's poll at once,
// applying the lines before it at the next poll. Only the first wait line
// not yet passed listens; the lines after it keep their distance from it.
#pragma once

#include <cstdint>
#include <string>

namespace platform::input {

constexpr int kKeyCount = 256;
constexpr int kMouseButtonCount = 8;
constexpr int kPadUserCount = 4;
constexpr int kJoystickButtonCount = 32;
constexpr int kJoystickHatCount = 4;

// Pad button bits.
enum PadButtonBit : uint16_t {
  kPadDpadUp = 0x0001,
  kPadDpadDown = 0x0002,
  kPadDpadLeft = 0x0004,
  kPadDpadRight = 0x0008,
  kPadStart = 0x0010,
  kPadBack = 0x0020,
  kPadLeftThumb = 0x0040,
  kPadRightThumb = 0x0080,
  kPadLeftShoulder = 0x0100,
  kPadRightShoulder = 0x0200,
  kPadA = 0x1000,
  kPadB = 0x2000,
  kPadX = 0x4000,
  kPadY = 0x8000,
};

struct MouseState {
  int32_t wheel;                       // movement since the last read; 120 a notch, positive away
  uint8_t buttons[kMouseButtonCount];  // bit 7 set while down
};

struct PadState {
  uint16_t buttons;  // PadButtonBit
  uint8_t left_trigger, right_trigger;
  int16_t left_x, left_y, right_x, right_y;  // y is positive up
};

constexpr uint32_t kHatCentred = 0xFFFFFFFFu;
constexpr int32_t kAxisMax = 65535;
// The part of each half of an axis, in ten-thousandths, that reads as the
// centre; beyond it the axis is spread over the whole range again.
constexpr int32_t kAxisDeadZone = 3000;

struct JoystickState {
  int32_t x, y, z, rx, ry, rz;          // 0..kAxisMax, dead zone applied
  uint32_t hats[kJoystickHatCount];     // hundredths of a degree clockwise from up, or kHatCentred
  uint8_t buttons[kJoystickButtonCount];  // bit 7 set while down
};

// Opens the service for the game window. False when there is no input
// system at all; the devices then stay closed.
bool Open(void* window);
// Closes every device and the service; harmless when closed.
void Close();

// Each device opens once; false when it is missing.
bool OpenKeyboard();
bool OpenMouse();
// The first attached joystick, looked for only now.
bool OpenJoystick();

// 256 bytes by key code, bit 7 set while down. False while the keyboard is
// lost to another program (each read tries to get it back) or not open.
bool ReadKeyboard(uint8_t state[kKeyCount]);
// False when the mouse could not be read; the next read tries again.
bool ReadMouse(MouseState* state);
// The pad of user 0..3, asked anew on every call and needing nothing open.
// False when no pad is connected there.
bool GetPadState(int user, PadState* state);
// False when the joystick is not open or could not be read (unplugged).
bool ReadJoystick(JoystickState* state);

// Begins one read of all devices: the game calls it once per poll, before
// the reads. The headless backend applies the script's lines of this poll.
void StartPoll();

// An axis position over its whole physical travel (0..kAxisMax) as the
// joystick reports it: inside the dead zone around the middle it reads
// 32767, beyond it the rest of the travel is spread over the full range.
int32_t ApplyAxisDeadZone(int32_t position);

// ---- headless backend ------------------------------------------------------

struct HeadlessPad {
  bool connected;
  PadState state;
};

struct HeadlessJoystick {
  bool attached;       // found by OpenJoystick
  bool opens;          // true: an attached joystick can be opened
  bool read_fails;
  int32_t axes[6];     // x, y, z, rx, ry, rz where the stick physically is, 0..kAxisMax
  uint32_t hats[kJoystickHatCount];
  uint8_t buttons[kJoystickButtonCount];
};

// The devices of the headless backend, which tests set directly.
struct HeadlessDevices {
  bool system_opens;    // Open succeeds
  bool keyboard_opens;
  bool mouse_opens;
  bool keyboard_lost;
  bool mouse_read_fails;
  uint8_t keys[kKeyCount];
  uint8_t mouse_buttons[kMouseButtonCount];
  int32_t wheel;        // movement not yet read
  HeadlessPad pads[kPadUserCount];
  HeadlessJoystick joystick;
};

HeadlessDevices& Headless();
// Every device present and at rest, no pad or joystick, no script, poll 0.
void ResetHeadless();
// The number of polls begun since the last reset, on the script's clock:
// polls a wait line held do not count, and one a report moved past do.
uint32_t HeadlessPollCount();
// What the program has reached ("scene game", "map smp01"), for the wait
// lines of a loaded script; nothing without one.
void ScriptReport(const char* what);
// The poll of the loaded script's last line; false without a script or
// with one that holds no lines.
bool ScriptLastPoll(uint32_t* poll);

// Loads a script for the headless backend (see above). False, with
// "<file>:<line>: <what is wrong>" or "<file>: cannot be read" in error, for
// a file that cannot be read or holds a bad line; nothing is loaded then.
bool LoadScript(const char* path, std::string* error);
// The same for a script given as text; name stands for the file in errors.
bool LoadScriptText(const std::string& text, const char* name, std::string* error);

}  // namespace platform::input
