/*
 * Closes the map screen of the game scene and switches the game object's model draw mode. The
 * closing works inwards: touch regions, markers, menu window, textures and vertices go while the
 * screen that names them still exists, then the screen itself, and last the scene's window fields.
 */
#include "field/map_services.h"

#include "core/memory/mem_alloc.h"
#include "field/map_menu.h"
#include "field/map_screen.h"
#include "input/touch_region.h"
#include "game/scene/game_main.h"
#include "graphics/texture/tex_mgr.h"
#include "game/scene/game.h"

void CloseMapScreen(GameMain* scene) {
  if (scene == nullptr) return;
  auto* screen = scene->windowKind == kWindowKindMapScreen ? static_cast<MapScreenState*>(scene->window) : nullptr;
  if (screen != nullptr) {
    for (int32_t id = kMapMarkerRegion; id < kMapRegionEnd; ++id) RemoveTouchRegion(id);
    RemoveTouchRegion(kMapPinRegion);
    FreeMarkerGroups(screen);
    FreeMarkerObjects(screen);
    if (screen->menuWindow != nullptr) {
      screen->menuWindow->Show(0, 0, 1);
      screen->menuWindow->MarkForDelete();
    }
    // The icon sheet goes too: the next opening loads it again.
    if (CTexMgr* tex = scene->game != nullptr ? scene->game->texMgr : nullptr)
      for (int16_t slot : screen->textures)
        if (slot >= 0) tex->Release(slot, 0);
    MemFree(screen->meshVertices);
    // MemFree only takes the memory back, so the destructor has to be run by hand before it.
    screen->~MapScreenState();
    MemFree(screen);
  }
  scene->menuOpen = 0;
  scene->window = nullptr;
  scene->windowKind = 0;
}

int32_t SetGameDrawMode(CGame* game, int32_t mode) {
  if (game == nullptr) return 0;
  const int32_t previous = game->drawMode;
  game->drawMode = mode;
  return previous;
}
