// The diary's top menu with its tabs, and the story and quest pages, on the
// game scene through the menu harness. The story and quest tables are built
// in memory; the contents rows come from small row blocks of the layout.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "menu/diary_menu.h"
#include "menu/diary_tables.h"
#include "tests/menu/camp_fixture.h"
#include "ui/diary_list.h"
#include "ui/menu_layout.h"
#include "ui/menu_widgets.h"

namespace {

// Owns the lines that a StoryEntry merely points at. A line pairs a flag number with its text, and
// the value of that flag decides whether and where the line shows.
struct Story {
  const char* title;
  std::vector<StoryLine> lines;
};

// Filled by position in the tests: flag, fail flag, group, detail lines, log lines. A fail flag of
// 0 stands for a quest that has none.
struct Quest {
  int32_t flag;
  int32_t failFlag;
  int32_t group;
  std::vector<const char*> details;
  std::vector<QuestLine> log;
};

}  // namespace

// The diary table and the menu layout hold raw pointers into this fixture's vectors, so those
// vectors must stay unchanged while a menu that reads them is open. Tests set flags and tables
// first, then open the diary.
class DiaryTest : public CampTest {
protected:
  void SetUp() override {
    CampTest::SetUp();
    // These globals outlive a diary, which writes them while it runs, so they are reset both here
    // and in TearDown. Otherwise a test would open on the page and story left by the one before.
    main.DiaryLastPage = 0;
    main.DiaryLastStory = -1;
    main.QuestBoardNumber = 0;
    DiaryWheelByPointer = 0;
    rowItems_ = {TextItem("LINE")};
    fixedItems_ = {TextItem("CLIENTNAME"), TextItem("REWARDTEXT"), TextItem("SEPARATOR1"), TextItem("SEPARATOR2")};
    // Sized once, before the address is handed to the layout. Growing the vector later would leave
    // menuLayout.windows dangling.
    blocks_.resize(3);
    for (WndInfo& b : blocks_) std::memset(&b, 0, sizeof b);
    std::strcpy(blocks_[0].name, "STORYCONTENTSMODEL");
    std::strcpy(blocks_[1].name, "QUESTCONTENTSMODEL");
    std::strcpy(blocks_[2].name, "QUESTADDITEM");
    // Both row models share the single LINE item. The third block carries the quest page's fixed
    // parts, which are not repeated per row.
    for (int32_t b = 0; b < 2; ++b) {
      blocks_[b].items = rowItems_.data();
      blocks_[b].itemCount = 1;
    }
    blocks_[2].items = fixedItems_.data();
    blocks_[2].itemCount = static_cast<int32_t>(fixedItems_.size());
    game.menuLayout.windows = blocks_.data();
    game.menuLayout.windowCount = static_cast<int32_t>(blocks_.size());
    // The builder captures the fixture, so it reads `skip_` when a diary is opened and not when
    // the menu is defined. A test can therefore change the missing part between two openings.
    DefineMenu("DIARYTOPMENU", [this](float x, float y) { return MakeDiary(x, y); });
    for (const char* block : {"STORYLISTBTNMENU", "QUESTLISTBTNMENU"}) {
      DefineMenu(block, [](float x, float y) -> CKrQuiWindowBase* {
        return MakeMenu<CKrQuiDiaryListBtn>(WindowBlock().At(x, y), {WindowBlock("DIARYLISTBTN")});
      });
    }
  }
  void TearDown() override {
    // Windows go first, while the tables and row blocks they may still refer to are in place.
    WindowDestroyAll();
    game.menuLayout.windows = nullptr;
    game.menuLayout.windowCount = 0;
    game.diary.stories = nullptr;
    game.diary.storyCount = 0;
    game.diary.quests = nullptr;
    game.diary.questCount = 0;
    main.DiaryLastPage = 0;
    main.DiaryLastStory = -1;
    main.QuestBoardNumber = 0;
    DiaryWheelByPointer = 0;
    CampTest::TearDown();
  }

  void SetStories(std::vector<Story> stories) {
    // Moved into the member before the entries are built, because the entries point at the lines
    // stored there, and the argument is gone when the call returns.
    stories_ = std::move(stories);
    storyEntries_.clear();
    for (size_t i = 0; i < stories_.size(); ++i) {
      Story& s = stories_[i];
      // The index doubles as the entry's id, and the title fills both text fields. A story without
      // lines gets a null pointer with a count of 0.
      storyEntries_.push_back({static_cast<int32_t>(i), s.title, s.title, static_cast<int32_t>(s.lines.size()),
                               s.lines.empty() ? nullptr : s.lines.data()});
    }
    game.diary.stories = storyEntries_.empty() ? nullptr : storyEntries_.data();
    game.diary.storyCount = static_cast<int32_t>(storyEntries_.size());
  }

  void SetQuests(std::vector<Quest> quests) {
    quests_ = std::move(quests);
    questEntries_.clear();
    names_.clear();
    // The names are completed in a loop of their own. Adding a string may move the earlier ones,
    // which would break the c_str() pointers that the second loop stores in the entries.
    for (size_t i = 0; i < quests_.size(); ++i) names_.push_back("quest " + std::to_string(i));
    for (size_t i = 0; i < quests_.size(); ++i) {
      Quest& q = quests_[i];
      QuestEntry e{};
      e.flag = q.flag;
      e.failFlag = q.failFlag;
      e.group = q.group;
      e.client = "client";
      e.reward = "reward";
      e.name = names_[i].c_str();
      e.title = names_[i].c_str();
      e.detailLines = q.details.empty() ? nullptr : q.details.data();
      e.detailCount = static_cast<int32_t>(q.details.size());
      e.logLines = q.log.empty() ? nullptr : q.log.data();
      e.logCount = static_cast<int32_t>(q.log.size());
      questEntries_.push_back(e);
    }
    game.diary.quests = questEntries_.empty() ? nullptr : questEntries_.data();
    game.diary.questCount = static_cast<int32_t>(questEntries_.size());
  }

