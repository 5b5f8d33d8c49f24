// The game object: the long-lived object of the run, one arena block tagged
// "CGame" made by GlobalInit and freed at shut-down. It holds what lives for
// the whole run beside the scenes, above all the game flags and the data
// tables the resource load fills, and links the game to the global object's
// services. The game scene (GameMain) reaches it through its own pointer;
// everything else through the global object.
#pragma once

#include <cstdint>

#include "core/sys/sema.h"
#include "core/table/char_table.h"
#include "core/table/item_table.h"
#include "effect/efx_library.h"
#include "effect/scene_fade.h"
#include "input/button_assign.h"
#include "script/expr/script_base.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "sound/bgm_controller.h"
#include "sound/sound_table.h"

class CCharMgr;
class GameMain;
struct ObjectSetTable;

constexpr uint32_t kGameFlagCount = 5000;

// The flag word that holds the difficulty bits: cleared with the flags and
// saved with them.
constexpr uint32_t kDifficultyFlag = 404;

// State bits that must all be set for an event to be fast-forwarded: the
// event holds the controls (0x01) and two bits of the running event.
constexpr uint32_t kFastForwardBits = 0x01 | 0x10 | 0x20;

// The flags that event scripts read as FLAG[n]. A flag is a number, not a
// bit: most hold 0 or 1, some counts or bit sets.
struct GameFlags {
  uint32_t words[kGameFlagCount];

  // 0 for ids above 4999.
  uint32_t GetFlag(uint32_t id) const { return id < kGameFlagCount ? words[id] : 0; }
};

class CGame {
public:
  // Links the game object to the global object's services, installs the
  // empty scene and gives the console-button assignment its defaults and the
  // settings' values. Returns the save scratch block (none yet).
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

  // The record of the character id, or null.
  const StatusRecord* FindStatusRecord(uint32_t id) const;
  // The first record whose id text equals the name without regard to case
  // (ASCII letters only), or null.
  const StatusRecord* FindStatusRecordByName(const char* name) const;
  // Gives every used extra item record the texts of its catalogue item again:
  // after extra records come back from a save image, their texts are gone.
  void CopyBaseItemFields();

  // Releases one reference of a loaded character set's object set; -1 for a
  // bad index.
  int32_t ReleaseCharSet(int32_t set, int32_t objectSet);

  // The difficulty bits, by GetDifficulty's table.
  uint32_t DifficultyWord() const { return flags.words[kDifficultyFlag]; }

  CGLOBAL* global = nullptr;
  // The console buttons' assignment that menus and control read.
  ButtonAssign buttonAssign{};
  EfxLibrary efx{};
  int16_t requestedBgm = 0;      // -1 none; the frame step starts it
  GameMain* gameMain = nullptr;  // the game scene; null outside play
  BGMController bgm{};
  SoundTable soundTable{};
  TimeAccumulators time{};

  GameFlags flags{};
  int32_t saveBusy = 0;
  int32_t sceneChangeRequest = 0;  // a scene change is pending
  int32_t gameState = 0;
  int32_t inputSettle = 0;  // ticks whose new input is still removed after a map change
  uint8_t autosaveCapture = 0;
  uint8_t autosaveAllowed = 0;

  // The data tables, filled once by the resource load.
  MapNameTable mapNames;
  ItemTable items;  // the item records and their sorted list
  StatusTable status;
  MixTable mixes;
  SkillArea skills{};
  EquipArea equipment{};
  InvTable invTable;
  ItemPtTable itemPts;
  ShopTable shops;
  Map3DConTable map3DCon;

  SceneFade sceneFade{};
  uint32_t stateBits = 0;  // game control bits
  // The ten party slots, one per member index, each with the member's
  // character while it has one.
  PcTable partyChars{};
  CCharMgr* currentBoss = nullptr;  // registered by monster activation

  // What every character reads: the loaded object sets and the script
  // text store.
  ObjectSetTable* objectSets = nullptr;
  ScriptBase scriptText{};
  // Guards the shared contact pool: writers add and remove entries.
  RwLock contactLock{};
};

// The game object's inline-icon hook of the text renderer.
void DrawTextIcon(int32_t id, float x, float y, float alpha, float size, uint32_t colour, int32_t flag);

// The game's engine-message callback (deferred kinds 10 to 45).
int32_t GameMessageCallback(uint32_t kind, uintptr_t value);

// The block GlobalInit takes from the arena for the game object.
constexpr uint32_t GameObjectBlockBytes() {
  return sizeof(CGame) > kGameObjectBytes ? static_cast<uint32_t>(sizeof(CGame)) : kGameObjectBytes;
}

// The game object of the run: null before the global object has one and
// after it is gone.
CGame* GetGame();
