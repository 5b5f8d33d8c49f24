// The map screen: the world map that the game scene opens as its window of
// kind 1, with a cursor, a pin and, on the warp tab, the warp destinations.
// The warp destinations, the opening, the decision to warp, what the
// screen builds at opening and its per-tick input.
#pragma once

#include <cstdint>

#include "core/math/matrix.h"

class CKrQuiMapMenu;
class CKrQuiWindowBase;

// Candidates the cursor can rest on: on the map tab the markers 0..599 and
// the pin; on the warp tab the warp points 0..44 and the portal.
constexpr int32_t kMapScreenPin = 600;
constexpr int32_t kMapScreenPortal = 45;

// Touch regions of the candidates.
constexpr int32_t kMapPinRegion = 999;
constexpr int32_t kMapMarkerRegion = 1000;  // + marker index
constexpr int32_t kMapWarpRegion = 1600;    // + warp point, + 45 the portal
constexpr int32_t kMapRegionEnd = 1659;     // the screen's regions lie below

// A warp destination: 148 bytes in the compiled table, little-endian in
// this order.
constexpr int32_t kWarpPointRecordBytes = 148;
constexpr int32_t kWarpPointCount = 45;
constexpr int32_t kWarpNameBytes = 64;
struct WarpPointRecord {
  int16_t mapX;      // world-map image pixel of the point
  int16_t mapY;
  uint16_t unlocked;  // 1 when the point may be chosen, from the flags
  int16_t group;     // the warp network of the point
  char name[kWarpNameBytes];             // shown in the confirmation
  char arrangementPath[kWarpNameBytes];  // empty: no point
  float x, y, z;                         // where the party arrives
};

// Markers gathered under the place marker near them ("IID"), at most 64
// entries. Entry types: 0 a marker index (kinds 4 and 11), 1 an item id or
// -1 for a slot not yet known, 2 the count of treasure markers (kind 1), 3
// the count of kinds 9 and 10.
constexpr int32_t kMarkerGroupEntries = 64;
struct MarkerGroupEntry {
  int32_t type;
  int32_t value;
};
struct MarkerGroup {
  int32_t anchor;       // the place marker's index
  int32_t displayKind;  // the kind whose icon stands for the group
  int32_t entryCount;
  MarkerGroupEntry* entries;  // "IIDLIST"
};
// A world-position marker near no place ("IInD"), at its image position.
struct FreeMapMarker {
  int32_t index;
  int32_t x, y;
};
struct ModelNode;
class GameMain;
class CGame;

constexpr int32_t kMapLandmarks = 603;  // markers 0..599, the pin, two decorations
constexpr int32_t kMapTrailPoints = 48;

// The screen's state ("WarpMenu"), held as the scene's window while open.
struct MapScreenState {
  Mat44 view{};
  Mat44 billboard{};  // turns quads towards the camera
  Mat44 projection{};
  float tilt = 0.0f;  // radians
  ModelNode* landmarks[kMapLandmarks] = {};
  float landmarkTimers[kMapLandmarks] = {};
  MarkerGroup* groups = nullptr;
  int32_t groupCount = 0;
  FreeMapMarker* freeMarkers = nullptr;
  int32_t freeMarkerCount = 0;
  float cursor[2] = {};  // map coordinates: image pixels plus the 16 border
  float centre[2] = {};
  int32_t partyPos[2] = {};
  int32_t snapped = -1;   // the candidate the cursor is on, -1 none
  int32_t previous = -1;  // the candidate the info panel showed, -1 none
  int32_t selected = -1;  // the selected candidate, -1 none
  float crossHair[2] = {};
  float magnetTimer = 0.0f;
  int32_t exploreRatio = 0;  // per mille
  float tickAccumulator = 0.0f;
  int32_t mode = 0;        // 0 map tab, 1 warp tab
  int32_t warpSource = 0;  // 0 no warping, 1 at a warp point, 2 with the warp item
  int32_t tabFade = 0;     // 0..7
  int32_t pinPos[2] = {};  // image pixels
  int32_t pinPresent = 0;
  int16_t textures[3] = {-1, -1, -1};  // world map, revealed overlay, icon sheet
  WarpPointRecord warpPoints[kWarpPointCount] = {};
  int32_t portalPos[2] = {};  // image pixels
  uint8_t* meshVertices = nullptr;  // "wm_vtx": 24-byte vertices, 12 a cell
  int32_t vertexCount = 0;
  float zoom = 1.0f;
  float bounds[4] = {};  // min x, max x, min y, max y
  int32_t trailCount = 0;
  int32_t trail[kMapTrailPoints][2] = {};  // image pixels, newest first
  float dragVelocity[2] = {};  // touch drag speed
  int32_t decided = -1;    // the candidate decided this tick, -1 none
  int32_t touchLatch = 0;  // a window part took the touch; cleared when it ends
  CKrQuiMapMenu* window = nullptr;  // the window as the map menu, null when it is another class
  CKrQuiWindowBase* menuWindow = nullptr;  // "MAPMENU" as made, closed with the screen
};

