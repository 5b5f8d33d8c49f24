// The memory gallery and its ranking mode on the game scene through the
// menu harness, with the leaderboards on the headless achievements backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actor/game_state.h"
#include "core/math/matrix.h"
#include "core/table/text_db.h"
#include "graphics/device/graphic_system.h"
#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "menu/diary_tables.h"
#include "menu/memory_battle.h"
#include "menu/memory_menu.h"
#include "render/sprite_math.h"
#include "platform/achievements/achievements.h"
#include "shell/display.h"
#include "game/maps/engine_message.h"
#include "game/records/leaderboards.h"
#include "game/records/records.h"
#include "tests/actor/party_kinds.h"
#include "tests/menu/camp_fixture.h"
#include "tests/support/achievements_fixture.h"
#include "tests/support/frame_scratch.h"
#include "tests/support/table_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_lang_path.h"
#include "ui/diary_list.h"
#include "ui/menu_layout.h"
#include "ui/menu_widgets.h"
#include "ui/window_pool.h"

namespace achievements = platform::achievements;

namespace {

constexpr int32_t kMemories = 3;  // unlocked by flags 1301.. ; entries 0..2
// This is an index into the whole entry table, not into the boss list: row 0 of the boss list
// carries id 3, and MemoryLastEntry is 3 after a run against the first boss.
constexpr int32_t kFirstBoss = 3;  // entries 3 and 4 are boss fights

// MakeGallery makes one plain window for each of these names. Text and Shown use the result of
// FindByName unchecked, so a part that a test reads must be listed here or be built by MakeGallery
// itself.
const char* const kPartNames[] = {"MSG",       "DIFFIHELP",     "VIEWRANKHELP",   "NOWDIFF",     "TOPMENUNAME",
                                  "BOARDNAMELEFT", "BOARDNAMERIGHT", "HEADRANK",  "HEADNAME",    "HEADPARTY",
                                  "HEADTIME",  "VR_MSG",        "VR_LR",          "VR_TOGGLE",   "VR_DISPTYPE",
                                  "VR_DISPTOTAL"};

}  // namespace

// Builds a small gallery by hand and drives it by keys and ticks. SetUp writes the texts, points
// the diary table at entries_ and registers the menus; OpenGallery then builds the window through
// MakeGallery. Flags, the difficulty and memoryCells_ must be set before the opening that is to
// show them. The remembered tab and entry, the guest masks and the ranking notice outlive a
// window, so SetUp resets them and the tests that reopen the gallery rely on them.
class MemoryTest : public CampTest {
protected:
  void SetUp() override {
    CampTest::SetUp();
    main.MemoryLastTab = 0;
    main.MemoryLastEntry = 0;
    // Member 0 is a real member, so "no guest" is -1 here, while the masks use 0 for "none".
    MemoryGuestMember = -1;
    MemoryGuestMask = 0;
    MemoryGuestTrioMask = 0;
    ClearMemoryBattle();
    ClearRankingNotice();
    // The index is the text id, and ids that are not filled below stay empty strings. The size
    // must stay above the highest id used, 207.
    std::vector<std::string> texts(220);
    texts[8] = "Level %s";
    texts[18] = "Downloading";
    texts[19] = "No entries";
    texts[20] = "Failed";
    texts[47] = "Board";
    texts[49] = "Result";
    texts[51] = "%s rank %d on %s in %s";
    texts[205] = "Locked";
    texts[206] = "Watch %s?";
    texts[207] = "Fight %s?";
    // These pointers lead into the strings of texts, so texts must not change until the table has
    // been written.
    std::vector<const char*> raw;
    for (const std::string& t : texts) raw.push_back(t.c_str());
    // The file has to exist before LoadSystemText reads it from the same language directory.
    dir_.Write(lang_.Relative("text/strSystem.dbin"), MakeTextDbin(raw, true));
    LoadSystemText(lang_);

    // The number after the name is the flag that unlocks a memory, and the fourth field is the
    // caption that MSG shows for it. The last number puts an entry on the boss list; those entries
    // have flag 0 and need the cleared game instead.
    entries_ = {{"Dawn", 1301, "EV_DAWN", "The dawn", 0, 0, 0},
                {"Storm", 1302, "EV_STORM", "The storm", 1, 1, 0},
                {"Ruin", 1303, "EV_RUIN", "The ruin", 0, 0, 0},
                {"Golem", 0, "EV_GOLEM", "", 0, 0, 1},
                {"Wyrm", 0, "EV_WYRM", "", 0, 0, 1}};
    // The table is a bare pointer into entries_. Anything that makes the vector reallocate must
    // set pointer and count again, as the cross-fade test does after its resize.
    game.diary.memoryEntries = entries_.data();
    game.diary.memoryCount = static_cast<int32_t>(entries_.size());
    // The lambda runs when the menu is opened, not here, so a test can still change memoryCells_
    // or thumbTexture_ in its body before it opens the gallery.
    DefineMenu("MEMORYMENU", [this](float x, float y) { return MakeGallery(x, y); });
    for (const char* block : {"MEMORYLISTBTNMENU", "RANKINGLISTBTNMENU"}) {
      DefineMenu(block, [](float x, float y) -> CKrQuiWindowBase* {
        return MakeMenu<CKrQuiDiaryListBtn>(WindowBlock().At(x, y), {WindowBlock("DIARYLISTBTN")});
      });
    }
    // The ranking tests count on this value: difficulty 2 is the 2 in the board name R2_TYPE01,
    // and one step up asks for R3_TYPE01.
    SetDifficulty(2);
  }
  void TearDown() override {
    // The windows go first, while the entry table and the texts they were built from are still
    // there.
    WindowDestroyAll();
    // entries_ dies with the fixture, so the global table must not keep pointing at it.
    game.diary.memoryEntries = nullptr;
    game.diary.memoryCount = 0;
    main.MemoryLastTab = 0;
    main.MemoryLastEntry = 0;
    ClearMemoryBattle();
    ClearRankingNotice();
    FreeTextDbs();
    CampTest::TearDown();
  }

  // The kind goes into partValue and tells the lists apart: 6 for the memory and boss lists, 9 for
  // the ranking list.
  static CKrQuiWindowBase* List(const char* name, int32_t kind) {
    WindowBlock b(name);
    b.Size(260, 480).Hit(0, 0, 260, 480).Params().partValue = kind;
    auto* list = MakeWindow<CKrQuiDiaryListMenu>(b);
    list->focusEnabled = 1;
    return list;
  }