  // The seven parts and the exit button; `skip` leaves one part out.
  CKrQuiWindowBase* MakeDiary(float x, float y) {
    auto* top = MakeWindow<CKrQuiDiaryTopMenu>(WindowBlock("DIARYTOPMENU").At(x, y));
    std::vector<WindowBlock> tabs;
    // Tab ids follow the order of the pages: 146 is the story page, 147 the quest page, and 148 to
    // 151 the four plain windows made below.
    for (int32_t id = 146; id <= 151; ++id) {
      tabs.push_back(WindowBlock(("T" + std::to_string(id)).c_str()).Size(80, 40).Hit(0, 0, 80, 40).Part(id));
    }
    auto* tabRow = MakeMenu<CKrQuiTab>(WindowBlock("TAB"), tabs);
    std::vector<CKrQuiWindowBase*> parts = {tabRow, MakeStoryPage(), MakeQuestPage()};
    for (const char* name : {"MONSTER", "MATERIAL", "MANUAL", "RECORD"}) parts.push_back(MakeWindow(WindowBlock(name)));
    parts.push_back(MakeWindow(WindowBlock("EXITBTN").At(900, 0).Size(60, 40).Hit(0, 0, 60, 40).Part(1, 1)));
    top->AllocChildren(static_cast<int32_t>(parts.size()));
    int32_t slot = 0;
    for (CKrQuiWindowBase* part : parts) {
      // A skipped part is released here because no parent will own it. The slot number does not
      // advance, so the later parts close up and the last slot stays empty.
      if (skip_ != nullptr && std::strcmp(part->params.name, skip_) == 0) {
        part->Release(1);
        continue;
      }
      top->SetChild(slot++, part);
    }
    top->BindParts();
    return top;
  }

  // The list of the kind (0 stories, 1 quests), keeping a focus.
  static CKrQuiWindowBase* List(const char* name, int32_t kind) {
    WindowBlock b(name);
    b.Size(260, 480).Hit(0, 0, 260, 480).Params().partValue = kind;
    auto* list = MakeWindow<CKrQuiDiaryListMenu>(b);
    list->focusEnabled = 1;
    return list;
  }

  // Takes ownership of a freshly allocated pane and creates it at a fixed size. The height of 360
  // holds ten rows of 36, which is where the scroll limits in the tests come from.
  static CKrQuiWindowBase* Pane(CKrQuiWindowBase* pane, const char* name) {
    pane->Create(WindowBlock(name).At(300, 100).Size(660, 360).Hit(0, 0, 660, 360));
    return pane;
  }

  CKrQuiWindowBase* MakeStoryPage() {
    auto* page = MakeWindow<CKrQuiStoryMenu>(WindowBlock("STORY"));
    page->AllocChildren(4);
    page->SetChild(0, List("STORYLIST", 0));
    page->SetChild(1, Pane(new CKrQuiStoryContents, "SCONTENTS"));
    page->SetChild(2, MakeWindow(WindowBlock("TITLE")));
    page->SetChild(3, MakeWindow(WindowBlock("SCROLLMSG")));
    // Binding follows the last SetChild, since the page's list, contents, title and scroll message
    // are found among its children.
    page->BindParts();
    return page;
  }

  // Built like the story page, with two more parts for the completed and failed marks, which
  // SelectQuest shows or hides.
  CKrQuiWindowBase* MakeQuestPage() {
    auto* page = MakeWindow<CKrQuiQuestMenu>(WindowBlock("QUEST"));
    page->AllocChildren(6);
    page->SetChild(0, List("QUESTLIST", 1));
    page->SetChild(1, Pane(new CKrQuiQuestContents, "QCONTENTS"));
    page->SetChild(2, MakeWindow(WindowBlock("TITLE")));
    page->SetChild(3, MakeWindow(WindowBlock("SCROLLMSG")));
    page->SetChild(4, MakeWindow(WindowBlock("COMPLETEMARK")));
    page->SetChild(5, MakeWindow(WindowBlock("FAILUREMARK")));
    page->BindParts();
    return page;
  }

  // The cast is unchecked, and a failed Open stays null, so callers assert the result before they
  // use it.
  CKrQuiDiaryTopMenu* OpenDiary() { return static_cast<CKrQuiDiaryTopMenu*>(Open("DIARYTOPMENU")); }
  // A diary with one story and one known quest: two enabled tabs.
  CKrQuiDiaryTopMenu* OpenStoryAndQuestDiary() {
    // The flags are what make the tabs usable: 10 reaches the story's first line and 50 makes the
    // quest known. Without them both lists would be empty.
    SetStories({{"s", {{10, "a"}}}});
    SetFlag(10, 1);
    SetFlag(50, 1);
    SetQuests({{50, 0, 1, {}, {}}});
    return OpenDiary();
  }

  // An id that is not in the row also gives false, so a false result alone does not tell a
  // disabled tab from an absent one.
  static bool Enabled(const CKrQuiTab* tab, int32_t id) {
    for (int32_t i = 0; i < tab->tabCount; ++i) {
      if (tab->tabIds[i] == id) return tab->tabEnabled[i] != 0;
    }
    return false;
  }
  // Needs a bound tab row whose currentTab is a valid index; there is no range check.
  static int32_t CurrentTabId(const CKrQuiTab* tab) { return tab->tabIds[tab->currentTab]; }

