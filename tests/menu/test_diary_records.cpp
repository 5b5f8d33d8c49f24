// The diary's records and manual pages and the quest board, on the game
// scene through the menu harness. The tables are built in memory; rows come
// from small row blocks of the layout.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "actor/map_markers.h"
#include "core/table/text_db.h"
#include "menu/diary_records.h"
#include "menu/diary_tables.h"
#include "menu/quest_board.h"
#include "tests/menu/camp_fixture.h"
#include "ui/diary_list.h"
#include "ui/menu_layout.h"
#include "ui/menu_widgets.h"

namespace {

// The buffer starts full of 'x', so no zero already there can hide a missing terminator. Its size
// is also the limit handed to FormatRecordStats, which lets a test ask for a cut result.
std::string Format(const RecordStats& stats, int32_t kind, const char* format, size_t size = 256) {
  RecordEntry record{0, kind, 0, 0, "label", format};
  std::vector<char> out(size, 'x');
  FormatRecordStats(stats, record, out.data(), out.size());
  return out.data();
}

}  // namespace

// The diary tables and the layout hold raw pointers into this fixture's vectors. A test publishes
// its rows through SetRecords or SetQuests before it opens or fills a window, and TearDown clears
// the pointers again before the vectors die.
class DiaryRecordsTest : public CampTest {
protected:
  void SetUp() override {
    CampTest::SetUp();
    main.QuestBoardNumber = 0;
    // A record row of 20 parts: the label first, the value second and last.
    recordItems_ = {TextItem("MSG1"), TextItem("MSG2")};
    for (int32_t i = 2; i < 19; ++i) recordItems_.push_back(TextItem(("FILL" + std::to_string(i)).c_str()));
    recordItems_.push_back(TextItem("MSG2"));
    questItems_ = {TextItem("LINE")};
    blocks_.resize(2);
    for (WndInfo& b : blocks_) std::memset(&b, 0, sizeof b);
    std::strcpy(blocks_[0].name, "RECORDCONTENTSMODEL");
    blocks_[0].items = recordItems_.data();
    blocks_[0].itemCount = static_cast<int32_t>(recordItems_.size());
    std::strcpy(blocks_[1].name, "QUESTCONTENTSMODEL");
    blocks_[1].items = questItems_.data();
    blocks_[1].itemCount = 1;
    game.menuLayout.windows = blocks_.data();
    game.menuLayout.windowCount = static_cast<int32_t>(blocks_.size());
    DefineMenu("BOARDMENU", [](float x, float y) { return MakeBoard(x, y); });
    DefineMenu("BOARDLISTBTNMENU", [](float x, float y) -> CKrQuiWindowBase* {
      return MakeMenu<CKrQuiDiaryListBtn>(WindowBlock().At(x, y), {WindowBlock("DIARYLISTBTN")});
    });
  }
  void TearDown() override {
    // Windows go first, while the rows, quests and layout blocks they were built from are still in
    // place. Closing a board also writes QuestBoardNumber, so that is reset afterwards.
    WindowDestroyAll();
    game.menuLayout.windows = nullptr;
    game.menuLayout.windowCount = 0;
    game.diary.records = nullptr;
    game.diary.recordCount = 0;
    game.diary.quests = nullptr;
    game.diary.questCount = 0;
    game.diary.manualEntries = nullptr;
    game.diary.manualCount = 0;
    main.QuestBoardNumber = 0;
    CampTest::TearDown();
  }

