#include "field/map_load.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "actor/char_mgr.h"
#include "actor/map_objects.h"
#include "actor/player.h"
#include "actor/screen_effects.h"
#include "actor/status_mgr.h"
#include "core/file/paths.h"
#include "core/math/math_constants.h"
#include "effect/efx_library.h"
#include "effect/notice_popup.h"
#include "effect/weather.h"
#include "field/arrangement.h"
#include "field/field_objects.h"
#include "field/group_obj.h"
#include "field/map_model.h"
#include "field/map_release.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_tree.h"
#include "platform/input/input.h"
#include "render/tex_mgr_y.h"
#include "shell/bad_data_stop.h"
#include "shell/paths.h"
#include "ui/head_popup.h"
#include "ui/portrait.h"
#include "ui/window_pool.h"

namespace {

constexpr float kParkedBelowX = -50000.0f;
constexpr float kEscortParkZ = -100000.0f;
// Squared distances: an escort within 20 units follows; a door within 3
// units (and 2 above or below) opens.
constexpr float kEscortFollow = 400.0f;
constexpr float kDoorReach = 9.0f;
constexpr float kDoorHeight = 2.0f;
constexpr uint32_t kModeArrival = 0x1;
constexpr uint32_t kModeNoEntryCheck = 0x401;
constexpr uint32_t kStatesLeftBehind = 0x80000u | 0x2000000u | 0x4000000u;

enum : uint32_t {
  kFlagEscortFollows = 409,
  kFlagEntryIndex = 432,
  kFlagKeepEnvSound = 436,
  kFlagMusicLock = 451,
  kFlagKeptLoad = 453,
  kFlagClock = 514,
  kFlagSavedClock = 536,
  kFlagTenOClock = 537,
  kFlagRestoredFromSnapshot = 541,
  kFlagEntryDone = 561,
};

constexpr uint32_t kTenOClock = 1800;
// The pop update's tick count on a new map: a spawn pass every 30 ticks.
constexpr int32_t kPopCycleStart = 60;

uint32_t& Flag(CGame& game, uint32_t id) { return game.flags.words[id]; }

CCharMgr* SlotChar(const CGame& game, const GameMain& scene, int32_t slot) {
  const int32_t member = scene.ActiveParty[slot];
  if (member < 0 || member >= kPartyMemberCount) return nullptr;
  return game.partyChars.entries[member].character;
}

// Map names are fixed fields: compared within them.
bool NameEquals(const char* a, const char* b) { return std::strncmp(a, b, kMapNameBytes) == 0; }

// "#M" searched within the fixed name field only.
bool NameHasMarkM(const EntryPoint& entry) {
  const size_t n = strnlen(entry.name, sizeof entry.name);
  for (size_t i = 0; i + 1 < n; ++i)
    if (entry.name[i] == '#' && entry.name[i + 1] == 'M') return true;
  return false;
}

void ClearMovementWords(CCharMgr& c) {
  CharMotion& m = c.motion;
  m.moveVector = m.lastMoveVector = m.pushVector = m.extraVelocity = m.driveVector = m.controlVector = Vec4{};
}

// A party character lets go of what it held on the map left: its point
// light, its movement, the exit areas it stood in, the swimming and two
// further state bits. With the area check suspended, an area it arrives
// in does not act until it has been left and entered again.
void ResetCharForNewMap(GameMain& scene, CCharMgr& c) {
  if (c.motion.pointLightSlot >= 0) {
    scene.pointLights.Remove(c.motion.pointLightSlot);
    c.motion.pointLightSlot = -1;
  }
  ClearMovementWords(c);
  c.areaCount = -1;
  c.motion.stateBits &= ~kStatesLeftBehind;
  c.ResetMoveState(1);
}

// The character drawing's ambient and tint back to white.
void ResetLeaderDrawing(GameMain& scene) {
  scene.charAmbient = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
  scene.fieldTint = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
}

// The party characters' model textures survive the release of every other
// texture a new map makes.
void ReleaseTexturesButParty(CGame& game) {
  if (game.texMgr == nullptr) return;
  for (PartyCharacterSlot& entry : game.partyChars.entries)
    if (entry.character != nullptr && entry.character->motion.model != nullptr)
      MarkModelTextures(entry.character->motion.model, 1);
  game.texMgr->ReleaseLevel(1);
}

void KeepEscortHere(GameMain& scene, CCharMgr& escort, const char* mapName) {
  StrCopyTrunc(scene.EscortMapName, mapName, sizeof scene.EscortMapName);
  const Vec4* at = escort.GetPos();
  scene.escortPosition[0] = at->x;
  scene.escortPosition[1] = at->y;
  scene.escortPosition[2] = at->z;
  scene.escortPosition[3] = at->w;
}

// The fourth slot's state, decided before anything of the old map goes.
int32_t DecideEscort(CGame& game, GameMain& scene, bool keep, bool followFlag) {
  CCharMgr* escort = SlotChar(game, scene, kEscortSlot);
  if (escort == nullptr) return kEscortNone;
  int32_t state = kEscortPresent;
  if (keep) {
    state = kEscortKept;
    ResetLeaderDrawing(scene);
  } else if (NameEquals(scene.EscortMapName, scene.mapRecord.name)) {
    // Left behind on this map: near the leader it follows, farther away
    // it stays where it stands now.
    bool near = false;
    if (CCharMgr* leader = game.ControlledCharacter) {
      const Vec4* a = leader->GetPos();
      const Vec4* b = escort->GetPos();
      const float dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
      near = dx * dx + dy * dy + dz * dz < kEscortFollow;
    }
    if (near) {
      state = kEscortFollows;
    } else {
      KeepEscortHere(scene, *escort, scene.mapRecord.name);
    }
  }
  if (followFlag) state = kEscortFollows;
  return state;
}

// Back at the kept place on the map it was left on; parked elsewhere.
void PutBackOrPark(GameMain& scene, CCharMgr& escort, const char* mapName) {
  if (NameEquals(scene.EscortMapName, mapName)) {
    const Vec4 at{scene.escortPosition[0], scene.escortPosition[1], scene.escortPosition[2], scene.escortPosition[3]};
    escort.SetPosV(&at);
  } else {
    escort.SetPos(0.0f, 0.0f, kEscortParkZ);
  }
}

void OpenDoorsNearLeader(GameMain& scene, CCharMgr& leader) {
  const Vec4 at = *leader.GetPos();
  *scene.camera.GetLookAtPtr() = Vec4{at.x, at.y, at.z, 0.0f};
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    CCharMgr* c = AsCharMgr(GetArrangeObject(i));
    if (c == nullptr || (c->kind & 0x8) == 0 || c->IsDoor() == 0) continue;
    auto* door = static_cast<CObjDoor*>(c);
    if (door->mode != 0 || door->IsClosed() == 0) continue;
    const Vec4* d = door->GetPos();
    const float dx = at.x - d->x, dy = at.y - d->y;
    if (std::fabs(at.z - d->z) < kDoorHeight && dx * dx + dy * dy < kDoorReach) door->Open(0);
  }
}

}  // namespace

