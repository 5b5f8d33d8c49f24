// The mode commands: menus opened for scripts, the holds of the camp, the
// puzzle and the game over, and the time-attack end with its records.
#include <gtest/gtest.h>

#include <string>

#include "menu/camp_menu.h"
#include "script/event_words.h"
#include "script/script_file.h"
#include "game/records/leaderboards.h"
#include "game/records/records.h"
#include "ui/script_menu.h"
#include "tests/script/commands/command_call.h"
#include "tests/support/achievements_fixture.h"
#include "tests/support/env_var.h"
#include "tests/support/game_scene_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_params.h"

namespace {

// Calls the mode commands one at a time through a command table, without running a script thread,
// and checks both the answer and the state left in the game, the window and the records. An
// advance of 0 holds the script on the same statement, while goOn of 0 stops the thread for the
// frame. A command that works over several runs is called through RunIn with one StatementContext
// kept between the calls, and a single call goes through Run. Battles and times pass through the
// numbered flags, which the commands read and write alongside the record store.
class ModeCommandTest : public GameSceneTest {
protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    InitRecords();
    // This global lives outside the scene, so it is cleared on both sides of a test; a mode left
    // behind would satisfy the next test's check by itself.
    MenuOpenedByScript = 0;
  }
  void TearDown() override {
    // The window is closed while main and the scene are still alive, before the base class takes
    // them down.
    main.CloseMenuWindow();
    MenuOpenedByScript = 0;
    GameSceneTest::TearDown();
  }
  // No window reads as an empty name, so callers can compare strings without a null check.
  const char* OpenWindowName() const {
    return main.window != nullptr ? static_cast<CKrQuiWindowBase*>(main.window)->params.name : "";
  }
  uint32_t& Flag(uint32_t id) { return game.flags.words[id]; }
  // The events queued since the test began.
  std::vector<std::string> Events() const {
    // Reading starts at slot 0 and not at a read position, so the list keeps growing over a test
    // and earlier events still count.
    std::vector<std::string> names;
    for (uint32_t i = 0; i < game.eventWrite; ++i) names.emplace_back(game.eventNames[i]);
    return names;
  }
  // A timed battle just won at difficulty level 2 by members 0 and 3.
  void WonBattle(uint32_t battle, uint32_t time) {
    Flag(448) = battle;
    Flag(447) = time;
    // Members 0 and 3 give the party mask (1 << 0) | (1 << 3) = 0x9, the value a filed record is
    // checked against.
    main.ActiveParty[0] = 0;
    main.ActiveParty[1] = 3;
  }

  CommandTable commands{&InstallModeCommands};
  // The directory is declared before the variable because members are built in declaration order
  // and the variable takes its path. Destruction runs the other way, so the variable goes first.
  TempDir dir_;
  EnvVar dataHome_{"XDG_DATA_HOME", dir_.Path().c_str()};
  ScopedPlainMenus plainMenus_{game};
};

TEST_F(ModeCommandTest, GameOverStartsTheSequenceOnceAndHoldsUntilItHasFinished) {
  // States 0 and 1 are moved to 2, while 2, 3 and 6 hold unchanged. State 7 lets the script
  // advance and also stays as it is.
  struct Case {
    uint8_t state;
    int32_t advance;
    uint8_t after;
  } cases[] = {{0, 0, 2}, {1, 0, 2}, {2, 0, 2}, {3, 0, 3}, {6, 0, 6}, {7, 1, 7}};
  for (const Case& c : cases) {
    main.gameOverState = c.state;
    const CommandAnswer a = commands.Run(kEvGameOver, {});
    EXPECT_EQ(a.advance, c.advance) << int(c.state);
    EXPECT_EQ(main.gameOverState, c.after) << int(c.state) << ": a running sequence is not restarted";
  }
}

