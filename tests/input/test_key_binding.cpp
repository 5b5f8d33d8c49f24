/*
 * Checks how actions, known by name, are bound to keys, mouse inputs and pad buttons, and what the
 * queries by action name make of those bindings. A test sets up fake devices, calls Start for the
 * default bindings, changes device state with calls such as SetKey, and then polls. PollInput
 * turns the device state into the records that the queries read, so a change made after the last
 * poll is not seen yet. Binding edits take effect on the stored tables directly and need no poll
 * to be read back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "input/key_config.h"
#include "platform/input/input.h"
#include "platform/input/key_codes.h"
#include "tests/support/input_fixture.h"

namespace {

namespace pin = platform::input;

using KeyBindingTest = InputTest;

TEST_F(KeyBindingTest, EditsAndReads) {
  Start();
  // Both start at 9 so that the zeros expected below prove the call wrote them.
  uint8_t kind = 9;
  uint32_t code = 9;
  ClearKeyBinding("Enter", 1, 0);
  ASSERT_TRUE(GetKeyBinding("Enter", 1, &kind, &code, 0)) << "the entry stays";
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(code, 0u);
  // Slot 0 is untouched by the clearing of slot 1: kind 1 is a key, and 46 is the code of DIK_C.
  ASSERT_TRUE(GetKeyBinding("Enter", 0, &kind, &code, 0));
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(code, 46u);

  EXPECT_FALSE(GetMouseBinding("Enter", 0, &code, 0)) << "a key is no mouse button";
  ASSERT_TRUE(GetMouseBinding("Attack", 0, &code, 0));
  EXPECT_EQ(code, 3u);
  EXPECT_FALSE(GetKeyBinding("SkillTrg", 0, &kind, &code, 0)) << "no default keys, no entry";
  EXPECT_FALSE(GetKeyBinding("Enter", 3, &kind, &code, 0)) << "slots are 0..2";
  EXPECT_FALSE(GetKeyBinding("Enter", 0, &kind, &code, 1)) << "there is only device 0";

  // Wheel turns share the mouse codes with the buttons: code 1 is the wheel turned away, 2 is
  // towards the user, and button 0 starts at 3, which is why Attack reads back as 3.
  EXPECT_TRUE(IsActionBoundTo("PartyChange", kBindMouse, 1, 0));
  EXPECT_FALSE(IsActionBoundTo("PartyChange", kBindKey, 1, 0));
  EXPECT_TRUE(IsActionPadBoundTo("ZoomIn", kBindPad, 10, 0));
  EXPECT_FALSE(IsActionPadBoundTo("ZoomIn", kBindPad, 11, 0));

  // Pad slots differ from key slots here: a cleared pad slot makes the read fail, while a cleared
  // key slot still reads as kind 0, code 0.
  ClearPadBinding("Guard", 0, 0);
  EXPECT_FALSE(GetPadBinding("Guard", 0, &code, 0));
  SetPadBinding("Guard", 2, 55, 0);
  ASSERT_TRUE(GetPadBinding("Guard", 2, &code, 0));
  EXPECT_EQ(code, 55u);
  // Clearing the whole table drops the entries themselves, so the read that succeeded on a cleared
  // slot above now fails.
  ClearKeyBindings(0);
  EXPECT_FALSE(GetKeyBinding("Enter", 0, &kind, &code, 0));
  ClearPadBindings(0);
  EXPECT_FALSE(GetPadBinding("Guard", 2, &code, 0));
}

TEST_F(KeyBindingTest, QueriesReadEverySlotOfTheAction) {
  pin::PadState& pad = ConnectPad();
  Start();
  // Enter: key C and the pad's south face, A.
  SetKey(pin::DIK_C, true);
  PollInput();
  EXPECT_TRUE(IsActionTrigger("Enter", 0));
  EXPECT_TRUE(IsActionKeyTrigger("Enter", 0));
  EXPECT_TRUE(IsActionKeyHeld("Enter", 0));
  EXPECT_FALSE(IsActionPadHeld("Enter", 0));
  // The key goes up and the pad button down within the same poll. The action still triggers anew,
  // because the pad's press is new even though the action was held a tick earlier.
  SetKey(pin::DIK_C, false);
  pad.buttons = pin::kPadA;
  PollInput();
  EXPECT_TRUE(IsActionTrigger("Enter", 0));
  EXPECT_TRUE(IsActionRepeat("Enter", 0));
  EXPECT_TRUE(IsActionPadHeld("Enter", 0));
  EXPECT_FALSE(IsActionKeyTrigger("Enter", 0)) << "the pad is not a key";
  EXPECT_FALSE(IsActionKeyHeld("Enter", 0));

  // PartyChange: key E and the wheel turned away.
  Devices().wheel = 120;
  PollInput();
  EXPECT_TRUE(IsActionTrigger("PartyChange", 0));
  EXPECT_FALSE(IsActionTrigger("PartyChangeRev", 0));

  // "SELECT" is never bound.
  for (const auto query : {IsActionTrigger, IsActionRepeat, IsActionHeld, IsActionLongHeld, IsActionRapid,
                           IsActionKeyTrigger, IsActionKeyHeld, IsActionPadHeld, IsActionPadUp})
    EXPECT_FALSE(query("SELECT", 0));
  // The pad still holds A, so the device number alone makes this false.
  EXPECT_FALSE(IsActionHeld("Enter", 1)) << "device 1";
}

TEST_F(KeyBindingTest, LongHeldIsHalfAHoldUnitWhateverTheLongPressTime) {
  Start();
  // A short long-press time lets the key's own longPress record reach 2 while the action query
  // still says no, which shows that the query does not follow this setting.
  Mgr().longPressTime = 0.1f;
  SetKey(pin::DIK_SPACE, true);
  for (int i = 0; i < 29; ++i) PollInput();
  EXPECT_FALSE(IsActionLongHeld("Avoid", 0));
  EXPECT_EQ(Key(pin::DIK_SPACE).longPress, 2u);
  for (int i = 0; i < 3; ++i) PollInput();
  EXPECT_TRUE(IsActionLongHeld("Avoid", 0));
}

TEST_F(KeyBindingTest, GuardIsUpOnlyWhileItsKeyAndItsTriggerAreUp) {
  struct Case {
    bool pad;
    bool key_f;
    uint8_t right_trigger;
    bool up;
  };
  // Guard has key F and the right trigger, and either one being down makes the answer false. A
  // trigger value of 12 still counts as released and 13 does not. Without a pad the key alone
  // decides.
  const Case cases[] = {
      {true, false, 0, true},    {true, true, 0, false},  {true, false, 13, false},  // trigger not fully released
      {true, false, 12, true},   {true, false, 255, false}, {false, false, 0, true}, {false, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.pad ? "pad" : "no pad") << " F " << c.key_f << " trigger "
                                    << int{c.right_trigger});
    // Each case starts from a fresh state, so a key or trigger held by the previous row cannot
    // leak into this one.
    Reset();
    if (c.pad) ConnectPad().right_trigger = c.right_trigger;
    Start();
    SetKey(pin::DIK_F, c.key_f);
    PollInput();
    EXPECT_EQ(IsActionPadUp("Guard", 0), c.up);
  }
  // An action without key or mouse bindings is never up.
  EXPECT_FALSE(IsActionPadUp("SkillTrg", 0));
}

TEST_F(KeyBindingTest, MoveAxes) {
  struct Case {
    const char* name;
    std::function<void()> hold;
    // keyboard_priority goes into the system settings, while prefer_pad is passed with each axis
    // query and can override it.
    int8_t keyboard_priority;
    int32_t prefer_pad;
    // Axes run from -127 to 127, with x positive to the right and y positive downwards, so a stick
    // pulled fully down (-32768) gives +127.
    int32_t x, y;
  };
  // Walking divides the axis by four and drops the fraction towards zero: 127 / 4 gives 31, and
  // the half stick's 63 / 4 gives 15. With A and D both down, left wins. With keys first, the
  // d-pad is ignored even when no key is held, as the last row shows.
  const Case cases[] = {
      {"A", [] { SetKey(pin::DIK_A, true); }, 0, 0, -127, 0},
      {"Right arrow and Down arrow", [] { SetKey(pin::DIK_RIGHT, true), SetKey(pin::DIK_DOWN, true); }, 0, 0, 127, 127},
      {"W", [] { SetKey(pin::DIK_W, true); }, 0, 0, 0, -127},
      {"A and D", [] { SetKey(pin::DIK_A, true), SetKey(pin::DIK_D, true); }, 0, 0, -127, 0},
      {"A and walk", [] { SetKey(pin::DIK_A, true), SetMouseButton(1, true); }, 0, 0, -31, 0},
      {"stick half right and walk",
       [] { Devices().pads[0].state.left_x = 16192, SetMouseButton(1, true); }, 0, 0, 15, 0},
      {"stick half right", [] { Devices().pads[0].state.left_x = 16192; }, 0, 0, 63, 0},
      {"stick down", [] { Devices().pads[0].state.left_y = -32768; }, 0, 0, 0, 127},
      {"d-pad left and D", [] { Devices().pads[0].state.buttons = pin::kPadDpadLeft, SetKey(pin::DIK_D, true); }, 0,
       0, -127, 0},
      {"d-pad left and D, keys first",
       [] { Devices().pads[0].state.buttons = pin::kPadDpadLeft, SetKey(pin::DIK_D, true); }, 1, 0, 127, 0},
      {"d-pad left and D, keys first, pad preferred",
       [] { Devices().pads[0].state.buttons = pin::kPadDpadLeft, SetKey(pin::DIK_D, true); }, 1, 1, -127, 0},
      {"d-pad up, keys first", [] { Devices().pads[0].state.buttons = pin::kPadDpadUp; }, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    ConnectPad();
    Start();
    GetSystemData().SetByte(kSysKeyboardPriority, static_cast<uint8_t>(c.keyboard_priority));
    // The pad must be connected by now, since several of these functions write straight into the
    // state of pads[0].
    c.hold();
    PollInput();
    EXPECT_EQ(GetMoveAxisX(c.prefer_pad), c.x);
    EXPECT_EQ(GetMoveAxisY(c.prefer_pad), c.y);
  }
}

TEST_F(KeyBindingTest, InjectedPressLastsUntilTheNextPoll) {
  ConnectPad();
  Start();
  PollInput();
  SetPadBinding("Enter", 1, 200, 0);  // a stored button beyond the records is skipped
  InjectActionPress("Enter", 0);
  EXPECT_TRUE(IsActionTrigger("Enter", 0));
  EXPECT_TRUE(IsActionHeld("Enter", 0));
  // The south face is Enter's default pad button, so the injected press also shows in that
  // button's own record.
  EXPECT_TRUE(IsPadButtonRepeat(kSouthFace, 0));
  InjectActionPress("SELECT", 0);  // nothing bound, nothing pressed
  // The poll reads the devices again, where nothing is down, and so wipes out the injected press.
  PollInput();
  EXPECT_FALSE(IsActionTrigger("Enter", 0));
}

// Stored bindings may hold any byte. A code beyond the records of its kind
// answers nothing and reads nothing, yet stays as stored.
TEST_F(KeyBindingTest, CodesBeyondTheRecordsAnswerFalse) {
  ConnectPad().buttons = pin::kPadA | pin::kPadB | pin::kPadX | pin::kPadY;
  Start();
  SetMouseButton(0, true);
  // With these keys down, a code cut to one byte would hit a held key: 259 would become 3 and
  // 100000 would become 160. The loop stops before 255 because a uint8_t counter could never
  // exceed it.
  for (uint8_t code = 0; code < 255; ++code) SetKey(code, true);
  Devices().wheel = 120;
  const struct {
    BindingKind kind;
    uint32_t code;
  } beyond[] = {{kBindKey, 256}, {kBindKey, 259}, {kBindKey, 100000}, {kBindMouse, 11}, {kBindMouse, 14},
                {kBindMouse, 255}, {kBindPad, 60}, {kBindPad, 64}, {kBindPad, 255}};
  for (const auto& b : beyond) {
    SCOPED_TRACE(testing::Message() << int{b.kind} << " " << b.code);
    // Attack's default is mouse button 0, which is held here, so the defaults must go or they
    // would answer in place of the code under test.
    ClearKeyBindings(0);
    ClearPadBindings(0);
    if (b.kind == kBindKey) SetKeyBinding("Attack", 0, b.code, 0);
    if (b.kind == kBindMouse) SetMouseBinding("Attack", 0, b.code, 0);
    if (b.kind == kBindPad) SetPadBinding("Attack", 0, b.code, 0);
    PollInput();
    for (const auto query : {IsActionTrigger, IsActionRepeat, IsActionHeld, IsActionLongHeld, IsActionRapid,
                             IsActionKeyTrigger, IsActionKeyHeld, IsActionPadHeld, IsActionPadUp})
      EXPECT_FALSE(query("Attack", 0));
    // Injecting must skip the code as well, and must leave the binding as it was, which the reads
    // below check.
    InjectActionPress("Attack", 0);
    uint8_t kind = 0;
    uint32_t code = 0;
    if (b.kind == kBindPad) {
      ASSERT_TRUE(GetPadBinding("Attack", 0, &code, 0));
    } else {
      // Keys and mouse codes share one table, so this read serves both kinds; pad buttons have
      // their own.
      ASSERT_TRUE(GetKeyBinding("Attack", 0, &kind, &code, 0));
    }
    EXPECT_EQ(code, b.code) << "kept as stored";
  }
  // The queries by raw number keep the same limits, and they refuse negative numbers too.
  EXPECT_FALSE(IsKeyHeld(256));
  EXPECT_FALSE(IsKeyTrigger(-1, 0));
  EXPECT_FALSE(IsMouseButtonHeld(11));
  EXPECT_FALSE(IsMouseButtonTrigger(-3, 0));
  EXPECT_FALSE(IsPadButtonHeld(60, 0));
  EXPECT_FALSE(IsPadButtonTrigger(1000, 0));
  EXPECT_FALSE(IsPadButtonRepeat(-1, 0));
}

}  // namespace