float EntryLineOffset(float halfExtentY, int32_t members, bool escortFollows, bool specialMap) {
  float y = halfExtentY + 0.45f * static_cast<float>(members) - 0.5f;
  if (escortFollows) y += 0.8f;
  if (specialMap) y += 0.5f;
  return y;
}

void GameMain::PlacePartyAtEntry(int32_t escortState, const char* mapName) {
  CGame& g = *game;
  CCharMgr* escort = SlotChar(g, *this, kEscortSlot);
  const EntryPoint* entry = nullptr;
  if (ExitEntry >= 0) {
    if (escortState != kEscortNone) escortState = kEscortFollows;
    Flag(g, kFlagEntryIndex) = static_cast<uint32_t>(ExitEntry);
    entry = entryPoints.GetEntry(ExitEntry);
  }
  if (entry == nullptr) {
    if (escort != nullptr && (escortState == kEscortPresent || escortState == kEscortFollows))
      KeepEscortHere(*this, *escort, mapName);
    if (escort != nullptr && escortState == kEscortKept) PutBackOrPark(*this, *escort, mapName);
    return;
  }

  int32_t n = 0;
  for (int32_t s = 0; s < kActivePartySlots; ++s) n += SlotChar(g, *this, s) != nullptr ? 1 : 0;
  const float y = EntryLineOffset(entry->halfY, n, Flag(g, kFlagEscortFollows) != 0, mapNumber == kSpecialMapA);
  // (0, y) turned about the vertical axis by pi - the entry's angle.
  const float turn = kPi - entry->angle;
  const Vec4 v{-y * std::sin(turn), y * std::cos(turn), 0.0f, 0.0f};
  Vec4 start{entry->centre[0] + v.x, entry->centre[1] + v.y, entry->centre[2] + 1.0f, 1.0f};
  const float length = std::sqrt(v.x * v.x + v.y * v.y);
  const Vec4 d = length > 0.0f ? Vec4{v.x / length, v.y / length, 0.0f, 0.0f} : Vec4{};
  const Vec4 drop{0.0f, 0.0f, -1.5f, 0.0f};
  Vec4 hit{};
  if (TestMapCollision(&start, &drop, &hit, nullptr, 3, nullptr) != 0) start = Vec4{hit.x, hit.y, hit.z, 1.0f};
  const bool reversed = NameHasMarkM(*entry);
  for (int32_t s = 0; s < kActivePartySlots; ++s) {
    CCharMgr* c = SlotChar(g, *this, s);
    if (c == nullptr || c->GetPos()->x < kParkedBelowX) continue;
    const float scale = 0.5f * static_cast<float>(s) - (reversed ? 2.0f : 0.0f);
    const Vec4 target{start.x - d.x * scale, start.y - d.y * scale, start.z - d.z * scale, 1.0f};
    c->SetPosV(&target);
    c->motion.previousPosition = Vec4{target.x, target.y, target.z, 0.0f};
    ClearMovementWords(*c);
    if (c->kind == 1)
      if (CPlayer* p = AsPlayer(c)) p->ResetFollowPoint();
  }
  if (CCharMgr* leader = g.ControlledCharacter) OpenDoorsNearLeader(*this, *leader);
  if (escort != nullptr) {
    if (escortState == kEscortFollows) KeepEscortHere(*this, *escort, mapName);
    if (escortState == kEscortPresent) PutBackOrPark(*this, *escort, mapName);
  }
}