  // A panel of `cells` thumbnails, 200 units apart downwards.
  CKrQuiWindowBase* Panel(const char* name, int32_t cells) {
    auto* panel = MakeWindow<CKrQuiMemoryContents>(WindowBlock(name).At(300, 0).Size(600, 540));
    panel->AllocChildren(cells);
    for (int32_t i = 0; i < cells; ++i) {
      WindowBlock thumb("THUMB");
      // The source rectangle starts as one full cell of 168 by 168. The gallery overwrites it, so
      // a test that finds other values knows that they came from the menu.
      thumb.Size(168, 168).Params().texRight = 168.0f;
      thumb.Params().texBottom = 168.0f;
      auto* cell = MakeMenu(WindowBlock("CELL").At(0, 200.0f * static_cast<float>(i)), {thumb});
      cell->FindByName("THUMB", 0)->SetTexture(thumbTexture_);
      panel->SetChild(i, cell);
    }
    return panel;
  }

  // The parts are collected first because AllocChildren needs their number. BindParts comes last,
  // when the children it works on are all in place.
  CKrQuiWindowBase* MakeGallery(float x, float y) {
    auto* g = MakeWindow<CKrQuiMemoryMenu>(WindowBlock("MEMORYMENU").At(x, y));
    std::vector<CKrQuiWindowBase*> parts;
    // The part numbers are the tab ids that CurrentTab returns: 167 is the memory tab and 168 the
    // boss tab.
    parts.push_back(MakeMenu<CKrQuiTab>(WindowBlock("TAB"), {WindowBlock("T167").Size(80, 40).Part(167),
                                                            WindowBlock("T168").Size(80, 40).Part(168)}));
    parts.push_back(List("MEMORYLIST", 6));
    parts.push_back(List("BOSSLIST", 6));
    parts.push_back(List("RANKINGLIST", 9));
    parts.push_back(Panel("MCONTENTS", memoryCells_));
    parts.push_back(Panel("MCONTENTS2", 5));
    parts.push_back(MakeWindow<CKrQuiMemoryCollectRatio>(WindowBlock("MEMCP")));
    for (const char* name : kPartNames) parts.push_back(MakeWindow(WindowBlock(name)));
    parts.push_back(MakeWindow(WindowBlock("EXITBTN").At(900, 0).Size(60, 40).Hit(0, 0, 60, 40).Part(1, 1)));
    g->AllocChildren(static_cast<int32_t>(parts.size()));
    for (size_t i = 0; i < parts.size(); ++i) g->SetChild(static_cast<int32_t>(i), parts[i]);
    g->BindParts();
    return g;
  }

  // Returns null when the menu did not open, which the tests check before they use it. The logs
  // are cleared at the end, so later sound and dialog checks do not see what the opening itself
  // caused.
  CKrQuiMemoryMenu* OpenGallery() {
    auto* g = static_cast<CKrQuiMemoryMenu*>(Open("MEMORYMENU"));
    if (g != nullptr) Tick(6);
    ClearLogs();
    return g;
  }
  // The tests call this before they open the gallery. A failed ASSERT in a helper returns from the
  // helper alone, so the calling test would go on.
  void UnlockBossTab() {
    SealRecords();
    SetClearedGame();
    ASSERT_TRUE(HasClearedGame());
  }

  // The pointer belongs to the window, so it must not be kept after the window is destroyed.
  static const char* Text(CKrQuiWindowBase* g, const char* name) { return g->FindByName(name, 0)->params.text; }
  static bool Shown(CKrQuiWindowBase* g, const char* name) { return g->FindByName(name, 0)->visible != 0; }
  static CKrQuiTab* TabOf(CKrQuiMemoryMenu* g) { return g->tab; }
  // currentTab is a position in the row of tabs; tabIds turns it into the id, which stays
  // meaningful whatever the order of the tabs.
  static int32_t CurrentTab(CKrQuiMemoryMenu* g) { return g->tab->tabIds[g->tab->currentTab]; }

  // Moves the list's cursor down n rows by key.
  void Down(int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      PressAction("Down");
      Tick(2);
    }
  }
  // Waits until the boss list has faded in and takes input.
  void ToBossTab() {
    PressAction("PageR");
    Tick(7);
  }
  // If the row asks a question, the answer must have been queued with AnswerDialogs beforehand,
  // because the dialog is dealt with inside these two ticks.
  void Decide() {
    PressAction("Enter");
    Tick(2);
  }

  // One thumbnail for each of the three memories in entries_.
  int32_t memoryCells_ = 3;
  int32_t thumbTexture_ = 7;
  std::vector<MemoryEntry> entries_;
  TempDir dir_;
  // Members are initialised in the order of their declaration, so dir_ has to stay above lang_,
  // which takes its path.
  TestLangPath lang_{dir_.Path()};
};

// ---- list mode ----

TEST_F(MemoryTest, LockedMemoriesShowNoNameNoThumbnailAndTheLockedCaption) {
  CKrQuiMemoryMenu* g = OpenGallery();
  ASSERT_NE(g, nullptr);
  const CKrQuiDiaryListMenu* list = g->lists[0];
  ASSERT_EQ(list->entryCount, kMemories);
  for (int32_t i = 0; i < kMemories; ++i) {
    // A locked row keeps its place in the list but has the id -1, which is why it cannot be
    // decided further down.
    EXPECT_EQ(list->entries[i].id, -1) << i;
    const WindowParams& p = g->panels[0]->GetChild(i)->FindByName("THUMB", 0)->params;
    // These are the edges of an empty cell after the usual inset of half a unit: 0 + 0.5 on the
    // left and top, 0 - 0.5 on the right and bottom. An unlocked cell gets the same inset, such as
    // 168.5 to 335.5.
    EXPECT_EQ((std::vector<float>{p.texLeft, p.texTop, p.texRight, p.texBottom}),
              (std::vector<float>{0.5f, 0.5f, -0.5f, -0.5f}));
  }
  EXPECT_EQ(g->lists[1]->entryCount, 2);
  EXPECT_EQ(g->lists[1]->entries[0].id, kFirstBoss);
  EXPECT_STREQ(Text(g, "MSG"), "Locked");
  EXPECT_EQ(g->ratio->value, 0);
  EXPECT_EQ(CurrentTab(g), 167) << "the boss tab is locked before the game is cleared";

  PressAction("PageR");
  Tick(2);
  EXPECT_EQ(CurrentTab(g), 167);
  Decide();
  EXPECT_TRUE(Dialogs().empty()) << "a locked row cannot be decided";
}

