/*
 * Checks how a logical button turns into a pad bit through the game's button assignment, and how
 * held keys and stick positions turn into direction axes and a zoom amount. The assignment checks
 * write through the setters and read back through lookups that reach the assignment by way of the
 * global object's game. The axis checks set device state instead, with the pad connected before
 * Start opens the devices.
 */
#include <gtest/gtest.h>

#include <functional>

#include "input/button_assign.h"
#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "platform/input/input.h"
#include "platform/input/key_codes.h"
#include "tests/support/input_fixture.h"
#include "tests/support/test_game.h"

namespace {

namespace pin = platform::input;

class ButtonAssignTest : public InputTest {
protected:
  // As the game object sets it up.
  void SetUp() override {
    InputTest::SetUp();
    InitButtonAssign(Assign(), this);
    // 12 is cancel and 13 is confirm. Assigned to 3 and 0, they give the bits of those buttons, 2
    // and 8.
    SetButtonAssign12(Assign(), 3);
    SetButtonAssign13(Assign(), 0);
  }

  ButtonAssign* Assign() { return &game_.game->buttonAssign; }

  TestGame game_;
};

TEST_F(ButtonAssignTest, ConsolePadBitsThroughTheAssignment) {
  const uint32_t own_bits[] = {8, 4, 1, 2, 16, 32, 512, 256, 1024, 8192, 4096, 2048};
  for (int32_t n = 0; n < 12; ++n) {
    EXPECT_EQ(GetConsolePadBit(n, 0), own_bits[n]) << n;
    EXPECT_EQ(GetConsolePadBit(n, 1), own_bits[n]) << n;
  }
  for (int32_t flag : {0, 1}) {
    EXPECT_EQ(GetConsolePadBit(13, flag), 8u) << "confirm";
    EXPECT_EQ(GetConsolePadBit(12, flag), 2u) << "cancel";
  }

  // Swapping confirm and cancel.
  SetButtonAssign0(Assign(), 3);
  SetButtonAssign3(Assign(), 0);
  // With flag 1 button 0 goes through its assignment, 3, and gives own_bits[3], which is 2. With
  // flag 0 it keeps its own bit, 8.
  EXPECT_EQ(GetConsolePadBit(0, 1), 2u);
  EXPECT_EQ(GetConsolePadBit(0, 0), 8u);
  EXPECT_EQ(GetButtonAssignReverse(3), 0);
  EXPECT_EQ(GetButtonAssignReverse(0), 3);

  EXPECT_EQ(GetButtonAssign(20), 20);
  EXPECT_EQ(GetButtonAssign(-4), -4);
  EXPECT_EQ(GetConsolePadBit(20, 0), 0u);
  SetButtonAssign6(Assign(), -1);  // a negative choice from the settings: no bit
  EXPECT_EQ(GetButtonAssign(6), -1);
  EXPECT_EQ(GetConsolePadBit(6, 1), 0u);
  SetButtonAssign7(Assign(), 12);
  EXPECT_EQ(GetConsolePadBit(7, 1), 0u) << "values above 11 have no bit";
  EXPECT_EQ(GetButtonAssignReverse(12), 7);
  SetButtonAssign5(Assign(), 99);  // outside the reverse table: it is left alone
  EXPECT_EQ(GetButtonAssign(5), 99);
  EXPECT_EQ(GetButtonAssignReverse(14), -1);
  EXPECT_EQ(GetButtonAssignReverse(-1), -1);
  EXPECT_EQ(GetButtonAssignReverse(99), -1);
  SetButtonAssign12(Assign(), 5);
  // Entry 5 still names button 5, although that button now holds 99: a value outside the table
  // does not clear the old entry.
  EXPECT_EQ(GetButtonAssignReverse(5), 5) << "12 and 13 leave the reverse table";

  // Without a game object each logical button stands for itself.
  GetGlobalObject()->game = nullptr;
  EXPECT_EQ(GetButtonAssign(0), 0);
  EXPECT_EQ(GetButtonAssignReverse(0), -1);
  // Button 12 now stands for itself, and values above 11 have no bit.
  EXPECT_EQ(GetConsolePadBit(12, 1), 0u);
  EXPECT_EQ(GetConsolePadBit(0, 1), 8u);
}

TEST_F(ButtonAssignTest, DirectionAndStickAxes) {
  ConnectPad().left_x = -16448;  // -0.5
  Start();
  SetKey(pin::DIK_A, true);
  SetKey(pin::DIK_D, true);
  PollInput();
  EXPECT_EQ(GetDirAxisX(), 127) << "right wins";
  // Half of 127 is 63.5, cut to 63.
  EXPECT_EQ(GetStickAxisX(), -63);
  SetKey(pin::DIK_D, false);
  PollInput();
  EXPECT_EQ(GetDirAxisX(), -127);
  SetKey(pin::DIK_A, false);
  SetKey(pin::DIK_UP, true);
  SetKey(pin::DIK_DOWN, true);
  PollInput();
  // With neither A nor D held, the stick supplies the horizontal axis.
  EXPECT_EQ(GetDirAxisX(), -63);
  EXPECT_EQ(GetDirAxisY(), -127) << "up wins";
  EXPECT_EQ(GetStickAxisY(), 0);
}

TEST_F(ButtonAssignTest, StickZoomTakesTheFirstDirectionThatHolds) {
  struct Case {
    const char* name;
    float rx, ry, lx, ly;
    std::function<void()> bind;
    bool zooms;
    float amount;
  };
  const auto none = [] {};
  const Case cases[] = {
      {"right stick up", 0.5f, -0.7f, 0.0f, 0.0f, none, true, 0.7f},
      {"right stick down", 0.2f, 0.9f, 0.0f, 0.0f, none, true, -0.9f},
      {"right stick left: command, not zoom", -0.8f, 0.1f, 0.0f, -0.9f, none, false, 0.0f},
      {"exact diagonal, left stick up bound", -0.5f, 0.5f, 0.1f, -0.6f,
       [] { SetPadBinding("ZoomIn", 1, kLStickUp, 0); }, true, 0.6f},
      {"exact diagonal, left stick unbound", -0.5f, 0.5f, 0.1f, -0.6f, none, false, 0.0f},
      {"both centred", 0.0f, 0.0f, 0.0f, 0.0f, none, false, 0.0f},
      {"right up unbound, left bound", 0.0f, -0.8f, 0.0f, 0.9f,
       [] { ClearPadBinding("ZoomIn", 0, 0), SetPadBinding("ZoomOut", 1, kLStickDown, 0); }, false, 0.0f},
      {"right left bound to zoom out", -0.8f, 0.1f, 0.0f, 0.0f,
       [] { SetPadBinding("ZoomOut", 2, kRStickLeft, 0); }, true, -0.8f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The two diagonal cases have equal sticks and differ only in the binding, so a binding left
    // over from the case before would fail the second.
    Reset();
    Start();
    c.bind();
    InputDevice& d = Device();
    d.rightX = c.rx, d.rightY = c.ry, d.leftX = c.lx, d.leftY = c.ly;
    float amount = 123.0f;
    EXPECT_EQ(GetStickZoomInput(&amount), c.zooms);
    if (c.zooms) {
      EXPECT_FLOAT_EQ(amount, c.amount);
    }
  }
}

}  // namespace
