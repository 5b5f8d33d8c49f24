// A clean input system for a test: the headless devices at rest, the game
// window open and active on the headless window service with the cursor
// inside it, a graphics host that passes the window's loss of activation on
// to input as the program's does, the settings record zero (pad type already
// detected, so that starting reads no devices), the tick step 1.0 and no
// input manager. Start() makes the manager as the program does.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "graphics/device/game_window.h"
#include "graphics/device/graphic_system.h"
#include "graphics/device/graphics_host.h"
#include "input/input_mgr.h"
#include "input/key_config.h"
#include "platform/input/input.h"
#include "platform/window/window.h"
#include "shell/frame_step.h"
#include "shell/system_data.h"
#include "tests/support/graphics_fixture.h"
#include "tests/support/input_window.h"

class InputTest : public ::testing::Test {
protected:
  void SetUp() override { Reset(); }
  void TearDown() override {
    Reset();
    platform::window::HeadlessReset();
    GameWindow() = CWindow();
    SetGraphicsHost(nullptr);
  }

  void Reset() {
    DestroyInput();
    platform::input::ResetHeadless();
    std::memset(GetSystemData().bytes, 0, kSystemDataBytes);
    GetSystemData().SetByte(kSysPadTypeDetected, 1);
    SetMeasuredFrameRate(0.0f);
    host_ = std::make_unique<InputGraphicsHost>();
    SetGraphicsHost(host_.get());
    full_screen_.reset();
    OpenGameWindow();
  }

  // The manager with the start-up configuration, its devices opened as the
  // headless backend has them now.
  static void Start() {
    CreateInput();
    ResetKeyConfig();
    StartInput(nullptr, nullptr);
  }

  static void PumpWindow() { PumpGameWindow(); }

  // The window in full screen, where it never counts as in the background
  // and every click counts.
  void SetFullScreen() {
    full_screen_.reset(new GraphicSystem());
    full_screen_->fullscreen = 1;
    GameWindow().graphics = full_screen_.get();
  }

  static platform::input::HeadlessDevices& Devices() { return platform::input::Headless(); }
  static void SetKey(uint8_t code, bool down) { Devices().keys[code] = down ? 0x80 : 0; }
  static void SetMouseButton(int index, bool down) { Devices().mouse_buttons[index] = down ? 0x80 : 0; }
  static void SetCursor(int32_t x, int32_t y) { platform::window::HeadlessSetCursorPos(platform::window::Point{x, y}); }

  static CInputMgr& Mgr() { return *GetInputMgr(); }
  static InputDevice& Device() { return *GetInputDevice(0); }
  static const ButtonState& Key(uint32_t code) { return Mgr().keys[code]; }
  static const ButtonState& Mouse(uint32_t code) { return Mgr().mouseButtons[code]; }
  static const ButtonState& Pad(uint32_t button) { return Device().buttons[button]; }

  // A pad of the fixed-button kind at user 0.
  static platform::input::PadState& ConnectPad() {
    Devices().pads[0].connected = true;
    return Devices().pads[0].state;
  }
  // A joystick, found at start.
  static platform::input::HeadlessJoystick& AttachJoystick() {
    Devices().joystick.attached = true;
    return Devices().joystick;
  }
  // Where an axis must physically be to report the value (0..65535 after
  // the dead zone).
  static int32_t AxisPositionFor(int32_t reported) {
    const double middle = platform::input::kAxisMax / 2.0;
    const double q = (reported - middle) / middle;
    const double p = std::copysign(std::fabs(q) * 0.7 + 0.3, q);
    const int32_t guess = static_cast<int32_t>(std::lround(middle + p * middle));
    int32_t best = guess;
    for (int32_t raw = guess - 3; raw <= guess + 3; ++raw) {
      if (raw < 0 || raw > platform::input::kAxisMax) continue;
      if (std::abs(platform::input::ApplyAxisDeadZone(raw) - reported) <
          std::abs(platform::input::ApplyAxisDeadZone(best) - reported))
        best = raw;
    }
    return best;
  }

  InputGraphicsHost& Host() { return *host_; }

private:
  static void OpenGameWindow() { OpenInputWindow(); }

  std::unique_ptr<InputGraphicsHost> host_;
  std::unique_ptr<GraphicSystem> full_screen_;
};
