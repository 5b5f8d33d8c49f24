// The game scene's start (the new game's values, a saved game's request, a
// carried-over cleared game, the blocks it takes and gives back) and its
// services: camera accessors, the time scale, the ground kind, the world
// map, table look-ups, windows and the field menu, colour fades.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "actor/char_mgr.h"
#include "field/map_screen.h"
#include "core/memory/mem_alloc.h"
#include "core/memory/mem_heap.h"
#include "model/model_load.h"
#include "game/records/records.h"
#include "enemy/core/monster.h"
#include "tests/model/model_file_fixture.h"
#include "tests/support/global_fixture.h"
#include "tests/support/test_game.h"
#include "tests/support/window_pool_scope.h"
#include "tests/support/played_sounds.h"
#include "tests/support/window_params.h"

namespace {

// ---- the scene's start ------------------------------------------------------------

class GameMainTest : public GlobalTest {
protected:
  // The base set-up runs first and the menu scope is made only when it left a game, because the
  // scope binds to that game by reference.
  void SetUp() override {
    GlobalTest::SetUp();
    InitRecords();
    if (game != nullptr) plainMenus_.emplace(*game);
  }

  // Tests may have freed the scene themselves, so FreeGameMain here has to accept a game whose
  // scene is already gone. The menu scope ends first, while the game it refers to still stands,
  // and the base tear-down comes last.
  void TearDown() override {
    plainMenus_.reset();
    FreeGameMain(game);
    game->status.Release();
    GlobalTest::TearDown();
  }

  // The parameters are swapped on the way through: CreateGameMain takes the test flag before the
  // difficulty. The checks are EXPECTs because gtest's fatal ASSERT macros cannot be used in a
  // function that returns a value.
  GameMain& Start(int32_t difficulty, int32_t testFlag = 0) {
    GameMain* scene = CreateGameMain(game, testFlag, difficulty);
    EXPECT_NE(scene, nullptr);
    EXPECT_EQ(game->gameMain, scene);
    return *scene;
  }

  // The event queued last.
  std::string LastEvent() {
    // eventWrite is the place the next event will take, so the newest one lies just before it.
    // Adding the ring's size first keeps the index from going below zero: a write place of 0 gives
    // the last entry.
    return game->eventNames[(game->eventWrite + kEventRingEntries - 1) % kEventRingEntries];
  }