// The share is taken of 36 fixed flags, although the table here has three memories, and it is cut
// down to a whole percent: 1 of 36 is 2.8 and gives 2, 35 of 36 is 97.2 and gives 97. Full marks
// therefore need all 36.
TEST_F(MemoryTest, TheRatioIsTheShareOfThe36ThumbnailFlags) {
  struct Case {
    int32_t set;
    int32_t percent;
  };
  for (const Case c : {Case{0, 0}, Case{1, 2}, Case{18, 50}, Case{35, 97}, Case{36, 100}}) {
    // The flags above the count are cleared as well, so a case does not depend on the one before
    // it.
    for (int32_t i = 0; i < 36; ++i) SetFlag(static_cast<uint32_t>(1301 + i), i < c.set ? 1 : 0);
    CKrQuiMemoryMenu* g = OpenGallery();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->ratio->value, c.percent) << c.set;
    // Destroying the windows leaves the menu state in main as it was. It is reset by hand, so that
    // the next round opens the gallery as if no menu were up.
    WindowDestroyAll();
    main.windowKind = 0;
    main.window = nullptr;
    main.windowStackCount = 0;
  }
}

TEST_F(MemoryTest, UnlockedThumbnailsTakeTheirAtlasCellAndBossThumbnailsTheNextMenuTexture) {
  // Eight cells with three memories in the table: thumbnail 7 follows its flag 1308 and needs no
  // entry of its own.
  memoryCells_ = 8;
  SetFlag(1301 + 7, 1);
  // The layout's menu textures: the boss atlas did not get the slot after
  // the memory atlas.
  int32_t handles[] = {3, thumbTexture_, 12};
  // The boss thumbnails must take the handle that follows the memory atlas in this list. After 7
  // comes 12, so a menu that merely added one to the handle would show 8 and fail.
  game.menuLayout.textures = handles;
  game.menuLayout.textureCount = 3;
  UnlockBossTab();
  CKrQuiMemoryMenu* g = OpenGallery();
  ASSERT_NE(g, nullptr);
  // The atlas has six cells to a row, so 7 is 1 * 6 + 1. With cells of 168, column 1 runs from 168
  // to 336, and the inset of half a unit makes that 168.5 to 335.5; row 1 gives the same numbers.
  const WindowParams& p = g->panels[0]->GetChild(7)->FindByName("THUMB", 0)->params;
  // Cell 7: column 1, row 1.
  EXPECT_EQ((std::vector<float>{p.texLeft, p.texTop, p.texRight, p.texBottom}),
            (std::vector<float>{168.5f, 168.5f, 335.5f, 335.5f}));
  const CKrQuiWindowBase* boss = g->panels[1]->GetChild(1)->FindByName("THUMB", 0);
  EXPECT_EQ(boss->GetTexture(), 12);
  EXPECT_EQ((std::vector<float>{boss->params.texLeft, boss->params.texRight}), (std::vector<float>{168.5f, 335.5f}));
  EXPECT_EQ(g->panels[0]->GetChild(0)->FindByName("THUMB", 0)->GetTexture(), thumbTexture_);
  // handles is a local array, so the layout must let go of it before the test returns.
  game.menuLayout.textures = nullptr;
  game.menuLayout.textureCount = 0;
}

TEST_F(MemoryTest, DifficultyKeysWrapOnTheBossTabAndLeavingRestoresTheCampsDifficulty) {
  UnlockBossTab();
  CKrQuiCampMenu* camp = OpenCamp();
  ASSERT_NE(camp, nullptr);
  // The value is changed while the camp is open, since entering the gallery from the camp is what
  // stores the difficulty to go back to.
  SetDifficulty(4);
  camp->OnMemoryBtn(3);
  Tick(8);
  auto* g = dynamic_cast<CKrQuiMemoryMenu*>(Current());
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(GetSavedDifficulty(), 4);
  PressAction("Information2");
  Tick(2);
  EXPECT_EQ(main.GetDifficulty(), 4) << "only on the boss tab";

  PressAction("PageR");
  Tick(2);
  ASSERT_EQ(CurrentTab(g), 168);
  EXPECT_TRUE(Shown(g, "NOWDIFF"));
  ClearLogs();
  PressAction("Information2");
  Tick(2);
  // The difficulty runs from 1 to 4, so a step up from the top starts again at the bottom.
  EXPECT_EQ(main.GetDifficulty(), 1) << "4 wraps to 1";
  EXPECT_EQ(SoundIds(), std::vector<int32_t>{0});
  EXPECT_EQ(std::string(Text(g, "NOWDIFF")), std::string("Level ") + main.GetDifficultyName());

  PressAction("Back");
  Tick(2);
  // The gallery left the difficulty at 1, so a 4 here can only come from the stored value.
  EXPECT_EQ(main.GetDifficulty(), 4) << "the difficulty stored by the camp";
  auto* back = dynamic_cast<CKrQuiCampMenu*>(Current());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->focus, back->FindByName("MEMORYBTN", 0)) << "the camp focuses the gallery's button";
}

TEST_F(MemoryTest, ShoulderAndTriggerButtonsStepTheDifficultyOnTheBossTab) {
  // An XInput pad at user 0 with the console buttons of that kind.
  Devices().pads[0].connected = true;
  Device().kind = kXInputPad;
  Device().xinputUser = 0;
  SetDefaultPadAliases(1);
  // The buttons bound to no action: a page action would switch the tab first.
  ClearPadBindings(0);
  namespace pin = platform::input;
  // Holds the button for one tick and releases everything for another, so that the next call
  // counts as a new press even for the same button. The triggers are analogue and are pulled fully
  // to 255.
  const auto press = [this](int32_t button) {
    pin::PadState& pad = Devices().pads[0].state;
    switch (button) {
      case 52: pad.buttons = pin::kPadLeftShoulder; break;
      case 53: pad.left_trigger = 255; break;
      case 54: pad.buttons = pin::kPadRightShoulder; break;
      case 55: pad.right_trigger = 255; break;
      default: break;
    }
    Tick(1);
    pad = pin::PadState{};
    Tick(1);
  };
  UnlockBossTab();
  CKrQuiMemoryMenu* g = OpenGallery();
  ASSERT_NE(g, nullptr);
  struct Case {
    int32_t button, from, to;
  };
  // Buttons 54 and 55, on the right, step up and 52 and 53, on the left, step down. Both
  // directions are tried with a plain step and over the end of the range, 4 to 1 and 1 to 4. The
  // same cases run on both tabs; on the memory tab none of them may change anything.
  for (const Case c : {Case{55, 4, 1}, Case{55, 2, 3}, Case{54, 4, 1}, Case{53, 1, 4}, Case{53, 3, 2},
                       Case{52, 1, 4}, Case{52, 2, 1}}) {
    SetDifficulty(c.from);
    press(c.button);
    EXPECT_EQ(main.GetDifficulty(), c.from) << "only on the boss tab: " << c.button;
  }
  ToBossTab();
  ASSERT_TRUE(g->IsBossTab());
  for (const Case c : {Case{55, 4, 1}, Case{55, 2, 3}, Case{54, 4, 1}, Case{53, 1, 4}, Case{53, 3, 2},
                       Case{52, 1, 4}, Case{52, 2, 1}}) {
    SetDifficulty(c.from);
    // Cleared for each case, so the sound check below means exactly one sound for one press.
    ClearLogs();
    press(c.button);
    EXPECT_EQ(main.GetDifficulty(), c.to) << c.button << " from " << c.from;
    EXPECT_EQ(SoundIds(), std::vector<int32_t>{0}) << c.button;
    EXPECT_EQ(std::string(Text(g, "NOWDIFF")), std::string("Level ") + main.GetDifficultyName()) << c.button;
  }
}