TEST_F(ModeCommandTest, PuzzleOpenHoldsUntilThePuzzleHasEnded) {
  StatementContext context{};
  EXPECT_EQ(commands.RunIn(context, kEvPuzzleOpen, {4}).advance, 0) << "the first run starts it and holds";
  // The flag is set by hand to stand for a puzzle in play. Three held runs followed by a release
  // on 0 show that the command watches the flag and does not count frames.
  game.puzzle.running = 1;
  for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(commands.RunIn(context, kEvPuzzleOpen, {4}).advance, 0);
  game.puzzle.running = 0;
  const CommandAnswer done = commands.RunIn(context, kEvPuzzleOpen, {4});
  EXPECT_EQ(done.advance, 1);
  EXPECT_EQ(done.goOn, 1u);
}

TEST_F(ModeCommandTest, CampMenuOpensByKindHoldsOnceAndReleasesOnItsNextRun) {
  // Kind 7 opens nothing, yet it holds once and releases like the others, so the hold depends on
  // the run and not on a window being there.
  struct Case {
    int32_t kind;
    const char* window;
    int32_t mode;
  } cases[] = {{1, "CAMPMENU", 1}, {2, "SYSTEMMENU", 2}, {7, "", 0}};
  for (const Case& c : cases) {
    main.CloseMenuWindow();
    // Cleared for each row, since the 2 left by an earlier menu would otherwise hide a missing
    // write and break the row that expects 0.
    main.windowKind = main.menuOpen = 0;
    StatementContext context{};
    EXPECT_EQ(commands.RunIn(context, kEvCampMenu, {c.kind}).advance, 0) << c.kind;
    EXPECT_STREQ(OpenWindowName(), c.window) << c.kind;
    EXPECT_EQ(MenuOpenedByScript, c.mode) << c.kind;
    EXPECT_EQ(main.menuOpen, c.mode != 0 ? 2 : 0) << c.kind;
    EXPECT_EQ(main.windowKind, c.mode != 0 ? 2 : 0) << c.kind;
    // The window is not closed between the runs, so the release does not wait for the player to
    // leave the menu.
    const CommandAnswer next = commands.RunIn(context, kEvCampMenu, {c.kind});
    EXPECT_EQ(next.advance, 1) << c.kind;
    EXPECT_EQ(MenuOpenedByScript, 0) << c.kind;
  }
}

TEST_F(ModeCommandTest, MenusOpenForScriptsWithTheirWords) {
  CommandAnswer a = commands.Run(kEvQuestBoard, {12});
  EXPECT_STREQ(OpenWindowName(), "BOARDMENU");
  EXPECT_EQ(main.QuestBoardNumber, 12);
  EXPECT_EQ(a.advance, 1);
  EXPECT_EQ(a.goOn, 0u) << "the board stops the thread for the frame";
  // The earlier window is left open, so each name that follows also shows the new menu taking its
  // place.
  a = commands.Run(kEvMemoryMenu, {3});
  EXPECT_STREQ(OpenWindowName(), "MEMORYMENU");
  EXPECT_EQ(MenuOpenedByScript, 1);
  EXPECT_EQ(a.goOn, 1u);
  a = commands.Run(kEvShopOpen, {5});
  EXPECT_STREQ(OpenWindowName(), "SHOPTOPMENU");
  EXPECT_EQ(main.windowKind, 2);
  EXPECT_EQ(main.menuOpen, 2);
}

TEST_F(ModeCommandTest, MiniGamesQueueAfterTheFrameAndTheTitleIsAskedFor) {
  commands.Run(kEvMiniGame, {14});
  bool queued = false;
  const CGLOBAL& g = *game.global;
  // The test does not rely on which slot the request lands in, so it searches the whole table for
  // kind 19 carrying the game number 14.
  for (int32_t slot = 0; slot < kAtodeSlots; ++slot)
    for (int32_t e = 0; e < kAtodeEntries; ++e)
      queued = queued || (g.atode_kinds[slot][e] == 19 && g.atode_values[slot][e] == 14);
  EXPECT_TRUE(queued);
  EXPECT_EQ(main.leaveMark, 0);
  EXPECT_EQ(commands.Run(kEvReturnTitle, {}).goOn, 1u);
  EXPECT_EQ(main.leaveMark, 1);
}