  // Menus opened by name are plain windows.
  std::optional<ScopedPlainMenus> plainMenus_;
};

TEST_F(GameMainTest, ANewGameTakesItsValuesFromTheDifficultyChoice) {
  const uint32_t words[] = {0x4, 0, 0x1, 0x2, 0};  // choices 0 to 4
  for (int32_t choice = 0; choice < 5; ++choice) {
    // Choices 1 and 4 store 0, so the word is filled beforehand with a value that no choice gives.
    // A start that left the word alone would then fail for every choice.
    game->flags.words[404] = 0xFF;
    Start(choice);
    EXPECT_EQ(game->flags.words[404], words[choice]) << choice;
    FreeGameMain(game);
  }

  // This bit lies outside 0x137, so the later check shows that the start adds its bits (0x537 in
  // all) and does not overwrite those already set.
  game->EventStateBits = 0x400;
  GameMain& s = Start(1);
  // Skills: members 0 to 5 hold fixed id ranges, every slot unlearned.
  const struct {
    // A member's ids run from first through first + slots - 1: member 0 has 1 to 12 and member 1
    // has 39 to 48. The three shortcuts are ids just outside that run and go to shortcut places 4
    // to 6.
    int32_t member;
    int16_t first;
    int32_t slots;
    int16_t shortcuts[3];
  } plans[] = {{0, 1, 12, {37, 38, 37}},     {1, 39, 10, {69, 70, 69}},     {2, 71, 10, {101, 102, 101}},
               {3, 103, 10, {133, 134, 133}}, {4, 135, 10, {165, 166, 165}}, {5, 167, 10, {197, 198, 197}}};
  for (const auto& p : plans) {
    const MemberBlock& b = s.members[p.member];
    for (int32_t slot = 0; slot < kSkillSlotCount; ++slot) {
      // Slots past the member's range are marked empty with -1: for member 1, slot 9 holds 39 + 9
      // = 48 and slot 10 holds -1.
      EXPECT_EQ(b.skills[slot].id, slot < p.slots ? p.first + slot : -1) << p.member << " slot " << slot;
      EXPECT_EQ(b.skills[slot].level, 0);
      EXPECT_EQ(b.skills[slot].gathered, -1);
    }
    for (int32_t e = 0; e < 3; ++e) EXPECT_EQ(b.shortcuts[4 + e], p.shortcuts[e]) << p.member;
  }
  // Indexed by member; members 6 to 9 expect 0.
  const int32_t attackTypes[] = {24, 25, 26, 26, 25, 24, 0, 0, 0, 0};
  for (int32_t m = 0; m < kPartyMemberCount; ++m) {
    const MemberBlock& b = s.members[m];
    int32_t atOffset176 = 0;
    // The value is read by its byte offset, so this check also pins the layout of MemberBlock: a
    // field added or resized before byte 176 breaks it. The memcpy avoids reading through a
    // pointer of the wrong type.
    std::memcpy(&atOffset176, reinterpret_cast<const uint8_t*>(&b) + 176, 4);
    EXPECT_EQ(atOffset176, attackTypes[m]) << m;
    for (int32_t e = 0; e < 4; ++e) EXPECT_EQ(b.shortcuts[e], -1) << m;
    for (int16_t worn : b.equipIds) EXPECT_EQ(worn, -1) << m;
    // An id of 0 differs from the -1 of an empty slot in members 0 to 5: here the skill plan was
    // not laid out at all. The saved-game test sees the same 0 in member 0.
    if (m >= 6) {
      EXPECT_EQ(b.skills[0].id, 0) << "members 6 to 9 keep no skills";
      EXPECT_EQ(b.shortcuts[4], -1);
    }
  }
  EXPECT_EQ(s.MemberState[0], kMemberLeader);
  // Places hold member numbers. Since 0 is a real member, an empty place has to be -1.
  EXPECT_EQ(std::vector<int32_t>(s.ActiveParty, s.ActiveParty + 4), (std::vector<int32_t>{0, -1, -1, -1}));
  EXPECT_EQ(LastEvent(), "system:gamestart");
  EXPECT_EQ(game->EventStateBits, 0x400u | 0x137u);
  FreeGameMain(game);

  // The earlier scene was freed first, and the state bits carry over because they belong to the
  // game and not to the scene.
  Start(1, 1);
  EXPECT_EQ(LastEvent(), "test:test") << "the test flag's start script";
  EXPECT_EQ(game->EventStateBits, 0x400u | 0x137u) << "the test start leaves the state bits";
}

TEST_F(GameMainTest, TheStartFillsTheWorkAreaListsAndSceneState) {
  // Skill keys in reverse, to be sorted; key 0 joins no list.
  for (int32_t i = 0; i < kSkillCount; ++i) {
    // Record 0 gets key 198 and record 198 gets key 0. The cost is always ten times the key, so a
    // cost that parted from its key during the sort would show.
    game->skills.records[i].id = 198 - i;
    game->skills.records[i].spCost = (198 - i) * 10;
  }
  // TearDown releases this table.
  ASSERT_TRUE(game->status.Allocate(1, "status"));
  StatusRecord& r = game->status.records[0];
  r.charId = 3;  // member 2
  // Each minimum and maximum differs from the others, so a swapped pair shows in the range row.
  // The minimums also become the member's values at level 1.
  r.hpMin = 120;
  r.hpMax = 9000;
  r.strMin = 11;
  r.strMax = 900;
  r.defMin = 7;
  r.defMax = 800;
  r.expMin = 5;
  r.expMax = 1000;
  game->partyChars.entries[2].params[0] = 'C';
  // Key items (127) and usable items (129 to 131, 134) of the first 1000
  // places of the sorted list.
  ItemRecord items[6] = {};
  // Place 2 has a kind that belongs to neither list. Places 999 and 1000 straddle the end of the
  // searched range, so id 14 must be found and id 15 must not.
  const struct {
    int32_t place;
    uint8_t kind;
    int32_t id;
  } placed[] = {{0, 127, 10}, {1, 129, 11}, {2, 3, 12}, {3, 134, 13}, {999, 127, 14}, {1000, 127, 15}};
  for (int32_t i = 0; i < 6; ++i) {
    items[i].kind = placed[i].kind;
    // The list keeps pointers to the local items array, which is why the entries are emptied
    // before this test returns.
    game->items.list[placed[i].place] = {&items[i], placed[i].id};
  }

  GameMain& s = Start(1);
  for (int32_t i = 0; i < kSkillCount; ++i) ASSERT_EQ(game->skills.records[i].id, i) << "sorted by key";
  // One less than the number of records, because key 0 is left out. Entry i therefore holds skill
  // i + 1: entry 0 is skill 1 and entry 197 is skill 198.
  ASSERT_EQ(s.attackCount, 198);
  EXPECT_EQ(s.attackList[0].skill, 1);
  EXPECT_EQ(s.attackList[0].spCost, 10);
  EXPECT_EQ(s.attackList[197].skill, 198);
  // Both lists hold ids, not places, and keep the order of the sorted item list.
  EXPECT_EQ(std::vector<int32_t>(s.keyItems, s.keyItems + s.keyItemCount), (std::vector<int32_t>{10, 14}));
  EXPECT_EQ(std::vector<int32_t>(s.usableItems, s.usableItems + s.usableItemCount), (std::vector<int32_t>{11, 13}));

  // The row is indexed by member and holds minimum and maximum pairs in the order hit points,
  // strength, defence, experience.
  EXPECT_EQ(std::vector<float>(s.statusRanges[2], s.statusRanges[2] + 8),
            (std::vector<float>{120, 9000, 11, 900, 7, 800, 5, 1000}));
  const LevelRecord& l = s.MemberStatusStore.levelRecords[2];
  EXPECT_EQ(l.level, 1);
  EXPECT_FLOAT_EQ(l.maxHp, 120.0f);
  // Current hit points start full, at the level 1 maximum of 120.
  EXPECT_FLOAT_EQ(l.hp, 120.0f);
  EXPECT_FLOAT_EQ(l.strength, 11.0f);
  EXPECT_FLOAT_EQ(l.defence, 7.0f);
  // Members without a status record start at level 1 too.
  for (const LevelRecord& other : s.MemberStatusStore.levelRecords) EXPECT_EQ(other.level, 1);
  EXPECT_EQ(s.workVersion, 0x900u);
  EXPECT_EQ(s.ActiveFieldItem, -1);
  // The diary opens on the tab row's current page and on the last story.
  EXPECT_EQ(s.DiaryLastPage, 0);
  EXPECT_EQ(s.DiaryLastStory, -1);
  EXPECT_EQ(s.mapScreen[2], -2);
  EXPECT_FLOAT_EQ(s.mapZoom, 2.0f);

  EXPECT_EQ(s.ArbDefaultGroundKind, 1);
  EXPECT_EQ(s.gaugeSlot, -1);
  EXPECT_EQ(s.ExitEntry, -1);
  EXPECT_EQ(s.enemyGauges.current, -1);
  EXPECT_EQ(s.screenPoints[63][1], -32768);
  EXPECT_EQ(s.markerColours[1], 0x003F0000u);
  EXPECT_EQ(s.markerColours[5], 0xFF7F7F7Fu);
  EXPECT_FLOAT_EQ(s.lightDirection.x, 0.541674f);
  EXPECT_FLOAT_EQ(s.lightDirection.z, -0.707106f);
  EXPECT_FLOAT_EQ(s.currentLightColour.y, 0.5f);
  EXPECT_FLOAT_EQ(s.currentLightColour.w, 1.0f);
  // The fifteen values not listed are zero. memcmp compares all 26 floats bit by bit, so the
  // fields must keep this order and have no padding between them.
  const float filter[26] = {0.2f, 0, 0, 0.3f, 1.3f, 0.7f, 0.35f, 1.0f, 0.5f, 0.1f, 15.0f};
  EXPECT_EQ(std::memcmp(&s.postFilter, filter, sizeof(filter)), 0);
  EXPECT_EQ(s.IsZapActive(), 0);
  EXPECT_EQ(s.zap.textures[2], -1);
  EXPECT_EQ(s.screenFade.priority, -1);
  EXPECT_EQ(s.screenFade.texture, -1);
  EXPECT_EQ(s.camera.owner, &s);
  EXPECT_EQ(s.overlay.stopping, 1);
  EXPECT_FLOAT_EQ(s.overlay.screen.m[0], 1.0f / 240.0f);
  EXPECT_FLOAT_EQ(s.overlay.screen.m[5], 1.0f / 136.0f);
  EXPECT_FLOAT_EQ(s.overlay.screen.m[13], -1.0f);
  EXPECT_FLOAT_EQ(s.overlay.flip.m[5], -1.0f);
  // The game points into the scene here, so this pointer is good only as long as the scene lives.
  EXPECT_EQ(game->windowWork, &s.windowWork);
  EXPECT_EQ(s.windowWork.game, game);

  ASSERT_NE(s.rotatingTexture.image, nullptr);
  for (int32_t i = 0; i < 3; ++i) {
    const std::string name = "_mmptex" + std::to_string(i);
    // The slots are looked up by name to show that the textures are registered with the texture
    // manager and not merely numbered in the scene.
    EXPECT_EQ(global->tex_mgr.FindByName(name.c_str()), s.rotatingTexture.slots[i]);
    EXPECT_EQ(global->tex_mgr.GetWidth(s.rotatingTexture.slots[i]), 512);
  }
  // A fade-in of mode 0 over 10 frames.
  EXPECT_EQ(game->sceneFade.mode, 0);
  // The stored total is one more than the frames asked for: 10 + 1.
  EXPECT_FLOAT_EQ(game->sceneFade.total, 11.0f);
  for (ItemSortEntry& e : game->items.list) e = {};
}

TEST_F(GameMainTest, ASavedGameStopsBeforeTheNewGame) {
  // This request parts the start in two: the scene's own set-up still runs, while the party, the
  // difficulty word, the state bits and the start script are left alone.
  game->loadRequest = 100;
  // Difficulty 0 would store 4 here, so an unchanged 0x55 proves that the new game's step was
  // skipped.
  game->flags.words[404] = 0x55;
  GameMain& s = Start(0);
  EXPECT_EQ(game->flags.words[404], 0x55u);
  EXPECT_EQ(s.members[0].skills[0].id, 0);
  EXPECT_EQ(s.members[0].shortcuts[4], -1);
  EXPECT_EQ(s.MemberState[0], 0);
  EXPECT_EQ(s.ActiveParty[0], -1);
  EXPECT_EQ(game->eventPending, 0u) << "no start script";
  EXPECT_EQ(game->EventStateBits, 0u);
  EXPECT_EQ(s.workVersion, 0x900u) << "the start before the new game ran";
  EXPECT_FLOAT_EQ(game->sceneFade.total, 11.0f);
}

// The rule AI's eight shared variables of the game before start from zero.
TEST_F(GameMainTest, TheSharedAiVariablesOfTheLastGameAreCleared) {
  // The pointer is taken before the scene exists and read after its start, so these variables live
  // outside the scene and are not cleared merely by making a new one.
  int32_t* shared = SharedAiVariables();
  for (int32_t i = 0; i < 8; ++i) shared[i] = 40 + i;
  Start(0);
  EXPECT_EQ(std::vector<int32_t>(shared, shared + 8), std::vector<int32_t>(8, 0));
}

TEST_F(GameMainTest, ACarriedOverGameIsTakenAndTheRecordsMarkedCleared) {
  LoadRecords();
  // The image must come from the game's heap because the start takes ownership of it and frees it.
  auto* image = static_cast<uint8_t*>(MemAlloc(819200, "LoadTempCS"));
  ASSERT_NE(image, nullptr);
  game->carryOver = image;
  Start(2);
  EXPECT_EQ(game->carryOver, nullptr) << "the image is freed";
  EXPECT_EQ(game->loadRequest, 0);
  EXPECT_TRUE(HasClearedGame());
  // Reading the records again replaces the state in memory, so the second check depends on what
  // was written to the file.
  LoadRecords();
  EXPECT_TRUE(HasClearedGame()) << "and the records file was written with the mark";
}

TEST_F(GameMainTest, FreeingTheSceneGivesBackWhatItsStartTook) {
  // Some releases are put off until a flush. Flushing before this measurement and before each
  // later one lets the byte counts be compared exactly.
  global->AtodeFlush(1);
  const uint32_t before = GetMemHeap().FreeBytes();
  // Both rounds are held to the same first count, so a block left behind by either one shows.
  for (int32_t round = 0; round < 2; ++round) {
    Start(round);
    FreeGameMain(game);
    EXPECT_EQ(game->gameMain, nullptr);
    global->AtodeFlush(1);
    EXPECT_EQ(GetMemHeap().FreeBytes(), before) << "round " << round;
    EXPECT_EQ(global->tex_mgr.FindByName("_mmptex0"), -1) << "the minimap textures went";
  }
}

TEST_F(GameMainTest, WithoutRoomForTheMinimapTheSceneStartsWithoutIt) {
  global->AtodeFlush(1);
  MemHeap& heap = GetMemHeap();
  // Everything full but a hole that holds the scene and little more.
  void* hole = MemAlloc(GameMainBlockBytes() + 65536, "hole");
  ASSERT_NE(hole, nullptr);
  std::vector<void*> fillers;
  while (heap.LargestFree() > 4096) {
    // Asking for 1024 bytes less than the largest gap leaves room for the heap's own bookkeeping.
    // The loop ends when the gaps are at most 4096 bytes, or at the first refusal, so it cannot
    // spin.
    void* filler = MemAllocBack(heap.LargestFree() - 1024, "filler");
    if (filler == nullptr) break;
    fillers.push_back(filler);
  }
  MemFree(hole);

  GameMain& s = Start(1);
  EXPECT_EQ(s.rotatingTexture.image, nullptr);
  for (int32_t slot : s.rotatingTexture.slots) EXPECT_EQ(slot, -1);
  EXPECT_EQ(s.members[0].skills[0].id, 1) << "the rest of the start ran";
  FreeGameMain(game);
  for (void* filler : fillers) MemFree(filler);
}

// ---- windows, the field menu and the menu backdrop -------------------------------

// Outside time attack (flag 446) either system-menu flag (521, 522) makes
// the field menu the system menu.
TEST_F(GameMainTest, TheFieldMenuIsTheSystemMenuWhenTheStoryAllows) {
  WindowPoolScope windows(game);
  GameMain& s = Start(1);
  PlayedSounds sounds(game->soundTable);
  // Set by hand so that the last check can tell whether opening a menu switches it off.
  s.colourReturn.on = 1;
  const struct {
    uint32_t timeAttack, system0, system1;
    const char* window;
  } cases[] = {{0, 0, 0, "CAMPMENU"}, {0, 1, 0, "SYSTEMMENU"}, {0, 0, 1, "SYSTEMMENU"}, {1, 1, 1, "CAMPMENU"}};
  for (const auto& c : cases) {
    game->flags.words[446] = c.timeAttack;
    game->flags.words[521] = c.system0;
    game->flags.words[522] = c.system1;
    // Argument 1 opens the menu quietly. The next case opens over this window without closing it,
    // and s.window must then name the new one.
    game->OpenFieldMenu(1);
    ASSERT_NE(s.window, nullptr);
    EXPECT_STREQ(static_cast<CKrQuiWindowBase*>(s.window)->params.name, c.window);
    EXPECT_EQ(s.windowKind, kWindowKindMenu);
    EXPECT_EQ(s.menuOpen, 2);
  }
  EXPECT_EQ(PendingMenuWord(), 1) << "a quiet menu waits for the screen";
  EXPECT_EQ(game->thumbnailTexture, -1) << "and captures nothing";
  EXPECT_TRUE(sounds.Ids().empty()) << "and plays nothing";
  // Cleared so that the 0 expected after the next opening shows that a menu with argument 0 does
  // not set the word again.
  PendingMenuWord() = 0;

  game->OpenFieldMenu(0);
  EXPECT_NE(game->thumbnailTexture, -1);
  EXPECT_EQ(game->thumbnailTexture, global->tex_mgr.FindByName("mencap"));
  EXPECT_EQ(PendingMenuWord(), 0);
  // Exactly one sound in the whole test: the four quiet openings added none and this one added 51.
  EXPECT_EQ(sounds.Ids(), std::vector<int32_t>{51});
  EXPECT_EQ(s.colourReturn.on, 1) << "the colour return is the camp's to end";
}

TEST_F(GameMainTest, ASecondCaptureGivesTheFirstBack) {
  Start(1);
  game->CaptureMenuBack(0, 0);
  const int32_t first = game->thumbnailTexture;
  ASSERT_GE(first, 0);
  EXPECT_EQ(game->captureState[0], -1);
  EXPECT_EQ(game->captureState[1], 1);
  // Other textures may already be waiting, so the count is noted and the old capture is expected
  // at exactly this index.
  const int32_t waiting = global->kernel.delayed_texture_count;
  // The first capture left -1 and 1 here. Zeroing both makes any write by the second capture
  // visible.
  game->captureState[0] = game->captureState[1] = 0;
  game->flags.words[412] = 1;  // no capture state
  game->CaptureMenuBack(0, 0);
  EXPECT_NE(game->thumbnailTexture, -1);
  // The old texture still waits for its release, yet the name must already lead to the new one.
  EXPECT_EQ(global->tex_mgr.FindByName("mencap"), game->thumbnailTexture);
  ASSERT_EQ(global->kernel.delayed_texture_count, waiting + 1);
  EXPECT_EQ(global->kernel.delayed_textures[waiting], first) << "released once the frame is done with it";
  EXPECT_EQ(game->captureState[0], 0);
  EXPECT_EQ(game->captureState[1], 0);
  game->flags.words[412] = 0;
}

TEST_F(GameMainTest, ClosingAWindowActsByItsKind) {
  WindowPoolScope windows(game);
  GameMain& s = Start(1);
  CGame& f = *game;
  // A menu: the selection is forgotten unless a menu is locked or pending.
  const struct {
    int32_t menuLock, pending;
    bool forgotten;
  } menus[] = {{0, 0, true}, {1, 0, false}, {0, 1, false}};
  for (const auto& m : menus) {
    // A new window is opened for each case because closing hands the old one over for deletion.
    CKrQuiWindowBase* menu = s.OpenMenuWindow("CAMPMENU", 0.0f, 0.0f, 0, nullptr, 0);
    ASSERT_NE(menu, nullptr);
    s.menuOpen = 2;
    f.selectedWindow = 5;
    f.windowCounter = 3;
    f.menuLock = m.menuLock;
    PendingMenuWord() = m.pending;
    s.CloseMenuWindow();
    EXPECT_EQ(s.window, nullptr);
    // The pointer can still be read after the close: the window is only hidden and marked, and the
    // pool deletes it later.
    EXPECT_EQ(menu->visible, 0) << "the menu fades out";
    EXPECT_EQ(menu->deleteMark, 1) << "for the window pool to delete it";
    EXPECT_EQ(s.menuOpen, 0);
    EXPECT_EQ(f.selectedWindow, m.forgotten ? -1 : 5);
    EXPECT_EQ(f.windowCounter, m.forgotten ? 0 : 3);
  }
  PendingMenuWord() = 0;

  // The map screen's state is the arena block that its opening makes.
  s.window = new (MemAllocBack(sizeof(MapScreenState), "WarpMenu")) MapScreenState{};
  s.windowKind = kWindowKindMapScreen;
  s.CloseMenuWindow();
  EXPECT_EQ(s.window, nullptr) << "the map screen closes";

  // The puzzle is part of the game object, so closing stops it and drops the scene's pointer but
  // must not free it. Its scene and running state are set by hand because no opening ran.
  f.puzzle.scene = &s;
  f.puzzle.running = 1;
  s.window = &f.puzzle;
  s.windowKind = kWindowKindPuzzle;
  s.CloseMenuWindow();
  EXPECT_EQ(f.puzzle.running, 0);
  EXPECT_EQ(s.window, nullptr);

  // This must be a MemAlloc block, since closing a kind without its own handling frees the pointer
  // directly.
  s.window = MemAlloc(64, "window");
  s.windowKind = 9;
  s.CloseMenuWindow();
  EXPECT_EQ(s.window, nullptr) << "any other kind is a block, freed";
}

// ---- services without a start ---------------------------------------------------

TEST(GameMainServices, CameraAccessorsFollowTheAlternateView) {
  TestGame world;
  GameMain& s = *world.main;
  EXPECT_EQ(s.GetCurCamera(), &s.camera.blocks[0]);
  EXPECT_EQ(s.GetCurCameraView(), &s.camera.blocks[1]);
  EXPECT_EQ(s.GetCurCameraAux(), &s.camera.blocks[2]);
  // One switch moves all three accessors together, so camera, view and aux always come from the
  // same set.
  s.altView = 1;
  EXPECT_EQ(s.GetCurCamera(), &s.altCamera.blocks[0]);
  EXPECT_EQ(s.GetCurCameraView(), &s.altCamera.blocks[1]);
  EXPECT_EQ(s.GetCurCameraAux(), &s.altCamera.blocks[2]);
  s.altView = 0;
  EXPECT_EQ(s.GetCurCamera(), &s.camera.blocks[0]);
}

TEST(GameMainServices, TheTimeScaleIsTheSlowestRequestStillRunning) {
  // A slot is a scale and the frames it has left. The result is the smallest scale with frames
  // above zero, capped at 1: 2.0 gives 1.0, and 0.25 wins over 0.5 with half a frame left but
  // loses its say at -1.
  const struct {
    SlowMotionSlot slots[2];
    float scale;
  } cases[] = {
      {{{0.1f, 30.0f}, {}}, 0.1f},          {{{2.0f, 30.0f}, {}}, 1.0f},
      {{{0.1f, 0.0f}, {}}, 1.0f},           {{{0.5f, 3.0f}, {0.25f, 0.5f}}, 0.25f},
      {{{0.5f, 3.0f}, {0.25f, -1.0f}}, 0.5f},
  };
  for (const auto& c : cases) {
    // The slots are shared by the whole program, so requests of the case before must go first.
    // Slots 1 and 4 are used to show that the search covers places beyond the first.
    ClearSlowMotion();
    SlowMotionSlots[1] = c.slots[0];
    SlowMotionSlots[4] = c.slots[1];
    EXPECT_FLOAT_EQ(GetTimeScale(), c.scale);
  }
  ClearSlowMotion();
  for (const SlowMotionSlot& slot : SlowMotionSlots) EXPECT_EQ(slot.framesLeft, 0.0f);
  EXPECT_FLOAT_EQ(GetTimeScale(), 1.0f);
}

TEST(GameMainServices, WorldMapPositionsOnTheField) {
  // The map's centre (368, 208) is the world's origin and a map unit is 3.125 world units. x = 184
  // gives (184 - 368) * 3.125 = -575. Map y grows downward, so its sign turns: y = 312 gives (208
  // - 312) * 3.125 = -325.
  const struct {
    int32_t x, y;
    float wx, wz;
  } cases[] = {{368, 208, 0, 0}, {0, 0, -1150, 650}, {736, 416, 1150, -650}, {184, 312, -575, -325}};
  for (const auto& c : cases) {
    // No case expects 99, so an output that is never written is caught.
    float wx = 99, wz = 99;
    EXPECT_EQ(WorldMapToWorld(c.x, c.y, &wx, &wz), 1);
    EXPECT_FLOAT_EQ(wx, c.wx) << c.x;
    EXPECT_FLOAT_EQ(wz, c.wz) << c.y;
  }
}

TEST(GameMainServices, TablesAreSearchedById) {
  TestGame world;
  GameMain& s = *world.main;
  MapNameRecord names[] = {{4, "Harbour", "h"}, {9, "Forest", "f"}};
  Map3DConRecord models[2] = {};
  models[0].id = 7;
  models[1].id = 12;
  QuestEntry quests[2] = {};
  quests[0].flag = 3;
  quests[0].name = "first entry";
  // The second quest's name is left unset, to show that an entry without text reads as an empty
  // string.
  quests[1].flag = 8;
  StoryEntry story[1] = {};
  story[0].id = 1;
  story[0].title = "prologue";
  world.game->mapNames.records = names;
  world.game->mapNames.count = 2;
  world.game->map3DCon.records = models;
  world.game->map3DCon.count = 2;
  DiaryTables& tables = world.game->diary;
  tables.quests = quests;
  tables.questCount = 2;
  tables.stories = story;
  tables.storyCount = 1;

  EXPECT_STREQ(s.GetMapName(9), "Forest");
  // The misses differ by table: the map look-ups return null, which callers must check, while the
  // diary and story look-ups return an empty string.
  EXPECT_EQ(s.GetMapName(5), nullptr);
  EXPECT_STREQ(s.FindMapNameText(4), "h") << "the second column";
  EXPECT_EQ(s.FindMapNameText(5), nullptr);
  EXPECT_EQ(s.FindMap3DCon(12), &models[1]);
  EXPECT_EQ(s.FindMap3DCon(4), nullptr);
  EXPECT_STREQ(s.FindDiaryText(3), "first entry");
  EXPECT_STREQ(s.FindDiaryText(8), "");
  EXPECT_STREQ(s.FindDiaryText(1), "");
  EXPECT_STREQ(s.FindStoryText(1), "prologue");
  EXPECT_STREQ(s.FindStoryText(3), "");

  // The arrays are locals declared after world and so are destroyed before it. The tables are
  // emptied here so that world is not torn down with pointers to dead arrays.
  world.game->mapNames = {};
  world.game->map3DCon.records = nullptr;
  world.game->map3DCon.count = 0;
  tables.Init();
}

TEST(GameMainServices, ColourChannelsMoveTowardTheirTargetWithoutPassingIt) {
  // With one tick a frame, the rate of 4 is the whole step of this call.
  ResetFrameStepValues();  // one tick a frame
  float current[4] = {10.0f, 100.0f, 0.0f, 250.5f};  // red, green, blue, alpha
  const uint8_t target[4] = {200, 98, 13, 255};       // blue, green, red, alpha
  uint8_t out[4] = {};
  // Red would go from 10 to 14 and stops at 13; green would fall from 100 to 96 and stops at 98.
  // Blue and alpha are further off and move the full 4. Note that current and target order their
  // channels differently.
  FadeColourStep(current, out, target, 4.0f);
  EXPECT_FLOAT_EQ(current[0], 13.0f) << "red reaches its target";
  EXPECT_FLOAT_EQ(current[1], 98.0f) << "green falls to its target";
  EXPECT_FLOAT_EQ(current[2], 4.0f);
  EXPECT_FLOAT_EQ(current[3], 254.5f);
  // The bytes follow the target's order and drop the fraction: alpha 254.5 becomes 254, while the
  // float keeps the half for the next step.
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{4, 98, 13, 254})) << "blue, green, red, alpha";
}

