/*
 * Checks that the diary's tables, written as small rows to test files, load into the entry arrays
 * that the menus read. A test builds rows with DiaryTableWriter, stores them through Write, calls
 * a single loader or Load, and then inspects the entries and counts in DiaryTables. Names in the
 * cells are resolved through the fixture's symbols, so the numbers expected are those set in
 * SetUp. The later tests cover loading over an earlier load, giving the memory back, and the
 * lookups of the game scene.
 */
#include "menu/diary_tables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory/mem_heap.h"
#include "core/table/char_table.h"
#include "core/table/item_table.h"
#include "tests/core/table/game_table_test.h"
#include "tests/support/diary_table_writer.h"
#include "tests/support/test_game.h"

namespace {

// The fixture loads into its own DiaryTables, initialised in SetUp before any loader runs. Monster
// entries point into status, so ReleaseTables gives up the tables before the status records.
class DiaryTablesTest : public GameTableTest {
protected:
  void SetUp() override {
    GameTableTest::SetUp();
    // A cell that holds one of these names loads as its number, F_A as 101. A plain number needs
    // no entry here, and a name without one comes out as 0, as "area" and "GROUPS" do below.
    symbols_.ints = {{"F_A", 101}, {"F_B", 102}, {"F_C", 103}, {"ST_ONE", 7}, {"Q_FLAG", 2001}, {"e0101", 0x100001},
                     {"IT_ORE", 41}, {"BOARD2", 2}};
    tables.Init();
  }
  void ReleaseTables() override {
    tables.Release();
    status.Free();
  }

  // The path names a csv, but the loaders read a .tbb file, which is why a later test removes
  // text/memory.tbb.
  void Write(const std::string& csv, const DiaryTableWriter& w) { WriteTable(csv, w.Rows()); }

  DiaryTables tables{};
  StatusTable status;
};

// Story and log lines alike: a flag and a text each.
template <typename Line>
void ExpectLines(const Line* lines, int32_t count, const std::vector<std::pair<int32_t, std::string>>& want) {
  // A failed ASSERT leaves just this function, before the loop can index past the loaded lines;
  // the calling test goes on.
  ASSERT_EQ(count, static_cast<int32_t>(want.size()));
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(lines[i].flag, want[i].first) << "line " << i;
    EXPECT_STREQ(lines[i].text, want[i].second.c_str()) << "line " << i;
  }
}

TEST_F(DiaryTablesTest, StoryBlocksCarryTheirFlagsAndIgnoreRowsOutside) {
  // A line with an empty flag cell takes the flag of the line before it, and 0 while none has been
  // given. The comment row naming F_C does not disturb this, so "repeats F_A" still gets 101.
  DiaryTableWriter w;
  w.Comment(" stories")
      .Story("ST_ONE", "Prologue", "Spring")
      .Line("", "before any flag")
      .Line("", "still none")
      .Line("F_A", "first")
      .Comment(" F_C")
      .Line("", "repeats F_A")
      .Line("F_B", "second")
      .Line("", "")
      .StoryEnd()
      .Row({"F_C", "between blocks"})
      .Row({"[STORY]"})
      .StoryEnd()
      .Row({"[STORYEND]", "stray end"})
      .Story("12", "Epilogue", "")
      .Line("F_C", "only")
      .StoryEnd();
  Write("text/diary.csv", w);
  ASSERT_EQ(tables.LoadStoryTable(lang_), 1);

  // Three blocks count: the full one, the bare [STORY] and "12". The row between blocks and the
  // stray end belong to no block and leave no trace.
  ASSERT_EQ(tables.storyCount, 3);
  const StoryEntry& first = tables.stories[0];
  EXPECT_EQ(first.id, 7);
  EXPECT_STREQ(first.title, "Prologue");
  EXPECT_STREQ(first.heading, "Spring");
  ExpectLines(first.lines, first.lineCount,
              {{0, "before any flag"}, {0, "still none"}, {101, "first"}, {101, "repeats F_A"}, {102, "second"},
               {102, ""}});
  EXPECT_EQ(tables.stories[1].lineCount, 0) << "a block without lines";
  // A block without lines gets a null pointer, so a reader has to go by lineCount.
  EXPECT_EQ(tables.stories[1].lines, nullptr);
  EXPECT_STREQ(tables.stories[1].title, "");
  EXPECT_EQ(tables.stories[2].id, 12);
  ExpectLines(tables.stories[2].lines, tables.stories[2].lineCount, {{103, "only"}});
}