TEST_F(MemoryTest, ReopeningReturnsToTheLastTabAndEntryWithTheBlendFinished) {
  SetFlag(1301, 1);
  SetFlag(1302, 1);
  SetFlag(1303, 1);
  UnlockBossTab();
  // Entry 0 is a valid place to return to, so "nothing remembered" has to be -1. It decides
  // between a blend that starts at 0 and one that is already at its end of 3000.
  main.MemoryLastEntry = -1;
  auto* g = static_cast<CKrQuiMemoryMenu*>(Open("MEMORYMENU"));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->blendTime, 0.0f) << "no remembered entry: the blend is shown";
  Tick(6);
  Down(2);
  EXPECT_EQ(main.MemoryLastEntry, 2);
  EXPECT_STREQ(Text(g, "MSG"), "The ruin");
  PressAction("PageR");
  Tick(2);
  EXPECT_LT(g->blendTime, 3000.0f) << "switching tabs does not finish the blend";
  PressAction("PageL");
  Tick(2);
  // Puts the cursor on a row of the memory tab once more, so that tab and row 2 are the place left
  // behind when the window is destroyed.
  Down(2);
  WindowDestroyAll();
  main.windowKind = 0;
  main.window = nullptr;

  g = static_cast<CKrQuiMemoryMenu*>(Open("MEMORYMENU"));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->blendTime, 3000.0f);
  Tick(6);
  EXPECT_EQ(g->lists[0]->GetCursorIndex(), 2);
  WindowDestroyAll();
  main.windowKind = 0;
  main.window = nullptr;

  // The row is gone: the first row.
  game.diary.memoryCount = 2;
  // With two entries the valid indexes are 0 and 1, so the remembered index 2 is now one past the
  // end.
  g = OpenGallery();
  ASSERT_NE(g, nullptr);
  // For the first entry cursorRow and topIndex add up to 2, hence the subtraction.
  EXPECT_EQ(g->lists[0]->cursorRow + g->lists[0]->topIndex - 2, 0);
}

TEST_F(MemoryTest, AFarThumbnailCrossFadesWhileThePanelScrolls) {
  memoryCells_ = 36;
  for (int32_t i = 0; i < 36; ++i) SetFlag(static_cast<uint32_t>(1301 + i), 1);
  // The first five entries stay as they are, so 3 and 4 are still bosses and the 31 added ones are
  // memories. The resize can move the storage, which is why the pointer is set again below.
  entries_.resize(36, MemoryEntry{"More", 1336, "EV", "", 0, 0, 0});
  game.diary.memoryEntries = entries_.data();
  game.diary.memoryCount = 36;
  auto kernel = std::make_unique<GraphicSystem>();
  kernel->crossfade_texture = -1;
  game.kernel = kernel.get();
  CKrQuiMemoryMenu* g = OpenGallery();
  ASSERT_NE(g, nullptr);
  // Lets the scroll of the opening come to rest, so that the position taken next is a steady one
  // to compare with.
  Tick(60);
  EXPECT_LE(game.kernel->crossfade_remaining, 0.0f);
  const float settled = g->panels[0]->params.scrollY;
  g->lists[0]->SetCursor(20, 1);  // 4000 units further down
  Tick(1);
  EXPECT_EQ(game.kernel->crossfade_remaining, 20.0f);
  // The panel moves up to show lower cells, so scrolling further down makes scrollY smaller.
  EXPECT_LT(g->panels[0]->params.scrollY, settled);
  Tick(60);
  // Set to zero by hand: the last check can then see only a cross-fade started by the second move.
  game.kernel->crossfade_remaining = 0.0f;
  g->lists[0]->SetCursor(24, 1);  // 800 units further: no cross-fade
  Tick(1);
  EXPECT_EQ(game.kernel->crossfade_remaining, 0.0f);
  // The kernel is owned by this test and is freed when it returns, before TearDown runs, so the
  // global pointer is taken back here.
  game.kernel = nullptr;
}