  // Returns texts in child order, so with the prefix "LINE" the index in the result is the row
  // number. Null children and parts with other names, such as the separators, are left out and do
  // not shift the count.
  static std::vector<std::string> RowTexts(CKrQuiWindowBase* contents, const char* prefix) {
    std::vector<std::string> texts;
    for (int32_t i = 0; i < contents->ChildCount(); ++i) {
      CKrQuiWindowBase* c = contents->GetChild(i);
      if (c != nullptr && std::strncmp(c->params.name, prefix, std::strlen(prefix)) == 0)
        texts.push_back(c->params.text);
    }
    return texts;
  }

  // Name of the part MakeDiary leaves out, or null for a full diary.
  const char* skip_ = nullptr;
  std::vector<Story> stories_;
  // Points into `stories_`, so the two are replaced together in SetStories.
  std::vector<StoryEntry> storyEntries_;
  std::vector<Quest> quests_;
  std::vector<QuestEntry> questEntries_;
  // Backs the name and title pointers in `questEntries_`.
  std::vector<std::string> names_;
  std::vector<WndInfoItem> rowItems_;
  std::vector<WndInfoItem> fixedItems_;
  std::vector<WndInfo> blocks_;
};

// ---- ordering ----

TEST(StoryOrderTest, LineOrderIsAStrictWeakOrderOverRandomValuesWithZeros) {
  // The fixed seed lets a failing round be repeated.
  std::mt19937 random(7);
  // Eight values drawn from the seven numbers -3 to 3 must contain a repeat, so each round tests
  // ties, and zeros and negative values turn up often.
  std::uniform_int_distribution<int32_t> pick(-3, 3);
  for (int32_t round = 0; round < 50; ++round) {
    std::vector<int32_t> values(8);
    for (int32_t& v : values) v = pick(random);
    // The index serves as the file position, the tie-breaker between equal values.
    const auto less = [&](int32_t a, int32_t b) { return StoryLineOrder(values[a], a, values[b], b); };
    for (int32_t a = 0; a < 8; ++a) {
      EXPECT_FALSE(less(a, a));
      for (int32_t b = 0; b < 8; ++b) {
        // Asymmetry here, transitivity in the inner loop, and then transitivity of "neither comes
        // first". Sorting with std::sort is undefined for an order that breaks one of these.
        EXPECT_FALSE(less(a, b) && less(b, a));
        for (int32_t c = 0; c < 8; ++c) {
          EXPECT_FALSE(less(a, b) && less(b, c) && !less(a, c)) << a << b << c;
          const bool ab = !less(a, b) && !less(b, a);
          const bool bc = !less(b, c) && !less(c, b);
          const bool ac = !less(a, c) && !less(c, a);
          EXPECT_FALSE(ab && bc && !ac);
        }
      }
    }
  }
}

TEST(StoryOrderTest, RulesOfTheLineOrder) {
  struct Case {
    int32_t va, fa, vb, fb;
    bool before;
  };
  // The cases pin down the rules: 0 goes behind every other value, even behind a later line with
  // 5; -1 goes ahead of 4; and equal values, zeros included, fall back on the file position.
  for (const Case c : {Case{0, 0, 5, 1, false}, Case{5, 1, 0, 0, true}, Case{0, 0, 0, 1, true},
                       Case{0, 1, 0, 0, false}, Case{-1, 1, 4, 0, true}, Case{7, 0, 7, 1, true},
                       Case{7, 1, 7, 0, false}, Case{3, 1, 2, 0, false}}) {
    EXPECT_EQ(StoryLineOrder(c.va, c.fa, c.vb, c.fb), c.before) << c.va << "," << c.fa << " / " << c.vb << "," << c.fb;
  }
}

TEST_F(DiaryTest, TheStoryViewSortsLinesAndStoriesByFlagValues) {
  // Flags 10.. hold the values.
  SetFlag(10, 5);
  SetFlag(11, 5);
  SetFlag(12, 2);
  SetFlag(13, 0xFFFFFFFFu);  // -1
  SetFlag(14, 9);
  SetFlag(15, 1);
  // Flag 16 is not set, so its lines have the value 0 and count as unreached.
  SetStories({{"equal", {{10, "a"}, {11, "b"}, {12, "c"}, {16, "unreached"}}},
              {"negative", {{14, "x"}, {13, "y"}}},
              {"late start", {{16, "first"}, {15, "second"}}},
              {"none", {{16, "n"}}}});
  StoryView view;
  view.Build(game.diary, game.flags);
  ASSERT_EQ(view.entries.size(), 4u);
  std::vector<std::string> order;
  for (const StoryViewEntry& e : view.entries) order.push_back(e.story->title);
  // Stories are ordered by the value of their first line after sorting: -1 for "negative", 1 for
  // "late start", 2 for "equal" and 0 for "none", which goes last.
  EXPECT_EQ(order, (std::vector<std::string>{"negative", "late start", "equal", "none"}));
  std::vector<std::string> lines;
  for (const StoryLine* l : view.entries[2].lines) lines.push_back(l->text);
  EXPECT_EQ(lines, (std::vector<std::string>{"c", "a", "b", "unreached"})) << "equal values keep file order";
  // The index is a place in the view, not in the table: 2 is "equal", whose values sort to 2, 5,
  // 5, 0, which makes three reached lines.
  EXPECT_EQ(view.ReachedLines(2, game.flags), 3);
  EXPECT_EQ(view.ReachedLines(0, game.flags), 0) << "a negative line first hides the story's lines";
  EXPECT_EQ(view.ReachedLines(1, game.flags), 1);
  EXPECT_EQ(view.ReachedLines(3, game.flags), 0);
}

