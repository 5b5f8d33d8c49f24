#include "game/scene/game.h"

#include <cstddef>
#include <cstring>

#include "actor/actor_pools.h"
#include "actor/contact_table.h"
#include "core/file/bad_data.h"
#include "core/file/safe_file.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/str_format.h"
#include "core/sys/text_field.h"
#include "core/table/text_db.h"
#include "core/table/whole_file.h"
#include "effect/effect_pools.h"
#include "effect/ripple.h"
#include "field/group_obj.h"
#include "field/map_release.h"
#include "field/motion_scr.h"
#include "graphics/texture/render_target.h"
#include "platform/input/input.h"
#include "render/scene_targets.h"
#include "script/commands/command_installers.h"
#include "script/expr/definitions.h"
#include "script/expr/table_symbols.h"
#include "script/script_file.h"
#include "shell/bad_data_stop.h"
#include "shell/display.h"
#include "effect/efx_file.h"
#include "game/effects/efx_hooks.h"
#include "game/scene/game_main.h"
#include "shell/pad_button_map.h"
#include "shell/paths.h"
#include "shell/run_log.h"
#include "shell/system_data.h"
#include "shell/title.h"
#include "game/maps/engine_message.h"
#include "game/saves/save_requests.h"
#include "game/scene/sound_resources.h"
#include "ui/ui_pools.h"
#include "field/map_menu.h"
#include "menu/camp_menu.h"
#include "menu/diary_menu.h"
#include "menu/equip_menu.h"
#include "menu/item_list.h"
#include "menu/item_menu.h"
#include "menu/memory_menu.h"
#include "menu/shop_menu.h"
#include "menu/skill_menu.h"
#include "ui/window_classes.h"
#include "ui/window_game.h"
#include "ui/window_pool.h"

// Characters are looked up by the text of their id column.
static_assert(offsetof(StatusRecord, idText) == 146);
static_assert(offsetof(StatusRecord, expMin) == 28 && offsetof(StatusRecord, expMax) == 32);

