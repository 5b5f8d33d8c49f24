// The warp destinations, the map screen's opening and the decision to warp.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/table/text_db.h"
#include "field/map_menu.h"
#include "field/map_screen.h"
#include "field/system_dialog.h"
#include "field/warp_info.h"
#include "input/key_binding.h"
#include "input/touch_region.h"
#include "model/model_release.h"
#include "script/commands/command_installers.h"
#include "script/event_words.h"
#include "shell/paths.h"
#include "ui/menu_widgets.h"
#include "ui/window_classes.h"
#include "tests/script/commands/command_call.h"
#include "tests/support/byte_writer.h"
#include "tests/support/dialog_answer.h"
#include "tests/support/game_scene_fixture.h"
#include "tests/support/map_menu_layout.h"
#include "tests/support/menu_layout_writer.h"
#include "tests/ui/menu_layout_fixture.h"
#include "tests/support/model_nodes.h"
#include "tests/support/played_sounds.h"
#include "tests/support/table_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/warp_data_writer.h"

namespace {

// Checks the warp screen from its data files up to the warp itself, with a temporary folder
// standing in as the base folder. Tests write a destination table, set the unlock words 401 and
// 402, then either load the data into a loose MapScreenState or open the real screen through
// OpenWarpMenu. WarpDecisionTest goes on to DecideWarpDestination, with dialog answers scripted
// beforehand and the outcome read from main.warpInfo. The later fixtures add a window layout and
// follow the screen's state into its tabs and panel. The data must be written before opening, and
// a screen pointer is good only until CloseMenuWindow.
class WarpMenuTest : public GameSceneTest {
protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    previousBase_ = GetPathRing().BaseFolder();
    ASSERT_TRUE(GetPathRing().SetBaseFolder(dir_.Path().c_str()));
    // The script text store is set up only if it lacks the NORMAL set. ownStore_ remembers this,
    // so TearDown clears nothing that was there before the test.
    if (game.scriptText.sets.Find("NORMAL") < 0) ownStore_ = game.scriptText.InitScriptBase() != 0;
  }
  void TearDown() override {
    StopDialogAnswers();
    // The window goes first, while the texts and the base folder are still in place. The warp info
    // is freed here because a started warp leaves it in main.
    if (main.windowKind == kWindowKindMapScreen) main.CloseMenuWindow();
    if (main.warpInfo != nullptr) MemFree(main.warpInfo);
    main.warpInfo = nullptr;
    FreeTextDbs();
    if (ownStore_) game.scriptText.ClearScriptBase();
    GetPathRing().SetBaseFolder(previousBase_.c_str());
    GameSceneTest::TearDown();
  }

  // Writes a file of the language folder.
  void WriteLang(const char* relative, const std::vector<uint8_t>& bytes) {
    const std::string full = GetPathRing().MakeLangPath(relative);
    // Write takes a path inside the temporary folder, so the folder's own path and the slash after
    // it are cut off.
    dir_.Write(full.substr(dir_.Path().size() + 1), bytes);
  }
  void WriteLang(const char* relative, const std::string& text) {
    WriteLang(relative, std::vector<uint8_t>(text.begin(), text.end()));
  }
  void SystemTexts(const char* text77, const char* text78) {
    // The table needs 80 entries to reach index 78. Text 77 is shown when a destination is refused
    // as another network, and text 78 is the format of the confirmation.
    std::vector<const char*> texts(80, nullptr);
    texts[77] = text77;
    texts[78] = text78;
    WriteLang("text/strSystem.dbin", MakeTextDbin(texts, true));
    LoadSystemText(GetPathRing());
  }

  // Reads the table and the flags afresh into a state of its own, without opening a window, so a
  // test can change either between two calls.
  MapScreenState Loaded() {
    MapScreenState screen;
    LoadWarpData(&screen, &main);
    return screen;
  }
  // Gives null unless the map screen is the open window, which keeps the cast valid. Fetch it
  // again after anything that may close the screen.
  MapScreenState* Screen() {
    return main.windowKind == kWindowKindMapScreen ? static_cast<MapScreenState*>(main.window) : nullptr;
  }

  TempDir dir_;
  std::string previousBase_;
  bool ownStore_ = false;
};

WarpPointEntry Point(int16_t group, const char* name, const char* path) {
  WarpPointEntry e;
  e.group = group;
  e.name = name;
  e.path = path;
  return e;
}

