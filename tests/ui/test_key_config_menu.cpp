// The key-config menu: its slots and columns, fixed bindings, the capture of
// a key, mouse button or pad button, the clearing gesture, the caption, the
// conflict test on leaving, the defaults, the binding cells, and bindings
// that reach the running game and the settings file.
#include <string>
#include <vector>

#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "input/key_config.h"
#include "tests/ui/option_menus_fixture.h"
#include "ui/key_config_menu.h"

namespace {

class KeyConfigTest : public OptionMenuTest {
protected:
  void SetUp() override {
    OptionMenuTest::SetUp();
    // Bindings are global, so they are reset before and after each test; otherwise a key bound in
    // one test would carry over to the next.
    ResetKeyConfig();
    RegisterKeyConfigMenuClasses();
    DefineMenu("KEYCONFIGMENU", [](float x, float y) -> CKrQuiWindowBase* { return MakeKeyMenu(x, y); });
    DefineMenu("KEYCONFIGLISTBTNMENU", [](float x, float y) -> CKrQuiWindowBase* {
      return MakeMenu<CKrQuiDiaryListBtn>(WindowBlock().At(x, y), {WindowBlock("DIARYLISTBTN")});
    });
    // Opens the menu on the pad column. The type is read when the menu opens, so tests of the
    // keyboard column set it to 2 before OpenKeys.
    GetSystemData().SetByte(kSysPadType, 0);
  }
  void TearDown() override {
    // The clearing-gesture tests end with two mouse buttons still held, so every button is let go
    // here.
    for (int i = 0; i < 8; ++i) SetMouseButton(i, false);
    ResetKeyConfig();
    // Column, slot and capture state live in this global and not in the menu, so closing the menu
    // isn't relied on to clear them.
    KeyConfig = {};
    OptionMenuTest::TearDown();
  }
  static CKrQuiKeyConfigMenu* MakeKeyMenu(float x, float y) {
    auto* menu = MakeWindow<CKrQuiKeyConfigMenu>(WindowBlock("KEYCONFIGMENU").At(x, y));
    WindowBlock b = WindowBlock("KEYCONFIGLIST").At(300, 40).Hit(0, 0, 520, 480);
    b.Params().partValue = 7;
    auto* list = MakeWindow<CKrQuiDiaryListMenu>(b);
    // Without this the list has no cursor entry, and GetCursorId returns -1.
    list->focusEnabled = 1;
    // The numbers 1 and 27 after the button names are the part ids that tests put in pendingPart
    // to press them.
    Children(menu, {list, Part("EXITBTN", 1, 7, 0), Part("DEFAULTBTN", 27, 8, 0), Part("CATEGORYTEXT", 0, 9, 0),
                    Caption()});
    return menu;
  }
  CKrQuiKeyConfigMenu* OpenKeys() { return Opened<CKrQuiKeyConfigMenu>("KEYCONFIGMENU"); }
  void CursorTo(CKrQuiKeyConfigMenu* menu, int32_t configIndex) {
    // The cursor id is a config index and not a row number, so the cursor is walked down until the
    // id matches. The bound of 40 presses ends the search for an index that the list doesn't have.
    for (int32_t i = 0; i < 40 && menu->list->GetCursorId() != configIndex; ++i) {
      PressAction("Down");
      Tick(2);
    }
    // A fatal failure here leaves this helper but not the calling test, which runs on.
    ASSERT_EQ(menu->list->GetCursorId(), configIndex);
    Tick(6);  // the focus settles on the row
    // Drops the sounds of the walk, so that tests can compare the sound log from the decision
    // onwards.
    ClearLogs();
  }
  // Decides the line and lets the capture begin.
  void Decide(CKrQuiKeyConfigMenu* menu, int32_t configIndex) {
    CursorTo(menu, configIndex);
    PressAction("Enter");
    // The tick after the press is what lets the menu act on it and start capturing.
    Tick();
  }
  // One tick with the button down and one with it up, so the menu sees the press and the release.
  void PressMouse(int index) {
    SetMouseButton(index, true);
    Tick();
    SetMouseButton(index, false);
    Tick();
  }
  void PressKey(uint8_t code) {
    SetKey(code, true);
    Tick();
    SetKey(code, false);
    Tick();
  }
  static std::string Heading(CKrQuiKeyConfigMenu* menu) {
    return menu->FindByName("CATEGORYTEXT", 0)->params.text;
  }
  static std::pair<uint8_t, uint32_t> Binding(uint8_t kind, uint32_t code) { return {kind, code}; }
  // Reads the three slots of an action. The code of an unbound slot is forced to 0, so that two
  // unbound slots compare equal whatever was left in it.
  static std::vector<std::pair<uint8_t, uint32_t>> Keys(const char* action) {
    std::vector<std::pair<uint8_t, uint32_t>> out;
    for (int32_t s = 0; s < 3; ++s) {
      uint8_t kind = 0;
      uint32_t code = 0;
      GetKeyBinding(action, s, &kind, &code, 0);
      out.push_back({kind, kind != 0 ? code : 0});
    }
    return out;
  }
};

TEST_F(KeyConfigTest, PadTypeTwoOpensOnTheKeyboardColumnAnyOtherOnThePad) {
  // Column 0 is the keyboard and 1 the pad. The heading is T46 or T45 accordingly, followed by the
  // slot counted from 1.
  const std::pair<int8_t, int32_t> cases[] = {{2, 0}, {0, 1}, {1, 1}};
  for (const auto& [type, column] : cases) {
    SCOPED_TRACE(type);
    GetSystemData().SetByte(kSysPadType, static_cast<uint8_t>(type));
    CKrQuiKeyConfigMenu* menu = OpenKeys();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(KeyConfig.column, column);
    EXPECT_EQ(KeyConfig.slot, 0);
    EXPECT_EQ(Heading(menu), column == 1 ? "T45 1" : "T46 1");
    EXPECT_EQ(menu->list->GetCursorId(), 0);
    main.CloseMenuWindow();
    // Gives the closed menu time to go before the next case opens another.
    Tick(12);
  }
}

TEST_F(KeyConfigTest, PagesStepThroughSlotsAndCrossToTheOtherColumn) {
  GetSystemData().SetByte(kSysPadType, 2);
  CKrQuiKeyConfigMenu* menu = OpenKeys();
  ASSERT_NE(menu, nullptr);
  struct Step {
    const char* key;
    int32_t column;
    int32_t slot;
    const char* heading;
  };
  // Three slots on the keyboard column, then the pad column's first. PageL from there goes back to
  // the keyboard's third slot, not its first.
  const Step steps[] = {{"PageR", 0, 1, "T46 2"}, {"PageR", 0, 2, "T46 3"}, {"PageR", 1, 0, "T45 1"},
                        {"PageL", 0, 2, "T46 3"}, {"PageL", 0, 1, "T46 2"}};
  for (const Step& s : steps) {
    ClearLogs();
    PressAction(s.key);
    Tick(2);
    EXPECT_EQ(KeyConfig.column, s.column);
    EXPECT_EQ(KeyConfig.slot, s.slot);
    EXPECT_EQ(Heading(menu), s.heading);
    EXPECT_EQ(SoundIds(), std::vector<int32_t>{0});
  }
}

TEST_F(KeyConfigTest, FixedBindingsShowTheirNoticeAndOthersStartACapture) {
  struct Case {
    uint8_t padType;  // 2: keyboard column
    int32_t configIndex;
    bool fixed;
  };
  // Whether a line is fixed depends on the column: index 0 is fixed for the pad and free for the
  // keyboard, and index 18 the other way round.
  const Case cases[] = {{0, 0, true}, {2, 0, false}, {2, 18, true}, {0, 18, false}, {0, 30, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.padType) + " " + std::to_string(c.configIndex));
    GetSystemData().SetByte(kSysPadType, c.padType);
    CKrQuiKeyConfigMenu* menu = OpenKeys();
    ASSERT_NE(menu, nullptr);
    Decide(menu, c.configIndex);
    const std::vector<std::string> notice = c.fixed ? std::vector<std::string>{"T319"} : std::vector<std::string>();
    EXPECT_EQ(KeyConfig.capturing, c.fixed ? 0 : 1);
    EXPECT_EQ(DialogTexts(), notice);
    // The capture is ended by hand, so that it doesn't carry over into the next case.
    KeyConfig.capturing = 0;
    main.CloseMenuWindow();
    Tick(12);
  }
}

