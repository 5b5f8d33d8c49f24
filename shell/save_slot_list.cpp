// The slot dialog comes with the save requests; until then the title's load
// dialog closes at once with nothing chosen.
#include "shell/game.h"

void CGame::OpenSaveSlotList() {}