  // Builds the board with its children in fixed slots: list 0, contents 1, the four named windows
  // 2 to 5, the exit button 6. BindParts comes after the last SetChild, so all seven are in place
  // when it runs.
  static CKrQuiWindowBase* MakeBoard(float x, float y) {
    auto* board = MakeWindow<CKrQuiBoardMenu>(WindowBlock("BOARDMENU").At(x, y));
    board->AllocChildren(7);
    WindowBlock listBlock("BOARDLIST");
    listBlock.Size(260, 480).Hit(0, 0, 260, 480).Params().partValue = 5;  // the board list kind
    auto* list = MakeWindow<CKrQuiDiaryListMenu>(listBlock);
    list->focusEnabled = 1;
    board->SetChild(0, list);
    auto* contents = new CKrQuiQuestContents;
    contents->Create(WindowBlock("BCONTENTS").At(300, 100).Size(660, 360).Hit(0, 0, 660, 360));
    board->SetChild(1, contents);
    int32_t slot = 2;
    for (const char* name : {"TITLE", "COMPLETEMARK", "FAILUREMARK", "SCROLLMSG"})
      board->SetChild(slot++, MakeWindow(WindowBlock(name)));
    board->SetChild(slot, MakeWindow(WindowBlock("EXITBTN").At(900, 0).Size(60, 40).Hit(0, 0, 60, 40).Part(1, 1)));
    board->BindParts();
    return board;
  }

  void SetRecords(std::vector<RecordEntry> records) {
    records_ = std::move(records);
    game.diary.records = records_.data();
    game.diary.recordCount = static_cast<int32_t>(records_.size());
  }

  // Quests of board group 5 by default.
  void SetQuests(std::vector<QuestEntry> quests) {
    quests_ = std::move(quests);
    // Quest leaves the texts null. Name and title are filled together when the name is missing,
    // while client and reward become empty in any case.
    for (QuestEntry& q : quests_) {
      if (q.name == nullptr) q.name = q.title = "quest";
      q.client = q.reward = "";
    }
    game.diary.quests = quests_.data();
    game.diary.questCount = static_cast<int32_t>(quests_.size());
  }

  // Value-initialised, so name stays null and SetQuests can tell that it is missing. The marker
  // arguments carry fractions of both signs: 3.75 must become 3 and -2.5 must become -2, which
  // tells cutting towards zero from rounding down to -3.
  static QuestEntry Quest(int32_t flag, int32_t group, int32_t openFlag, int32_t requiredFlag, int32_t markerKind) {
    QuestEntry q{};
    q.flag = flag;
    q.group = group;
    q.openFlag = openFlag;
    q.requiredFlag = requiredFlag;
    q.markerKind = markerKind;
    q.markerValue = 77;
    q.markerSubId = 4;
    q.markerArg1 = 3.75f;
    q.markerArg2 = -2.5f;
    return q;
  }

  // Markers of the kind; with 0 every marker held.
  int32_t Markers(int32_t kind) const {
    int32_t n = 0;
    // The conditional binds weaker than both comparisons, so each marker adds 0 or 1. A marker of
    // kind 0 counts as an empty slot: with a single marker of kind 44 held, Markers(44) and
    // Markers(0) both give 1.
    for (const MapMarker& m : main.mapMarkers) n += kind == 0 ? m.kind != 0 : m.kind == kind;
    return n;
  }

  // Fills a pane without a page around it. A record with flag 0 has no condition; another counts
  // as visible once its flag word is not 0. The whole table is passed along with that number, so
  // three records with one locked go in as visible 2 and count 3.
  CKrQuiRecordContents* FillRecords() {
    auto* pane = MakeWindow<CKrQuiRecordContents>(WindowBlock("RCONTENTS"));
    int32_t visible = 0;
    for (const RecordEntry& r : records_) visible += r.flag == 0 || game.flags.words[r.flag] != 0;
    FillRecordContents(pane, visible, records_.data(), static_cast<int32_t>(records_.size()));
    return pane;
  }

  std::vector<RecordEntry> records_;
  std::vector<QuestEntry> quests_;
  std::vector<WndInfoItem> recordItems_;
  std::vector<WndInfoItem> questItems_;
  std::vector<WndInfo> blocks_;
};

// ---- record values ----