namespace {

// The game's object pools, in the order they are made.
struct PoolSpec {
  ObjectPool* pool;
  const char* tag;
  uint32_t capacity;
  uint32_t mode;
};
const PoolSpec kPools[] = {
    {&ObjectArray, "CArgBsMgr", 512, kPoolBack},     {&MotionScrPool, "CMotScrMgr", 128, kPoolBelow},
    {&DefListPool, "CSOC_Def", 128, kPoolBelow},     {&DefTablePool, "CSOC_DefSub", 64, kPoolBack},
    {&CharAtariPool, "CharAtari", 256, kPoolBack},   {&StatusMgrPool, "StatusMgr", 128, kPoolBack},
    {&GroupObjPool, "GroupObj", 64, kPoolBack},      {&ScriptFileTable, "CScript", 32, kPoolBack},
    {&TargetSightPool, "CTargetSight", 32, kPoolBack}, {&RipplePool, "CRipple", 64, kPoolBack},
    {&OrbSpritePool, "CPSprite", 128, kPoolBack},    {&ParticlePool, "CPSystem", 512, kPoolBack},
    {&NoticePool, "CPSprite", 128, kPoolBack},       {&HeadPopupPool, "CBattlePopup", 64, kPoolBack},
    {&MinimapIconPool, "MMapPopup", 32, kPoolBack},  {&AniWinPool, "CCAniWin", 32, kPoolBack},
    {&StrPopupPool, "CStrPopup", 8, kPoolBack},      {&EfxContPool, "CEfxCont", 8, kPoolBack},
    {&PSEContPool, "CPSECont", 16, kPoolBack},       {&ArgMarkerPool, "ArgMark", 16, kPoolBack},
    {&HourZonePool, "EvTimeShift", 8, kPoolBack},    {&WindowPool, "KrCW", 4096, kPoolBack},
};
// The order they are emptied in at shut-down.
ObjectPool* const kPoolClearOrder[] = {
    &GroupObjPool,    &StatusMgrPool, &CharAtariPool,   &DefListPool,     &DefTablePool,  &MotionScrPool,
    &ObjectArray,     &ScriptFileTable, &TargetSightPool, &RipplePool,     &OrbSpritePool, &NoticePool,
    &ParticlePool,    &HeadPopupPool, &MinimapIconPool, &AniWinPool,      &StrPopupPool,  &EfxContPool,
    &PSEContPool,     &ArgMarkerPool, &HourZonePool,    &WindowPool,
};
static_assert(std::size(kPoolClearOrder) == std::size(kPools));

// The stand-alone programs: vertex and pixel shader files.
struct ShaderFiles {
  const char* vertex;
  const char* pixel;
};
constexpr ShaderFiles kShaderFiles[kGameShaderSets] = {
    {"pcshader/tone_vv.shd", "pcshader/tone_p.shd"},   {"pcshader/basic_v.shd", "pcshader/downs_p.shd"},
    {"pcshader/lumi1_vv.shd", "pcshader/lumi1_p.shd"}, {"pcshader/lumi2_vv.shd", "pcshader/lumi2_p.shd"},
    {"pcshader/splmp_vv.shd", "pcshader/splmp_p.shd"}, {"pcshader/def2d_vv.shd", "pcshader/def2d_p.shd"},
};

constexpr int32_t kSphereSlices = 12;
constexpr int32_t kSphereStacks = 12;
constexpr const char* kLightVolumeTexture = "lightvol";
constexpr int32_t kLightVolumeSide = 4;

// Buffers of one efxlist line: the line and its three fields.
constexpr uint32_t kEfxLineChars = 256;
constexpr uint32_t kEfxFieldChars = 128;

// Reading the player-character table loads the party's definition files
// that are not loaded yet; they stay for the whole run.
class PcTableHost final : public MotionScriptHost {
public:
  explicit PcTableHost(CGame& game) : game_(game) {}
  bool IsCharSetLoaded(const char* name) override { return game_.FindCharSet(name) >= 0; }
  void AddMotionScript(const char* path) override {
    auto* file = static_cast<CMotionScr*>(MotionScrPool.Add(sizeof(CMotionScr), "CMotScr"));
    if (file == nullptr) return;  // the pool is full
    file->Init(&game_);
    file->ReadScript(GetPathRing().MakeDataPath(path));
  }
  void RebuildSystemMotionNames() override { SnapshotSystemMotionScripts(); }

private:
  CGame& game_;
};

}  // namespace

void* CGame::Init(CGLOBAL* owner) {
  // 1. Links.
  global = owner;
  kernel = &owner->kernel;
  listKeys = owner->list_keys;
  texMgr = &owner->tex_mgr;
  text = &owner->text;
  sound = &owner->sound;
  touch = &owner->touch;
  InitButtonAssign(&buttonAssign, touch);

  // 2. Locks.
  contactLock.Init("rwlockContact");
  effectPoolLock.Init("rwlockEfxPool");
  markLock.Init("rwlockMark");
  efxContLock.Init("rwlockEfxCont");
  eventSema.Create("evcuesema");

  // 3. Model-draw hooks: the ones in place are kept for the shut-down.
  MeshDrawHooks& hooks = GetMeshDrawHooks();
  savedMeshHooks = hooks;
  hooks.pixel = MeshHookShader;
  hooks.vertex = MeshHookShaderAlt;
  hooks.hull = MeshHookNothing;
  hooks.domain = MeshHookNothing;
  hooks.set_override = MeshHookShaderChoice;
  hooks.cull = MeshHookCullSlot;
  meshHookContext.owner = this;
  hooks.cull_user = &meshHookContext;

  // 4. The boot scene.
  SetFunction(&CGame::BootCalc, &CGame::BootRCalc, &CGame::BootDraw, nullptr);
  gameMain = nullptr;

  // 5. No script function, no music asked for.
  scriptId = -1;
  scriptFuncIndex = -1;
  scriptFunc = nullptr;
  scriptBody = nullptr;
  scriptCaller = nullptr;
  PendingBgm = -1;
  bgm.current_ = -1;

  // 6. The minimap target, and the icon target in pixels.
  CreateMiniMapTarget();
  owner->pixel_coord = 1;
  iconTarget = CreateUserRenderTarget(kernel, "rt_icon0", static_cast<int32_t>(NextPowerOfTwo(kSaveIconWidth)),
                                      static_cast<int32_t>(NextPowerOfTwo(kSaveIconHeight)), 0, 0, 1, 0, 0, 0, nullptr);
  owner->pixel_coord = 0;

  // 7. Autosave buffers.
  InitSaveRequests();

  // 8. Achievements: none unlocked, none queued.
  std::memset(achievementUnlocked, 0, sizeof(achievementUnlocked));
  std::memset(achievementQueue, kAchievementQueueFree, sizeof(achievementQueue));

  // 9. The game's engine messages.
  owner->engine_message = EngineMessageProc;

  // 10. Console buttons: cancel and confirm, then the settings' assignment.
  SetButtonAssign12(&buttonAssign, 3);
  SetButtonAssign13(&buttonAssign, 0);
  ApplyStoredButtonAssigns(&buttonAssign);

  // 11, 12. Windows and the scene targets.
  SetWindowGame(this);
  CreateSceneTargets();
  CreateShadowTarget();

  // 13. The save scratch block.
  saveTemp = MemAllocBack(kSaveTempBytes, "saveTemp");
  return saveTemp;
}

