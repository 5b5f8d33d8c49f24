// The generic list on the game scene through the menu harness: rows built
// from blocks the test defines, the key cursor, pages, headers, pointer
// decisions, drag and wheel.
#include <algorithm>
#include <string>
#include <vector>

#include "core/table/text_db.h"
#include "tests/support/menu_harness.h"
#include "ui/diary_list.h"

namespace {

// Runs list windows tick by tick through the menu harness and checks where the cursor, the view
// and the decision end up. OpenList defines and opens a list of a given kind, fills it with
// numbered entries and shows it at once; the tests then send keys, taps, drags or wheel turns and
// read the list's fields after a tick. The position is split between topIndex, the first entry in
// view, and cursorRow, a slot number that starts at 2 for that entry. Input takes effect in the
// next tick, so the count of ticks after it is part of what is tested.
class DiaryListTest : public MenuHarness {
protected:
  void SetUp() override {
    MenuHarness::SetUp();
    // The row blocks for the kinds used here; a list whose entries include headers also needs one
    // for its header rows. Kind 4 is left out, and its test defines a block of its own.
    for (const char* block : {"STORYLISTBTNMENU", "QUESTLISTBTNMENU", "KEYCONFIGLISTBTNMENU", "GROUPLISTBTNMENU"}) {
      DefineMenu(block, [](float x, float y) -> CKrQuiWindowBase* {
        return MakeMenu<CKrQuiDiaryListBtn>(WindowBlock().At(x, y),
                                            {WindowBlock("DIARYLISTBTN"), WindowBlock("UNKNOWN")});
      });
    }
    // This switch is global, so it is reset before and after each test to keep one test's setting
    // from reaching the next.
    DiaryWheelByPointer = 0;
  }
  void TearDown() override {
    DiaryWheelByPointer = 0;
    WindowDestroyAll();
    MenuHarness::TearDown();
  }

  // The list of the kind as the current menu, filled with `count` entries
  // (id 100 + index, the given ones headers) and shown at once.
  CKrQuiDiaryListMenu* OpenList(int32_t count, std::vector<int32_t> headers = {}, int32_t kind = 0,
                                WindowBlock block = WindowBlock().Hit(0, 0, 208, 288)) {
    // The block and the kind are captured by value, since the factory is kept by the harness and
    // runs when the menu is opened.
    DefineMenu("LIST", [block, kind](float x, float y) -> CKrQuiWindowBase* {
      WindowBlock b = block;
      b.Name("LIST").At(x + 100, y + 40);
      b.Params().partValue = kind;
      auto* list = MakeWindow<CKrQuiDiaryListMenu>(b);
      if (list != nullptr) list->focusEnabled = 1;
      return list;
    });
    auto* list = static_cast<CKrQuiDiaryListMenu*>(Open("LIST"));
    if (list == nullptr) return nullptr;
    // The entries live in the fixture, not in this function, so a test can hand the same array to
    // SetList again.
    entries_.assign(static_cast<size_t>(count), ListEntry{});
    for (int32_t i = 0; i < count; ++i) entries_[i].id = 100 + i;
    for (int32_t h : headers) entries_[h].group = 1;
    list->SetList(entries_.data(), count);
    list->Show(1, 1, 1);
    list->SetActive(1, 1, 1);
    list->SetEnabled(1, 1, 1);
    return list;
  }

  // Two slots lie above the first visible entry, hence the 2: topIndex 7 with cursorRow 7 is entry
  // 12.
  static int32_t CursorEntry(const CKrQuiDiaryListMenu* list) { return list->topIndex + list->cursorRow - 2; }

