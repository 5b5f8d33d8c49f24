// Small helpers of the camp's member screens: the game scene, parts bound by
// name and class, showing a part that may be missing, and the factory maker.
#pragma once

#include <cstdint>

#include "game/scene/game.h"
#include "ui/menu_window.h"
#include "ui/window_game.h"

// The game scene of the window framework's game; null without one.
inline GameMain* MenuGameMain() {
  CGame* game = GetWindowGame();
  return game != nullptr ? game->gameMain : nullptr;
}

// The part of the name when it is of the class; else null.
template <class T>
T* BindPart(CKrQuiWindowBase* in, const char* name) {
  return dynamic_cast<T*>(in->FindByName(name, 0));
}

// Show (on, immediate, recursive) of a part that may be missing.
inline void ShowPart(CKrQuiWindowBase* w, int32_t on, int32_t immediate) {
  if (w != nullptr) w->Show(on, immediate, 1);
}

template <class T>
CKrQuiWindowBase* MakeMenuWindow() {
  return new T;
}
