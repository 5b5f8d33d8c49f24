#include "field/map_release.h"

#include <cstring>

#include "actor/map_objects.h"
#include "actor/screen_effects.h"
#include "actor/status_mgr.h"
#include "core/file/read_request.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/sema.h"
#include "core/sys/time.h"
#include "effect/bounce_text.h"
#include "effect/efx_cont.h"
#include "effect/efx_library.h"
#include "effect/notice_popup.h"
#include "effect/weather.h"
#include "effect/emotion_balloon.h"
#include "effect/orb_sprite.h"
#include "effect/ripple.h"
#include "field/arrangement.h"
#include "field/event_box.h"
#include "field/group_obj.h"
#include "field/map_load.h"
#include "field/map_model.h"
#include "field/map_screen.h"
#include "field/motion_scr.h"
#include "graphics/device/shader.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/global.h"
#include "game/scene/play_services.h"
#include "ui/arg_marker.h"
#include "ui/enemy_gauge.h"
#include "ui/hour_zone.h"
#include "ui/minimap_icon.h"
#include "ui/msg_window.h"
#include "ui/portrait.h"
#include "ui/window_pool.h"

namespace {

// The requester's tag of a texture read.
constexpr uint32_t kTextureRequest = 1;
constexpr uint32_t kTexWaitMicros = 1000;

// Texture reads whose data has not been taken yet.
uint32_t PendingTextureLoads() {
  const CAsyncMgr* requests = GetAsyncMgr();
  if (requests == nullptr || requests->items == nullptr) return 0;
  uint32_t pending = 0;
  for (uint32_t i = 0; i < requests->count; ++i) {
    const ReadRequest* r = requests->items[i];
    if (r != nullptr && r->buffer != nullptr && r->user_value == kTextureRequest && r->done == 0) ++pending;
  }
  return pending;
}

}  // namespace

void ClearMapDisplays(GameMain& scene) {
  CGame& game = *scene.game;
  EmoBalloonResetAll(&scene.balloons);
  OrbSpriteResetAll();
  RippleFreeAll();
  EfxContFreeAll();
  PSEContFreeAll();
  ClearBounceText();
  // The action prompts with the action under way and the target prompted.
  for (GameMain::ActionPrompt& prompt : scene.actionMarkers) prompt = GameMain::ActionPrompt{};
  scene.currentAction = GameMain::CurrentAction{nullptr, 0, -1, nullptr, 0, 0, 0, -1, 0};
  scene.promptedTarget = nullptr;
  // The current targets: both point at objects of the map being left.
  scene.selectedTarget = nullptr;
  scene.focusObject = nullptr;
  EnemyGaugeListReset(&scene.enemyGauges);
  EventStillRelease(&scene.eventStill);
  // The movies an event started over the field end with it.
  CloseSceneMovies(scene);
  game.visualName.ReleaseBoundTexture();
  MinimapIconClearAll();
  ArgMarkerClearAll();
  HourZoneClearAll();
  // Every window goes now: a map screen still open keeps no pointer to its
  // window, which its closing would otherwise hide after it was freed.
  if (scene.windowKind == kWindowKindMapScreen && scene.window != nullptr) {
    auto* screen = static_cast<MapScreenState*>(scene.window);
    screen->menuWindow = nullptr;
    screen->window = nullptr;
  }
  WindowDestroyAll();
}

void WaitForTextureLoads(GameMain& scene) {
  CGame& game = *scene.game;
  uint32_t pending = PendingTextureLoads();
  while (pending > 0) {
    SleepMicro(kTexWaitMicros, 1);
    game.ProcessTexRequests();
    if (game.global != nullptr) game.global->AtodeFlush(1);
    const uint32_t left = PendingTextureLoads();
    if (left >= pending) break;
    pending = left;
  }
}

void ReleaseMapEffectFiles(GameMain& scene) {
  EfxLibrary* library = &scene.game->efx;
  EfxUnmarkTextures(library, 1);
  for (char(&name)[kMapNameBytes] : scene.mapEffectFiles) {
    if (name[0] != '\0') EfxReleaseFile(library, name);
    std::memset(name, 0, sizeof name);
  }
  EfxMarkTextures(library, 1);
}

void ReleaseCharEffectSets(GameMain& scene) {
  EfxLibrary* library = &scene.game->efx;
  EfxUnmarkTextures(library, 1);
  GameMain::PartyEffectSets& sets = scene.partyEffectSets;
  for (int32_t i = 0; i < sets.count; ++i) {
    EfxReleaseFile(library, sets.names[i]);
    std::memset(sets.names[i], 0, sizeof sets.names[i]);
    sets.members[i] = -1;
  }
  sets.count = 0;
  EfxMarkTextures(library, 1);
}

void ReleaseMonsterEffectSets(GameMain& scene) {
  EfxLibrary* library = &scene.game->efx;
  EfxUnmarkTextures(library, 1);
  for (int32_t i = 0; i < scene.monsterEffectCount; ++i) {
    EfxReleaseFile(library, scene.monsterEffectNames[i]);
    std::memset(scene.monsterEffectNames[i], 0, sizeof scene.monsterEffectNames[i]);
  }
  scene.monsterEffectCount = 0;
  EfxMarkTextures(library, 1);
}

