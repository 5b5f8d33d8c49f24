#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "input/list_scroll.h"
#include "platform/input/key_codes.h"
#include "tests/support/touch_fixture.h"

namespace {

namespace pin = platform::input;

class ListScrollTest : public TouchTest {
protected:
  ListController& Lists() { return panels.lists; }
  ListChannel& Channel(int32_t ch) { return panels.lists.channels[ch]; }

  // A list of items with ids 100, 101, ... at (x, y), recording its events
  // and draws, with the keys on.
  int32_t OpenList(int32_t count, int32_t item_size, int32_t x, int32_t y, int32_t width, int32_t height,
                   uint32_t direction = 0) {
    const int32_t ch = Lists().OpenListChannel();
    EXPECT_GE(ch, 0);
    std::vector<ListItem> items;
    for (int32_t i = 0; i < count; ++i) items.push_back({100 + i, static_cast<uintptr_t>(i)});
    Lists().SetListEventCallback(ch, ListRecorder::OnEvent);
    Lists().SetListDrawCallback(ch, ListRecorder::DrawItem, ListRecorder::DrawBegin, ListRecorder::DrawEnd);
    Lists().SetListPosition(ch, x, y);
    Lists().SetListSize(ch, width, height);
    Channel(ch).direction = direction;
    Lists().SetListItems(ch, items.data(), count, item_size, item_size);
    Lists().SetListInput(ch, 1, 1, 0, 0, &owner_);
    return ch;
  }

  // Ten items of 32 pixels, five in view.
  int32_t OpenTenOfFive() { return OpenList(10, 32, 16, 16, 128, 160); }

  // The key is down for one tick (and up from the next).
  void KeyTick(uint8_t key) {
    SetKey(key, true);
    Tick();
    SetKey(key, false);
  }

