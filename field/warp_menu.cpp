// The warp destinations and their tables, the decision to warp and the
// warp's hand-over record.
#include <algorithm>
#include <cstring>

#include <new>

#include "actor/actor_services.h"
#include "actor/map_markers.h"
#include "core/file/safe_file.h"
#include "core/sys/format_check.h"
#include "core/sys/sema.h"
#include "core/sys/str_format.h"
#include "core/table/number.h"
#include "core/table/text_db.h"
#include "field/map_menu.h"
#include "graphics/device/graphic_system.h"
#include "input/input_mgr.h"
#include "input/touch_region.h"
#include "platform/input/input.h"
#include "ui/menu_factory.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/byte_order.h"
#include "field/map_explore.h"
#include "field/map_screen.h"
#include "field/warp_info.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/paths.h"
#include "shell/run_log.h"

namespace {

constexpr const char* kWarpTablePath = "text/warpdata.tbb";
constexpr const char* kWarpTextPath = "text/warpdata.tbl";
constexpr uint32_t kFlagUnlockLow = 401;   // bits of points 0..30
constexpr uint32_t kFlagUnlockHigh = 402;  // bits of points 31..44
constexpr int32_t kLowPoints = 31;
constexpr int32_t kTextTokens = 9;
constexpr uint32_t kTokenBytes = 256;
constexpr uint32_t kLineBytes = 512;

// Copies at most the limit and at most one byte less than the field, then zeroes the rest. The
// result is terminated even when the source is not, and no old text remains behind it.
void CopyField(char (&out)[kWarpNameBytes], const char* text, size_t limit) {
  const size_t n = strnlen(text, std::min(limit, sizeof out - 1));
  std::memcpy(out, text, n);
  std::memset(out + n, 0, sizeof out - n);
}

// Decodes one packed record: four 16-bit values, texts at 8 and 72, and three floats from 136,
// ending at byte 148. The unlocked value read here is replaced in LoadWarpData.
void ReadRecord(const uint8_t* p, WarpPointRecord* r) {
  r->mapX = static_cast<int16_t>(LoadLe16(p + 0));
  r->mapY = static_cast<int16_t>(LoadLe16(p + 2));
  r->unlocked = static_cast<uint16_t>(LoadLe16(p + 4));
  r->group = static_cast<int16_t>(LoadLe16(p + 6));
  CopyField(r->name, reinterpret_cast<const char*>(p + 8), kWarpNameBytes);
  CopyField(r->arrangementPath, reinterpret_cast<const char*>(p + 72), kWarpNameBytes);
  r->x = LoadLeFloat(p + 136);
  r->y = LoadLeFloat(p + 140);
  r->z = LoadLeFloat(p + 144);
}

// The compiled table: a count, then the records in one packed block. A
// count or a block past the 45 records loads nothing. False when the file
// does not open.
bool LoadCompiledTable(WarpPointRecord* records) {
  CSafeFile file;
  if (file.Open(GetPathRing().MakeLangPath(kWarpTablePath), "rb") == 0) return false;
  uint8_t word[4] = {};
  // Once the file has opened the answer is true even if it is too short, so the text table is not
  // tried in its place.
  if (file.Read(word, 1, 4) != 4) return true;
  const uint32_t count = LoadLe32(word);
  if (count > static_cast<uint32_t>(kWarpPointCount)) return true;
  uint8_t area[kWarpPointCount * kWarpPointRecordBytes];
  const uint32_t size = file.ReadPacked(area, sizeof area);
  // Only whole records that were really unpacked are read: a count of 45 with bytes for 10 gives
  // 10, and the others stay zero.
  const uint32_t n = std::min(count, size / kWarpPointRecordBytes);
  for (uint32_t i = 0; i < n; ++i) ReadRecord(area + i * kWarpPointRecordBytes, &records[i]);
  return true;
}

// The text table: one point a line, nine tokens.
void LoadTextTable(CGame* game, WarpPointRecord* records) {
  if (game == nullptr) return;
  ScriptBase& store = game->scriptText;
  int32_t set = -1;
  const bool setOpen = store.OpenPuncSet("NORMAL", &set) != 0;
  const int32_t id = store.LoadScriptBase(GetPathRing().MakeLangPath(kWarpTextPath), set);
  if (id >= 0) {
    char line[kLineBytes];
    char tokens[kTextTokens][kTokenBytes];
    char* const slots[kTextTokens] = {tokens[0], tokens[1], tokens[2], tokens[3], tokens[4],
                                      tokens[5], tokens[6], tokens[7], tokens[8]};
    for (int32_t n = 0; store.GetScriptBaseLinePos(id, n) != nullptr; ++n) {
      // Cleared for each line, so a token that is not filled reads as empty and not as the text of
      // the line before.
      for (auto& t : tokens) t[0] = '\0';
      const int32_t count = store.GetScriptBaseLine(id, line, n, sizeof line, 1, kTokenBytes, slots, kTextTokens);
      // More tokens than buffers (-1) counts as complete.
      if (count >= 0 && count < kTextTokens) continue;
      // The first token chooses the record, so lines may come in any order and a repeated index
      // overwrites the earlier line. An index outside the table is skipped.
      const int32_t index = store.EvalDefineInt(id, tokens[0], nullptr);
      if (index < 0 || index >= kWarpPointCount) continue;
      WarpPointRecord& r = records[index];
      CopyField(r.name, tokens[1], kTokenBytes);
      int32_t px = 0, py = 0;
      // The text table gives world coordinates, which are converted here; the compiled table
      // already stores map positions.
      WorldToMapPos(static_cast<float>(store.EvalDefineInt(id, tokens[2], nullptr)),
                    static_cast<float>(store.EvalDefineInt(id, tokens[3], nullptr)), &px, &py, 1);
      r.mapX = static_cast<int16_t>(px);
      r.mapY = static_cast<int16_t>(py);
      CopyField(r.arrangementPath, tokens[4], kTokenBytes);
      r.x = store.EvalDefineFloat(id, tokens[5], nullptr);
      r.y = store.EvalDefineFloat(id, tokens[6], nullptr);
      r.z = store.EvalDefineFloat(id, tokens[7], nullptr);
      r.group = static_cast<int16_t>(store.EvalDefineInt(id, tokens[8], nullptr));
    }
    store.ReleaseScriptBase(id, 1);
  }
  // Released only if it was opened, whether or not the table itself loaded.
  if (setOpen) store.ReleasePuncSet(set);
}

}  // namespace