TEST_F(WarpMenuTest, FlagBitsUnlockThePoints) {
  // Word 401 holds points 0 to 30 and word 402 those from 31 on, so point 31 is bit 0 and point 44
  // is bit 44 - 31 = 13 of the second word. The cases with bits 12 and 14 catch a shift by one.
  const struct {
    uint32_t low, high;
    int32_t index;
    uint16_t unlocked;
  } cases[] = {
      {1u, 0u, 0, 1},        {0u, 1u, 0, 0},        {0u, 1u, 31, 1},       {1u, 0u, 31, 0},
      {1u << 30, 0u, 30, 1}, {0u, 1u << 13, 44, 1}, {0u, 1u << 12, 44, 0}, {0u, 1u << 14, 44, 0},
  };
  WriteLang("text/warpdata.tbb", WarpDataTbb({}));
  for (const auto& c : cases) {
    game.flags.words[401] = c.low;
    game.flags.words[402] = c.high;
    // The stored word is ignored.
    EXPECT_EQ(Loaded().warpPoints[c.index].unlocked, c.unlocked) << c.low << " " << c.high << " " << c.index;
  }
}

TEST_F(WarpMenuTest, CompiledTableReadsEachFieldAndRefusesWhatPassesFortyFive) {
  WarpPointEntry full = Point(3, "Harbour", "map/ms01/ms01.arg");
  full.mapX = -7;
  full.mapY = 412;
  full.unlocked = 1;
  full.x = 1.5f;
  full.y = -2.25f;
  full.z = 40.0f;
  // The full record comes second, so its fields read correctly only if the step from record to
  // record is right as well.
  WriteLang("text/warpdata.tbb", WarpDataTbb({Point(1, "A", "a.arg"), full}));
  const MapScreenState one = Loaded();
  const WarpPointRecord& r = one.warpPoints[1];
  EXPECT_EQ(r.mapX, -7);
  EXPECT_EQ(r.mapY, 412);
  EXPECT_EQ(r.unlocked, 0) << "recomputed from the flags";
  EXPECT_EQ(r.group, 3);
  EXPECT_STREQ(r.name, "Harbour");
  EXPECT_STREQ(r.arrangementPath, "map/ms01/ms01.arg");
  EXPECT_FLOAT_EQ(r.x, 1.5f);
  EXPECT_FLOAT_EQ(r.y, -2.25f);
  EXPECT_FLOAT_EQ(r.z, 40.0f);

  // A record takes 148 bytes. The block holds 46 of them, one more than the screen has places for,
  // and the shorter blocks are cut from its front.
  std::vector<uint8_t> block;
  for (int i = 0; i < 46; ++i) AppendBytes(block, WarpPointBytes(Point(0, "P", "p.arg")));
  std::vector<uint8_t> fortyFive(block.begin(), block.begin() + 45 * 148);
  std::vector<uint8_t> two(block.begin(), block.begin() + 2 * 148);
  // Too many records, whether by the count or by the size of the block, refuse the whole table.
  // Otherwise the smaller of the two decides: a count of 3 over two records loads 2. The last case
  // has no terminator in any text, so the name must be cut to at most 63 characters.
  const struct {
    const char* what;
    uint32_t count;
    std::vector<uint8_t> unpacked;
    int32_t loaded;
  } cases[] = {
      {"all 45", 45, fortyFive, 45},
      {"a count of 46", 46, fortyFive, 0},
      {"a block of 46 records", 45, block, 0},
      {"the count holds fewer", 1, two, 1},
      {"the block holds fewer", 3, two, 2},
      {"a name without its end", 1, std::vector<uint8_t>(148, 'x'), 1},
  };
  for (const auto& c : cases) {
    WriteLang("text/warpdata.tbb", WarpDataTbbRaw(c.count, c.unpacked));
    const MapScreenState s = Loaded();
    int32_t loaded = 0;
    // Places that were not filled keep an empty path, so counting the paths gives the number of
    // records loaded.
    for (const WarpPointRecord& p : s.warpPoints) loaded += p.arrangementPath[0] != '\0' ? 1 : 0;
    EXPECT_EQ(loaded, c.loaded) << c.what;
    EXPECT_LE(std::strlen(s.warpPoints[0].name), 63u) << c.what;
  }
}