  int owner_ = 0;
};

TEST_F(ListScrollTest, CursorKeysMoveBetweenTheMarginLines) {
  const int32_t ch = OpenTenOfFive();
  EXPECT_EQ(Lists().SetListScrollFactor(ch, 0.75f), 1.0f);
  Lists().ActivateList(ch, 1);
  EXPECT_EQ(Channel(ch).marginTop, 1);
  EXPECT_EQ(Channel(ch).marginBottom, 3);
  EXPECT_EQ(ListRecorder::Kinds(), std::vector<int32_t>{kListCursorShown});
  for (int32_t expected = 1; expected <= 3; ++expected) {
    ListRecorder::Clear();
    KeyTick(pin::DIK_DOWN);
    EXPECT_EQ(Channel(ch).cursor, expected);
    EXPECT_EQ(Channel(ch).targetScroll, 0.0f);
    ASSERT_EQ(ListRecorder::Kinds(), std::vector<int32_t>{kListCursorMoved});
    EXPECT_EQ(ListRecorder::Events()[0].item->id, 100 + expected);
    EXPECT_EQ(ListRecorder::Events()[0].extra, static_cast<int32_t>(kListByKey));
    Tick();
  }
  ListRecorder::Clear();
  KeyTick(pin::DIK_DOWN);
  EXPECT_EQ(Channel(ch).cursor, 4);
  EXPECT_EQ(Channel(ch).targetScroll, 1.0f);
  EXPECT_NEAR(Lists().GetListScroll(ch), 0.792f, 1e-5);
  Tick();
  EXPECT_EQ(Lists().GetListScroll(ch), 1.0f);
  EXPECT_EQ(ListRecorder::Kinds(), (std::vector<int32_t>{kListCursorMoved, kListScrolled, kListScrolled}));
  EXPECT_EQ(Channel(ch).state, kListAtRest);
}

TEST_F(ListScrollTest, PagesAndWraps) {
  struct Case {
    const char* name;
    int32_t cursor;
    uint8_t key;
    uint8_t no_wrap;
    int32_t moved_to;
    float scroll;   // once settled
    bool instant;   // in view on the key's own tick
  } const cases[] = {
      {"up from the first wraps", 0, pin::DIK_UP, 0, 9, 5.0f, true},
      {"up from the first stays", 0, pin::DIK_UP, 1, 0, 0.0f, true},
      {"down from the last wraps", 9, pin::DIK_DOWN, 0, 0, 0.0f, true},
      {"down from the last stays", 9, pin::DIK_DOWN, 1, 9, 5.0f, true},
      {"page forward to the last margin line", 1, pin::DIK_RIGHT, 0, 3, 0.0f, true},
      {"page forward from the last margin line", 3, pin::DIK_RIGHT, 0, 7, 4.0f, false},
      {"page forward stops at the last", 7, pin::DIK_RIGHT, 0, 9, 5.0f, false},
      {"page forward from the last wraps", 9, pin::DIK_RIGHT, 0, 0, 0.0f, true},
      {"page back to the first margin line", 9, pin::DIK_LEFT, 0, 6, 5.0f, true},
      {"page back from the first wraps", 0, pin::DIK_LEFT, 0, 9, 5.0f, true},
      {"page back from the first stays", 0, pin::DIK_LEFT, 1, 0, 0.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lists().CloseListChannel(-1);
    const int32_t ch = OpenTenOfFive();
    Lists().SetListChannelFlag(ch, c.no_wrap);
    Lists().SetListCursor(ch, c.cursor, 1);
    Lists().ActivateList(ch, 1);
    Ticks(3);
    ASSERT_EQ(Channel(ch).cursor, c.cursor);
    KeyTick(c.key);
    EXPECT_EQ(Channel(ch).cursor, c.moved_to);
    if (c.instant) {
      EXPECT_EQ(Lists().GetListScroll(ch), c.scroll);
    } else {
      EXPECT_NE(Lists().GetListScroll(ch), c.scroll);
    }
    Ticks(2);
    EXPECT_EQ(Lists().GetListScroll(ch), c.scroll);
    EXPECT_EQ(Channel(ch).cursor, c.moved_to);
  }
}

TEST_F(ListScrollTest, HiddenCursorIsShownByTheFirstKey) {
  const int32_t ch = OpenTenOfFive();
  Lists().ActivateList(ch, 0);
  KeyTick(pin::DIK_DOWN);
  EXPECT_EQ(Channel(ch).cursor, 0);
  EXPECT_EQ(Channel(ch).cursorActive, 1);
  KeyTick(pin::DIK_RETURN);  // decides now
  EXPECT_EQ(ListRecorder::Kinds(), (std::vector<int32_t>{kListCursorHidden, kListCursorShown, kListDecided}));
  EXPECT_EQ(ListRecorder::Events().back().item->id, 100);
  // Without an input owner the keys do nothing.
  Lists().SetListInput(ch, 1, 1, 0, 0, nullptr);
  KeyTick(pin::DIK_DOWN);
  EXPECT_EQ(Channel(ch).cursor, 0);
}

TEST_F(ListScrollTest, FlickKeepsScrollingAndSlowsByFriction) {
  struct Case {
    float friction;
    float keep;  // of the velocity per tick
  } const cases[] = {{1.0f, 0.6f}, {0.5f, 0.8f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.friction);
    Lists().CloseListChannel(-1);
    ListRecorder::Clear();
    // Items of 40 units across the screen, twelve in view.
    const int32_t ch = OpenList(100, 40, 0, 0, 480, 270, 1);
    Lists().SetListFriction(ch, c.friction);
    Lists().ActivateList(ch, 1);
    Lists().ScrollListTo(ch, 20.0f, true);
    Move(1200, 450);
    Tick();
    Press(true);
    Tick();
    // -20 pixels a tick is -6 units; the release tick moves as much.
    for (int i = 0; i < 4; ++i) {
      Move(1200 - 20 * (i + 1), 450);
      Tick();
      EXPECT_EQ(Channel(ch).state, kListByTouch);
    }
    EXPECT_NEAR(Channel(ch).targetScroll, 20.6f, 1e-4);
    Move(1100, 450);
    Press(false);
    Tick();
    // 6 / 40 = 0.15 items a tick, of which this tick used the first.
    EXPECT_NEAR(Channel(ch).targetScroll, 20.75f, 1e-4);
    std::vector<float> velocities{Channel(ch).velocity};
    while (Channel(ch).velocity != 0.0f && velocities.size() < 100) {
      Tick();
      velocities.push_back(Channel(ch).velocity);
    }
    EXPECT_NEAR(velocities[0], 0.15f * c.keep, 1e-6);
    for (size_t i = 1; i + 1 < velocities.size(); ++i) {
      EXPECT_NEAR(velocities[i], velocities[i - 1] * c.keep, 1e-6) << i;
    }
    // It stops on the first tick that starts at 0.0025 or less.
    ASSERT_GE(velocities.size(), 2u);
    EXPECT_LE(velocities[velocities.size() - 2], 0.0025f);
    EXPECT_GT(velocities[velocities.size() - 2] / c.keep, 0.0025f);
    if (c.friction == 1.0f) {
      EXPECT_EQ(velocities.size(), 10u);
    }
    // The item under the finger was let go once the touch moved too far to tap.
    EXPECT_EQ(ListRecorder::KindsOf({kListDecided, kListLetGo}), std::vector<int32_t>{kListLetGo});
    EXPECT_EQ(Channel(ch).state, kListAtRest);
  }
}

TEST_F(ListScrollTest, DragPastAnEndIsHalvedAndComesBack) {
  struct Case {
    const char* name;
    uint32_t bounce;
    int32_t step;  // pixels a tick: 7.5 units, 0.234375 items
    std::vector<float> targets;   // after each of three moves
    std::vector<float> settling;  // display on the release tick and the two after
  } const cases[] = {
      {"past the start", 1, 25, {-0.1171875f, -0.234375f, -0.3515625f}, {-0.3515625f, -0.3515625f * 0.056f, 0.0f}},
      {"past the start, stopping hard", 0, 25, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
      // From the end itself the first move is halved too; the release flings
      // on at the mean of the last four moves (-5.625 units: 0.17578125 items).
      {"into the list", 1, -25, {0.1171875f, 0.3515625f, 0.5859375f}, {0.76171875f, 0.8671875f, 0.93046875f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lists().CloseListChannel(-1);
    // Ten items of 32 units across, five in view.
    const int32_t ch = OpenList(10, 32, 0, 0, 160, 270, 1);
    Lists().SetListChannelMode(ch, c.bounce);
    Lists().SetListChannelMode(ch, 7);  // ignored
    EXPECT_EQ(Channel(ch).bounce, c.bounce);
    Lists().ActivateList(ch, 1);
    Move(300, 450);
    Tick();
    Press(true);
    Tick();
    for (int i = 0; i < 3; ++i) {
      Move(300 + c.step * (i + 1), 450);
      Tick();
      EXPECT_NEAR(Channel(ch).targetScroll, c.targets[i], 1e-5) << i;
      EXPECT_EQ(Lists().GetListScroll(ch), c.bounce == 1 ? Channel(ch).targetScroll : 0.0f);
    }
    Press(false);
    for (float expected : c.settling) {
      Tick();
      EXPECT_NEAR(Lists().GetListScroll(ch), expected, 1e-5);
    }
    Press(false);
    Ticks(2);
  }
}

TEST_F(ListScrollTest, ClickOnAnItemDecidesItWhenHeldAndStill) {
  struct Case {
    const char* name;
    int held_ticks;   // between press and release
    int32_t move_px;  // across, on the first held tick
    std::vector<int32_t> kinds;
  } const cases[] = {
      {"held one tick", 1, 0, {kListPressed, kListCursorHidden, kListCursorMoved, kListDecided, kListLetGo}},
      {"released at once", 0, 0, {kListPressed, kListCursorHidden, kListCursorMoved}},
      {"moved 10 units", 1, 34, {kListPressed, kListCursorHidden, kListCursorMoved}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lists().CloseListChannel(-1);
    const int32_t ch = OpenTenOfFive();
    Lists().ActivateList(ch, 1);
    // Item 2 spans 80..112 units down; its middle is at 96.
    Move(Px(80.0f), 321);
    Tick();
    ListRecorder::Clear();
    Press(true);
    Tick();
    for (int i = 0; i < c.held_ticks; ++i) {
      Move(Px(80.0f) + c.move_px, 321);
      Tick();
    }
    Press(false);
    Tick();
    EXPECT_EQ(ListRecorder::Kinds(), c.kinds);
    for (const ListEvent& e : ListRecorder::Events()) {
      ASSERT_NE(e.item, nullptr);
      EXPECT_EQ(e.item->id, 102);
      EXPECT_EQ(e.id, ch);
    }
    EXPECT_EQ(Channel(ch).cursor, 2);
    Ticks(2);
  }
}

TEST_F(ListScrollTest, SetCursorFindsTheNearestItemWithTheId) {
  const int32_t ids[] = {9, 5, 1, 5, 9, 3};
  struct Case {
    int32_t from, value, mode, to;
  } const cases[] = {
      {2, 5, 0, 3},   // one either way: forward
      {2, 9, 0, 4},   // two either way: forward
      {3, 9, 0, 4},
      {5, 9, 0, 4},   // only backward
      {5, 5, 0, 3},
      {1, 9, 0, 0},   // backward strictly nearer
      {2, 42, 0, 2},  // none
      {2, 99, 1, 5},  // index mode, kept inside the list
      {2, -3, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(c.value));
    Lists().CloseListChannel(-1);
    const int32_t ch = Lists().OpenListChannel();
    std::vector<ListItem> items;
    for (int32_t id : ids) items.push_back({id, 0});
    Lists().SetListItems(ch, items.data(), 6, 32, 32);
    Lists().SetListEventCallback(ch, ListRecorder::OnEvent);
    Lists().SetListCursor(ch, c.from, 1);
    ListRecorder::Clear();
    EXPECT_EQ(Lists().SetListCursor(ch, c.value, c.mode), c.to);
    EXPECT_EQ(Channel(ch).cursorActive, 1);
    if (c.to == c.from) {
      EXPECT_TRUE(ListRecorder::Events().empty());
    } else {
      ASSERT_EQ(ListRecorder::Kinds(), std::vector<int32_t>{kListCursorMoved});
      EXPECT_EQ(ListRecorder::Events()[0].extra, 4);
      EXPECT_EQ(ListRecorder::Events()[0].item, &Channel(ch).items[c.to]);
    }
  }
}

TEST_F(ListScrollTest, TouchLockStopsTouchesButNotKeys) {
  const int32_t ch = OpenTenOfFive();
  Lists().ActivateList(ch, 1);
  EXPECT_EQ(Lists().SetListTouchLock(1), 0);
  for (const bool locked : {true, false}) {
    SCOPED_TRACE(locked);
    Lists().SetListTouchLock(locked ? 1 : 0);
    Lists().ScrollListTo(ch, 0.0f, true);
    Move(Px(60.0f), Px(100.0f));
    Tick();
    Press(true);
    Tick();
    for (int i = 1; i <= 3; ++i) {
      Move(Px(60.0f), Px(100.0f) - 33 * i);  // 10 units up a tick
      Tick();
    }
    // Three moves of 10 units up, the first halved at the list's start.
    if (locked) {
      EXPECT_EQ(Lists().GetListScroll(ch), 0.0f);
    } else {
      EXPECT_NEAR(Lists().GetListScroll(ch), 0.78125f, 0.01f);
    }
    EXPECT_EQ(Channel(ch).dragging, locked ? 0 : 1);
    Press(false);
    Ticks(20);
    Lists().SetListCursor(ch, 0, 1);
    KeyTick(pin::DIK_DOWN);
    EXPECT_EQ(Channel(ch).cursor, 1);
  }
  EXPECT_EQ(Lists().SetListTouchLock(0), 0);
}

TEST_F(ListScrollTest, ListsShorterThanAnItemAndEmptyListsStaySound) {
  for (int32_t height : {0, 10}) {
    SCOPED_TRACE(height);
    Lists().CloseListChannel(-1);
    ListRecorder::Clear();
    const int32_t ch = OpenList(3, 32, 16, 16, 128, height);
    Lists().ActivateList(ch, 1);
    // Flung past its end, then paged and moved both ways.
    Lists().ScrollListTo(ch, 3.5f, true);
    Channel(ch).velocity = 0.5f;
    Ticks(10);
    EXPECT_EQ(Lists().GetListScroll(ch), height == 0 ? 3.0f : 2.6875f);  // back at the end
    for (uint8_t key : {pin::DIK_RIGHT, pin::DIK_RIGHT, pin::DIK_LEFT, pin::DIK_DOWN, pin::DIK_UP, pin::DIK_UP}) {
      KeyTick(key);
      Tick();
      ASSERT_GE(Channel(ch).cursor, 0);
      ASSERT_LE(Channel(ch).cursor, 2);
    }
    EXPECT_TRUE(std::isfinite(Lists().GetListScroll(ch)));

    // A page of less than one item is no page: from the last margin line the
    // cursor stays, and so does the view.
    Lists().SetListCursor(ch, 0, 1);
    Lists().ScrollListTo(ch, 1.0f, true);
    Ticks(3);
    const int32_t on_margin = Channel(ch).cursor;
    KeyTick(pin::DIK_RIGHT);
    Ticks(2);
    EXPECT_EQ(Channel(ch).cursor, on_margin);
    EXPECT_EQ(Lists().GetListScroll(ch), 1.0f);
    for (const ListEvent& e : ListRecorder::Events()) {
      ASSERT_NE(e.item, nullptr);
      EXPECT_GE(e.item - Channel(ch).items, 0);
      EXPECT_LT(e.item - Channel(ch).items, 3);
      EXPECT_TRUE(std::isfinite(e.margin));
    }
  }

  // Without items the events carry no item and nothing is drawn.
  Lists().CloseListChannel(-1);
  ListRecorder::Clear();
  const int32_t ch = OpenList(0, 32, 16, 16, 128, 160);
  Lists().ActivateList(ch, 1);
  EXPECT_EQ(Lists().SetListCursor(ch, 5, 1), 0);
  Lists().SetListCursor(ch, 100, 0);
  KeyTick(pin::DIK_DOWN);
  Tick();
  EXPECT_EQ(Channel(ch).cursorActive, 0);
  ASSERT_FALSE(ListRecorder::Events().empty());
  for (const ListEvent& e : ListRecorder::Events()) EXPECT_EQ(e.item, nullptr);
  int32_t first = 0, last = 0;
  Lists().GetListVisibleRange(ch, &first, &last);
  EXPECT_EQ(first, -1);
  EXPECT_EQ(last, -1);
  Lists().DrawList(ch);
  ASSERT_EQ(ListRecorder::Draws().size(), 2u);
  EXPECT_EQ(ListRecorder::Draws()[0].what, 'b');
  EXPECT_EQ(ListRecorder::Draws()[1].what, 'e');
}

TEST_F(ListScrollTest, DrawingGoesFromTheBottomOfTheOrderUp) {
  const int32_t a = OpenTenOfFive();
  Lists().SetListCursor(a, 1, 1);
  const int32_t b = OpenList(3, 20, 200, 40, 100, 100);
  Lists().ActivateList(a, 1);
  Lists().ActivateList(b, 0);  // takes the top
  EXPECT_EQ(Channel(b).order, 0);
  EXPECT_EQ(Channel(a).order, 1);
  Lists().ScrollListTo(a, 0.5f, true);
  Tick();
  ListRecorder::Clear();
  Lists().DrawList(-1);
  std::string shape;
  for (const ListRecorder::Draw& d : ListRecorder::Draws()) shape += d.what;
  EXPECT_EQ(shape, "biiiiiiebiiie");
  const auto& draws = ListRecorder::Draws();
  EXPECT_EQ(draws[0].list.id, a);
  EXPECT_EQ(draws[0].list.order, 1);
  const int32_t ys[] = {0, 32, 64, 96, 128, 160};
  for (int i = 0; i < 6; ++i) {
    const ListItemDrawRecord& item = draws[1 + i].item;
    EXPECT_EQ(item.item->id, 100 + i);
    EXPECT_EQ(item.x, 16);
    EXPECT_EQ(item.y, ys[i]);
    EXPECT_EQ(item.itemSize, 32);
    EXPECT_EQ(item.selected, i == 1 ? 1 : 0);
    EXPECT_FLOAT_EQ(item.margin, i == 0 || i == 5 ? -0.5f : std::min(i - 0.5f, 4.5f - i));
  }
  EXPECT_EQ(draws[8].list.id, b);
  EXPECT_EQ(draws[9].item.y, 40);
  EXPECT_EQ(draws[9].item.selected, 0);  // b's cursor is hidden

  ListRecorder::Clear();
  Lists().DrawList(b);
  EXPECT_EQ(ListRecorder::Draws().size(), 5u);
}

TEST_F(ListScrollTest, ChannelsOrderAndNeutralAnswers) {
  EXPECT_EQ(Lists().OpenListChannel(), 0);
  EXPECT_EQ(Lists().OpenListChannel(), 1);
  EXPECT_EQ(Lists().OpenListChannel(), 2);
  EXPECT_EQ(Lists().OpenListChannel(), 3);
  EXPECT_EQ(Lists().OpenListChannel(), -1);
  EXPECT_TRUE(Lists().CloseListChannel(2));
  EXPECT_FALSE(Lists().CloseListChannel(2));
  EXPECT_EQ(Lists().OpenListChannel(), 2);
  EXPECT_TRUE(Lists().CloseListChannel(-1));
  EXPECT_FALSE(Lists().CloseListChannel(-1));

  // Free and out-of-range channels answer with neutral values.
  for (int32_t ch : {-2, 0, 4}) {
    SCOPED_TRACE(ch);
    EXPECT_EQ(Lists().SetListCursor(ch, 1, 1), -1);
    EXPECT_EQ(Lists().GetListScroll(ch), 0.0f);
    EXPECT_EQ(Lists().GetListVisibleCount(ch), 0.0f);
    EXPECT_EQ(Lists().GetListItemAtPoint(ch, 20, 20), -1);
    EXPECT_FALSE(Lists().IsPointInList(ch, 20, 20, false));
    EXPECT_EQ(Lists().SetListOrder(ch, 0), -1);
    ListEvent e;
    EXPECT_FALSE(Lists().GetListScrollInfo(ch, &e));
    int32_t first = 0, last = 0;
    Lists().GetListMarginRange(ch, &first, &last);
    EXPECT_EQ(first + last, -2);
  }

  // Three lists over one another; the newest active takes the top.
  const int32_t a = OpenList(5, 32, 0, 0, 200, 160);
  const int32_t b = OpenList(5, 32, 100, 0, 200, 160);
  const int32_t c = OpenList(5, 32, 0, 0, 100, 100);
  EXPECT_EQ(Lists().SetListOrder(c, 2), -1);  // where it will go
  Lists().ActivateList(a, 1);
  Lists().ActivateList(b, 1);
  Lists().ActivateList(c, 1);
  const auto order = [this] {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < Lists().activeCount; ++i) ids.push_back(Lists().activeOrder[i]->id);
    return ids;
  };
  EXPECT_EQ(order(), (std::vector<int32_t>{b, a, c}));
  EXPECT_TRUE(Lists().IsPointInList(a, 150, 50, false));
  EXPECT_FALSE(Lists().IsPointInList(a, 150, 50, true));  // b covers it
  EXPECT_TRUE(Lists().IsPointInList(a, 50, 50, true));
  EXPECT_EQ(Lists().SetListOrder(c, 0), 2);
  EXPECT_EQ(order(), (std::vector<int32_t>{c, b, a}));
  Lists().DeactivateList(b);
  EXPECT_EQ(order(), (std::vector<int32_t>{c, a}));
  EXPECT_EQ(Channel(a).order, 1);

  // A press on a covered list goes to the one on top; a press on a list's
  // own part brings it to the top. Keys act on the top list only.
  Lists().ActivateList(b, 1);
  EXPECT_EQ(order(), (std::vector<int32_t>{b, c, a}));
  Move(Px(150.0f), Px(50.0f));
  Press(true);
  Tick();
  EXPECT_EQ(order(), (std::vector<int32_t>{b, c, a}));
  Press(false);
  Ticks(2);
  Move(Px(50.0f), Px(130.0f));
  Press(true);
  Tick();
  EXPECT_EQ(order(), (std::vector<int32_t>{a, b, c}));
  Press(false);
  Ticks(2);
  Lists().SetListCursor(a, 0, 1);
  Lists().SetListCursor(b, 0, 1);
  KeyTick(pin::DIK_DOWN);
  EXPECT_EQ(Channel(a).cursor, 1);
  EXPECT_EQ(Channel(b).cursor, 0);
}

TEST_F(ListScrollTest, ScrolledViewKeepsTheCursorBetweenItsMarginLines) {
  struct Case {
    int32_t cursor;
    float scroll;
    int32_t kept;
  } const cases[] = {
      {0, 5.0f, 6},  // below the first margin line
      {9, 0.0f, 3},  // past the last margin line
      {9, 5.0f, 9},  // the last item in view may hold it
      {0, 0.0f, 0},  // as may the first
      {5, 2.0f, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cursor) + " " + std::to_string(c.scroll));
    Lists().CloseListChannel(-1);
    const int32_t ch = OpenTenOfFive();
    Lists().SetListCursor(ch, c.cursor, 1);
    Lists().ActivateList(ch, 1);
    Lists().ScrollListTo(ch, c.scroll, true);
    Tick();
    EXPECT_EQ(Channel(ch).cursor, c.kept);
  }
}

}  // namespace