// ---- the ground under a character -----------------------------------------------

class GroundKindTest : public ModelFileTest {
protected:
  // One map model of two floor squares at z = 0: an unclassed one over x
  // -10 to 10 and one of class 5 over x 20 to 40.
  ModelNode* Floors() {
    // The two triangles share the diagonal from (x0, -10) to (x1, 10) and run counter-clockwise
    // seen from above, so both face up along z.
    const auto square = [](float x0, float x1) {
      return std::vector<SoupTriangle>{{{{x0, -10, 0}, {x1, -10, 0}, {x1, 10, 0}}},
                                       {{{x0, -10, 0}, {x1, 10, 0}, {x0, 10, 0}}}};
    };
    It3Writer w;
    w.Chunk("INFO", InfoBody({.name = "root"})).Chunk("CHID", ChildBody({"CAplain", "CAgrass"}));
    // The pass value carries the ground class: 0 leaves this square unclassed, and 5 marks the
    // other.
    w.Chunk("INFO", InfoBody({.name = "CAplain", .attr = kAttrCollisionGeometry, .pass = 0}))
        .Chunk("VPA5", VertexPackBody("VPA5", {TrianglePack(square(-10, 10))}));
    w.Chunk("INFO", InfoBody({.name = "CAgrass", .attr = kAttrCollisionGeometry, .pass = 5}))
        .Chunk("VPA5", VertexPackBody("VPA5", {TrianglePack(square(20, 40))}));
    ModelNode* root = NewRoot();
    EXPECT_EQ(Load(root, w.Bytes()), 1);
    // With identity matrices the vertices' own coordinates are world coordinates, which the places
    // in the test rely on.
    for (int i = 0; i < root->m_numchild; ++i) root->m_child[i]->m_world.SetIdentity();
    FlattenModelTree(root, nullptr, 0, 0, 0);
    return root;
  }
};