namespace {

// A language path kept beyond the join ring's turn.
struct LangFile {
  char path[kPathChars];
  LangFile(PathRing& ring, const char* relative) { StrCopyTrunc(path, ring.MakeLangPath(relative), sizeof path); }
};

}  // namespace

void CGame::LoadResources() {
  PathRing& ring = GetPathRing();

  // 1. Pools.
  for (const PoolSpec& spec : kPools) spec.pool->Create(spec.capacity, spec.tag, spec.mode);

  // 2 to 5. Scripts, object sets and flags.
  scriptText.InitScriptBase();
  // The data tables read names in their cells through the store's headers.
  InstallTableSymbols(&scriptText);
  objectSets.Init(this);
  std::memset(flags.words, 0, sizeof(flags.words));
  LoadOpePunc(exprContext, ring.MakeDataPath("inc/opepunc.txt"), &scriptText, flags.words);
  scriptText.LoadPuncSet(ring.MakeDataPath("inc/monspunc.txt"), "MONSPUNC");
  SceneFadeInit(&sceneFade);
  ScriptMenuInit(&scriptMenu);
  PortraitTableInit(&portraits);
  scriptThreads.Init();
  int32_t normal = -1;
  scriptText.OpenPuncSet("NORMAL", &normal);
  headerScript = scriptText.LoadScriptBase(ring.MakeLangPath("script/inccc2.scp"), normal);
  argPuncSet = scriptText.LoadPuncSet(ring.MakeDataPath("inc/argpunc.txt"), "ARG_PUNC");

  // 6. Sound tables and levels; no music asked for.
  LoadSoundResources(bgm, soundTable, envSe);
  PendingBgm = -1;

  // 7. The game's textures.
  const char* const files[kGameTextureCount - 1] = {
      "system/system01.itp", "system/emotion.itp", "system/cond1.itp",    "system/cond2.itp",
      "system/minface.itp",  "system/message.itp", "system/if_win.itp",   "system/sys_ch00.itp",
      "system/sys_ch01.itp", "system/sys_ch02.itp", "system/sys_ch03.itp", "system/sys_ch04.itp",
      "system/sys_ch05.itp",
  };
  static_assert(std::size(files) == kGameTextureCount - 1);
  for (int32_t i = 0; i < kGameTextureCount - 1; ++i) gameTextures[i] = texMgr->LoadFile(ring.MakeDataPath(files[i]), 0, 0);
  gameTextures[kGameTexSpare] = -1;

  // 8, 9. Contact tests; the pools' arrays.
  FillContactTestTable();
  charSetArray = MotionScrPool.items;
  objectArray = ObjectArray.items;
  hitShapeArray = CharAtariPool.items;

  // 10. Data tables.
  LoadSystemText(ring);
  LoadEquipTable(ring.MakeDataPath("text/equip.tbl"), &equipment);
  LoadSkillTable(ring, &skills);
  PcTableHost host(*this);
  NoteStartFile(LangFile(ring, "text/pc.tbb").path, LoadPcTable(ring, &partyChars, &host) != 0);
  LoadItemTable(ring, &items);
  LoadMixItemTable(ring, &mixes);
  LoadShopTable(ring.MakeDataPath("text/shop.tbb"), &shops);
  NoteStartFile(LangFile(ring, "text/status.tbb").path, LoadStatusTable(ring, &status) != 0);
  LoadMapNameTable(ring, &mapNames);
  LoadItemPtTable(ring, &itemPts);
  LoadMap3DConTable(ring, &map3DCon, nullptr);
  LoadInvTable(ring, &invTable);

  // 11, 12. Puzzles, menu layouts, diary tables.
  puzzleTable.LoadPuzzleTable(ring.MakeLangPath("text/puzzle.dat"));
  puzzle.InitPuzzle(this);
  RegisterWindowClasses();
  RegisterItemListClasses();
  RegisterItemMenuClasses();
  RegisterCampClasses();
  RegisterEquipMenuClasses();
  RegisterSkillMenuClasses();
  RegisterShopClasses();
  RegisterDiaryClasses();
  RegisterMemoryClasses();
  RegisterMapMenuClasses();
  NoteStartFile(LangFile(ring, "text/menudef.tbb").path,
                menuLayout.Load(ring.MakeLangPath("text/menudef.csv"), global, texMgr));
  visualName.InitVisualName(global, texMgr);
  diary.Init();
  diary.Load(ring, &status, &items);

  // 13. Shader programs of the passes.
  for (int32_t i = 0; i < kGameShaderSets; ++i)
    shaderSets[i].Load(kernel, ring.MakeDataPath(kShaderFiles[i].vertex), ring.MakeDataPath(kShaderFiles[i].pixel));

  // 14. The light-volume sphere, drawn with the sphere-lamp programs over a
  // plain white texture that its colour tints.
  sphere.count = MakeSphereMesh(&sphere.vertices, kSphereSlices, kSphereStacks, Vec4{}, 1.0f);
  lightVolumeShader = &shaderSets[kShaderSplmp];
  lightVolumeTexture = texMgr->Create(kLightVolumeTexture, kLightVolumeSide, kLightVolumeSide, nullptr, nullptr, 0, 0);

  // 15, 16. Effect files and hooks.
  LoadEffectList();
  InstallEfxHooks(&efx);

  // 17, 18. Puzzle drawing; the event scripts every map uses.
  puzzle.LinkDrawing(kernel, texMgr);
  LoadScriptPuncSets();
  InstallEventCommands();
  for (const char* name : {"item", "system", "npc"}) {
    const int32_t id = LoadScript(name);
    if (std::strcmp(name, "system") == 0) NoteStartFile(LangFile(ring, "script/system.bin").path, id >= 0);
  }
}

