// The item list on the game scene through the menu harness: rows built from
// a block the test defines, the key cursor with its wrap and pages, the
// glide and the springs, decisions, row kinds and the caption's texts.
#include <string>
#include <vector>

#include "menu/item_list.h"
#include "tests/support/menu_harness.h"

namespace {

// Opens an item list through the harness, feeds it keys, touches or direct calls, and reads its
// fields after the updates that follow. OpenList defines the menu, opens it, fills it and then
// shows it. A test sends input first and ticks next, because the cursor, the decision and the view
// change in the update. The list has eight row windows, and window 2 shows topEntry, so row and
// entry numbers differ by 2 less the top.
class ItemListTest : public MenuHarness {
protected:
  void SetUp() override {
    MenuHarness::SetUp();
    // A row is 82 high here, and the scroll positions in the tests are multiples of that height.
    DefineMenu("ITEMLISTBTNMENU", [](float x, float y) -> CKrQuiWindowBase* {
      return MakeMenu<CKrQuiItemListBtn>(WindowBlock().At(x, y), {WindowBlock("ITEMLISTBTN").Size(400, 82)});
    });
  }
  void TearDown() override {
    // The windows go while the harness they were opened through is still set up.
    WindowDestroyAll();
    MenuHarness::TearDown();
  }

  // The list in the mode as the current menu, filled with `count` ids
  // (100 + index, marks 1000 + index) and shown at once.
  CKrQuiItemListMenu* OpenList(int32_t count, int32_t mode = 0, const ListSubData* sub = nullptr) {
    // The mode is captured by value because the stored builder outlives this call's parameters.
    DefineMenu("LIST", [mode](float x, float y) -> CKrQuiWindowBase* {
      WindowBlock b = WindowBlock().Hit(0, 0, 480, 328);
      b.Name("LIST").At(x + 100, y + 40);
      b.Params().partValue = mode;
      auto* list = MakeMenu<CKrQuiItemListMenu>(b, {});
      if (list != nullptr) list->focusEnabled = 1;
      return list;
    });
    auto* list = static_cast<CKrQuiItemListMenu*>(Open("LIST"));
    if (list == nullptr) return nullptr;
    ids_.resize(static_cast<size_t>(count));
    marks_.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      ids_[i] = 100 + i;
      marks_[i] = 1000 + i;
    }
    // Without a block the size passed is 0, which gives plain rows.
    list->SetList(ids_.data(), marks_.data(), count, sub, sub != nullptr ? static_cast<int32_t>(sizeof *sub) : 0);
    list->Show(1, 1, 1);
    list->SetActive(1, 1, 1);
    list->SetEnabled(1, 1, 1);
    return list;
  }

  // With top entry 12 and cursor row 3 this gives 3 - 2 + 12 = 13.
  static int32_t CursorEntry(const CKrQuiItemListMenu* list) { return list->cursorRow - 2 + list->topEntry; }
  static CKrQuiItemListBtn* RowAt(const CKrQuiItemListMenu* list, int32_t i) {
    return dynamic_cast<CKrQuiItemListBtn*>(list->children[i]);
  }

  // Held by the fixture so that the arrays given to SetList outlive OpenList. A second OpenList in
  // a test refills them.
  std::vector<int32_t> ids_;
  std::vector<int32_t> marks_;
};

