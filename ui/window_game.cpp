#include "ui/window_game.h"

namespace {
CGame* g_window_game = nullptr;
}  // namespace

void SetWindowGame(CGame* game) { g_window_game = game; }

CGame* GetWindowGame() { return g_window_game; }