  std::vector<ListEntry> entries_;
};

TEST_F(DiaryListTest, RowsAreBuiltFromTheKindsBlockWithTheirPartsAndGeometry) {
  CKrQuiDiaryListMenu* list = OpenList(12, {4});
  ASSERT_NE(list, nullptr);
  // Ten row windows are reused for whatever is in view, and each header adds one of its own, so
  // one header makes eleven children.
  ASSERT_EQ(list->childCount, 11);
  EXPECT_EQ(list->listKind, 10) << "headers exist";
  for (int32_t i = 0; i < 10; ++i) {
    auto* row = dynamic_cast<CKrQuiDiaryListBtn*>(list->children[i]);
    ASSERT_NE(row, nullptr) << i;
    EXPECT_EQ(row->params.partId, 38 + i);
    EXPECT_EQ(row->params.buttonNo, 1);
    EXPECT_EQ(row->params.width, 208.0f);
    EXPECT_EQ(row->params.cursorLeft, -16.0f);
    EXPECT_EQ(row->button->params.partValue, 0);
    EXPECT_EQ(row->rowIndex, i);
    EXPECT_NE(FindTouchRegion(row->TouchRegionId()), nullptr);
  }
  auto* header = dynamic_cast<CKrQuiDiaryListBtn*>(list->children[10]);
  ASSERT_NE(header, nullptr);
  // A header is placed by its entry, 4 * 48 = 192, and its rowIndex is the entry's index. For the
  // ten plain rows rowIndex is the slot.
  EXPECT_EQ(header->params.y, 192.0f);
  EXPECT_EQ(header->rowIndex, 4);
  EXPECT_EQ(header->button->params.partValue, 10);
  // The entry ids and the empty state are checked only after a tick has run over the new rows.
  Tick();
  EXPECT_EQ(header->isGroup, 1);
  EXPECT_EQ(header->entryId, 104);
  // Slot 6 shows entry 6 - 2 = 4, which the header's own window draws. The plain row there must be
  // empty and disabled, or the entry would appear and react twice.
  auto* over = dynamic_cast<CKrQuiDiaryListBtn*>(list->children[6]);  // shows entry 4
  EXPECT_EQ(over->empty, 1);
  EXPECT_EQ(over->enabled, 0);
}

TEST_F(DiaryListTest, SetCursorPlacesTheViewAndIgnoresIndicesOutsideTheEntries) {
  struct Case {
    int32_t index;
    int32_t top, row;
  };
  CKrQuiDiaryListMenu* list = OpenList(30);
  ASSERT_NE(list, nullptr);
  // The view starts five entries above the cursor but not before entry 0: index 12 gives top 7 and
  // row 7, index 3 gives top 0 and row 5. The cases build on each other, since -1 and 30 must
  // leave the position of index 12 untouched.
  for (const Case& c : {Case{3, 0, 5}, Case{12, 7, 7}, Case{-1, 7, 7}, Case{30, 7, 7}, Case{29, 24, 7}}) {
    list->SetCursor(c.index, 1);
    EXPECT_EQ(list->topIndex, c.top) << c.index;
    EXPECT_EQ(list->cursorRow, c.row) << c.index;
    EXPECT_EQ(list->scrollPos, -48.0f * static_cast<float>(c.top)) << c.index;
  }
  EXPECT_EQ(list->GetCursorId(), 129);
  // Row 7 is still set, so the entry would be 995 + 7 - 2 = 1000, one past the last index of the
  // table.
  list->topIndex = 995;
  EXPECT_EQ(list->GetCursorId(), -1) << "outside the entry table";
}

TEST_F(DiaryListTest, DownWrapsToTheTopOnAFreshPressAndStaysAtTheLastWhileHeld) {
  CKrQuiDiaryListMenu* list = OpenList(20);
  ASSERT_NE(list, nullptr);
  list->SetCursor(19, 1);
  Tick();
  PressAction("Down");
  Tick();
  EXPECT_EQ(list->topIndex, 0);
  EXPECT_EQ(list->cursorRow, 2);
  EXPECT_EQ(list->GetCursorId(), 100);
  EXPECT_EQ(SoundIds(), std::vector<int32_t>{2});
  // The cursor wraps within one tick, while the view needs more ticks to glide there.
  Tick(60);
  EXPECT_EQ(list->scrollPos, 0.0f) << "glided to the top";

  list->SetCursor(17, 1);
  Tick();
  // Sixty ticks are far more than the two steps left, so the key repeat runs into the end and has
  // to stop there instead of wrapping.
  HoldAction("Down");
  Tick(60);
  EXPECT_EQ(CursorEntry(list), 19) << "held: stays at the last";
  ReleaseAction("Down");
  PressAction("Up");
  Tick();
  EXPECT_EQ(CursorEntry(list), 18);
}

TEST_F(DiaryListTest, RightJumpsToTheLastRowThenPagesBySix) {
  struct Case {
    int32_t top, row;  // before
    int32_t wantTop, wantRow;
  };
  // The first press goes to row 8 without scrolling; from row 8 the view moves on by six, from 5
  // to 11. The third case stands on entry 34 + 7 - 2 = 39, the last of 40, and wraps to the top.
  for (const Case& c : {Case{0, 3, 0, 8}, Case{5, 8, 11, 8}, Case{34, 7, 0, 2}}) {
    CKrQuiDiaryListMenu* list = OpenList(40);
    ASSERT_NE(list, nullptr);
    list->SetCursor(c.top + c.row - 2, 1);
    // SetCursor chooses the view itself, and for entry 11 it would give top 6 and row 7. The
    // fields are therefore overwritten to get the exact start, with the scroll position kept in
    // step.
    list->topIndex = c.top;
    list->cursorRow = c.row;
    list->scrollPos = -48.0f * static_cast<float>(c.top);
    PressAction("Right");
    Tick();
    EXPECT_EQ(list->topIndex, c.wantTop) << c.top << " " << c.row;
    EXPECT_EQ(list->cursorRow, c.wantRow) << c.top << " " << c.row;
    WindowDestroyAll();
    Tick();  // the key comes up
  }
}

// Entry 5 is a header, so Down goes from 4 to 6 and Up goes back to 4. Its own place is 5 * 48 =
// 240. Once the view has passed it, the header is held at 0 until the view returns.
TEST_F(DiaryListTest, AHeaderIsSkippedByTheCursorAndSticksAtTheTopWhileItsSectionShows) {
  CKrQuiDiaryListMenu* list = OpenList(20, {5});
  ASSERT_NE(list, nullptr);
  list->SetCursor(4, 1);
  Tick();
  PressAction("Down");
  Tick();
  EXPECT_EQ(CursorEntry(list), 6);
  PressAction("Up");
  Tick();
  EXPECT_EQ(CursorEntry(list), 4);

  auto* header = dynamic_cast<CKrQuiDiaryListBtn*>(list->children[10]);
  ASSERT_NE(header, nullptr);
  list->SetCursor(14, 1);  // topIndex 9: the header's section is scrolled through
  Tick();
  EXPECT_EQ(header->params.y + header->params.scrollY, 0.0f) << "sticks at the top";
  list->SetCursor(2, 1);
  Tick();
  EXPECT_EQ(header->params.y + header->params.scrollY, 240.0f) << "in its place";
}

TEST_F(DiaryListTest, ATapOnARowDecidesItsEntry) {
  CKrQuiDiaryListMenu* list = OpenList(30);
  ASSERT_NE(list, nullptr);
  list->SetCursor(15, 1);
  ASSERT_EQ(list->topIndex, 10);
  Tick(2);
  ClearLogs();
  // Slot 2 is the first one in view, so with topIndex 10 the tap means entry 10. The decision
  // comes with the second tick and is cleared by the third, so whoever reads decidedIndex must
  // look at it every tick.
  Tap(list->children[2]->TouchRegionId());
  Tick();
  EXPECT_EQ(list->decidedIndex, -1) << "the touch began";
  EXPECT_EQ(list->cursorRow, 2) << "the cursor follows the touched row";
  EXPECT_EQ(list->GetCursorId(), 110);
  EXPECT_EQ(SoundIds(), std::vector<int32_t>{2}) << "the focused entry changed";
  Tick();
  EXPECT_EQ(list->decidedIndex, 10) << Dump();
  EXPECT_EQ(list->decidedId, 110);
  Tick();
  EXPECT_EQ(list->decidedIndex, -1) << "for one tick";
}

TEST_F(DiaryListTest, EnterDecidesTheFocusedEntryInKeyMode) {
  CKrQuiDiaryListMenu* list = OpenList(30);
  ASSERT_NE(list, nullptr);
  list->SetCursor(12, 1);
  Tick();
  PressAction("Enter");
  Tick();
  EXPECT_EQ(list->decidedIndex, 12);
  EXPECT_EQ(list->decidedId, 112);
}

// Three entries fit into the view, so there is nothing to scroll. Drags leave the position alone,
// while the wheel may push it below 0 for a moment before it springs back.
TEST_F(DiaryListTest, AShortListIgnoresDragsAndSpringsBackFromTheWheel) {
  CKrQuiDiaryListMenu* list = OpenList(3);
  ASSERT_NE(list, nullptr);
  Tick(2);
  for (int32_t i = 0; i < 5; ++i) {
    Drag(kGestureContinuing, 120.0f, 60.0f, 0.0f, -20.0f);
    Tick();
  }
  EXPECT_EQ(list->scrollPos, 0.0f);
  Wheel(-120);
  Tick();
  EXPECT_LT(list->scrollPos, 0.0f);
  Tick(90);
  EXPECT_EQ(list->scrollPos, 0.0f);
  EXPECT_EQ(list->scrollSpeed, 0.0f);
}

TEST_F(DiaryListTest, TheViewSpringsBackInsideItsEntries) {
  struct Case {
    float from, to;
  };
  // Twenty entries are 960 units high and the view shows 288, so the lowest position is -672. The
  // third case lies inside the limits and must stay at -300, although that is not a multiple of
  // the row height.
  for (const Case& c : {Case{100.0f, 0.0f}, Case{-1000.0f, -672.0f}, Case{-300.0f, -300.0f}}) {
    CKrQuiDiaryListMenu* list = OpenList(20);
    ASSERT_NE(list, nullptr);
    SetPointerMode(true);
    list->scrollPos = c.from;
    Tick(90);
    EXPECT_EQ(list->scrollPos, c.to) << c.from;
    EXPECT_EQ(list->scrollSpeed, 0.0f) << c.from;
    WindowDestroyAll();
  }
}

TEST_F(DiaryListTest, ALongListScrollsByDragInsideItsTouchRectangle) {
  CKrQuiDiaryListMenu* list = OpenList(30);
  ASSERT_NE(list, nullptr);
  Tick(2);
  // The drag has to begin inside the list's rectangle, which spans 100 to 308 across and 40 to 328
  // down in menu units.
  Drag(kGestureBegan, 120.0f, 60.0f, 0.0f, 0.0f);  // (240, 120) in menu units: inside
  Tick();
  for (int32_t i = 0; i < 5; ++i) {
    Drag(kGestureContinuing, 120.0f, 60.0f, 0.0f, -20.0f);
    Tick();
  }
  EXPECT_LT(list->scrollPos, -48.0f);
  EXPECT_GT(list->topIndex, 0);
}

TEST_F(DiaryListTest, TheWheelTakesOnlyTurnsOverTheListWhileTheDiaryAsks) {
  struct Case {
    int32_t byPointer;
    float hitLeft, hitRight;  // wide enough for any pointer, or far off screen
    bool scrolls;
  };
  // With the switch at 0 the wheel scrolls even though the rectangle is far from the pointer. With
  // 1 the same rectangle blocks it, and the huge one lets it through again.
  for (const Case& c : {Case{0, 5000, 6000, true}, Case{1, 5000, 6000, false}, Case{1, -9000, 9000, true}}) {
    CKrQuiDiaryListMenu* list = OpenList(30, {}, 0, WindowBlock().Hit(c.hitLeft, -9000, c.hitRight, 9000));
    ASSERT_NE(list, nullptr);
    DiaryWheelByPointer = c.byPointer;
    Tick(2);
    Wheel(-120);
    Tick();
    EXPECT_EQ(list->scrollPos < 0.0f, c.scrolls) << c.byPointer << " " << c.hitLeft;
    WindowDestroyAll();
  }
}

TEST_F(DiaryListTest, RowStatesComeFromTheEntrysFlagAndMark) {
  struct Case {
    int32_t flag;
    uint32_t value;
    int32_t mark;
    int32_t state;
  };
  // A flag of 0 or below has no state and gives -1. Otherwise the flag's word is the state, with
  // two exceptions: 0 counts as 1, and 1 becomes 0 when the entry is marked.
  const Case cases[] = {{0, 3, 0, -1}, {10, 3, 1, 3}, {10, 99, 0, 99}, {10, 1, 1, 0},
                        {10, 1, 0, 1}, {10, 0, 0, 1}, {-2, 99, 0, -1}};
  for (const Case& c : cases) {
    // Only positive flags are used as an index, which keeps -2 from writing outside the array.
    if (c.flag > 0) game.flags.words[c.flag] = c.value;
    EXPECT_EQ(ListEntryState(c.flag, c.mark), c.state) << c.flag << " " << c.value << " " << c.mark;
  }
}

// The notice depends on both the kind and the count: kind 0 shows text 203 while it has no entries
// and nothing once it has some. With no entries the cursor id is -1.
TEST_F(DiaryListTest, AnEmptyStoryListShowsItsNoticeAndAnEmptyQuestListNothing) {
  CKrQuiDiaryListMenu* story = OpenList(0, {}, 0);
  ASSERT_NE(story, nullptr);
  ASSERT_NE(story->EmptyListText(), nullptr);
  EXPECT_STREQ(story->EmptyListText(), GetText(203));
  Tick();
  EXPECT_EQ(story->GetCursorId(), -1);
  WindowDestroyAll();
  CKrQuiDiaryListMenu* quests = OpenList(0, {}, 1);
  ASSERT_NE(quests, nullptr);
  EXPECT_EQ(quests->EmptyListText(), nullptr);
  CKrQuiDiaryListMenu* full = OpenList(2, {}, 0);
  EXPECT_EQ(full->EmptyListText(), nullptr);
}

TEST_F(DiaryListTest, MoreEntriesAndHeadersThanTheTablesHoldAreCutCleanly) {
  std::vector<int32_t> headers;
  // The headers stand at entries 0, 30 and so on up to 960, so the last one lies inside the 1000
  // entries kept and is dropped by the header limit alone. The 32 that remain and the ten rows
  // make 42 children.
  for (int32_t h = 0; h < 33; ++h) headers.push_back(h * 30);
  CKrQuiDiaryListMenu* list = OpenList(1001, headers);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->entryCount, 1000);
  EXPECT_EQ(list->groupCount, 32);
  EXPECT_EQ(list->childCount, 42);
  EXPECT_EQ(list->entries[999].id, 1099);
  EXPECT_EQ(list->entries[960].group, 0) << "the 33rd header is a plain entry";
  list->SetCursor(999, 1);
  PressAction("Down");
  Tick(3);
  EXPECT_EQ(CursorEntry(list), 1) << "wrapped past the header at the top";
}