// Looks the point up in two flag words: point 30 is bit 30 of flag 401, point 35 is bit 4 of flag
// 402. A missing game or an index out of range counts as locked.
int32_t WarpPointUnlocked(const CGame* game, int32_t index) {
  if (game == nullptr || index < 0 || index >= kWarpPointCount) return 0;
  const uint32_t word = game->flags.GetFlag(index < kLowPoints ? kFlagUnlockLow : kFlagUnlockHigh);
  const int32_t bit = index < kLowPoints ? index : index - kLowPoints;
  return static_cast<int32_t>((word >> bit) & 1u);
}

// Fills the screen's destinations from the compiled table, or from the text table when that file
// does not open. Zeroing first leaves a point absent from the table with an empty path, which
// OpenWarpMenu takes as no destination.
void LoadWarpData(MapScreenState* screen, GameMain* scene) {
  if (screen == nullptr) return;
  std::memset(static_cast<void*>(screen->warpPoints), 0, sizeof screen->warpPoints);
  CGame* game = scene != nullptr && scene->game != nullptr ? scene->game : GetGame();
  if (!LoadCompiledTable(screen->warpPoints)) LoadTextTable(game, screen->warpPoints);
  // Runs after either loader, so the unlock state comes from the game's flags and not from the
  // file.
  for (int32_t i = 0; i < kWarpPointCount; ++i)
    screen->warpPoints[i].unlocked = static_cast<uint16_t>(WarpPointUnlocked(game, i));
}

