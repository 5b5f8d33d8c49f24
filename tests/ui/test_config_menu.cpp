// The button-assignment menus: the default assignment, the choices the popup
// allows, the swap of two actions' buttons with the rows that flash, the
// settings bytes, and the pad button order and settings file on leaving.
#include <string>
#include <vector>

#include "input/button_assign.h"
#include "shell/global.h"
#include "shell/pad_button_map.h"
#include "tests/ui/option_menus_fixture.h"
#include "ui/config_menu.h"

namespace {

// Rows by name with their part ids, and the popup's choices.
constexpr OptionMenuTest::Button kRowParts[] = {{"ATTACKBTN", 123}, {"STEPBTN", 124},  {"GUARDBTN", 125},
                                                {"CHANGEBTN", 126}, {"EXTRABTN", 127}, {"SKILLBTN", 128}};
// The part ids do not run in button order, so never work out a button by subtracting 28. As the
// tests below show, part 28 gives button 0 (circle), 31 gives 1 (triangle), 29 gives 3 (cross) and
// 32 gives 4 (L).
constexpr OptionMenuTest::Button kChoiceParts[] = {{"CIRCLEBTN", 28},   {"CROSSBTN", 29}, {"SQUAREBTN", 30},
                                                   {"TRIANGLEBTN", 31}, {"LBTN", 32},     {"RBTN", 33}};

// Builds the two menus from hand-made window blocks, so the tests need no layout data. Helpers
// open the menu, choose a row and decide a popup choice, then read the result back by action tag,
// by settings byte or by pad order.
class ConfigMenuTest : public OptionMenuTest {
protected:
  void SetUp() override {
    OptionMenuTest::SetUp();
    RegisterConfigMenuClasses();
    InitButtonAssign(&game.buttonAssign, &game);
    DefineMenu("CONFIGMENU", [](float x, float y) -> CKrQuiWindowBase* {
      auto* menu = MakeWindow<CKrQuiConfigMenu>(WindowBlock("CONFIGMENU").At(x, y));
      menu->focusEnabled = 1;
      std::vector<CKrQuiWindowBase*> parts;
      int32_t row = 0;
      // Rows are built in the order attack, step, guard, change, extra, skill, while the
      // assignment vectors run by tag: attack, guard, change, step, extra, skill. Mixing up the
      // two orders swaps step, guard and change.
      for (const Button& b : kRowParts) parts.push_back(Part<CKrQuiConfigBtn>(b.name, b.part, row++));
      parts.push_back(Part("EXITBTN", 1, row++));
      parts.push_back(Part("DEFAULTBTN", 27, row++));
      parts.push_back(Caption());
      Children(menu, parts);
      return menu;
    });
    DefineMenu("CONFIGKEYMENU", [](float x, float y) -> CKrQuiWindowBase* {
      auto* popup = MakeWindow<CKrQuiConfigKeyMenu>(WindowBlock("CONFIGKEYMENU").At(x, y));
      popup->focusEnabled = 1;
      std::vector<CKrQuiWindowBase*> parts;
      int32_t row = 0;
      for (const Button& b : kChoiceParts) parts.push_back(Part<CKrQuiConfigBtn>(b.name, b.part, row++));
      parts.push_back(Part<CKrQuiConfigBtn>("NOWBTN", 0, row++, 0));
      parts.push_back(Part("EXITBTN", 1, row++));
      Children(popup, parts);
      return popup;
    });
    // Each test starts from this known assignment. It is also the one the defaults question
    // restores.
    Assign({2, 1, 0, 3, 4, 5});
  }

