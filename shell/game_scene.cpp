// The game scene's four callbacks come with the game scene's update and
// draw passes; until then play shows nothing and every tick goes on.
#include "shell/game.h"

uint8_t CGame::GameCalc(int32_t, int32_t) { return 1; }

void CGame::GameRCalc(int32_t) {}

void CGame::GameDraw3D() {}

void CGame::GameDraw2D() {}
