// The action-script compiler over the scripts of 200 animations, beside
// TokenizeToBuffer alone reading the same texts with the same set and flags,
// two tokens at a time as the compiler reads them: the cost of compiling
// over the floor of reading.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bench/script_store.h"
#include "chardef/definition_text.h"
#include "chardef/object_set.h"
#include "field/motion_scr.h"
#include "script/expr/expr_compile.h"
#include "tests/support/base_folder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_game.h"

namespace {

constexpr int kAnimations = 200;

// A monster's animation scripts: waits, an input window, effects with their
// hit values, sounds, a condition and a switch, with defines and run-time
// variables among the arguments.
std::string AnimationScript(int n) {
  // For n = 13 the text names ANI_ATK13, MOT_ATK1 and e_slash4, waits 7, tests FLAG[413] and goes
  // on to ANI_ATK14.
  char text[1024];
  std::snprintf(text, sizeof text,
                "Animation(\"ANI_ATK%d\",\"MOT_ATK%d\",1.0,0) SetMutekiTime(%d) Wait(%d)\r\n"
                "InputStart(0) if (IsKey() && FLAG[%d] == 0) { Next(ANI_ATK%d) } InputEnd(0)\r\n"
                "ChrEffect(e_slash%d,1,0.0,0.0,1.5,1.0,0,0,0,0.0,0.0,ATK_POW)\r\n"
                "PlaySE(SE_SLASH,100,0.0,0.0,0.0,0,0) Dash(%d,2.5) Wait(WORK[3]+2)\r\n"
                "switch (CHRWORK[4]) { case 1: Blast(1,1.5,2,3,4,5) break case 2: Wait(3) default: Wait(1) }\r\n"
                "SetActFlag(1,0x10) WaitAnimation() Change(ANI_WAIT)\r\n",
                n, n % 12, n % 7, 4 + n % 5, 400 + n, n + 1, n % 9, 5 + n % 3);
  return text;
}

// Everything both benchmarks read, built before their timed loops. The store belongs to the base
// class, so it is there before the members here and outlives the pointers that the file and the
// table keep to it.
struct Setup : ScriptStoreSetup {
  Setup() {
    LoadOpePunc(world.game->exprContext, KESTROVA_DATA "/inc/opepunc.txt", store.get(), world.game->flags.words);
    mtd = store->LoadPuncSet(KESTROVA_DATA "/inc/mtdpunc.txt", "MTD_PUNC");
    folder.emplace(dir.Path() + "/");
    // Both files must be written before LoadScriptBase below, since m01.txt includes defs.h, which
    // defines names the animation texts use.
    dir.Write("defs.h", "#define ATK_POW 120\r\n#define SE_SLASH 31\r\n#define ANI_WAIT 0\r\n");
    dir.Write("m01.txt", "#include \"defs.h\"\r\n");
    std::snprintf(file.name, sizeof file.name, "m01");
    file.store = store.get();
    file.state = store->LoadScriptBase((dir / "m01.txt").c_str(), mtd);
    table.owner = world.game.get();
    table.store = store.get();
    for (int n = 0; n < kAnimations; ++n) texts.push_back(AnimationScript(n));
    // The source bytes of one pass over all texts, from which both benchmarks work out their
    // throughput.
    for (const std::string& t : texts) bytes += t.size();
  }
  // Ends the base folder's scope first, while the directory and the other members still exist.
  ~Setup() { folder.reset(); }

  TestGame world;
  TempDir dir;
  std::optional<ScopedBaseFolder> folder;
  CMotionScr file{};
  ObjectSetTable table{};
  int32_t mtd = -1;
  std::vector<std::string> texts;
  size_t bytes = 0;
};

void BM_CompileAnimations(benchmark::State& state) {
  Setup setup;
  // An error set before the loop keeps it from running at all. Set index 0 is accepted here, but a
  // definition state of 0 counts as a failure.
  if (setup.mtd < 0 || setup.file.state <= 0) state.SkipWithError("the set or the definition file does not load");
  // Allocated once outside the timed loop; each script is compiled into the same buffer, over the
  // one before.
  std::vector<uint8_t> out(8192);
  for (auto _ : state) {
    int32_t total = 0;
    for (const std::string& t : setup.texts)
      total += setup.table.CompileAnimeScript(&setup.file, setup.mtd, out.data(), static_cast<uint32_t>(out.size()),
                                              t.c_str(), static_cast<uint32_t>(t.size()));
    // Keeps the sum in use, so that the work behind it cannot be optimised away.
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * setup.bytes));
}
BENCHMARK(BM_CompileAnimations);

// Needs only the token set, so the state of the definition file is not checked.
void BM_TokenizeAnimations(benchmark::State& state) {
  Setup setup;
  if (setup.mtd < 0) state.SkipWithError("the set does not load");
  for (auto _ : state) {
    int32_t tokens = 0;
    for (const std::string& t : setup.texts) {
      const char* end = t.c_str() + t.size();
      // Room for the two tokens a call may write; the next call reuses it.
      char pair[2 * kMtdTokenBytes];
      // Each call returns where the next one starts; null or the end of the text stops the walk.
      // The counter goes up once a call, thus once for up to two tokens.
      for (const char* p = t.c_str(); p != nullptr && p < end; ++tokens)
        p = setup.store->TokenizeToBuffer(setup.mtd, p, static_cast<uint32_t>(end - p), kMtdTokenFlags, pair,
                                          kMtdTokenBytes, 2, nullptr);
    }
    benchmark::DoNotOptimize(tokens);
  }
  // The same byte count as for compiling, so the two rates compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * setup.bytes));
}
BENCHMARK(BM_TokenizeAnimations);

}  // namespace

BENCHMARK_MAIN();