TEST_F(MemoryTest, ABossRunSetsTheBattleItemsAndGuestsAndTheNextGalleryClearsTheFlag) {
  UnlockBossTab();
  // Two guests in the active slots.
  main.ActiveParty[2] = 2;
  main.MemberState[2] = kMemberGuest;
  main.ActiveParty[kGuestSlot] = 4;
  main.MemberState[4] = kMemberGuest;
  // Both counts start at 9, so that setting one to 3 and emptying the other show up as changes.
  main.itemCounts[670] = 9;
  main.itemCounts[725] = 9;
  SetRecordFlag(2, 1, 1);
  // The cleared-battle mask and the word before it, left by an earlier run.
  SetFlag(4974, 0x5);
  SetFlag(4973, 2);
  CKrQuiMemoryMenu* g = OpenGallery();
  ASSERT_NE(g, nullptr);
  ToBossTab();
  ASSERT_TRUE(g->IsBossTab());
  // Answer 1 is yes and 0 is no.
  AnswerDialogs({1});
  Decide();
  ASSERT_EQ(Dialogs().size(), 1u);
  EXPECT_EQ(Dialogs()[0].message, "Fight Golem?");
  EXPECT_EQ(IsMemoryBattle(), 1);
  // Word 521 marks a run that was started from the gallery. It is set when the question is
  // answered with yes and cleared when the gallery is next built.
  EXPECT_EQ(game.flags.words[521], 1u);
  EXPECT_EQ(main.itemCounts[670], 3);
  EXPECT_EQ(main.itemCounts[725], 0);
  EXPECT_EQ(main.itemCounts[732], 0);
  EXPECT_EQ(GetRecordFlags(2), 0u);
  EXPECT_EQ((std::vector<uint32_t>{game.flags.words[4973], game.flags.words[4974]}), (std::vector<uint32_t>{0u, 0u}));
  // MemoryGuestMember has room for one member and ends up with the last. The mask keeps one bit
  // per member, here 4 + 16 = 20, so both guests can be brought back.
  EXPECT_EQ(MemoryGuestMember, 4) << "the last one taken out";
  EXPECT_EQ(MemoryGuestMask, 1u << 2 | 1u << 4) << "every guest taken out is kept";
  EXPECT_FALSE(main.IsGuestInParty(2));
  EXPECT_FALSE(main.IsGuestInParty(4));
  EXPECT_EQ(g->closeRequest, 1);

  WindowDestroyAll();
  main.window = nullptr;
  main.windowKind = 0;
  g = OpenGallery();
  EXPECT_EQ(IsMemoryBattle(), 0);
  EXPECT_EQ(game.flags.words[521], 0u);
  EXPECT_EQ(MemoryGuestMask, 0u);
}

TEST_F(MemoryTest, BothGuestsTakenOutForABossRunRejoinAfterIt) {
  // The guests really leave and rejoin here, so the members concerned need their kinds loaded. The
  // macro ends the test at once if the helper fails.
  ASSERT_NO_FATAL_FAILURE(AddPartyKinds(game, kPcCount, {0, 1, 2, 4}));
  // A guest in a trio slot (as a loaded game may hold) and one in the guest
  // slot.
  main.ActiveParty[2] = 2;
  main.MemberState[2] = kMemberGuest;
  main.LoadPartyCharacter(-1, 0);
  ASSERT_EQ(main.JoinGuestMember(4), 1);
  ASSERT_TRUE(main.IsGuestInParty(2));
  ASSERT_TRUE(main.IsGuestInParty(4));
  UnlockBossTab();
  CKrQuiMemoryMenu* g = OpenGallery();
  ASSERT_NE(g, nullptr);
  ToBossTab();
  AnswerDialogs({1});
  Decide();
  ASSERT_EQ(g->closeRequest, 1);
  EXPECT_FALSE(main.IsGuestInParty(2));
  EXPECT_FALSE(main.IsGuestInParty(4));

  // The run ends: the gallery is built again.
  WindowDestroyAll();
  main.window = nullptr;
  main.windowKind = 0;
  ASSERT_NE(OpenGallery(), nullptr);
  EXPECT_TRUE(main.IsGuestInParty(2));
  EXPECT_TRUE(main.IsGuestInParty(4));
  EXPECT_EQ(main.ActiveParty[kGuestSlot], 4);
  EXPECT_EQ(main.ActiveParty[0], 0) << "the leader stays";
  // Both masks are used up by the return, which leaves a later gallery no guests to bring in
  // again.
  EXPECT_EQ((std::vector<uint32_t>{MemoryGuestMask, MemoryGuestTrioMask}), (std::vector<uint32_t>{0u, 0u}));
  game.status.Release();
}

TEST_F(MemoryTest, AnsweringNoStartsNothing) {
  // Only the second memory is unlocked, so the cursor has to move down one row to reach something
  // that can be decided.
  SetFlag(1302, 1);
  CKrQuiMemoryMenu* g = OpenGallery();
  ASSERT_NE(g, nullptr);
  Down(1);
  AnswerDialogs({0});
  Decide();
  ASSERT_EQ(Dialogs().size(), 1u);
  EXPECT_EQ(Dialogs()[0].message, "Watch Storm?");
  EXPECT_EQ(game.flags.words[521], 0u);
  EXPECT_EQ(g->closeRequest, 0);
}

TEST_F(MemoryTest, RestrictedModeTakesOnlyTheRequiredMemory) {
  SetFlag(1301, 1);
  SetFlag(1302, 1);
  UnlockBossTab();
  CKrQuiMemoryMenu* g = OpenGallery();
  ASSERT_NE(g, nullptr);
  // The required memory is named by its flag, so 1302 means the second row.
  g->SetScriptEntry(1302);
  EXPECT_EQ(CurrentTab(g), 167);
  EXPECT_EQ(g->FindByName("EXITBTN", 0)->enabled, 0);
  Tick(6);
  ClearLogs();
  // The cursor is on the first row. That memory is unlocked, but it is not the required one, so
  // the decision is refused with sound 6 and the gallery stays open.
  Decide();
  EXPECT_EQ(SoundIds(), std::vector<int32_t>{6});
  EXPECT_EQ(g->closeRequest, 0);
  PressAction("PageR");
  Tick(2);
  EXPECT_EQ(CurrentTab(g), 167) << "the boss tab is disabled";
  Down(1);
  ClearLogs();
  Decide();
  EXPECT_EQ(SoundIds(), std::vector<int32_t>{0});
  // The required memory is taken at once, without the question that a free visit asks.
  EXPECT_EQ(g->closeRequest, 1);
  EXPECT_TRUE(Dialogs().empty());
}

// ---- ranking mode ----

class RankingTest : public MemoryTest {
protected:
  void SetUp() override {
    MemoryTest::SetUp();
    // The ranking is entered from the boss tab, so every test of this fixture needs that tab open.
    UnlockBossTab();
  }

  // A board of n entries with times 100, 101, ...; the player holds rank own
  // (0 none).
  static void Board(const char* name, int32_t n, int32_t own) {
    // Rank i + 1 gets the user id 1000 + i, the time 100 + i and the party bits 1, 2, 4 in turn.
    // No rank is 0, so own = 0 leaves the player off the board.
    std::vector<achievements::HeadlessEntry> entries;
    for (int32_t i = 0; i < n; ++i) {
      const uint64_t user = i + 1 == own ? achievements::UserId() : 1000u + static_cast<uint64_t>(i);
      entries.push_back({user, 100 + i, 1 << (i % 3)});
    }
    achievements::SetHeadlessBoard(name, entries);
  }
  // The backend moves before the menu, so a result that arrives in a frame is seen by the menu in
  // the same round.
  void Frames(int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      HeadlessAchievements::Frame();
      Tick(1);
    }
  }
  // Expects the gallery to open on the memory tab, since it gets to the boss tab by one page key.
  // A test that calls it twice resets the remembered place in between.
  CKrQuiMemoryMenu* EnterRanking() {
    CKrQuiMemoryMenu* g = OpenGallery();
    if (g == nullptr) return nullptr;
    ToBossTab();
    PressAction("Information1");
    Tick(1);
    Frames(12);  // the download's four results, then the list fades in
    return g;
  }

  // As a member it is there before SetUp and the test body run, so a board can be filled before
  // the gallery asks for it.
  HeadlessAchievements service_;
};

