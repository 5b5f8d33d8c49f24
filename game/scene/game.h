// The game object: the long-lived object of the run, one arena block tagged
// "CGame" made by GlobalInit and freed at shut-down. It holds what lives for
// the whole run beside the scenes: the game flags, the data tables, the
// script text store, the effect library with its hooks, the event ring, the
// party characters and the object pools' arrays, and it links the game to
// the global object's services. The game scene (GameMain) reaches it
// through its own pointer; everything else through the global object.
#pragma once

#include <cstdint>

#include "chardef/object_set.h"
#include "core/sys/sema.h"
#include "core/table/char_table.h"
#include "core/table/item_table.h"
#include "effect/efx_library.h"
#include "effect/scene_fade.h"
#include "graphics/device/mesh_hooks.h"
#include "graphics/device/shader.h"
#include "input/button_assign.h"
#include "menu/diary_tables.h"
#include "render/scene_targets.h"
#include "render/vertex2d.h"
#include "script/expr/expr_compile.h"
#include "script/expr/script_base.h"
#include "script/script_thread.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "game/scene/mesh_hooks.h"
#include "game/events/visual_name.h"
#include "game/events/puzzle.h"
#include "game/saves/save_requests.h"
#include "sound/bgm_controller.h"
#include "sound/env_se.h"
#include "sound/sound_table.h"
#include "ui/menu_layout.h"
#include "ui/picture_layers.h"
#include "ui/portrait.h"
#include "ui/script_menu.h"

class CArrangeBase;
class CCharMgr;
class GameMain;
struct ScriptFunc;
struct TitleState;
struct ScriptValue;
struct UserRenderTarget;
struct WindowWork;

constexpr uint32_t kGameFlagCount = 5000;

// The flag word that holds the difficulty bits: cleared with the flags and
// saved with them.
constexpr uint32_t kDifficultyFlag = 404;
// The flag word of the field clock: 900 units an hour, 0 at 8:00.
constexpr uint32_t kClockFlag = 514;
// Set: the daylight stays a fixed white light, with no sun or moon.
constexpr uint32_t kDaylightOffFlag = 515;
// Set: the field clock runs.
constexpr uint32_t kClockOnFlag = 537;

// State bits that must all be set for an event to be fast-forwarded: the
// event holds the controls (0x01) and two bits of the running event.
constexpr uint32_t kFastForwardBits = 0x01 | 0x10 | 0x20;

// Game control bits (EventStateBits).
constexpr uint32_t kStateEvent = 0x1;           // an event holds the field
constexpr uint32_t kStateCameraNoCollide = 0x4;  // the camera's line tests are off
constexpr uint32_t kStateSceneFraming = 0x400;  // an event frames the scene; the party holds

// Game states in which no event may be queued: a map change is under way.
constexpr int32_t kGameStateMapChange = 1;
constexpr int32_t kGameStateMapChangeEnd = 101;

// Flag words of the map screens and exploration.
constexpr uint32_t kGameStateFlag = 406;       // the map-transition state
constexpr uint32_t kBigMapFlag = 434;          // 1 while the big-map view is open
constexpr uint32_t kNoExploredImageFlag = 530;  // set: the explored-area image stays clear
constexpr uint32_t kExploreOffFlag = 531;      // set: nothing is explored
constexpr uint32_t kMapOffsetXFlag = 532;      // the current map's offset in world units
constexpr uint32_t kMapOffsetYFlag = 533;
constexpr uint32_t kAreaItemFlag = 546;        // with 409: the area item is allowed

constexpr int32_t kEventRingEntries = 64;
constexpr uint32_t kEventNameBytes = 32;  // names of 31 characters at most
constexpr uint32_t kScriptFileNameChars = 31;

constexpr int32_t kAchievementCount = 52;
constexpr int32_t kAchievementQueue = 64;
constexpr uint8_t kAchievementQueueFree = 0xFF;

constexpr uint32_t kSaveTempBytes = 1024;

// The stand-alone shader programs of the post-processing and 2D passes.
enum GameShaderSet : int32_t {
  kShaderTone,
  kShaderDowns,
  kShaderLumi1,
  kShaderLumi2,
  kShaderSplmp,
  kShaderDef2d,
  kGameShaderSets,
};

