// Runs the SDL2 backends on SDL's dummy video driver, which opens windows
// without a display, and hands tests SDL's own calls to push events and
// attach virtual pads.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/window/window.h"
#include "tests/support/env_var.h"

class Sdl2Test : public ::testing::Test {
protected:
  void TearDown() override {
    platform::input::Close();
    if (window_ != 0) platform::window::DestroyWindow(window_);
    Pump();  // what destroying posted
    EXPECT_EQ(SDL_WasInit(0), 0u) << "SDL ends with the last backend that used it";
    // Focus events reach the mixer's process-wide focus; a window lost
    // unfocused would leave later sound muted.
    platform::audio::SetAppActive(true);
  }

  // An SDL2 window of 320 x 200 at (100, 50) whose procedure records every
  // event and leaves the rest to the default handling.
  platform::window::WindowId OpenWindow() {
    platform::window::CreateParams p;
    p.title = "test";
    p.x = 100;
    p.y = 50;
    p.width = 320;
    p.height = 200;
    p.style = platform::window::kStyleCaption;
    p.proc = &Record;
    window_ = platform::window::CreateWindow(p);
    // Whatever SDL said before this case is not its business.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    seen_.clear();
    return window_;
  }

  // Pumps and dispatches every waiting event; the events taken, in order.
  static std::vector<platform::window::Event> Pump() {
    std::vector<platform::window::Event> events;
    platform::window::Event e;
    while (platform::window::PeekEvent(&e)) {
      events.push_back(e);
      platform::window::DispatchEvent(e);
    }
    return events;
  }

  static std::vector<platform::window::Event> seen_;
  platform::window::WindowId window_ = 0;

private:
  static intptr_t Record(platform::window::WindowId window, const platform::window::Event& event) {
    seen_.push_back(event);
    return platform::window::DefaultProc(window, event);
  }

  EnvVar video_{"SDL_VIDEODRIVER", "dummy"};
  EnvVar window_backend_{"KESTROVA_WINDOW", "sdl2"};
  EnvVar input_backend_{"KESTROVA_INPUT", "sdl2"};
};

inline std::vector<platform::window::Event> Sdl2Test::seen_;
