/*
 * Loads the diary's text tables into arrays of records and frees them again. Each loader releases
 * what it held, loads its table, counts the records in a first walk, allocates a zeroed array and
 * fills it in a later walk while a definitions file is held for evaluating the cells. Stories and
 * quests are blocks between keyword rows and need one more walk to size their line arrays; the
 * other tables hold one record per row and share LoadFlat. Text fields point into the loaded table
 * and are not copied, so a table has to stay loaded as long as its records are used.
 */
#include "menu/diary_tables.h"

#include <cstring>

#include "core/file/paths.h"
#include "core/memory/mem_alloc.h"
#include "core/table/char_table.h"
#include "core/table/item_table.h"
#include "core/table/lang_path.h"
#include "core/table/record_block.h"
#include "core/table/table_symbols.h"

namespace {

// Definitions that EvalInt evaluates cells against; the material table uses the other file.
constexpr char kDefinitions[] = "script/inccc3.scp";
constexpr char kMaterialDefinitions[] = "script/inccc.scp";

// A text cell; a cell the table lacks reads as empty.
const char* Text(const CsvTable& t, int32_t column, int32_t row) {
  // Returns the table's own cell, not a copy, so the pointer is good for as long as the table is
  // loaded.
  const char* cell = t.GetCell(column, row);
  return cell != nullptr ? cell : "";
}

// The whole cell has to match, case included; a keyword with a space after it is not recognized.
bool Is(const CsvTable& t, int32_t row, const char* keyword) { return std::strcmp(Text(t, 0, row), keyword) == 0; }
bool IsComment(const CsvTable& t, int32_t row) { return Text(t, 0, row)[0] == '/'; }
// Rows of the flat tables that hold no record: comments and an empty column 0.
bool IsSkipped(const CsvTable& t, int32_t row) { return IsComment(t, row) || Text(t, 0, row)[0] == '\0'; }

int32_t Rows(const CsvTable& t) {
  int32_t columns = 0;
  int32_t rows = 0;
  t.GetSize(&columns, &rows);
  return rows;
}

// A flag cell of a block's line: empty repeats the previous line's flag.
int32_t LineFlag(const CsvTable& t, int32_t header, int32_t row, int32_t* previous) {
  // With flag cells "5", "", "7" three lines get 5, 5 and 7. The callers set `previous` to 0 at
  // each block, so a block's leading empty cells give 0 instead of the flag of the block before.
  if (Text(t, 0, row)[0] != '\0') *previous = t.EvalInt(header, 0, row);
  return *previous;
}

// The story blocks: open(row) at each "[STORY]", line(row) for each row
// inside a block that is neither its end nor a comment.
template <typename Open, typename Line>
void WalkStories(const CsvTable& t, Open open, Line line) {
  // Rows outside a block are passed over. Inside one, a row with an empty column 0 still counts as
  // a line, since the empty cell there means a repeated flag. A block left open at the end of the
  // table simply ends with it.
  bool inside = false;
  for (int32_t row = 0, rows = Rows(t); row < rows; ++row) {
    if (!inside) {
      if (Is(t, row, "[STORY]")) inside = true, open(row);
    } else if (Is(t, row, "[STORYEND]")) {
      inside = false;
    } else if (!IsComment(t, row)) {
      line(row);
    }
  }
}

// The quest blocks: open(row) at each "[QUEST]", then detail(row) for each
// row up to "[QUESTSTATE]" and log(row) for each up to "[QUESTEND]",
// comments left out.
template <typename Open, typename Detail, typename Log>
void WalkQuests(const CsvTable& t, Open open, Detail detail, Log log) {
  // The keyword rows that change the state are handed to neither detail nor log. "[QUESTEND]"
  // closes a quest just from the log state, so each block needs its "[QUESTSTATE]" row, even with
  // no log lines.
  enum { kOutside, kDetails, kLog } state = kOutside;
  for (int32_t row = 0, rows = Rows(t); row < rows; ++row) {
    if (state == kOutside) {
      if (Is(t, row, "[QUEST]")) state = kDetails, open(row);
    } else if (state == kDetails) {
      if (Is(t, row, "[QUESTSTATE]")) state = kLog;
      else if (!IsComment(t, row)) detail(row);
    } else if (Is(t, row, "[QUESTEND]")) {
      state = kOutside;
    } else if (!IsComment(t, row)) {
      log(row);
    }
  }
}

// Calls fill(record row) for each row of a flat table that holds a record.
template <typename Fill>
void WalkFlat(const CsvTable& t, Fill fill) {
  for (int32_t row = 0, rows = Rows(t); row < rows; ++row) {
    if (!IsSkipped(t, row)) fill(row);
  }
}

// Counts with the same walk that fills the records, so the array size and the number of fills
// can't drift apart.
int32_t CountFlat(const CsvTable& t) {
  int32_t count = 0;
  WalkFlat(t, [&](int32_t) { ++count; });
  return count;
}

// A flat table's records: loaded, counted, filled by fill(record, row) with
// the definitions file held. 1, or 0 with nothing held.
template <typename T, typename Fill>
int32_t LoadFlat(LangPath& lang, CsvTable* table, const char* csv, const char* definitions, const char* tag,
                 int32_t* count, T** records, Fill fill) {
  // 0 means the table could not be loaded. A failed allocation further on still returns 1, with
  // null records and a count of 0, so callers have to go by the count.
  if (LoadTbb(lang, table, csv) == 0) return 0;
  const int32_t n = CountFlat(*table);
  const int32_t header = LoadTableHeader(lang.MakeLangPath(definitions));
  // The fill functions rely on the zeroed memory: fields they leave out for group rows stay 0 or
  // null.
  T* block = AllocZeroed<T>(static_cast<uint32_t>(n), tag);
  if (block != nullptr) {
    int32_t i = 0;
    WalkFlat(*table, [&](int32_t row) { fill(header, row, &block[i++]); });
  }
  *records = block;
  *count = block != nullptr ? n : 0;
  // Released after the last fill, because EvalInt needs the handle. The records keep numbers and
  // table text, nothing of the definitions.
  ReleaseTableHeader(header);
  return 1;
}

// Pointer and count are cleared together, so a loop over the records ends at once after a release.
template <typename T>
void FreeRecords(T** records, int32_t* count) {
  MemFree(*records);
  *records = nullptr;
  *count = 0;
}

}  // namespace