// The game's own textures, loaded with its resources.
enum GameTexture : int32_t {
  kGameTexSystem01,
  kGameTexEmotion,
  kCondIconSheet,
  kCondIconSheet2,
  kGameTexMinFace,
  kMessageFrameTexture,
  kWindowFrameSheet,
  kGameTexCharFace0,  // "system/sys_ch00.itp" to "sys_ch05.itp"
  kGameTexSpare = kGameTexCharFace0 + 6,
  kGameTextureCount,
};

// The flags that event scripts read as FLAG[n]. A flag is a number, not a
// bit: most hold 0 or 1, some counts or bit sets.
struct GameFlags {
  uint32_t words[kGameFlagCount];

  // 0 for ids above 4999.
  uint32_t GetFlag(uint32_t id) const { return id < kGameFlagCount ? words[id] : 0; }
};

// The gathering group (0 to 99) of each catalogue item, -1 none: whose
// recent-gathering list a gathering of the item updates.
struct ItemGatherGroups {
  int32_t groups[kCatalogueItemCount];

  ItemGatherGroups() {
    for (int32_t& group : groups) group = -1;
  }
};

class CGame {
public:
  // ---- creation, resource load and shut-down ----

  // Links the game object to the global object's services, installs the
  // model-draw hooks and the boot scene, creates the locks and the render
  // targets, gives the console-button assignment its values and takes the
  // autosave buffers. Returns the save scratch block.
  void* Init(CGLOBAL* global);
  // After the splash frames: pools, tables, textures, shaders and effects.
  void LoadResources();
  // The resource load's effect step: the effect files "efx/efxlist.txt"
  // names, each with its texture and model folders, then their resources;
  // the folders go back to the base folder afterwards.
  void LoadEffectList();
  // Before the block is freed: everything Init and LoadResources made,
  // every pool emptied, the model-draw hooks put back.
  void Shutdown();

  // ---- scenes ----

  // Installs the scene callbacks, all four at once; a null one is empty.
  void SetFunction(SceneCalc calc, SceneRCalc rcalc, SceneDraw draw3d, SceneDraw draw2d);
  // The boot scene, the first of the run: waits for the logo movie and the
  // scene fade, then builds the title object and installs the title.
  uint8_t BootCalc(int32_t lastTick, int32_t firstTick);
  void BootRCalc(int32_t flag);
  void BootDraw();
  // The title scene: its menus per tick; after the frame, the start of play
  // (the game scene's callbacks and a new GameMain); the model and menus.
  uint8_t TitleCalc(int32_t lastTick, int32_t firstTick);
  void TitleRCalc(int32_t flag);
  void TitleDraw();
  // The game scene.
  uint8_t GameCalc(int32_t lastTick, int32_t firstTick);
  void GameRCalc(int32_t flag);
  void GameDraw3D();
  void GameDraw2D();

  // ---- events and scripts ----

  // Queues the script event "file:function" with the object that asks. 1
  // when taken; 0 during a map change, for a name of 32 characters or more,
  // or while every entry of the ring is still unread. "TBOX" and "DOOR" act
  // at once on the object's linked box or door (0 without one).
  int32_t RequestEvent(const char* name, CArrangeBase* caller);
  // The oldest unread event, under the ring's lock; false when none.
  bool TakeEvent(char (&name)[kEventNameBytes], CArrangeBase** caller);
  // Starts the next queued event when allowed and steps the running event
  // script until it waits or ends; an event that ends lets the next start in
  // the same call. Then the script threads. With noStart nothing starts and
  // statements and threads take the restricted step. 1.
  int32_t RunEventQueue(int32_t refreshLeader, int32_t noStart);
  // Makes the function "file:function" current, releasing the current one.
  // 1 when found; 0 without ":" or for a file name over 31 characters (the
  // current one then stays), or when the file or function is missing.
  int32_t StartScriptFunc(const char* name, CArrangeBase* caller);
  // Whether the file of "file:function" loads and holds the function.
  bool ScriptFuncExists(const char* name);
  // Releases the current script function and clears its fields.
  void ReleaseScriptFunc();

  // ---- textures read in the background ----

  // Finishes the background texture reads.
  void ProcessTexRequests();

  // ---- look-ups ----