TEST_F(DiaryRecordsTest, EachKindFormatsItsStatistics) {
  // Time runs at 30 ticks a second, so 108000 is one hour and 1800 a minute. The sum of 111690
  // ticks formats as 1:02:03.
  main.PlayTimeTicks = 108000 + 1800 * 2 + 30 * 3;
  for (uint32_t f = 4002; f <= 4039; ++f) SetFlag(f, 99);
  SetFlag(1851, 2);
  SetFlag(1852, 3);
  SetFlag(1853, 1);
  SetFlag(4975, 777);
  // Chosen to show the rounding of kind 18: 123556 gives 1235, then 124, which is split into 1 and
  // 24. Cutting would give 1.23.
  SetFlag(4976, 123556);
  SetFlag(528, 5);
  SetFlag(4977, 6);
  SetFlag(4978, 7);
  SetFlag(4979, 8);
  SetFlag(4980, 9);
  SetFlag(4981, 10);
  // Kind 27 expects this time as 1:01:50. 1845 ticks are 61 whole seconds (1830 ticks) and 15
  // ticks more, and 15 of 30 is 50 hundredths.
  SetFlag(4951, 1845);
  // Read as signed this is -1, which kind 46 shows as 999:59:99, the same text as a time that was
  // not set.
  SetFlag(4970, 0xFFFFFFFFu);
  SetFlag(4973, 42);
  RecordStats stats;
  GatherRecordStats(&stats);
  // One entry per category, 0 to 12. The percentages below come from sums over these: kind 5 has 5
  // + 0 + 1 = 6 obtained of 10 + 0 + 5 = 15, so 40.0. Category 1 has a total of 0 for the division
  // case.
  const int32_t totals[] = {10, 0, 5, 5, 0, 0, 0, 0, 4, 0, 2, 2, 0};
  const int32_t obtained[] = {5, 0, 1, 2, 0, 0, 0, 0, 1, 0, 1, 0, 0};
  stats.totals = totals;
  stats.obtained = obtained;
  stats.categoryArrays = 13;  // category 13 lies past the arrays
  stats.categoryCount = 3;
  struct Case {
    int32_t kind;
    const char* format;
    const char* value;
  };
  // Kinds 25, 48 and -1 carry no value, so their format comes back character for character: "%d%%"
  // keeps both percent signs, which a pass through printf would reduce to one.
  for (const Case c : {
           Case{0, "%d:%02d:%02d", "1:02:03"},
           Case{15, "%d.%d%%", "100.0%"},
           Case{3, "%d.%d%%", "0.0%"},
           Case{5, "%d.%d", "40.0"},   // categories 0 to 2: 6 of 15
           Case{6, "%d.%d", "50.0"},   // 5 of 10
           Case{7, "%d.%d", "0.0"},    // no item: 0, not a division by 0
           Case{8, "%d.%d", "30.0"},   // categories 2 to 7: 3 of 10
           Case{9, "%d.%d", "25.0"},
           Case{11, "%d.%d", "25.0"},  // categories 10 to 12: 1 of 4
           Case{12, "%d.%d", "0.0"},   // past the arrays
           Case{16, "%d/%d", "2/24"},
           Case{17, "%d G", "777 G"},
           Case{18, "%d.%02d km", "1.24 km"},  // a = 1235, b = 124
           Case{19, "%d", "5"},
           Case{20, "%d", "6"},
           Case{21, "%d", "7"},
           Case{22, "%d", "8"},
           Case{23, "%d", "9"},
           Case{24, "%d", "10"},
           Case{26, "[%s]", "[999:59:99]"},  // no time
           Case{27, "[%s]", "[1:01:50]"},
           Case{46, "[%s]", "[999:59:99]"},  // below 0
           Case{47, "%d times", "42 times"},
           Case{25, "%d%%", "%d%%"},
           Case{48, "%d", "%d"},
           Case{-1, "%s", "%s"},
       }) {
    EXPECT_EQ(Format(stats, c.kind, c.format), c.value) << "kind " << c.kind;
  }
  stats.clearRecord = 0;
  EXPECT_EQ(Format(stats, 47, "%d times"), GetText(121)) << "no clear record: text 121 replaces the value";
  stats.clearRecord = 99999999;
  EXPECT_EQ(Format(stats, 47, "%d"), "99999999");
}