// ---- opening ---------------------------------------------------------------

namespace {

constexpr float kOpeningTilt = 0.96866f;
constexpr float kZoomMin = 0.625f;
constexpr float kZoomMax = 3.0f;
// An x of this value ends the walk along the leader's trail.
constexpr int16_t kTrailEnd = -32768;
constexpr uint32_t kFlagNoMapWarp = 527;
constexpr uint32_t kFlagWarpNetwork = 542;
constexpr uint32_t kFlagGameState = 406;
constexpr uint32_t kStateWarpLeaving = 101;
constexpr int32_t kWarpItem = 684;
constexpr int32_t kCrossfadeFrames = 10;
constexpr int32_t kTextOtherNetwork = 77;
constexpr int32_t kTextConfirmWarp = 78;
constexpr const char* kMapTextures[3] = {"system/map_03.itp", "system/map_02.itp", "system/map_icon.itp"};

int16_t LoadTexture(const CGame* game, const char* relative) {
  if (game == nullptr || game->texMgr == nullptr) return -1;
  const int32_t slot = game->texMgr->LoadFile(GetPathRing().MakeDataPath(relative), 0, 0);
  // The screen keeps texture slots in 16 bits, so a slot that does not fit is treated like a
  // failed load and gives -1.
  return slot >= 0 && slot <= INT16_MAX ? static_cast<int16_t>(slot) : -1;
}

// A region that the screen places each tick; until then off screen.
void AddCandidateRegion(int32_t id) {
  if (AddTouchRegion(id) < 0) return;
  TouchRegionDesc desc{};
  desc.id = id;
  // An empty rectangle outside the screen, so the region cannot be touched before its first
  // placement.
  desc.x1 = desc.y1 = desc.x2 = desc.y2 = -100.0f;
  desc.gestures = kGestureDrag;
  SetTouchRegion(id, desc);
}

GraphicSystem* Kernel(const CGame* game) { return game != nullptr ? game->kernel : nullptr; }

void StartCrossfade(const CGame* game) {
  if (GraphicSystem* kernel = Kernel(game)) kernel->ScreenCrossfadeStart(kCrossfadeFrames);
}

}  // namespace

void MapScreenInitialCursor(MapScreenState* screen, const GameMain* scene) {
  // The exploration update keeps the position with the map origin added.
  const int32_t px = RoundToInt(scene->lastWorldPos[0] / 6.25f);
  const int32_t pz = RoundToInt(scene->lastWorldPos[1] / 6.25f);
  // Scales a 368 by 208 cell map to 736 by 416 with a 16 margin, one cell being 6.25 world units.
  // World (0, 0) lands on (384, 224) and x 625 on 584. The second axis is subtracted because it
  // runs upwards.
  const int32_t x = RoundToInt((184.0f + static_cast<float>(px)) / 368.0f * 736.0f + 16.0f);
  const int32_t y = RoundToInt((104.0f - static_cast<float>(pz)) / 208.0f * 416.0f + 16.0f);
  // Keeps the party's mark, and the cursor that starts on it, inside the map's frame.
  screen->partyPos[0] = std::clamp(x, 36, 734);
  screen->partyPos[1] = std::clamp(y, 36, 414);
  screen->cursor[0] = static_cast<float>(screen->partyPos[0]);
  screen->cursor[1] = static_cast<float>(screen->partyPos[1]);
}

// Walks the ring backwards from the entry before LeaderTrailIndex, wrapping from 0 to the last:
// with index 2 it reads 1, 0, then the last entry. It stops at the end mark, at a bad index or
// after kMapTrailPoints entries.
void MapScreenReadTrail(MapScreenState* screen, const GameMain* scene) {
  screen->trailCount = 0;
  int32_t entry = scene->LeaderTrailIndex;
  for (int32_t k = 0; k < kMapTrailPoints; ++k) {
    entry = entry == 0 ? GameMain::kWorldTrailEntries - 1 : entry - 1;
    if (entry < 0 || entry >= GameMain::kWorldTrailEntries) break;
    const int16_t* point = scene->LeaderTrail[entry];
    if (point[0] == kTrailEnd) break;
    int32_t* out = screen->trail[screen->trailCount++];
    WorldToMapPos(point[0], point[1], &out[0], &out[1], 1);
  }
}