TEST_F(WarpMenuTest, TextTableTakesLinesOfNineTokensWithAnIndexOfAPoint) {
  game.flags.words[401] = 1u << 2;
  std::string text;
  // The tokens are the index, the name, two world coordinates for the map, the path, the arrival
  // x, y and z, and the group.
  text += WarpDataTblLine({"2", "\"Harbour\"", "0", "0", "\"map/ms01/ms01.arg\"", "1.5", "2", "-3", "4"});
  text += WarpDataTblLine({"3", "\"Eight\"", "0", "0", "\"map/e/e.arg\"", "1", "2", "3"});
  // The points run from 0 to 44, so 45 is the first index past the end. This line and the one with
  // -1 are well formed otherwise, and only the index can reject them.
  text += WarpDataTblLine({"45", "\"Past\"", "0", "0", "\"map/p/p.arg\"", "1", "2", "3", "4"});
  text += WarpDataTblLine({"-1", "\"Below\"", "0", "0", "\"map/b/b.arg\"", "1", "2", "3", "4"});
  // World coordinates become map pixels at 0.32 a unit from the centre 368, 208, with the second
  // axis turned round: 368 + 1150 * 0.32 = 736 and 208 + 650 * 0.32 = 416.
  text += WarpDataTblLine({"5", "\"Ten\"", "1150", "-650", "\"map/t/t.arg\"", "1", "2", "3", "4", "9"});
  WriteLang("text/warpdata.tbl", text);
  const MapScreenState s = Loaded();
  const WarpPointRecord& r = s.warpPoints[2];
  EXPECT_STREQ(r.name, "Harbour");
  EXPECT_STREQ(r.arrangementPath, "map/ms01/ms01.arg");
  EXPECT_EQ(r.mapX, 368);
  EXPECT_EQ(r.mapY, 208);
  EXPECT_FLOAT_EQ(r.x, 1.5f);
  EXPECT_FLOAT_EQ(r.y, 2.0f);
  EXPECT_FLOAT_EQ(r.z, -3.0f);
  EXPECT_EQ(r.group, 4);
  EXPECT_EQ(r.unlocked, 1);
  EXPECT_EQ(s.warpPoints[3].arrangementPath[0], '\0') << "eight tokens";
  EXPECT_STREQ(s.warpPoints[5].arrangementPath, "map/t/t.arg") << "more tokens than buffers";
  EXPECT_EQ(s.warpPoints[5].mapX, 736);
  EXPECT_EQ(s.warpPoints[5].mapY, 416);
  // Point 44 is checked so that index 45 is seen to be dropped, not moved to the last place.
  for (int32_t i : {0, 1, 4, 44}) EXPECT_EQ(s.warpPoints[i].arrangementPath[0], '\0') << i;
}

TEST_F(WarpMenuTest, InitialCursorIsTheLastWorldPlaceWithinItsBox) {
  const struct {
    float x, z;
    int32_t cx, cy;
  } cases[] = {{0.0f, 0.0f, 384, 224}, {100.0f, 50.0f, 416, 208}, {-1150.0f, 650.0f, 36, 36}, {1150.0f, -650.0f, 734, 414}};
  for (const auto& c : cases) {
    main.lastWorldPos[0] = c.x;
    main.lastWorldPos[1] = c.z;
    MapScreenState s;
    MapScreenInitialCursor(&s, &main);
    EXPECT_EQ(s.cursor[0], c.cx) << c.x;
    EXPECT_EQ(s.cursor[1], c.cy) << c.z;
  }
}

TEST_F(WarpMenuTest, TrailWalksBackFromTheNewestToTheEndMark) {
  const struct {
    const char* what;
    int32_t next, filled;  // entries written before next, newest last
    bool endMark;
    int32_t count;
  } cases[] = {
      {"the newest is the end mark", 5, 0, true, 0},
      {"three, then the end mark", 5, 3, true, 3},
      {"wrapping below entry 0", 1, 4, true, 4},
      {"a full ring gives 48", 0, 64, false, 48},
  };
  for (const auto& c : cases) {
    // The value -32768 marks an entry as the end of the trail, so whatever a case does not fill
    // stops the walk.
    for (auto& e : main.LeaderTrail) e[0] = e[1] = -32768;
    main.LeaderTrailIndex = c.next;
    for (int32_t k = 0; k < c.filled; ++k) {
      // The remainder of a negative number is negative in C++, hence the added 64. With next at 1
      // the entries used are 0, 63, 62 and 61.
      const int32_t at = ((c.next - 1 - k) % 64 + 64) % 64;
      main.LeaderTrail[at][0] = static_cast<int16_t>(10 * k);
      main.LeaderTrail[at][1] = 0;
    }
    MapScreenState s;
    MapScreenReadTrail(&s, &main);
    ASSERT_EQ(s.trailCount, c.count) << c.what;
    if (c.count > 1) {
      // Newest first: world x 0 then 10 (6.25 world units a pixel, two pixels a mask cell).
      EXPECT_EQ(s.trail[0][0], 368) << c.what;
      EXPECT_EQ(s.trail[1][0], 371) << c.what;
    }
  }
}

