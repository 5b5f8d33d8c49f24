// The diary tables at full-game sizes (50 stories of 40 lines, 100 quests
// of 4 detail and 8 log lines, 192 monsters, 300 materials, 40 manual pages,
// 100 records, 60 memories; flags named in a 2,000-name definitions file)
// through DiaryTables::Load, beside CsvTable::LoadBinary of the same seven
// files in the same run: the ratio is what counting, evaluating and filling
// the records costs over loading the tables themselves.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/best_seconds.h"
#include "bench/script_store.h"
#include "core/table/csv_table.h"
#include "menu/diary_tables.h"
#include "script/expr/table_symbols.h"
#include "tests/support/diary_table_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_lang_path.h"

namespace {

constexpr int kFlags = 2000;
// Paired by index with the writers array in Setup, so the two must keep the same order: a name
// moved here alone would put one table's rows into another table's file.
const char* const kTables[] = {"diary", "quest", "monslib", "matlib", "manual", "record", "memory"};

// Wraps n into the 2,000 defined names, so callers can pass a running number without checking it:
// Flag(2001) gives "F_0001". The name takes seven bytes with its terminator.
std::string Flag(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "F_%04d", n % kFlags);
  return name;
}

struct Setup : ScriptStoreSetup {
  Setup() {
    InstallTableSymbols(store.get());
    std::vector<std::pair<std::string, int>> names;
    // Values run from 1 to 2,000, so no flag name is defined as zero.
    for (int n = 0; n < kFlags; ++n) names.emplace_back(Flag(n), n + 1);
    const std::string header = DiaryDefinitions(names);
    dir.Write(lang.Relative("script/inccc3.scp"), header);
    dir.Write(lang.Relative("script/inccc.scp"), header);

    DiaryTableWriter story;
    for (int s = 0; s < 50; ++s) {
      story.Story(std::to_string(s), "Story " + std::to_string(s), "Heading");
      for (int l = 0; l < 40; ++l) story.Line(l % 3 == 0 ? Flag(s * 40 + l) : "", "A line of the story.");
      story.StoryEnd();
    }
    DiaryTableWriter quest;
    for (int q = 0; q < 100; ++q) {
      quest.Quest({{1, Flag(q)}, {2, std::to_string(q % 7 + 1)}, {3, "Client"}, {4, "Reward"}, {5, "Quest"},
                   {6, "Title"}, {7, Flag(q + 1)}, {10, Flag(q + 2)}, {14, "12.5"}, {15, "-3.25"}, {19, Flag(q + 3)}});
      for (int d = 0; d < 4; ++d) quest.Detail("A line of the description.");
      quest.QuestState();
      for (int l = 0; l < 8; ++l) quest.Line(l % 2 == 0 ? Flag(q * 8 + l) : "", "A line of the log.");
      quest.QuestEnd();
    }
    DiaryTableWriter monsters;
    // Every sixteenth row is an area heading, which makes 12 areas and 180 monsters. The expected
    // sum of 882 counts all 192 rows, headings included.
    for (int m = 0; m < 192; ++m) {
      if (m % 16 == 0) monsters.Area("Area " + std::to_string(m / 16));
      else monsters.Monster(Flag(m), "Monster", std::to_string(m), "A monster of the area.");
    }
    DiaryTableWriter materials;
    // The same pattern with a heading every 25 rows: 12 groups and 288 materials, counted together
    // as 300.
    for (int m = 0; m < 300; ++m) {
      if (m % 25 == 0) materials.Group("Group");
      else materials.Material(Flag(m), "A material.");
    }
    DiaryTableWriter manual;
    for (int m = 0; m < 40; ++m) manual.Manual("manual/page", Flag(m), "Page");
    DiaryTableWriter records;
    for (int r = 0; r < 100; ++r) records.Record(Flag(r), std::to_string(r % 48), "16", "Label", "200", "%d");
    DiaryTableWriter memory;
    for (int m = 0; m < 60; ++m) memory.Memory("Memory", Flag(m), "ev_memory", "Caption", "30", "30", "1");
    const DiaryTableWriter* writers[] = {&story, &quest, &monsters, &materials, &manual, &records, &memory};
    for (int t = 0; t < 7; ++t) {
      const std::string relative = std::string("text/") + kTables[t] + ".tbb";
      dir.Write(lang.Relative(relative), writers[t]->Image().Bytes());
      tbb.push_back(dir / lang.Relative(relative));
    }
  }
  // The destructor body runs before the base class is destroyed, so the symbols are uninstalled
  // while the store they point to still exists.
  ~Setup() { InstallTableSymbols(nullptr); }

  // Must stay declared before lang, whose initializer takes this directory's path; members are
  // built in declaration order.
  TempDir dir;
  TestLangPath lang{dir.Path()};
  std::vector<std::string> tbb;
};

// Built on the first call and shared by both benchmarks, so they read the same files and the
// writing stays out of the timed loops.
Setup& Get() {
  static Setup setup;
  return setup;
}

// One full cycle of load and release. The sum depends on every table, so a table that came up
// short changes the result that the benchmark checks.
int32_t LoadDiary(Setup& s) {
  DiaryTables d{};
  d.Init();
  d.Load(s.lang, nullptr, nullptr);
  // Read before Release, and only when a story exists, so an empty load adds 0 and does not touch
  // stories[0].
  const int32_t lines = d.storyCount > 0 ? d.stories[0].lineCount : 0;
  const int32_t sum = d.storyCount + d.questCount + d.monsterCount + d.materialCount + d.manualCount +
                      d.recordCount + d.memoryCount + lines;
  d.Release();
  return sum;
}

// Releases each table as LoadDiary releases its records, so both sides of the ratio include giving
// the memory back.
void LoadTables(Setup& s) {
  for (const std::string& path : s.tbb) {
    CsvTable table;
    table.LoadBinary(path.c_str(), kCsvBack);
    benchmark::DoNotOptimize(table.rows);
    table.Release();
  }
}

void DiaryTables_LoadFullGame(benchmark::State& state) {
  Setup& s = Get();
  // 50 + 100 + 192 + 300 + 40 + 100 + 60 records and 40 lines of story 0.
  if (LoadDiary(s) != 882) state.SkipWithError("tables not loaded");
  for (auto _ : state) benchmark::DoNotOptimize(LoadDiary(s));
  // Measured after the timed loop has ended, so these extra loads do not count towards the
  // benchmark's own time.
  state.counters["x_LoadBinary"] =
      BestSeconds([&] { LoadDiary(s); }, 5) / BestSeconds([&] { LoadTables(s); }, 5);
}
BENCHMARK(DiaryTables_LoadFullGame)->Unit(benchmark::kMillisecond);

void CsvTable_LoadBinarySevenDiaryFiles(benchmark::State& state) {
  Setup& s = Get();
  for (auto _ : state) LoadTables(s);
}
BENCHMARK(CsvTable_LoadBinarySevenDiaryFiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
