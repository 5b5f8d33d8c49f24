// The game scene object's start and end, and its small services: camera
// accessors, map-table look-ups, the ground under a character, the time
// scale, windows and menus, shadows.
#include <algorithm>
#include <cstring>
#include <new>

#include "actor/actor_pools.h"
#include "actor/char_mgr.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/str_format.h"
#include "effect/efx_library.h"
#include "effect/scene_fade.h"
#include "enemy/core/monster.h"
#include "field/event_box.h"
#include "field/map_release.h"
#include "field/map_services.h"
#include "input/touch_region.h"
#include "menu/diary_menu.h"
#include "menu/memory_menu.h"
#include "model/hit_test.h"
#include "model/model_node.h"
#include "model/shadow_flags.h"
#include "shell/frame_step.h"
#include "game/scene/game.h"
#include "game/maps/explored_map_image.h"
#include "game/scene/game_main.h"
#include "game/scene/play_services.h"
#include "shell/global.h"
#include "game/scene/menu_words.h"
#include "shell/paths.h"
#include "game/records/records.h"
#include "ui/window_pool.h"

// Creates the scene object in zeroed memory, fills it in numbered steps, and takes it down again
// in FreeGameMain. The first nineteen steps of InitGameMain run for every scene; the last one sets
// up a new game and is skipped when a load request is pending, since the map change then restores
// the saved state. The rest are short queries and per-frame steps that read the scene, the tables
// of the CGame that owns it, and shared arrays such as these slow-motion slots.
SlowMotionSlot SlowMotionSlots[kSlowMotionSlots] = {};

namespace {

// This is 512 * 512, so the image buffer holds one byte for each texture pixel, while each plane
// below takes 786432 bytes.
constexpr uint32_t kMinimapBytes = 262144;
constexpr int32_t kMinimapSize = 512;
// The texture's planes: colour and alpha, three bytes a pixel each.
constexpr uint32_t kMinimapPlaneBytes = kMinimapSize * kMinimapSize * 3;

constexpr uint32_t kMarkerColours[6] = {0xFF1F0000, 0x003F0000, 0x7F1F0000, 0xFF7F7F7F, 0x7F7F7F7F, 0xFF7F7F7F};

// Item kinds of the two item lists.
constexpr uint8_t kKeyItemKind = 127;
constexpr int32_t kListedItems = 1000;
// Kinds 132 and 133 fall in the gap between the two tests and so end up in neither item list.
bool IsUsableKind(uint8_t kind) { return (kind >= 129 && kind <= 131) || kind == 134; }

// The new game's skills of members 0 to 5: the first id, the slots holding
// ids, and the shortcut entries 4 to 6.
struct NewGameSkills {
  // Ids run upward from firstId: {39, 10} puts ids 39 to 48 into slots 0 to 9. The shortcut ids
  // lie outside that run, so they can't be derived from it.
  int16_t firstId;
  int32_t slots;
  int16_t shortcuts[3];
};
constexpr NewGameSkills kNewGameSkills[6] = {
    {1, 12, {37, 38, 37}},    {39, 10, {69, 70, 69}},    {71, 10, {101, 102, 101}},
    {103, 10, {133, 134, 133}}, {135, 10, {165, 166, 165}}, {167, 10, {197, 198, 197}},
};
// The per-member number at block offset 176.
constexpr int32_t kNewGameAttackTypes[kPartyMemberCount] = {24, 25, 26, 26, 25, 24, 0, 0, 0, 0};

// Difficulty choices 0 to 3 as the difficulty word.
uint32_t DifficultyWordOf(int32_t choice) {
  // Choice 1 has no case of its own: it shares the default with out-of-range values, and both give
  // 0, a word with no bit set.
  switch (choice) {
    case 0: return 0x4;
    case 2: return 0x1;
    case 3: return 0x2;
    default: return 0;
  }
}

constexpr uint32_t kGameStartStateBits = 0x137;

// Prefers the object linked to the game and falls back to the process-wide one. InitGameMain and
// LoadTexture still test the result for null.
CGLOBAL* Global(const CGame* game) { return game != nullptr && game->global != nullptr ? game->global : GetGlobalObject(); }

// Without a global object the result is -1, the same value that marks an empty texture slot
// elsewhere in the scene.
int32_t LoadTexture(const CGame* game, const char* relative) {
  CGLOBAL* global = Global(game);
  return global != nullptr ? global->tex_mgr.LoadFile(GetPathRing().MakeDataPath(relative), 0, 0) : -1;
}

}  // namespace