void CGame::LoadEffectList() {
  PathRing& ring = GetPathRing();
  EnginePaths& paths = global->paths;
  paths.SetObjDir(ring.MakeDataPath("efx/obj"));
  paths.SetTexDir(ring.MakeDataPath("tex"));
  EfxClearHooks(&efx);
  EfxInit(&efx, kernel, 1);

  // The list goes into the store as it stands: a loaded text would lose its
  // blank lines, and the first blank line ends the list.
  uint32_t size = 0;
  char listPath[kPathChars];
  StrCopyTrunc(listPath, ring.MakeDataPath("efx/efxlist.txt"), sizeof listPath);
  uint8_t* raw = ReadWholeFile(listPath, 1, "tmpefxls", kMemBack, &size);
  int32_t normal = -1;
  scriptText.OpenPuncSet("NORMAL", &normal);
  const int32_t list = raw != nullptr ? scriptText.AddScriptBaseText(reinterpret_cast<char*>(raw), size + 1, normal) : 0;
  if (list <= 0) {
    DebugPrint("Not Found EfxList\n");
  } else {
    char line[kEfxLineChars];
    char fields[3][kEfxFieldChars];
    char* const slots[3] = {fields[0], fields[1], fields[2]};
    int32_t named = 0;
    // A line is there while the one after it starts: only whole lines count.
    for (int32_t n = 0; scriptText.GetScriptBaseLinePos(list, n + 1) != nullptr; ++n) {
      line[0] = '\0';
      const int32_t count = scriptText.GetScriptBaseLine(list, line, n, sizeof(line), 1, kEfxFieldChars, slots, 3);
      if (line[0] == '\0') break;
      if (line[0] == '#' || line[0] == '\r') continue;
      // Three buffers: a line of three fields or more runs out of them (-1).
      if (count >= 0 && count < 3) continue;
      // The fields name data paths: a join that would leave the data folder
      // or does not fit comes back empty, and the line is skipped whole.
      char texDir[kPathChars], objDir[kPathChars], file[kPathChars];
      StrCopyTrunc(texDir, ring.MakeDataPath(fields[1]), sizeof(texDir));
      StrCopyTrunc(objDir, ring.MakeDataPath(fields[2]), sizeof(objDir));
      StrCopyTrunc(file, ring.MakeDataPath(fields[0]), sizeof(file));
      if (texDir[0] == '\0' || objDir[0] == '\0' || file[0] == '\0') continue;
      paths.SetTexDir(texDir);
      paths.SetObjDir(objDir);
      ++named;
      // A damaged effect file says so itself; a missing one is the list's fault.
      if (EfxLoadFile(&efx, file) == 0 && GetFileSize(file) == 0)
        ReportBadData(listPath, "line %d names %s, which is missing or empty", n + 1, static_cast<const char*>(fields[0]));
    }
    if (named == 0) ReportBadData(listPath, "names no effect file");
    EfxLoadDefResources(&efx, 0, 0);
    scriptText.ReleaseScriptBase(list, 1);
  }
  MemFreeIfSet(raw);
  paths.SetObjDir(ring.BaseFolder());
  paths.SetTexDir(ring.BaseFolder());
}

