// The window pool of a test, made as the game's resource load makes it, with
// the game object whose state word the windows test and the region counter
// at its start. At its end every window is destroyed and the pool's array
// freed, which must happen while the engine core still runs.
#pragma once

#include "game/scene/object_pool.h"
#include "ui/menu_window.h"
#include "ui/ui_pools.h"
#include "ui/window_game.h"
#include "ui/window_pool.h"

class WindowPoolScope {
public:
  explicit WindowPoolScope(CGame* game = nullptr) : previousGame_(GetWindowGame()) {
    WindowPool.Create(kWindowPoolCapacity, "KrCW", kPoolBack);
    SetWindowGame(game);
    WindowRegionCounter = 0;
  }
  ~WindowPoolScope() {
    WindowDestroyAll();
    WindowPool.Clear();
    SetWindowGame(previousGame_);
    WindowRegionCounter = 0;
  }
  WindowPoolScope(const WindowPoolScope&) = delete;
  WindowPoolScope& operator=(const WindowPoolScope&) = delete;

  bool Made() const { return WindowPool.items != nullptr; }

private:
  CGame* previousGame_;
};
