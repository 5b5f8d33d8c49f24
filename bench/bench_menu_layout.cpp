// The menu layout table and the window factory against references in the
// same run. MenuLayout::Load of a 5,063-row table (a header row, 300 "TEX" rows,
// 100 blocks of 45 parts of every kind and one of 60 images) beside CsvTable::LoadBinary of the same file:
// the ratio is what sorting rows and reading cells costs over the table load
// itself. CreateMenuWindow and Show of a 60-part block (then destroyed) into
// a pool holding 3,000 shown windows beside the same into an empty pool: the
// ratio is the cost of the take-over search through a full pool.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/best_seconds.h"
#include "core/file/file_system.h"
#include "core/memory/mem_alloc.h"
#include "core/table/csv_table.h"
#include "game/scene/object_pool.h"
#include "shell/frame_step.h"
#include "shell/paths.h"
#include "tests/support/menu_layout_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_game.h"
#include "tests/support/window_params.h"
#include "ui/menu_factory.h"
#include "ui/menu_layout.h"
#include "ui/ui_pools.h"
#include "ui/window_game.h"
#include "ui/window_pool.h"

namespace {

namespace L = LayoutCol;

// The row count follows from these sizes: 1 header + 300 "TEX" + 100 blocks of 47 rows (opening,
// 45 parts, end) + 62 for BIG = 5,063. Changing one of them changes the load being measured.
constexpr int kTextures = 300;
constexpr int kBlocks = 100;
constexpr int kPartsPerBlock = 45;
constexpr int kBigParts = 60;
constexpr int kFullPool = 3000;

// The position in this list matters: BenchTable takes p % 7 as the index and treats index 6 as the
// kind that refers to another block, so SUBMENU has to stay last and the 7 has to match the
// length.
const char* const kKinds[] = {"IMAGE", "BUTTON", "SELECTBUTTON", "WINDOW", "TEXT", "BELT", "SUBMENU"};

MenuLayoutWriter BenchTable() {
  MenuLayoutWriter w;
  for (int t = 0; t < kTextures; ++t) w.Tex("tex" + std::to_string(t), "menu/tex" + std::to_string(t));
  for (int b = 0; b < kBlocks; ++b) {
    w.Menu("BLOCK" + std::to_string(b), "CItemList", 0, 0, 960, 540, b, 1);
    for (int p = 0; p < kPartsPerBlock; ++p) {
      const char* kind = kKinds[p % 7];
      // A SUBMENU part names the next block, and the last block, 99, wraps round to BLOCK0, so the
      // reference always hits a block in the table. Other parts step through the textures: block
      // 6, part 31 gives (270 + 31) % 300, which is tex1.
      const std::string ref = p % 7 == 6 ? "BLOCK" + std::to_string((b + 1) % kBlocks)
                                         : "tex" + std::to_string((b * kPartsPerBlock + p) % kTextures);
      w.Part(kind, "part" + std::to_string(p),
             {{L::kTexture, ref}, {L::kX, "10"}, {L::kY, std::to_string(p * 20)}, {L::kWidth, "200"},
              {L::kHeight, "18"}, {L::kU, "0"}, {L::kV, "0"}, {L::kTexWidth, "64"}, {L::kTexHeight, "16"},
              {L::kAppear, "1"}, {L::kFocusEffects, "3"}, {L::kRotation, "2"}, {16, "16"}, {17, "1"}});
    }
    w.End();
  }
  w.Menu("BIG", "CItemList");
  // BIG holds images only and refers to no other block, so opening it costs its own 60 parts and
  // nothing nested.
  for (int p = 0; p < kBigParts; ++p)
    w.Part("IMAGE", "big" + std::to_string(p), {{L::kTexture, "tex1"}, {L::kWidth, "32"}, {L::kHeight, "32"}});
  return w.End();
}

struct Setup {
  // The order counts: the core and file systems come up first, and the old base folder is saved
  // before the temporary one replaces it, so the destructor can put it back.
  Setup() {
    CoreSystemInit();
    FileSystemInit();
    previous = GetPathRing().BaseFolder();
    GetPathRing().SetBaseFolder(dir.Path().c_str());
    const std::vector<uint8_t> bytes = BenchTable().Image().Bytes();
    // The same bytes go under both language folders, so the table is found whether MakeLangPath
    // picks ja or en.
    dir.Write("lang/ja/text/menudef.tbb", bytes);
    dir.Write("lang/en/text/menudef.tbb", bytes);
    csv = GetPathRing().MakeLangPath("text/menudef.csv");
    tbb = GetPathRing().MakeLangPath("text/menudef.tbb");
    game = std::make_unique<TestGame>();
    WindowPool.Create(kWindowPoolCapacity, "KrCW", kPoolBack);
    SetWindowGame(game->game.get());
    SetMeasuredFrameRate(30.0f);
    layout.Load(csv.c_str(), nullptr, nullptr);
  }
  // Takes things down from user to provider: windows go before their pool is cleared, the global
  // game pointer is cleared before the game is deleted, and the core system exits last.
  ~Setup() {
    layout.Release();
    WindowDestroyAll();
    WindowPool.Clear();
    SetWindowGame(nullptr);
    game.reset();
    GetPathRing().SetBaseFolder(previous.c_str());
    FileSystemExit();
    CoreSystemExit();
  }

