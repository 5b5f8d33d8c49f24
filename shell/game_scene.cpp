// The game scene's post-frame callback; the update is in game_tick.cpp and
// the draw passes in game_draw.cpp.
#include "shell/game.h"

void CGame::GameRCalc(int32_t) {}
