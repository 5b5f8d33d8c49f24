// The diary tables: one of the seven, chosen by the input's first byte, from
// memory through its loader (with its definitions file); every record's
// texts and arrays walked, then the holder released.
//
// Input: a byte choosing the table, then the table's text and the
// definitions file, as parts (FuzzGameTable).
#include <cstring>
#include <string>
#include <vector>

#include "core/table/char_table.h"
#include "core/table/item_table.h"
#include "fuzz/harness.h"
#include "fuzz/table_world.h"
#include "menu/diary_tables.h"
#include "tests/support/diary_table_writer.h"

namespace {

// The position in this list is the table number: the switch in FuzzInput and the numbers given to
// Seed follow the same order, so a new or moved name needs all three changed together.
const char* const kTables[] = {"text/diary.csv",  "text/quest.csv",  "text/monslib.csv", "text/matlib.csv",
                               "text/manual.csv", "text/record.csv", "text/memory.csv"};
// Must equal the number of names above, because the remainder by it is used as an index without
// another check.
constexpr int kTableCount = 7;

// A monster with a status record and two named items, kept for the run.
StatusTable g_status;
// FuzzSetUp stores a bare pointer to this vector's data in g_items, so the vector must not grow or
// be reassigned afterwards.
std::vector<ItemRecord> g_records(kItemRecordCount);
ItemTable* g_items = nullptr;

// Measuring the length reads the text up to its terminator, so a text that is dangling or
// unterminated is really touched here and not just passed by.
uint64_t Walk(const char* text) {
  FuzzCheck(text != nullptr, "a record text that is null");
  return std::strlen(text);
}

// The sum has no meaning of its own. It folds every length and flag into one value that FuzzInput
// hands to FuzzKeep, so the reads have a result that is used.
uint64_t WalkAll(const DiaryTables& d) {
  uint64_t sum = 0;
  for (int32_t i = 0; i < d.storyCount; ++i) {
    const StoryEntry& s = d.stories[i];
    sum += Walk(s.title) + Walk(s.heading);
    // The check goes both ways: no lines means a null array, and any lines mean a real one. The
    // loop below indexes the array on the strength of it.
    FuzzCheck((s.lineCount == 0) == (s.lines == nullptr), "story lines without their count");
    // The cast keeps a negative flag from being sign-extended to 64 bits: -1 adds 4294967295.
    for (int32_t k = 0; k < s.lineCount; ++k) sum += Walk(s.lines[k].text) + static_cast<uint32_t>(s.lines[k].flag);
  }
  for (int32_t i = 0; i < d.questCount; ++i) {
    const QuestEntry& q = d.quests[i];
    sum += Walk(q.client) + Walk(q.reward) + Walk(q.name) + Walk(q.title);
    FuzzCheck((q.detailCount == 0) == (q.detailLines == nullptr), "detail lines without their count");
    FuzzCheck((q.logCount == 0) == (q.logLines == nullptr), "log lines without their count");
    for (int32_t k = 0; k < q.detailCount; ++k) sum += Walk(q.detailLines[k]);
    for (int32_t k = 0; k < q.logCount; ++k) sum += Walk(q.logLines[k].text);
  }
  for (int32_t i = 0; i < d.monsterCount; ++i) {
    const MonsterEntry& m = d.monsters[i];
    // The code is an array inside the record, not a pointer like the other texts. strnlen stops at
    // the field's size and returns exactly that size when there is no zero byte, which fails the
    // check.
    FuzzCheck(strnlen(m.code, sizeof m.code) < sizeof m.code, "a monster code without its terminator");
    sum += Walk(m.name) + Walk(m.title) + Walk(m.description);
  }
  for (int32_t i = 0; i < d.materialCount; ++i)
    sum += Walk(d.materials[i].label) + Walk(d.materials[i].title) + Walk(d.materials[i].description);
  for (int32_t i = 0; i < d.manualCount; ++i) sum += Walk(d.manualEntries[i].title) + Walk(d.manualEntries[i].picture);
  for (int32_t i = 0; i < d.recordCount; ++i) sum += Walk(d.records[i].label) + Walk(d.records[i].format);
  for (int32_t i = 0; i < d.memoryCount; ++i) {
    const MemoryEntry& m = d.memoryEntries[i];
    sum += Walk(m.name) + Walk(m.event) + Walk(m.caption);
  }
  return sum;
}

// The table byte goes in front of the packed parts, mirroring FuzzInput, which takes data[0] and
// passes on the rest from data + 1.
std::vector<uint8_t> Seed(int table, const DiaryTableWriter& w, std::string_view header) {
  std::vector<uint8_t> seed{static_cast<uint8_t>(table)};
  const std::vector<uint8_t> rest = FuzzGameTable::Seed(w.Rows(), header);
  seed.insert(seed.end(), rest.begin(), rest.end());
  return seed;
}

}  // namespace

