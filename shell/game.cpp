#include "shell/game.h"

#include "shell/game_main.h"

void* CGame::Init(CGLOBAL* owner) {
  global = owner;
  button_assign.InitButtonAssign(&owner->touch);
  SetFunction(nullptr, nullptr, nullptr, nullptr);
  game_main = nullptr;
  requested_bgm = -1;
  bgm.current_ = -1;
  owner->engine_message = GameMessageCallback;
  return nullptr;
}

// The pools, tables, textures and effects come with the game object's own work.
void CGame::LoadResources() {}
void CGame::Shutdown() {}

void CGame::SetFunction(SceneCalc calc, SceneRCalc rcalc, SceneDraw draw3d, SceneDraw draw2d) {
  SceneCallbacks& scene = global->scene;
  scene.calc = calc;
  scene.rcalc = rcalc;
  scene.draw3d = draw3d;
  scene.draw2d = draw2d;
}

void CGame::ClearAutosaveFlags() {
  autosave_capture = 0;
  autosave_allowed = 0;
}

// The autosave and the save worker's steps come with the save requests.
void CGame::AutosaveTimerTick() {}
void CGame::AutosaveStep() {}
void CGame::CountPlayTime(int32_t) {}
// The achievement queue comes with the achievements.
void CGame::FlushAchievementQueue() {}
// Background texture reads come with the texture requests.
void CGame::ProcessTexRequests() {}

// Item and sheet icons come with the HUD's icon drawers.
void DrawTextIcon(int32_t, float, float, float, float, uint32_t, int32_t) {}

// The game's messages come with the game scene.
int32_t GameMessageCallback(uint32_t, uintptr_t) { return 0; }
