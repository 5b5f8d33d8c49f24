/*
 * Tests the input layer against its headless devices: tests set the state behind pin::Headless()
 * by hand or through a script, then read it back through the calls a program uses. A script is
 * lines of a poll number and an event. Loading applies poll 0 at once, and each StartPoll then
 * plays the poll the clock stands at and moves it on, unless a wait line holds it. Devices, script
 * clock and window state are shared by the whole process, so the fixture resets them around each
 * test, and tests that load several scripts reset in between.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/input/input.h"
#include "platform/input/key_codes.h"
#include "platform/window/window.h"
#include "tests/support/input_script_writer.h"
#include "tests/support/temp_dir.h"

namespace {

namespace pin = platform::input;
namespace win = platform::window;

// Resets on both sides of a test, so that it neither inherits open devices or a running script
// from an earlier one nor leaves its own behind.
class PlatformInput : public ::testing::Test {
protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
  static void ResetAll() {
    pin::Close();
    pin::ResetHeadless();
    win::HeadlessReset();
  }
};

TEST_F(PlatformInput, KeyNamesAndCodes) {
  uint8_t code = 0;
  const struct {
    const char* name;
    uint8_t code;
  } names[] = {{"ESCAPE", 0x01}, {"return", 0x1C}, {"1", 0x02}, {"0", 0x0B}, {"Down", 0xD0}, {"PRIOR", 0xC9},
               {"NUMPAD9", 0x49}, {"CONVERT", 0x79}, {"NOCONVERT", 0x7B}, {"SLEEP", 0xDF}};
  // Names match in any case, and "1" and "0" are here the keys of that name, not codes: "1" gives
  // 0x02.
  for (const auto& n : names) {
    ASSERT_TRUE(pin::KeyCodeByName(n.name, &code)) << n.name;
    EXPECT_EQ(code, n.code) << n.name;
  }
  // The constant's prefix is no part of a key's name. An empty or null name is answered with false
  // like an unknown one.
  EXPECT_FALSE(pin::KeyCodeByName("DIK_RETURN", &code));
  EXPECT_FALSE(pin::KeyCodeByName("", &code));
  EXPECT_FALSE(pin::KeyCodeByName(nullptr, &code));
}

TEST_F(PlatformInput, JoystickDeadZoneSpreadsTheRestOfTheTravel) {
  const struct {
    int32_t position, reported;
  } cases[] = {{0, 0},          {65535, 65535}, {32767, 32767}, {32768, 32767}, {-5, 0},        {70000, 65535},
               {22938, 32767},  {42597, 32767},  // 30 % either side of the middle
               {16384, 23406},  {49151, 42129}};
  // Positions outside 0..65535 are clamped first. Below the dead zone the remaining 70 % of the
  // half is stretched over the whole half, so 16384 times 10/7 gives about 23406. The upper half
  // mirrors it: 49151 is 16384 short of the end and reads 65535 - 23406 = 42129.
  for (const auto& c : cases) EXPECT_EQ(pin::ApplyAxisDeadZone(c.position), c.reported) << c.position;
}

TEST_F(PlatformInput, DevicesReadWhatTheHeadlessStateHolds) {
  uint8_t keys[pin::kKeyCount];
  pin::MouseState mouse;
  pin::JoystickState joystick;
  // Reading needs the device opened first; the state behind it does not matter.
  EXPECT_FALSE(pin::ReadKeyboard(keys)) << "nothing is open";
  ASSERT_TRUE(pin::Open(nullptr));
  ASSERT_TRUE(pin::OpenKeyboard());
  ASSERT_TRUE(pin::OpenMouse());
  EXPECT_FALSE(pin::OpenJoystick()) << "none attached";

  pin::Headless().keys[pin::DIK_Q] = 0x80;
  pin::Headless().wheel = 240;
  ASSERT_TRUE(pin::ReadKeyboard(keys));
  EXPECT_EQ(keys[pin::DIK_Q], 0x80);
  ASSERT_TRUE(pin::ReadMouse(&mouse));
  EXPECT_EQ(mouse.wheel, 240);
  ASSERT_TRUE(pin::ReadMouse(&mouse));
  EXPECT_EQ(mouse.wheel, 0) << "the movement is read once";
  // A lost keyboard fails the read although it is still open.
  pin::Headless().keyboard_lost = true;
  EXPECT_FALSE(pin::ReadKeyboard(keys));

  // Pads need no opening. User 0 is in range but not connected, while 4 and -1 lie outside 0..3;
  // all of them simply give false.
  EXPECT_FALSE(pin::GetPadState(0, nullptr));
  EXPECT_FALSE(pin::GetPadState(4, nullptr));
  EXPECT_FALSE(pin::GetPadState(-1, nullptr));
  pin::Headless().pads[3].connected = true;
  pin::Headless().pads[3].state.left_x = -7;
  pin::PadState pad{};
  ASSERT_TRUE(pin::GetPadState(3, &pad));
  EXPECT_EQ(pad.left_x, -7);

  pin::Headless().joystick.attached = true;
  // Axis 5 is rz. An axis at its end is outside the dead zone and keeps its value, while the
  // untouched x rests at 32767.
  pin::Headless().joystick.axes[5] = 0;
  ASSERT_TRUE(pin::OpenJoystick());
  ASSERT_TRUE(pin::ReadJoystick(&joystick));
  EXPECT_EQ(joystick.rz, 0);
  EXPECT_EQ(joystick.x, 32767) << "at rest in the middle";
  EXPECT_EQ(joystick.hats[0], pin::kHatCentred);
  pin::Headless().joystick.attached = false;
  EXPECT_FALSE(pin::ReadJoystick(&joystick)) << "unplugged";

  pin::Close();
  EXPECT_FALSE(pin::ReadKeyboard(keys));
  // With the system refusing to open, Open fails, and a device cannot be opened after that either.
  pin::Headless().system_opens = false;
  EXPECT_FALSE(pin::Open(nullptr));
  EXPECT_FALSE(pin::OpenKeyboard());
}

TEST_F(PlatformInput, ScriptLinesTakeEffectAsTheirPollBegins) {
  InputScript s;
  s.Line("# start").Line("").Pad(0, 2).Joystick(0).Key(0, "SPACE", true).Key(1, "space", false).Key(1, "200", true);
  // Both wheel lines fall in poll 2 and add up: 120 - 40 = 80. Mouse buttons count from 1 in a
  // script, so button 8 is entry 7 of the array.
  s.Mouse(2, 8, true).Wheel(2, 120).Wheel(2, -40).Cursor(2, -3, 4).PadButton(3, 2, "y", true);
  s.PadButton(3, 2, "dpad_left", true).PadThumb(3, 2, "ry", -32768).PadTrigger(3, 2, "lt", 255);
  // This releases the y button pressed earlier in the same poll. Lines of one poll apply in the
  // order written, so only the d-pad bit is left after poll 3.
  s.Line("3 PAD 2 Y UP   # case and blanks do not matter").JoystickButton(4, 32, true).JoystickAxis(4, "rz", 65535);
  s.JoystickHat(4, 27000).Focus(5, false).Focus(6, true).Line("7 joystick hat centre").Pad(7, 2, false);
  std::string error;
  // The focus starts on, so that its loss in poll 5 is a change the test can see.
  win::HeadlessSetFocus(true);
  ASSERT_TRUE(pin::LoadScriptText(s.Text(), "play.txt", &error)) << error;
  // A reference to the live state, not a copy: the checks below see what each StartPoll changes.
  pin::HeadlessDevices& d = pin::Headless();
  EXPECT_TRUE(d.pads[2].connected) << "poll 0 is the state at start";
  EXPECT_TRUE(d.joystick.attached);
  EXPECT_EQ(d.keys[pin::DIK_SPACE], 0x80);

  pin::StartPoll();  // poll 0: applied already
  EXPECT_EQ(d.keys[pin::DIK_SPACE], 0x80);
  EXPECT_EQ(d.keys[200], 0);
  pin::StartPoll();  // 1
  EXPECT_EQ(d.keys[pin::DIK_SPACE], 0);
  EXPECT_EQ(d.keys[200], 0x80);
  pin::StartPoll();  // 2
  EXPECT_EQ(d.mouse_buttons[7], 0x80);
  EXPECT_EQ(d.wheel, 80);
  EXPECT_EQ(win::GetCursorPos().x, -3);
  EXPECT_EQ(win::GetCursorPos().y, 4);
  pin::StartPoll();  // 3
  EXPECT_EQ(d.pads[2].state.buttons, pin::kPadDpadLeft);
  EXPECT_EQ(d.pads[2].state.right_y, -32768);
  EXPECT_EQ(d.pads[2].state.left_trigger, 255);
  pin::StartPoll();  // 4
  EXPECT_EQ(d.joystick.buttons[31], 0x80);
  EXPECT_EQ(d.joystick.axes[5], 65535);
  EXPECT_EQ(d.joystick.hats[0], 27000u);
  pin::StartPoll();  // 5
  EXPECT_FALSE(win::HeadlessCursor().app_active);
  pin::StartPoll();  // 6
  EXPECT_TRUE(win::HeadlessCursor().app_active);
  pin::StartPoll();  // 7
  EXPECT_EQ(d.joystick.hats[0], pin::kHatCentred);
  EXPECT_FALSE(d.pads[2].connected);
  // The count is the number of the poll to come: after polls 0 to 7 it is 8.
  EXPECT_EQ(pin::HeadlessPollCount(), 8u);
}

// 2,200 notches of 1,000,000 in one poll turn the wheel further than a read
// reports: the movement stops at the largest one, either way.
TEST_F(PlatformInput, AScriptsWheelStopsAtTheLargestMovement) {
  for (const int sign : {1, -1}) {
    // The second round must start from a wheel at rest, or the first round's movement would count
    // against it.
    pin::ResetHeadless();
    InputScript s;
    for (int i = 0; i < 2200; ++i) s.Wheel(1, sign * 1000000);
    std::string error;
    ASSERT_TRUE(pin::LoadScriptText(s.Text(), "wheel.txt", &error)) << error;
    // The first call plays poll 0, which is empty; the second plays poll 1 with all the notches.
    // 2,200,000,000 is past the 2,147,483,647 an int32_t can hold.
    pin::StartPoll();
    pin::StartPoll();
    // The smallest int is written as a difference because 2147483648 does not fit an int before
    // the minus is applied.
    EXPECT_EQ(pin::Headless().wheel, sign > 0 ? 2147483647 : -2147483647 - 1);
  }
}

TEST_F(PlatformInput, ScriptsOutOfOrderApplyByPoll) {
  std::string error;
  // Applied in the order of the text, A would go down and up again. By poll, A is released in poll
  // 1 and pressed in poll 2, so it ends down, and B the other way round.
  ASSERT_TRUE(pin::LoadScriptText("2 A down\n1 A up\n1 B down\n2 B up\n", "t", &error)) << error;
  pin::StartPoll();
  pin::StartPoll();
  EXPECT_EQ(pin::Headless().keys[pin::DIK_B], 0x80);
  pin::StartPoll();
  EXPECT_EQ(pin::Headless().keys[pin::DIK_A], 0x80);
  EXPECT_EQ(pin::Headless().keys[pin::DIK_B], 0);
}

// A wait line holds the script's clock at its poll until the program
// reports what it waits for, and a report that comes before the clock gets
// there moves the clock on to it; the lines after it keep their distance
// from the report. Reports of anything else, or with no wait ahead, change
// nothing.
TEST_F(PlatformInput, AWaitLineTiesTheScriptsClockToTheReport) {
  const std::string script = "1 A down\n3 wait map smp01\n4 A up\n6 wait scene game\n7 B down\n";
  // Plays polls until the key reads down and returns how many it took, or -1 when the limit is
  // reached first, so a clock that stays stuck fails the test instead of hanging it.
  const auto pollsUntil = [](uint8_t key, int limit) {
    for (int n = 1; n <= limit; ++n) {
      pin::StartPoll();
      if (pin::Headless().keys[key] == 0x80) return n;
    }
    return -1;
  };
  std::string error;
  // Late: the clock stands at 3 until the map comes at the tenth poll.
  ASSERT_TRUE(pin::LoadScriptText(script, "late.txt", &error)) << error;
  // Polls 0, 1 and 2 bring the count to 3, and the seven calls after them leave it there.
  for (int n = 0; n < 10; ++n) pin::StartPoll();
  EXPECT_EQ(pin::HeadlessPollCount(), 3u);
  EXPECT_EQ(pin::Headless().keys[pin::DIK_A], 0x80) << "A is still held";
  pin::ScriptReport("map smp02");
  // The script does wait for this report, but only at its second wait. Coming while the first one
  // holds the clock, it is dropped and not kept for later.
  pin::ScriptReport("scene game");
  pin::StartPoll();
  EXPECT_EQ(pin::HeadlessPollCount(), 3u) << "other reports do not release it";
  pin::ScriptReport("map smp01");
  // The released clock plays poll 3 here, and the next call plays poll 4 with the release of A.
  pin::StartPoll();
  EXPECT_EQ(pin::HeadlessPollCount(), 4u);
  pin::StartPoll();
  EXPECT_EQ(pin::Headless().keys[pin::DIK_A], 0) << "A goes up one poll after the map";

  // Early: both reports come before their lines' polls; each moves the
  // clock on, and B goes down one poll after the game scene.
  pin::ResetHeadless();
  ASSERT_TRUE(pin::LoadScriptText(script, "early.txt", &error)) << error;
  pin::StartPoll();
  pin::ScriptReport("map smp01");
  // Only poll 0 has been played, so the count was 1 and the report itself moves it to 3.
  EXPECT_EQ(pin::HeadlessPollCount(), 3u);
  pin::StartPoll();
  // The press of A belongs to poll 1, which the clock jumped over. Events that are passed this way
  // still apply.
  EXPECT_EQ(pin::Headless().keys[pin::DIK_A], 0x80);
  // The clock stands at 4 and jumps to 6. The release of A in poll 4 is passed over and must still
  // take effect, as checked below.
  pin::ScriptReport("scene game");
  EXPECT_EQ(pollsUntil(pin::DIK_B, 5), 2) << "the poll that passes the wait, then the one of B";
  EXPECT_EQ(pin::Headless().keys[pin::DIK_A], 0);
  pin::ScriptReport("scene game");  // nothing waits any more
  EXPECT_EQ(pin::HeadlessPollCount(), 8u);

  // A menu's opening, its kind written in any case: the clock stands at 2
  // until "menu SHOPTOPMENU", not a map or scene of that name.
  pin::ResetHeadless();
  ASSERT_TRUE(pin::LoadScriptText("2 wait MENU SHOPTOPMENU\n3 A down\n", "menu.txt", &error)) << error;
  // Polls 0 and 1 are played and the other four calls find the clock held at 2.
  for (int n = 0; n < 6; ++n) pin::StartPoll();
  pin::ScriptReport("map SHOPTOPMENU");
  pin::ScriptReport("scene SHOPTOPMENU");
  pin::StartPoll();
  EXPECT_EQ(pin::HeadlessPollCount(), 2u);
  pin::ScriptReport("menu SHOPTOPMENU");
  // Released, the clock plays poll 2 and then poll 3, where A goes down.
  EXPECT_EQ(pollsUntil(pin::DIK_A, 5), 2);
}

TEST_F(PlatformInput, BadLinesNameTheFileAndLine) {
  const struct {
    // A std::string, since the last two texts hold a NUL byte. They give their length, 25 and 15
    // bytes, because construction from a plain literal would stop at the NUL and hide what is
    // tested.
    std::string text;
    std::string error;
  } cases[] = {
      {"0 RETURN down\n\nx RETURN down\n", "s.txt:3: poll 'x' is not a whole number from 0 to 2147483647"},
      {"-1 RETURN down", "s.txt:1: poll '-1' is not a whole number from 0 to 2147483647"},
      {"99999999999 RETURN down", "s.txt:1: poll '99999999999' is not a whole number from 0 to 2147483647"},
      {"0", "s.txt:1: expected <poll> and an event"},
      {"0 RETURN", "s.txt:1: expected <poll> <key> down|up"},
      {"0 RETURN pressed", "s.txt:1: 'pressed' is neither down nor up"},
      {"0 RETURN down now", "s.txt:1: 'now' is one word too many for <poll> <key> down|up"},
      {"0 FOO down", "s.txt:1: 'FOO' is no key name, nor an event"},
      {"0 256 down", "s.txt:1: key code '256' is not a whole number from 0 to 255"},
      {"0 1x down", "s.txt:1: key code '1x' is not a whole number from 0 to 255"},
      {"0 mouse 9 down", "s.txt:1: mouse button '9' is not a whole number from 1 to 8"},
      {"0 mouse 0 down", "s.txt:1: mouse button '0' is not a whole number from 1 to 8"},
      {"0 wheel", "s.txt:1: expected <poll> wheel <movement>"},
      {"0 wheel 1.5", "s.txt:1: wheel movement '1.5' is not a whole number from -1000000 to 1000000"},
      {"0 cursor 1", "s.txt:1: expected <poll> cursor <x> <y>"},
      {"0 pad 4 connect", "s.txt:1: pad user '4' is not a whole number from 0 to 3"},
      {"0 pad 0", "s.txt:1: expected <poll> pad <user> and what the pad does"},
      {"0 pad 0 z down", "s.txt:1: 'z' is no pad button, thumb, trigger, connect or disconnect"},
      {"0 pad 0 lx 40000", "s.txt:1: thumb '40000' is not a whole number from -32768 to 32767"},
      {"0 pad 0 rt 256", "s.txt:1: trigger '256' is not a whole number from 0 to 255"},
      {"0 pad 0 a", "s.txt:1: expected <poll> pad <user> <button> down|up"},
      {"0 joystick", "s.txt:1: expected <poll> joystick and what the joystick does"},
      {"0 joystick button 33 down", "s.txt:1: joystick button '33' is not a whole number from 1 to 32"},
      {"0 joystick hat 36000", "s.txt:1: hat angle '36000' is not a whole number from 0 to 35999"},
      {"0 joystick x 65536", "s.txt:1: axis position '65536' is not a whole number from 0 to 65535"},
      {"0 joystick w 5", "s.txt:1: 'w' is no joystick axis, button, hat, attach or detach"},
      {"0 focus maybe", "s.txt:1: 'maybe' is not on or off"},
      {"0 focus on off", "s.txt:1: 'off' is one word too many for <poll> focus on|off"},
      {"0 wait scene", "s.txt:1: expected <poll> wait scene|map|menu <name>"},
      {"0 wait level smp01", "s.txt:1: 'level' is not scene or map or menu"},
      {std::string("0 UP down\n10 UP\0XYZ down\n", 25), "s.txt:2: a NUL byte in the line"},
      {std::string("0 RETURN down \0", 15), "s.txt:1: a NUL byte in the line"},
  };
  for (const auto& c : cases) {
    pin::ResetHeadless();
    std::string error;
    EXPECT_FALSE(pin::LoadScriptText(c.text, "s.txt", &error)) << c.text;
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(pin::Headless().keys[pin::DIK_RETURN], 0) << "nothing of a bad script applies";
  }
}

TEST_F(PlatformInput, ScriptFiles) {
  TempDir dir;
  dir.Write("good.txt", InputScript().Key(0, "DOWN", true).Text());
  dir.Write("bad.txt", std::string("0 DOWN down\r\n1 DOWN sideways\r\n"));
  std::string error;
  EXPECT_TRUE(pin::LoadScript((dir / "good.txt").c_str(), &error)) << error;
  // Loading from a file applies poll 0 at once too, without a StartPoll.
  EXPECT_EQ(pin::Headless().keys[pin::DIK_DOWN], 0x80);
  EXPECT_FALSE(pin::LoadScript((dir / "bad.txt").c_str(), &error));
  // Messages begin with the path as it was passed in. The slash binds tighter than the plus, so
  // the path is joined before the text is added.
  EXPECT_EQ(error, dir / "bad.txt" + ":2: 'sideways' is neither down nor up");
  EXPECT_FALSE(pin::LoadScript((dir / "missing.txt").c_str(), &error));
  EXPECT_EQ(error, dir / "missing.txt" + ": cannot be read");
  // A folder has no text to read and must give the same message as a missing file.
  EXPECT_FALSE(pin::LoadScript(dir.Path().c_str(), &error)) << "a folder";
  EXPECT_EQ(error, dir.Path() + ": cannot be read");
}

}  // namespace