TEST_F(KeyConfigTest, ATouchCaptureIsCancelledByAKeyAndBoundByAMouseButton) {
  GetSystemData().SetByte(kSysPadType, 2);
  CKrQuiKeyConfigMenu* menu = OpenKeys();
  ASSERT_NE(menu, nullptr);
  const auto before = Keys("Touch");
  Decide(menu, 30);
  ASSERT_EQ(KeyConfig.capturing, 1);
  // The Touch line takes a mouse button but no key: the key ends the capture and leaves the
  // binding as it was.
  PressKey(0x41);
  EXPECT_EQ(KeyConfig.capturing, 0);
  EXPECT_EQ(Keys("Touch"), before);
  // Sound 0 is the decision and 1 the cancel; a successful binding plays 13 in place of 1.
  EXPECT_EQ(SoundIds(), (std::vector<int32_t>{0, 1}));

  ClearLogs();
  // The cursor is still on the line after the cancel, so Enter alone starts the next capture.
  PressAction("Enter");
  Tick();
  ASSERT_EQ(KeyConfig.capturing, 1);
  PressMouse(1);
  EXPECT_EQ(KeyConfig.capturing, 0);
  // Kind 2 is a mouse button, and its code is the button's index plus 3, so index 1 gives 4.
  EXPECT_EQ(Keys("Touch")[0], Binding(2, 4));  // the right button
  EXPECT_EQ(SoundIds(), (std::vector<int32_t>{0, 13}));
}