// A global, because the cell drawer that fills it is a lambda without captures.
std::vector<int32_t> g_cells;

// A part that counts the draws that reach it.
class CountingPart : public CKrQuiWindowBase {
public:
  void Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) override {
    // Counts before the base class draws, so it sees the state in which the row passed the part
    // on. A part that is not pending or has no visible alpha does not count.
    if (drawPending != 0 && alpha > 0.001f) ++draws;
    CKrQuiWindowBase::Draw(graphics, tex, text);
  }
  int32_t draws = 0;
};

TEST_F(DiaryListTest, AnEmptyRowDrawsNothingOfItsParts) {
  DefineMenu("MANUALLISTBTNMENU", [](float x, float y) -> CKrQuiWindowBase* {
    auto* row = MakeWindow<CKrQuiDiaryListBtn>(WindowBlock().At(x, y));
    row->AllocChildren(1);
    row->SetChild(0, MakeWindow<CountingPart>(WindowBlock("DIARYLISTBTN")));
    row->BindParts();
    return row;
  });
  CKrQuiDiaryListMenu* list = OpenList(3, {}, 4);
  ASSERT_NE(list, nullptr);
  Tick(2);
  std::vector<int32_t> draws;
  // The cast relies on the factory above, which makes the counting part the first child of each
  // row. Two ticks draw each shown row twice.
  for (int32_t i = 0; i < 10; ++i) draws.push_back(static_cast<CountingPart*>(list->children[i]->children[0])->draws);
  EXPECT_EQ(draws, (std::vector<int32_t>{0, 0, 2, 2, 2, 0, 0, 0, 0, 0})) << "entries 0..2 stand in slots 2..4";
}