TEST_F(ItemListTest, EightRowsAreBuiltFromTheRowBlockWithTheirPartIdsValuesAndSize) {
  CKrQuiItemListMenu* list = OpenList(3, 2);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->childCount, 8);
  EXPECT_EQ(list->listKind, 0);
  for (int32_t i = 0; i < 8; ++i) {
    CKrQuiItemListBtn* row = RowAt(list, i);
    ASSERT_NE(row, nullptr) << i;
    EXPECT_EQ(row->params.partId, 38 + i);
    EXPECT_EQ(row->params.buttonNo, 1);
    EXPECT_EQ(row->GetValue(), i);
    EXPECT_EQ(row->params.width, 400.0f);
    EXPECT_EQ(row->params.height, 82.0f);
    EXPECT_EQ(row->params.hitRight, 400.0f);
    ASSERT_NE(row->button, nullptr);
    EXPECT_EQ(row->button->params.partValue, 2) << "mode 2 reaches the row's part";
    EXPECT_NE(FindTouchRegion(row->TouchRegionId()), nullptr);
  }
  // The entries are read from the rows after an update, unlike the part ids and sizes above, which
  // are there from the building.
  Tick();
  // Row window 2 shows entry 0; the rows around the three entries are empty.
  const std::vector<int32_t> shown = {-1, -1, 100, 101, 102, -1, -1, -1};
  for (int32_t i = 0; i < 8; ++i) {
    // With the top at 0, row i stands for entry i - 2: rows 0 and 1 lie before the first entry,
    // rows 5 to 7 after the last.
    EXPECT_EQ(RowAt(list, i)->entryId, shown[i]) << i;
    EXPECT_EQ(RowAt(list, i)->GetState(), shown[i] == -1 ? 1 : 0) << i;
  }
  EXPECT_EQ(RowAt(list, 2)->markWord, 1000);
  EXPECT_EQ(RowAt(list, 3)->params.y, 82.0f);
}

TEST_F(ItemListTest, SetListKeepsAtMost2017EntriesAndCopiesTheSubData) {
  const ListSubData sub{3, 2, 55};
  CKrQuiItemListMenu* list = OpenList(2100, 0, &sub);
  ASSERT_NE(list, nullptr);
  // Of the 2100 ids the last 83 are dropped, so index 2016 is the last one kept and holds 100 +
  // 2016 = 2116.
  EXPECT_EQ(list->entryCount, 2017);
  EXPECT_EQ(list->ids[2016], 2116);
  ASSERT_NE(list->subData, nullptr);
  // The list holds its own copy of the block, not the caller's address.
  EXPECT_NE(list->subData, static_cast<const void*>(&sub));
  EXPECT_EQ(list->subDataSize, 12);
  Tick();
  EXPECT_EQ(RowAt(list, 2)->rowKind, kItemRowMix);
  EXPECT_EQ(RowAt(list, 2)->referenceValue, 2);
  EXPECT_EQ(RowAt(list, 2)->compareItem, 55);

  const int32_t few[] = {7, 8};
  // A shorter refill replaces the long list: id 102 at index 2 gives way to -1, and the missing
  // block turns the rows plain again.
  list->SetList(few, nullptr, 2, nullptr, 0);
  EXPECT_EQ(list->subData, nullptr);
  EXPECT_EQ(list->entryCount, 2);
  EXPECT_EQ(list->marks[1], 0) << "no marks: zeros";
  EXPECT_EQ(list->ids[2], -1);
  Tick();
  EXPECT_EQ(RowAt(list, 2)->rowKind, kItemRowPlain);
}

TEST_F(ItemListTest, RowKindsFollowTheListMode) {
  struct Case {
    int32_t mode;
    int32_t kind;
  };
  CKrQuiItemListBtn row;
  // Modes 0 to 3 give kinds 2 to 5, mode 7 shares kind 5 with mode 3, and 8 and 9 give 6 and 1.
  // The values just outside, -1 and 10, fall back to 0.
  for (const Case& c : {Case{-1, 0}, Case{10, 0}, Case{9, 1}, Case{0, 2}, Case{1, 3}, Case{2, 4}, Case{3, 5},
                        Case{7, 5}, Case{8, 6}}) {
    const ListSubData sub{c.mode, -1, -1};
    row.SetItem(5, 0, reinterpret_cast<intptr_t>(&sub), sizeof sub);
    EXPECT_EQ(row.rowKind, c.kind) << c.mode;
    // The same valid block with size 0 is ignored, so the pointer alone does not set the kind.
    row.SetItem(5, 0, reinterpret_cast<intptr_t>(&sub), 0);
    EXPECT_EQ(row.rowKind, kItemRowPlain) << "size 0: " << c.mode;
  }
  row.SetItem(5, 0, 0, 12);
  EXPECT_EQ(row.rowKind, kItemRowPlain) << "no block";
}