// ---- the story page ----

TEST_F(DiaryTest, TheStoryPageListsStoriesByTheirFirstFileLineAndOpensOnTheLastRows) {
  SetFlag(10, 1);
  SetFlag(11, 2);
  std::vector<StoryLine> many;
  // The first two lines use flags 10 and 11, and the other ten share flag 20, which stays unset.
  // The story is thus long in the table but has just two lines to show.
  for (int32_t i = 0; i < 12; ++i) many.push_back({i < 2 ? 10 + i : 20, i < 2 ? "reached" : "later"});
  std::vector<StoryLine> long_;
  for (int32_t i = 0; i < 12; ++i) long_.push_back({30 + i, "line"});
  for (int32_t i = 0; i < 12; ++i) SetFlag(30 + i, 3);
  // The middle story has a reached line, but its first line in the file hangs on flag 20. That
  // keeps it out of the list, although it still takes a place in the view.
  SetStories({{"twelve lines, two reached", many}, {"unlisted", {{20, "first"}, {11, "second"}}}, {"long", long_}});
  CKrQuiDiaryTopMenu* diary = OpenDiary();
  ASSERT_NE(diary, nullptr);
  Tick();
  auto* story = static_cast<CKrQuiStoryMenu*>(diary->pages[0]);
  ASSERT_NE(story, nullptr);
  std::vector<std::string> listed;
  for (int32_t i = 0; i < story->list->entryCount; ++i) listed.push_back(story->list->entries[i].text);
  EXPECT_EQ(listed, (std::vector<std::string>{"twelve lines, two reached", "long"}));

  // The view order: story 0 (value 1), the unlisted one (value 2), long (3).
  story->SelectStory(0);
  EXPECT_STREQ(story->title->params.text, "twelve lines, two reached");
  EXPECT_EQ(story->scrollMessage->visible, 1) << "twelve lines in the table";
  // Two reached lines are padded with blanks to the ten rows that fill the pane, so there is
  // nothing to scroll.
  EXPECT_EQ(story->contents->rows, 10);
  EXPECT_EQ(story->contents->scroll, 0.0f);
  EXPECT_EQ(RowTexts(story->contents, "LINE")[1], "reached");
  EXPECT_EQ(RowTexts(story->contents, "LINE")[2], "");

  story->SelectStory(2);
  EXPECT_EQ(story->contents->rows, 12);
  // Twelve rows are two more than the pane holds, and 2 x 36 = 72. Scroll is negative when the
  // rows have moved up.
  EXPECT_EQ(story->contents->scroll, -72.0f) << "opens on its last rows";
  // The index given to SelectStory is stored, which is a view index, and reopening the diary uses
  // it again.
  EXPECT_EQ(main.DiaryLastStory, 2);
}

TEST_F(DiaryTest, AnEmptyStoryTableShowsAnEmptyPage) {
  SetStories({});
  CKrQuiDiaryTopMenu* diary = OpenDiary();
  ASSERT_NE(diary, nullptr);
  Tick(3);
  auto* story = static_cast<CKrQuiStoryMenu*>(diary->pages[0]);
  EXPECT_STREQ(story->title->params.text, "");
  // With no table entries not even blank rows are built, unlike a table whose stories are merely
  // unlisted, which gives ten.
  EXPECT_EQ(story->contents->ChildCount(), 0);
}

// Before any story is listed the list says "Nothing written yet." and the
// page beside it stays blank: no heading of the first story in the view,
// not even the lines of one that sorts first by a later reached line.
TEST_F(DiaryTest, WithNoStoryListedThePageShowsNoHeadingOrLines) {
  SetFlag(11, 2);
  // "late start" sorts first in the view through its second line, with the value 2, but its first
  // line in the file is unreached. Choosing the view's first story without asking the list would
  // wrongly show its heading.
  SetStories({{"late start", {{20, "first"}, {11, "second"}}}, {"Spring", {{21, "unreached"}}}});
  CKrQuiDiaryTopMenu* diary = OpenDiary();
  ASSERT_NE(diary, nullptr);
  Tick(3);
  auto* story = static_cast<CKrQuiStoryMenu*>(diary->pages[0]);
  ASSERT_EQ(story->list->entryCount, 0);
  ASSERT_NE(story->list->EmptyListText(), nullptr);
  EXPECT_STREQ(story->title->params.text, "");
  const std::vector<std::string> rows = RowTexts(story->contents, "LINE");
  EXPECT_EQ(rows.size(), 10u);
  for (const std::string& row : rows) EXPECT_EQ(row, "");
  EXPECT_EQ(story->scrollMessage->visible, 0);
}

// ---- the quest page ----