// Assigns a default object without freeing the record arrays, so it belongs before the first Load
// or after Release.
void DiaryTables::Init() { *this = DiaryTables{}; }

// The result is that of the memory table alone; another table that fails to load just stays empty.
// Monster and material records keep pointers into `status` and `items`, which have to outlive
// them.
int32_t DiaryTables::Load(LangPath& lang, const StatusTable* status, const ItemTable* items) {
  LoadStoryTable(lang);
  LoadQuestTable(lang);
  LoadMonsterLibTable(lang, status);
  LoadMaterialLibTable(lang, items);
  LoadManualTable(lang);
  LoadRecordTable(lang);
  return LoadMemoryTable(lang);
}

void DiaryTables::Release() {
  ReleaseStories();
  ReleaseQuests();
  ReleaseMonsters();
  ReleaseMaterials();
  ReleaseManual();
  ReleaseRecords();
  ReleaseMemories();
}

// Takes three walks: one counts the blocks, one the lines of each block, one fills. The table must
// not change in between, as the arrays are sized from the earlier walks.
int32_t DiaryTables::LoadStoryTable(LangPath& lang) {
  ReleaseStories();
  CsvTable& t = storyTable;
  if (LoadTbb(lang, &t, "text/diary.csv") == 0) return 0;
  int32_t blocks = 0;
  WalkStories(t, [&](int32_t) { ++blocks; }, [](int32_t) {});
  const int32_t header = LoadTableHeader(lang.MakeLangPath(kDefinitions));
  stories = AllocZeroed<StoryEntry>(static_cast<uint32_t>(blocks), "STORYTAG");
  storyCount = stories != nullptr ? blocks : 0;
  if (stories != nullptr) {
    // The lines of each block are counted before its array is taken.
    int32_t at = -1;
    // `at` starts at -1 so that the first "[STORY]" row moves it to 0. The line counts start from
    // the zeroed allocation.
    WalkStories(t, [&](int32_t) { ++at; }, [&](int32_t) { ++stories[at].lineCount; });
    for (int32_t i = 0; i < storyCount; ++i) {
      StoryEntry& s = stories[i];
      s.lines = AllocZeroed<StoryLine>(static_cast<uint32_t>(s.lineCount), "STORYMSG");
      // A story whose lines could not be allocated counts none, and the check in the fill below
      // then skips them all.
      if (s.lines == nullptr) s.lineCount = 0;
    }
    StoryEntry* story = nullptr;
    at = -1;
    int32_t line = 0;
    int32_t previous = 0;
    WalkStories(
        t,
        [&](int32_t row) {
          story = &stories[++at];
          story->id = t.EvalInt(header, 1, row);
          story->title = Text(t, 2, row);
          story->heading = Text(t, 3, row);
          line = 0;
          // Keeps the last flag of one story from carrying over to the next.
          previous = 0;
        },
        [&](int32_t row) {
          // Guards the null array of a failed allocation, whose lineCount is 0.
          if (line >= story->lineCount) return;
          StoryLine& l = story->lines[line++];
          l.flag = LineFlag(t, header, row, &previous);
          l.text = Text(t, 1, row);
        });
  }
  ReleaseTableHeader(header);
  return 1;
}