TEST_F(WarpMenuTest, OpeningSetsTheSourceTabsAndTheScreen) {
  WriteLang("text/warpdata.tbb", WarpDataTbb({Point(0, "A", "a.arg"), Point(0, "B", "b.arg"), Point(0, "C", "")}));
  game.flags.words[401] = 0b101;
  // The blocked case holds the item and still gets source 0, so word 527 outranks it. The zoom
  // kept in main is held between 0.625 and 3.0: 5.0 comes down, 0.0 comes up, and 1.5 stays.
  const struct {
    const char* what;
    int32_t mode;
    uint32_t noWarp;
    int32_t item;
    float zoom;
    int32_t source, shownMode;
    float zoomAfter;
  } cases[] = {
      {"at a warp point", 7, 0, 0, 5.0f, 1, 1, 3.0f},
      {"map tab, warping blocked", 0, 1, 1, 0.0f, 0, 0, 0.625f},
      {"map tab without the item", 0, 0, 0, 1.5f, 0, 0, 1.5f},
      {"map tab with the item", 0, 0, 1, 1.5f, 2, 0, 1.5f},
  };
  for (const auto& c : cases) {
    game.flags.words[527] = c.noWarp;
    main.itemCounts[684] = static_cast<int16_t>(c.item);
    main.mapZoom = c.zoom;
    EXPECT_EQ(OpenWarpMenu(&main, c.mode), 0);
    MapScreenState* s = Screen();
    ASSERT_NE(s, nullptr) << c.what;
    EXPECT_EQ(s->warpSource, c.source) << c.what;
    EXPECT_EQ(s->mode, c.shownMode) << c.what;
    EXPECT_FLOAT_EQ(s->zoom, c.zoomAfter) << c.what;
    EXPECT_FLOAT_EQ(s->tilt, 0.96866f) << c.what;
    EXPECT_EQ(main.menuOpen, 1) << c.what;
    main.CloseMenuWindow();
    EXPECT_EQ(main.window, nullptr) << c.what;
    EXPECT_EQ(main.menuOpen, 0) << c.what;
  }
}

TEST_F(WarpMenuTest, TheScriptCommandOpensTheScreenWithItsMode) {
  WriteLang("text/warpdata.tbb", WarpDataTbb({Point(0, "A", "a.arg")}));
  game.flags.words[401] = 0b1;
  CommandTable commands{&InstallModeCommands};
  // The command's argument is passed on as the mode. As in the test above, 7 counts as being at a
  // warp point and is shown as mode 1.
  const CommandAnswer a = commands.Run(kEvWarpMenu, {7});
  EXPECT_EQ(a.advance, 1);
  EXPECT_EQ(main.windowKind, kWindowKindMapScreen);
  ASSERT_NE(Screen(), nullptr);
  EXPECT_EQ(Screen()->mode, 1) << "opened at a warp point, on the warp tab";
}

TEST_F(WarpMenuTest, OpeningMakesRegionsForChoosableDestinationsOnly) {
  WriteLang("text/warpdata.tbb", WarpDataTbb({Point(0, "A", "a.arg"), Point(0, "B", "b.arg"), Point(0, "C", "")}));
  // Bits 0 and 2 unlock A and C. B fails for want of its bit and C for want of a path, so each
  // reason is seen on its own.
  game.flags.words[401] = 0b101;
  for (const char* portal : {"", "ms02"}) {
    std::strcpy(main.portal.mapName, portal);
    OpenWarpMenu(&main, 1);
    EXPECT_NE(FindTouchRegion(1600), nullptr) << "unlocked with a path";
    EXPECT_EQ(FindTouchRegion(1601), nullptr) << "locked";
    EXPECT_EQ(FindTouchRegion(1602), nullptr) << "no path";
    // Regions are numbered from 1600 by destination. The portal is destination 45, right after the
    // 45 points of the table, which gives 1645.
    EXPECT_EQ(FindTouchRegion(1645) != nullptr, portal[0] != '\0') << "the portal: " << portal;
    ASSERT_NE(FindTouchRegion(999), nullptr);
    EXPECT_EQ(FindTouchRegion(999)->enabled, 0) << "the pin's, disabled";
    main.CloseMenuWindow();
    EXPECT_EQ(FindTouchRegion(1600), nullptr) << "closing removes them";
    EXPECT_EQ(FindTouchRegion(999), nullptr);
  }
}

TEST_F(WarpMenuTest, OpeningMakesLandmarksWhoseRecordHasAModelAndClosingFreesThem) {
  ModelNode* source = NewArenaModel("landmark", "map/landmark");
  AddNamedChild(source, "part");
  Map3DConRecord records[5] = {};
  const int32_t ids[] = {50, 56, 51, 60, 42};
  for (int32_t i = 0; i < 5; ++i) {
    records[i].id = ids[i];
    records[i].model = ids[i] != 60 ? source : nullptr;
  }
  // The records are a local array lent to the game. They must be taken back before the test
  // returns, or the game would keep a pointer into a dead stack frame.
  game.map3DCon.records = records;
  game.map3DCon.count = 5;
  // A landmark takes the index of its marker, so marker 3 answers in landmarks[3]. Indices from
  // 600 on lie apart from the three markers set here.
  main.mapMarkers[3].kind = 50;
  main.mapMarkers[4].kind = 60;  // a record without a model
  main.mapMarkers[5].kind = 42;  // an anchor but no place
  OpenWarpMenu(&main, 0);
  const MapScreenState* s = Screen();
  ASSERT_NE(s, nullptr);
  EXPECT_NE(s->landmarks[3], nullptr);
  EXPECT_EQ(s->landmarks[4], nullptr);
  EXPECT_EQ(s->landmarks[5], nullptr);
  EXPECT_NE(s->landmarks[600], nullptr) << "the pin";
  EXPECT_NE(s->landmarks[601], nullptr);
  EXPECT_EQ(s->landmarks[602], nullptr) << "no record 52";
  // Closing frees the landmarks made from the source model, so it comes before the source itself
  // is released.
  main.CloseMenuWindow();
  game.map3DCon.records = nullptr;
  game.map3DCon.count = 0;
  for (MapMarker& m : main.mapMarkers) m = MapMarker{};
  ReleaseModel(source, 0);
  MemFree(source);
}

