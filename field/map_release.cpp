#include "field/map_release.h"

#include <cstring>

#include "actor/map_objects.h"
#include "actor/status_mgr.h"
#include "core/file/read_request.h"
#include "core/sys/time.h"
#include "effect/bounce_text.h"
#include "effect/efx_cont.h"
#include "effect/efx_library.h"
#include "effect/notice_popup.h"
#include "effect/weather.h"
#include "effect/emotion_balloon.h"
#include "effect/orb_sprite.h"
#include "effect/ripple.h"
#include "effect/efx_library.h"
#include "field/arrangement.h"
#include "field/event_box.h"
#include "field/group_obj.h"
#include "field/map_model.h"
#include "field/motion_scr.h"
#include "shell/game.h"
#include "shell/game_main.h"
#include "shell/global.h"
#include "ui/arg_marker.h"
#include "ui/enemy_gauge.h"
#include "ui/hour_zone.h"
#include "ui/minimap_icon.h"
#include "ui/msg_window.h"
#include "ui/portrait.h"
#include "ui/window_pool.h"

namespace {

constexpr int32_t kLastMapFlag = 307;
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
  EnemyGaugeListReset(&scene.enemyGauges);
  EventStillRelease(&scene.eventStill);
  game.visualName.ReleaseBoundTexture();
  MinimapIconClearAll();
  ArgMarkerClearAll();
  HourZoneClearAll();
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
  EfxResetAll(&game->efx);
  s.ClearScreenFade();
  s.camera.ResetZoom();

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
  for (int32_t id = 0; id <= kLastMapFlag; ++id) game->flags.words[id] = 0;
  GroupObjReleaseAll();
  s.camera.ResetFollow();
  s.pointLights.Clear();

  // The event under way and those queued.
  game->ReleaseScriptFunc();
  s.scriptRequests.ClearEventQueue();
  game->scriptThreads.StopAll();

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
  game->controlledChar = nullptr;
}