TEST_F(ModeCommandTest, TimeAttackMenusOpenWithDefaultsAndNoCancel) {
  commands.Run(kEvTimeAtkMenuAdd, {"Retry", 4});
  commands.Run(kEvTimeAtkMenuAdd, {"Quit", 9});
  commands.Run(kEvTimeAtkMenuOpen, {30});
  const ScriptMenu& menu = game.scriptMenu;
  // Both entries were added before the menu opened, and the count of 2 shows that opening keeps
  // them.
  EXPECT_EQ(menu.count, 2);
  EXPECT_EQ(menu.open, 1u);
  EXPECT_EQ(menu.resultVar, 30);
  EXPECT_EQ(menu.fadeFrames, 15);
  EXPECT_EQ(menu.cancelAllowed, 0u);
  ScriptMenuReset(&game.scriptMenu);
}

TEST_F(ModeCommandTest, TimeAttackStartAndEndSetTheBattleAndItsTimer) {
  // A stale time and a raised flag are planted first, so the zero after the start and the zero
  // after the end are real writes.
  Flag(447) = 900;
  Flag(13) = 1;
  commands.Run(kEvTimeAtkStart, {7});
  EXPECT_EQ(Flag(447), 0u);
  EXPECT_EQ(Flag(448), 7u);
  EXPECT_EQ(main.timerMode, 1);
  commands.Run(kEvTimeAtkEnd, {});
  EXPECT_EQ(Flag(13), 0u);
  EXPECT_EQ(main.timerMode, 0);
}

TEST_F(ModeCommandTest, ReturnMemoryMenuCountsDownOnlyFromAGalleryBattle) {
  commands.Run(kEvReturnMemoryMenu, {});
  EXPECT_EQ(Flag(405), 0u);
  // Flag 521 marks a gallery battle. Without it flag 405 stays 0; with it the countdown is set to
  // 300 and the thread stops for the frame.
  Flag(521) = 1;
  EXPECT_EQ(commands.Run(kEvReturnMemoryMenu, {}).goOn, 0u);
  EXPECT_EQ(Flag(405), 300u);
}

TEST_F(ModeCommandTest, EndTimeAtkFilesATimeThatBeatsTheBestAndABestOfZeroIsNone) {
  // The time must be strictly lower: 3999 beats 4000 but an equal 4000 does not. A best of 0
  // counts as no record, so 5000 is filed against it.
  struct Case {
    uint32_t best;
    uint32_t time;
    bool filed;
  } cases[] = {{0, 5000, true}, {4000, 3999, true}, {4000, 4000, false}, {4000, 4001, false}};
  const int32_t level = game.GetDifficulty();
  for (const Case& c : cases) {
    InitRecords();
    // The old record carries party 0x1, so the 0x9 read back later proves the party was replaced
    // along with the time.
    SetRecord(level, 6, c.best, 0x1);
    ASSERT_EQ(GetRecordTime(level, 6), c.best);
    Flag(4956) = Flag(4974) = Flag(4988) = 0;
    WonBattle(6, c.time);
    const CommandAnswer a = commands.Run(kEvEndTimeAtk, {});
    EXPECT_EQ(a.goOn, 0u);
    EXPECT_EQ(Flag(4988), 1u);
    EXPECT_EQ(GetRecordTime(level, 6), c.filed ? c.time : c.best) << c.best << " " << c.time;
    EXPECT_EQ(Flag(4956), c.filed ? c.time : 0u) << c.best << " " << c.time;
    // Battle n uses bit n - 1 here, so battle 6 gives 1 << 5 = 0x20, and its time goes to flag
    // 4950 + 6. The record's own flags use bit n instead, hence 1 << 6 below.
    EXPECT_EQ(Flag(4974), c.filed ? 0x20u : 0u) << c.best << " " << c.time;
    if (c.filed) {
      EXPECT_EQ(GetRecordParty(level, 6), 0x9u);
      EXPECT_EQ(GetRecordFlags(level) & (1u << 6), 1u << 6);
    }
  }
}