// Opens the map screen, or sets it up again if it is still there. The screen's state comes first,
// then the touch regions, the menu window and the tabs. It returns 0 on every path, so the result
// does not tell whether it opened.
int32_t OpenWarpMenu(GameMain* scene, int32_t mode) {
  if (scene == nullptr) return 0;
  CGame* game = scene->game;
  // A re-open: the closing keeps the game's menu state.
  const int32_t pending = PendingMenuWord();
  // Set to 1 just for the closing call and put back right after it, so a menu request that was
  // already waiting is kept.
  PendingMenuWord() = 1;
  scene->CloseMenuWindow();
  PendingMenuWord() = pending;

  // If the scene still holds a map screen after the closing, its textures, destinations and marker
  // objects are reused; only a new screen loads and builds them.
  auto* screen = scene->windowKind == kWindowKindMapScreen ? static_cast<MapScreenState*>(scene->window) : nullptr;
  if (screen == nullptr) {
    void* block = MemAllocBack(sizeof(MapScreenState), "WarpMenu");
    if (block == nullptr) return 0;
    screen = new (block) MapScreenState{};
    scene->window = screen;
    scene->windowKind = kWindowKindMapScreen;
    for (int32_t i = 0; i < 3; ++i) screen->textures[i] = LoadTexture(game, kMapTextures[i]);
    LoadWarpData(screen, scene);
    for (int32_t i = 0; i < kMapMarkerCount; ++i)
      if (scene->mapMarkers[i].kind > 42) CreateMarkerObject(screen, scene, i);
    for (int32_t i = kMapScreenPin; i < kMapLandmarks; ++i) CreateMarkerObject(screen, scene, i);
    BuildMarkerGroups(screen, scene);
  }
  MapScreenInitialCursor(screen, scene);
  MatIdentity(screen->view);
  MatIdentity(screen->billboard);
  MatIdentity(screen->projection);
  screen->tilt = kOpeningTilt;
  screen->centre[0] = screen->crossHair[0] = screen->cursor[0];
  screen->centre[1] = screen->crossHair[1] = screen->cursor[1];
  // Any nonzero mode becomes 1.
  screen->mode = mode != 0 ? 1 : 0;
  screen->tickAccumulator = 0.0f;
  screen->tabFade = 0;
  BuildWorldMapMesh(screen, scene);
  screen->zoom = std::clamp(scene->mapZoom, kZoomMin, kZoomMax);

  screen->pinPresent = 0;
  // An index of -2 stands for no pin; otherwise the pin's world position is converted for the map.
  if (scene->mapPinIndex != -2) {
    screen->pinPresent = 1;
    WorldToMapPos(scene->mapPinPos[0], scene->mapPinPos[1], &screen->pinPos[0], &screen->pinPos[1], 1);
  }
  scene->hitStopCount = 0;
  MapScreenReadTrail(screen, scene);

  // Only unlocked points with a path get a region. Its id is the base plus the point's index, so a
  // touched id leads straight back to the record.
  for (int32_t i = 0; i < kWarpPointCount; ++i) {
    const WarpPointRecord& r = screen->warpPoints[i];
    if (r.arrangementPath[0] != '\0' && r.unlocked != 0) AddCandidateRegion(kMapWarpRegion + i);
  }
  if (scene->portal.mapName[0] != '\0') {
    WorldToMapPos(scene->portal.worldPos[0], scene->portal.worldPos[1], &screen->portalPos[0],
                  &screen->portalPos[1], 1);
    // The portal takes the number right after the table's points, so it shares their id range
    // without a record of its own.
    AddCandidateRegion(kMapWarpRegion + kMapScreenPortal);
  }
  // Held across both loops, since each reads the scene's markers: first those with id 0, then
  // those listed as free markers, whose stored index is checked before use.
  scene->markerLock.ReadLock();
  for (int32_t i = 0; i < kMapMarkerCount; ++i) {
    const MapMarker& m = scene->mapMarkers[i];
    if (m.kind > 0 && m.id == 0) AddCandidateRegion(kMapMarkerRegion + i);
  }
  for (int32_t i = 0; i < screen->freeMarkerCount; ++i) {
    const int32_t index = screen->freeMarkers[i].index;
    if (index >= 0 && index < kMapMarkerCount && scene->mapMarkers[index].kind > 0)
      AddCandidateRegion(kMapMarkerRegion + index);
  }
  scene->markerLock.ReadUnlock();
  AddCandidateRegion(kMapPinRegion);

  CKrQuiWindowBase* window = CreateGameMenuWindow(game, "MAPMENU", 0.0f, 0.0f);
  screen->menuWindow = window;
  // The cast gives null if the factory made no window or one of another type. The general window
  // calls go through the base pointer and the map's own calls are guarded.
  screen->window = dynamic_cast<CKrQuiMapMenu*>(window);
  if (window != nullptr) {
    window->SetActive(1, 0, 1);
    window->Show(1, 0, 1);
    window->SetEnabled(1, 0, 1);
    window->Refresh();
    RunLog("menu MAPMENU");
    platform::input::ScriptReport("menu MAPMENU");
  }

  const uint32_t noMapWarp = game != nullptr ? game->flags.GetFlag(kFlagNoMapWarp) : 0;
  CKrQuiMapMenu* menu = screen->window;
  // Settles how a warp may be made, for DecideWarpDestination: source 1 when opened in the warp
  // mode, which is bound to a network; 2 through the item, without that check; 0 when neither
  // applies.
  if (screen->mode != 0) {
    if (menu != nullptr) menu->SetMapTabEnabled(kMapTabMap, 0);
    screen->warpSource = 1;
  } else if (noMapWarp == 0 && scene->GetItemCount(kWarpItem) > 0) {
    screen->warpSource = 2;
  } else {
    // Warping forbidden here: the warp tab shows greyed; without the item
    // it is not offered at all.
    if (menu != nullptr) menu->SetMapTabEnabled(kMapTabWarp, noMapWarp != 0 ? 1 : 0);
    screen->warpSource = 0;
  }
  if (menu != nullptr) {
    menu->SelectMapTab(screen->mode != 0 ? kMapTabWarp : kMapTabMap);
    // One byte longer than the source and zeroed, so a name that fills its field is still
    // terminated.
    char place[sizeof scene->placeName + 1] = {};
    std::memcpy(place, scene->placeName, sizeof scene->placeName);
    menu->SetNowPosName(place);
    menu->ShowMatWindow(0);
    menu->SetPinButtonMode(1);
    menu->ShowMapHelp(0);
  }

  scene->menuOpen = 1;
  // A crossfade that is already running is left alone and not started again.
  if (GraphicSystem* kernel = Kernel(game); kernel != nullptr && !kernel->IsCrossfadeActive())
    kernel->ScreenCrossfadeStart(kCrossfadeFrames);
  return 0;
}