  // "this" gives self; "PLAYER" and a digit 1 to 4 the character of that
  // active party slot (n 0 only; null outside play or for an empty slot);
  // any other name the n-th active placed object of that name, null when
  // there is none or it is no character.
  CCharMgr* FindChar(const char* name, CCharMgr* self, int32_t n);
  // The first placed object whose kind name equals the text, or null.
  CArrangeBase* FindObjectByKind(const char* kind);
  // The index of the loaded character set (definition file) of the name, or -1.
  int32_t FindCharSet(const char* name);
  // The kind of that part in the set; -1 for an index outside the loaded sets.
  int32_t CreateCharSetPart(int32_t set, const char* part);
  // Releases one holder of a kind created from a loaded set; -1 for a bad
  // set index.
  int32_t ReleaseCharSet(int32_t set, int32_t kind);
  // The party-character record 0..9 of the name, or -1.
  int32_t FindPartyCharByName(const char* name);

  // ---- other services ----

  // A live effect (EfxCreate with a new group); without a time-scale source
  // the game scene's world time scale is used while a scene exists.
  int32_t CreateEffectObj(int32_t id, const Vec4* position, const Mat44* attachA, const Mat44* attachB,
                          const Mat44* start, float delay, const void* userData, int32_t userSize,
                          int32_t parentSlot, int32_t scaled, float* timeScale, void* owner, float drawScale);
  // Every effect forgets the object.
  void DetachObjectFromEffects(void* object);
  // Built-in system value 0..32 of the script expressions into out; any
  // other index leaves out unchanged.
  void GetScriptSystemValue(int32_t index, ScriptValue* out);
  // The minimap target "rt_mmp", 128 x 128, made again and kept.
  void CreateMiniMapTarget();
  void ReleaseMiniMapTarget();
  // The scene render targets (render/scene_targets.h) on this object's kernel.
  void CreateSceneTargets();
  void CreateShadowTarget();
  void ReleaseSceneTargets();
  void ReleaseShadowTarget();
  // After a display-mode change: every scene target but the shadow map made
  // again at the new size, the minimap target too, and the game scene's
  // captured filter picture dropped, since it has the old size.
  void RecreateSceneTargets();

  // The difficulty level by the flag word's bits: 1 (0x4), 4 (0x2), 3 (0x1),
  // else 2.
  int32_t GetDifficulty() const;

  // From the world map: closes the scene's window and opens the system menu
  // (outside time attack, once either system-menu flag is set) or the camp
  // menu; quiet opens it without a screen capture or a sound. Nothing
  // outside play.
  void OpenFieldMenu(int32_t quiet);

  // ---- drawers of input icons and grid cells (render/input_icons.h,
  // render/hud_icons.h: this object's texture manager) ----
  void DrawActionIcon(const char* action, int32_t x, int32_t y, float alpha, float scale, uint32_t colour,
                      uint32_t flags);
  bool DrawPadButtonIcon(int32_t button, int32_t x, int32_t y, float alpha, float scale, uint32_t colour,
                         uint32_t flags);
  bool DrawKeyIcon(int32_t keyCode, int32_t x, int32_t y, float alpha, float scale, uint32_t colour, uint32_t flags);
  bool DrawMouseIcon(int32_t button, int32_t x, int32_t y, float alpha, float scale, uint32_t colour, uint32_t flags);
  void DrawGridCell(int32_t slot, int32_t cell, float x0, float y0, float x1, float y1, float alpha);

  // ---- save requests, autosave and play time (save_requests.cpp) ----

  // The autosave's buffers ("autoicon" and "asbuf") and no thumbnail
  // texture; without the buffers no autosave is made.
  void InitSaveRequests();
  // The autosave's buffers and every block a request still holds.
  void ReleaseSaveRequests();
  // The save worker's slot numbers become 1 to 300.
  void SetupSaveSlotIds(int32_t flag);
  // The text the slot shows (a first line with the map and difficulty, the
  // play time, a line per party member with its level) and, for a manual
  // save, the thumbnail.
  void BuildSaveInfo(int32_t autosave);
  // The thumbnail texture's top-left 256 x 144 pixels as a PNG in the
  // buffer: the size in bytes, 0 without a thumbnail texture. What the
  // texture lacks of that area is black.
  int32_t EncodeSaveIcon(uint8_t* out, int32_t size);
  // A slot load through the slot dialog, into a new buffer "LoadTemp".
  void LoadFromSlot(int32_t slot);
  // A manual save of the snapshot through the slot dialog.
  void SaveToSlot(uint8_t* snapshot, uint32_t size);
  // The slot dialog in its load kind, reading the chosen slot into a new
  // "LoadTemp" (Continue on the title).
  void OpenSaveSlotList();
  // Set by the game scene in ticks where an autosave may start.
  void AllowAutosave(int32_t flag);
  void ClearAutosaveFlags();
  // Each tick while the settings enable the autosave: times it, and starts
  // it once the game has allowed it for more than 10 ticks.
  void AutosaveTimerTick();
  // Once a frame after the post-frame update: the snapshot, then the save.
  void AutosaveStep();
  // Once a frame: play time, the save worker's step, and the buffers of
  // finished requests.
  void CountPlayTime(int32_t ticks);
  // Queues achievement number 0..51 to be reported, unless it is earned or
  // already queued; dropped when all 64 entries are taken.
  void QueueAchievement(int32_t number);
  // Reports the queued achievements; each stays queued until taken.
  void FlushAchievementQueue();

