// The map screen: the world map that the game scene opens as its window of
// kind 1, with a cursor, a pin and, on the warp tab, the warp destinations.
// So far the state its touches read and write and the touch receiver; the
// opening, the per-tick update and the drawing come with the map screen.
#pragma once

#include <cstdint>

class CKrQuiMapMenu;

// Candidates the cursor can rest on: on the map tab the markers 0..599 and
// the pin; on the warp tab the warp points 0..44 and the portal.
constexpr int32_t kMapScreenPin = 600;
constexpr int32_t kMapScreenPortal = 45;

// Touch regions of the candidates.
constexpr int32_t kMapPinRegion = 999;
constexpr int32_t kMapMarkerRegion = 1000;  // + marker index
constexpr int32_t kMapWarpRegion = 1600;    // + warp point, + 45 the portal
constexpr int32_t kMapRegionEnd = 1659;     // the screen's regions lie below

// The screen's state ("WarpMenu"), held as the scene's window while open.
struct MapScreenState {
  int32_t snapped = -1;   // the candidate the cursor is on, -1 none
  int32_t selected = -1;  // the selected candidate, -1 none
  int32_t mode = 0;       // 0 map tab, 1 warp tab
  int32_t pinPresent = 0;
  int32_t decided = -1;    // the candidate decided this tick, -1 none
  int32_t touchLatch = 0;  // a window part took the touch; cleared when it ends
  CKrQuiMapMenu* window = nullptr;
  float cursor[2] = {};  // the cursor on the world-map image
};

// Puts the cursor over the world field position (x, z): its map pixel
// (pulled to the edge when just outside) plus 16; unchanged when the point
// lies far outside the field.
void SetMapCursorToWorld(MapScreenState* screen, float x, float z);

// The touch receiver while the screen is open (region id, gesture kind,
// gesture state, moved). The window's parts take the touch first. Then
// only drags count: on the warp tab a drag over a destination selects it
// and its release decides it; on the map tab a release selects the marker
// or the pin.
void MapScreenTouch(MapScreenState* screen, int32_t id, int32_t kind, uint32_t state, uint32_t moved);