TEST_F(ItemListTest, ThreeEntriesKeepTheCursorOnThemAndDownWrapsToTheFirst) {
  CKrQuiItemListMenu* list = OpenList(3);
  ASSERT_NE(list, nullptr);
  Tick();
  EXPECT_EQ(list->GetCursorItem(), 100);
  // Three entries fit in the four visible rows, so the top stays at 0 even when the cursor wraps.
  for (int32_t want : {1, 2, 0}) {
    PressAction("Down");
    Tick();
    EXPECT_EQ(CursorEntry(list), want);
    EXPECT_EQ(list->topEntry, 0);
    Tick();  // the key comes up
  }
  PressAction("Up");
  Tick();
  EXPECT_EQ(CursorEntry(list), 2) << "Up wraps to the last";
  EXPECT_EQ(list->GetCursorItem(), 102);
  // A fresh press at the last entry would wrap, as the loop above shows; a key held for 30 updates
  // does not.
  HoldAction("Down");
  Tick(30);
  EXPECT_EQ(CursorEntry(list), 2) << "held Down stays at the last";
}

TEST_F(ItemListTest, RightDropsToTheFourthVisibleRowThenPagesByFour) {
  CKrQuiItemListMenu* list = OpenList(20);
  ASSERT_NE(list, nullptr);
  Tick();
  struct Step {
    int32_t top, row;
  };
  // The first press moves the cursor from entry 0 to entry 3 without scrolling. The next four add
  // 4 to the top, reaching entries 7, 11, 15 and 19, and the sixth wraps to entry 0 on row 2.
  for (const Step& s : {Step{0, 5}, Step{4, 5}, Step{8, 5}, Step{12, 5}, Step{16, 5}, Step{0, 2}}) {
    PressAction("Right");
    Tick();
    EXPECT_EQ(list->topEntry, s.top);
    EXPECT_EQ(list->cursorRow, s.row);
    Tick();  // the key comes up
  }
  EXPECT_EQ(SoundIds(), std::vector<int32_t>(6, 2));
  PressAction("Left");
  Tick();
  EXPECT_EQ(CursorEntry(list), 19) << "Left at the first entry wraps to the last";
  Tick(60);
  // Entry 19 on the fourth visible row puts the top at 16.
  EXPECT_EQ(list->scrollPos, -16.0f * 82.0f) << "glided to the top entry";
  EXPECT_EQ(list->scrollSpeed, 0.0f);
}

TEST_F(ItemListTest, TheViewSpringsBackInsideItsEntriesAndSnaps) {
  struct Case {
    int32_t count;
    float from, to;
  };
  // Twenty entries with four visible allow positions from 0 down to -(20 - 4) * 82 = -1312. Three
  // entries fit, so their one resting place is 0. A position inside the range, such as -500, stays
  // even between two rows.
  for (const Case& c : {Case{20, 120.0f, 0.0f}, Case{20, 0.05f, 0.0f}, Case{20, -2000.0f, -1312.0f},
                        Case{3, -300.0f, 0.0f}, Case{20, -500.0f, -500.0f}}) {
    CKrQuiItemListMenu* list = OpenList(c.count);
    ASSERT_NE(list, nullptr);
    SetPointerMode(true);
    list->scrollPos = c.from;
    Tick(90);
    EXPECT_EQ(list->scrollPos, c.to) << c.from;
    EXPECT_EQ(list->scrollSpeed, 0.0f) << c.from;
    WindowDestroyAll();
  }
  CKrQuiItemListMenu* list = OpenList(20);
  ASSERT_NE(list, nullptr);
  SetPointerMode(true);
  list->scrollPos = 0.09f;
  Tick();
  EXPECT_EQ(list->scrollPos, 0.0f) << "below 0.1: snapped at once";
}