  // ---- data tables ----

  // The record of the character id, or null.
  const StatusRecord* FindStatusRecord(uint32_t id) const;
  // The first record whose id text equals the name without regard to case
  // (ASCII letters only), or null.
  const StatusRecord* FindStatusRecordByName(const char* name) const;
  // Gives every used extra item record the texts of its catalogue item again:
  // after extra records come back from a save image, their texts are gone.
  void CopyBaseItemFields();

  // The difficulty bits, by GetDifficulty's table.
  uint32_t DifficultyWord() const { return flags.words[kDifficultyFlag]; }
  // Ticks of play as a float: the frame step adds the tick step every tick.
  // Its whole part staggers periodic work between objects.
  float GameTickClock() const { return time.GameTicks; }

  // ---- members, in memory order ----

  void* saveTemp = nullptr;    // "saveTemp", 1024 bytes from the back of the arena
  uint8_t* loadBuffer = nullptr;  // "LoadTemp" of a slot load; null none

  // Links to the global object's services.
  CGLOBAL* global = nullptr;
  GraphicSystem* kernel = nullptr;
  uint32_t* listKeys = nullptr;
  CTexMgr_Y* texMgr = nullptr;
  TextRenderer* text = nullptr;
  SoundInterface* sound = nullptr;
  TouchPanelEmu* touch = nullptr;

  // The console buttons' assignment that menus and control read.
  ButtonAssign buttonAssign{};
  EfxLibrary efx{};
  // Handed to the culling hook; the 3D pass points it at what it draws.
  MeshHookContext meshHookContext{};
  // The view the camera's SetCullFrustum fills for the draws that follow.
  ViewCullBlock viewCull{};
  ShaderSet shaderSets[kGameShaderSets]{};
  UnitSphereMesh sphere{};
  // The model-draw hooks that were installed before Init replaced them.
  MeshDrawHooks savedMeshHooks{};
  int16_t PendingBgm = 0;      // -1 none; the frame step starts it
  int32_t BgmHoldWord = 0;       // non-zero: scripts' WORK 1 requests no music
  GameMain* gameMain = nullptr;  // the game scene; null outside play
  TitleState* title = nullptr;   // "tmpCTitle" while the title runs
  uint16_t sceneState = 0;       // the boot and title scenes' state (SceneState)
  int32_t drawMode = 0;          // 3 while the title draws its model

  // What every script and character reads: the script text store, the
  // expression context, and the loaded object sets.
  ScriptBase scriptText{};
  ScriptContext exprContext{};
  int32_t headerScript = -1;  // "script/inccc2.scp" in the store
  int32_t argPuncSet = -1;    // "ARG_PUNC", for the arrangement reader
  ObjectSetTable objectSets{};

  BGMController bgm{};
  SoundTable soundTable{};
  EnvSEController envSe{};

  // Guards the shared contact pool: writers add and remove entries.
  RwLock contactLock{};
  RwLock effectPoolLock{};  // "rwlockEfxPool": the timed sound emitters ("CPSECont")
  RwLock markLock{};
  RwLock efxContLock{};  // "rwlockEfxCont": the node effect emitters ("CEfxCont")
  Sema eventSema{};  // "evcuesema": the event ring

  PuzzleTable puzzleTable{};
  PuzzleState puzzle{};
  MenuLayout menuLayout{};
  // What opens the menus by block name: the layout table above.
  MenuBlocks* menuBlocks = &menuLayout;
  DiaryTables diary{};

  TimeAccumulators time{};