// ---- the decision ------------------------------------------------------------

int32_t StartWarp(GameMain* scene, MapScreenState* screen, int32_t destination) {
  if (scene == nullptr || screen == nullptr || destination < 0 || destination > kMapScreenPortal) return 0;
  CGame* game = scene->game;
  StartCrossfade(game);
  if (scene->warpInfo != nullptr) MemFree(scene->warpInfo);
  void* block = MemAlloc(sizeof(WarpInfo), "warpinfo");
  // Cleared before the allocation is checked, so a failure cannot leave the scene pointing at the
  // record just freed.
  scene->warpInfo = nullptr;
  if (block == nullptr) return 0;
  // Value-initialised, so the step and its timer start at zero and the path is terminated beyond
  // what is copied.
  auto* warp = new (block) WarpInfo{};
  if (destination == kMapScreenPortal) {
    char name[sizeof scene->portal.mapName + 1] = {};
    std::memcpy(name, scene->portal.mapName, sizeof scene->portal.mapName);
    // Bounded; the map loader keeps the path inside the data folder.
    StrFormat(warp->path, sizeof warp->path, "map/%s/%s.arg", name, name);
    warp->arrivalPos = scene->portal.position;
  } else {
    const WarpPointRecord& r = screen->warpPoints[destination];
    std::memcpy(warp->path, r.arrangementPath, sizeof r.arrangementPath);
    warp->arrivalPos = Vec4{r.x, r.y, r.z, 0.0f};
  }
  // Attached only when path and position are complete, and before the state flag changes, so
  // whoever reacts to that state finds a finished record.
  scene->warpInfo = warp;
  SetFlag(kFlagGameState, kStateWarpLeaving);
  if (game != nullptr) {
    SemaGuard lock(game->eventSema);
    // Drops the events still queued by moving the read position up to the write position. The
    // count is cleared under the same lock, so the three values stay in agreement.
    game->eventRead = game->eventWrite;
    game->eventPending = 0;
  }
  return 1;
}

