/*
 * Drives the input manager with simulated keyboard, mouse, pad and joystick state and checks the
 * button records, axes and queries that come out of it. A test sets up the devices, calls Start to
 * open them, changes raw state and calls PollInput, which turns that state into trigger, held,
 * repeat and hold-time values. Devices and settings are prepared before Start, and table-driven
 * tests call Reset first so that one case does not leak into the next. Focus changes take a
 * further step, since they reach the manager when the window is pumped.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "platform/input/input.h"
#include "platform/input/key_codes.h"
#include "tests/support/input_fixture.h"
#include "tests/support/input_script_writer.h"

namespace {

namespace pin = platform::input;

using InputMgrTest = InputTest;

// Lists the polls, counted from 1, at which the chosen byte is not 0: values 1, 0, 1 give {1, 3}.
// The member pointer lets one helper serve trigger, repeat and rapid.
std::vector<int> PollsWhere(const std::vector<ButtonState>& polls, uint8_t ButtonState::*field) {
  std::vector<int> out;
  for (size_t i = 0; i < polls.size(); ++i) {
    if (polls[i].*field != 0) out.push_back(static_cast<int>(i) + 1);
  }
  return out;
}

// A vector shorter than n comes back whole, so a missing repeat shows up as a failed comparison
// and not as a read past the end.
std::vector<int> Prefix(const std::vector<int>& v, size_t n) { return {v.begin(), v.begin() + std::min(n, v.size())}; }

TEST_F(InputMgrTest, HeldKeyTriggersRepeatsLongPressesAndFiresRapidly) {
  // The repeat and rapid lists hold just the first polls expected; longer results are cut to the
  // same length before they are compared.
  struct Case {
    float frame_rate;  // 0: 30 or fewer frames a second, tick step 1.0
    std::vector<int> repeats, rapids;
    int long_press;    // the poll at which longPress becomes 1
  };
  // At step 1.0 the first repeat comes ten polls after the press and the next ones two apart,
  // while rapid fire comes every three polls. At step 0.5 the spacing doubles to four and six,
  // which keeps the pace about the same in real time.
  const Case cases[] = {
      {0.0f, {1, 11, 13, 15, 17, 19, 21, 23}, {14, 17, 20, 23, 26}, 31},
      {30.0f, {1, 11, 13, 15}, {14, 17, 20}, 31},
      // Tick step 0.5. Sixty polls of 1/120 hold unit fall just short of 0.5
      // in single precision, so the long press comes one poll later than
      // the exact sum would give.
      {60.0f, {1, 22, 26, 30, 34}, {28, 34, 40, 46}, 62},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame_rate);
    Reset();
    SetMeasuredFrameRate(c.frame_rate);
    Start();
    SetKey(pin::DIK_RETURN, true);
    std::vector<ButtonState> polls;
    // Seventy polls reach past the latest long press, at poll 62, so the value 2 that follows it
    // is seen as well.
    for (int i = 0; i < 70; ++i) {
      PollInput();
      polls.push_back(Key(pin::DIK_RETURN));
    }
    EXPECT_EQ(PollsWhere(polls, &ButtonState::trigger), std::vector<int>{1});
    EXPECT_EQ(Prefix(PollsWhere(polls, &ButtonState::repeat), c.repeats.size()), c.repeats);
    EXPECT_EQ(Prefix(PollsWhere(polls, &ButtonState::rapid), c.rapids.size()), c.rapids);
    for (size_t i = 0; i < polls.size(); ++i) {
      const int poll = static_cast<int>(i) + 1;
      // longPress is 1 on a single poll and 2 from then on, so a caller can tell the moment of the
      // long press from the time after it.
      const uint32_t expected = poll < c.long_press ? 0 : poll == c.long_press ? 1 : 2;
      ASSERT_EQ(polls[i].longPress, expected) << "poll " << poll;
      ASSERT_EQ(polls[i].held, 1);
      ASSERT_EQ(polls[i].up, 0);
    }
    if (c.frame_rate <= 30.0f) {
      // From the 11th poll on, every second one repeats.
      const std::vector<int> repeats = PollsWhere(polls, &ButtonState::repeat);
      // Starts at the third repeat, because the gap between the first two is the initial delay of
      // ten polls (1 to 11).
      for (size_t i = 2; i < repeats.size(); ++i) EXPECT_EQ(repeats[i] - repeats[i - 1], 2);
    }
  }
}

TEST_F(InputMgrTest, PressAgainAfterReleaseOrSuppression) {
  ConnectPad().buttons = pin::kPadA;
  Start();
  SetKey(pin::DIK_C, true);
  SetMouseButton(0, true);
  PollInput();
  // The second poll with C still down shows that the trigger lasts one poll.
  PollInput();
  EXPECT_EQ(Key(pin::DIK_C).trigger, 0);

  SetKey(pin::DIK_C, false);
  PollInput();
  EXPECT_EQ(Key(pin::DIK_C).up, 1);
  EXPECT_EQ(Key(pin::DIK_C).held, 0);
  SetKey(pin::DIK_C, true);
  PollInput();
  EXPECT_EQ(Key(pin::DIK_C).trigger, 1) << "pressed again on the next poll";

  // A scene change while everything is held: keys and pad buttons do not
  // trigger again, the mouse is left as it was.
  const ButtonState mouse_before = Mouse(kMouseLeft);
  // Called between polls, so the checks that follow see what the call itself did to the records.
  SuppressHeldInputs();
  EXPECT_EQ(Key(pin::DIK_C).trigger, 0);
  EXPECT_EQ(Pad(15).trigger, 0);
  EXPECT_EQ(Mouse(kMouseLeft).holdTime, mouse_before.holdTime);
  // Every key and pad record, held or not, starts its hold anew at 0.01.
  for (uint32_t k = 0; k < uint32_t{kKeyRecords}; ++k) {
    ASSERT_EQ(Key(k).trigger, 0) << "key " << k;
    // The small hold time marks the input as already held: the polls below give no trigger. A
    // record whose hold time is 0 does trigger when its key is found down, as the lost keyboard
    // test shows.
    ASSERT_EQ(Key(k).holdTime, 0.01f) << "key " << k;
  }
  for (uint32_t b = 0; b < uint32_t{kPadButtonCount}; ++b) {
    ASSERT_EQ(Pad(b).trigger, 0) << "pad " << b;
    ASSERT_EQ(Pad(b).holdTime, 0.01f) << "pad " << b;
  }
  for (int i = 0; i < 20; ++i) {
    PollInput();
    ASSERT_EQ(Key(pin::DIK_C).trigger, 0);
    ASSERT_EQ(Pad(15).trigger, 0);
    ASSERT_EQ(Key(pin::DIK_C).held, 1) << "still held, only not new";
  }
  SetKey(pin::DIK_C, false);
  Devices().pads[0].state.buttons = 0;
  // This poll has to see the inputs released. Let go and pressed again between two polls, they
  // would look as if they had been held throughout.
  PollInput();
  SetKey(pin::DIK_C, true);
  Devices().pads[0].state.buttons = pin::kPadA;
  PollInput();
  EXPECT_EQ(Key(pin::DIK_C).trigger, 1);
  EXPECT_EQ(Pad(15).trigger, 1);
}

// One reading of the wheel is shown on two polls, with the trigger on the first alone, and is gone
// on the third.
TEST_F(InputMgrTest, WheelNotchStandsForTwoPolls) {
  struct Case {
    int32_t movement;
    uint32_t code, other;
  };
  for (const Case& c : {Case{120, kMouseWheelUp, kMouseWheelDown}, Case{-120, kMouseWheelDown, kMouseWheelUp}}) {
    SCOPED_TRACE(c.movement);
    Reset();
    Start();
    Devices().wheel = c.movement;
    PollInput();
    EXPECT_EQ(Mouse(c.code).trigger, 1);
    EXPECT_EQ(Mouse(c.code).held, 1);
    EXPECT_EQ(Mouse(c.other).held, 0);
    EXPECT_EQ(GetMouseWheel(), c.movement);
    // Three times the movement makes a mix-up visible: if the second turn were taken,
    // GetMouseWheel would give 360 instead of 120.
    Devices().wheel = 3 * c.movement;  // turned while the first reading stands: dropped
    PollInput();
    EXPECT_EQ(Mouse(c.code).trigger, 0);
    EXPECT_EQ(Mouse(c.code).held, 1);
    EXPECT_EQ(GetMouseWheel(), c.movement);
    PollInput();
    EXPECT_EQ(Mouse(c.code).held, 0);
    // The turn made during the second poll is not put off until later either: the third poll reads
    // 0.
    EXPECT_EQ(GetMouseWheel(), 0);
  }
}

TEST_F(InputMgrTest, ClicksCountOnlyOverTheClientArea) {
  // The window's client area covers (0, 0) to (1600, 900) on the screen.
  struct Case {
    int32_t x, y;
    bool full_screen;
    uint8_t clip_cursor;
    bool counts;
  };
  const Case cases[] = {
      {-1, 10, false, 0, false},  {10, -1, false, 0, false}, {1601, 10, false, 0, false},
      {10, 901, false, 0, false}, {0, 0, false, 0, true},    {1600, 900, false, 0, true},
      {800, 450, false, 0, true}, {-50, 10, true, 0, true},  {-50, 10, false, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << (c.full_screen ? " full screen" : "") << " clip "
                                    << int{c.clip_cursor});
    Reset();
    if (c.full_screen) SetFullScreen();
    Host().settings[kSettingClipCursor] = c.clip_cursor;
    Start();
    SetCursor(c.x, c.y);
    SetMouseButton(0, true);
    // Mouse records sit three above the device's button number: button 7 is record 10 here, and
    // button 2 is record 5 in the latch test.
    SetMouseButton(7, true);
    PollInput();
    EXPECT_EQ(Mouse(kMouseLeft).trigger, c.counts ? 1 : 0);
    EXPECT_EQ(Mouse(kMouseLeft).held, c.counts ? 1 : 0);
    EXPECT_EQ(Mouse(10).held, c.counts ? 1 : 0) << "the eighth button";
    // down follows the raw button wherever the cursor is, so code that must ignore clicks outside
    // the window has to look at held or trigger.
    EXPECT_EQ(Mouse(kMouseLeft).down, 1) << "the down byte is kept";
  }

  // Moving inside while still holding gives the press on that poll.
  Reset();
  Start();
  SetCursor(-20, -20);
  SetMouseButton(0, true);
  // Two polls outside leave the press uncounted, so the first poll inside still sees a new one.
  PollInput();
  PollInput();
  EXPECT_EQ(Mouse(kMouseLeft).held, 0);
  SetCursor(20, 20);
  PollInput();
  EXPECT_EQ(Mouse(kMouseLeft).trigger, 1);
}

TEST_F(InputMgrTest, LostKeyboardShowsNothingPressedAndFailedMouseReadKeepsItsRecords) {
  Start();
  SetKey(pin::DIK_SPACE, true);
  SetMouseButton(1, true);
  // Several polls build up a hold time above 0, so that the reset to 0 checked below is a real
  // change.
  for (int i = 0; i < 5; ++i) PollInput();
  EXPECT_TRUE(IsAnyInput(0));

  Devices().keyboard_lost = true;
  Devices().mouse_read_fails = true;
  const ButtonState mouse_before = Mouse(kMouseRight);
  PollInput();
  EXPECT_EQ(Key(pin::DIK_SPACE).held, 0);
  EXPECT_EQ(Key(pin::DIK_SPACE).holdTime, 0.0f);
  EXPECT_EQ(Key(pin::DIK_SPACE).down, 1) << "the down byte keeps its last value";
  // The right mouse button still counts as held on this poll, as the next check shows, so a held
  // mouse button does not make IsAnyInput(0) true.
  EXPECT_FALSE(IsAnyInput(0));
  EXPECT_EQ(Mouse(kMouseRight).held, 1);
  EXPECT_EQ(Mouse(kMouseRight).holdTime, mouse_before.holdTime) << "a failed mouse read leaves the records";

  Devices().keyboard_lost = false;
  Devices().mouse_read_fails = false;
  PollInput();
  EXPECT_EQ(Key(pin::DIK_SPACE).trigger, 1) << "a key still down when the keyboard returns is a new press";
  // The mouse records were kept through the failure, so the same button goes on being held,
  // whereas the key's record was cleared and starts again.
  EXPECT_EQ(Mouse(kMouseRight).trigger, 0);
}

// A pad that stops answering is cleared and not frozen, so a button held at that moment cannot
// stay stuck. The same device record resumes once the pad answers, with no new Start.
TEST_F(InputMgrTest, FailedPadReadResetsThePadUntilItAnswersAgain) {
  pin::PadState& pad = ConnectPad();
  Start();
  pad.buttons = pin::kPadA;
  pad.left_x = 30000;
  PollInput();
  PollInput();
  EXPECT_EQ(Pad(15).held, 1);
  // The raw 30000 reads as (30000 + 32768) / 32640 - 1, about 0.923.
  EXPECT_GT(GetLeftStickX(0), 0.9f);

  Devices().pads[0].connected = false;
  PollInput();
  // up is 0 as well: losing the pad is not reported as a release of its buttons.
  for (uint32_t b = 0; b < uint32_t{kPadButtonCount}; ++b) ASSERT_EQ(Pad(b).held | Pad(b).up | Pad(b).down, 0) << b;
  EXPECT_EQ(GetLeftStickX(0), 0.0f);
  EXPECT_FALSE(IsAnyInput(0));

  Devices().pads[0].connected = true;
  PollInput();
  // The reset wiped the hold, so A, down the whole time, comes back as a new press.
  EXPECT_EQ(Pad(15).trigger, 1);
  EXPECT_EQ(Pad(kSouthFace).trigger, 1) << "the south face is A";
}

TEST_F(InputMgrTest, XInputThumbsPassTwoDeadZones) {
  struct Case {
    int16_t x, y;
    float left_x, left_y;
    std::set<uint32_t> down;
  };
  // The values fit (raw + 32768) / 32640 - 1, with y negated so that up is negative. 9000 gives
  // 0.27966 and so -0.27966, and 32767 gives 1.0078: callers must not take 1 as the upper limit.
  const Case cases[] = {
      {5000, 5000, 0.0f, 0.0f, {}},
      {-7864, 7864, 0.0f, 0.0f, {}},
      {3000, 9000, 0.0f, -0.27966f, {}},  // x passes the first zone (about 0.096) but not the second
      {-32768, 0, -1.0f, 0.0f, {kLStickLeft}},
      {32767, 0, 1.0078f, 0.0f, {kLStickRight}},
      {0, 32767, 0.0f, -1.0078f, {kLStickUp}},
      {0, -32768, 0.0f, 1.0f, {kLStickDown}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    Reset();
    pin::PadState& pad = ConnectPad();
    // Both sticks get the same position, so one table checks that they are treated alike.
    pad.left_x = pad.right_x = c.x;
    pad.left_y = pad.right_y = c.y;
    Start();
    PollInput();
    EXPECT_NEAR(GetLeftStickX(0), c.left_x, 1e-4);
    EXPECT_NEAR(GetLeftStickY(0), c.left_y, 1e-4);
    EXPECT_NEAR(GetRightStickX(0), c.left_x, 1e-4);
    EXPECT_NEAR(GetRightStickY(0), c.left_y, 1e-4);
    // The loop relies on the four left stick directions being consecutive and on the right stick's
    // following in the same order, four places higher.
    for (uint32_t b = kLStickUp; b <= kLStickRight; ++b) {
      EXPECT_EQ(Pad(b).down, c.down.count(b)) << "left stick button " << b;
      EXPECT_EQ(Pad(b + 4).down, c.down.count(b)) << "right stick button " << b + 4;
    }
    // An axis off centre is enough: in the third case y is -0.27966 and no stick button is down,
    // yet there is input.
    EXPECT_EQ(IsAnyInput(0), c.left_x != 0.0f || c.left_y != 0.0f);
  }
}

TEST_F(InputMgrTest, XInputButtonsAndTriggers) {
  pin::PadState& pad = ConnectPad();
  Start();
  const struct {
    uint16_t bit;
    uint32_t button;
  } buttons[] = {
      {pin::kPadDpadUp, 0},        {pin::kPadDpadDown, 1},       {pin::kPadDpadLeft, 2},  {pin::kPadDpadRight, 3},
      {pin::kPadA, 15},            {pin::kPadB, 16},             {pin::kPadX, 17},        {pin::kPadY, 18},
      {pin::kPadLeftShoulder, 19}, {pin::kPadRightShoulder, 20}, {pin::kPadBack, 21},     {pin::kPadStart, 22},
      {pin::kPadLeftThumb, 23},    {pin::kPadRightThumb, 24},
  };
  for (const auto& b : buttons) {
    pad.buttons = b.bit;
    PollInput();
    // Looks at each record below the pseudo-buttons, so a bit that also set a wrong button would
    // fail. The pseudo-buttons are left out because they copy other records.
    for (uint32_t n = 0; n < kFirstPseudoButton; ++n) ASSERT_EQ(Pad(n).down, n == b.button ? 1 : 0) << b.bit;
  }
  pad.buttons = 0;
  // The trigger byte is divided by 255: 45 gives 0.1765 and 46 gives 0.1804, one on each side of
  // the limit.
  pad.left_trigger = 45;   // 0.176: not yet past 0.18
  pad.right_trigger = 46;  // 0.1804
  PollInput();
  EXPECT_EQ(Pad(kPadLeftTrigger).down, 0);
  EXPECT_EQ(Pad(kPadRightTrigger).down, 1);
  EXPECT_NEAR(Device().rightTrigger, 46.0f / 255.0f, 1e-6);
}

TEST_F(InputMgrTest, PseudoLeftTriggerCountsAsUpOnlyWhenFullyReleased) {
  pin::PadState& pad = ConnectPad();
  Start();
  // The steps below move the raw left trigger, so they say something about the pseudo-button only
  // while it is an alias of record 4.
  ASSERT_EQ(GetPadButtonAlias(kLeftTrigger, 0), 4);
  struct Step {
    uint8_t raw;
    uint8_t down, up;
  };
  // 12 of 255 is 0.047 and still counts as released, 13 is 0.051 and does not, and 60 is 0.235 and
  // counts as down. In between, the button is neither down nor up, so up must not be read as the
  // opposite of down. The way back down gives the same answers.
  const Step steps[] = {
      {0, 0, 1}, {12, 0, 1}, {13, 0, 0}, {60, 1, 0}, {13, 0, 0}, {12, 0, 1},
  };
  for (const Step& s : steps) {
    pad.left_trigger = s.raw;
    PollInput();
    EXPECT_EQ(Pad(kLeftTrigger).down, s.down) << int{s.raw};
    EXPECT_EQ(Pad(kLeftTrigger).up, s.up) << int{s.raw};
    EXPECT_EQ(Pad(kLeftTrigger).up, Pad(kPadLeftTrigger).up);
  }
}

TEST_F(InputMgrTest, JoystickHatSetsDirections) {
  struct Case {
    uint32_t hat;
    std::set<uint32_t> down;
  };
  // Angles are in hundredths of a degree, clockwise from up. A direction counts while the hat is
  // less than 80 degrees from it: 7999 is still up and right, 8000 is right alone, and 35000,
  // exactly 80 degrees from left, is up alone.
  const Case cases[] = {
      {pin::kHatCentred, {}},
      {0, {kPadUp}},
      {4500, {kPadUp, kPadRight}},
      {9000, {kPadRight}},
      {13500, {kPadRight, kPadDown}},
      {18000, {kPadDown}},
      {22500, {kPadDown, kPadLeft}},
      {27000, {kPadLeft}},
      {31500, {kPadLeft, kPadUp}},
      {7999, {kPadUp, kPadRight}},
      {8000, {kPadRight}},
      {28000, {kPadLeft}},
      {35000, {kPadUp}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hat);
    Reset();
    AttachJoystick().hats[0] = c.hat;
    Start();
    // Makes sure the joystick was opened, since without it the centred case would pass for the
    // wrong reason.
    ASSERT_EQ(Device().kind, uint32_t{kDirectInputPad});
    PollInput();
    for (uint32_t b = kPadUp; b <= kPadRight; ++b) EXPECT_EQ(Pad(b).down, c.down.count(b)) << "direction " << b;
  }
}

TEST_F(InputMgrTest, JoystickTriggerButtonsCountPastTheMiddleOfTheirAxis) {
  // Reported axis value, the trigger it reads as, and whether buttons 7 and
  // 8 (held) count, and whether released they count as up.
  struct Case {
    int32_t reported;
    float trigger;
    uint8_t held_down, released_up;
  };
  // The trigger is reported / 32640 - 1, so 588 gives -0.982. A held button counts near the
  // resting end and again past the middle, but not in between. A released one counts as up only
  // nearest to rest, so at 979 the button is neither down nor up.
  const Case cases[] = {
      {0, -1.0f, 1, 1},           // fully released
      {326, -0.99f, 1, 1},
      {588, -0.982f, 1, 0},       // between the release point and the button's range
      {979, -0.97f, 0, 0},
      {1632, -0.95f, 0, 0},       // about where the two ranges meet
      {2285, -0.93f, 0, 0},
      {16320, -0.5f, 0, 0},
      {32767, 0.0039f, 1, 0},     // the dead zone's middle, just past 0
      {65535, 1.0078f, 1, 0},
  };
  for (const Case& c : cases) {
    for (const uint8_t held : {uint8_t{1}, uint8_t{0}}) {
      SCOPED_TRACE(testing::Message() << c.reported << (held ? " held" : " released"));
      Reset();
      pin::HeadlessJoystick& j = AttachJoystick();
      j.axes[3] = j.axes[4] = AxisPositionFor(c.reported);  // rx and ry: the triggers
      // Raw buttons count from 0, so entries 6 and 7 are the buttons numbered 7 and 8.
      j.buttons[6] = j.buttons[7] = held ? 0x80 : 0;
      Start();
      PollInput();
      ASSERT_NEAR(Device().leftTrigger, c.trigger, 2e-4);
      ASSERT_NEAR(Device().rightTrigger, c.trigger, 2e-4);
      for (const uint32_t button : {kPadButton7, kPadButton8}) {
        if (held) {
          EXPECT_EQ(Pad(button).down, c.held_down) << button;
        } else {
          EXPECT_EQ(Pad(button).up, c.released_up) << button;
        }
      }
    }
  }
}

TEST_F(InputMgrTest, JoystickAxesAndButtons) {
  pin::HeadlessJoystick& j = AttachJoystick();
  j.axes[0] = 0;                          // x: left
  j.axes[1] = pin::kAxisMax;              // y: down
  j.axes[2] = pin::kAxisMax / 2 + 9000;  // z inside the dead zone
  j.axes[5] = 0;                          // rz: right stick up
  j.buttons[0] = 0x80;
  // Numbered buttons fill the records from 15 on: entry 0 is record 15 and entry 31 is record 46.
  j.buttons[31] = 0x80;
  Start();
  PollInput();
  EXPECT_NEAR(GetLeftStickX(0), -1.0f, 1e-6);
  // Raw y at its maximum means down and stays positive, whereas the XInput thumbs have their y
  // negated. In both cases down ends up positive.
  EXPECT_NEAR(GetLeftStickY(0), 1.0078f, 1e-4) << "no axis is inverted";
  EXPECT_EQ(GetRightStickX(0), 0.0f);
  EXPECT_NEAR(GetRightStickY(0), -1.0f, 1e-6);
  EXPECT_EQ(Pad(kLStickLeft).down, 1);
  EXPECT_EQ(Pad(kLStickDown).down, 1);
  EXPECT_EQ(Pad(kRStickUp).down, 1);
  EXPECT_EQ(Pad(15).down, 1);
  EXPECT_EQ(Pad(46).down, 1);
  EXPECT_EQ(Pad(kStart).down, 0) << "button 10 is not down";
  // Record 15 is the west face on a joystick and the south face on an XInput pad, so the aliases
  // depend on the kind of device that was opened.
  EXPECT_EQ(Pad(kWestFace).down, 1) << "button 1 is the west face";

  j.read_fails = true;
  PollInput();
  EXPECT_EQ(Pad(15).held, 0);
  EXPECT_EQ(GetLeftStickX(0), 0.0f);
}

TEST_F(InputMgrTest, PseudoButtonsCopyOnlyTriggersAndNumberedButtons) {
  // D-pad up is pressed along with A, so alias 0 names a record that is down and its refusal below
  // means something.
  ConnectPad().buttons = pin::kPadA | pin::kPadDpadUp;
  Start();
  struct Case {
    int32_t alias;
    bool copies;
  };
  // 15 is a numbered button and is copied. 0 is a direction, 47 and 59 lie past the last numbered
  // button, 46, and 1000 and -5 are no records at all; these leave the pseudo-button unpressed.
  const Case cases[] = {{15, true}, {0, false}, {4, false /* trigger at rest */}, {47, false}, {59, false}, {1000, false}, {-5, false}};
  for (const Case& c : cases) {
    SetPadButtonAlias(kWestFace, c.alias, 0);
    // A changed alias takes effect on the next poll, without a new Start.
    PollInput();
    EXPECT_EQ(Pad(kWestFace).held, c.copies ? 1 : 0) << c.alias;
  }
  // Pseudo-button indices outside the records touch nothing.
  SetPadButtonAlias(60, 15, 0);
  SetPadButtonAlias(-1, 15, 0);
  EXPECT_EQ(GetPadButtonAlias(60, 0), -1);
  EXPECT_EQ(GetPadButtonAlias(-1, 0), -1);
  EXPECT_EQ(GetPadButtonAlias(kWestFace, 1), -1) << "device 1 does not exist";
}