TEST_F(DiaryRecordsTest, PlainFormatsStayAndHostileFormatsReadNothingElse) {
  RecordStats stats;
  GatherRecordStats(&stats);
  stats.clearRecord = 1;
  const int32_t totals[] = {3, 3};
  stats.totals = stats.obtained = totals;
  stats.categoryArrays = 2;
  stats.categoryCount = 40;  // more than the arrays hold
  for (int32_t kind = -2; kind <= 49; ++kind) {
    EXPECT_EQ(Format(stats, kind, "plain text"), "plain text") << kind;
    // These ask for more arguments, or other types, than a kind supplies. In printf %s reads
    // through a pointer and %n writes through one, so such formats cannot simply be passed on with
    // the kind's integers.
    for (const char* hostile : {"%s%s%s%s", "%n%n", "%d %d %d %d %d %d %s %p %f %lld", "%*d%.*s", "%"}) {
      const std::string out = Format(stats, kind, hostile);
      EXPECT_LT(out.size(), 256u) << kind << " " << hostile;
    }
    // With a buffer of 8, at most 7 characters fit before the terminator. The nine digits at the
    // end are longer than that by themselves, so the limit is reached whatever the conversions
    // turn into.
    EXPECT_LE(Format(stats, kind, "%d %d %d 123456789", 8).size(), 7u) << "cut to the output";
  }
}

// ---- the records pane ----

TEST_F(DiaryRecordsTest, RowsShowVisibleRecordsAndFlaggedRowsMoveTheRestUp) {
  // The middle record waits for flag 900, which is still 0, so two of the three rows show and
  // "plain" moves from row 2 to row 1.
  SetRecords({{0, 17, 10, 600, "money", "%d"}, {900, 19, 20, 610, "defeats", "%d"}, {0, 25, 30, 620, "plain", "p"}});
  SetFlag(4975, 55);
  CKrQuiRecordContents* pane = FillRecords();
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->rows, 10) << "at least 10 rows";
  constexpr int32_t kParts = 20;
  EXPECT_EQ(pane->ChildCount(), 10 * kParts);
  // kParts has to match the 20 items of the row block in SetUp; part(1, 1) is then child 21.
  const auto part = [&](int32_t row, int32_t p) { return pane->GetChild(row * kParts + p); };
  ASSERT_NE(part(1, 0), nullptr);
  EXPECT_STREQ(part(0, 0)->params.text, "money");
  EXPECT_STREQ(part(0, 1)->params.text, "55");
  EXPECT_STREQ(part(1, 0)->params.text, "plain") << "the hidden row's place is taken";
  EXPECT_EQ(part(2, 0), nullptr) << "rows past the records stay empty";
  EXPECT_STREQ(part(1, 1)->params.name, "MSG21");
  EXPECT_EQ(part(1, 0)->params.x, 30.0f);
  EXPECT_EQ(part(1, 1)->params.x, 620.0f);
  EXPECT_EQ(part(1, 1)->params.textAlign, 2);
  EXPECT_EQ(part(1, 1)->params.y, 36.0f);
  EXPECT_EQ(part(1, 1)->params.partValue, 0);
  EXPECT_EQ(part(1, 19)->params.partValue, 1) << "parts 18 and 19 draw at the standard size";
  WindowDestroyAll();

  SetFlag(900, 1);
  pane = FillRecords();
  EXPECT_STREQ(pane->GetChild(1 * kParts)->params.text, "defeats");
  EXPECT_STREQ(pane->GetChild(2 * kParts)->params.text, "plain");
}

