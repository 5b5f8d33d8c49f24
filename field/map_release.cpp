#include "field/map_release.h"

#include <cstring>

#include "actor/map_objects.h"
#include "actor/status_mgr.h"
#include "effect/efx_library.h"
#include "field/arrangement.h"
#include "field/event_box.h"
#include "field/group_obj.h"
#include "field/map_model.h"
#include "shell/game.h"
#include "shell/game_main.h"
#include "shell/global.h"
#include "ui/msg_window.h"
#include "ui/window_pool.h"

namespace {

constexpr int32_t kLastMapFlag = 307;

}  // namespace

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
  WindowDestroyAll();
  EventStillRelease(&s.eventStill);
  CGame* game = s.game;
  if (game == nullptr) return;
  game->visualName.ReleaseBoundTexture();
  game->scriptThreads.StopAll();
  // The map's files, sounds, model, objects and tables; the party stays for
  // the scene's own release.
  ReleaseMapEffectFiles(s);
  game->envSe.StopEnvSE(15);
  ReleaseMapModel(scene, s.mapRecord.name);
  ReleaseMonsterEffectSets(s);
  DeleteMapObjectsKeepParty();
  if (s.argData.loadState >= 0) s.argData.Release();
  for (int32_t id = 0; id <= kLastMapFlag; ++id) game->flags.words[id] = 0;
  GroupObjReleaseAll();
  s.camera.ResetFollow();
  // Play ends: the party goes with the other objects, then every kind's
  // status entry, and nobody leads.
  if (game->global != nullptr) game->global->AtodeFlush(1);
  DeleteAllMapObjects();
  if (game->global != nullptr) game->global->AtodeFlush(1);
  ReleaseCountedTable(s.entryPoints);
  ReleaseCountedTable(s.evBox);
  FreeAllStatusMgrEntries();
  game->controlledChar = nullptr;
}