void LoadMap(GameMain* scene, const char* fullPath) { LoadMap(scene, fullPath, 0); }

void LoadMap(GameMain* scene, const char* fullPath, int32_t keep) {
  if (scene == nullptr || fullPath == nullptr || scene->game == nullptr) return;
  CGame& g = *scene->game;
  GameMain& s = *scene;

  // 1, 2. The countdown of an arrival, the kept relative path and the name.
  s.arrivalCountdown = (g.EventStateBits & kModeArrival) != 0 ? 10.0f : 0.0f;
  // The data folder's prefix is what a data path of the empty text holds.
  const char* prefix = GetPathRing().MakeDataPath("");
  const size_t prefixLength = std::strlen(prefix);
  const char* relative = fullPath;
  if (prefixLength > 0 && std::strncmp(fullPath, prefix, prefixLength) == 0) relative = fullPath + prefixLength;
  char relativeCopy[sizeof s.argPath];
  StrCopyTrunc(relativeCopy, relative, sizeof relativeCopy);
  StrCopyTrunc(s.argPath, relativeCopy, sizeof s.argPath);
  char baseName[kMapNameBytes];
  GetBaseName(baseName, relativeCopy);
  char langPath[kPathChars];
  StrCopyTrunc(langPath, GetPathRing().MakeLangPath(relativeCopy), sizeof langPath);

  // 3. The flags of a new map.
  const bool followFlag = Flag(g, kFlagEscortFollows) != 0;
  for (const uint32_t id : {409u, 410u, 411u, 412u, 453u, 455u, 515u, 516u, 517u, 518u, 519u, 520u, 529u, 543u,
                            546u, 550u})
    Flag(g, id) = 0;
  if (Flag(g, kFlagTenOClock) != 0) {
    Flag(g, kFlagClock) = kTenOClock;
    Flag(g, kFlagTenOClock) = 0;
  }
  if (keep == 0) Flag(g, kFlagRestoredFromSnapshot) = 0;
  for (const uint32_t id : {531u, 532u, 533u, 560u}) Flag(g, id) = 0;
  Flag(g, 433) = 1;

  // 4. Per-map scene state.
  s.DisplayIdCounter = 1;
  for (MemberBlock& member : s.members) member.hidden = 0;
  s.footstepTimer = 0.0f;
  s.footstepType = -1;
  EfxResetAll(&g.efx);
  s.ClearScreenFade();
  s.camera.ResetZoom();
  s.camera.current.nearZ = 0.5f;
  s.camera.current.farZ = 600.0f;
  s.camera.SetPreset(-1, 0.0f, 0.0f, kEntryPitch, 0.0f, 0, nullptr, nullptr);
  Particle3DStop(0);
  PopupQueueFreeAll();
  s.zapping = ZappingRecord{};
  s.pops.FreeRandomPops();
  g.popHold = 0;
  g.scriptSoundMute = 0;
  g.materialRestriction = 0;
  ResetPostFilterParams(&s.postFilter, 0);
  s.CloseMenuWindow();

  // 5. The escort, before the old map goes.
  s.EscortState = DecideEscort(g, s, keep != 0, followFlag);

  // 6 to 9. What the map left shows, the party's hold on it, its event
  // threads and portraits; textures still arriving are taken first.
  ClearMapDisplays(s);
  HeadPopupExpireAll();
  for (PartyCharacterSlot& entry : g.partyChars.entries)
    if (CCharMgr* c = entry.character) ResetCharForNewMap(s, *c);
  g.scriptThreads.StopAll();
  PortraitReleaseAll(&g.portraits);
  WaitForTextureLoads(s);

  // 10. The map's effect files.
  ReleaseMapEffectFiles(s);

  // 11, 12. The same map keeps its objects; a new one releases the old.
  const auto flush = [&g] {
    if (g.global != nullptr) g.global->AtodeFlush(1);
  };
  const bool sameMap = s.mapRecord.models[0] != nullptr && NameEquals(s.mapRecord.name, baseName);
  if (sameMap) {
    ResetObjectsForSameMap();
    flush();
  } else {
    if (Flag(g, kFlagKeepEnvSound) == 0) g.envSe.StopEnvSE(15);
    Flag(g, kFlagKeepEnvSound) = 0;
    ReleaseMapModel(scene, s.mapRecord.name);
    ReleaseMonsterEffectSets(s);
    flush();
    DeleteMapObjectsKeepParty();
    if (s.argData.loadState >= 0) s.argData.Release();
    flush();
    // A script's textures go with the map that loaded them.
    ReleaseTexturesButParty(g);
    for (uint32_t id = 0; id <= kLastMapFlag; ++id) Flag(g, id) = 0;
    GroupObjReleaseAll();
  }
  // 13. The arrangement makes the point lights again.
  s.camera.ResetFollow();
  if (s.ExitEntry >= 0) Flag(g, kFlagEntryDone) = 0;
  s.pointLights.Clear();
  flush();
  // 14. A new map's random monsters pop with these limits unless its
  // arrangement gives its own.
  if (!sameMap) {
    static constexpr int32_t kPopDefaults[12] = {4, 8, 1800, 4, 8, 1800, 4, 8, 1800, 4, 8, 1800};
    s.pops.SetPopPeriods(kPopDefaults);
    s.pops.tickCounter = kPopCycleStart;
  }

  // 15. The arrangement makes (or refreshes) everything of the map; there is
  // no map without it.
  if (LoadArg(s.argData, langPath, &g) == 0) {
    StopMapChange(s, langPath);
    return;
  }

  // 16, 17. The camera's reset keeps the clip planes the arrangement gave.
  const float mapNear = s.camera.current.nearZ, mapFar = s.camera.current.farZ;
  ResetMapCamera(s);
  s.camera.current.nearZ = mapNear;
  s.camera.current.farZ = mapFar;
  s.camera.SetMapLightDistance(baseName);
  if (!sameMap) s.LoadMapEffectSets();

  // 18, 19. The entry index and the placement.
  if (keep == 0) {
    Flag(g, kFlagEntryIndex) = static_cast<uint32_t>(-1);
  } else {
    Flag(g, kFlagKeptLoad) = 1;
    ResetLeaderDrawing(s);
  }
  s.PlacePartyAtEntry(s.EscortState, baseName);

  // 20.
  for (PartyCharacterSlot& entry : g.partyChars.entries) {
    CCharMgr* c = entry.character;
    if (c == nullptr) continue;
    ClearMovementWords(*c);
    if (CPlayer* p = AsPlayer(c)) p->ResetFollowPoint();
  }

  // 21. The arrival event and the events objects queued start now.
  g.RunEventQueue(1, 0);
  Flag(g, kFlagMusicLock) = 0;

  // 22. A leader placed inside an exit takes it at once.
  if ((g.EventStateBits & kModeNoEntryCheck) == 0 && g.ControlledCharacter != nullptr && keep == 0)
    g.ControlledCharacter->CheckEntryPoints(0, 0, nullptr, 0);
  if (s.mapNumber == kSpecialMapB) Flag(g, 15) = 1;
  FreeUnusedStatus();

  // 25, 26. The clock: an event that asked for ten o'clock again gets the
  // saved one back.
  if (Flag(g, kFlagTenOClock) != 0) {
    Flag(g, kFlagClock) = Flag(g, kFlagSavedClock);
  } else {
    Flag(g, kFlagSavedClock) = Flag(g, kFlagClock);
  }
  Flag(g, 562) = 0;
  s.camera.ResetObserver(0);
  // A scripted input may wait for the map.
  char loaded[kMapNameBytes + 8];
  std::snprintf(loaded, sizeof loaded, "map %s", baseName);
  platform::input::ScriptReport(loaded);
}