TEST_F(DiaryTablesTest, QuestFieldsComeFromTheirColumns) {
  DiaryTableWriter w;
  // Cells are numbered from column 1, as column 0 holds the row's marker. Distinct values, often
  // the column's own number, make a swapped column show up in the checks.
  w.Quest({{1, "Q_FLAG"}, {2, "BOARD2"}, {3, "Mayor"}, {4, "500 gold"}, {5, "Wolves"}, {6, "The wolf hunt"},
           {7, "F_A"}, {8, "8"}, {9, "9"}, {10, "F_B"}, {11, "4"}, {12, "12"}, {13, "13"}, {14, "-12.5"},
           {15, "30.25"}, {16, "6.75"}, {17, "F_C"}, {18, "18"}, {19, "2002"}})
      .Detail("Wolves roam.")
      .Comment()
      .Detail("")
      .Detail("[QUESTEND]")
      .QuestState()
      .Line("", "zero first")
      .Line("F_A", "met")
      .Comment(" F_C")
      .Line("", "same")
      .Line("[QUESTSTATE]", "a log line too")
      .QuestEnd()
      .Detail("between quests")
      .Quest({{1, "5"}})
      .QuestState()
      .QuestEnd()
      .Quest({{1, "6"}})
      .Detail("only details")
      .QuestState()
      .QuestEnd();
  Write("text/quest.csv", w);
  ASSERT_EQ(tables.LoadQuestTable(lang_), 1);

  ASSERT_EQ(tables.questCount, 3);
  const QuestEntry& q = tables.quests[0];
  EXPECT_EQ(q.flag, 2001);
  EXPECT_EQ(q.group, 2);
  EXPECT_STREQ(q.client, "Mayor");
  EXPECT_STREQ(q.reward, "500 gold");
  EXPECT_STREQ(q.name, "Wolves");
  EXPECT_STREQ(q.title, "The wolf hunt");
  EXPECT_EQ(q.openFlag, 101);
  EXPECT_EQ(q.extra1, 8);
  EXPECT_EQ(q.extra2, 9);
  EXPECT_EQ(q.failFlag, 102);
  EXPECT_EQ(q.markerKind, 4);
  EXPECT_EQ(q.markerValue, 12);
  EXPECT_EQ(q.markerSubId, 13);
  EXPECT_FLOAT_EQ(q.markerX, -12.5f);
  EXPECT_FLOAT_EQ(q.markerZ, 30.25f);
  EXPECT_FLOAT_EQ(q.markerArg1, 6.75f);
  // Column 17 holds F_C, which an integer column would turn into 103. A float column does not look
  // names up, so the result is 0.
  EXPECT_FLOAT_EQ(q.markerArg2, 0.0f) << "a float cell is not evaluated";
  EXPECT_EQ(q.markerArg3, 18);
  EXPECT_EQ(q.requiredFlag, 2002);
  // An empty detail row is kept and the comment row is dropped. [QUESTEND] counts as text here
  // because the block has not reached [QUESTSTATE] yet.
  ASSERT_EQ(q.detailCount, 3);
  EXPECT_STREQ(q.detailLines[0], "Wolves roam.");
  EXPECT_STREQ(q.detailLines[1], "");
  EXPECT_STREQ(q.detailLines[2], "[QUESTEND]") << "the end is looked for in the log only";
  // The last line's flag cell is not empty, so it does not inherit 101; "[QUESTSTATE]" is
  // evaluated like a name, is unknown and gives 0.
  ExpectLines(q.logLines, q.logCount, {{0, "zero first"}, {101, "met"}, {101, "same"}, {0, "a log line too"}});

  const QuestEntry& bare = tables.quests[1];
  EXPECT_EQ(bare.flag, 5);
  EXPECT_EQ(bare.detailCount, 0);
  EXPECT_EQ(bare.detailLines, nullptr);
  EXPECT_EQ(bare.logCount, 0);
  EXPECT_EQ(bare.logLines, nullptr);
  EXPECT_EQ(tables.quests[2].detailCount, 1);
  EXPECT_EQ(tables.quests[2].logCount, 0);
}