void FuzzSetUp() {
  SetUpTableWorld();
  if (g_status.Allocate(1, "status")) {
    // The same number the seeds' definitions give to "e0101", so the monster seed names a
    // character that has a status record.
    g_status.records[0].charId = 0x100001;
    std::strcpy(g_status.records[0].name, "Slime");
  }
  // Records 41 and 7 are the ones the material seed refers to, as IT_ORE and as a plain "7".
  g_records[41].name = "Ore";
  g_records[7].name = "Herb";
  g_items = new ItemTable;
  g_items->records = g_records.data();
}

void FuzzSeeds(FuzzSeedList& seeds) {
  const std::string header = DiaryDefinitions({{"F_A", 101}, {"e0101", 0x100001}, {"IT_ORE", 41}});
  DiaryTableWriter story;
  story.Comment().Story("1", "Prologue", "Spring").Line("", "a").Line("F_A", "b").Comment().Line("", "c").StoryEnd();
  // Story 2 ends without a line, which aims at the zero side of WalkAll's count check.
  story.Line("F_A", "outside").Story("2", "Empty", "").StoryEnd();
  seeds.Add(Seed(0, story, header));
  DiaryTableWriter quest;
  quest.Quest({{1, "F_A"}, {2, "2"}, {5, "Wolves"}, {14, "1.5"}, {19, "3"}}).Detail("d").Detail("").QuestState();
  quest.Line("", "x").Line("F_A", "y").QuestEnd().Quest({{1, "4"}}).QuestState().QuestEnd();
  seeds.Add(Seed(1, quest, header));
  DiaryTableWriter monsters;
  monsters.Area("Meadow").Monster("e0101", "Slime", "1", "d").Monster("LONGCODE9", "x", "2", "").Row({"area"});
  seeds.Add(Seed(2, monsters, header));
  DiaryTableWriter materials;
  materials.Group("Ores").Material("IT_ORE", "dug").Material("7", "green").Material("5000", "none");
  seeds.Add(Seed(3, materials, header));
  seeds.Add(Seed(4, DiaryTableWriter().Comment().Manual("p", "F_A", "t").Row({"", "skip"}), header));
  seeds.Add(Seed(5, DiaryTableWriter().Record("0", "47", "10", "l", "200", "%d"), header));
  seeds.Add(Seed(6, DiaryTableWriter().Memory("m", "F_A", "ev", "c", "30", "30", "1"), header));
}

void FuzzInput(const uint8_t* data, size_t size) {
  // Without a first byte there is no table to choose, and size - 1 would wrap around to a huge
  // length.
  if (size == 0) return;
  // Every byte value picks a table: 9, for example, gives 9 % 7 = 2, the monster table.
  const int table = data[0] % kTableCount;
  const FuzzGameTable files(kTables[table], data + 1, size - 1);
  DiaryTables d{};
  d.Init();
  switch (table) {
    case 0: d.LoadStoryTable(FuzzLang()); break;
    case 1: d.LoadQuestTable(FuzzLang()); break;
    case 2: d.LoadMonsterLibTable(FuzzLang(), &g_status); break;
    case 3: d.LoadMaterialLibTable(FuzzLang(), g_items); break;
    case 4: d.LoadManualTable(FuzzLang()); break;
    case 5: d.LoadRecordTable(FuzzLang()); break;
    // The remainder is at most 6, so this branch is reached by 6 alone.
    default: d.LoadMemoryTable(FuzzLang()); break;
  }
  // The walk has to come before Release, since it reads the texts and arrays the holder still
  // owns.
  FuzzKeep(WalkAll(d));
  d.Release();
}