class WarpDecisionTest : public WarpMenuTest {
protected:
  // Opens the screen with two unlocked destinations. Word 542 is the group the player is in:
  // Harbour shares group 1, and Summit in group 2 belongs to another network.
  void Open(int32_t mode) {
    WriteLang("text/warpdata.tbb",
              WarpDataTbb({Point(1, "Harbour", "map/ms01/ms01.arg"), Point(2, "Summit", "map/ms09/ms09.arg")}));
    game.flags.words[401] = 0b11;
    game.flags.words[542] = 1;
    OpenWarpMenu(&main, mode);
    ASSERT_NE(Screen(), nullptr);
    // Three different values, so that a mixed-up axis shows in the arrival position.
    Screen()->warpPoints[1].x = 4.0f;
    Screen()->warpPoints[1].y = 5.0f;
    Screen()->warpPoints[1].z = 6.0f;
  }
  // Leaves one event waiting, so a test can see that a started warp drops it and a refused one
  // keeps it.
  void QueueEvent() { ASSERT_EQ(game.RequestEvent("ev:queued", nullptr), 1); }
};

TEST_F(WarpDecisionTest, NetworkCheckAndConfirmationDecide) {
  SystemTexts("Another network", "Warp to %s?");
  // The network matters only when warping from a warp point. With the item, Summit is offered
  // although it lies in the other group. A refusal sounds 6 before its message, while a
  // confirmation sounds 0.
  const struct {
    const char* what;
    int32_t mode, item, destination, answer;
    int32_t started;
    const char* message;
    int32_t sound;  // before the dialog's own
  } cases[] = {
      {"at a warp point, another network", 1, 0, 1, 1, 0, "Another network", 6},
      {"at a warp point, the same network", 1, 0, 0, 1, 1, "Warp to Harbour?", 0},
      {"with the item, another network", 0, 1, 1, 1, 1, "Warp to Summit?", 0},
      {"the second choice", 0, 1, 1, 0, 0, "Warp to Summit?", 0},
  };
  for (const auto& c : cases) {
    PlayedSounds sounds(game.soundTable);
    main.itemCounts[684] = static_cast<int16_t>(c.item);
    game.flags.words[406] = 0;
    Open(c.mode);
    QueueEvent();
    Screen()->selected = c.destination;
    Screen()->decided = c.destination;
    // The dialog is answered inside the call below, so the answer has to be ready before it.
    ScriptDialogAnswers(c.answer);
    EXPECT_EQ(DecideWarpDestination(&main, Screen(), c.destination), c.started) << c.what;
    StopDialogAnswers();
    EXPECT_STREQ(SystemDialogLastText, c.message) << c.what;
    ASSERT_FALSE(sounds.Ids().empty()) << c.what;
    EXPECT_EQ(sounds.Ids().front(), c.sound) << c.what;
    EXPECT_EQ(main.warpInfo != nullptr, c.started != 0) << c.what;
    EXPECT_EQ(game.flags.words[406], c.started != 0 ? 101u : 0u) << c.what;
    EXPECT_EQ(game.eventPending, c.started != 0 ? 0u : 1u) << c.what;
    if (c.started == 0) {
      // Whenever no warp starts, the decision is taken back so that the player can choose again.
      // The selection is dropped only by the second choice in the dialog; after the network
      // message it stays.
      EXPECT_EQ(Screen()->decided, -1) << c.what;
      EXPECT_EQ(Screen()->selected, c.answer == 0 ? -1 : c.destination) << c.what;
    }
    if (main.warpInfo != nullptr) {
      const WarpInfo& w = *main.warpInfo;
      EXPECT_STREQ(w.path, c.destination == 0 ? "map/ms01/ms01.arg" : "map/ms09/ms09.arg") << c.what;
      EXPECT_EQ(w.step, 0);
      EXPECT_EQ(w.stepTimer, 0.0f);
      if (c.destination == 1) {
        EXPECT_EQ(w.arrivalPos.x, 4.0f);
        EXPECT_EQ(w.arrivalPos.y, 5.0f);
        EXPECT_EQ(w.arrivalPos.z, 6.0f);
        EXPECT_EQ(w.arrivalPos.w, 0.0f);
      }
      // Freed within the loop, since the next case expects a null pointer if its warp is refused.
      MemFree(main.warpInfo);
      main.warpInfo = nullptr;
    }
    char name[kEventNameBytes];
    // Empties the queue, so that the one event of the next case is again the only one pending.
    while (game.TakeEvent(name, nullptr)) {
    }
    main.CloseMenuWindow();
  }
}