TEST_F(DiaryTest, QuestHeadingsFailuresAndMarks) {
  SetFlag(50, 1);
  SetFlag(51, 99);
  SetFlag(52, 1);
  SetFlag(53, 99);
  SetFlag(60, 1);  // the fail flag of quest 3
  // By index, quest 0 is known, quest 1 completed with 99, quest 2 unknown as flag 54 is unset,
  // quest 3 known, and quest 4 completed but also failed through flag 60.
  SetQuests({{50, 0, 1, {}, {}}, {51, 0, 2, {}, {}}, {54, 0, 2, {}, {}}, {52, 0, 1, {}, {}}, {53, 60, 1, {}, {}}});
  CKrQuiDiaryTopMenu* diary = OpenDiary();
  ASSERT_NE(diary, nullptr);
  auto* quest = static_cast<CKrQuiQuestMenu*>(diary->pages[1]);
  // Here `group` tells a heading row (1) from a quest row (0); it is not the quest's own group
  // number. Headings carry id 0 and flag 0.
  struct Row {
    int32_t id, group, flag;
  };
  // A heading comes in where the group changes along the table: before quest 0, before quest 1,
  // and again before quest 3, which returns to group 1. Quest 4 follows in the same group without
  // one, and quest 2 has no row.
  std::vector<Row> expected = {{0, 1, 0}, {0, 0, 50}, {0, 1, 0}, {1, 0, 51}, {0, 1, 0}, {3, 0, 52}, {4, 0, 53}};
  ASSERT_EQ(quest->list->entryCount, static_cast<int32_t>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(quest->list->entries[i].id, expected[i].id) << i;
    EXPECT_EQ(quest->list->entries[i].group, expected[i].group) << i;
    EXPECT_EQ(quest->list->entries[i].flag, expected[i].flag) << i;
  }
  // Opening the diary writes to the game's flags here, so building the list is not a pure read.
  EXPECT_EQ(game.flags.words[53], 3u) << "a failed quest's flag becomes 3, even from 99";
  EXPECT_EQ(game.flags.words[51], 99u);

  struct Case {
    int32_t quest;
    int32_t completed, failed;
  };
  // Quest 0 is under way and shows neither mark, and 99 shows the completed one. Quest 4 held 99
  // before the diary opened, yet gets just the failed mark, since its flag has become 3.
  for (const Case c : {Case{0, 0, 0}, Case{1, 1, 0}, Case{4, 0, 1}}) {
    quest->SelectQuest(c.quest);
    EXPECT_EQ(quest->completedMark->visible, c.completed) << c.quest;
    EXPECT_EQ(quest->failedMark->visible, c.failed) << c.quest;
  }
}

TEST_F(DiaryTest, QuestContentsRowsAndTheBoardHidingLogLines) {
  SetFlag(50, 1);
  SetFlag(70, 1);
  SetFlag(72, 1);
  std::vector<const char*> details = {"d0", "d1"};
  std::vector<QuestLine> log;
  // Of flags 70 to 77 only 70 and 72 are set, so two log lines are reached with an unreached one
  // between them.
  for (int32_t i = 0; i < 8; ++i) log.push_back({70 + i, i == 0 ? "log a" : "log b"});
  SetQuests({{50, 0, 1, details, log}});
  CKrQuiDiaryTopMenu* diary = OpenDiary();
  ASSERT_NE(diary, nullptr);
  auto* quest = static_cast<CKrQuiQuestMenu*>(diary->pages[1]);
  quest->SelectQuest(0);
  // Details start at row 3 and the log one row after them: 3 + 2 details + 1 + 2 log lines make 8
  // rows, padded to ten.
  EXPECT_EQ(quest->contents->rows, 10);
  std::vector<std::string> rows = RowTexts(quest->contents, "LINE");
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[3], "d0");
  EXPECT_EQ(rows[4], "d1");
  EXPECT_EQ(rows[6], "log a");
  // This is the line of flag 72. The unreached line of flag 71 leaves no gap.
  EXPECT_EQ(rows[7], "log b");
  EXPECT_EQ(rows[8], "");
  EXPECT_STREQ(quest->contents->FindByName("CLIENTNAME", 0)->params.text, "client");
  EXPECT_STREQ(quest->contents->FindByName("REWARDTEXT", 0)->params.text, "reward");
  // Separators sit at row heights of 36: the first on row 2, just above the details, and the
  // second on row 5, between the details and the log.
  EXPECT_EQ(quest->contents->FindByName("SEPARATOR1", 0)->params.y, 72.0f);
  EXPECT_EQ(quest->contents->FindByName("SEPARATOR2", 0)->params.y, 180.0f);
  EXPECT_EQ(quest->contents->scroll, 0.0f) << "the quest page opens at its top";

  for (int32_t i = 0; i < 8; ++i) SetFlag(70 + i, 1);
  // Selecting the quest already shown must fill the pane again, or the new flag values and,
  // further down, the board number would not be seen.
  quest->SelectQuest(0);
  // With all eight log lines reached the sum is 3 + 2 + 1 + 8 = 14, past the ten that fit, so the
  // scroll message appears.
  EXPECT_EQ(quest->contents->rows, 14);
  EXPECT_EQ(quest->scrollMessage->visible, 1);
  main.QuestBoardNumber = 1;
  quest->SelectQuest(0);
  // A nonzero board number drops the log lines; the 6 rows left over are padded to ten again.
  EXPECT_EQ(quest->contents->rows, 10);
  EXPECT_EQ(RowTexts(quest->contents, "LINE")[6], "");
}

// ---- the top menu ----

