// A world for the list benchmarks: a test game with the window pool, the
// headless input and the key configuration, rows made by the given block
// maker, and the held "Down" key.
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "core/memory/mem_alloc.h"
#include "game/scene/object_pool.h"
#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "input/key_config.h"
#include "platform/input/input.h"
#include "shell/frame_step.h"
#include "tests/support/input_window.h"
#include "tests/support/test_game.h"
#include "tests/support/window_params.h"
#include "ui/menu_factory.h"
#include "ui/menu_window.h"
#include "ui/ui_pools.h"
#include "ui/window_game.h"
#include "ui/window_pool.h"
#include "ui/window_tick.h"

// Brings up the program-wide state a list window needs, and takes it down again when the object
// dies. The constructor starts the core system, then the game, the window pool, the menu blocks
// and last the input; a benchmark then alternates HoldDown and Step. As that state is global, only
// one world may live at a time.
class BenchListWorld {
public:
  explicit BenchListWorld(ScopedMenuBlocks::Build rows) {
    CoreSystemInit();
    game_ = std::make_unique<TestGame>();
    WindowPool.Create(kWindowPoolCapacity, "KrCW", kPoolBack);
    SetWindowGame(game_->game.get());
    SetMeasuredFrameRate(30.0f);
    blocks_.emplace(*game_->game, std::move(rows));
    platform::input::ResetHeadless();
    host_ = std::make_unique<InputGraphicsHost>();
    SetGraphicsHost(host_.get());
    OpenInputWindow();
    CreateInput();
    ResetKeyConfig();
    StartInput(nullptr, nullptr);
  }
  ~BenchListWorld() {
    DestroyInput();
    platform::input::ResetHeadless();
    platform::window::HeadlessReset();
    GameWindow() = CWindow();
    // Clears the global pointer while the host still exists: host_ itself is freed only after this
    // body, with the members.
    SetGraphicsHost(nullptr);
    // The blocks were built on the game, so they go before game_.
    blocks_.reset();
    WindowDestroyAll();
    WindowPool.Clear();
    SetWindowGame(nullptr);
    game_.reset();
    CoreSystemExit();
  }
  // A copy's destructor would shut the same global state down a second time.
  BenchListWorld(const BenchListWorld&) = delete;
  BenchListWorld& operator=(const BenchListWorld&) = delete;

  // Looks the key up by its binding, so with kind 1 and code 40, keys[40] becomes 0x80. Without
  // such a binding nothing changes. The key stays down until HoldDown(false) or a headless reset.
  static void HoldDown(bool down) {
    uint8_t kind = 0;
    uint32_t code = 0;
    if (GetKeyBinding("Down", 0, &kind, &code, 0) && kind == 1) platform::input::Headless().keys[code] = down ? 0x80 : 0;
  }
  static void Step(CKrQuiWindowBase* w) {
    w->ClearDrawn();
    w->Update(0.0f, 0.0f, nullptr, -9999.0f, -9999.0f, 9999.0f, 9999.0f, 0);
  }

private:
  std::unique_ptr<TestGame> game_;
  std::optional<ScopedMenuBlocks> blocks_;
  std::unique_ptr<InputGraphicsHost> host_;
};
