// Game over and the memory battle's quit menu: the start of the game over,
// the choice list by the retry point and the time attack, the choices'
// confirmations and reloads, a save that cannot be read, and the quit menu.
#include <gtest/gtest.h>

#include <vector>

#include "effect/scene_fade.h"
#include "field/system_dialog.h"
#include "game/scene/tick_services.h"
#include "input/key_binding.h"
#include "menu/memory_battle.h"
#include "tests/support/dialog_answer.h"
#include "tests/support/game_scene_fixture.h"
#include "ui/script_menu.h"

namespace {

// The tests call the step functions directly instead of running frames, so one Step is one tick of
// the game-over states.
class GameOverTest : public GameSceneTest {
protected:
  void TearDown() override {
    // Stopped here as well as in the test body, so a body that ends early cannot leave scripted
    // answers behind for the next test.
    StopDialogAnswers();
    GameSceneTest::TearDown();
  }

  std::vector<int32_t> ListValues() const {
    std::vector<int32_t> values;
    for (int32_t i = 0; i < game.scriptMenu.count; ++i) values.push_back(game.scriptMenu.choiceValue[i]);
    return values;
  }
  void Step() { GameOverStep(game, main); }
  // The list answers with the value, as the player's choice does.
  void Choose(uint32_t value) {
    // Flag 1 is the list's result variable, so a value there together with a closed list is what
    // the next step takes as a finished choice.
    game.flags.words[1] = value;
    game.scriptMenu.open = 0;
  }
  // From the "GameOver" command to the list taking a choice.
  void ShowList() {
    // State 2 opens the list and moves on to 3; fifteen further steps raise the fade to 15 and
    // reach 4. A failed ASSERT here leaves only this helper, and the calling test goes on.
    main.gameOverState = 2;
    Step();
    for (int i = 0; i < 15; ++i) Step();
    ASSERT_EQ(main.gameOverState, 4);
  }
  uint32_t& Flag(uint32_t id) { return game.flags.words[id]; }
};

TEST_F(GameOverTest, StartingStopsEventsClosesTheBigMapTurnsAFadeBackAndRunsTheEvent) {
  AddLeader();
  game.eventWrite = 5;
  game.eventRead = 3;
  game.eventPending = 2;
  game.flags.words[434] = 1;
  main.savedLookAt = Vec4{7.0f, 8.0f, 9.0f, 1.0f};
  // Two bits are set so that the test can tell clearing 0x8 from clearing the whole word: 0x1 has
  // to survive.
  main.holdBits = 0x8 | 0x1;
  main.gameSpeedRequest[0] = main.gameSpeedRequest[1] = 4;
  SceneFadeOut(&game.sceneFade, 1, 10);  // toward white: class 4
  ASSERT_EQ(SceneFadeBusy(&game.sceneFade), 4);
  EXPECT_EQ(game.StartGameOver(), 1);
  EXPECT_EQ(main.gameOverState, 1);
  EXPECT_EQ(main.holdBits, 0x1u);
  EXPECT_EQ(Flag(434), 0u);
  EXPECT_EQ(main.camera.lookAt.y, 8.0f);
  EXPECT_EQ(main.gameSpeedRequest[0], 0);
  EXPECT_EQ(main.gameSpeedRequest[1], 0);
  EXPECT_EQ(game.sceneFade.mode, 1) << "fading in again in white";
  // The ring held the two old events; the game-over event is the one left.
  EXPECT_EQ(game.eventPending, 1u);
  EXPECT_STREQ(game.eventNames[game.eventRead % 64], "system:gameover");
  bool bigMap = false;
  // The queue may hold other entries too, so the one with 45 is looked for at any position.
  for (const auto& q : Queued()) bigMap = bigMap || q.first == 45;
  EXPECT_TRUE(bigMap);
}

TEST_F(GameOverTest, TheListDependsOnTheRetryPointAndTheTimeAttack) {
  struct Case {
    uint32_t retryPoint, timeAttack;
    std::vector<int32_t> values;
    uint32_t first;
  };
  // Value 0 is listed only with a retry point, 1 only outside a time attack, and 2 in every case.
  // The cursor starts on 0 if there is a retry point, otherwise on 1.
  const Case cases[] = {
      {0, 0, {1, 2}, 1},
      {1, 0, {0, 1, 2}, 0},
      {0, 1, {2}, 0xFFFFFFFFu},  // 1 matches no choice: the menu makes it -1
      {1, 1, {0, 2}, 0},
  };
  for (const Case& c : cases) {
    Flag(438) = c.retryPoint;
    Flag(446) = c.timeAttack;
    // 9 is no choice of the list, so the value checked below must come from the opening with -1.
    Flag(1) = 9;
    game.OpenGameOverMenu(-1);
    EXPECT_EQ(ListValues(), c.values) << c.retryPoint << c.timeAttack;
    EXPECT_EQ(Flag(1), c.first);
    EXPECT_EQ(game.scriptMenu.open, 1u);
    EXPECT_EQ(game.scriptMenu.resultVar, 1);
    EXPECT_EQ(game.scriptMenu.menuY, 136);
    EXPECT_EQ(game.scriptMenu.fadeFrames, 7);
    EXPECT_EQ(game.scriptMenu.cancelAllowed, 0u);
    // Reopening keeps the cursor where it was.
    Flag(1) = 2;
    game.OpenGameOverMenu(2);
    EXPECT_EQ(Flag(1), 2u);
  }
}

TEST_F(GameOverTest, TheShowStateStartsOnLoadWithoutARetryPointAndFadesInOverFifteenTicks) {
  main.gameOverState = 2;
  // A leftover fade value shows that opening the list starts the count again from 0.
  main.gameOverFade = 9;
  Step();
  EXPECT_EQ(main.gameOverState, 3);
  EXPECT_EQ(main.gameOverChoice, 1);
  EXPECT_EQ(main.gameOverChoiceCopy, 1);
  EXPECT_EQ(main.gameOverFade, 0);
  // The fade gains one per step: after 14 steps it is still short of 15 and the state stays 3, and
  // the fifteenth step completes both.
  for (int tick = 1; tick < 15; ++tick) {
    Step();
    EXPECT_EQ(main.gameOverState, 3) << tick;
  }
  Step();
  EXPECT_EQ(main.gameOverFade, 15);
  EXPECT_EQ(main.gameOverState, 4);
  // The list stays up while it is busy; the dim rises to 30 meanwhile.
  for (int tick = 0; tick < 40; ++tick) Step();
  EXPECT_EQ(main.gameOverState, 4);
  EXPECT_EQ(main.gameOverDim, 30);
}

TEST_F(GameOverTest, ChoosingTheLastEntryAsksFirstAndADeclineReopensTheList) {
  struct Case {
    uint32_t timeAttack;
    int32_t answer;
    uint8_t state;       // after the choice and the fade
    uint32_t reload;     // flag 405
    uint8_t leaveMark;
  };
  const Case cases[] = {
      {1, 1, 7, 300, 0},  // restarts the time attack
      {0, 1, 5, 0, 1},    // leaves for the title
      {1, 0, 4, 0, 0},    // declined: the list again
  };
  for (const Case& c : cases) {
    Flag(446) = c.timeAttack;
    // Set again for every case: the restart has to clear flag 544, while leaving for the title
    // must not touch it.
    Flag(544) = 1;
    Flag(405) = 0;
    Flag(438) = 1;
    main.leaveMark = 0;
    game.thumbnailTexture = -1;
    ShowList();
    // The answer has to be in place before the step, because the dialog is asked and answered
    // within that one step. The text is emptied for the same reason: what it holds afterwards
    // comes from this case.
    ScriptDialogAnswers(c.answer);
    SystemDialogLastText[0] = '\0';
    Choose(2);
    Step();
    StopDialogAnswers();
    EXPECT_STRNE(SystemDialogLastText, "") << "the dialog asked";
    if (c.answer == 0) {
      EXPECT_EQ(main.gameOverState, 4);
      EXPECT_EQ(game.scriptMenu.open, 1u) << "the list reopened";
      EXPECT_EQ(Flag(1), 2u) << "with the cursor on the entry";
      continue;
    }
    EXPECT_EQ(main.gameOverState, 5);
    // The fade falls from 15 by one per step, and the step that reaches 0 also carries out the
    // choice.
    for (int i = 0; i < 15; ++i) Step();
    EXPECT_EQ(main.gameOverFade, 0);
    EXPECT_EQ(main.gameOverState, c.state) << c.timeAttack;
    EXPECT_EQ(Flag(405), c.reload);
    EXPECT_EQ(Flag(544), c.timeAttack != 0 ? 0u : 1u);
    EXPECT_EQ(main.leaveMark, c.leaveMark);
  }
}

TEST_F(GameOverTest, RetryReloadsTheSnapshotOnceTheFadeHasFallenAndWaitsHalfwayWhileSaving) {
  Flag(438) = 1;
  ShowList();
  Choose(0);
  Step();
  ASSERT_EQ(main.gameOverState, 5);
  Flag(403) = 1;
  // Eight steps would take the fade from 15 to 7; the remaining twelve show that it stays there as
  // long as flag 403 is set.
  for (int i = 0; i < 20; ++i) Step();
  EXPECT_EQ(main.gameOverFade, 7) << "held above 7 while a save is busy";
  EXPECT_EQ(main.gameOverState, 5);
  Flag(403) = 0;
  // From 7, six steps leave the fade at 1 with nothing reloaded yet; the seventh brings it to 0
  // and sets the request in flag 405.
  for (int i = 0; i < 6; ++i) Step();
  EXPECT_EQ(main.gameOverState, 5);
  Step();
  EXPECT_EQ(main.gameOverFade, 0);
  EXPECT_EQ(main.gameOverState, 7);
  EXPECT_EQ(Flag(405), 200u);
}

TEST_F(GameOverTest, ASaveThatCannotBeReadGoesBackToTheListThroughStateSix) {
  ShowList();
  game.EventStateBits = 0x30;
  Choose(1);
  Step();
  EXPECT_EQ(main.gameOverState, 5);
  EXPECT_EQ(game.EventStateBits, 0u);
  ASSERT_NE(game.loadBuffer, nullptr) << "the read has started";
  // The slot dialog closes without a save: the poll gives the buffer back.
  game.CountPlayTime(1);
  EXPECT_EQ(game.loadBuffer, nullptr);
  EXPECT_EQ(Flag(403), 0u);
  // With the buffer gone and flag 403 at 0 while the state is still 5, the step takes the read as
  // failed and opens the list again instead of fading on.
  Step();
  EXPECT_EQ(main.gameOverState, 6);
  EXPECT_EQ(game.scriptMenu.open, 1u);
  for (int i = 0; i < 15; ++i) Step();
  EXPECT_EQ(main.gameOverState, 4);
}

TEST_F(GameOverTest, BackInTheQuitMenuResumesPlayWithoutAFade) {
  main.quitMenuState = 1;
  main.holdBits = 0x8;
  // One step opens the list and goes from state 1 straight to 3, where the menu waits for the list
  // to close.
  QuitMenuStep(game, main);
  EXPECT_EQ(main.quitMenuState, 3);
  EXPECT_EQ(ListValues(), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(Flag(1), 0u);
  QuitMenuStep(game, main);
  EXPECT_EQ(main.quitMenuState, 3) << "the list is still open";
  // Back is not a separate way out: it closes the list with value 2, the same as picking the third
  // entry.
  InjectActionPress("Back", 0);
  QuitMenuStep(game, main);
  EXPECT_EQ(game.scriptMenu.open, 0u);
  EXPECT_EQ(Flag(1), 2u);
  EXPECT_EQ(main.quitMenuState, 4);
  // State 4 carries out the choice. For value 2 that means only dropping hold bit 0x8 and
  // returning to state 0.
  QuitMenuStep(game, main);
  EXPECT_EQ(main.quitMenuState, 0);
  EXPECT_EQ(main.holdBits, 0u);
  EXPECT_EQ(main.gameOverState, 0);
  EXPECT_EQ(SceneFadeBusy(&game.sceneFade), 0);
}

TEST_F(GameOverTest, TheQuitMenusReloadsFadeForThreeTicksFirst) {
  struct Case {
    uint32_t choice;
    uint32_t reload;
    uint32_t secondTimer;
  };
  // Choice 0 asks for reload 200 and leaves flag 544 alone; choice 1 asks for 300 and clears it,
  // as the restart from the game-over list does.
  const Case cases[] = {{0, 200, 1}, {1, 300, 0}};
  for (const Case& c : cases) {
    Flag(544) = 1;
    main.holdBits = 0x8;
    // The case before left this at 7, so without the reset the check at the end would pass by
    // itself.
    main.gameOverState = 0;
    main.quitMenuState = 1;
    QuitMenuStep(game, main);
    Choose(c.choice);
    QuitMenuStep(game, main);
    EXPECT_EQ(main.quitMenuState, 5);
    EXPECT_EQ(SceneFadeBusy(&game.sceneFade), 3);
    // Three steps stay in state 5, the fourth moves to 4, and only the fifth writes the reload
    // request.
    for (int tick = 0; tick < 3; ++tick) {
      QuitMenuStep(game, main);
      EXPECT_EQ(main.quitMenuState, 5) << tick;
    }
    QuitMenuStep(game, main);
    EXPECT_EQ(main.quitMenuState, 4);
    QuitMenuStep(game, main);
    EXPECT_EQ(Flag(405), c.reload);
    EXPECT_EQ(Flag(544), c.secondTimer);
    // GameRCalc holds a reload back in game-over states 1 and 6 but lets it through in 7.
    EXPECT_EQ(main.gameOverState, 7);
    EXPECT_EQ(main.quitMenuState, 0);
    EXPECT_EQ(main.holdBits, 0u);
  }
}

TEST_F(GameOverTest, TheQuitMenuIsSteppedOnlyInAMemoryBattle) {
  // The leader is there to count update passes: hold bit 0x8 keeps the frame from updating it.
  TickChar* leader = AddLeader();
  main.holdBits = 0x8;
  main.quitMenuState = 1;
  Frame();
  EXPECT_EQ(main.quitMenuState, 1) << "outside a memory battle the field just stays frozen";
  EXPECT_EQ(leader->updates, 0) << "no update pass";
  SetMemoryBattle();
  Frame();
  EXPECT_EQ(main.quitMenuState, 3);
}

}  // namespace
