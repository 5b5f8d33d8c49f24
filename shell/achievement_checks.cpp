// The item achievement checks that gaining an item runs. The conditions and
// the queue come with the achievements; until then they check nothing.
#include "shell/game_main.h"

void GameMain::CheckAllItemsAchievement() {}

void GameMain::CheckItemListAchievement() {}