// Works like LoadStoryTable, but each quest has two arrays: the details, which are plain text, and
// the log, whose lines each carry a flag.
int32_t DiaryTables::LoadQuestTable(LangPath& lang) {
  ReleaseQuests();
  CsvTable& t = questTable;
  if (LoadTbb(lang, &t, "text/quest.csv") == 0) return 0;
  int32_t blocks = 0;
  WalkQuests(t, [&](int32_t) { ++blocks; }, [](int32_t) {}, [](int32_t) {});
  const int32_t header = LoadTableHeader(lang.MakeLangPath(kDefinitions));
  quests = AllocZeroed<QuestEntry>(static_cast<uint32_t>(blocks), "QUESTTAG");
  questCount = quests != nullptr ? blocks : 0;
  if (quests != nullptr) {
    int32_t at = -1;
    // Sizes both arrays of each quest in one walk, again from counters that the allocation zeroed.
    WalkQuests(
        t, [&](int32_t) { ++at; }, [&](int32_t) { ++quests[at].detailCount; }, [&](int32_t) { ++quests[at].logCount; });
    for (int32_t i = 0; i < questCount; ++i) {
      QuestEntry& q = quests[i];
      q.detailLines = AllocZeroed<const char*>(static_cast<uint32_t>(q.detailCount), "QUESTBR");
      // The two allocations are checked apart, so a quest that lacks one array can still show the
      // other.
      if (q.detailLines == nullptr) q.detailCount = 0;
      q.logLines = AllocZeroed<QuestLine>(static_cast<uint32_t>(q.logCount), "QUESTMSG");
      if (q.logLines == nullptr) q.logCount = 0;
    }
    QuestEntry* quest = nullptr;
    at = -1;
    int32_t detail = 0;
    int32_t log = 0;
    int32_t previous = 0;
    WalkQuests(
        t,
        [&](int32_t row) {
          quest = &quests[++at];
          QuestEntry& q = *quest;
          q.flag = t.EvalInt(header, 1, row);
          q.openFlag = t.EvalInt(header, 7, row);
          q.extra1 = t.EvalInt(header, 8, row);
          q.extra2 = t.EvalInt(header, 9, row);
          q.failFlag = t.EvalInt(header, 10, row);
          q.markerKind = t.EvalInt(header, 11, row);
          q.markerValue = t.EvalInt(header, 12, row);
          q.markerSubId = t.EvalInt(header, 13, row);
          // The marker's position and two of its arguments are plain decimal numbers, read without
          // the definitions; the other marker cells go through EvalInt.
          q.markerX = t.GetFloat(14, row);
          q.markerZ = t.GetFloat(15, row);
          q.markerArg1 = t.GetFloat(16, row);
          q.markerArg2 = t.GetFloat(17, row);
          q.markerArg3 = t.EvalInt(header, 18, row);
          q.requiredFlag = t.EvalInt(header, 19, row);
          q.group = t.EvalInt(header, 2, row);
          q.client = Text(t, 3, row);
          q.reward = Text(t, 4, row);
          q.name = Text(t, 5, row);
          q.title = Text(t, 6, row);
          detail = 0;
          log = 0;
          previous = 0;
        },
        [&](int32_t row) {
          // Details are read from column 0. Log lines have their flag there and their text in
          // column 1.
          if (detail < quest->detailCount) quest->detailLines[detail++] = Text(t, 0, row);
        },
        [&](int32_t row) {
          if (log >= quest->logCount) return;
          QuestLine& l = quest->logLines[log++];
          l.flag = LineFlag(t, header, row, &previous);
          l.text = Text(t, 1, row);
        });
  }
  ReleaseTableHeader(header);
  return 1;
}