TEST_F(DiaryTest, PageRWrapsOverDisabledTabsAndBackCloses) {
  CKrQuiDiaryTopMenu* diary = OpenStoryAndQuestDiary();
  ASSERT_NE(diary, nullptr);
  Tick(8);
  EXPECT_EQ(CurrentTabId(diary->tab), 146);
  EXPECT_EQ(diary->shownPage, 146);
  // The flag is raised while the diary is open, and closing must lower it again, as the end of
  // this test checks.
  EXPECT_EQ(DiaryWheelByPointer, 1);
  for (int32_t id : {148, 149, 150, 151}) EXPECT_FALSE(Enabled(diary->tab, id)) << id << " has no page";
  EXPECT_TRUE(Enabled(diary->tab, 147));
  struct Step {
    const char* action;
    int32_t page;
  };
  // From 147 "PageR" passes the four disabled tabs and wraps to 146; from 146 "PageL" wraps
  // backwards over the same four to 147.
  for (const Step s : {Step{"PageR", 147}, Step{"PageR", 146}, Step{"PageL", 147}}) {
    PressAction(s.action);
    Tick(6);
    EXPECT_EQ(diary->shownPage, s.page) << s.action;
    EXPECT_EQ(main.DiaryLastPage, s.page);
  }
  EXPECT_EQ(diary->pages[1]->visible, 1);
  EXPECT_EQ(diary->pages[0]->visible, 0);
  // Drops the sounds of the page changes, so the check below sees those of "Back" alone.
  ClearLogs();
  PressAction("Back");
  Tick(3);
  EXPECT_EQ(SoundIds(), (std::vector<int32_t>{1}));
  EXPECT_EQ(DiaryWheelByPointer, 0);
  EXPECT_NE(diary->closeRequest, 0);
}

// With the cursor on the tab row, "PageR" and "PageL" take it along to
// the tab they make current.
TEST_F(DiaryTest, TheCursorOnTheTabRowFollowsTheCurrentTab) {
  CKrQuiDiaryTopMenu* diary = OpenStoryAndQuestDiary();
  ASSERT_NE(diary, nullptr);
  ASSERT_NE(diary->tab, nullptr);
  // The tab buttons take the cursor, as a layout's buttons do.
  for (int32_t i = 0; i < diary->tab->tabCount; ++i) diary->tab->tabs[i]->params.buttonNo = i + 2;
  diary->focusEnabled = 1;
  Tick(8);
  ASSERT_EQ(diary->focus, diary->tab->tabs[0]) << "the cursor starts on the story tab";
  for (const char* action : {"PageR", "PageL"}) {
    PressAction(action);
    Tick(6);
    EXPECT_EQ(diary->focus, diary->tab->tabs[diary->tab->currentTab]) << action;
  }
  EXPECT_EQ(CurrentTabId(diary->tab), 146);
  // A cursor off the tab row stays where it is when the page changes.
  CKrQuiWindowBase* exit = diary->FindByName("EXITBTN", 0);
  ASSERT_NE(exit, nullptr);
  // Focus is set directly, so the case does not depend on how the cursor would travel from the
  // tabs to the exit button.
  diary->focus = exit;
  PressAction("PageR");
  Tick(6);
  // Proves that the page did change; otherwise an unmoved cursor would show nothing.
  EXPECT_EQ(CurrentTabId(diary->tab), 147);
  EXPECT_EQ(diary->focus, exit);
}

TEST_F(DiaryTest, WithOneEnabledTabPageRIsSilentAndAnEmptyQuestTableDisablesItsTab) {
  SetStories({{"s", {{10, "a"}}}});
  SetFlag(10, 1);
  // The table has an entry, but flag 50 is unset, so the quest list comes out empty and its tab is
  // disabled just the same.
  SetQuests({{50, 0, 1, {}, {}}});  // not known
  CKrQuiDiaryTopMenu* diary = OpenDiary();
  ASSERT_NE(diary, nullptr);
  Tick(8);
  EXPECT_FALSE(Enabled(diary->tab, 147));
  ClearLogs();
  PressAction("PageR");
  // With 146 the one enabled tab there is nowhere to go, and a press that changes nothing must not
  // sound either.
  Tick(3);
  EXPECT_EQ(diary->shownPage, 146);
  EXPECT_TRUE(SoundIds().empty());
}

TEST_F(DiaryTest, PointerModeIgnoresKeysAndATapOnExitOnlyMarksUnlessItDecides) {
  SetStories({{"s", {{10, "a"}}}});
  SetFlag(10, 1);
  CKrQuiDiaryTopMenu* diary = OpenDiary();
  ASSERT_NE(diary, nullptr);
  Tick(8);
  CKrQuiWindowBase* exit = diary->FindByName("EXITBTN", 0);
  // "Back" held through one update in pointer mode and one out of it.
  uint8_t key = 0;
  // Searches the three binding slots of "Back" for one of kind 1, the kind whose code is passed to
  // SetKey. Slots of another kind are passed over, and the assert below stops the test if none
  // fits.
  for (int32_t slot = 0; slot < 3 && key == 0; ++slot) {
    uint8_t kind = 0;
    uint32_t code = 0;
    if (GetKeyBinding("Back", slot, &kind, &code, 0) && kind == 1) key = static_cast<uint8_t>(code);
  }
  ASSERT_NE(key, 0);
  SetKey(key, true);
  PollInput();
  // The order matters: closeRequest stays set once raised, so the pass that must not close has to
  // come first.
  for (uint32_t pointer : {1u, 0u}) {
    game.global->gesture.pointerMode = pointer;
    diary->drawPending = 0;
    // Update is called directly, so both passes read the same polled key state and differ in the
    // pointer mode alone.
    diary->Update(0, 0, nullptr, -9999, -9999, 9999, 9999, 0);
    EXPECT_EQ(diary->closeRequest != 0, pointer == 0) << "keys are read only out of pointer mode";
  }
  SetKey(key, false);
  PollInput();
  // Clears the request left by the second pass, or the touch checks would start from a diary that
  // is already closing.
  diary->closeRequest = 0;
  SetPointerMode(true);
  // A touch that begins on the button and continues only marks it.
  for (uint32_t kind : {kGestureBegan, kGestureContinuing}) {
    Touch(exit->TouchRegionId(), kGestureDrag, kind, 0);
    Tick();
    EXPECT_EQ(diary->closeRequest, 0) << kind;
    // The touch has reached the button and marked it, so the missing close request is not down to
    // a touch that missed.
    EXPECT_NE(exit->focusCount, 0) << kind;
  }
  ClearLogs();
  Tap(exit->TouchRegionId());
  Tick(2);
  EXPECT_NE(diary->closeRequest, 0);
  // A tap on the exit button gives the same single sound as the "Back" action.
  EXPECT_EQ(SoundIds(), (std::vector<int32_t>{1}));
}