// ---- start ------------------------------------------------------------------------

void GameMain::InitGameMain(CGame* owner, int32_t testFlag, int32_t difficulty) {
  // 1. Links and locks.
  game = owner;
  CGLOBAL* global = Global(owner);
  markerLock.Init("rwlockMapMarker");
  messageLog.owner = this;
  ClearSlowMotion();
  screenFade.InitScreenFade();
  // The owner gets a pointer into the scene itself here, so FreeGameMain has to take that pointer
  // back before the scene's memory goes.
  std::memset(static_cast<void*>(&windowWork), 0, sizeof(windowWork));
  windowWork.game = owner;
  owner->windowWork = &windowWork;

  // 2. No map, nobody controlled.
  mapRecord = MapRecord{};
  argData.Init();
  owner->ControlledCharacter = nullptr;
  owner->currentBoss = nullptr;
  owner->thirdChar = nullptr;
  // The rule AI's shared variables start from zero in every game.
  std::fill(SharedAiVariables(), SharedAiVariables() + kSharedAiVariables, 0);

  // 3.
  for (int32_t i = 0; i < 6; ++i) sceneScales[i] = 1.0f;
  mapIndex = 0;
  ArbDefaultGroundKind = 1;
  characterIndices[0] = characterIndices[1] = -1;
  camera.Init(this);

  // 4. Minimap markers.
  std::copy(std::begin(kMarkerColours), std::end(kMarkerColours), markerColours);
  std::memset(markerTable, 0, sizeof(markerTable));
  markerCounts[0] = markerCounts[1] = 0;

  // 5. The minimap's buffer and textures; without them the minimap stays
  // off.
  for (int32_t& slot : rotatingTexture.slots) slot = -1;
  FillExploredImagePalette(rotatingTexture.palette);
  rotatingTexture.image = static_cast<uint8_t*>(MemAllocBack(kMinimapBytes, "mmpBuf"));
  // The two planes only supply the blank first contents of the textures. Each is tested and freed
  // on its own further down, so if just one allocation succeeds it is still returned.
  auto* colour = static_cast<uint8_t*>(MemAllocBack(kMinimapPlaneBytes, "mmpTexBuf"));
  auto* alpha = static_cast<uint8_t*>(MemAllocBack(kMinimapPlaneBytes, "mmpAlphaBuf"));
  if (rotatingTexture.image != nullptr) std::memset(rotatingTexture.image, 0, kMinimapBytes);
  if (colour != nullptr && alpha != nullptr && global != nullptr) {
    std::memset(colour, 0, kMinimapPlaneBytes);
    std::memset(alpha, 0, kMinimapPlaneBytes);
    for (int32_t i = 0; i < kRotatingTextureSlots; ++i) {
      // The fixed part takes seven characters and the terminator one, which leaves room for eight
      // digits in this buffer.
      char name[16];
      StrFormat(name, "_mmptex%d", i);
      rotatingTexture.slots[i] = global->tex_mgr.Create(name, kMinimapSize, kMinimapSize, colour, alpha, 0, 0);
    }
  }
  if (alpha != nullptr) MemFree(alpha);
  if (colour != nullptr) MemFree(colour);

  // 6, 7.
  for (int32_t& slot : ActiveParty) slot = -1;
  SkillRecord* skills = owner->skills.records;
  // The game's own table is reordered in place, so an index taken before this point may name
  // another record afterwards. CompareSkillKeys is a three-way compare; testing it with "< 0"
  // makes equal keys compare false, as std::sort requires.
  std::sort(skills, skills + kSkillCount,
            [](const SkillRecord& a, const SkillRecord& b) { return CompareSkillKeys(a, b) < 0; });

  // 8. The attack list: every skill with a key, in table order.
  attackList = nullptr;
  attackCount = 0;
  // Counts with the same test as the fill loop below, so the allocation fits exactly. If it fails,
  // attackCount stays 0 and the list reads as empty.
  const auto learnable = static_cast<int32_t>(
      std::count_if(skills, skills + kSkillCount, [](const SkillRecord& r) { return r.id != 0; }));
  if (learnable > 0) {
    MemAllocRef(&attackList, static_cast<uint32_t>(learnable) * sizeof(AttackListEntry), "enumatk");
    if (attackList != nullptr) {
      for (int32_t i = 0; i < kSkillCount; ++i) {
        if (skills[i].id == 0) continue;
        attackList[attackCount++] = {static_cast<uint16_t>(skills[i].id), static_cast<uint16_t>(skills[i].spCost)};
      }
    }
  }

  // 9. The status ranges of the members the party table defines.
  for (int32_t m = 0; m < kPartyMemberCount; ++m) {
    // A zero first parameter marks a member the party table leaves undefined; its ranges are not
    // written here.
    if (owner->partyChars.entries[m].params[0] == 0) continue;
    // Members count from 0 but the status records are looked up from 1: member 0 asks for record
    // 1.
    if (const StatusRecord* r = owner->FindStatusRecord(static_cast<uint32_t>(m + 1))) {
      const float range[8] = {r->hpMin, r->hpMax, r->strMin, r->strMax, r->defMin, r->defMax, r->expMin, r->expMax};
      std::copy(std::begin(range), std::end(range), statusRanges[m]);
    }
  }

  // 10, 11. The work area, every member at level 1 with full HP.
  workVersion = kWorkAreaVersion;
  ActiveFieldItem = -1;
  mapScreen[0] = mapScreen[1] = 0;
  mapScreen[2] = -2;
  mapZoom = 2.0f;
  for (int32_t m = 0; m < kPartyMemberCount; ++m) {
    MemberStatusStore.levelRecords[m] = LevelRecord{};
    SetMemberLevel(&MemberStatusStore.levelRecords[m], m, 1);
    // HP comes last because it copies maxHp, and the record was cleared just before SetMemberLevel
    // worked on it.
    MemberStatusStore.levelRecords[m].hp = MemberStatusStore.levelRecords[m].maxHp;
  }

  // 12.
  sceneScales[6] = sceneScales[7] = 1.0f;
  for (Vec4& c : sceneColours) c = {1.0f, 1.0f, 1.0f, 1.0f};

  // 13. One load of the window texture each: a window started twice would
  // keep a reference of the first load. They load through the global
  // object's texture manager.
  CTexMgr* textures = global != nullptr ? &global->tex_mgr : nullptr;
  for (int32_t i = 0; i < kMessageWindows; ++i) MsgWinInit(&messageWindows[i], i, textures);
  EventStillInit(&eventStill, textures);

  // 14, 15.
  for (auto& point : screenPoints) point[0] = point[1] = -32768;
  itemCueLock.Create("itemcuesema");
  std::memset(itemCue, 0, sizeof(itemCue));

  // 16.
  EnemyGaugeListReset(&enemyGauges);
  gaugeSlot = -1;
  EmoBalloonInit(&balloons, owner);
  overlay.InitFieldOverlay(this);
  if (owner != nullptr) PictureLayersInit(&owner->pictureLayers, &owner->portraits);
  pops.owner = this;
  ClearCountedTable(entryPoints);
  ClearCountedTable(evBox);
  ExitEntry = -1;
  evBoxIndex = -1;

  // 17. The key items and the usable items of the sorted item list.
  keyItems = usableItems = nullptr;
  keyItemCount = usableItemCount = 0;
  // The first pass only counts and allocates, the second fills. With three key items and five
  // usable ones the blocks are 12 and 20 bytes. A list whose allocation fails keeps a null pointer
  // and a count of 0, and the second pass leaves it alone. Both passes must apply the same tests,
  // or the second could write past the end.
  for (int32_t pass = 0; pass < 2; ++pass) {
    int32_t keys = 0;
    int32_t usable = 0;
    for (int32_t p = 0; p < kListedItems; ++p) {
      const ItemSortEntry& e = owner->items.list[p];
      // An empty entry is skipped and does not end the list, so all 1000 positions are looked at.
      if (e.record == nullptr) continue;
      if (e.record->kind == kKeyItemKind) {
        if (pass == 1 && keyItems != nullptr) keyItems[keys] = e.id;
        ++keys;
      } else if (IsUsableKind(e.record->kind)) {
        if (pass == 1 && usableItems != nullptr) usableItems[usable] = e.id;
        ++usable;
      }
    }
    if (pass == 0) {
      if (keys > 0) keyItems = static_cast<int32_t*>(MemAllocBack(4 * static_cast<uint32_t>(keys), "PIenum"));
      if (usable > 0) usableItems = static_cast<int32_t*>(MemAllocBack(4 * static_cast<uint32_t>(usable), "AIenum"));
      keyItemCount = keyItems != nullptr ? keys : 0;
      usableItemCount = usableItems != nullptr ? usable : 0;
    }
  }

  // The diary and the memory gallery reopen on their first pages.
  DiaryLastPage = 0;
  DiaryLastStory = -1;
  MemoryLastTab = 0;
  MemoryLastEntry = 0;

  // 18. Nothing worn, no shortcuts.
  for (int32_t m = 0; m < kPartyMemberCount; ++m) {
    MemberBlock& block = members[m];
    for (int16_t& id : block.equipIds) id = -1;
    // This must come before step 20, which fills shortcuts 4 to 6 of the first six members; run
    // later, it would wipe them.
    for (int16_t& shortcut : block.shortcuts) shortcut = -1;
    block.attackType = kNewGameAttackTypes[m];
  }

  // 19. The scene light, the screen distortion, the keep level of what is
  // loaded, and the fade-in.
  lightDirection = {0.541674f, -0.454519f, -0.707106f, 0.0f};
  lightColour = {0.5f, 0.5f, 0.5f, 1.0f};
  // The direction has length 1 (its squares are about 0.293, 0.207 and 0.5), so a replacement
  // should be normalised too. The scene keeps its own copy beside the shared one the models use.
  ModelLightVector = lightDirection;
  currentLightColour = lightColour;
  mapWord = 0;
  zap = ZapEffect{};
  zap.textures[0] = LoadTexture(owner, "system/m_stripe.itp");
  zap.textures[1] = LoadTexture(owner, "system/m_noise.itp");
  zap.textures[2] = -1;
  if (global != nullptr) {
    PathRing& ring = GetPathRing();
    char vertex[kPathChars];
    // The first path is copied out of the ring, so it no longer depends on the ring's storage when
    // the second path is made for the same call.
    StrCopyTrunc(vertex, ring.MakeDataPath("pcshader/zap_vv.shd"), sizeof(vertex));
    zap.shaders.Load(&global->kernel, vertex, ring.MakeDataPath("pcshader/zap_p.shd"));
    // Comes after the texture loads above, so that they are already in the manager when the level
    // is set.
    global->tex_mgr.MarkAllLevel(0);
  }
  InitPostFilterParams(&postFilter);
  SceneFadeIn(&owner->sceneFade, 0, 10);

  // 20. A saved game is restored by the map change it asked for.
  if (owner->loadRequest != 0) return;
  // From here on everything is new-game state: difficulty, skills, first party member and opening
  // event. Setup that a loaded game needs as well belongs above the return.
  owner->flags.words[kDifficultyFlag] = DifficultyWordOf(difficulty);
  for (int32_t m = 0; m < 6; ++m) {
    const NewGameSkills& plan = kNewGameSkills[m];
    for (int32_t slot = 0; slot < kSkillSlotCount; ++slot) {
      SkillSlot& s = members[m].skills[slot];
      // Member 1 gets 39 in slot 0 and 48 in slot 9; from slot 10 on, the slots hold -1 for empty.
      s.id = slot < plan.slots ? static_cast<int16_t>(plan.firstId + slot) : int16_t{-1};
      s.reserved = 0;
      s.level = 0;
      s.gathered = -1;
    }
    for (int32_t i = 0; i < 3; ++i) members[m].shortcuts[4 + i] = plan.shortcuts[i];
  }
  MemberState[0] = kMemberLeader;
  // Member 0 is entered as leader and in the first party place before LoadPartyCharacter runs; the
  // other places keep the -1 from step 6.
  ActiveParty[0] = 0;
  LoadPartyCharacter(-1, 0);
  if (owner->carryOver != nullptr) {
    // A cleared game carried into this one.
    owner->loadRequest = 0;
    // The snapshot goes on top of the finished new-game setup and before the opening event is
    // requested, so that event starts from the carried-over state.
    ApplySaveSnapshot();
    SetClearedGame();
    SaveRecords();
  }
  // Only the exact value 1 picks the test event; any other value starts the normal game. The test
  // start also leaves the event state bits as they were.
  if (testFlag == 1) {
    owner->RequestEvent("test:test", nullptr);
  } else {
    owner->RequestEvent("system:gamestart", nullptr);
    owner->EventStateBits |= kGameStartStateBits;
  }
  // The queue is run once right away, after the state bits are set, so those bits are in place
  // when the opening event is taken up.
  owner->RunEventQueue(0, 0);
}