TEST_F(InputMgrTest, LatchThenRestoreGivesTheRecordsBack) {
  ConnectPad().buttons = pin::kPadB;
  Start();
  SetKey(pin::DIK_X, true);
  SetMouseButton(2, true);
  PollInput();
  // These are copies, taken before the latch changes the records they are compared with.
  const ButtonState key = Key(pin::DIK_X), mouse = Mouse(5), pad = Pad(16);
  // Latching hides the current trigger, repeat and held values from the queries and keeps them
  // aside until RestoreInputStates puts them back.
  LatchInputStates();
  EXPECT_FALSE(IsKeyTrigger(pin::DIK_X, 0));
  EXPECT_FALSE(IsKeyHeld(pin::DIK_X));
  EXPECT_FALSE(IsMouseButtonHeld(5));
  EXPECT_FALSE(IsPadButtonTrigger(16, 0));
  RestoreInputStates();
  for (const auto& [now, before] : {std::pair{Key(pin::DIK_X), key}, std::pair{Mouse(5), mouse}, std::pair{Pad(16), pad}}) {
    EXPECT_EQ(now.trigger, before.trigger);
    EXPECT_EQ(now.repeat, before.repeat);
    EXPECT_EQ(now.held, before.held);
    // Restoring also empties the saved copies.
    EXPECT_EQ(now.savedTrigger | now.savedRepeat | now.savedHeld, 0);
  }
  EXPECT_TRUE(IsKeyTrigger(pin::DIK_X, 0));
  EXPECT_TRUE(IsMouseButtonTrigger(5, 0));
  EXPECT_TRUE(IsPadButtonRepeat(16, 0));

  ClearInputEdges();
  // Not just the edges go: held is cleared too, so the queries show the key and the button as not
  // pressed although both are still down.
  EXPECT_FALSE(IsKeyHeld(pin::DIK_X));
  EXPECT_FALSE(IsPadButtonHeld(16, 0));
}

