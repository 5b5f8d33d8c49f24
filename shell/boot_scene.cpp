// The boot scene, which the game object installs first. Its hand-over to the
// title scene comes with the title; until then it keeps the frames going
// and draws nothing.
#include "shell/game.h"

uint8_t CGame::BootCalc(int32_t, int32_t) { return 1; }

void CGame::BootRCalc(int32_t) {}

void CGame::BootDraw() {}
