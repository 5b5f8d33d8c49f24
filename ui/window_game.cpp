#include "ui/window_game.h"

#include "shell/game.h"

namespace {
CGame* g_window_game = nullptr;
}  // namespace

void SetWindowGame(CGame* game) { g_window_game = game; }

CGame* GetWindowGame() { return g_window_game; }

uint32_t WindowGameState() { return g_window_game != nullptr ? g_window_game->stateBits : 0; }