TEST_F(DiaryTablesTest, MonsterRowsAndHeadings) {
  ASSERT_TRUE(status.Allocate(1, "test"));
  // This charId equals the number of e0101, which is how that monster finds its status and takes
  // the name Red Slime, while the title stays the table's own Slime.
  status.records[0].charId = 0x100001;
  std::strcpy(status.records[0].name, "Red Slime");
  DiaryTableWriter w;
  w.Comment(" monsters")
      .Area("Meadow")
      .Monster("e0101", "Slime", "3", "Wobbles.")
      .Row({"", "skipped"})
      .Monster("area", "lower case", "4", "no status")
      .Monster("E0101ABC", "Long code", "5", "cut")
      .Area("Caves");
  Write("text/monslib.csv", w);
  ASSERT_EQ(tables.LoadMonsterLibTable(lang_, &status), 1);

  ASSERT_EQ(tables.monsterCount, 5);
  const MonsterEntry* m = tables.monsters;
  struct Want {
    int32_t id;
    const char* code;
    const char* name;
    const char* title;
    int32_t number;
    const char* description;
    bool status;
  };
  // Headings have id -1. A code is stored in lower case and cut to seven characters, E0101ABC to
  // e0101ab. AREA is matched by case, so "area" is a monster whose code has no number and gets id
  // 0.
  const Want want[] = {
      {-1, "", "Meadow", "Meadow", 0, "Meadow", false},
      {0x100001, "e0101", "Red Slime", "Slime", 3, "Wobbles.", true},
      {0, "area", "", "lower case", 4, "no status", false},
      {0, "e0101ab", "", "Long code", 5, "cut", false},
      {-1, "", "Caves", "Caves", 0, "Caves", false},
  };
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(m[i].id, want[i].id) << i;
    EXPECT_STREQ(m[i].code, want[i].code) << i;
    EXPECT_STREQ(m[i].name, want[i].name) << i;
    EXPECT_STREQ(m[i].title, want[i].title) << i;
    EXPECT_EQ(m[i].number, want[i].number) << i;
    EXPECT_STREQ(m[i].description, want[i].description) << i;
    EXPECT_EQ(m[i].status != nullptr, want[i].status) << i;
  }
  // The entry points into the status table itself, so it is good for as long as those records are.
  EXPECT_EQ(m[1].status, &status.records[0]);
  // On char pointers EXPECT_EQ compares addresses: the three fields share one string instead of
  // holding equal copies.
  EXPECT_EQ(m[0].title, m[0].description) << "a heading's texts are all its column 1";
  EXPECT_EQ(m[0].name, m[0].description);
}

TEST_F(DiaryTablesTest, MaterialRowsTakeTheItemNames) {
  std::vector<ItemRecord> records(kItemRecordCount);
  records[41].name = "Iron Ore";
  records[7].name = "Herb";
  ItemTable* items = new ItemTable;
  items->records = records.data();
  DiaryTableWriter w;
  w.Group("Minerals").Material("IT_ORE", "Dug up.").Comment().Material("7", "Green.").Material("2100", "Beyond.")
      .Row({"GROUPS", "a material"});
  Write("text/matlib.csv", w);
  ASSERT_EQ(tables.LoadMaterialLibTable(lang_, items), 1);
  // The item table is gone before the checks, so the entries may not reach back into it for their
  // names.
  delete items;

  ASSERT_EQ(tables.materialCount, 5);
  const MaterialEntry* m = tables.materials;
  EXPECT_EQ(m[0].itemId, -1);
  EXPECT_STREQ(m[0].label, "Minerals");
  EXPECT_EQ(m[0].label, m[0].title);
  EXPECT_EQ(m[0].label, m[0].description) << "a heading's texts are all its column 1";
  EXPECT_EQ(m[1].itemId, 41);
  EXPECT_STREQ(m[1].label, "Iron Ore");
  EXPECT_STREQ(m[1].title, "Iron Ore");
  EXPECT_STREQ(m[1].description, "Dug up.");
  EXPECT_EQ(m[2].itemId, 7);
  EXPECT_STREQ(m[2].title, "Herb");
  EXPECT_EQ(m[3].itemId, 2100);
  EXPECT_STREQ(m[3].label, "") << "an id outside the item records";
  EXPECT_EQ(m[4].itemId, 0) << "GROUP is matched exactly";
  EXPECT_STREQ(m[4].description, "a material");
}

