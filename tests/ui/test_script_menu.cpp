// The script choice menu: its layout, the cursor from the result variable,
// the fade with the decision settled past its half, "Back", the sounds, the
// choices it holds, and a menu without a list channel.
#include <cstring>
#include <string>
#include <vector>

#include "game/scene/game.h"
#include "tests/ui/msg_window_fixture.h"

namespace {

constexpr int32_t kResult = 40;  // the game flag receiving the result

class ScriptMenuTest : public MsgWindowTest {
protected:
  void SetUp() override {
    MsgWindowTest::SetUp();
    ScriptMenuInit(&Menu());
  }
  ScriptMenu& Menu() { return game.scriptMenu; }
  ListController& Lists() { return game.global->touch.lists; }
  int32_t Result() const { return static_cast<int32_t>(game.flags.words[kResult]); }
  void SetResult(int32_t value) { game.flags.words[kResult] = static_cast<uint32_t>(value); }

  // Choices "choice 0" ... with the values 10, 20, 30 ...
  void Fill(int32_t count) {
    ScriptMenuReset(&Menu());
    for (int32_t i = 0; i < count; ++i) {
      const std::string text = "choice " + std::to_string(i);
      ASSERT_EQ(ScriptMenuAdd(&Menu(), text.c_str(), (i + 1) * 10), 1);
    }
  }
  // As "MenuOpen": automatic place, the fade and whether "Back" cancels.
  void Open(int32_t count, int32_t fade = 7, int32_t cancel = 0) {
    Fill(count);
    ScriptMenuOpen(&Menu(), kResult, -1, -1, -1, -1, fade, cancel, 0);
  }
  // A tick of the game scene's order: the lists, then the menu.
  void Step(int32_t n = 1) {
    for (int32_t i = 0; i < n; ++i) {
      TickWith([this] {
        if (Menu().listChannel >= 0) Lists().UpdateLists(Menu().listChannel);
        ScriptMenuUpdate(&Menu());
      });
    }
  }
  void Event(int32_t kind, int32_t id) {
    const ListItem item{id, static_cast<uintptr_t>(id)};
    ListEvent e{};
    e.id = Menu().listChannel;
    e.kind = kind;
    e.item = &item;
    ScriptMenuOnListEvent(e);
  }
};

TEST_F(ScriptMenuTest, LayoutForTheChoicesHeld) {
  struct Case {
    int32_t count, x, y, height;
    int32_t menuX, menuY, rows, menuHeight;
  } const cases[] = {
      {8, -1, -1, -1, 79, 19, 6, 240},   // 139 - 120; 253 / 40 rows and a scroll bar
      {2, -1, -1, -1, 79, 99, 2, 80},
      {3, -1, -1, 100, 79, 79, 3, 100},  // a height below the rows'
      {3, -1, -1, 500, 79, 79, 3, 120},  // and above
      {3, 30, 200, -1, 30, 200, 1, 40},  // 72 / 40: one row
      {24, -1, 260, -1, 79, 260, 1, 40},  // below the screen: still one row
      {1, -1, 136, -1, 79, 136, 1, 40},  // the game scene's own question
  };
  for (const Case& c : cases) {
    Fill(c.count);
    ScriptMenuOpen(&Menu(), kResult, c.x, c.y, -1, c.height, 7, 0, 0);
    const ScriptMenu& m = Menu();
    EXPECT_EQ((std::vector<int32_t>{m.menuX, m.menuY, m.visibleRows, m.menuHeight, m.menuWidth}),
              (std::vector<int32_t>{c.menuX, c.menuY, c.rows, c.menuHeight, 322}))
        << c.count << " " << c.y << " " << c.height;
    ASSERT_GE(m.listChannel, 0);
    const ListChannel& ch = Lists().channels[m.listChannel];
    EXPECT_EQ((std::vector<int32_t>{ch.x, ch.y, ch.width, ch.height, ch.count, ch.itemSize}),
              (std::vector<int32_t>{c.menuX, c.menuY, 322, c.menuHeight, c.count, 40}));
    EXPECT_GE(ch.order, 0) << "active";
    ScriptMenuClose(&Menu(), 0, kScriptMenuKeepResult);
  }
}

TEST_F(ScriptMenuTest, TheCursorStartsOnTheChoiceTheResultHolds) {
  struct Case {
    int32_t held;
    int32_t cursor, result;
  } const cases[] = {{30, 2, 30}, {10, 0, 10}, {35, 0, -1}, {0, 0, -1}};
  for (const Case& c : cases) {
    SetResult(c.held);
    Open(4);
    EXPECT_EQ(Menu().cursor, c.cursor) << c.held;
    EXPECT_EQ(Lists().channels[Menu().listChannel].cursor, c.cursor) << c.held;
    EXPECT_EQ(Result(), c.result) << c.held;
    EXPECT_EQ(Menu().decided, -1);
    EXPECT_EQ(Menu().open, 1u);
  }
}

TEST_F(ScriptMenuTest, TheResultReadsZeroOncePastHalfTheFade) {
  SetResult(20);
  Open(3, 7);
  std::vector<int32_t> results;
  for (int32_t tick = 0; tick < 5; ++tick) {
    Step();
    results.push_back(Result());
  }
  // The fade passes 7 / 2 = 3 on its fourth tick.
  EXPECT_EQ(results, (std::vector<int32_t>{20, 20, 20, 0, 0}));
  EXPECT_EQ(ScriptMenuIsBusy(&Menu()), 1);
}

TEST_F(ScriptMenuTest, AnEarlyDecisionActsOnceHalfTheFadeHasPassed) {
  Open(3, 7);
  Step();
  Event(kListDecided, 2);
  EXPECT_EQ(Menu().decided, 2);
  Step(2);
  EXPECT_EQ(Menu().open, 1u) << "not before half of the fade";
  EXPECT_TRUE(sounds.empty());
  Step();
  EXPECT_EQ(Menu().open, 0u);
  EXPECT_EQ(Result(), 30);
  EXPECT_EQ(sounds, std::vector<int32_t>{0});
  EXPECT_EQ(Menu().fadeFrames, 8);
  // Fading out from 4: busy for four more ticks, then empty.
  int32_t busy = 0;
  while (ScriptMenuIsBusy(&Menu()) != 0 && busy < 20) {
    Step();
    ++busy;
  }
  EXPECT_EQ(busy, 4);
  EXPECT_EQ(Menu().count, 0);
  EXPECT_EQ(Result(), 30) << "kept after the menu is gone";
}

TEST_F(ScriptMenuTest, BackCancelsOnlyWhereAllowed) {
  for (const int32_t cancel : {0, 1}) {
    Open(3, 1, cancel);
    Step();
    sounds.clear();
    Press("Back");
    Step();
    EXPECT_EQ(Menu().open, cancel != 0 ? 0u : 1u) << cancel;
    EXPECT_EQ(Result(), cancel != 0 ? -1 : 0) << cancel;
    EXPECT_EQ(sounds, cancel != 0 ? std::vector<int32_t>{1} : std::vector<int32_t>{}) << cancel;
    ScriptMenuClose(&Menu(), 0, kScriptMenuKeepResult);
    Step(2);
  }
}

TEST_F(ScriptMenuTest, ListEventsMoveTheCursorWithTheirSounds) {
  Open(5);
  struct Case {
    int32_t kind, id;
    int32_t cursor, decided;
    std::vector<int32_t> sounds;
  } const cases[] = {
      {kListCursorMoved, 1, 1, -1, {2}},
      {kListPressed, 1, 1, -1, {}},  // placed where it already is
      {kListPressed, 3, 3, -1, {2}},
      {kListScrolled, 4, 3, -1, {}},
      {kListDecided, 4, 4, 4, {}},
  };
  for (const Case& c : cases) {
    sounds.clear();
    TickWith([&] { Event(c.kind, c.id); });
    EXPECT_EQ(Menu().cursor, c.cursor) << c.kind;
    EXPECT_EQ(Menu().decided, c.decided) << c.kind;
    EXPECT_EQ(sounds, c.sounds) << c.kind;
  }
}

TEST_F(ScriptMenuTest, DownAndEnterChooseTheSecondChoiceThroughTheList) {
  Open(3, 7);
  Step(4);
  sounds.clear();
  Press("Down");
  Step();
  EXPECT_EQ(Menu().cursor, 1);
  Press("Enter");
  Step();
  EXPECT_EQ(Menu().open, 0u);
  EXPECT_EQ(Result(), 20);
  EXPECT_EQ(sounds, (std::vector<int32_t>{2, 0}));
  EXPECT_EQ(Lists().channels[Menu().listChannel].order, -1) << "the channel stopped";
  EXPECT_EQ(Lists().channels[Menu().listChannel].touchOn, 0);
}

TEST_F(ScriptMenuTest, ChoicesAreCopiedCutAndAt24Refused) {
  ScriptMenuReset(&Menu());
  char text[80];
  std::memset(text, 'a', 62);
  std::memcpy(text + 62, "\x82\xa0", 3);  // the pair would end at byte 64
  EXPECT_EQ(ScriptMenuAdd(&Menu(), text, 7), 1);
  std::strcpy(text, "changed");
  EXPECT_EQ(std::string(Menu().choiceText[0]), std::string(62, 'a'));
  for (int32_t i = 1; i < 24; ++i) EXPECT_EQ(ScriptMenuAdd(&Menu(), "x", i), 1) << i;
  EXPECT_EQ(ScriptMenuAdd(&Menu(), "25th", 25), 0);
  EXPECT_EQ(Menu().count, 24);
  EXPECT_EQ(Menu().choiceValue[23], 23);
}

// With every channel taken the menu has none: it cannot be decided, and the
// other lists are left alone; "Back" where allowed and closing still end it.
TEST_F(ScriptMenuTest, WithoutAFreeChannelOnlyBackOrClosingEndsIt) {
  Lists().CloseListChannel(-1);
  const ListItem items[2] = {{0, 0}, {1, 1}};
  std::vector<int32_t> others;
  for (int32_t i = 0; i < kListChannels; ++i) {
    others.push_back(Lists().OpenListChannel());
    Lists().SetListItems(others.back(), items, 2, 40, 40);
    Lists().ActivateList(others.back(), 1);
  }
  Menu().listChannel = -1;
  Open(3, 1, 1);
  EXPECT_EQ(Menu().listChannel, -1);
  Press("Enter");
  Step(2);
  EXPECT_EQ(Menu().open, 1u);
  Press("Back");
  Step();
  EXPECT_EQ(Menu().open, 0u);
  EXPECT_EQ(Result(), -1);
  ScriptMenuDraw(&Menu());
  for (int32_t ch : others) {
    EXPECT_EQ(Lists().channels[ch].id, ch) << "still open";
    EXPECT_GE(Lists().channels[ch].order, 0) << "still active";
  }
}

}  // namespace