TEST_F(InputMgrTest, LosingTheFocusResetsEveryRecordAndIdlesThePad) {
  pin::PadState& pad = ConnectPad();
  pad.buttons = pin::kPadA;
  pad.left_x = 30000;
  Start();
  SetKey(pin::DIK_W, true);
  SetMouseButton(0, true);
  PollInput();

  platform::window::HeadlessSetFocus(false);
  // The focus change takes effect here, when the window is pumped, and resets the records without
  // waiting for a poll.
  PumpWindow();
  EXPECT_EQ(Host().input_resets, 1);
  EXPECT_EQ(Key(pin::DIK_W).down | Key(pin::DIK_W).held, 0);
  EXPECT_EQ(Mouse(kMouseLeft).down | Mouse(kMouseLeft).held, 0);
  EXPECT_EQ(Pad(15).down | Pad(15).held, 0);
  // The reset touches button records but not stick values, so until the next poll a caller can
  // still read the old deflection.
  EXPECT_GT(GetLeftStickX(0), 0.9f) << "the axes stay";

  // In the background the pad reads as idle, the keyboard still reads.
  PollInput();
  EXPECT_EQ(Pad(15).held, 0);
  EXPECT_EQ(GetLeftStickX(0), 0.0f);
  // The reset cleared W's record, so the key, down the whole time, is reported as a new press.
  EXPECT_EQ(Key(pin::DIK_W).trigger, 1);

  SetFullScreen();  // never in the background
  PollInput();
  // The pad polled as idle in the background, so A starts as a new press once the pad is read
  // again.
  EXPECT_EQ(Pad(15).trigger, 1);
  GameWindow().graphics = nullptr;

  platform::window::HeadlessSetFocus(true);
  PumpWindow();
  PollInput();
  EXPECT_EQ(Pad(15).held, 1);

  DestroyInput();
  platform::window::HeadlessSetFocus(false);
  PumpWindow();  // no manager: nothing to reset, nothing breaks
  EXPECT_EQ(Host().input_resets, 2);
}