TEST_F(DiaryTest, ReopeningShowsTheLastPageAndStory) {
  SetFlag(10, 1);
  SetFlag(11, 2);
  SetStories({{"one", {{10, "a"}}}, {"two", {{11, "b"}}}});
  main.DiaryLastPage = 146;
  // An index into the view. Flag values 1 and 2 keep the stories in table order, so 1 is "two".
  main.DiaryLastStory = 1;
  CKrQuiDiaryTopMenu* diary = OpenDiary();
  ASSERT_NE(diary, nullptr);
  auto* story = static_cast<CKrQuiStoryMenu*>(diary->pages[0]);
  // Checked before a Tick: the remembered story is selected while the diary opens, not by a later
  // update.
  EXPECT_EQ(story->currentStory, 1);
  EXPECT_STREQ(story->title->params.text, "two");
  Tick(4);
  EXPECT_EQ(story->list->GetCursorId(), 1) << "the list's cursor returns to the story";
  // Asked again after the updates, because the list's cursor also selects stories and could have
  // put the page back on the first one.
  EXPECT_EQ(story->currentStory, 1);
}

TEST_F(DiaryTest, AMissingPageIsSkippedAndItsTabDisabled) {
  SetFlag(50, 1);
  SetQuests({{50, 0, 1, {}, {}}});
  // Without "QUEST" its tab must be disabled; without "TAB" there is no tab row at all, and
  // "PageR" and "Back" still have to work on the null pointer.
  for (const char* missing : {"QUEST", "TAB"}) {
    skip_ = missing;
    CKrQuiDiaryTopMenu* diary = OpenDiary();
    ASSERT_NE(diary, nullptr) << missing;
    Tick(4);
    PressAction("PageR");
    Tick(4);
    if (diary->tab != nullptr) {
      EXPECT_FALSE(Enabled(diary->tab, 147));
    }
    EXPECT_EQ(diary->pages[1] == nullptr, std::string(missing) == "QUEST");
    PressAction("Back");
    Tick(4);
    EXPECT_NE(diary->closeRequest, 0) << missing;
    // Gives the closing diary time to go before the next pass opens another under the same name.
    Tick(10);
  }
}

// ---- from the camp ----

TEST_F(DiaryTest, FromTheCampToAQuestAndBack) {
  SetFlag(10, 1);
  SetFlag(50, 1);
  SetStories({{"s", {{10, "a"}}}});
  SetQuests({{50, 0, 1, {}, {}}, {51, 0, 1, {}, {}}});
  // Setting a flag after SetQuests is fine, because the table holds flag numbers and the values
  // are read when the diary opens.
  SetFlag(51, 1);
  CKrQuiWindowBase* camp = OpenCamp();
  ASSERT_NE(camp, nullptr);
  // Taken with just the camp open, as the mark the pool must fall back to once the diary has
  // closed.
  const uint32_t pooled = WindowPoolCount();
  camp->focus = Part(camp, "DIARYBTN");
  PressAction("Enter");
  Tick(8);
  // Checked at run time, since this diary was reached through the camp's button and the current
  // window could be another one.
  auto* diary = dynamic_cast<CKrQuiDiaryTopMenu*>(Current());
  ASSERT_NE(diary, nullptr) << Dump();
  PressAction("PageR");
  Tick(8);
  EXPECT_EQ(diary->shownPage, 147);
  auto* quest = static_cast<CKrQuiQuestMenu*>(diary->pages[1]);
  PressAction("Down");
  Tick(4);
  EXPECT_STREQ(quest->title->params.text, "quest 1") << "the list's cursor selects the quest";
  PressAction("Back");
  Tick(10);
  EXPECT_EQ(Current(), camp) << Dump();
  // A count that stays higher would mean that windows of the diary or its lists were left behind
  // in the pool.
  EXPECT_EQ(TickUntilPoolHolds(pooled), pooled) << "the diary goes with its lists" << Dump();
}

// ---- the contents panes ----

class DiaryContentsTest : public DiaryTest {
protected:
  // A known quest of 14 rows on the shown quest page.
  CKrQuiQuestContents* OpenLongQuest() {
    SetFlag(50, 1);
    // All eight log flags are set, so the rows are 3 + 2 details + 1 + 8 log lines = 14, four more
    // than the pane holds.
    for (int32_t i = 0; i < 8; ++i) SetFlag(70 + i, 1);
    std::vector<QuestLine> log;
    for (int32_t i = 0; i < 8; ++i) log.push_back({70 + i, "log"});
    SetQuests({{50, 0, 1, {"d0", "d1"}, log}});
    // Remembering 147 makes the diary open straight on the quest page, with no page change to play
    // through.
    main.DiaryLastPage = 147;
    CKrQuiDiaryTopMenu* diary = OpenDiary();
    if (diary == nullptr) return nullptr;
    Tick(8);
    auto* contents = static_cast<CKrQuiQuestMenu*>(diary->pages[1])->contents;
    return contents;
  }
  // Moves the hit box instead of the pointer. The wide box takes in the drag's x of 10, while the
  // other starts at 5000 and leaves it out. The vertical range is wide in both, so the horizontal
  // one alone decides.
  static void Reach(CKrQuiWindowBase* pane, bool wide) {
    WindowParams& p = pane->params;
    p.hitLeft = wide ? -9000.0f : 5000.0f;
    p.hitRight = wide ? 9000.0f : 6000.0f;
    p.hitTop = -9000.0f;
    p.hitBottom = 9000.0f;
  }
};