TEST_F(DiaryTablesTest, ManualRecordAndMemoryRows) {
  // The file has the picture first, then flag and title, while ManualEntry starts with flag and
  // title. The row with an empty first cell is dropped.
  Write("text/manual.csv", DiaryTableWriter().Comment().Manual("man/p1", "F_A", "Moving").Row({"", "skip", "x"})
                                .Manual("man/p2", "0", "Fighting"));
  Write("text/record.csv",
        DiaryTableWriter().Record("F_B", "47", "16", "Play time", "200", "%d:%02d").Record("0", "1", "", "", "", ""));
  Write("text/memory.csv", DiaryTableWriter()
                               .Comment()
                               .Memory("Opening", "F_C", "ev_open", "The start", "30", "45", "1")
                               .Memory("Boss", "5", "ev_boss", "", "-1", "0", "2"));
  ASSERT_EQ(tables.LoadManualTable(lang_), 1);
  ASSERT_EQ(tables.LoadRecordTable(lang_), 1);
  ASSERT_EQ(tables.LoadMemoryTable(lang_), 1);

  ASSERT_EQ(tables.manualCount, 2);
  EXPECT_EQ(tables.manualEntries[0].flag, 101);
  EXPECT_STREQ(tables.manualEntries[0].title, "Moving");
  EXPECT_STREQ(tables.manualEntries[0].picture, "man/p1");
  EXPECT_STREQ(tables.manualEntries[1].picture, "man/p2");

  ASSERT_EQ(tables.recordCount, 2);
  const RecordEntry& r = tables.records[0];
  EXPECT_EQ(r.flag, 102);
  EXPECT_EQ(r.kind, 47);
  EXPECT_EQ(r.labelX, 16);
  EXPECT_EQ(r.valueX, 200);
  EXPECT_STREQ(r.label, "Play time");
  EXPECT_STREQ(r.format, "%d:%02d");
  EXPECT_EQ(tables.records[1].kind, 1);

  ASSERT_EQ(tables.memoryCount, 2);
  const MemoryEntry& e = tables.memoryEntries[0];
  EXPECT_STREQ(e.name, "Opening");
  EXPECT_EQ(e.unlockFlag, 103);
  EXPECT_STREQ(e.event, "ev_open");
  EXPECT_STREQ(e.caption, "The start");
  EXPECT_EQ(e.fadeOut, 30);
  EXPECT_EQ(e.fadeIn, 45);
  EXPECT_EQ(e.kind, 1);
  EXPECT_EQ(tables.memoryEntries[1].fadeOut, -1);
  EXPECT_EQ(tables.memoryEntries[1].kind, 2);
}

