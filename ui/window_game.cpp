/*
 * Keeps the one game pointer through which windows reach state, gesture and sound. The helpers
 * test it on each call, and the gesture also needs the game's global object, so they can be called
 * before either exists.
 */
#include "ui/window_game.h"

#include "game/scene/game.h"
#include "shell/global.h"

namespace {
CGame* g_window_game = nullptr;
}  // namespace

void SetWindowGame(CGame* game) { g_window_game = game; }

CGame* GetWindowGame() { return g_window_game; }

uint32_t WindowGameState() { return g_window_game != nullptr ? g_window_game->EventStateBits : 0; }

const TouchGesture* WindowGesture() {
  return g_window_game != nullptr && g_window_game->global != nullptr ? &g_window_game->global->gesture : nullptr;
}

bool WindowPointerMode() {
  const TouchGesture* gesture = WindowGesture();
  return gesture != nullptr && gesture->pointerMode != 0;
}

void PlayWindowSound(int32_t id) {
  if (g_window_game != nullptr) g_window_game->soundTable.PlaySEOrVoice(id, 100, 0, 0, 0, 1);
}