TEST_F(DiaryContentsTest, PointerScrollingOnlyOverThePaneAndOnlyByADragBegunOverIt) {
  struct Case {
    const char* name;
    bool wide;
    bool drag;
    bool scrolls;
  };
  for (const Case c : {Case{"wheel away", false, false, false}, Case{"wheel over", true, false, true},
                       Case{"drag begun over", true, true, true}, Case{"drag begun away", false, true, false}}) {
    // Opened anew for each case and destroyed at its end, so neither scroll nor a running drag
    // carries over into the next.
    CKrQuiQuestContents* pane = OpenLongQuest();
    ASSERT_NE(pane, nullptr) << c.name;
    ASSERT_EQ(pane->rows, 14) << c.name;
    EXPECT_EQ(pane->scroll, 0.0f) << c.name << ": the quest page opens at its top";
    Reach(pane, c.wide);
    if (c.drag) {
      // The drag is fed in two steps with a Tick between them, so the pane sees where it began
      // before it sees it go on.
      Drag(kGestureBegan, 10.0f, 10.0f, 0.0f, -20.0f);
      Tick();
      Drag(kGestureContinuing, 10.0f, -10.0f, 0.0f, -20.0f);
    } else {
      Wheel(-120);
    }
    Tick();
    EXPECT_EQ(pane->scroll < 0.0f, c.scrolls) << c.name;
    WindowDestroyAll();
  }
}

TEST_F(DiaryContentsTest, KeysScrollWithinTheRowsAndSpringsPullBack) {
  CKrQuiQuestContents* pane = OpenLongQuest();
  ASSERT_NE(pane, nullptr);
  HoldAction("ZoomOut");
  // Thirty updates are enough to reach the end, and the exact value shows that the held key stops
  // there and does not run past it.
  Tick(30);
  EXPECT_EQ(pane->scroll, -144.0f) << "36 x (14 - 10)";
  ReleaseAction("ZoomOut");
  HoldAction("ZoomIn");
  Tick(30);
  EXPECT_EQ(pane->scroll, 0.0f);
  ReleaseAction("ZoomIn");
  // Pulled past the top, the spring brings it back and settles at 0.
  pane->scroll = 50.0f;
  Tick(60);
  EXPECT_EQ(pane->scroll, 0.0f);
  EXPECT_EQ(pane->velocity, 0.0f);
  // The rows carry the offset themselves in scrollY, so they too must be back at 0 and not stuck
  // on the spring's last step.
  for (int32_t i = 0; i < pane->ChildCount(); ++i) {
    if (pane->GetChild(i) != nullptr) {
      EXPECT_EQ(pane->GetChild(i)->params.scrollY, 0.0f);
    }
  }
}

TEST_F(DiaryContentsTest, AFirstFillFadesInAndARefillShowsAtOnce) {
  SetFlag(50, 1);
  SetQuests({{50, 0, 1, {"d0"}, {}}});
  auto* pane = MakeWindow<CKrQuiQuestContents>(WindowBlock("QCONTENTS"));
  ASSERT_NE(pane, nullptr);
  // The value before a first fill. It differs from quest 0, so the first call below counts as new
  // and the second as a refill of the quest already shown.
  EXPECT_EQ(pane->shownIndex, -1);
  FillQuestContents(pane, 0, game.diary);
  ASSERT_GT(pane->ChildCount(), 0);
  EXPECT_LT(pane->GetChild(pane->ChildCount() - 1)->visibleFade, 5.0f) << "fading in";
  FillQuestContents(pane, 0, game.diary);
  // A fade of 5 is fully shown. Refilling the same quest skips the fade, so a pane that is rebuilt
  // does not flicker.
  EXPECT_EQ(pane->GetChild(pane->ChildCount() - 1)->visibleFade, 5.0f) << "shown at once";
  FillQuestContents(pane, -1, game.diary);
  EXPECT_EQ(pane->rows, 10);
  // The exact count shows that the client, reward and separator parts are left out as well when no
  // quest is chosen.
  EXPECT_EQ(pane->ChildCount(), 10) << "ten empty rows";
}

TEST_F(DiaryContentsTest, MissingRowBlocksBuildNoRows) {
  SetFlag(10, 1);
  SetStories({{"s", {{10, "a"}}}});
  SetQuests({{50, 0, 1, {"d0"}, {}}});
  // A count of 0 hides the row blocks from lookup although the array is still there. The fills
  // must then leave the panes with 0 rows, not the usual ten blank ones, since there is no model
  // to build a row from.
  game.menuLayout.windowCount = 0;
  auto* story = MakeWindow<CKrQuiStoryContents>(WindowBlock("SCONTENTS"));
  auto* quest = MakeWindow<CKrQuiQuestContents>(WindowBlock("QCONTENTS"));
  StoryView view;
  view.Build(game.diary, game.flags);
  FillStoryContents(story, 0, view);
  FillQuestContents(quest, 0, game.diary);
  EXPECT_EQ(story->ChildCount(), 0);
  EXPECT_EQ(quest->ChildCount(), 0);
  EXPECT_EQ(story->rows, 0);
  EXPECT_EQ(quest->rows, 0);
}