TEST_F(DiaryTablesTest, LoadReadsEachTableApartWithItsDefinitionsFile) {
  Write("text/diary.csv", DiaryTableWriter().Story("1", "A", "").Line("F_A", "x").StoryEnd());
  Write("text/monslib.csv", DiaryTableWriter().Monster("e0101", "Slime", "1", ""));
  Write("text/matlib.csv", DiaryTableWriter().Material("3", ""));
  Write("text/manual.csv", DiaryTableWriter().Manual("p", "1", "t"));
  Write("text/record.csv", DiaryTableWriter().Record("0", "1", "0", "l", "0", "f"));
  Write("text/memory.csv", DiaryTableWriter().Memory("m", "1", "e", "c", "0", "0", "0"));
  // No quest table.
  EXPECT_EQ(tables.Load(lang_, nullptr, nullptr), 1);

  EXPECT_EQ(tables.storyCount, 1);
  // The missing quest table leaves its count 0 and its pointer null but does not spoil the result,
  // which follows the last table, the memories.
  EXPECT_EQ(tables.questCount, 0);
  EXPECT_EQ(tables.quests, nullptr);
  EXPECT_EQ(tables.monsterCount, 1);
  EXPECT_STREQ(tables.monsters[0].name, "") << "no status records";
  EXPECT_EQ(tables.monsters[0].status, nullptr);
  EXPECT_EQ(tables.materialCount, 1);
  EXPECT_STREQ(tables.materials[0].label, "");
  EXPECT_EQ(tables.manualCount, 1);
  EXPECT_EQ(tables.recordCount, 1);
  EXPECT_EQ(tables.memoryCount, 1);
  const std::string three = Header("script/inccc3.scp");
  const std::string one = Header("script/inccc.scp");
  // Six tables exist, so six definitions files are loaded, one of them inccc.scp; the missing
  // quest table asks for none.
  EXPECT_EQ(symbols_.loaded, (std::vector<std::string>{three, three, one, three, three, three}))
      << "in load order; the quest table is missing";
  EXPECT_EQ(symbols_.Held(three) + symbols_.Held(one), 0) << "every definitions file given back";

  // Without the last table the result is 0; a table that is gone leaves
  // nothing of its earlier load.
  ASSERT_EQ(std::remove(lang_.MakeLangPath("text/memory.tbb")), 0);
  EXPECT_EQ(tables.Load(lang_, nullptr, nullptr), 0);
  EXPECT_EQ(tables.memoryCount, 0);
  EXPECT_EQ(tables.memoryEntries, nullptr);
  EXPECT_EQ(tables.storyCount, 1);
}

TEST_F(DiaryTablesTest, ManyBlocksAndNarrowTables) {
  DiaryTableWriter stories;
  // Sixty stories and 120 quests, with a check of the last entry in each, show that the arrays
  // take many blocks and keep their order: story 59 is still "s59".
  for (int i = 0; i < 60; ++i) stories.Story(std::to_string(i), "s" + std::to_string(i), "").Line("", "l").StoryEnd();
  DiaryTableWriter quests;
  for (int i = 0; i < 120; ++i) quests.Quest({{1, std::to_string(i)}}).Detail("d").QuestState().Line("1", "l").QuestEnd();
  Write("text/diary.csv", stories);
  Write("text/quest.csv", quests);
  ASSERT_EQ(tables.LoadStoryTable(lang_), 1);
  ASSERT_EQ(tables.LoadQuestTable(lang_), 1);
  ASSERT_EQ(tables.storyCount, 60);
  ASSERT_EQ(tables.questCount, 120);
  EXPECT_STREQ(tables.stories[59].title, "s59");
  EXPECT_EQ(tables.quests[119].flag, 119);
  EXPECT_EQ(tables.quests[119].logCount, 1);

  // Two columns: the cells a quest row lacks read as empty.
  Write("text/quest.csv", DiaryTableWriter().Row({"[QUEST]", "9"}).Row({"[QUESTSTATE]", ""}).Row({"", "l"})
                              .Row({"[QUESTEND]", ""}));
  ASSERT_EQ(tables.LoadQuestTable(lang_), 1);
  ASSERT_EQ(tables.questCount, 1);
  const QuestEntry& q = tables.quests[0];
  // Column 1 exists and gives 9. The later columns do not, up to column 19 for requiredFlag, and
  // read as 0 for numbers and "" for texts.
  EXPECT_EQ(q.flag, 9);
  EXPECT_EQ(q.requiredFlag, 0);
  EXPECT_FLOAT_EQ(q.markerZ, 0.0f);
  EXPECT_STREQ(q.client, "");
  EXPECT_STREQ(q.title, "");
  ASSERT_EQ(q.logCount, 1);
  EXPECT_STREQ(q.logLines[0].text, "l");
  // One column: the story's texts and the monster's are empty.
  Write("text/diary.csv", DiaryTableWriter().Row({"[STORY]"}).Row({"1"}).Row({"[STORYEND]"}));
  Write("text/monslib.csv", DiaryTableWriter().Row({"AREA"}).Row({"abcdefghij"}));
  ASSERT_EQ(tables.LoadStoryTable(lang_), 1);
  ASSERT_EQ(tables.LoadMonsterLibTable(lang_, nullptr), 1);
  ASSERT_EQ(tables.storyCount, 1);
  EXPECT_STREQ(tables.stories[0].title, "");
  // The row "1" is a line with a flag and no text cell; it is still counted.
  ASSERT_EQ(tables.stories[0].lineCount, 1);
  EXPECT_STREQ(tables.stories[0].lines[0].text, "");
  ASSERT_EQ(tables.monsterCount, 2);
  EXPECT_STREQ(tables.monsters[0].title, "");
  EXPECT_STREQ(tables.monsters[1].code, "abcdefg");
  EXPECT_STREQ(tables.monsters[1].description, "");
}

