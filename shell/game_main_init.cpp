// The game scene object's initialisation comes with the game scene; until
// then a new game scene only knows its game object.
#include "shell/game_main.h"

void GameMain::InitGameMain(CGame* owner, int32_t, int32_t) { game = owner; }