// Checks the choice, asks the player and starts the warp. It gives 1 only if the player agreed and
// the record was made; otherwise decided returns to -1 and the map screen can take another choice.
int32_t DecideWarpDestination(GameMain* scene, MapScreenState* screen, int32_t destination) {
  if (scene == nullptr || screen == nullptr || destination < 0 || destination > kMapScreenPortal) return 0;
  CGame* game = scene->game;
  const bool portal = destination == kMapScreenPortal;
  // Without a portal there is no destination 45.
  if (portal && scene->portal.mapName[0] == '\0') {
    screen->decided = -1;
    return 0;
  }
  // The portal belongs to no network: it passes the check.
  if (screen->warpSource == 1 && !portal && game != nullptr &&
      static_cast<int32_t>(game->flags.GetFlag(kFlagWarpNetwork)) != screen->warpPoints[destination].group) {
    game->soundTable.PlaySEOrVoice(6, 100, 0, 0, 0, 1);
    scene->ShowSystemDialog(GetText(kTextOtherNetwork), nullptr, nullptr, 0, 0, 5, 1, 0, 10, 0, 0, 0);
    screen->decided = -1;
    return 0;
  }
  if (game != nullptr) game->soundTable.PlaySEOrVoice(0, 100, 0, 0, 0, 1);
  // Zeroed and one byte longer than a record's name, so the copied name is terminated. The
  // portal's place name must not be larger than this buffer.
  char name[kWarpNameBytes + 1] = {};
  if (portal) {
    std::memcpy(name, scene->portal.placeName, sizeof scene->portal.placeName);
  } else {
    std::memcpy(name, screen->warpPoints[destination].name, kWarpNameBytes);
  }
  // The format comes from data: it is used only when it takes the name and
  // nothing else.
  char message[256];
  const char* format = GetText(kTextConfirmWarp);
  // If the text is unsuitable or formatting fails, the question shows just the place name, so the
  // dialog still has a message.
  if (!FormatTakes(format, "s") || StrFormat(message, sizeof message, format, name) < 0)
    StrFormat(message, sizeof message, "%s", name);
  // The order matters: the warp starts only after the dialog has answered 1, and a failed start
  // falls through to the same reset as a refusal.
  if (scene->ShowSystemDialog(message, nullptr, nullptr, 0, 0, 5, 0, 0, 10, 0, 0, 0) == 1 &&
      StartWarp(scene, screen, destination) != 0)
    return 1;
  screen->decided = -1;
  screen->selected = -1;
  // Drops the key presses left from the dialog, so that they do not act again on the map.
  ClearInputEdges();
  return 0;
}
