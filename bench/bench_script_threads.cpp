// Script stepping against plain decoding in the same run: StepAll with 32
// function threads of compiled statements (a loop, a branch, "Wait", no-op
// commands with expression arguments) for 1,000 frames, beside a loop that
// only decodes the same statements (the opcode and the tagged arguments, no
// dispatch and no evaluation); and the text executor on the same kind of
// function beside ReadEventStatement alone on the statements it ran. The
// ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bench/script_store.h"
#include "core/file/file_cache.h"
#include "core/sys/byte_order.h"
#include "script/commands/command_installers.h"
#include "script/script_file.h"
#include "script/script_thread.h"
#include "script/statement.h"
#include "script/statement_reader.h"
#include "shell/frame_step.h"
#include "tests/support/base_folder.h"
#include "tests/support/script_asm.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_game.h"
#include "tests/support/text_script.h"

namespace {

constexpr int32_t kThreads = 32;
constexpr int32_t kFrames = 1000;

// FLAG[10] stays 0: the else branch runs and every Wait lasts one frame.
const char kCompiledLoop[] =
    "while (1) { if (FLAG[10] > 0) { AutoSave() } else { MPMenu(FLAG[11] + 2, FLAG[12] * 3) } "
    "Wait(FLAG[10] + 1) SPMax_Recover() }";
const char kTextBody[] =
    "if (FLAG[10] > 0) { AutoSave() } else { MPMenu(FLAG[11] + 2, FLAG[12] * 3) } Wait(FLAG[10]) "
    "SPMax_Recover() switch (FLAG[11]) { case 0: TopicMenu() break default: PartyMenu() } Wait(0)";

double g_seconds[4] = {};  // step, decode, text, read: seconds an iteration

struct Setup : ScriptStoreSetup {
  Setup() {
    base.emplace(dir.Path() + "/");
    LoadOpePunc(ctx, KESTROVA_DATA "/inc/opepunc.txt", store.get(), world.game->flags.words);
    scrSet = store->LoadPuncSet(KESTROVA_DATA "/inc/scrpunc.txt", "SCR_PUNC");
    ScriptFileTable.Create(32, "CScript", kPoolBack);
    previous = SetScriptSystem(ScriptSystem{store.get(), &ctx, scrSet});
    SetMeasuredFrameRate(30.0f);
    InstallEventCommands();
    world.game->scriptThreads.Init();
    compiledId = LoadCompiled();
    textId = LoadText();
  }
  ~Setup() {
    world.game->scriptThreads.StopAll();
    FreeAllScripts();
    ScriptFileTable.Clear();
    FileCache::ClearAll();
    SetScriptSystem(previous);
    SetMeasuredFrameRate(0.0f);
    base.reset();
  }
  Setup(const Setup&) = delete;
  Setup& operator=(const Setup&) = delete;

  // The compiled file "bench" with its function "loop": its id, or -1.
  int32_t LoadCompiled() {
    const AssembledScript script = AssembleScript(ctx, {{"loop", kCompiledLoop}});
    if (!script.Ok()) return -1;
    auto* block = static_cast<uint8_t*>(MemAlloc(static_cast<uint32_t>(script.bytes.size() + 1), "bench"));
    if (block == nullptr) return -1;
    std::memcpy(block, script.bytes.data(), script.bytes.size());
    if (FileCache::Add("bench.bin", block, static_cast<uint32_t>(script.bytes.size())) != 0) return -1;
    return LoadScript("bench");
  }

  // The text script with its function "main": its id, or -1.
  int32_t LoadText() {
    dir.Write("bench.scp", std::string("main {") + kTextBody + "}");
    const int32_t stored = store->LoadScriptBase((dir / "bench.scp").c_str(), scrSet);
    return stored >= 0 ? AddTextScriptFile(*store, scrSet, stored, "benchtext") : -1;
  }