void CGame::Shutdown() {
  // Nothing may draw through hooks that point into this object once it goes.
  GetMeshDrawHooks() = savedMeshHooks;

  // 1 to 3. Cues, tables, scene targets.
  kernel->FlushCues();
  mapNames.Release();
  items.Release();
  status.Release();
  mixes.Release();
  invTable.Release();
  itemPts.Release();
  shops.Release();
  map3DCon.Release(nullptr);
  puzzleTable.Release();
  ReleaseSceneTargets();
  ReleaseShadowTarget();

  // 4, 5. Deferred releases, buffers, render targets.
  global->AtodeFlush(1);
  ReleaseSaveRequests();
  MemFreeIfSet(saveTemp);
  saveTemp = nullptr;
  ReleaseUserRenderTarget(kernel, iconTarget);
  ReleaseUserRenderTarget(kernel, miniMapTarget);
  iconTarget = miniMapTarget = nullptr;

  // 6. Shader programs.
  for (ShaderSet& set : shaderSets) ReleaseShaderSet(&set, kernel);

  // 7. A game scene still in play.
  if (gameMain != nullptr) {
    ReleaseMap(gameMain);
    FreeGameMain(this);
  }
  // Placed objects that outlived the scene go now, while the locks and pools
  // their destructors use are still there.
  DeleteActorObjects();
  // A title still running; a save image it carried goes with the save
  // requests.
  if (title != nullptr) {
    title->Release(this);
    MemFree(title);
    title = nullptr;
  }

  // 8, 9. Menus, scripts, object sets, portraits, ripples, the sphere.
  menuLayout.Release();
  diary.Release();
  // The definition files give back their buffers and their hold on the
  // punctuation set while the store is still there.
  for (uint32_t i = 0; i < MotionScrPool.count; ++i)
    if (auto* file = static_cast<CMotionScr*>(MotionScrPool.items[i])) file->Release();
  ReleaseSystemMotionNames();
  InstallTableSymbols(nullptr);
  scriptText.ClearScriptBase();
  objectSets.FreeAll();
  ReleaseScriptFunc();
  FreeAllScripts();
  scriptThreads.StopAll();
  PortraitReleaseAll(&portraits);
  RippleTexRelease();
  MemFreeIfSet(sphere.vertices);
  sphere = UnitSphereMesh{};
  lightVolumeShader = nullptr;
  texMgr->Release(lightVolumeTexture, 1);
  lightVolumeTexture = -1;

  // 10, 11. Locks, textures.
  contactLock.Destroy();
  effectPoolLock.Destroy();
  efxContLock.Destroy();
  markLock.Destroy();
  eventSema.Delete();
  for (int32_t& slot : gameTextures) {
    texMgr->Release(slot, 0);
    slot = -1;
  }

  // 12. Pools; windows still alive give back their child arrays and touch
  // regions first.
  WindowDestroyAll();
  for (ObjectPool* pool : kPoolClearOrder) pool->Clear();
  if (GetWindowGame() == this) SetWindowGame(nullptr);
  charSetArray = objectArray = hitShapeArray = nullptr;

  // 13. Text databases.
  FreeTextDbs();
}