TEST_F(WarpDecisionTest, ThePortalPassesTheNetworkCheckAndWarpsByItsMapName) {
  SystemTexts("Another network", "Warp to %s?");
  std::strcpy(main.portal.mapName, "ms22");
  std::strcpy(main.portal.placeName, "Ruins");
  main.portal.position = Vec4{7.0f, 8.0f, 9.0f, 1.0f};
  // Mode 1 is a warp point, where Summit would be refused as another network, so reaching the
  // confirmation shows that the portal is exempt.
  Open(1);
  ScriptDialogAnswers(1);
  EXPECT_EQ(DecideWarpDestination(&main, Screen(), 45), 1);
  StopDialogAnswers();
  EXPECT_STREQ(SystemDialogLastText, "Warp to Ruins?");
  ASSERT_NE(main.warpInfo, nullptr);
  // The path is built from the map name alone, used once as the folder and once as the file.
  EXPECT_STREQ(main.warpInfo->path, "map/ms22/ms22.arg");
  EXPECT_EQ(main.warpInfo->arrivalPos.x, 7.0f);
  EXPECT_EQ(main.warpInfo->arrivalPos.z, 9.0f);
}

TEST_F(WarpDecisionTest, WithoutAPortalDestinationFortyFiveIsNone) {
  SystemTexts("Another network", "Warp to %s?");
  Open(0);
  // The last text outlives a dialog, so a known text is put there first; finding it unchanged
  // shows that no dialog ran.
  std::strcpy(SystemDialogLastText, "before");
  ScriptDialogAnswers(1);  // a dialog, were one asked, would confirm
  EXPECT_EQ(DecideWarpDestination(&main, Screen(), 45), 0);
  StopDialogAnswers();
  EXPECT_STREQ(SystemDialogLastText, "before") << "no confirmation asked";
  EXPECT_EQ(main.warpInfo, nullptr);
}

TEST_F(WarpDecisionTest, ConfirmationFormatFromDataIsUsedOnlyWithOneTextConversion) {
  // The name is the only argument passed, so the format must hold exactly one %s and no other
  // conversion; a number or a second text would read an argument that is not there. An escaped %%
  // does not count. A format that fails the check gives way to the bare name.
  const struct {
    const char* format;
    const char* message;
  } cases[] = {{"Go to %s?", "Go to Harbour?"}, {"%d %s", "Harbour"}, {"%s %s", "Harbour"}, {"100%% %s", "100% Harbour"},
               {"No name", "Harbour"}};
  for (const auto& c : cases) {
    SystemTexts("x", c.format);
    Open(1);
    // Declining starts no warp, so there is no warp info to free between the cases.
    ScriptDialogAnswers(0);
    DecideWarpDestination(&main, Screen(), 0);
    StopDialogAnswers();
    EXPECT_STREQ(SystemDialogLastText, c.message) << c.format;
    main.CloseMenuWindow();
  }
}

TEST_F(WarpDecisionTest, EnterOnASnappedDestinationWarpsAndTheSceneClosesTheScreen) {
  SystemTexts("Another network", "Warp to %s?");
  AddLeader();
  Open(7);
  MapScreenState* s = Screen();
  // The cursor's 16-pixel offset from a map position puts it exactly on Harbour.
  s->cursor[0] = s->warpPoints[0].mapX + 16.0f;
  s->cursor[1] = s->warpPoints[0].mapY + 16.0f;
  // This first frame only snaps and selects. The key is pressed for the second one, which then has
  // a selection to decide on.
  Frame();
  ASSERT_EQ(Screen(), s);
  EXPECT_EQ(s->selected, 0) << "the cursor snaps to the point";
  uint8_t enter = 0;
  uint8_t kind = 0;
  uint32_t code = 0;
  // Looks through the three slots of the action for a binding of kind 1, whose code is the key to
  // hold, so the test follows the bindings in force.
  for (int32_t slot = 0; slot < 3 && enter == 0; ++slot)
    if (GetKeyBinding("Enter", slot, &kind, &code, 0) && kind == 1) enter = static_cast<uint8_t>(code);
  ASSERT_NE(enter, 0);
  ScriptDialogAnswers(1);
  Hold(enter, true);
  Frame();
  Hold(enter, false);
  StopDialogAnswers();
  EXPECT_STREQ(SystemDialogLastText, "Warp to Harbour?");
  ASSERT_NE(main.warpInfo, nullptr);
  EXPECT_STREQ(main.warpInfo->path, "map/ms01/ms01.arg");
  EXPECT_EQ(main.window, nullptr) << "closed through the scene";
  EXPECT_EQ(main.windowKind, 0);
}

using MapMenuWindowTest = MenuLayoutTest;

