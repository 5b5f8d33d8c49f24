// The system menu: which buttons its words leave working, the busy counter
// around a save-data screen, the menu-leave word, the questions of its
// exit, title and skip buttons, the save's warning and a snapshot that
// cannot be built, and its help caption.
#include <set>
#include <string>

#include "core/save/save_slot.h"
#include "effect/scene_fade.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "tests/support/arena_squeeze.h"
#include "tests/ui/option_menus_fixture.h"

namespace {

using Names = std::set<std::string>;

// Opens the system menu under chosen game flags and global words, works its buttons by touch or
// key, and checks what follows in the menu, the scene fade, the dialog and sound logs and the save
// worker. The words have to be set before OpenSystem, because the buttons are set up from them as
// the menu opens. Time moves only when a test calls Tick, so counters and fades can be checked
// tick by tick. The save worker and the snapshot buffer outlive the menu, which is why TearDown
// ends the one and frees the other.
class SystemMenuTest : public OptionMenuTest {
protected:
  void TearDown() override {
    // A screen a test left open ends without a host to show it.
    while (SaveWorkerState() != kSaveOpNone) SaveWorker(1);
    // Freed after the worker has gone idle, as a save screen may still be using the snapshot. The
    // save test, for one, ends with this buffer allocated.
    if (game.loadBuffer != nullptr) {
      MemFree(game.loadBuffer);
      game.loadBuffer = nullptr;
    }
    OptionMenuTest::TearDown();
  }
  CKrQuiSystemMenu* OpenSystem() { return Opened<CKrQuiSystemMenu>("SYSTEMMENU"); }
  // Gathers the listed parts that satisfy pick. A part the menu does not have is skipped without
  // an error, so it shows up only as a name lacking from an expected set.
  static Names Where(CKrQuiWindowBase* menu, bool (*pick)(const CKrQuiWindowBase*)) {
    Names out;
    for (const char* name : {"EXITBTN", "SAVEBTN", "LOADBTN", "SOUNDBTN", "CONFIGBTN", "DELETEBTN", "TITLEBTN",
                             "SKIPBTN", "SYSTEMBACK"}) {
      if (CKrQuiWindowBase* w = menu->FindByName(name, 0); w != nullptr && pick(w)) out.insert(name);
    }
    return out;
  }
  // The name must exist in the menu, since the result of the search is used unchecked. The two
  // ticks count for tests that read the busy counter afterwards.
  void TapButton(CKrQuiWindowBase* menu, const char* name) {
    Tap(menu->FindByName(name, 0)->TouchRegionId());
    Tick(2);
  }
  // "Enter" on the button (the questions are answered in the keys' ticks).
  void DecideButton(CKrQuiWindowBase* menu, const char* name) {
    // Sets the focus directly, so the test does not depend on how many key presses lead to the
    // button.
    menu->focus = menu->FindByName(name, 0);
    PressAction("Enter");
    Tick();
  }
};

TEST_F(SystemMenuTest, RefreshLeavesButtonsWorkingByTheSavingWordTheMemoryRunAndTheScriptWord) {
  struct Case {
    const char* what;
    int32_t savingDisabled;
    uint32_t run, runBack;
    int32_t script;
    Names disabled, inactive, hidden;
  };
  // The three sets are independent. With saving disabled SAVEBTN stays visible and active but not
  // enabled, while a memory run hides TITLEBTN and brings SKIPBTN into view.
  const Case cases[] = {
      {"plain", 0, 0, 0, 0, {"SKIPBTN"}, {}, {"SKIPBTN", "SYSTEMBACK"}},
      {"saving disabled", 1, 0, 0, 0, {"SAVEBTN", "SKIPBTN"}, {}, {"SKIPBTN", "SYSTEMBACK"}},
      {"memory run", 0, 1, 0, 0, {"SAVEBTN", "TITLEBTN"}, {}, {"TITLEBTN"}},
      {"word after the run", 0, 0, 1, 0, {"SKIPBTN"}, {}, {"SKIPBTN"}},
      {"camp by a script",
       0, 0, 0, 1,
       {"SKIPBTN", "TITLEBTN", "LOADBTN", "SAVEBTN"},
       {"TITLEBTN", "LOADBTN", "SAVEBTN"},
       {"SKIPBTN", "SYSTEMBACK"}},
      {"save point",
       0, 0, 0, 2,
       {"SKIPBTN", "TITLEBTN", "LOADBTN", "SOUNDBTN", "CONFIGBTN"},
       {"TITLEBTN", "LOADBTN", "SOUNDBTN", "CONFIGBTN"},
       {"SKIPBTN"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SavingDisabledWord = c.savingDisabled;
    game.flags.words[kMemoryRunActive] = c.run;
    game.flags.words[kMemoryRunBackFlag] = c.runBack;
    MenuOpenedByScript = c.script;
    CKrQuiSystemMenu* menu = OpenSystem();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Where(menu, [](const CKrQuiWindowBase* w) { return w->enabled == 0; }), c.disabled);
    EXPECT_EQ(Where(menu, [](const CKrQuiWindowBase* w) { return w->active == 0; }), c.inactive);
    EXPECT_EQ(Where(menu, [](const CKrQuiWindowBase* w) { return w->visible == 0; }), c.hidden);
    main.CloseMenuWindow();
    // Lets the closing finish before the next case opens its own menu.
    Tick(12);
  }
}

TEST_F(SystemMenuTest, TheBusyCounterHoldsWhileTheScreenRunsAndInputReturnsFiveTicksAfterTheFadeIn) {
  CKrQuiSystemMenu* menu = OpenSystem();
  ASSERT_NE(menu, nullptr);
  TapButton(menu, "LOADBTN");
  ASSERT_EQ(SaveWorkerState(), kSaveOpLoad);
  EXPECT_EQ(menu->busy, 2);
  // The counter gains one a tick and stood at 2, so without the hold ten more ticks would bring it
  // to 12.
  Tick(10);
  EXPECT_EQ(menu->busy, CKrQuiSystemMenu::kBusyHold) << "stops at 6 while the screen runs";
  EXPECT_EQ(game.sceneFade.mode, 7) << "faded out for the screen";

  // Presses made on the screen do not reach the menu.
  PressAction("Back");
  Tick();
  EXPECT_EQ(Current(), menu);
  EXPECT_EQ(menu->closeRequest, 0);

  SaveWorker(1);  // the screen closes without a choice
  ASSERT_EQ(SaveWorkerState(), kSaveOpNone);
  // Counting resumes from the hold at 6. The tick after 11 sets the counter to 0 and takes input
  // again at once, as the last press shows.
  const int32_t expected[] = {7, 8, 9, 10, 11};
  for (int32_t i = 0; i < 5; ++i) {
    // Pressed while the counter goes to 9; it must be dropped, not kept for when input returns.
    if (i == 2) PressAction("Back");
    Tick();
    EXPECT_EQ(menu->busy, expected[i]) << "tick " << i;
    if (i == 0) { EXPECT_EQ(game.sceneFade.mode, 5) << "the fade-in starts at 6"; }
  }
  EXPECT_EQ(menu->closeRequest, 0) << "no input while counting";
  PressAction("Back");
  Tick();
  EXPECT_EQ(menu->busy, 0);
  EXPECT_NE(menu->closeRequest, 0) << "input is back at 0";
}

TEST_F(SystemMenuTest, TheLeaveWordFadesOutWaitsForTheFadeAndThenCloses) {
  CKrQuiSystemMenu* menu = OpenSystem();
  ASSERT_NE(menu, nullptr);
  uint32_t& leave = game.flags.words[kMenuLeaveFlag];
  leave = 1;
  Tick();
  EXPECT_EQ(leave, 2u);
  // The stored mode is two above the one asked for: 6 gives 8 here, and 0 gives 2 for the skip
  // button.
  EXPECT_EQ(game.sceneFade.mode, 8) << "a fade-out of mode 6";
  EXPECT_NE(SceneFadeBusy(&game.sceneFade), 0);
  Tick();
  EXPECT_EQ(leave, 2u) << "waits while the fade runs";
  // Steps the fade alone, so the menu does not see its end before the next Tick. The limit of 10
  // turns a fade that never ends into a failed assertion instead of a hang.
  for (int32_t i = 0; i < 10 && SceneFadeBusy(&game.sceneFade) != 0; ++i) StepFade(&game.sceneFade);
  ASSERT_EQ(SceneFadeBusy(&game.sceneFade), 0);
  Tick();
  EXPECT_EQ(leave, 100u);
  EXPECT_EQ(menu->closeRequest, 0);
  Tick();
  EXPECT_NE(Current(), menu) << "100 closes the menu";
  leave = 0;
}

TEST_F(SystemMenuTest, DeclinedQuestionsLeaveEverythingAsItWas) {
  struct Case {
    const char* button;
    int32_t script;
    uint32_t run;
    const char* question;
  };
  // Each button is paired with a state in which it works: the skip button is enabled only during a
  // memory run, and the title button only outside one.
  const Case cases[] = {
      {"EXITBTN", 2, 0, "T185"},
      {"TITLEBTN", 0, 0, "T165"},
      {"SKIPBTN", 0, 1, "T166"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    MenuOpenedByScript = c.script;
    game.flags.words[kMemoryRunActive] = c.run;
    game.thumbnailTexture = -1;
    CKrQuiSystemMenu* menu = OpenSystem();
    ASSERT_NE(menu, nullptr);
    ClearLogs();
    // Queued before the button is pressed, because the question is asked and answered within that
    // one tick.
    AnswerDialogs({0});
    DecideButton(menu, c.button);
    EXPECT_EQ(DialogTexts(), std::vector<std::string>{c.question});
    EXPECT_EQ(Current(), menu);
    EXPECT_EQ(menu->closeRequest, 0);
    EXPECT_EQ(main.leaveMark, 0);
    EXPECT_EQ(game.flags.words[kMenuLeaveFlag], 0u);
    main.CloseMenuWindow();
    Tick(12);
  }
}

// The key-config screen's block is missing: its button opens nothing, the
// system menu stays over the camp, and leaving both ends the menus for good.
TEST_F(SystemMenuTest, TheConfigButtonWithoutItsBlockLeavesTheMenusAsTheyWere) {
  // A factory returning null makes the opening fail after the button has already been accepted,
  // hence the decision sound below.
  DefineMenu("KEYCONFIGMENU", [](float, float) -> CKrQuiWindowBase* { return nullptr; });
  CKrQuiWindowBase* camp = Opened<CKrQuiWindowBase>("CAMPMENU");
  ASSERT_NE(camp, nullptr);
  CKrQuiSystemMenu* menu = OpenSystem();
  ASSERT_NE(menu, nullptr);
  ClearLogs();
  DecideButton(menu, "CONFIGBTN");
  EXPECT_EQ(SoundIds(), std::vector<int32_t>{0});
  EXPECT_EQ(Current(), menu) << Dump();
  EXPECT_EQ(main.windowStackCount, 1);
  EXPECT_EQ(main.windowStack[0], camp);
  EXPECT_EQ(menu->active, 1);
  // A failed opening must leave the old menu neither inactive nor marked for deletion, or "Back"
  // would have nothing to act on.
  EXPECT_EQ(menu->deleteMark, 0);
  Tick(8);
  PressAction("Back");
  Tick(8);
  EXPECT_EQ(Current(), camp) << Dump();
  camp->RequestClose();
  Tick(12);
  EXPECT_EQ(Current(), nullptr) << Dump();
  EXPECT_EQ(main.windowStackCount, 0);
  EXPECT_EQ(main.menuOpen, 0);
}

TEST_F(SystemMenuTest, AnsweredYesTheTitleReturnsAndTheSkipEndsTheRunNextUpdate) {
  game.flags.words[kMemoryRunActive] = 1;
  CKrQuiSystemMenu* menu = OpenSystem();
  ASSERT_NE(menu, nullptr);
  DecideButton(menu, "SKIPBTN");
  EXPECT_EQ(game.flags.words[kMenuLeaveFlag], 300u);
  EXPECT_EQ(game.sceneFade.mode, 2) << "a fade-out of mode 0";
  Tick();
  EXPECT_NE(Current(), menu);
  // Both words are cleared before the menu opens again: 300 would close it at once, and an active
  // run would disable the title button.
  game.flags.words[kMenuLeaveFlag] = 0;
  game.flags.words[kMemoryRunActive] = 0;
  Tick(12);

  menu = OpenSystem();
  ASSERT_NE(menu, nullptr);
  ClearLogs();
  DecideButton(menu, "TITLEBTN");
  EXPECT_EQ(DialogTexts(), std::vector<std::string>{"T165"});
  EXPECT_EQ(main.leaveMark, 1);
  main.leaveMark = 0;
}

TEST_F(SystemMenuTest, TheSaveWarnsWhenAskedAndStartsTheScreenOnASealedSnapshot) {
  SaveWarningWord = 1;
  CKrQuiSystemMenu* menu = OpenSystem();
  ASSERT_NE(menu, nullptr);
  ClearLogs();
  DecideButton(menu, "SAVEBTN");
  // Only the warning's sound is heard; the usual decision sound 0 is not played with it.
  EXPECT_EQ(SoundIds(), std::vector<int32_t>{46});
  EXPECT_EQ(DialogTexts(), std::vector<std::string>{"T186"});
  ASSERT_NE(game.loadBuffer, nullptr);
  EXPECT_EQ(SaveWorkerState(), kSaveOpSave);
  EXPECT_TRUE(SaveSumsMatch(game.loadBuffer, 819200));
  EXPECT_GE(menu->busy, 1);
}

TEST_F(SystemMenuTest, WithoutASnapshotNoScreenOpensAndTheMenuFadesBackIn) {
  CKrQuiSystemMenu* menu = OpenSystem();
  ASSERT_NE(menu, nullptr);
  ClearLogs();
  {
    // Memory is short only during the tap, so that the snapshot cannot be allocated; the scope
    // ends before the checks.
    ArenaSqueeze squeeze(4096);
    TapButton(menu, "SAVEBTN");
  }
  EXPECT_EQ(SoundIds(), std::vector<int32_t>{0});
  EXPECT_EQ(game.loadBuffer, nullptr);
  EXPECT_EQ(SaveWorkerState(), kSaveOpNone);
  // Had the counter stayed above 0, the menu would go on ignoring input with no screen left to
  // close.
  EXPECT_EQ(menu->busy, 0);
  EXPECT_EQ(game.sceneFade.mode, 5) << "faded back in";
}

TEST_F(SystemMenuTest, TheCaptionChangesOncePerFocusChangeAndEmptiesWithoutFocus) {
  CKrQuiSystemMenu* menu = OpenSystem();
  ASSERT_NE(menu, nullptr);
  CKrQuiItemCaption* caption = CaptionOf(menu);
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->mode, CKrQuiItemCaption::kModeFree) << "refresh clears it to two free lines";
  EXPECT_STREQ(caption->title, "");

  // Keys put the focus on the first button and move it down.
  Tick();
  ASSERT_NE(menu->focus, nullptr);
  PressAction("Down");
  Tick();
  ASSERT_NE(menu->focus, nullptr);
  ASSERT_EQ(menu->focus->params.partId, kSystemSave);
  EXPECT_STREQ(caption->title, "T135");
  EXPECT_STREQ(caption->text, "");
  // Shown once: the same focus does not write it again.
  caption->title[0] = 'x';
  Tick(3);
  EXPECT_EQ(caption->title[0], 'x');
  PressAction("Down");
  Tick();
  EXPECT_STREQ(caption->title, "T136");
  // Back has no help: the load's does not stay.
  for (const char* name : {"EXITBTN", "SAVEBTN"}) {
    CKrQuiWindowBase* button = menu->FindByName(name, 0);
    ASSERT_NE(button, nullptr);
    menu->focus = button;
    button->SetFocused(1, 0);
    Tick();
    EXPECT_STREQ(caption->title, name == std::string("EXITBTN") ? "" : "T135") << name;
    EXPECT_STREQ(caption->text, "");
  }

  // With the pointer nothing keeps the mark: the caption empties.
  SetPointerMode(true);
  Tick(3);
  EXPECT_EQ(caption->mode, CKrQuiItemCaption::kModeItem);
  EXPECT_EQ(caption->itemId, -1);
  // With the remembered id reset, the next focus counts as a change, even on the same button.
  EXPECT_EQ(menu->lastCaptionId, -1);
}

}  // namespace