int32_t DiaryTables::LoadMonsterLibTable(LangPath& lang, const StatusTable* status) {
  ReleaseMonsters();
  // The same table that LoadFlat loads: the fill function runs after the loading and so reads the
  // new cells.
  const CsvTable& t = monsterTable;
  return LoadFlat(lang, &monsterTable, "text/monslib.csv", kDefinitions, "MONSTAG", &monsterCount, &monsters,
                  [&](int32_t header, int32_t row, MonsterEntry* m) {
                    // An area heading shares the array with the monsters, in file order, and is
                    // told apart by id -1. Its three texts are the same cell, and its status stays
                    // null.
                    if (Is(t, row, "AREA")) {
                      m->id = -1;
                      m->name = m->title = m->description = Text(t, 1, row);
                      return;
                    }
                    // A longer code is cut to the field.
                    std::strncpy(m->code, Text(t, 0, row), sizeof m->code - 1);
                    LowerPathSplit(m->code, nullptr, nullptr);
                    // Evaluated from the cell itself, not from the code field, which may have been
                    // cut.
                    m->id = t.EvalInt(header, 0, row);
                    m->status = status != nullptr ? FindStatusRecord(*status, static_cast<uint32_t>(m->id)) : nullptr;
                    // The name belongs to the status record. Without one it is empty, not null, so
                    // it can be used as a string either way.
                    m->name = m->status != nullptr ? m->status->name : "";
                    m->title = Text(t, 1, row);
                    m->number = t.GetInt(2, row);
                    m->description = Text(t, 3, row);
                  });
}

int32_t DiaryTables::LoadMaterialLibTable(LangPath& lang, const ItemTable* items) {
  ReleaseMaterials();
  const CsvTable& t = materialTable;
  return LoadFlat(lang, &materialTable, "text/matlib.csv", kMaterialDefinitions, "MATETAG", &materialCount,
                  &materials, [&](int32_t header, int32_t row, MaterialEntry* m) {
                    // Read ahead of the keyword test because both row kinds use column 1: as the
                    // description of a material, or as the heading of a group.
                    m->description = Text(t, 1, row);
                    if (Is(t, row, "GROUP")) {
                      m->itemId = -1;
                      m->label = m->title = m->description;
                      return;
                    }
                    m->itemId = t.EvalInt(header, 0, row);
                    // An id outside the item records names nothing.
                    const bool known = items != nullptr && items->records != nullptr && m->itemId >= 0 &&
                                       m->itemId < kItemRecordCount && items->records[m->itemId].name != nullptr;
                    // The name is the item table's own string, so the records are of use just
                    // while that table is loaded.
                    m->label = m->title = known ? items->records[m->itemId].name : "";
                  });
}