TEST_F(DiaryRecordsTest, RecordsScrollByTheDownKeyAndTheWheelAnywhere) {
  std::vector<RecordEntry> records(14, RecordEntry{0, 25, 0, 0, "r", "v"});
  SetRecords(records);
  DefineMenu("RECORDTEST", [](float x, float y) -> CKrQuiWindowBase* {
    auto* page = MakeWindow<CKrQuiRecordMenu>(WindowBlock("RECORD").At(x, y));
    page->AllocChildren(1);
    auto* pane = new CKrQuiRecordContents;
    // The hit area lies far to the side, at x 5000, so the pointer is not over the pane when the
    // wheel turns below.
    pane->Create(WindowBlock("RCONTENTS").At(300, 100).Size(660, 360).Hit(5000, 0, 5001, 1));
    page->SetChild(0, pane);
    page->BindParts();
    return page;
  });
  auto* page = static_cast<CKrQuiRecordMenu*>(Open("RECORDTEST"));
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->shownCount, 14);
  Tick(8);
  HoldAction("Down");
  // Thirty ticks are enough to run into the end, so the check is on the limit. Scroll is 0 at the
  // top, goes negative on the way down and stops at both ends.
  Tick(30);
  ReleaseAction("Down");
  EXPECT_EQ(page->contents->scroll, -144.0f) << "36 x (14 - 10)";
  HoldAction("Up");
  Tick(30);
  ReleaseAction("Up");
  EXPECT_EQ(page->contents->scroll, 0.0f);
  SetPointerMode(true);
  Wheel(-120);
  Tick();
  EXPECT_LT(page->contents->scroll, 0.0f) << "the wheel scrolls with the pointer away from the pane";
}

// ---- the manual ----

TEST_F(DiaryRecordsTest, ManualListsUnlockedPagesAndThePictureFollowsTheCursor) {
  std::vector<ManualEntry> pages = {{800, "first", "man/a"}, {801, "locked", "man/b"}, {802, "third", "man/c"}};
  game.diary.manualEntries = pages.data();
  game.diary.manualCount = 3;
  SetFlag(800, 1);
  // A page needs a flag above 0. A test for "not 0", as the records use, would list this one too.
  SetFlag(801, 0xFFFFFFFFu);  // -1
  SetFlag(802, 2);
  // The unlocked pages are collected while the page is built, so a change of flags or of the
  // table's count needs a new page.
  const auto make = [] {
    auto* page = MakeWindow<CKrQuiManualMenu>(WindowBlock("MANUAL"));
    page->AllocChildren(2);
    WindowBlock listBlock("MANUALLIST");
    listBlock.Size(260, 480).Hit(0, 0, 260, 480);
    auto* list = MakeWindow<CKrQuiDiaryListMenu>(listBlock);
    list->focusEnabled = 1;
    page->SetChild(0, list);
    page->SetChild(1, MakeWindow<CKrQuiAsyncLoadDraw>(WindowBlock("MCONTENTS")));
    page->BindParts();
    return page;
  };
  CKrQuiManualMenu* page = make();
  ASSERT_EQ(page->list->entryCount, 2);
  // Entry ids are indexes into the manual table, not places in the list. SelectManualPage takes
  // the same index.
  EXPECT_EQ(page->list->entries[0].id, 0);
  EXPECT_EQ(page->list->entries[1].id, 2);
  EXPECT_EQ(page->picture->pictureWanted, 0);
  EXPECT_STREQ(page->picture->pictureName, "man/a");
  // Pretends that a texture is already loaded and shown, so that the change of page has something
  // to give up.
  page->picture->loadedTexture = 9;
  page->picture->shownTexture = 9;
  page->SelectManualPage(2);
  EXPECT_EQ(page->currentPage, 2);
  EXPECT_STREQ(page->picture->pictureName, "man/c");
  EXPECT_EQ(page->picture->loadedTexture, -1) << "the old texture is released";
  EXPECT_EQ(page->picture->shownTexture, -1);
  page->SelectManualPage(2);
  EXPECT_EQ(page->picture->pictureWanted, 2);
  page->Release(1);

  // Flag 801 keeps its -1, so no page is unlocked any more.
  for (uint32_t f : {800u, 802u}) SetFlag(f, 0);
  page = make();
  EXPECT_EQ(page->list->entryCount, 0);
  EXPECT_STREQ(page->picture->pictureName, "man/a") << "an empty list shows the first page's picture";
  page->Release(1);

  game.diary.manualCount = 0;
  page = make();
  EXPECT_EQ(page->picture->pictureWanted, -1) << "an empty table shows an empty page";
  EXPECT_STREQ(page->picture->pictureName, "");
}