  TempDir dir;
  std::optional<ScopedBaseFolder> base;
  TestGame world;
  ScriptContext ctx{};
  int32_t scrSet = -1;
  ScriptSystem previous{};
  int32_t compiledId = -1;
  int32_t textId = -1;
};

Setup& TheSetup() {
  static Setup setup;
  return setup;
}

// The positions one function thread executes in the frames, as StepAll
// runs it: statements while each lets it go on.
std::vector<const uint8_t*> Trace(ScriptFunc* function, int32_t frames) {
  std::vector<const uint8_t*> trace;
  StatementContext context{};
  context.opcode = -1;
  const uint8_t* at = function->body;
  for (int32_t frame = 0; frame < frames && at != nullptr; ++frame) {
    do {
      trace.push_back(at);
      at = ExecStatement(at, function, &context, nullptr, 0);
    } while (at != nullptr && context.continueFlag == 1);
  }
  return trace;
}

// Reads the statement's opcode and its tagged arguments, nothing more.
uint32_t DecodeOnly(const uint8_t* p, const uint8_t* end) {
  uint32_t sum = LoadLe16(p);
  p += 2;
  for (int32_t k = 0; k < kScriptArgs && p + 2 <= end; ++k) {
    const uint32_t tag = LoadLe16(p);
    if (tag == kArgInt || tag == kArgFloat) {
      sum += LoadLe32(p + 2);
      p += 6;
    } else if (tag == kArgText || tag == kArgExpr) {
      const uint32_t n = LoadLe32(p + 2);
      sum += n;
      p += 6 + n;
    } else {
      break;
    }
  }
  return sum;
}

void BM_StepThreads(benchmark::State& state) {
  Setup& setup = TheSetup();
  if (setup.compiledId < 0) return state.SkipWithError("the compiled loop does not load");
  ScriptThreadSet& threads = setup.world.game->scriptThreads;
  for (int32_t t = 0; t < kThreads; ++t) threads.Start("bench:loop", t + 1, kThreadFunction, nullptr, 0, nullptr);
  int64_t frames = 0;
  for (auto _ : state) {
    for (int32_t frame = 0; frame < kFrames; ++frame) threads.StepAll(0);
    frames += kFrames;
  }
  if (threads.IsRunning(kThreads) == 0) state.SkipWithError("a thread ended");
  threads.StopAll();
  state.SetItemsProcessed(frames * kThreads);
}

void BM_DecodeSameStatements(benchmark::State& state) {
  ScriptFunc* function = getfunc(TheSetup().compiledId, 0);
  if (function == nullptr) return state.SkipWithError("the compiled loop does not load");
  const std::vector<const uint8_t*> trace = Trace(function, kFrames);
  const uint8_t* end = function->body + function->length;
  int64_t frames = 0;
  for (auto _ : state) {
    uint32_t sum = 0;
    for (int32_t t = 0; t < kThreads; ++t)
      for (const uint8_t* at : trace) sum += DecodeOnly(at, end);
    benchmark::DoNotOptimize(sum);
    frames += kFrames;
  }
  state.SetItemsProcessed(frames * kThreads);
  state.counters["statements_a_frame"] = static_cast<double>(trace.size()) / kFrames;
  FreeScriptFuncCopy(function);
}

void BM_TextStatements(benchmark::State& state) {
  ScriptFunc* function = getfunc(TheSetup().textId, 0);
  if (function == nullptr) return state.SkipWithError("the text function does not load");
  StatementContext context{};
  context.opcode = -1;
  int64_t statements = 0;
  for (auto _ : state) {
    // Nothing in the function waits; the bound only guards the run.
    const uint8_t* at = function->body;
    for (int32_t n = 0; at != nullptr && n < kFrames; ++n, ++statements)
      at = ExecStatement(at, function, &context, nullptr, 0);
  }
  state.SetItemsProcessed(statements);
  FreeScriptFuncCopy(function);
}

void BM_ReadSameTextStatements(benchmark::State& state) {
  Setup& setup = TheSetup();
  ScriptFunc* function = getfunc(setup.textId, 0);
  if (function == nullptr) return state.SkipWithError("the text function does not load");
  // The statements one run of the function executes, in order.
  std::vector<const uint8_t*> trace;
  StatementContext context{};
  context.opcode = -1;
  for (const uint8_t* at = function->body; at != nullptr && trace.size() < kFrames;) {
    trace.push_back(at);
    at = ExecStatement(at, function, &context, nullptr, 0);
  }
  char slots[kScriptArgs][kScriptArgTextBytes];
  int64_t statements = 0;
  for (auto _ : state) {
    for (const uint8_t* at : trace) {
      const char* next = nullptr;
      const uint16_t op = ReadEventStatement(setup.scrSet, reinterpret_cast<const char*>(at), function, &next,
                                             slots[0], kScriptArgTextBytes, &context);
      benchmark::DoNotOptimize(op);
      benchmark::DoNotOptimize(next);
    }
    statements += static_cast<int64_t>(trace.size());
  }
  state.SetItemsProcessed(statements);
  FreeScriptFuncCopy(function);
}

// Records each benchmark's seconds an item for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.iterations == 0 || run.error_occurred) continue;
      const auto it = run.counters.find("items_per_second");
      if (it == run.counters.end() || it->second.value <= 0.0) continue;
      const double perItem = 1.0 / it->second.value;
      const std::string name = run.benchmark_name();
      for (int32_t k = 0; k < 4; ++k)
        if (name == kNames[k]) g_seconds[k] = perItem;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  static constexpr const char* kNames[4] = {"BM_StepThreads", "BM_DecodeSameStatements", "BM_TextStatements",
                                            "BM_ReadSameTextStatements"};
};

BENCHMARK(BM_StepThreads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeSameStatements)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextStatements)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadSameTextStatements)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (g_seconds[0] > 0.0 && g_seconds[1] > 0.0)
    std::printf("script stepping: a thread-frame of StepAll costs %.2f times decoding its statements\n",
                g_seconds[0] / g_seconds[1]);
  if (g_seconds[2] > 0.0 && g_seconds[3] > 0.0)
    std::printf("text statements: executing one costs %.2f times reading it\n", g_seconds[2] / g_seconds[3]);
  return 0;
}