TEST_F(MapMenuWindowTest, TheScreensWindowIsMadeShownAndClosedWithIt) {
  MenuLayoutWriter w;
  w.Menu("MAPMENU").End();
  const std::vector<uint8_t> bytes = w.Image().Bytes();
  // Written for both languages, so the layout is found whichever one is current. The load below
  // names the csv, and the compiled table beside it is what gets read.
  dir_.Write("lang/ja/text/menudef.tbb", bytes);
  dir_.Write("lang/en/text/menudef.tbb", bytes);
  ASSERT_TRUE(game.menuLayout.Load(GetPathRing().MakeLangPath("text/menudef.csv"), game.global, tex.get()));
  OpenWarpMenu(&main, 1);
  auto* screen = static_cast<MapScreenState*>(main.window);
  ASSERT_NE(screen, nullptr);
  CKrQuiWindowBase* window = screen->menuWindow;
  ASSERT_NE(window, nullptr);
  EXPECT_NE(window->IsVisible(), 0);
  EXPECT_EQ(window->deleteMark, 0);
  main.CloseMenuWindow();
  // Closing marks the window for deletion and leaves its memory in place for now, which is why the
  // pointer can still be read here.
  EXPECT_NE(window->deleteMark, 0) << "closed with the screen";
  game.menuLayout.Release();
}

// The map screen's window from its layout.
class MapMenuLayoutTest : public MenuLayoutTest {
protected:
  void SetUp() override {
    MenuLayoutTest::SetUp();
    // The classes are registered before a screen is opened, so that the layout's windows can be
    // made as the types the tests reach through the screen.
    RegisterWindowClasses();
    RegisterMapMenuClasses();
    const std::vector<uint8_t> bytes = MapMenuLayout(300).Image().Bytes();
    dir_.Write("lang/ja/text/menudef.tbb", bytes);
    dir_.Write("lang/en/text/menudef.tbb", bytes);
    ASSERT_TRUE(game.menuLayout.Load(GetPathRing().MakeLangPath("text/menudef.csv"), game.global, tex.get()));
    for (MapMarker& m : main.mapMarkers) m = MapMarker{};
  }
  void TearDown() override {
    // The screen's window comes from the layout, so it is closed before the layout is released.
    if (main.windowKind == kWindowKindMapScreen) main.CloseMenuWindow();
    for (MapMarker& m : main.mapMarkers) m = MapMarker{};
    game.menuLayout.Release();
    MenuLayoutTest::TearDown();
  }
  MapScreenState* OpenScreen(int32_t mode) {
    OpenWarpMenu(&main, mode);
    return main.windowKind == kWindowKindMapScreen ? static_cast<MapScreenState*>(main.window) : nullptr;
  }
};

TEST_F(MapMenuLayoutTest, OpeningSetsTheTabsByTheWarpSourceThePlaceNameAndTheMapHelp) {
  std::strcpy(main.placeName, "Harbour");
  // Tab 153 is the map and 154 the warp list. Greyed and gone both switch the warp tab off, and
  // only keepDisabled tells them apart: it is 1 where word 527 forbids warping, even with the item
  // in hand.
  const struct {
    const char* what;
    int32_t mode;
    uint32_t noWarp;
    int16_t item;
    int32_t tab, mapTabOn, warpTabOn, keepDisabled, source;
  } cases[] = {
      {"at a warp point", 1, 0, 0, 154, 0, 1, 0, 1},
      {"warping forbidden here: the warp tab greyed", 0, 1, 1, 153, 1, 0, 1, 0},
      {"without the warp item: the warp tab gone", 0, 0, 0, 153, 1, 0, 0, 0},
      {"with the warp item", 0, 0, 1, 153, 1, 1, 0, 2},
  };
  for (const auto& c : cases) {
    game.flags.words[527] = c.noWarp;
    main.itemCounts[684] = c.item;
    MapScreenState* s = OpenScreen(c.mode);
    ASSERT_NE(s, nullptr) << c.what;
    CKrQuiMapMenu* menu = s->window;
    ASSERT_NE(menu, nullptr) << c.what;
    ASSERT_NE(menu->tab, nullptr);
    ASSERT_NE(menu->matWnd, nullptr);
    ASSERT_NE(menu->matWnd->matList, nullptr);
    ASSERT_NE(menu->setObjPtBtn, nullptr);
    // The height that SetUp gave to MapMenuLayout, read back to show that the layout's values
    // reach the panel.
    EXPECT_EQ(menu->matWnd->frameHeight, 300);
    EXPECT_EQ(menu->GetMapTab(), c.tab) << c.what;
    EXPECT_EQ(menu->tab->tabEnabled[0], c.mapTabOn) << c.what;
    EXPECT_EQ(menu->tab->tabEnabled[1], c.warpTabOn) << c.what;
    EXPECT_EQ(menu->tab->keepDisabledTabs, c.keepDisabled) << c.what;
    EXPECT_EQ(s->warpSource, c.source) << c.what;
    EXPECT_STREQ(menu->nowPosName->params.text, "Harbour");
    EXPECT_EQ(menu->matWnd->IsVisible(), 0) << c.what;
    EXPECT_NE(menu->setObjPtBtn->setBtn->IsVisible(), 0) << "the set button";
    EXPECT_EQ(menu->setObjPtBtn->releaseBtn->IsVisible(), 0);
    EXPECT_NE(menu->layerHelp->IsVisible(), 0) << c.what;
    EXPECT_EQ(menu->warpHelp->IsVisible(), 0) << c.what;
    main.CloseMenuWindow();
  }
  game.flags.words[527] = 0;
  main.itemCounts[684] = 0;
}

