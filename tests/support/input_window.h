// The game window as input sees it, on the headless window service: a
// graphics host that passes the window's loss of activation on to input as
// the program's does, a 1600 x 900 window at the screen's top-left corner,
// made active, and the message pump's hand-over of its events. Shared by
// the input tests and the input fuzz harnesses.
#pragma once

#include "graphics/device/game_window.h"
#include "input/input_mgr.h"
#include "platform/window/window.h"
#include "tests/support/fake_graphics_host.h"

class InputGraphicsHost final : public FakeGraphicsHost {
public:
  void ResetInputOnFocus() override {
    FakeGraphicsHost::ResetInputOnFocus();
    ::ResetInputOnFocus();
  }
};

// Hands the window's waiting events to the game window, as the pump does.
inline void PumpGameWindow() {
  platform::window::Event event;
  while (platform::window::PeekEvent(&event)) {
    if (event.window == GameWindow().handle) GameWindow().WndProc(event.window, event);
  }
}

// The game window, new and active; no graphics system behind it.
inline void OpenInputWindow() {
  platform::window::HeadlessReset();
  GameWindow() = CWindow();
  ResetWindowValues();
  platform::window::CreateParams params;
  params.title = "Quilmarion";
  params.x = params.y = 0;
  params.width = 1600;
  params.height = 900;
  GameWindow().handle = platform::window::CreateWindow(params);
  platform::window::HeadlessSetFocus(true);
  PumpGameWindow();
}