void StopMapEvents(GameMain& scene) {
  CGame& game = *scene.game;
  {
    SemaGuard lock(game.eventSema);
    game.eventRead = game.eventWrite;
    game.eventPending = 0;
  }
  game.ReleaseScriptFunc();
  scene.scriptRequests.ClearEventQueue();
  game.scriptThreads.StopAll();
}

void ResetMapCamera(GameMain& scene) {
  scene.camera.SetPreset(-1, 0.0f, 0.0f, kEntryPitch, 0.0f, 0, nullptr, nullptr);
  scene.camera.distanceFactor = 1.0f;
  scene.camera.targetDistanceFactor = 1.0f;
}

void ReleaseTextureLater(CGLOBAL* global, int32_t& slot) {
  if (global != nullptr) global->AtodeReleaseTexture(slot);
  slot = -1;
}

namespace {

// The scene's own effect pictures and filter shaders, and its minimap
// pictures and buffer; a released shader set holds no shader, so a second
// release finds nothing.
void ReleaseSceneDrawing(GameMain& s) {
  CGame& game = *s.game;
  ReleaseTextureLater(game.global, s.zap.textures[0]);
  ReleaseTextureLater(game.global, s.zap.textures[1]);
  if (game.global != nullptr) ReleaseShaderSet(&s.zap.shaders, &game.global->kernel);
  s.zap.shaders = ShaderSet{-1, -1, -1, -1, -1, 0};
  ResetPostFilterParams(&s.postFilter, 1);
}

void ReleaseSceneMinimap(GameMain& s) {
  for (int32_t& slot : s.rotatingTexture.slots) ReleaseTextureLater(s.game->global, slot);
  if (s.rotatingTexture.image != nullptr) MemFree(s.rotatingTexture.image);
  s.rotatingTexture.image = nullptr;
}

}  // namespace

void ReleaseMap(GameMain* scene) {
  if (scene == nullptr) return;
  GameMain& s = *scene;
  CGame* game = s.game;
  if (game == nullptr) {
    WindowDestroyAll();
    EventStillRelease(&s.eventStill);
    return;
  }
  const auto flush = [game] {
    if (game->global != nullptr) game->global->AtodeFlush(1);
  };
  if (game->kernel != nullptr) game->kernel->FlushCues();
  ReleaseSceneDrawing(s);
  EfxResetAll(&game->efx);
  s.ClearScreenFade();
  s.camera.ResetZoom();
  for (int32_t& slot : s.overlay.textures) ReleaseTextureLater(game->global, slot);

  // What the map shows, its threads and its pictures; the textures still
  // arriving are taken before any is released.
  Particle3DStop(0);
  ClearMapDisplays(s);
  game->scriptThreads.StopAll();
  PortraitReleaseAll(&game->portraits);
  WaitForTextureLoads(s);

  // The map's files, sounds, model, objects and tables; the party stays for
  // the scene's own release.
  ReleaseMapEffectFiles(s);
  game->envSe.StopEnvSE(15);
  ReleaseMapModel(scene, s.mapRecord.name);
  ReleaseMonsterEffectSets(s);
  flush();
  DeleteMapObjectsKeepParty();
  if (s.argData.loadState >= 0) s.argData.Release();
  flush();
  for (uint32_t id = 0; id <= kLastMapFlag; ++id) game->flags.words[id] = 0;
  GroupObjReleaseAll();
  s.camera.ResetFollow();
  s.pointLights.Clear();
  ReleaseSceneMinimap(s);
  ResetMapCamera(s);
  FreeUnusedStatus();

  // The event under way and those queued; nobody speaks.
  MsgWinSetName(&s.messageWindows[0], nullptr);
  StopMapEvents(s);

  // Play ends: the party goes with the other objects, then every kind's
  // status entry, and nobody leads.
  s.CloseMenuWindow();
  flush();
  DeleteAllMapObjects();
  flush();
  GroupObjReleaseAll();
  ClearMapDisplays(s);
  PortraitReleaseAll(&game->portraits);
  WaitForTextureLoads(s);
  ReleaseCountedTable(s.entryPoints);
  ReleaseCountedTable(s.evBox);
  s.pointLights.Clear();
  PopupQueueFreeAll();
  PurgeMapMotionScripts();
  FreeAllStatusMgrEntries();
  EfxResetAll(&game->efx);

  // Every effect file the scene listed, then every texture no level keeps.
  ReleaseCharEffectSets(s);
  ReleaseMonsterEffectSets(s);
  ReleaseMapEffectFiles(s);
  flush();
  if (game->texMgr != nullptr) game->texMgr->ReleaseLevel(1);
  flush();

  // Nobody leads; the fade's picture and the marker lock go.
  game->ControlledCharacter = nullptr;
  flush();
  s.screenFade.TexRelease();
  s.markerLock.Destroy();
}
