// Scripted input, the "--input" files: the script reader of the headless
// input backend (ParseScript through LoadScriptText), then a replay of a
// script it accepts through PollInput, tick by tick, with every action
// query after each. A script is loaded whole or not at all; a refused one
// names the file and the line; every event it accepts lies within the
// devices (so that applying it indexes nothing outside them); and after each
// poll the key and mouse records are down exactly while their devices are.
//
// Input: the script's text.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "fuzz/input_world.h"
#include "platform/input/script.h"
#include "tests/support/input_script_writer.h"

namespace {

namespace pin = platform::input;
using Kind = pin::ScriptEvent::Kind;

constexpr char kName[] = "fuzz.txt";
// A replay goes no further than this many polls past the script's start.
constexpr uint32_t kMaxPolls = 120;

bool In(int64_t value, int64_t low, int64_t high) { return value >= low && value <= high; }

bool WithinDevices(const pin::ScriptEvent& e) {
  switch (e.kind) {
    case Kind::kKey: return In(e.a, 0, pin::kKeyCount - 1) && In(e.b, 0, 1);
    case Kind::kMouseButton: return In(e.a, 0, pin::kMouseButtonCount - 1) && In(e.b, 0, 1);
    case Kind::kWheel: return In(e.a, -1000000, 1000000);
    case Kind::kCursor: return In(e.a, -100000, 100000) && In(e.b, -100000, 100000);
    case Kind::kPadConnect: return In(e.a, 0, pin::kPadUserCount - 1) && In(e.b, 0, 1);
    case Kind::kPadButton:
      return In(e.a, 0, pin::kPadUserCount - 1) && In(e.b, 1, 0xFFFF) && (e.b & (e.b - 1)) == 0 && In(e.c, 0, 1);
    case Kind::kPadThumb: return In(e.a, 0, pin::kPadUserCount - 1) && In(e.b, 0, 3) && In(e.c, -32768, 32767);
    case Kind::kPadTrigger: return In(e.a, 0, pin::kPadUserCount - 1) && In(e.b, 0, 1) && In(e.c, 0, 255);
    case Kind::kJoystickAttach: return In(e.a, 0, 1);
    case Kind::kJoystickButton: return In(e.a, 0, pin::kJoystickButtonCount - 1) && In(e.b, 0, 1);
    case Kind::kJoystickAxis: return In(e.a, 0, 5) && In(e.b, 0, pin::kAxisMax);
    case Kind::kJoystickHat: return In(e.a, 0, 35999) || e.a == pin::kHatCentred;
    case Kind::kFocus: return In(e.a, 0, 1);
    case Kind::kWait: return e.name.rfind("scene ", 0) == 0 || e.name.rfind("map ", 0) == 0;
  }
  return false;
}

// "<name>:<line>: <what>".
bool NamesTheLine(const std::string& error) {
  const std::string prefix = std::string(kName) + ":";
  if (error.compare(0, prefix.size(), prefix) != 0) return false;
  size_t at = prefix.size();
  const size_t digits = at;
  while (at < error.size() && std::isdigit(static_cast<unsigned char>(error[at]))) ++at;
  return at > digits && error.compare(at, 2, ": ") == 0 && error.size() > at + 2;
}

void CheckRecords() {
  const CInputMgr& mgr = *GetInputMgr();
  const pin::HeadlessDevices& d = pin::Headless();
  for (int32_t code = 0; code < kKeyRecords; ++code)
    FuzzCheck(mgr.keys[code].down == d.keys[code] >> 7, "a key record is not down while its key is");
  for (int32_t i = 0; i < pin::kMouseButtonCount; ++i)
    FuzzCheck(mgr.mouseButtons[kMouseLeft + i].down == d.mouse_buttons[i] >> 7,
              "a mouse record is not down while its button is");
}

}  // namespace

void FuzzSetUp() { SetUpInputWorld(); }

void FuzzSeeds(FuzzSeedList& seeds) {
  InputScript s;
  s.Key(0, "RETURN", true).Key(1, "RETURN", false).Key(2, "1", true).Key(2, "200", true).Key(3, "c", true);
  s.Mouse(1, 1, true).Mouse(3, 8, true).Wheel(2, 120).Wheel(2, -1000000).Cursor(4, -5, 900);
  s.Pad(0, 0).PadButton(1, 0, "a", true).PadThumb(2, 0, "lx", -32768).PadTrigger(3, 0, "rt", 255);
  s.Pad(5, 3).PadButton(6, 3, "right_shoulder", true).Pad(7, 0, false);
  s.Joystick(0).JoystickButton(1, 32, true).JoystickAxis(2, "rz", 65535).JoystickHat(3, 27000).JoystickHat(4, -1);
  s.Focus(5, false).Focus(6, true).Line("# a comment").Line("").Line("  8   ESCAPE   DOWN   # trailing");
  seeds.Add(s.Text());
  seeds.Add(std::string("0 RETURN down\n1 RETURN sideways\n"));
  seeds.Add(std::string("+3 pad 4 a down\n0 joystick hat 36000\n"));
  seeds.Add(std::string("4294967296 wheel 1\n2147483647 focus off\n0 key 9 down\n\r\n0\tmouse 9 up"));
  // Many wheel lines in one poll: their sum goes past what a poll reads.
  std::string wheel;
  for (int i = 0; i < 2200; ++i) wheel += "0 wheel 1000000\n";
  seeds.Add(wheel);
}

void FuzzInput(const uint8_t* data, size_t size) {
  ResetInputWorld();
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<pin::ScriptEvent> events;
  std::string parse_error;
  const bool parsed = pin::ParseScript(text, kName, &events, &parse_error);
  std::string error;
  const bool loaded = pin::LoadScriptText(text, kName, &error);
  FuzzCheck(parsed == loaded && error == parse_error, "the loader and the reader disagree");
  if (!loaded) {
    FuzzCheck(NamesTheLine(error), "a refused script does not name its file and line");
    FuzzCheck(pin::HeadlessPollCount() == 0, "a refused script is partly loaded");
    return;
  }
  FuzzCheck(std::is_sorted(events.begin(), events.end(),
                           [](const pin::ScriptEvent& x, const pin::ScriptEvent& y) { return x.poll < y.poll; }),
            "a script's events out of poll order");
  for (const pin::ScriptEvent& e : events) FuzzCheck(WithinDevices(e), "an event outside the devices");

  StartInputWorld();
  const uint32_t last = events.empty() ? 0 : events.back().poll;
  const uint32_t polls = std::min(last, kMaxPolls) + 2;
  for (uint32_t poll = 0; poll < polls; ++poll) {
    PollInputWorld();
    CheckRecords();
    AskEveryAction();
    GetMouseWheel();
  }
  DestroyInput();
}