TEST_F(ItemListTest, EnterOnTheThirdVisibleRowDecidesItsEntryForOneUpdate) {
  CKrQuiItemListMenu* list = OpenList(30);
  ASSERT_NE(list, nullptr);
  // Entry 13 lands on row 5 with the top at 10. Up then moves to row 4, which is entry 4 - 2 + 10
  // = 12, without scrolling.
  list->SetCursorToItem(113, 1);
  ASSERT_EQ(list->topEntry, 10);
  Tick();
  PressAction("Up");
  Tick();
  ASSERT_EQ(list->cursorRow, 4) << "the third visible row";
  PressAction("Enter");
  Tick();
  EXPECT_EQ(list->decidedEntry, 12);
  EXPECT_EQ(list->decidedId, 112);
  EXPECT_EQ(list->decidedMark, 1012);
  Tick();
  // The next update clears the decision, so a reader must take it in the update that made it.
  EXPECT_EQ(list->decidedEntry, -1);
  EXPECT_EQ(list->decidedId, -1);
  EXPECT_EQ(list->decidedMark, 0);
}

TEST_F(ItemListTest, SetCursorToItemPutsTheEntryOnTheFourthVisibleRow) {
  struct Case {
    int32_t id;
    int32_t top, row;
  };
  CKrQuiItemListMenu* list = OpenList(30);
  ASSERT_NE(list, nullptr);
  // The top is the entry less 3 but not below 0: entry 20 gives 17, while entry 1 keeps the top at
  // 0 and sits on row 3. The ids -1 and 999 are not in the list and leave the cursor where it was.
  for (const Case& c : {Case{101, 0, 3}, Case{120, 17, 5}, Case{-1, 17, 5}, Case{999, 17, 5}, Case{129, 26, 5}}) {
    list->SetCursorToItem(c.id, 1);
    EXPECT_EQ(list->topEntry, c.top) << c.id;
    EXPECT_EQ(list->cursorRow, c.row) << c.id;
    EXPECT_EQ(list->scrollPos, -82.0f * static_cast<float>(c.top)) << c.id;
  }
  EXPECT_EQ(list->GetCursorItem(), 129);
  // Entry 10 asks for top 7, but the view moves there during the updates.
  list->SetCursorToItem(110, 0);
  EXPECT_EQ(list->scrollPos, -82.0f * 26.0f) << "not immediate: glides from where it was";
  Tick(60);
  EXPECT_EQ(list->scrollPos, -82.0f * 7.0f);
}

TEST_F(ItemListTest, ATapOnARowDecidesItsEntryAndEmptyRowsTakeNoTap) {
  CKrQuiItemListMenu* list = OpenList(30);
  ASSERT_NE(list, nullptr);
  list->SetCursorToItem(115, 1);
  ASSERT_EQ(list->topEntry, 12);
  Tick(2);
  // Row 3 with the top at 12 shows entry 13, two above the cursor's entry 15.
  Tap(list->children[3]->TouchRegionId());
  Tick();
  EXPECT_EQ(list->decidedEntry, -1) << "the touch began";
  EXPECT_EQ(list->cursorRow, 3) << "the cursor follows the touched row";
  Tick();
  EXPECT_EQ(list->decidedEntry, 13);
  EXPECT_EQ(list->decidedId, 113);
  Tick();
  EXPECT_EQ(list->decidedEntry, -1) << "for one update";

  CKrQuiItemListMenu* few = OpenList(2);
  ASSERT_NE(few, nullptr);
  Tick(2);
  Tap(few->children[5]->TouchRegionId());  // below the last entry
  Tick(2);
  EXPECT_EQ(few->decidedEntry, -1);
}

TEST_F(ItemListTest, AnEmptyListHasNoFocusAndNoCursorItem) {
  CKrQuiItemListMenu* list = OpenList(0);
  ASSERT_NE(list, nullptr);
  PressAction("Down");
  Tick();
  EXPECT_EQ(list->focus, nullptr);
  // With no entries the cursor row stands for nothing, so the id is -1 and Enter has nothing to
  // decide.
  EXPECT_EQ(list->GetCursorItem(), -1);
  PressAction("Enter");
  Tick();
  EXPECT_EQ(list->decidedEntry, -1);
}

}  // namespace
