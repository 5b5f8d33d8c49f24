#include "actor/touch_handler.h"

#include "actor/field_touch.h"
#include "field/map_screen.h"
#include "field/system_dialog.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/title.h"
#include "ui/menu_window.h"

// During play a system dialog takes the touch while it is up; otherwise the
// scene's open window by its kind (the map screen, or a window object's own
// pointer handling; the puzzle takes none), and with no window open the
// field. Outside play the title's menus do.
int32_t DispatchTouch(int32_t id, uintptr_t param, int32_t kind, uint32_t state, uint32_t moved) {
  CGame* game = GetGame();
  if (game == nullptr) return 0;
  if (GameMain* scene = game->gameMain) {
    if (scene->systemDialog != nullptr) {
      SystemDialogTouch(scene->systemDialog, id, kind, state, moved);
    } else if (scene->window == nullptr) {
      HandleFieldTouch(*scene, id, param, kind, state, moved);
    } else if (scene->windowKind == kWindowKindMapScreen) {
      MapScreenTouch(static_cast<MapScreenState*>(scene->window), id, kind, state, moved);
    } else if (scene->windowKind == kWindowKindMenu) {
      static_cast<CKrQuiWindowBase*>(scene->window)->OnPointer(id, kind, state, moved);
    }
    return 0;
  }
  if (game->title != nullptr && id >= kTitleRegionFirst && id <= kTitleRegionLast)
    game->title->OnTouch(game, id, kind, state);
  return 0;
}

int32_t OnTouchRegion(int32_t id, uintptr_t param, int32_t kind, uint32_t state, uint32_t moved) {
  return DispatchTouch(id, param, kind, state, moved);
}