// The monsters' think phases count from each game scene's start
// (enemy/core/monster.cpp).
void ResetMonsterCreationOrder();

// Returns null for a null game or a failed allocation, and game->gameMain is then left unchanged.
// The object is built by placement new in a block of its own size function, so it must be ended
// with FreeGameMain and not with delete. The game's pointer is set before InitGameMain, because
// the start calls back into the game, whose methods may look for the scene there.
GameMain* CreateGameMain(CGame* game, int32_t testFlag, int32_t difficulty) {
  if (game == nullptr) return nullptr;
  ResetMonsterCreationOrder();
  void* block = MemAlloc(GameMainBlockBytes(), "GameMain");
  if (block == nullptr) return nullptr;
  std::memset(block, 0, GameMainBlockBytes());
  auto* scene = new (block) GameMain;
  game->gameMain = scene;
  ResetMenuWords();
  scene->InitGameMain(game, testFlag, difficulty);
  return scene;
}

namespace {

// Both ends belong to the range, so the release loop removes six regions.
constexpr int32_t kHudTouchFirst = 6501;
constexpr int32_t kHudTouchLast = 6506;

}  // namespace

// Does nothing when no scene exists, so a second call is harmless. Windows and movies close first,
// while the scene's members are still whole; textures, shaders and buffers follow, then the locks,
// and the object itself goes last.
void FreeGameMain(CGame* game) {
  if (game == nullptr || game->gameMain == nullptr) return;
  GameMain* scene = game->gameMain;
  CGLOBAL* global = Global(game);
  scene->CloseMenuWindow();
  CloseSceneMovies(*scene);
  for (MsgWindow& w : scene->messageWindows) {
    int32_t slot = w.texture;
    ReleaseTextureLater(global, slot);
    w.texture = -1;
  }
  EventStillRelease(&scene->eventStill);
  for (int32_t& slot : scene->rotatingTexture.slots) ReleaseTextureLater(global, slot);
  for (int32_t& slot : scene->zap.textures) ReleaseTextureLater(global, slot);
  for (int32_t& slot : scene->overlay.textures) ReleaseTextureLater(global, slot);
  scene->screenFade.TexRelease();
  // The shaders were loaded through the global object's kernel and need it again for their
  // release.
  if (global != nullptr) ReleaseShaderSet(&scene->zap.shaders, &global->kernel);
  if (scene->rotatingTexture.image != nullptr) MemFree(scene->rotatingTexture.image);
  // This list came from MemAllocRef and goes back through MemFreeRefs; the MemAllocBack blocks
  // around it use MemFree. The two pairs must not be mixed.
  if (scene->attackList != nullptr) MemFreeRefs(scene->attackList);
  if (scene->keyItems != nullptr) MemFree(scene->keyItems);
  if (scene->usableItems != nullptr) MemFree(scene->usableItems);
  EmoBalloonRelease(&scene->balloons);
  // The HUD's touch buttons the leader's control made go with the scene.
  for (int32_t id = kHudTouchFirst; id <= kHudTouchLast; ++id) RemoveTouchRegion(id);
  scene->pops.FreeRandomPops();
  scene->scriptRequests.ClearEventQueue();
  scene->itemCueLock.Destroy();
  scene->markerLock.Destroy();
  // The pointer leads into the block about to be freed. It is cleared only if it still names this
  // scene's work area, so one set by someone else survives.
  if (game->windowWork == &scene->windowWork) game->windowWork = nullptr;
  game->gameMain = nullptr;
  // Placement new has no matching delete here: the destructor is called by hand and the raw block
  // is freed after it.
  scene->~GameMain();
  MemFree(scene);
}