TEST_F(InputMgrTest, DevicesOpenInOrderAndStopAtTheFirstMissing) {
  struct Case {
    const char* name;
    std::function<void(pin::HeadlessDevices&)> set;
    bool keyboard, mouse;
    uint32_t kind;
    int32_t user;
  };
  // Opening goes from input system to keyboard to mouse and then looks for a pad. In the second
  // and third cases a pad is connected and yet not found, because an earlier step failed. Among
  // XInput pads the lowest user wins (2 before 3), and a joystick is taken only if there is no
  // such pad.
  const Case cases[] = {
      {"all there", [](pin::HeadlessDevices&) {}, true, true, kNoPad, -1},
      {"no input system", [](pin::HeadlessDevices& d) { d.system_opens = false; d.pads[1].connected = true; },
       false, false, kNoPad, -1},
      {"no keyboard", [](pin::HeadlessDevices& d) { d.keyboard_opens = false; d.pads[1].connected = true; },
       false, false, kNoPad, -1},
      {"no mouse", [](pin::HeadlessDevices& d) { d.mouse_opens = false; }, true, false, kNoPad, -1},
      {"pad at user 2", [](pin::HeadlessDevices& d) { d.pads[2].connected = d.pads[3].connected = true; }, true,
       true, kXInputPad, 2},
      {"pad before joystick", [](pin::HeadlessDevices& d) { d.pads[0].connected = d.joystick.attached = true; },
       true, true, kXInputPad, 0},
      {"joystick", [](pin::HeadlessDevices& d) { d.joystick.attached = true; }, true, true, kDirectInputPad, -1},
      {"joystick that will not open",
       [](pin::HeadlessDevices& d) { d.joystick.attached = true; d.joystick.opens = false; }, true, true, kNoPad,
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    // Has to come between Reset and Start, since Start is what opens the devices.
    c.set(Devices());
    Start();
    EXPECT_EQ(Mgr().keyboard, c.keyboard);
    EXPECT_EQ(Mgr().mouse, c.mouse);
    EXPECT_EQ(Device().kind, c.kind);
    EXPECT_EQ(Device().xinputUser, c.user);
    EXPECT_EQ(IsPadPresent(), c.kind != kNoPad);
    EXPECT_EQ(IsXInputDevice(0), c.kind == kXInputPad);
    // The devices that are missing read as nothing at all.
    SetKey(pin::DIK_A, true);
    SetMouseButton(0, true);
    PollInput();
    // The raw key and button are down in each case, so the result depends only on whether the
    // device was opened.
    EXPECT_EQ(IsKeyHeld(pin::DIK_A), c.keyboard);
    EXPECT_EQ(IsMouseButtonHeld(kMouseLeft), c.mouse);
  }
  DestroyInput();
  EXPECT_FALSE(IsPadPresent()) << "without a manager";
  EXPECT_FALSE(IsKeyHeld(pin::DIK_A));
  PollInput();  // harmless without a manager
}

TEST_F(InputMgrTest, PadTypeIsDetectedOncePerSettingsRecord) {
  struct Case {
    const char* name;
    std::function<void(pin::HeadlessDevices&)> set;
    int8_t type;
  };
  // The detected type is 0 for an XInput pad, 1 for a joystick and 2 for neither.
  const Case cases[] = {
      {"pad", [](pin::HeadlessDevices& d) { d.pads[3].connected = true; }, 0},
      {"joystick", [](pin::HeadlessDevices& d) { d.joystick.attached = true; }, 1},
      {"none", [](pin::HeadlessDevices&) {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    c.set(Devices());
    GetSystemData().SetByte(kSysPadTypeDetected, 0);
    // 9 is none of the detected types, so a type that was not written would show.
    GetSystemData().SetByte(kSysPadType, 9);
    SetKey(pin::DIK_Z, true);
    Start();
    EXPECT_EQ(GetSystemData().Byte(kSysPadType), c.type);
    EXPECT_EQ(GetSystemData().Byte(kSysPadTypeDetected), 1);
    // The test has not polled, so a held key can only come from a read made inside Start.
    EXPECT_TRUE(IsKeyHeld(pin::DIK_Z)) << "the detection reads the devices";
  }
  // Detected before: nothing is read or written.
  Reset();
  GetSystemData().SetByte(kSysPadType, 9);
  SetKey(pin::DIK_Z, true);
  Start();
  EXPECT_EQ(GetSystemData().Byte(kSysPadType), 9);
  // Here Start made no read, so the key, down since before Start, is not seen yet.
  EXPECT_FALSE(IsKeyHeld(pin::DIK_Z));
}

// Every record and value the poll writes, to compare two runs.
std::vector<double> Snapshot() {
  // A double holds bytes, 32-bit integers and floats exactly, so one vector can carry them all and
  // be compared for equality without a tolerance.
  const auto D = [](auto v) { return static_cast<double>(v); };
  std::vector<double> out;
  // Each record adds 11 numbers, so the position of a difference leads back to its record: keys
  // first, then mouse buttons, then pad buttons, and last the single values. The saved fields of
  // the latch are not included.
  const auto add = [&out, D](const ButtonState& r) {
    for (double v : {D(r.down), D(r.holdTime), D(r.up), D(r.repeatTimer), D(r.repeating),
                     D(r.trigger), D(r.repeat), D(r.held), D(r.longPress), D(r.rapidTimer),
                     D(r.rapid)})
      out.push_back(v);
  };
  const CInputMgr& m = *GetInputMgr();
  for (const ButtonState& r : m.keys) add(r);
  for (const ButtonState& r : m.mouseButtons) add(r);
  const InputDevice& d = *m.device;
  for (const ButtonState& r : d.buttons) add(r);
  for (double v : {D(d.leftX), D(d.leftY), D(d.rightX), D(d.rightY), D(d.leftTrigger),
                   D(d.rightTrigger), D(d.active), D(m.anyKeyDown), D(m.wheelDelta)})
    out.push_back(v);
  return out;
}

TEST_F(InputMgrTest, ScriptedInputGivesTheRecordsOfTheSameFramesSetDirectly) {
  using Frame = std::function<void(pin::HeadlessDevices&)>;
  struct Case {
    const char* name;
    InputScript script;
    std::vector<Frame> frames;  // what the same polls set through the headless devices
  };
  // The inner function copies code and down, because it is called after the outer call has
  // returned.
  const auto key = [](uint8_t code, bool down) { return [=](pin::HeadlessDevices& d) { d.keys[code] = down ? 0x80 : 0; }; };
  std::vector<Case> cases;
  {
    InputScript s;
    // The first argument is the poll at which the line applies. Key names work in either case, and
    // a number does too: "208" is the DOWN key. Mouse buttons count from 1 in the script, so
    // button 1 is mouse_buttons[0], while pads count from 0 as in the array.
    s.Pad(0, 1).PadThumb(0, 1, "lx", -20000).Key(0, "DOWN", true).Line("# the rest later");
    s.Key(1, "down", false).Mouse(1, 1, true).Wheel(1, -240).PadButton(1, 1, "right_shoulder", true);
    s.Key(2, "208", true).Cursor(2, -4, 5).PadTrigger(2, 1, "rt", 200).Mouse(3, 1, false);
    s.Focus(3, false).Focus(4, true).Key(4, "RETURN", true).PadThumb(4, 1, "ry", 32767).Pad(5, 1, false);
    // The frames run after this block has ended. What they capture by reference is key, which
    // lives until the end of the test, and not the script, which is copied into the case.
    cases.push_back({"keys, mouse, pad and focus", s,
                     {[&](pin::HeadlessDevices& d) {
                        d.pads[1].connected = true;
                        d.pads[1].state.left_x = -20000;
                        key(pin::DIK_DOWN, true)(d);
                      },
                      [&](pin::HeadlessDevices& d) {
                        key(pin::DIK_DOWN, false)(d);
                        d.mouse_buttons[0] = 0x80;
                        d.wheel -= 240;
                        d.pads[1].state.buttons |= pin::kPadRightShoulder;
                      },
                      [&](pin::HeadlessDevices& d) {
                        key(pin::DIK_DOWN, true)(d);
                        SetCursor(-4, 5);
                        d.pads[1].state.right_trigger = 200;
                      },
                      [](pin::HeadlessDevices& d) {
                        d.mouse_buttons[0] = 0;
                        platform::window::HeadlessSetFocus(false);
                      },
                      [&](pin::HeadlessDevices& d) {
                        platform::window::HeadlessSetFocus(true);
                        key(pin::DIK_RETURN, true)(d);
                        d.pads[1].state.right_y = 32767;
                      },
                      [](pin::HeadlessDevices& d) { d.pads[1].connected = false; },
                      [](pin::HeadlessDevices&) {}}});
  }
  {
    InputScript s;
    // Joystick buttons count from 1, so 7 and 32 are entries 6 and 31, and a hat angle of -1 means
    // centred. The last frame changes nothing and checks that both runs still agree after the
    // script has ended.
    s.Joystick(0).JoystickHat(0, 4500).JoystickAxis(0, "x", 1000).JoystickButton(1, 7, true);
    s.JoystickAxis(1, "rx", 60000).JoystickHat(2, -1).JoystickButton(2, 32, true).Joystick(3, false);
    cases.push_back({"joystick", s,
                     {[](pin::HeadlessDevices& d) {
                        d.joystick.attached = true;
                        d.joystick.hats[0] = 4500;
                        d.joystick.axes[0] = 1000;
                      },
                      [](pin::HeadlessDevices& d) {
                        d.joystick.buttons[6] = 0x80;
                        d.joystick.axes[3] = 60000;
                      },
                      [](pin::HeadlessDevices& d) {
                        d.joystick.hats[0] = pin::kHatCentred;
                        d.joystick.buttons[31] = 0x80;
                      },
                      [](pin::HeadlessDevices& d) { d.joystick.attached = false; },
                      [](pin::HeadlessDevices&) {}}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto run = [&](bool scripted) {
      // Both runs begin from the same cleared state, so a difference can only come from the way
      // the input was supplied.
      Reset();
      if (scripted) {
        std::string error;
        EXPECT_TRUE(pin::LoadScriptText(c.script.Text(), "test.txt", &error)) << error;
      } else {
        // The first frame goes in before Start because it connects the pad or joystick, which has
        // to be there when the devices are opened. The script is loaded at the same point for the
        // same reason.
        c.frames[0](Devices());
      }
      Start();
      std::vector<std::vector<double>> records;
      for (size_t poll = 0; poll < c.frames.size(); ++poll) {
        // Poll 0 is skipped because its frame was applied before Start. A second pass would repeat
        // relative changes such as the wheel's.
        if (!scripted && poll > 0) c.frames[poll](Devices());
        PollInput();
        // Pumping after the poll delivers a focus change made in the same frame, so the snapshot
        // includes the reset it causes.
        PumpWindow();
        records.push_back(Snapshot());
      }
      return records;
    };
    const std::vector<std::vector<double>> scripted = run(true);
    const std::vector<std::vector<double>> direct = run(false);
    ASSERT_EQ(scripted.size(), direct.size());
    // Compares poll by poll, so a failure names the first poll at which the script and the direct
    // settings part.
    for (size_t poll = 0; poll < scripted.size(); ++poll) EXPECT_EQ(scripted[poll], direct[poll]) << "poll " << poll;
  }
}

}  // namespace