TEST_F(RankingTest, PagesWrapAtBothEndsOfTheBoard) {
  Board("R2_TYPE01", 120, 0);
  CKrQuiMemoryMenu* g = EnterRanking();
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->mode, 1);
  EXPECT_STREQ(Text(g, "BOARDNAMELEFT"), "Board");
  EXPECT_STREQ(Text(g, "BOARDNAMERIGHT"), "Golem");
  struct Step {
    const char* key;
    int32_t firstRank;
  };
  EXPECT_EQ(CLeaderboards::GetFirstRank(), 1);
  EXPECT_STREQ(Text(g, "VR_DISPTOTAL"), "1 / 120");
  // A page holds 50 ranks. Going left from the first page shows the last full page, 120 - 50 + 1 =
  // 71. Going right adds 50 and returns to 1 once the sum passes 120, so both 71 and 101 lead back
  // to 1.
  for (const Step s : {Step{"PageL", 71}, Step{"PageR", 1}, Step{"PageR", 51}, Step{"PageR", 101},
                       Step{"PageR", 1}}) {
    PressAction(s.key);
    Tick(1);
    Frames(6);
    EXPECT_EQ(CLeaderboards::GetFirstRank(), s.firstRank) << s.key;
    EXPECT_EQ(g->rankingList->entryCount, CLeaderboards::GetEntryCount());
    EXPECT_TRUE(Shown(g, "RANKINGLIST"));
  }
}

TEST_F(RankingTest, ADifficultyChangeAsksForTheOtherBoardAtTheSamePage) {
  Board("R2_TYPE01", 120, 0);
  Board("R3_TYPE01", 120, 0);
  CKrQuiMemoryMenu* g = EnterRanking();
  ASSERT_NE(g, nullptr);
  PressAction("PageR");
  Tick(1);
  Frames(6);
  ASSERT_EQ(CLeaderboards::GetFirstRank(), 51);
  // Drops the calls made while entering and paging, so that a match below must come from the
  // change of difficulty.
  achievements::ClearHeadlessCalls();
  PressAction("Information2");
  Tick(1);
  Frames(6);
  EXPECT_EQ(main.GetDifficulty(), 3);
  EXPECT_EQ(CLeaderboards::GetFirstRank(), 51);
  bool asked = false;
  for (const std::string& call : achievements::HeadlessCalls()) asked |= call == "FindBoard R3_TYPE01";
  EXPECT_TRUE(asked);
}

TEST_F(RankingTest, AroundMeShowsTheGlobalRankOfTheFocusedRow) {
  Board("R2_TYPE01", 120, 60);
  CKrQuiMemoryMenu* g = EnterRanking();
  ASSERT_NE(g, nullptr);
  PressAction("Information1");
  Tick(1);
  Frames(6);
  // The view holds five ranks on either side of the player: 60 - 5 = 55 up to 65, which makes 11
  // rows.
  EXPECT_EQ(CLeaderboards::GetFirstRank(), 55);
  EXPECT_EQ(CLeaderboards::GetEntryCount(), 11);
}

TEST_F(RankingTest, MessagesOfTheDownloadStates) {
  struct Case {
    int32_t entries;
    bool fail;
    const char* message;
    bool listShown;
  };
  for (const Case c : {Case{0, false, "No entries", false}, Case{5, true, "Failed", false}}) {
    // The round before left the gallery on the boss tab, and EnterRanking has to start from the
    // memory tab again.
    main.MemoryLastTab = 0;
    main.MemoryLastEntry = 0;
    Board("R2_TYPE01", c.entries, 0);
    // The board of this case has five entries, so the message about the failure cannot be mixed up
    // with the one for an empty board.
    if (c.fail) achievements::FailHeadlessCall(1, achievements::CallFailure::kIoFailure);
    CKrQuiMemoryMenu* g = EnterRanking();
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(Text(g, "VR_MSG"), c.message);
    EXPECT_TRUE(Shown(g, "VR_MSG"));
    EXPECT_EQ(Shown(g, "RANKINGLIST"), c.listShown);
    EXPECT_FALSE(Shown(g, "HEADRANK"));
    WindowDestroyAll();
    main.window = nullptr;
    main.windowKind = 0;
  }
}

TEST_F(RankingTest, BackDuringTheDownloadCancelsItAndTheListIgnoresTwoTicks) {
  Board("R2_TYPE01", 120, 0);
  CKrQuiMemoryMenu* g = OpenGallery();
  ASSERT_NE(g, nullptr);
  ToBossTab();
  PressAction("Information1");
  Tick(1);
  ASSERT_EQ(g->mode, 1);
  // Tick alone moves the menu but not the backend, so no result arrives and the download stays
  // pending until Back is pressed.
  Tick(1);
  EXPECT_STREQ(Text(g, "VR_MSG"), "Downloading");
  ClearLogs();
  PressAction("Back");
  Tick(1);
  EXPECT_EQ(g->mode, 0);
  EXPECT_EQ(SoundIds(), std::vector<int32_t>{1});
  EXPECT_FLOAT_EQ(g->inputDelay, 2.0f);
  // Now the backend runs as well, which gives late results of the cancelled download the chance to
  // arrive. They must neither store rows nor bring the ranking back.
  Frames(6);
  EXPECT_EQ(g->mode, 0);
  EXPECT_EQ(CLeaderboards::GetEntryCount(), 0) << "the cancelled download stored nothing";
  EXPECT_TRUE(Shown(g, "BOSSLIST"));
  EXPECT_FALSE(Shown(g, "VR_MSG"));
}

TEST_F(RankingTest, ADecidedRowOpensTheOverlayOfItsUser) {
  Board("R2_TYPE01", 10, 0);
  CKrQuiMemoryMenu* g = EnterRanking();
  ASSERT_NE(g, nullptr);
  achievements::ClearHeadlessCalls();
  PressAction("Down");
  Tick(2);
  PressAction("Enter");
  Tick(2);
  // Row 0 belongs to user 1000, so one row down is user 1001. The whole log is compared, which
  // also rules out a second call.
  EXPECT_EQ(achievements::HeadlessCalls(), std::vector<std::string>{"ActivateGameOverlayToUser stats 1001"});
  EXPECT_EQ(g->mode, 1);
}