TEST_F(KeyConfigTest, APadCaptureIsCancelledByUp) {
  CKrQuiKeyConfigMenu* menu = OpenKeys();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(KeyConfig.column, 1);
  uint32_t before = 0;
  // Whether the slot was bound is kept along with its code, because a code of 0 alone wouldn't
  // tell an unbound slot.
  const bool had = GetPadBinding("Attack", 0, &before, 0);
  Decide(menu, 10);
  ASSERT_EQ(KeyConfig.capturing, 1);
  PressAction("Up");
  Tick();
  EXPECT_EQ(KeyConfig.capturing, 0);
  uint32_t after = 0;
  EXPECT_EQ(GetPadBinding("Attack", 0, &after, 0), had);
  EXPECT_EQ(after, before);
}

TEST_F(KeyConfigTest, MouseThreeHeldWithFourPressedClearsTheCursorLinesSlot) {
  GetSystemData().SetByte(kSysPadType, 2);
  CKrQuiKeyConfigMenu* menu = OpenKeys();
  ASSERT_NE(menu, nullptr);
  CursorTo(menu, 4);
  ASSERT_NE(Keys("Enter")[0].first, 0);
  const auto second = Keys("Enter")[1];
  // The first button has to be held before the second goes down. The log is cleared in between, so
  // that the sound checked belongs to the second press.
  SetMouseButton(0, true);  // code 3
  Tick();
  ClearLogs();
  SetMouseButton(1, true);  // code 4
  Tick();
  EXPECT_EQ(Keys("Enter")[0].first, 0);
  // The gesture clears the slot on show, here the first, and leaves the action's other slots
  // alone.
  EXPECT_EQ(Keys("Enter")[1], second);
  EXPECT_EQ(KeyConfig.capturing, 0);
  EXPECT_EQ(SoundIds(), std::vector<int32_t>{13});
}

TEST_F(KeyConfigTest, TheGestureWithoutACursorEntryDoesNothing) {
  GetSystemData().SetByte(kSysPadType, 2);
  CKrQuiKeyConfigMenu* menu = OpenKeys();
  ASSERT_NE(menu, nullptr);
  // Takes the cursor away altogether, so the gesture has an index of -1 to deal with and must not
  // clear a binding with it.
  menu->list->focusEnabled = 0;
  menu->list->focus = nullptr;
  ASSERT_EQ(menu->list->GetCursorId(), -1);
  const auto up = Keys("Up");
  SetMouseButton(0, true);  // code 3
  Tick();
  ClearLogs();
  SetMouseButton(1, true);  // code 4
  Tick();
  EXPECT_EQ(Keys("Up"), up);
  EXPECT_TRUE(SoundIds().empty());
  EXPECT_TRUE(DialogTexts().empty());
}

TEST_F(KeyConfigTest, SkillTrgsCaptionFollowsTheColumn) {
  const std::pair<uint8_t, const char*> cases[] = {{0, "T300"}, {2, "T305"}};
  for (const auto& [type, title] : cases) {
    SCOPED_TRACE(title);
    GetSystemData().SetByte(kSysPadType, type);
    CKrQuiKeyConfigMenu* menu = OpenKeys();
    ASSERT_NE(menu, nullptr);
    CursorTo(menu, 18);
    Tick();
    // The menu's own index for this line is 21 although its config index is 18: the two numberings
    // differ.
    EXPECT_EQ(menu->lastIndex, 21);
    EXPECT_STREQ(CaptionOf(menu)->title, title);
    main.CloseMenuWindow();
    Tick(12);
  }
}

TEST_F(KeyConfigTest, AConflictBlocksTheExitNamingBothActions) {
  GetSystemData().SetByte(kSysPadType, 2);
  CKrQuiKeyConfigMenu* menu = OpenKeys();
  ASSERT_NE(menu, nullptr);
  uint8_t kind = 0;
  uint32_t enterKey = 0;
  // Takes whatever key Enter has now and gives it to Back as well, so the conflict doesn't hang on
  // a particular default.
  ASSERT_TRUE(GetKeyBinding("Enter", 0, &kind, &enterKey, 0));
  SetKeyBinding("Back", 0, enterKey, 0);
  // The file is removed first, so that its absence afterwards shows that the blocked exit saved
  // nothing.
  std::filesystem::remove(SettingsPath());
  ClearLogs();
  // Stands for pressing the exit button, part 1, without moving the cursor to it.
  menu->pendingPart = 1;
  menu->pendingEvent = 3;
  Tick();
  EXPECT_EQ(DialogTexts(), std::vector<std::string>{"T487|T488"});
  EXPECT_EQ(menu->deleteMark, 0);
  EXPECT_FALSE(std::filesystem::exists(SettingsPath()));
}