TEST_F(ModeCommandTest, ARushQueuesTheNextBattleUntilTheLastFilesTheRushEntry) {
  const int32_t level = game.GetDifficulty();
  // Flag 544 marks the rush and 545 holds its total time, which is filed as entry 21 after the
  // last battle.
  Flag(544) = 1;
  Flag(545) = 77777;
  ScriptFunc function{};
  function.blockDepth = 3;
  StatementContext context{};
  WonBattle(19, 1000);
  CommandAnswer a = commands.RunIn(context, kEvEndTimeAtk, {}, nullptr, &function);
  EXPECT_EQ(Events(), std::vector<std::string>{"memory:BTL_20"});
  EXPECT_EQ(a.goOn, 0u);
  // The function starts three blocks deep and must leave them all, or the script would carry open
  // blocks past the end of the battle.
  EXPECT_EQ(function.blockDepth, 0);
  EXPECT_EQ(GetRecordTime(level, 21), 0u);

  function.blockDepth = 2;
  WonBattle(20, 1200);
  a = commands.RunIn(context, kEvEndTimeAtk, {}, nullptr, &function);
  EXPECT_EQ(Events().size(), 1u) << "no event after the last battle";
  EXPECT_EQ(GetRecordTime(level, 20), 1200u);
  EXPECT_EQ(GetRecordTime(level, 21), 77777u);
  EXPECT_EQ(Flag(4971), 77777u);
  // The bits of entries 19, 20 and 21 add up because the flag is not cleared between the two
  // battles.
  EXPECT_EQ(Flag(4974), (1u << 18) | (1u << 19) | (1u << 20));
  EXPECT_EQ(function.blockDepth, 0);
}

// The battle number comes from a flag any script can set.
TEST_F(ModeCommandTest, EndTimeAtkFilesNothingForABattleOutsideOneToTwenty) {
  const int32_t level = game.GetDifficulty();
  // 21 is a valid record entry but not a valid battle, and 0xFFFFFFFF would be -1 if read as
  // signed.
  for (uint32_t battle : {0u, 21u, 40u, 0xFFFFFFFFu}) {
    Flag(4974) = 0;
    WonBattle(battle, 100);
    commands.Run(kEvEndTimeAtk, {});
    EXPECT_EQ(Flag(4974), 0u) << battle;
    EXPECT_EQ(Flag(4988), 1u) << battle;
  }
  for (int32_t entry = 1; entry <= 21; ++entry) EXPECT_EQ(GetRecordTime(level, entry), 0u) << entry;
  // The range starts at 4950, the place battle 0 would write to, so a missed lower bound would
  // show.
  for (uint32_t f = 4950; f <= 4971; ++f) EXPECT_EQ(Flag(f), 0u) << f;
}

TEST_F(ModeCommandTest, AGalleryBattleReturnsToTheGalleryAndUploadsTheBestOfItsBoard) {
  HeadlessAchievements service;
  const int32_t level = game.GetDifficulty();
  // The upload does not need a new best: 400 against 300 still looks up its board. In a rush,
  // battle 20 uses board 21, and battle 25 has none.
  struct Case {
    uint32_t rush, battle, best;
    const char* board;  // "" no upload
  } cases[] = {{0, 6, 0, "_TYPE06"}, {0, 6, 300, "_TYPE06"}, {1, 20, 0, "_TYPE21"}, {0, 25, 0, ""}};
  for (const Case& c : cases) {
    InitRecords();
    if (c.best != 0) SetRecord(level, static_cast<int32_t>(c.battle), c.best, 1);
    platform::achievements::ClearHeadlessCalls();
    Flag(405) = 0;
    Flag(521) = 1;
    Flag(544) = c.rush;
    Flag(545) = 5000;
    WonBattle(c.battle, 400);
    commands.Run(kEvEndTimeAtk, {});
    EXPECT_EQ(Flag(405), 300u) << c.battle;
    const std::string find = std::string("FindBoard R") + std::to_string(level) + c.board;
    const std::vector<std::string>& calls = platform::achievements::HeadlessCalls();
    if (c.board[0] == '\0')
      EXPECT_TRUE(calls.empty()) << c.battle;
    else
      EXPECT_EQ(calls, std::vector<std::string>{find}) << c.battle;
    // The lookup just started is dropped and its callbacks are run, so no upload from this row is
    // pending in the next.
    CLeaderboards::Cancel();
    platform::achievements::RunCallbacks();
  }
}

}  // namespace