// ---- services ---------------------------------------------------------------------

Mat44* GameMain::GetCurCamera() { return altView != 0 ? &altCamera.blocks[0] : &camera.blocks[0]; }
// All three accessors hand out pointers into the live camera, not copies. One fetched before
// altView changes goes on pointing at the camera that was current then.
Mat44* GameMain::GetCurCameraView() { return altView != 0 ? &altCamera.blocks[1] : &camera.blocks[1]; }
Mat44* GameMain::GetCurCameraAux() { return altView != 0 ? &altCamera.blocks[2] : &camera.blocks[2]; }

CCharMgr* GameMain::GetLeaderChar() const { return game->ControlledCharacter; }

// The slowest active slot wins and slots don't multiply: 0.5 and 0.25 together give 0.25. Starting
// from 1.0 means a slot above normal speed has no effect.
float GetTimeScale() {
  float scale = 1.0f;
  for (const SlowMotionSlot& slot : SlowMotionSlots) {
    if (slot.framesLeft > 0.0f && slot.scale < scale) scale = slot.scale;
  }
  return scale;
}

void ClearSlowMotion() {
  for (SlowMotionSlot& slot : SlowMotionSlots) slot = SlowMotionSlot{};
}

// The character's state bits decide first, in the order tested, and spare the collision test.
// Otherwise a segment from one unit above the position to one below is tried against the ground
// models, and the scene's default kind is the answer when nothing is hit. A null character gives
// 0.
GroundMaterial GameMain::GetGroundKind(CCharMgr* character) const {
  if (character == nullptr) return 0;
  const uint32_t state = character->motion.stateBits;
  if ((state & 0x4000000) != 0) return 0;
  if ((state & (0x80000 | 0x2000000)) != 0) return 8;
  if ((state & 0x8000000) != 0) return 14;
  const Vec4 at = *character->GetPos();
  const Vec4 above = {at.x, at.y, at.z + 1.0f, at.w};
  const Vec4 below = {at.x, at.y, at.z - 1.0f, at.w};
  const CollisionGroup& ground = mapRecord.Group(kGroupFA);
  for (int32_t i = 0; i < ground.count; ++i) {
    ModelNode* model = ground.models[i];
    if (model == nullptr) continue;
    // Classed nodes only: their class word is the kind of ground.
    ModelHit hit{};
    // The first model in group order that is hit decides, even if a later one would be hit nearer
    // to the character.
    if (HitTestModelSegment(model, 0x4, &above, &below, &hit, 1, 1) != 0 && hit.node != nullptr)
      return static_cast<int32_t>(hit.node->m_pass);
  }
  return ArbDefaultGroundKind;
}