TEST_F(DiaryTablesTest, ReleaseGivesBackEverything) {
  const uint32_t before = GetMemHeap().FreeBytes();
  Write("text/diary.csv", DiaryTableWriter().Story("1", "A", "").Line("1", "x").StoryEnd().Story("2", "B", "").StoryEnd());
  Write("text/quest.csv", DiaryTableWriter().Quest({{1, "1"}}).Detail("d").QuestState().Line("1", "l").QuestEnd());
  Write("text/monslib.csv", DiaryTableWriter().Area("a").Monster("e0101", "Slime", "1", ""));
  Write("text/matlib.csv", DiaryTableWriter().Group("g").Material("3", ""));
  Write("text/manual.csv", DiaryTableWriter().Manual("p", "1", "t"));
  Write("text/record.csv", DiaryTableWriter().Record("0", "1", "0", "l", "0", "f"));
  Write("text/memory.csv", DiaryTableWriter().Memory("m", "1", "e", "c", "0", "0", "0"));
  ASSERT_EQ(tables.Load(lang_, nullptr, nullptr), 1);
  // Shows that the load took heap at all; otherwise the equal figure after Release would say
  // nothing.
  ASSERT_LT(GetMemHeap().FreeBytes(), before);
  // If Load did not give back the first load's blocks, they would be missing from the free bytes
  // compared below.
  tables.Load(lang_, nullptr, nullptr);  // a second load replaces the first

  tables.Release();
  EXPECT_EQ(GetMemHeap().FreeBytes(), before);
  EXPECT_EQ(CheckArena(GetMemHeap()), "");
  const int32_t counts[] = {tables.storyCount,  tables.questCount,  tables.monsterCount, tables.materialCount,
                            tables.manualCount, tables.recordCount, tables.memoryCount};
  for (int32_t count : counts) EXPECT_EQ(count, 0);
  EXPECT_EQ(tables.stories, nullptr);
  EXPECT_EQ(tables.memoryEntries, nullptr);
  // Release also drops the raw tables that the entries were read from, not just the entry arrays.
  EXPECT_EQ(tables.storyTable.cells, nullptr);
  EXPECT_EQ(tables.memoryTable.cells, nullptr);
}

TEST_F(DiaryTablesTest, TheSceneFindsQuestNamesAndStoryTitles) {
  Write("text/diary.csv", DiaryTableWriter().Story("ST_ONE", "Prologue", "").StoryEnd().Story("9", "Epilogue", "")
                              .StoryEnd());
  Write("text/quest.csv", DiaryTableWriter()
                              .Quest({{1, "Q_FLAG"}, {5, "Wolves"}})
                              .QuestState()
                              .QuestEnd()
                              .Quest({{1, "2005"}, {5, "Bears"}})
                              .QuestState()
                              .QuestEnd());
  TestGame world;
  // These are the tables inside the test world's game, not the fixture's. ReleaseTables does not
  // reach them, so this test calls Init first and Release itself before the world goes.
  DiaryTables& d = world.game->diary;
  d.Init();
  d.Load(lang_, nullptr, nullptr);
  const GameMain& scene = *world.main;
  EXPECT_STREQ(scene.FindDiaryText(2005), "Bears") << "by the quest's flag";
  EXPECT_STREQ(scene.FindDiaryText(2001), "Wolves");
  // Flag 1 belongs to no quest; the answer is an empty string, not null, so a caller can show it
  // directly.
  EXPECT_STREQ(scene.FindDiaryText(1), "");
  EXPECT_STREQ(scene.FindStoryText(7), "Prologue") << "by the story's id";
  EXPECT_STREQ(scene.FindStoryText(9), "Epilogue");
  EXPECT_STREQ(scene.FindStoryText(2), "");
  d.Release();
}

}  // namespace