// Puts the cursor over the world field position (x, z): its map pixel
// (pulled to the edge when just outside) plus 16; unchanged when the point
// lies far outside the field.
void SetMapCursorToWorld(MapScreenState* screen, float x, float z);

// The screen's tick while it is open: 1 when it is to close (back, or a
// started warp), 0 otherwise.
int32_t MapScreenCalc(MapScreenState* screen, GameMain* scene);
// Moves the cursor by the direction keys to the candidate ahead (else the
// nearest to the side, else the farthest behind); without a key, snaps to
// a candidate near the cursor and pulls the cursor onto it.
void MoveMapCursor(MapScreenState* screen, GameMain* scene);

// The touch receiver while the screen is open (region id, gesture kind,
// gesture state, moved). The window's parts take the touch first. Then
// only drags count: on the warp tab a drag over a destination selects it
// and its release decides it; on the map tab a release selects the marker
// or the pin.
void MapScreenTouch(MapScreenState* screen, int32_t id, int32_t kind, uint32_t state, uint32_t moved);

// ---- warp destinations (field/warp_menu.cpp) --------------------------------

// Whether flag 401 (points 0..30) or 402 (points 31..44) has the point's bit.
int32_t WarpPointUnlocked(const CGame* game, int32_t index);
// Fills the 45 destinations from "text/warpdata.tbb" (language folder), or
// when that does not open from "text/warpdata.tbl"; each one's unlocked
// word from the flags. A count or a packed block past 45 records loads
// nothing.
void LoadWarpData(MapScreenState* screen, GameMain* scene);
// Opens the map screen: mode 0 on its map tab, any other on its warp tab.
// Returns 0.
int32_t OpenWarpMenu(GameMain* scene, int32_t mode);
// The cursor at opening from the party's last place on the world field,
// kept within 36..734 by 36..414; also the party's marker.
void MapScreenInitialCursor(MapScreenState* screen, const GameMain* scene);
// The newest 48 points of the scene's trail ring, up to its end mark.
void MapScreenReadTrail(MapScreenState* screen, const GameMain* scene);
// The warp tab's decided destination (0..44, 45 the portal): checks the
// network when opened at a warp point, asks for confirmation and starts the
// warp. 1 when a warp started.
int32_t DecideWarpDestination(GameMain* scene, MapScreenState* screen, int32_t destination);
// Makes the warp record for the destination, sets the game state to
// leaving and empties the event queue. 1 when started.
int32_t StartWarp(GameMain* scene, MapScreenState* screen, int32_t destination);

// ---- building (field/map_screen_build.cpp) ----------------------------------

// Sorting order of group entries: type 0 first, then types 3, 2, 1; known
// items before empty slots. Negative when a goes first.
int32_t CompareMarkerGroupEntry(const MarkerGroupEntry* a, const MarkerGroupEntry* b);
// Groups the world-position markers under the nearest place marker within
// 64 world units on each axis; the others go to the free list.
void BuildMarkerGroups(MapScreenState* screen, GameMain* scene);
void FreeMarkerGroups(MapScreenState* screen);
// The revealed-area mesh over the explored cells, the cursor bounds and
// the exploration ratio.
void BuildWorldMapMesh(MapScreenState* screen, GameMain* scene);

// ---- landmarks (field/map_screen_landmarks.cpp) -----------------------------

// The landmark model of marker index (below 600, kind above 42), the pin
// (600) or a decoration (601, 602), from the "text/map3dcon.csv" record of
// its kind, 56, 51 or 52; none when the record or its model is missing or
// the landmark exists.
void CreateMarkerObject(MapScreenState* screen, GameMain* scene, int32_t index);
// Each tick: the landmark placed at (x, y) and animated by the tick step.
void UpdateMarkerObject(MapScreenState* screen, int32_t index, float x, float y);
void DrawMarkerObject(MapScreenState* screen, int32_t index, float x, float y);
// Releases every landmark model with its node.
void FreeMarkerObjects(MapScreenState* screen);