// Maps a 736 by 416 picture onto 2300 by 1300 world units with the origin in the middle. Pixel
// (368, 208) gives (0, 0) and pixel (0, 0) gives (-1150, 650): the vertical axis is turned over.
// Points outside the picture are not clamped, and the result is always 1.
int32_t WorldMapToWorld(int32_t x, int32_t y, float* worldX, float* worldZ) {
  *worldX = (static_cast<float>(x) / 736.0f - 0.5f) * 2300.0f;
  *worldZ = (0.5f - static_cast<float>(y) / 416.0f) * 1300.0f;
  return 1;
}

// The result points into the game's table, so it is only good while that table stays loaded. With
// duplicate ids the first record wins.
const Map3DConRecord* GameMain::FindMap3DCon(int32_t id) const {
  const Map3DConTable& table = game->map3DCon;
  for (int32_t i = 0; i < table.count; ++i) {
    if (table.records[i].id == id) return &table.records[i];
  }
  return nullptr;
}

namespace {

const MapNameRecord* FindMapNameRecord(const MapNameTable& table, int32_t id) {
  for (int32_t i = 0; table.records != nullptr && i < table.count; ++i) {
    if (table.records[i].id == id) return &table.records[i];
  }
  return nullptr;
}

}  // namespace

// Returns null for an unknown id, as FindMapNameText does, so callers must test it; the diary and
// story look-ups below return an empty string instead.
const char* GameMain::GetMapName(int32_t id) const {
  const MapNameRecord* r = FindMapNameRecord(game->mapNames, id);
  return r != nullptr ? r->name : nullptr;
}