TEST_F(GroundKindTest, TheGroundKindByStateThenByTheFaceUnderfoot) {
  TestGame world;
  GameMain& s = *world.main;
  s.ArbDefaultGroundKind = 1;
  ModelNode* models[] = {Floors()};
  // The record keeps a pointer to the local models array, so it is reset at the end of the test
  // before that array goes.
  s.mapRecord.groups[kGroupFA] = {models, 1};

  CCharMgr c;
  // x picks the square: 30 is over the classed one, 0 over the unclassed one and 60 over none. z
  // is the height above the floor, so -0.5 puts the character half a unit beneath the face.
  const struct {
    Vec4 at;
    int32_t kind;
    const char* why;
  } places[] = {{{30, 0, 0.5f, 1}, 5, "the class of the classed face under it"},
                {{30, 0, -0.5f, 1}, 5, "a face up to 1.0 above counts too"},
                {{30, 0, 3.0f, 1}, 1, "too high above the face: the map's default"},
                {{0, 0, 0.5f, 1}, 1, "an unclassed face: the map's default"},
                {{60, 0, 0.5f, 1}, 1, "no face"}};
  for (const auto& p : places) {
    c.motion.position = p.at;
    EXPECT_EQ(s.GetGroundKind(&c), p.kind) << p.why;
  }

  // Back over the class 5 square, so a state bit that was ignored would show as 5.
  c.motion.position = {30, 0, 0.5f, 1};
  const struct {
    // The mixed cases fix the order of the tests: 0x4000000 wins over 0x80000 and gives 0, and
    // 0x80000 wins over 0x8000000 and gives 8, not 14.
    uint32_t bits;
    int32_t kind;
  } states[] = {{0x80000, 8}, {0x2000000, 8}, {0x8000000, 14}, {0x4000000, 0}, {0x4000000 | 0x80000, 0},
                {0x8000000 | 0x80000, 8}};
  for (const auto& st : states) {
    c.motion.stateBits = st.bits;
    EXPECT_EQ(s.GetGroundKind(&c), st.kind) << std::hex << st.bits;
  }
  // Without a character the answer is 0, not the map's default of 1.
  EXPECT_EQ(s.GetGroundKind(nullptr), 0);
  s.mapRecord = MapRecord{};
}

}  // namespace
