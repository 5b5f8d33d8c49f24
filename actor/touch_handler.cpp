#include "actor/touch_handler.h"

#include "shell/game.h"
#include "shell/title.h"

// Touches reach the open window of the game scene (with the windows), or,
// outside play, the title's menus.
int32_t OnTouchRegion(int32_t id, uintptr_t, int32_t kind, uint32_t state, uint32_t) {
  CGame* game = GetGame();
  if (game == nullptr || game->gameMain != nullptr) return 0;
  if (game->title != nullptr && id > kTitleRegionFirst && id <= kTitleRegionLast)
    game->title->OnTouch(game, id, kind, state);
  return 0;
}