const char* GameMain::FindMapNameText(int32_t id) const {
  const MapNameRecord* r = FindMapNameRecord(game->mapNames, id);
  return r != nullptr ? r->name2 : nullptr;
}

// The name of the quest whose state flag is that number.
const char* GameMain::FindDiaryText(int32_t flag) const {
  const DiaryTables& d = game->diary;
  for (int32_t i = 0; d.quests != nullptr && i < d.questCount; ++i) {
    // A quest without a name ends the search with an empty string; later records with the same
    // flag are not tried.
    if (d.quests[i].flag == flag) return d.quests[i].name != nullptr ? d.quests[i].name : "";
  }
  return "";
}

// The title of the story with that id.
const char* GameMain::FindStoryText(int32_t id) const {
  const DiaryTables& d = game->diary;
  for (int32_t i = 0; d.stories != nullptr && i < d.storyCount; ++i) {
    if (d.stories[i].id == id) return d.stories[i].title != nullptr ? d.stories[i].title : "";
  }
  return "";
}

int32_t GameMain::IsZapActive() const { return zapping.active != 0 ? 1 : 0; }

// Hands out a reference to a single static word, so callers both read and set it through this
// function. While it is not 0, CloseMenuWindow keeps the menu selection.
int32_t& PendingMenuWord() {
  static int32_t pending = 0;
  return pending;
}