  TempDir dir;
  std::string previous;
  std::string csv;
  std::string tbb;
  std::unique_ptr<TestGame> game;
  MenuLayout layout{};
};

// Built on the first call, which the benchmarks make before their timed loops, and then shared.
// The window pool therefore carries its contents from one benchmark to the next.
Setup& Get() {
  static Setup setup;
  return setup;
}

void LoadLayout(Setup& s) {
  MenuLayout layout{};
  layout.Load(s.csv.c_str(), nullptr, nullptr);
  benchmark::DoNotOptimize(layout.windowCount);
  layout.Release();
}

void LoadTable(Setup& s) {
  CsvTable table;
  table.LoadBinary(s.tbb.c_str(), kCsvBack);
  benchmark::DoNotOptimize(table.rows);
  table.Release();
}

void MenuLayout_Load5000Rows(benchmark::State& state) {
  Setup& s = Get();
  // A failed load would be quick and meaningless to time. The expected counts are 101 windows (100
  // blocks plus BIG) and 300 textures.
  if (s.layout.windowCount != kBlocks + 1 || s.layout.textureCount != kTextures) state.SkipWithError("no layout");
  for (auto _ : state) LoadLayout(s);
  state.counters["x_LoadBinary"] = BestSeconds([&] { LoadLayout(s); }, 5) / BestSeconds([&] { LoadTable(s); }, 5);
}
BENCHMARK(MenuLayout_Load5000Rows)->Unit(benchmark::kMillisecond);

void CsvTable_LoadBinarySameFile(benchmark::State& state) {
  Setup& s = Get();
  for (auto _ : state) LoadTable(s);
}
BENCHMARK(CsvTable_LoadBinarySameFile)->Unit(benchmark::kMillisecond);

// Leaves the number of windows in the pool as it found it, so repeated calls all meet the same
// pool. BIG must be in the layout, because the result is used directly.
void OpenBig(Setup& s) {
  CKrQuiWindowBase* w = CreateMenuWindow(&s.layout, "BIG", 0.0f, 0.0f, nullptr, nullptr);
  w->Show(1, 0, 1);
  DestroyWindowTree(w, 1);
}

// Tops the pool up to n, counting windows already there, so a second call with the same n adds
// nothing. The loop ends only when the count reaches n, which must therefore fit the pool's
// capacity.
void FillPool(int n) {
  while (static_cast<int>(WindowPoolCount()) < n) {
    CKrQuiWindowBase* w = MakeWindow(WindowBlock("FILL"));
    w->Show(1, 1, 0);
  }
}

void Factory_Open60PartsInto3000(benchmark::State& state) {
  Setup& s = Get();
  FillPool(kFullPool);
  for (auto _ : state) OpenBig(s);
  const double full = BestSeconds([&] { OpenBig(s); }, 20);
  // The full-pool time has to be taken before this line, since emptying the pool cannot be undone
  // without another FillPool. A ratio of 2 means opening takes twice as long in the full pool.
  WindowDestroyAll();
  const double empty = BestSeconds([&] { OpenBig(s); }, 20);
  state.counters["x_empty_pool"] = full / empty;
}
BENCHMARK(Factory_Open60PartsInto3000)->Unit(benchmark::kMicrosecond);

void Factory_Open60PartsIntoEmpty(benchmark::State& state) {
  Setup& s = Get();
  WindowDestroyAll();
  for (auto _ : state) OpenBig(s);
}
BENCHMARK(Factory_Open60PartsIntoEmpty)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