void CGame::SetFunction(SceneCalc calc, SceneRCalc rcalc, SceneDraw draw3d, SceneDraw draw2d) {
  RunLogScene counted = RunLogScene::Other;
  const char* name = nullptr;
  if (calc == &CGame::BootCalc) {
    name = "scene boot";
  } else if (calc == &CGame::TitleCalc) {
    name = "scene title";
    counted = RunLogScene::Title;
  } else if (calc == &CGame::GameCalc) {
    name = "scene game";
    counted = RunLogScene::Game;
  }
  if (name != nullptr) {
    RunLog("%s", name);
    // A scripted input may wait for the scene.
    platform::input::ScriptReport(name);
  }
  SetRunLogScene(counted);
  SceneFuncs& scene = global->scene;
  scene.calc = calc;
  scene.rcalc = rcalc;
  scene.draw3d = draw3d;
  scene.draw2d = draw2d;
}

int32_t CGame::GetDifficulty() const {
  const uint32_t word = DifficultyWord();
  if (word & 0x4) return 1;
  if (word & 0x2) return 4;
  if (word & 0x1) return 3;
  return 2;
}

void CGame::ClearAutosaveFlags() {
  autosaveCapture = 0;
  autosaveAllowed = 0;
}


const StatusRecord* CGame::FindStatusRecord(uint32_t id) const { return ::FindStatusRecord(status, id); }

const StatusRecord* CGame::FindStatusRecordByName(const char* name) const {
  if (name == nullptr) return nullptr;
  for (int32_t i = 0; i < status.count; ++i) {
    if (FieldEqualsNoCase(status.records[i].idText, name)) return &status.records[i];
  }
  return nullptr;
}

void CGame::CopyBaseItemFields() {
  ItemRecord* records = items.records;
  if (records == nullptr) return;
  for (int32_t id = kCatalogueItemCount; id < kItemRecordCount; ++id) {
    ItemRecord& copy = records[id];
    if (copy.id < 0) continue;
    // A base id beyond the catalogue can only come from a damaged save image:
    // such a copy gets no texts rather than another record's.
    static const ItemRecord kNoTexts{};
    const ItemRecord& base = copy.id < kCatalogueItemCount ? records[copy.id] : kNoTexts;
    copy.name = base.name;
    copy.effectComment = base.effectComment;
    copy.comment = base.comment;
    copy.script = base.script;
  }
}

CGame* GetGame() {
  CGLOBAL* global = GetGlobalObject();
  return global != nullptr ? global->game : nullptr;
}