// What closing means depends on windowKind, so that field must match the object in window. The map
// screen and puzzle cases leave the window pointer to the functions they call, while the other two
// clear it here.
void GameMain::CloseMenuWindow() {
  if (window == nullptr) return;
  switch (windowKind) {
    case kWindowKindMapScreen:
      CloseMapScreen(this);
      break;
    case kWindowKindMenu:
      // It fades out with its parts and the menus waiting under it, whose
      // stack goes too, so that no later close brings one of them back; the
      // window pool deletes them.
      CloseAllWindows(0);
      window = nullptr;
      menuOpen = 0;
      // The selection is forgotten only if no lock is held and no menu word is pending; otherwise
      // the selected window and the counter carry over.
      if (game->menuLock == 0 && PendingMenuWord() == 0) {
        game->selectedWindow = -1;
        game->windowCounter = 0;
      }
      break;
    case kWindowKindPuzzle:
      game->puzzle.ClosePuzzle();
      break;
    default:
      // A window of any other kind is treated as a plain memory block: it is freed directly and no
      // destructor runs.
      MemFree(window);
      window = nullptr;
      break;
  }
}

// Applies the flags again to everything that carries them: both map models, the characters, the
// group objects and the effects. A new kind of shadowed model has to be added here too.
void GameMain::RefreshShadowFlags() {
  ApplyModelShadowFlags(mapRecord.models[0]);
  ApplyModelShadowFlags(mapRecord.models[1]);
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    CArrangeBase* object = GetArrangeObject(i);
    // Objects whose low four kind bits are all 0 are passed over before the cast, which then keeps
    // only characters that have a model.
    if (object == nullptr || (object->kind & 0xF) == 0) continue;
    if (auto* character = dynamic_cast<CCharMgr*>(object); character != nullptr && character->motion.model != nullptr)
      ApplyModelShadowFlags(character->motion.model);
  }
  GroupObjClassifyNodes(this);
  EfxRefreshShadowFlags(&game->efx);
}

// Moves each channel toward its goal by the frame step times the rate without passing it: at 100
// with a goal of 120 and a step of 30 it lands on 120. The caller must keep the current array
// between calls, as it holds the fractions that the bytes lose.
void FadeColourStep(float current[4], uint8_t out[4], const uint8_t target[4], float rate) {
  const auto step = static_cast<float>(GetFrameStep() * rate);
  // Channel i of the floats is byte kOrder[i] of the bytes.
  constexpr int32_t kOrder[4] = {2, 1, 0, 3};
  for (int32_t i = 0; i < 4; ++i) {
    const auto goal = static_cast<float>(target[kOrder[i]]);
    float& c = current[i];
    c = c < goal ? std::min(goal, c + step) : std::max(goal, c - step);
    // The cast cuts the fraction off, so 99.6 is shown as 99 until the float has moved on.
    out[kOrder[i]] = static_cast<uint8_t>(c);
  }
}

// Called with kind 3, it raises characterFrames[2] and runs CheckAchievement29; kinds outside 1 to
// 6 count as general time. The counter goes up before the check, so the check already sees the new
// frame.
void GameMain::CountCharacterTime(int32_t kind) {
  if (kind >= 1 && kind <= 6) {
    ++characterFrames[kind - 1];
    // The checker of the leader's kind.
    switch (kind) {
      case 1: CheckAchievement27(); break;
      case 2: CheckAchievement28(); break;
      case 3: CheckAchievement29(); break;
      case 4: CheckAchievement30(); break;
      case 5: CheckAchievement31(); break;
      default: CheckAchievement32(); break;
    }
  } else {
    ++generalFrames;
    CheckAchievement1();
  }
}