TEST_F(RankingTest, TheOwnEntryBlockShowsTheLargestTimeForNoScore) {
  // The lines start at 250 and are 32 apart.
  EXPECT_EQ((std::vector<float>{OwnRankingEntry::LineY(0), OwnRankingEntry::LineY(1), OwnRankingEntry::LineY(2),
                                OwnRankingEntry::LineY(3)}),
            (std::vector<float>{250.0f, 282.0f, 314.0f, 346.0f}));
  OwnRankingEntry own{};
  EXPECT_FALSE(own.Fill()) << "no board read yet";
  struct Case {
    int32_t score;
    const char* time;
  };
  // Scores count 30 to the second: 1830 / 30 is 61 seconds, shown as 1:01:00. A score of 0 means
  // that there is no time yet and shows the largest one instead of 0:00:00.
  for (const Case c : {Case{0, "999:59:99"}, Case{1830, "1:01:00"}}) {
    main.MemoryLastTab = 0;
    main.MemoryLastEntry = 0;
    // The player is put second, so the rank "2" shows that the own row was found and not simply
    // the first one.
    achievements::SetHeadlessBoard("R2_TYPE01", {{1000u, 0, 3}, {achievements::UserId(), c.score, 5}});
    CKrQuiMemoryMenu* g = EnterRanking();
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(own.Fill()) << c.score;
    EXPECT_STREQ(own.name, achievements::PersonaName());
    EXPECT_STREQ(own.rank, "2");
    EXPECT_EQ(own.party, 5u);
    EXPECT_STREQ(own.time, c.time);
    WindowDestroyAll();
    main.window = nullptr;
    main.windowKind = 0;
  }
}

TEST_F(MemoryTest, AfterARunTheGalleryFadesInAndThenReportsTheNewRank) {
  game.flags.words[521] = 1;
  game.flags.words[522] = 1;
  main.MemoryLastEntry = 1;  // "Storm" fades in
  SetRankingNoticeFlag(1);
  SetRankingNoticeRank(3);
  SetRankingNoticeScore(1830);
  auto* g = static_cast<CKrQuiMemoryMenu*>(Open("MEMORYMENU"));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(game.flags.words[521], 0u);
  EXPECT_EQ(game.flags.words[522], 0u);
  // The notice is taken over when the gallery is built, so it is reported once. The message itself
  // waits until the fade is done.
  EXPECT_EQ(GetRankingNoticeFlag(), 0);
  EXPECT_EQ(game.sceneFade.mode, 1);
  Tick(3);
  EXPECT_TRUE(Dialogs().empty()) << "not while the fade covers the screen";
  Tick(40);
  ASSERT_EQ(Dialogs().size(), 1u);
  // The time uses the same scale as the boards: 1830 at 30 to the second is 1:01:00.
  EXPECT_EQ(Dialogs()[0].message, std::string("Result rank 3 on ") + main.GetDifficultyName() + " in 1:01:00");
  EXPECT_EQ(g->resultPending, 0);
}

TEST_F(RankingTest, FromTheCampToABoardAndBackThenARunThatEndsInTheGalleryAgain) {
  Board("R2_TYPE01", 30, 4);
  CKrQuiCampMenu* camp = OpenCamp();
  ASSERT_NE(camp, nullptr);
  camp->focus = camp->FindByName("MEMORYBTN", 0);
  PressAction("Enter");
  Tick(8);
  auto* g = dynamic_cast<CKrQuiMemoryMenu*>(Current());
  ASSERT_NE(g, nullptr) << Dump();
  ToBossTab();
  PressAction("Information1");
  Tick(1);
  Frames(12);
  ASSERT_EQ(g->mode, 1);
  EXPECT_EQ(g->rankingList->entryCount, 30);
  EXPECT_EQ(g->battleNumber, 1);
  PressAction("Back");
  Tick(1);
  EXPECT_EQ(g->mode, 0);
  EXPECT_TRUE(Shown(g, "BOSSLIST"));
  // Back makes the list ignore input for a moment, so the next key has to wait for it.
  Tick(6);

  AnswerDialogs({1});
  Decide();
  ASSERT_EQ(Dialogs().size(), 1u);
  EXPECT_EQ(IsMemoryBattle(), 1);
  Tick(8);
  EXPECT_EQ(Current(), nullptr) << Dump();

  // The run ends: the leave word 300 reloads the kept game, whose map change
  // opens the gallery again.
  game.flags.words[405] = 300;
  game.GameRCalc(0);
  auto* again = dynamic_cast<CKrQuiMemoryMenu*>(static_cast<CKrQuiWindowBase*>(main.window));
  ASSERT_NE(again, nullptr) << Dump();
  EXPECT_EQ(IsMemoryBattle(), 0);
  EXPECT_EQ(game.flags.words[521], 0u);
  // Tab 1 is the boss tab, and the entry is the index in the whole table, so the gallery returns
  // to the boss that was just fought.
  EXPECT_EQ(main.MemoryLastTab, 1);
  EXPECT_EQ(main.MemoryLastEntry, kFirstBoss);
}

TEST_F(RankingTest, RankingRowsMarkThePlayersOwnEntry) {
  achievements::SetHeadlessFriendName(1000u, "Rival");
  achievements::SetHeadlessBoard("R2_TYPE01", {{1000u, 900, 3}, {achievements::UserId(), 1830, 5}});
  CKrQuiMemoryMenu* g = EnterRanking();
  ASSERT_NE(g, nullptr);
  struct Case {
    int32_t index;
    const char* rank;
    const char* name;
    uint32_t colour;
    uint32_t party;
    const char* time;
  };
  // Only the player's own row gets the special name colour. The time 900 is 30 seconds at 30 to
  // the second.
  for (const Case c : {Case{0, "1", "Rival", 0xFF000000u, 3u, "0:30:00"},
                       Case{1, "2", achievements::PersonaName(), 0xFFFF0048u, 5u, "1:01:00"}}) {
    RankingRowCell cell{};
    ASSERT_TRUE(cell.Fill(c.index)) << c.index;
    EXPECT_STREQ(cell.rank, c.rank);
    EXPECT_STREQ(cell.name, c.name);
    EXPECT_EQ(cell.nameColour, c.colour) << c.index;
    EXPECT_EQ(cell.party, c.party);
    EXPECT_STREQ(cell.time, c.time);
  }
  RankingRowCell beyond{};
  // The board has two rows, so 0 and 1 are the valid indexes; one past the end and a negative one
  // are both turned down.
  EXPECT_FALSE(beyond.Fill(2));
  EXPECT_FALSE(beyond.Fill(-1));
}

