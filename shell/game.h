// The game object: the long-lived object of the run, one arena block tagged
// "CGame" made by GlobalInit and freed at shut-down. So far the members the
// frame step and the run function read and the calls they make; the pools,
// tables and services come with the game object's own work.
#pragma once

#include <cstdint>

#include "effect/efx_library.h"
#include "effect/scene_fade.h"
#include "input/button_assign.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "sound/bgm_controller.h"
#include "sound/sound_table.h"

class GameMain;

// State bits that must all be set for an event to be fast-forwarded: the
// event holds the controls (0x01) and two bits of the running event.
constexpr uint32_t kFastForwardBits = 0x01 | 0x10 | 0x20;

class CGame {
public:
  // Links the game object to the global object's services and gives the
  // console-button assignment its defaults. Returns the save scratch block
  // (none yet).
  void* Init(CGLOBAL* global);
  // After the splash frames: pools, tables, textures and effects.
  void LoadResources();
  // Before the block is freed.
  void Shutdown();

  // Installs the scene callbacks, all four at once; a null one is empty.
  void SetFunction(SceneCalc calc, SceneRCalc rcalc, SceneDraw draw3d, SceneDraw draw2d);

  // Autosave and play time.
  void ClearAutosaveFlags();
  void AutosaveTimerTick();
  void AutosaveStep();
  void CountPlayTime(int32_t ticks);
  // Unlocks the queued achievements.
  void FlushAchievementQueue();
  // Finishes the background texture reads.
  void ProcessTexRequests();

  CGLOBAL* global;
  ButtonAssign button_assign;
  EfxLibrary efx;
  int16_t requested_bgm;  // -1 none; the frame step starts it
  GameMain* game_main;    // the game scene, null outside play
  BGMController bgm;
  SoundTable sound_table;
  TimeAccumulators time;
  int32_t save_busy;
  int32_t scene_change_request;  // a scene change is pending
  int32_t game_state;
  int32_t input_settle;  // ticks whose new input is still removed after a map change
  uint8_t autosave_capture;
  uint8_t autosave_allowed;
  uint32_t state_bits;
  SceneFade scene_fade;
};

// The game object's inline-icon hook of the text renderer.
void DrawTextIcon(int32_t id, float x, float y, float alpha, float size, uint32_t colour, int32_t flag);

// The game's engine-message callback (deferred kinds 10 to 45).
int32_t GameMessageCallback(uint32_t kind, uintptr_t value);

// The block GlobalInit takes from the arena for the game object.
constexpr uint32_t GameObjectBlockBytes() {
  return sizeof(CGame) > kGameObjectBytes ? static_cast<uint32_t>(sizeof(CGame)) : kGameObjectBytes;
}
