// A graphics system on the headless window and gpu backends, with a host
// that keeps the display values as the program does and records the calls
// up into the game (tests/support/fake_graphics_host.h).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/memory/mem_heap.h"
#include "graphics/device/game_window.h"
#include "graphics/device/graphic_system.h"
#include "graphics/device/graphics_host.h"
#include "graphics/texture/tex_mgr.h"
#include "platform/gpu/gpu.h"
#include "platform/os.h"
#include "platform/window/window.h"
#include "tests/support/core_fixture.h"
#include "tests/support/fake_graphics_host.h"
#include "tests/support/gpu_objects_left.h"

class GraphicsTest : public CoreTest {
protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::window::HeadlessReset();
    platform::gpu::headless::Reset();
    platform::gpu::headless::SetTracing(true);
    SetGraphicsHost(&host);
    host.ApplyWindowSize(1280, 720);
    GameWindow() = CWindow();
    ResetWindowValues();
    gs.reset(new GraphicSystem());
    tex.reset(NewTexMgr());
  }
  // The texture manager the graphics system is started with; the game's
  // drawing asks for the game's own kind.
  virtual CTexMgr* NewTexMgr() { return new CTexMgr(); }

  void TearDown() override {
    if (started) gs->Shutdown();
    ExpectNoGpuObjectsLeft();
    platform::gpu::headless::SetTracing(false);
    platform::window::HeadlessReset();
    platform::UseManualClock(false);
    SetGraphicsHost(nullptr);
    CoreTest::TearDown();
  }

  // Window mode as the settings file stores it, and the flags the global
  // initialisation derives from it.
  void SetWindowMode(uint8_t mode) {
    host.settings[kSettingWindowMode] = mode;
    gs->fullscreen = mode == 1;
    gs->borderless = mode != 0 && mode != 1;
  }

  int32_t Start() {
    const int32_t result = gs->Init(tex.get(), 0);
    started = result == 1;
    return result;
  }

  void Stop() {
    gs->Shutdown();
    started = false;
  }

  platform::window::WindowId Window() const { return GameWindow().handle; }

  // Hands an event to the game window as the pump would.
  intptr_t Send(platform::window::Event event) {
    event.window = Window();
    return platform::window::DispatchEvent(event);
  }

  FakeGraphicsHost host;
  std::unique_ptr<GraphicSystem> gs;
  std::unique_ptr<CTexMgr> tex;
  bool started = false;
};