TEST_F(KeyConfigTest, TheDefaultsQuestionAnsweredBothWays) {
  const auto defaults = Keys("Attack");
  ASSERT_EQ(defaults[0], Binding(2, 3));
  for (const int32_t answer : {0, 1}) {
    SCOPED_TRACE(answer);
    GetSystemData().SetByte(kSysPadType, 2);
    CKrQuiKeyConfigMenu* menu = OpenKeys();
    ASSERT_NE(menu, nullptr);
    // Key and pad bindings are both cleared, so the test can tell whether the answer restored
    // them.
    ClearKeyBinding("Attack", 0, 0);
    ClearPadBinding("Attack", 0, 0);
    ClearLogs();
    // The first answer is for the question; the 1 is for the second dialog, which follows a yes.
    AnswerDialogs({answer, 1});
    menu->pendingPart = 27;
    menu->pendingEvent = 3;
    Tick();
    // Both dialogs of a yes run in one tick, which logs the last.
    const std::vector<std::string> asked = {answer != 0 ? "T242" : "T241"};
    EXPECT_EQ(DialogTexts(), asked);
    EXPECT_EQ(Keys("Attack")[0].first != 0, answer != 0);
    if (answer != 0) {
      EXPECT_EQ(Keys("Attack"), defaults);
    }
    uint32_t pad = 0;
    EXPECT_EQ(GetPadBinding("Attack", 0, &pad, 0), answer != 0);
    main.CloseMenuWindow();
    Tick(12);
  }
}

TEST_F(KeyConfigTest, ABindingReachesTheRunningGameTheSettingsFileAndTheNextStart) {
  constexpr uint8_t kNewKey = 0x4B;  // bound to nothing by default
  // Counted before the menu opens, so that the later check shows both the menu and its list
  // returned to the pool.
  const uint32_t pooled = WindowPoolCount();
  GetSystemData().SetByte(kSysPadType, 2);
  CKrQuiKeyConfigMenu* menu = OpenKeys();
  ASSERT_NE(menu, nullptr);
  PressAction("PageR");
  Tick(2);
  ASSERT_EQ(KeyConfig.slot, 1);
  Decide(menu, 4);
  // The capture remembers the config index it was started for, so the key goes to that action.
  ASSERT_EQ(KeyConfig.capturedIndex, 4);
  PressKey(kNewKey);
  EXPECT_EQ(Keys("Enter")[1], Binding(1, kNewKey));
  // With the old file gone, what is read below was written by leaving the menu.
  std::filesystem::remove(SettingsPath());
  PressAction("Back");
  Tick();
  EXPECT_NE(menu->closeRequest, 0);
  const std::vector<uint8_t> file = SettingsFile();
  ASSERT_GT(file.size(), 519u);
  // The bindings start at byte 492 with 6 bytes for each action, so index 4 starts at 516. Each
  // slot takes a kind and a code: slot 1 is at 518 and 519, which is why the file must be longer
  // than 519 bytes.
  EXPECT_EQ(file[492 + 6 * 4 + 2], 1);
  EXPECT_EQ(file[492 + 6 * 4 + 3], kNewKey);
  EXPECT_EQ(TickUntilPoolHolds(pooled), pooled) << "the menu goes with its list" << Dump();

  // The same run: the key decides in the system menu.
  CKrQuiSystemMenu* system = Opened<CKrQuiSystemMenu>("SYSTEMMENU");
  ASSERT_NE(system, nullptr);
  // With the focus on the exit button, deciding closes the menu, so closeRequest shows that the
  // new key works as Enter.
  system->focus = system->FindByName("EXITBTN", 0);
  SetKey(kNewKey, true);
  Tick();
  SetKey(kNewKey, false);
  EXPECT_NE(system->closeRequest, 0);

  // A second start reads the file back into the bindings.
  ResetKeyConfig();
  // The reset has dropped the new key, so finding it again below can only be due to the file.
  ASSERT_EQ(Keys("Enter")[1].second == kNewKey, false);
  LoadSystemData();
  // Loading fills the system data; this second step carries it into the bindings, so the order
  // matters.
  SyncKeyBindings();
  EXPECT_EQ(Keys("Enter")[1], Binding(1, kNewKey));
}

}  // namespace