TEST_F(DiaryListTest, KeyConfigRowsAreWideAndDrawTheCellHookedInForTheirEntries) {
  g_cells.clear();
  SetListCellDrawer(7, [](CKrQuiDiaryListBtn* row, GraphicSystem*, CTexMgr*, TextRenderer*, float, float, float,
                          float) { g_cells.push_back(row->entryId); });
  CKrQuiDiaryListMenu* list = OpenList(3, {}, 7);
  ASSERT_NE(list, nullptr);
  // The touch area is as wide as the row but starts 48 units further left: 316 + 48 = 364.
  EXPECT_EQ(list->children[0]->params.width, 364.0f);
  EXPECT_EQ(list->children[0]->params.hitLeft, -48.0f);
  EXPECT_EQ(list->children[0]->params.hitRight, 316.0f);
  Tick(2);
  // Sorted because the order in which the rows draw is not part of the test.
  std::sort(g_cells.begin(), g_cells.end());
  EXPECT_EQ(g_cells, (std::vector<int32_t>{100, 100, 101, 101, 102, 102})) << "each shown entry, once a frame";
  // The hook outlives the list, so it is taken out again before other tests open lists of this
  // kind.
  SetListCellDrawer(7, nullptr);
}

TEST_F(DiaryListTest, SetListAgainRebuildsTheRowsAndReturnsToTheTop) {
  CKrQuiDiaryListMenu* list = OpenList(30, {3});
  ASSERT_NE(list, nullptr);
  list->SetCursor(20, 1);
  Tick();
  const uint32_t pooled = WindowPoolCount();
  // The shorter list still contains the header at entry 3, so old and new both need ten rows and
  // one header. The pool count can therefore match only if the old windows have been released,
  // which is given two ticks to happen.
  list->SetList(entries_.data(), 10);
  EXPECT_EQ(list->topIndex, 0);
  EXPECT_EQ(list->cursorRow, 2);
  EXPECT_EQ(list->scrollPos, 0.0f);
  Tick(2);
  EXPECT_EQ(WindowPoolCount(), pooled) << "the old rows went";
}

}  // namespace
