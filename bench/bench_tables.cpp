// Table loading and text look-ups against plain native code in the same run.
//
// A 2,000-row compiled table whose cells name values of a 3,000-name
// definition header is loaded the way the game's table loaders do it (header
// into the script text store, LoadTbb, every cell evaluated), against a
// native pass over the same bytes: the defines parsed into an unordered_map,
// the offsets into cell pointers, each cell looked up. The parts are timed
// alone too (LoadTbb against memcpy of the file). GetText is timed over
// 100,000 look-ups against an unordered_map of the same texts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/script_store.h"
#include "core/table/csv_table.h"
#include "core/table/table_symbols.h"
#include "core/table/text_db.h"
#include "script/expr/table_symbols.h"
#include "tests/support/base_folder.h"
#include "tests/support/table_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_lang_path.h"

namespace {

// Two thousand rows of six symbol cells make 12,000 evaluations a pass, so each of the 3,000 names
// is looked up about four times on average.
constexpr int kNames = 3000;
constexpr int kRows = 2000;
constexpr int kSymbolColumns = 6;  // then a decimal column and a text column
constexpr int kTexts = 3000;
constexpr int kLookups = 100000;

std::string Name(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "SYM_%04d", n);
  return name;
}
int Value(int n) { return n * 3 + 7; }
// Spreads the cells over the names without a random source, so every run gives the same table. Row
// 1, column 2 gives 131 + 1954 = 2085, the name SYM_2085, whose value is 2085 * 3 + 7 = 6262.
int SymbolAt(int row, int column) { return (row * 131 + column * 977) % kNames; }

struct Setup : ScriptStoreSetup {
  Setup() {
    InstallTableSymbols(store.get());

    for (int n = 0; n < kNames; ++n) defines += "#define " + Name(n) + " " + std::to_string(Value(n)) + "\r\n";
    dir.Write("defs.h", defines);
    // The loaded header only includes defs.h, so loading it also takes in the include.
    dir.Write("inccc.scp", std::string("#include \"defs.h\"\r\n"));
    header = dir / "inccc.scp";

    TableRows rows;
    for (int r = 0; r < kRows; ++r) {
      std::vector<std::string> row;
      for (int c = 0; c < kSymbolColumns; ++c) {
        row.push_back(Name(SymbolAt(r, c)));
        // The sum is built from the numbers, not from the files, so it can check both the engine's
        // pass and the native one.
        expected += Value(SymbolAt(r, c));
      }
      row.push_back(std::to_string(r));
      expected += r;
      row.push_back("row text " + std::to_string(r));
      rows.push_back(row);
    }
    tbb = MakeTbb(rows).Bytes();
    dir.Write(lang.Relative("text/bench.tbb"), tbb);

    std::vector<std::string> owned;
    // All strings are pushed before the first c_str() is taken: growing the vector moves them and
    // could leave earlier pointers dangling.
    for (int n = 0; n < kTexts; ++n) owned.push_back("system text " + std::to_string(n));
    std::vector<const char*> texts;
    for (const std::string& t : owned) texts.push_back(t.c_str());
    dir.Write(lang.Relative("text/strSystem.dbin"), MakeTextDbin(texts, true));
    LoadSystemText(lang);
  }
  ~Setup() {
    // The destructor body runs before the members and the base go, so the texts are freed and the
    // symbols detached while the store still exists.
    FreeTextDbs();
    InstallTableSymbols(nullptr);
  }

  // Must stay declared before base and lang, whose initialisers read its path; members are built
  // in declaration order.
  TempDir dir;
  ScopedBaseFolder base{dir.Path() + "/"};
  TestLangPath lang{dir.Path()};
  std::string defines;
  std::string header;
  std::vector<uint8_t> tbb;
  int64_t expected = 0;
};

Setup& Get() {
  // Built on the first call and shared by all benchmarks; each calls Get() before its timed loop,
  // so writing the files is never measured.
  static Setup setup;
  return setup;
}

using Clock = std::chrono::steady_clock;

// Best seconds of one call over a few rounds.
template <class F>
double BestSeconds(F&& f, int rounds = 5) {
  double best = 1e9;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    f();
    // The minimum drops rounds slowed by other work on the machine.
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

// ---- the table ----------------------------------------------------------------

int64_t LoadAndEvaluate(Setup& s) {
  const int32_t id = LoadTableHeader(s.header.c_str());
  CsvTable table;
  LoadTbb(s.lang, &table, "text/bench.csv");
  int64_t sum = 0;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kSymbolColumns; ++c) sum += table.EvalInt(id, c, r);
    // Index kSymbolColumns is the decimal column just after the symbols; the text column behind it
    // adds nothing to the sum.
    sum += table.GetInt(kSymbolColumns, r);
  }
  table.Release();
  ReleaseTableHeader(id);
  return sum;
}

// Assembles a little-endian number byte by byte, so p needs no alignment. The casts to uint32_t
// keep a high top byte from being shifted into the sign of an int.
uint32_t Read32(const uint8_t* p) { return p[0] | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }

// The same work in plain native code over bytes already in memory.
int64_t NativeLoadAndEvaluate(const Setup& s) {
  std::unordered_map<std::string, int> defines;
  // This copy and that of the file bytes below are part of the native time.
  const std::string text = s.defines;
  // Each round starts behind the previous match and ends when find returns npos. From "#define
  // SYM_0002 13" it skips 8 characters, takes the name up to the next space, and atoi reads 13,
  // stopping at the carriage return.
  for (size_t at = 0; (at = text.find("#define ", at)) != std::string::npos;) {
    at += 8;
    const size_t space = text.find(' ', at);
    defines.emplace(text.substr(at, space - at), std::atoi(text.c_str() + space + 1));
  }
  const std::vector<uint8_t> file = s.tbb;
  const uint32_t columns = Read32(file.data());
  const uint32_t rows = Read32(file.data() + 4);
  const uint32_t size = Read32(file.data() + 8);
  const char* cells_text = reinterpret_cast<const char*>(file.data() + 12);
  std::vector<const char*> cells(size_t{columns} * rows);
  // The file is three 32-bit words (columns, rows, text size), the text from byte 12, then one
  // offset per cell, row by row. The pointers lead into the local file vector and are valid only
  // until the return.
  for (size_t i = 0; i < cells.size(); ++i) cells[i] = cells_text + Read32(file.data() + 12 + size + 4 * i);
  int64_t sum = 0;
  for (uint32_t r = 0; r < rows; ++r) {
    for (int c = 0; c < kSymbolColumns; ++c) {
      // Each find builds a temporary std::string from the cell, which counts towards the native
      // time. A cell that is no defined name is read as a decimal.
      const auto found = defines.find(cells[r * columns + c]);
      sum += found != defines.end() ? found->second : std::atoi(cells[r * columns + c]);
    }
    sum += std::atoi(cells[r * columns + kSymbolColumns]);
  }
  return sum;
}

void BM_LoadSymbolTable(benchmark::State& state) {
  Setup& s = Get();
  for (auto _ : state) {
    if (LoadAndEvaluate(s) != s.expected) state.SkipWithError("wrong values");
  }
  const double ours = BestSeconds([&] { benchmark::DoNotOptimize(LoadAndEvaluate(s)); });
  const double native = BestSeconds([&] { benchmark::DoNotOptimize(NativeLoadAndEvaluate(s)); });
  if (NativeLoadAndEvaluate(s) != s.expected) state.SkipWithError("reference disagrees");
  state.counters["native_ms"] = native * 1e3;
  // A ratio of times: 2 means the engine's pass takes twice as long as the native one.
  state.counters["x_native"] = ours / native;
}
BENCHMARK(BM_LoadSymbolTable)->Unit(benchmark::kMillisecond);

// The parts alone: the header into the store, LoadTbb, the evaluations.
void BM_LoadHeader(benchmark::State& state) {
  Setup& s = Get();
  for (auto _ : state) {
    const int32_t id = LoadTableHeader(s.header.c_str());
    if (id < 0) state.SkipWithError("no header");
    ReleaseTableHeader(id);
  }
}
BENCHMARK(BM_LoadHeader)->Unit(benchmark::kMillisecond);

void BM_LoadTbb(benchmark::State& state) {
  Setup& s = Get();
  CsvTable table;
  for (auto _ : state) {
    if (LoadTbb(s.lang, &table, "text/bench.csv") != 1) state.SkipWithError("no table");
    table.Release();
  }
  // Allocated and filled ahead of the timing, so the reference measures the copy alone.
  std::vector<uint8_t> copy(s.tbb.size());
  const double ours = BestSeconds([&] {
    LoadTbb(s.lang, &table, "text/bench.csv");
    table.Release();
  });
  const double memcpy_seconds = BestSeconds([&] {
    std::memcpy(copy.data(), s.tbb.data(), s.tbb.size());
    benchmark::ClobberMemory();
  });
  state.counters["x_memcpy"] = ours / memcpy_seconds;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.tbb.size()));
}
BENCHMARK(BM_LoadTbb)->Unit(benchmark::kMicrosecond);

void BM_EvalCells(benchmark::State& state) {
  Setup& s = Get();
  // Header and table are loaded once outside the loop, leaving only the evaluations to be timed.
  const int32_t id = LoadTableHeader(s.header.c_str());
  CsvTable table;
  LoadTbb(s.lang, &table, "text/bench.csv");
  for (auto _ : state) {
    int64_t sum = 0;
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kSymbolColumns; ++c) sum += table.EvalInt(id, c, r);
    }
    benchmark::DoNotOptimize(sum);
  }
  table.Release();
  ReleaseTableHeader(id);
  state.SetItemsProcessed(state.iterations() * kRows * kSymbolColumns);
}
BENCHMARK(BM_EvalCells)->Unit(benchmark::kMillisecond);

// ---- GetText --------------------------------------------------------------------

int32_t LookupId(int i) { return (i * 7919) % (kTexts + 100); }  // a few beyond the table

void BM_GetText(benchmark::State& state) {
  // Called only for its effect: the system texts must be loaded before GetText is used.
  Get();
  std::unordered_map<int32_t, const char*> map;
  // The map keeps the pointers GetText returned, so both sides read the same characters and differ
  // only in the look-up.
  for (int32_t n = 0; n < kTexts; ++n) map.emplace(n, GetText(n));
  auto ours = [] {
    size_t sum = 0;
    for (int i = 0; i < kLookups; ++i) sum += static_cast<unsigned char>(GetText(LookupId(i))[0]);
    return sum;
  };
  auto native = [&] {
    size_t sum = 0;
    for (int i = 0; i < kLookups; ++i) {
      const auto found = map.find(LookupId(i));
      sum += static_cast<unsigned char>((found != map.end() ? found->second : "???")[0]);
    }
    return sum;
  };
  if (ours() != native()) state.SkipWithError("texts differ");
  for (auto _ : state) benchmark::DoNotOptimize(ours());
  const double a = BestSeconds([&] { benchmark::DoNotOptimize(ours()); });
  const double b = BestSeconds([&] { benchmark::DoNotOptimize(native()); });
  state.counters["map_us"] = b * 1e6;
  state.counters["x_map"] = a / b;
  state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_GetText)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
