#include "actor/touch_handler.h"

#include "actor/field_touch.h"
#include "shell/game.h"
#include "shell/title.h"

// During play the field takes the touch (the map screen and the world-map
// window, which take it first while they are open, come with the map
// screens); outside play the title's menus do.
int32_t DispatchTouch(int32_t id, uintptr_t param, int32_t kind, uint32_t state, uint32_t moved) {
  CGame* game = GetGame();
  if (game == nullptr) return 0;
  if (game->gameMain != nullptr) {
    HandleFieldTouch(*game->gameMain, id, param, kind, state, moved);
    return 0;
  }
  if (game->title != nullptr && id > kTitleRegionFirst && id <= kTitleRegionLast)
    game->title->OnTouch(game, id, kind, state);
  return 0;
}

int32_t OnTouchRegion(int32_t id, uintptr_t param, int32_t kind, uint32_t state, uint32_t moved) {
  return DispatchTouch(id, param, kind, state, moved);
}
