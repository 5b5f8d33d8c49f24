/*
 * Places the map cursor over a world position, and turns touches on the screen's regions into the
 * selected candidate and, on the warp tab, the decided one, both of which the screen's tick picks
 * up from the shared state.
 */
#include "field/map_screen.h"

#include "field/map_explore.h"
#include "field/map_menu.h"
#include "game/scene/game.h"
#include "input/touch_gesture.h"
#include "input/touch_panel.h"

namespace {

constexpr int32_t kSelectSound = 2;

}  // namespace

void SetMapCursorToWorld(MapScreenState* screen, float x, float z) {
  int32_t px = 0, py = 0;
  if (screen == nullptr || WorldToMapPos(x, z, &px, &py, 1) == 0) return;
  // Cursor coordinates include the 16 unit border, so image pixel 100 becomes 116.
  screen->cursor[0] = static_cast<float>(px + 16);
  screen->cursor[1] = static_cast<float>(py + 16);
}

void MapScreenTouch(MapScreenState* screen, int32_t id, int32_t kind, uint32_t state, uint32_t moved) {
  if (screen == nullptr) return;
  // Each touch withdraws a decision that the tick has not used yet.
  screen->decided = -1;
  if (screen->window != nullptr && screen->window->OnPointer(id, kind, state, moved) != nullptr) {
    screen->touchLatch = 1;
    return;
  }
  if (kind != kGestureDrag || id >= kMapRegionEnd || moved != 0) return;
  const bool released = state == kGestureEnded;
  if (screen->mode == 1) {
    // Only the destinations' regions: a stray id past the portal would
    // select a destination that does not exist.
    if (id < kMapWarpRegion || id > kMapWarpRegion + kMapScreenPortal) return;
    // The check above keeps this within 0..45; region 1645 gives 45, the portal.
    const int32_t destination = id - kMapWarpRegion;
    const bool changed = screen->selected != destination;
    screen->selected = destination;
    if (released) screen->decided = destination;
    if (changed) {
      if (CGame* game = GetGame()) game->soundTable.PlaySEOrVoice(kSelectSound, 100, 0, 0, 0, 1);
    }
    return;
  }
  if (!released) return;
  if (id == kMapPinRegion) {
    // Without a pin its region changes nothing and the old selection stays.
    if (screen->pinPresent != 0) screen->selected = kMapScreenPin;
  } else if (id >= kMapMarkerRegion && id < kMapMarkerRegion + kMapScreenPin) {
    screen->selected = id - kMapMarkerRegion;
  }
}