// ---- the quest board ----

TEST_F(DiaryRecordsTest, BoardOffersQuestsBehindTheirFlags) {
  // Quest 0 needs flag 60 at 99, quest 1 needs flag 61 set, quest 2 belongs to group 6 and stays
  // off board 5, and quest 3 has no condition: a 0 for a condition flag means none.
  SetQuests({Quest(50, 5, 0, 60, 0), Quest(51, 5, 61, 0, 0), Quest(52, 6, 0, 0, 0), Quest(53, 5, 0, 0, 0)});
  SetFlag(53, 99);
  struct Case {
    uint32_t required, open;
    std::vector<int32_t> ids;
  };
  for (const Case& c : {Case{98, 0, {3}}, Case{99, 0, {0, 3}}, Case{99, 1, {0, 1, 3}}}) {
    SetFlag(60, c.required);
    SetFlag(61, c.open);
    main.QuestBoardNumber = 5;
    auto* board = static_cast<CKrQuiBoardMenu*>(Open("BOARDMENU"));
    ASSERT_NE(board, nullptr);
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < board->list->entryCount; ++i) ids.push_back(board->list->entries[i].id);
    EXPECT_EQ(ids, c.ids) << c.required << "/" << c.open;
    EXPECT_EQ(board->list->entries[ids.size() - 1].mark, 0) << "a known quest is not marked new";
    WindowDestroyAll();
    EXPECT_EQ(main.QuestBoardNumber, 0) << "closing the board clears its number";
    // An open board may take quests and so set their flags; both go back to 0 for the next round.
    SetFlag(50, 0);
    SetFlag(51, 0);
  }
}

TEST_F(DiaryRecordsTest, TakingABoardQuestSetsItsFlagAndOneMarker) {
  SetQuests({Quest(50, 5, 0, 0, 44), Quest(51, 5, 0, 0, 0)});
  main.QuestBoardNumber = 5;
  auto* board = static_cast<CKrQuiBoardMenu*>(Open("BOARDMENU"));
  ASSERT_NE(board, nullptr);
  ASSERT_EQ(board->list->entryCount, 2);
  EXPECT_EQ(board->list->entries[0].mark, 1);
  board->SelectBoardQuest(0);
  EXPECT_EQ(game.flags.words[50], 1u);
  ASSERT_EQ(Markers(44), 1);
  for (const MapMarker& m : main.mapMarkers) {
    if (m.kind != 44) continue;
    EXPECT_EQ(m.id, 77u);
    EXPECT_EQ(m.subId, 4);
    EXPECT_EQ(m.value1, 3.0f) << "the marker's arguments are cut to whole numbers";
    EXPECT_EQ(m.value2, -2.0f);
  }
  board->SelectBoardQuest(1);
  // Quest 0's flag is already 1 when the cursor returns to it, so the second visit adds no marker.
  board->SelectBoardQuest(0);
  EXPECT_EQ(Markers(44), 1) << "taken once";
  EXPECT_EQ(Markers(0), 1) << "a quest of marker kind 0 adds none";
  EXPECT_EQ(game.flags.words[51], 1u) << "moving onto a new quest takes it";
}