  GameFlags flags{};
  int32_t saveBusy = 0;
  int32_t sceneChangeRequest = 0;  // a scene change is pending
  // The game state is work flag 406 (the map-transition state that event
  // scripts read), under the name the actor code reads it by.
  int32_t& GameStateWord = reinterpret_cast<int32_t&>(flags.words[kGameStateFlag]);
  // Non-zero holds the random pops' spawn passes; each map load clears it.
  int32_t popHold = 0;
  // The title card of the "VisualName" command.
  VisualName visualName{};
  uint32_t partyFlags[6]{};  // which characters are in the party
  int32_t inputSettle = 0;  // ticks whose new input is still removed after a map change
  uint32_t charTime[6]{};   // play time by character kind 1..6
  uint8_t achievementUnlocked[kAchievementCount]{};
  uint8_t achievementQueue[kAchievementQueue]{};
  int32_t flashMoveCount = 0;  // Flash Moves done; the 50th earns achievement 21
  // Written by hits: a monster with an event attack was hit; the play
  // without damage so far (cleared when a party character takes damage).
  uint8_t eventAttackHit = 0;
  int32_t damageFreePlay = 0;
  // Set by a party hit: the leader's first strike, the leader's skill hit.
  uint8_t firstStrikeHit = 0;
  uint8_t skillHit = 0;
  uint8_t autosaveCapture = 0;
  uint8_t autosaveAllowed = 0;
  int32_t specialPlayMode = 0;   // saves carry a fixed first line and no thumbnail
  float autosaveTimer = 0.0f;    // ticks since the last autosave
  uint32_t autosaveState = kAutosaveIdle;
  float autosaveDelay = 0.0f;    // ticks the start condition has held
  uint8_t autosaveHeld = 0;      // the save waited for another request, which took the slot texts
  int32_t thumbnailTexture = -1;  // the captured menu background; -1 none
  int32_t gameTextures[kGameTextureCount]{};

  // The data tables, filled once by the resource load.
  MapNameTable mapNames;
  ItemTable items;  // the item records and their sorted list
  StatusTable status;
  MixTable mixes;
  SkillArea skills{};
  EquipArea equipment{};
  InvGroup invTable;
  ItemPtTable itemPts;
  ShopTable shops;
  // While non-zero the tempering material tabs offer minerals only; every
  // map load clears it.
  int32_t materialRestriction = 0;
  Map3DConTable map3DCon;

  // The element arrays of the character-set, placed-object and hit-shape
  // pools.
  void** charSetArray = nullptr;
  void** objectArray = nullptr;
  void** hitShapeArray = nullptr;

  CCharMgr* ControlledCharacter = nullptr;  // the party leader
  // Set: characters whose level correction is 0 take one by the difficulty.
  uint8_t defaultCorrection = 0;
  CCharMgr* currentBoss = nullptr;     // registered by monster activation
  int32_t weaponLock = 0;  // non-zero: characters may not draw their weapons
  // Non-zero: the action scripts' placed and continuous sounds are silent;
  // loading a map clears it.
  int32_t scriptSoundMute = 0;
  int32_t keyItemDisplay = 0;  // non-zero: the HUD shows the key-item mark
  // The minimap: 1 and 3 round, 2 the full map, 4 hidden.
  int16_t minimapMode = 1;
  int16_t minimapModeDelay = 0;  // passes the shown mode has lagged the big-map flag
  CCharMgr* thirdChar = nullptr;
  ScriptThreadSet scriptThreads{};
  SceneFade sceneFade{};
  ScriptMenu scriptMenu{};
  PortraitTable portraits{};
  PictureLayers pictureLayers{};  // drawn over the portraits of the table above

  // The current script function: file id and function index (-1 none), the
  // private copy of the function and its body, and the object that asked.
  int32_t scriptId = -1;
  int32_t scriptFuncIndex = -1;
  ScriptFunc* scriptFunc = nullptr;
  const uint8_t* scriptBody = nullptr;
  CArrangeBase* scriptCaller = nullptr;

  // Script events waiting for the game scene, under "evcuesema": the
  // entries from the read index on, `eventPending` of them, are unread.
  char eventNames[kEventRingEntries][kEventNameBytes]{};
  CArrangeBase* eventCallers[kEventRingEntries]{};
  uint32_t eventWrite = 0;
  uint32_t eventRead = 0;
  uint32_t eventPending = 0;

  uint32_t EventStateBits = 0;  // game control bits (kStateEvent ...)
  // Set for the frame of a map load: camera boxes then take effect at once.
  int32_t mapLoaded = 0;
  // While set, characters coming into view are not announced.
  int32_t sightingSuppression = 0;
  // The ten party characters, one per member index: the name first, the
  // member's character while it has one.
  PcTable partyChars{};