TEST_F(MemoryTest, TheSelectedThumbnailGlowsWithAPeriodOf40Ticks) {
  for (uint32_t f = 1301; f <= 1303; ++f) SetFlag(f, 1);
  CKrQuiMemoryMenu* g = OpenGallery();
  ASSERT_NE(g, nullptr);
  Down(1);
  const auto flash = [g](int32_t i) { return g->panels[0]->GetChild(i)->FindByName("THUMB", 0)->flash; };
  std::vector<float> glow;
  // Two full periods are recorded, so that every value of the first can be compared with the one
  // 40 ticks later.
  for (int32_t t = 0; t < 80; ++t) {
    Tick(1);
    glow.push_back(flash(1));
    EXPECT_EQ(flash(0), 0.0f);
    EXPECT_EQ(flash(2), 0.0f);
  }
  EXPECT_NEAR(*std::max_element(glow.begin(), glow.end()), 0.2f, 0.001f);
  EXPECT_NEAR(*std::min_element(glow.begin(), glow.end()), 0.0f, 0.001f);
  for (int32_t t = 0; t < 40; ++t) {
    EXPECT_NEAR(glow[t], glow[t + 40], 0.0001f) << t;
    // The glow swings evenly around 0.1: a value and the one 20 ticks later lie equally far on
    // either side of it and add up to 0.2.
    EXPECT_NEAR(glow[t] + glow[t + 20], 0.2f, 0.0001f) << "half a period on, the glow mirrors " << t;
  }
}

// Points of the backdrop model through the gallery's camera and lens: the
// target at the screen's centre, a step along X across it and a step along Z
// up it, each as far on the screen as the lens's aspect makes it.
TEST(MemoryBackdropTest, ModelPointsSpreadOverTheScreen) {
  Mat44 view;
  Mat44 projection;
  MemoryBackdropView(&view);
  MakePerspective(&projection, 0.001745f, 1.7647099f, 10.0f, 5000.0f);
  // Applies the view, checks the depth and then projects with the division by w, so the results
  // are screen positions with 0 at the centre. Depth grows with y, so the camera looks along +Y;
  // every point below has y = 4 and lies at 2077.92, between the near and far planes.
  const auto screen = [&](float x, float y, float z) {
    Vec4 seen;
    Vec4 out;
    Vec3Transform(seen, Vec4{x, y, z, 1.0f}, view);
    EXPECT_NEAR(seen.z, 2077.92f + y - 4.0f, 0.01f) << "depth along the view";
    return Vec3TransformCoord(out, seen, projection);
  };
  const Vec4 centre = screen(0.0f, 4.0f, 0.0f);
  EXPECT_NEAR(centre.x, 0.0f, 1e-5f);
  EXPECT_NEAR(centre.y, 0.0f, 1e-5f);
  const Vec4 across = screen(1.0f, 4.0f, 0.0f);
  const Vec4 up = screen(0.0f, 4.0f, 1.0f);
  // The sign across the screen is left open here, while the step along Z below must go up.
  EXPECT_GT(std::fabs(across.x), 0.1f);
  EXPECT_NEAR(across.y, 0.0f, 1e-5f);
  EXPECT_GT(up.y, 0.1f) << "+Z is up on the screen";
  EXPECT_NEAR(up.x, 0.0f, 1e-5f);
  // The same step covers less of the width than of the height, by the aspect of the lens, so
  // multiplying by it has to make the two equal.
  EXPECT_NEAR(std::fabs(across.x) * 1.7647099f, up.y, 1e-3f);
}

TEST_F(MemoryTest, TheBackdropGoesToTheDeferredReleaseWithTheWindow) {
  FrameScratchScope scratch(*game.global);
  ASSERT_TRUE(scratch.Made());
  CKrQuiMemoryMenu* g = OpenGallery();
  ASSERT_NE(g, nullptr);
  ASSERT_NE(g->backdrop, nullptr);
  PressAction("Back");  // no camp behind: the gallery only closes
  Tick(20);
  const ModelReleaseBlock* block = nullptr;
  // Kind 40 marks the release of a model, whose value is the address of its release block. If
  // there are several, the last one is kept.
  for (const Deferred& d : DeferredReleases()) {
    if (d.kind == 40) block = reinterpret_cast<const ModelReleaseBlock*>(d.value);
  }
  ASSERT_NE(block, nullptr) << Dump();
  EXPECT_EQ(block->releaseTextures, 1u);
  // The harness runs no engine messages: the queued release is run here.
  EngineMessageProc(kMsgReleaseModel, reinterpret_cast<uintptr_t>(block));
  game.global->AtodeFlush(1);
}

TEST_F(MemoryTest, TheExitButtonTakesATapAndBackToTheCamp) {
  // Taken before any window is opened. The last check compares with it to show that gallery, lists
  // and camp gave all their windows back.
  const uint32_t pooled = WindowPoolCount();
  CKrQuiMemoryMenu* g = OpenGallery();
  ASSERT_NE(g, nullptr);
  CKrQuiWindowBase* exit = g->FindByName("EXITBTN", 0);
  SetPointerMode(true);
  // A touch that has begun gives the button the focus but does not press it; that takes the
  // complete tap below.
  Touch(exit->TouchRegionId(), kGestureDrag, kGestureBegan, 0);
  Tick();
  EXPECT_EQ(g->closeRequest, 0) << "a touch that begins only marks it";
  EXPECT_NE(exit->focusCount, 0);
  ClearLogs();
  Tap(exit->TouchRegionId());
  Tick(2);
  EXPECT_NE(g->closeRequest, 0);
  EXPECT_EQ(SoundIds(), (std::vector<int32_t>{1}));
  EXPECT_EQ(CampFocusMemoryRequest, 0) << "the camp opened and took its focus request";
  EXPECT_NE(dynamic_cast<CKrQuiCampMenu*>(Current()), nullptr);
  // The gallery is gone with its lists, and the camp too once closed.
  main.CloseMenuWindow();
  // The windows are not all gone as soon as the camp is closed, so the harness ticks until the
  // pool is back to its old count.
  EXPECT_EQ(TickUntilPoolHolds(pooled), pooled) << Dump();
}