  // The buttons of the six actions by tag: attack, guard, change, step,
  // extra, skill.
  static void Assign(const std::vector<int32_t>& buttons) {
    // The vector is indexed without a bounds check, so callers must pass six buttons.
    for (int32_t tag = 0; tag < 6; ++tag) AssignBattleButton(tag, buttons[static_cast<size_t>(tag)]);
  }
  static std::vector<int32_t> Buttons() {
    std::vector<int32_t> out;
    for (int32_t tag = 0; tag < 6; ++tag) out.push_back(GetButtonAssign(tag));
    return out;
  }
  // The six settings bytes stand in tag order, one button each, so byte 146 is attack and byte 151
  // is skill. The result can therefore be compared directly with Buttons().
  static std::vector<int32_t> SettingsBytes() {
    std::vector<int32_t> out;
    for (uint32_t b = 146; b <= 151; ++b) out.push_back(GetSystemData().Byte(b));
    return out;
  }
  CKrQuiConfigMenu* OpenConfig() { return Opened<CKrQuiConfigMenu>("CONFIGMENU"); }
  static CKrQuiConfigBtn* Row(CKrQuiConfigMenu* menu, const char* name) {
    return dynamic_cast<CKrQuiConfigBtn*>(menu->FindByName(name, 0));
  }
  // Decides the row with "Enter" and lets the popup appear.
  CKrQuiConfigKeyMenu* Choose(CKrQuiConfigMenu* menu, const char* row) {
    menu->focus = Row(menu, row);
    PressAction("Enter");
    Tick();
    auto* popup = dynamic_cast<CKrQuiConfigKeyMenu*>(static_cast<CKrQuiWindowBase*>(main.window));
    if (popup != nullptr) Tick(8);
    return popup;
  }
  // The buttons whose choices the popup lets the player decide.
  static std::vector<int32_t> Allowed(CKrQuiConfigKeyMenu* popup) {
    // The outer loop runs over buttons, not choices, so the result comes out in ascending button
    // order wherever the choices stand in the popup. Empty choice slots are skipped.
    std::vector<int32_t> out;
    for (int32_t button = 0; button < 6; ++button) {
      for (const CKrQuiConfigBtn* c : popup->choices) {
        if (c != nullptr && c->value == button && c->CanAcceptInput()) out.push_back(button);
      }
    }
    return out;
  }
  // Puts the decision straight into the popup's pending fields instead of steering the cursor or
  // tapping. That also reaches a choice the player could not decide, which the disabled-choice
  // test relies on. The logs are cleared first, so the sounds read afterwards belong to this
  // decision.
  void Decide(CKrQuiConfigKeyMenu* popup, int32_t part) {
    ClearLogs();
    popup->pendingPart = part;
    popup->pendingEvent = 3;
    Tick();
  }
  // Copies all 16 entries, so a test can compare the whole table and not just the six battle
  // buttons.
  std::vector<int32_t> PadOrder() const {
    const int32_t* order = game.global->text.pad_button_order;
    return {order, order + 16};
  }
};

TEST_F(ConfigMenuTest, TheDefaultsQuestionRestoresTheStandardButtonsOnlyWhenAccepted) {
  for (const int32_t answer : {0, 1}) {
    SCOPED_TRACE(answer);
    // Differs from the standard assignment for attack, change, extra and skill, so a restore and a
    // refusal give different results.
    Assign({0, 1, 2, 3, 5, 4});
    CKrQuiConfigMenu* menu = OpenConfig();
    ASSERT_NE(menu, nullptr);
    ClearLogs();
    // The answer is queued before the key press, because the one tick that follows already takes
    // the question through to its result.
    AnswerDialogs({answer});
    PressAction("Minimap");
    Tick();
    EXPECT_EQ(DialogTexts(), std::vector<std::string>{"T169"});
    const std::vector<int32_t> expected =
        answer != 0 ? std::vector<int32_t>{2, 1, 0, 3, 4, 5} : std::vector<int32_t>{0, 1, 2, 3, 5, 4};
    EXPECT_EQ(Buttons(), expected);
    EXPECT_EQ(SettingsBytes(), expected);
    // The rows by field order: attack, step, guard, change, extra, skill.
    const std::vector<int32_t> shown =
        answer != 0 ? std::vector<int32_t>{2, 3, 1, 0, 4, 5} : std::vector<int32_t>{0, 3, 1, 2, 5, 4};
    std::vector<int32_t> rows;
    // Reads the rows as the open menu holds them, to prove that they are refreshed without
    // reopening. For the standard buttons by tag, 2 1 0 3 4 5, the row order gives 2 3 1 0 4 5.
    for (const CKrQuiConfigBtn* row : menu->rows) rows.push_back(row->value);
    EXPECT_EQ(rows, shown);
    // The question's own confirming or cancelling sound comes first.
    EXPECT_EQ(SoundIds(), answer != 0 ? (std::vector<int32_t>{0, 13}) : std::vector<int32_t>{1});
    // The cases share one fixture, so the menu is closed and given twelve ticks before the next
    // case opens its own.
    main.CloseMenuWindow();
    Tick(12);
  }
}

TEST_F(ConfigMenuTest, TheFocusedRowShowsItsHelp) {
  CKrQuiConfigMenu* menu = OpenConfig();
  ASSERT_NE(menu, nullptr);
  const struct {
    const char* row;
    const char* title;
    const char* body;
  } cases[] = {{"ATTACKBTN", "T148", ""},
               {"STEPBTN", "T149", ""},
               {"CHANGEBTN", "T151", ""},
               {"EXTRABTN", "T152", ""},
               {"SKILLBTN", "T153", "T154"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    menu->focus = Row(menu, c.row);
    menu->focus->SetFocused(1, 0);
    Tick();
    // The menu keeps the part id of the row whose caption it last showed, 123 for ATTACKBTN for
    // example. The check shows that the texts below belong to this row and are not left from the
    // case before.
    EXPECT_EQ(menu->lastCaptionId, menu->focus->params.partId);
    EXPECT_STREQ(CaptionOf(menu)->title, c.title);
    EXPECT_STREQ(CaptionOf(menu)->text, c.body);
  }
}

// Skill may hold L or R (4 or 5) and nothing else, and since a choice is a swap, the rule also
// binds the other rows. With skill on 5, attack on 2 may not take 5, because skill would then get
// 2. Extra on 4 may take 5, because skill then gets 4. The row's present button is not offered
// either.
TEST_F(ConfigMenuTest, ThePopupAllowsOnlyTheButtonsTheRowMayTake) {
  struct Case {
    std::vector<int32_t> buttons;  // by tag
    const char* row;
    int32_t now;
    std::vector<int32_t> allowed;
  };
  const Case cases[] = {
      {{2, 1, 0, 3, 4, 5}, "ATTACKBTN", 2, {0, 1, 3, 4}},
      {{2, 1, 0, 3, 4, 5}, "SKILLBTN", 5, {4}},
      {{2, 1, 0, 3, 5, 4}, "SKILLBTN", 4, {5}},
      {{2, 1, 0, 3, 4, 5}, "EXTRABTN", 4, {0, 1, 2, 3, 5}},
      {{2, 1, 0, 3, 5, 4}, "EXTRABTN", 5, {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.row) + " " + std::to_string(c.now));
    Assign(c.buttons);
    CKrQuiConfigMenu* menu = OpenConfig();
    ASSERT_NE(menu, nullptr);
    ClearLogs();
    CKrQuiConfigKeyMenu* popup = Choose(menu, c.row);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(SoundIds(), std::vector<int32_t>{0});
    ASSERT_NE(popup->current, nullptr);
    EXPECT_EQ(popup->current->value, c.now);
    EXPECT_EQ(popup->opener, Row(menu, c.row));
    // The menu gives up its focus while the popup is open. The swap test checks that it comes back
    // to the same row.
    EXPECT_EQ(menu->focus, nullptr);
    EXPECT_EQ(Allowed(popup), c.allowed);
    // Two closes are needed, the first for the popup and the second for the menu beneath it.
    main.CloseMenuWindow();
    main.CloseMenuWindow();
    Tick(12);
  }
}

// The chosen button's former holder receives the button the row gives up, so no button is lost or
// held twice. In the last case extra (4) picks part 29, button 3, which step holds: extra ends
// with 3 and step with 4.
TEST_F(ConfigMenuTest, AChoiceSwapsTheTwoActionsButtonsAndBothRowsFlash) {
  struct Case {
    const char* row;
    int32_t choicePart;
    std::vector<int32_t> after;  // by tag
    std::vector<const char*> flashing;
  };
  const Case cases[] = {
      {"ATTACKBTN", 28, {0, 1, 2, 3, 4, 5}, {"ATTACKBTN", "CHANGEBTN"}},
      {"SKILLBTN", 32, {2, 1, 0, 3, 5, 4}, {"EXTRABTN", "SKILLBTN"}},
      {"EXTRABTN", 29, {2, 1, 0, 4, 3, 5}, {"STEPBTN", "EXTRABTN"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    Assign({2, 1, 0, 3, 4, 5});
    CKrQuiConfigMenu* menu = OpenConfig();
    ASSERT_NE(menu, nullptr);
    CKrQuiConfigKeyMenu* popup = Choose(menu, c.row);
    ASSERT_NE(popup, nullptr);
    Decide(popup, c.choicePart);
    EXPECT_EQ(SoundIds(), std::vector<int32_t>{13});
    EXPECT_EQ(Buttons(), c.after);
    EXPECT_EQ(SettingsBytes(), c.after);
    // One tick after the decision the menu is the current window again, with the focus on the row
    // that opened the popup.
    ASSERT_EQ(static_cast<CKrQuiWindowBase*>(main.window), menu);
    EXPECT_EQ(menu->focus, Row(menu, c.row));
    for (const Button& r : kRowParts) {
      bool flashes = false;
      for (const char* f : c.flashing) flashes = flashes || std::string(f) == r.name;
      // A flash counter of zero or more means that the row is flashing; at rest it is -1. Every
      // row is checked, so a flash on a row outside the swap fails too.
      EXPECT_EQ(Row(menu, r.name)->flash >= 0, flashes) << r.name;
    }
    main.CloseMenuWindow();
    Tick(12);
  }
}

TEST_F(ConfigMenuTest, ADisabledChoiceChangesNothing) {
  CKrQuiConfigMenu* menu = OpenConfig();
  ASSERT_NE(menu, nullptr);
  CKrQuiConfigKeyMenu* popup = Choose(menu, "ATTACKBTN");
  ASSERT_NE(popup, nullptr);
  Decide(popup, 33);  // the skill row's R
  EXPECT_EQ(Buttons(), (std::vector<int32_t>{2, 1, 0, 3, 4, 5}));
  // The popup stays open and silent, so the player can go on and pick another button.
  EXPECT_EQ(popup->closeRequest, 0);
  EXPECT_TRUE(SoundIds().empty());
}

TEST_F(ConfigMenuTest, LeavingRebuildsThePadOrderAndWritesTheSettingsEitherWay) {
  for (const bool byTap : {false, true}) {
    SCOPED_TRACE(byTap);
    Assign({2, 1, 0, 3, 4, 5});
    CKrQuiConfigMenu* menu = OpenConfig();
    ASSERT_NE(menu, nullptr);
    CKrQuiConfigKeyMenu* popup = Choose(menu, "ATTACKBTN");
    ASSERT_NE(popup, nullptr);
    Decide(popup, 31);  // triangle: guard takes square
    Tick(8);
    // Filling the table with -1 and removing the file make sure that what is found later was
    // produced by leaving the menu, not by the swap before it.
    for (int32_t i = 0; i < 16; ++i) game.global->text.pad_button_order[i] = -1;
    std::filesystem::remove(SettingsPath());
    ClearLogs();
    if (byTap) {
      Tap(menu->FindByName("EXITBTN", 0)->TouchRegionId());
      // A tap needs two ticks, one in which the touch begins and one in which it decides; the key
      // needs one.
      Tick(2);
    } else {
      PressAction("Back");
      Tick();
    }
    EXPECT_NE(menu->closeRequest, 0);
    EXPECT_EQ(SoundIds(), std::vector<int32_t>{1});
    EXPECT_EQ(PadOrder(), (std::vector<int32_t>{3, 1, 0, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    const std::vector<uint8_t> file = SettingsFile();
    // Guards the range below, which reads up to byte 151. The file holds the buttons at the same
    // offsets as the settings in memory.
    ASSERT_GT(file.size(), 151u);
    EXPECT_EQ(std::vector<int32_t>(file.begin() + 146, file.begin() + 152), (std::vector<int32_t>{1, 2, 0, 3, 4, 5}));
    Tick(12);
  }
}

// Follows one swap down to the console pad bits. Attack on square has bit 1 and change on circle
// has bit 8; after attack takes circle the two bits have changed places. Leaving the menu writes
// the file that the second half loads.
TEST_F(ConfigMenuTest, ASwapReachesTheConsolePadBitsAndTheNextStart) {
  const uint32_t attackBefore = GetConsolePadBit(0, 1);
  const uint32_t changeBefore = GetConsolePadBit(2, 1);
  EXPECT_EQ(attackBefore, 1u);  // square
  EXPECT_EQ(changeBefore, 8u);  // circle
  CKrQuiConfigMenu* menu = OpenConfig();
  ASSERT_NE(menu, nullptr);
  CKrQuiConfigKeyMenu* popup = Choose(menu, "ATTACKBTN");
  ASSERT_NE(popup, nullptr);
  Decide(popup, 28);
  Tick(8);
  PressAction("Back");
  Tick();
  EXPECT_EQ(GetConsolePadBit(0, 1), 8u);
  EXPECT_EQ(GetConsolePadBit(2, 1), 1u);

  // A second start takes the buttons from the file.
  Assign({2, 1, 0, 3, 4, 5});
  // Proves that the reset took effect. Without it the last two checks could pass on the state left
  // by the swap, even if nothing was loaded.
  ASSERT_EQ(GetConsolePadBit(0, 1), 1u);
  // The order matters: the settings must be loaded from the file before the stored buttons are
  // applied from them.
  LoadSystemData();
  ApplyStoredButtonAssigns(&game.buttonAssign);
  EXPECT_EQ(GetConsolePadBit(0, 1), 8u);
  EXPECT_EQ(GetConsolePadBit(2, 1), 1u);
}

}  // namespace