TEST_F(MapMenuLayoutTest, TheSelectedMarkerFillsThePanelByItsKind) {
  // For a story place, a quest and kind 12 the marker's param becomes the first id as it is. For
  // an item point it is a set of bits: with bit 25 set the second id is 0, and an item not known
  // gives -1.
  const struct {
    const char* what;
    int16_t kind;
    uint32_t param;
    int32_t mode, first, second;
    bool shown;  // a place without a name shows only with rows
  } cases[] = {
      {"treasure", 1, 0, 2, 0, 0, false},
      {"a story place", 4, 6, 5, 6, 0, true},
      {"kind 10", 10, 0, 3, 0, 0, false},
      {"a quest", 11, 9, 4, 9, 0, true},
      {"kind 12", 12, 3, 6, 3, 0, false},
      {"an item point, its second item known", 5, 1u << 25, 1, -1, 0, true},
      {"an item point, nothing known", 7, 0, 1, -1, -1, true},
  };
  for (const auto& c : cases) {
    MapMarker& m = main.mapMarkers[8];
    m = MapMarker{};
    m.kind = c.kind;
    m.extra = c.param;
    m.x = m.y = 100;
    MapScreenState* s = OpenScreen(0);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->window, nullptr);
    // Under the cursor, so that the cursor's snap keeps it.
    m.x = static_cast<int32_t>(s->cursor[0]) - 16;
    m.y = static_cast<int32_t>(s->cursor[1]) - 16;
    s->snapped = 8;
    MapScreenCalc(s, &main);
    ASSERT_EQ(s->selected, 8) << c.what;
    const CKrQuiMapMatList& list = *s->window->matWnd->matList;
    EXPECT_EQ(list.displayMode, c.mode) << c.what;
    EXPECT_EQ(list.firstId, c.first) << c.what;
    EXPECT_EQ(list.secondId, c.second) << c.what;
    EXPECT_EQ(list.markerGroup, nullptr) << c.what;
    EXPECT_STREQ(s->window->matWnd->posName->params.text, "") << c.what;
    EXPECT_EQ(s->window->matWnd->IsVisible() != 0, c.shown) << c.what;
    m.x += 300;  // out of the cursor's reach
    // The old snap is cleared along with the move, so that only the marker's distance decides the
    // selection.
    s->snapped = -1;
    MapScreenCalc(s, &main);
    ASSERT_EQ(s->selected, -1) << c.what;
    EXPECT_EQ(s->window->matWnd->IsVisible(), 0) << "nothing selected: " << c.what;
    main.CloseMenuWindow();
  }
}

TEST_F(MapMenuLayoutTest, TheZoomAxisScrollsAShownListThatScrollsInsteadOfZooming) {
  uint8_t zoomKey = 0;
  for (int32_t slot = 0; slot < 3 && zoomKey == 0; ++slot) {
    uint8_t kind = 0;
    uint32_t code = 0;
    if (GetKeyBinding("ZoomIn", slot, &kind, &code, 0) && kind == 1) zoomKey = static_cast<uint8_t>(code);
  }
  ASSERT_NE(zoomKey, 0);
  for (const bool scrolls : {false, true}) {
    MapScreenState* s = OpenScreen(0);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->window, nullptr);
    s->zoom = 1.0f;
    CKrQuiMapMatWnd& panel = *s->window->matWnd;
    s->window->SetMapMatInfo("Town", nullptr);
    panel.Show(1, 1, 1);
    // Lowering the clip edge is the only difference between the two passes, and it is what makes
    // the list scroll.
    if (scrolls) panel.matList->params.clipBottom = 100.0f;
    SetKey(zoomKey, true);
    // Input is sampled by polling, so the key counts as held only after this. The second poll lets
    // it go again before the next pass.
    PollInput();
    MapScreenCalc(s, &main);
    SetKey(zoomKey, false);
    PollInput();
    // The axis is 0.8 while "ZoomIn" is held.
    EXPECT_FLOAT_EQ(s->zoom, scrolls ? 1.0f : 1.04f) << scrolls;
    EXPECT_FLOAT_EQ(panel.matList->scrollSpeed, scrolls ? 11.2f : 0.0f) << "0.8 * 20 * 0.7";
    main.CloseMenuWindow();
  }
}

}  // namespace