int32_t DiaryTables::LoadManualTable(LangPath& lang) {
  ReleaseManual();
  const CsvTable& t = manualTable;
  return LoadFlat(lang, &manualTable, "text/manual.csv", kDefinitions, "MANUTAG", &manualCount, &manualEntries,
                  [&](int32_t header, int32_t row, ManualEntry* m) {
                    // Column 0 is also what IsSkipped tests, so a row without a picture name makes
                    // no record.
                    m->picture = Text(t, 0, row);
                    m->flag = t.EvalInt(header, 1, row);
                    m->title = Text(t, 2, row);
                  });
}

int32_t DiaryTables::LoadRecordTable(LangPath& lang) {
  ReleaseRecords();
  const CsvTable& t = recordTable;
  return LoadFlat(lang, &recordTable, "text/record.csv", kDefinitions, "RECTAG", &recordCount, &records,
                  [&](int32_t header, int32_t row, RecordEntry* r) {
                    // A record that shows from the start needs a cell here that evaluates to 0. If
                    // it were left empty, IsSkipped would drop the whole row.
                    r->flag = t.EvalInt(header, 0, row);
                    r->kind = t.EvalInt(header, 1, row);
                    r->labelX = t.EvalInt(header, 2, row);
                    r->label = Text(t, 3, row);
                    r->valueX = t.EvalInt(header, 4, row);
                    r->format = Text(t, 5, row);
                  });
}

int32_t DiaryTables::LoadMemoryTable(LangPath& lang) {
  ReleaseMemories();
  const CsvTable& t = memoryTable;
  return LoadFlat(lang, &memoryTable, "text/memory.csv", kDefinitions, "MEMTAG", &memoryCount, &memoryEntries,
                  [&](int32_t header, int32_t row, MemoryEntry* m) {
                    m->name = Text(t, 0, row);
                    m->unlockFlag = t.EvalInt(header, 1, row);
                    m->event = Text(t, 2, row);
                    m->caption = Text(t, 3, row);
                    // The fades and the kind are read with GetInt, without the definitions, unlike
                    // the unlock flag.
                    m->fadeOut = t.GetInt(4, row);
                    m->fadeIn = t.GetInt(5, row);
                    m->kind = t.GetInt(6, row);
                  });
}

// The lines go first, since their pointers are in the array freed next. The table goes last,
// because the texts of the records point into it.
void DiaryTables::ReleaseStories() {
  for (int32_t i = 0; stories != nullptr && i < storyCount; ++i) MemFree(stories[i].lines);
  FreeRecords(&stories, &storyCount);
  storyTable.Release();
}

// Both line arrays are freed ahead of the quests that hold them. Any further array added to
// QuestEntry has to be freed here too.
void DiaryTables::ReleaseQuests() {
  for (int32_t i = 0; quests != nullptr && i < questCount; ++i) {
    MemFree(quests[i].detailLines);
    MemFree(quests[i].logLines);
  }
  FreeRecords(&quests, &questCount);
  questTable.Release();
}

// The status records are merely pointed to and belong to the status table, so they are not freed
// here.
void DiaryTables::ReleaseMonsters() {
  FreeRecords(&monsters, &monsterCount);
  monsterTable.Release();
}

void DiaryTables::ReleaseMaterials() {
  FreeRecords(&materials, &materialCount);
  materialTable.Release();
}

void DiaryTables::ReleaseManual() {
  FreeRecords(&manualEntries, &manualCount);
  manualTable.Release();
}

void DiaryTables::ReleaseRecords() {
  FreeRecords(&records, &recordCount);
  recordTable.Release();
}

// The strings of the flat records are cells of their table and go with it; there is no memory per
// record to free.
void DiaryTables::ReleaseMemories() {
  FreeRecords(&memoryEntries, &memoryCount);
  memoryTable.Release();
}