  SceneTargets sceneTargets{};
  UserRenderTarget* miniMapTarget = nullptr;  // "rt_mmp"
  UserRenderTarget* iconTarget = nullptr;     // "rt_icon0"

  uint8_t* autoIcon = nullptr;  // "autoicon"
  uint32_t autoIconSize = 0;
  uint32_t autoIconEncoded = 0;
  uint8_t* autosaveBuffer = nullptr;  // "asbuf"

  // What the title and the game scene's start share.
  int32_t loadRequest = 0;      // set when a load on the title arrives; 100: the title asked for a saved game
  uint8_t* carryOver = nullptr;  // "LoadTempCS": a cleared game's image for a new game

  // The window framework: its work block in the game scene, and what the
  // scene's windows and the field menu read.
  WindowWork* windowWork = nullptr;
  int32_t menuLock = 0;
  int32_t selectedWindow = 0;  // -1 none
  int32_t windowCounter = 0;

  // ---- the tick of play (game/scene/game_tick.cpp) ----
  float countdownAccum = 0.0f;  // one step of the flag countdowns per whole tick
  int32_t padLayout = 0;        // the HUD's button layout, 0..6
  uint8_t screenCaptureArmed = 0;
  // Whether an event script is being run (a script function is current).
  bool EventRunning() const { return scriptId >= 0 && scriptFunc != nullptr; }
  // ---- the event runner and the menu capture (event_runner.cpp) ----

  // Copies the screen into a new "mencap" texture, the menu background and
  // save thumbnail, handing the previous capture to the delayed release.
  // The first argument is not read.
  void CaptureMenuBack(int32_t unused, int32_t mode);

  // The running event's context, and whether it may step: a command clears
  // it to hold the event for the rest of a call.
  StatementContext eventContext{};
  int32_t eventStepAllowed = 1;
  // Set to -1 and 1 by a capture while flag 412 is clear.
  int32_t captureState[2]{};
  // The items' gathering groups; no table gives them yet, so none has one.
  ItemGatherGroups gatherGroups{};

  // Game state (actor/game_state.h): the clock counter kept beside the
  // field clock's flag word.
  int32_t clockCounter = 0;
  // ---- map markers and exploration ----
  // Set: adding markers queues no achievement.
  uint8_t achievementQueueOff = 0;
  // ---- character drawing ----
  // The light volumes characters draw round their lights: the program, the
  // texture (-1 none) and the sphere (`sphere`) as their mesh.
  const ShaderSet* lightVolumeShader = nullptr;
  int32_t lightVolumeTexture = -1;
  // Extra HP bars of the current boss (the bosses set 1); the scene's start
  // and the map release clear it.
  int32_t bossBarCount = 0;

  // ---- game over (game/scene/game_over.cpp) ----
  // The party is wiped out: events and scripts stop, windows and the big
  // map close, and the event "system:gameover" runs with the game-over
  // state 1. 1.
  int32_t StartGameOver();
  // The game-over list: retry (with a retry point), load and title, or in a
  // time attack restart. A cursor of -1 opens it for the first time.
  void OpenGameOverMenu(int32_t cursor);
};

// The game object's inline-icon hook of the text renderer: only while a game
// scene exists, an id of 10000 or more draws that sheet icon, a smaller one
// that item icon, at size / 16.
void DrawTextIcon(int32_t id, float x, float y, float alpha, float size, uint32_t colour, int32_t flag);

// Deferred kinds the game handles: 10 deletes the placed object given as
// the value (game/maps/engine_message.h has them all).
constexpr uint32_t kAtodeDeleteObject = 10;

// The block GlobalInit takes from the arena for the game object.
constexpr uint32_t GameObjectBlockBytes() {
  return sizeof(CGame) > kGameObjectBytes ? static_cast<uint32_t>(sizeof(CGame)) : kGameObjectBytes;
}

// The game object of the run: null before the global object has one and
// after it is gone.
CGame* GetGame();
// The controlled character; null outside play.
CCharMgr* GetLeaderChar();
// CGame::FindChar of the run's game object; null without one.
CCharMgr* FindChar(const char* name, CCharMgr* self, int32_t n);
// The in-game hour, 0 to just under 24: the field clock / 900 + 8.
float GetDayHour(const CGame& game);