TEST_F(DiaryRecordsTest, ABoardWithoutQuestsShowsTenEmptyRowsAndBackClosesOnce) {
  // The quest belongs to group 5 and the board is number 9, so nothing matches and flag 50 must
  // stay 0.
  SetQuests({Quest(50, 5, 0, 0, 0)});
  main.QuestBoardNumber = 9;
  auto* board = static_cast<CKrQuiBoardMenu*>(Open("BOARDMENU"));
  ASSERT_NE(board, nullptr);
  Tick(8);
  EXPECT_EQ(board->list->entryCount, 0);
  EXPECT_EQ(board->currentQuest, -1);
  EXPECT_EQ(board->contents->rows, 10);
  EXPECT_EQ(board->contents->ChildCount(), 10);
  EXPECT_EQ(board->completedMark->visible, 0);
  EXPECT_EQ(board->failedMark->visible, 0);
  EXPECT_EQ(game.flags.words[50], 0u);

  ClearLogs();
  PressAction("Back");
  Tick(1);
  EXPECT_NE(board->closeRequest, 0);
  EXPECT_EQ(SoundIds(), (std::vector<int32_t>{1}));
  Tick(20);
  EXPECT_EQ(main.QuestBoardNumber, 0) << "the closed board clears its number";
}

TEST_F(DiaryRecordsTest, AHeldBackClosesTheBoardOnceWithoutRepeating) {
  main.QuestBoardNumber = 9;
  // Outside the scene: the pool updates it and nothing closes it.
  auto* board = static_cast<CKrQuiBoardMenu*>(MakeBoard(0.0f, 0.0f));
  // The board is made without Open, so it is activated, shown and enabled by hand before it gets
  // its key.
  board->SetActive(1, 1, 1);
  board->Show(1, 0, 1);
  board->SetEnabled(1, 0, 1);
  Tick(8);
  ClearLogs();
  HoldAction("Back");
  Tick(1);
  EXPECT_NE(board->closeRequest, 0);
  // The request is cleared by hand, so a second one during the next 60 ticks of the held key would
  // show up.
  board->closeRequest = 0;
  Tick(60);
  ReleaseAction("Back");
  EXPECT_EQ(SoundIds(), (std::vector<int32_t>{1})) << "a held Back does not repeat";
  EXPECT_EQ(board->closeRequest, 0);
}

TEST_F(DiaryRecordsTest, ABoardOpensTakesTheQuestUnderTheCursorAndClosesOnBack) {
  SetQuests({Quest(50, 5, 0, 0, 44)});
  main.QuestBoardNumber = 5;
  auto* board = static_cast<CKrQuiBoardMenu*>(Open("BOARDMENU"));
  ASSERT_NE(board, nullptr);
  Tick(8);
  EXPECT_EQ(board->currentQuest, 0) << "the cursor opens on the first quest, which is taken";
  EXPECT_EQ(game.flags.words[50], 1u);
  EXPECT_EQ(Markers(44), 1);
  EXPECT_STREQ(board->title->params.text, "quest");
  PressAction("Back");
  Tick(20);
  EXPECT_EQ(main.QuestBoardNumber, 0);
  EXPECT_EQ(Current(), nullptr);
}

TEST_F(DiaryRecordsTest, ATouchOnTheBoardsExitMarksItAndATapCloses) {
  main.QuestBoardNumber = 9;
  auto* board = static_cast<CKrQuiBoardMenu*>(Open("BOARDMENU"));
  ASSERT_NE(board, nullptr);
  Tick(8);
  CKrQuiWindowBase* exit = board->FindByName("EXITBTN", 0);
  ASSERT_NE(exit, nullptr);
  SetPointerMode(true);
  ClearLogs();
  // Pressing and dragging on the exit focus it but neither close the board nor make a sound; that
  // waits for the tap.
  for (uint32_t kind : {kGestureBegan, kGestureContinuing}) {
    Touch(exit->TouchRegionId(), kGestureDrag, kind, 0);
    Tick();
    EXPECT_EQ(board->closeRequest, 0) << kind;
    EXPECT_NE(exit->focusCount, 0) << kind;
  }
  EXPECT_TRUE(SoundIds().empty());
  Tap(exit->TouchRegionId());
  Tick(2);
  EXPECT_NE(board->closeRequest, 0);
  EXPECT_EQ(SoundIds(), (std::vector<int32_t>{1}));
}
