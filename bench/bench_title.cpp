// The title scene's frames on the headless backends: whole frame steps with
// the title running (its update, the model, the menus' fifteen sprites)
// beside whole frame steps with no scene installed, on the sample data.
#include <benchmark/benchmark.h>

#include <string>

#include "input/input_mgr.h"
#include "input/key_config.h"
#include "platform/os.h"
#include "shell/game.h"
#include "shell/global.h"
#include "shell/paths.h"
#include "shell/title.h"
#include "tests/support/sample_folder.h"
#include "tests/support/started_program.h"

namespace {

constexpr uint64_t kFrameMicro = 33334;

// The program started on the sample data as the run function has it when
// its frames begin, once for the whole run; the process ends without its
// shut-down.
struct Program {
  Program() {
    platform::UseManualClock(true, 1000000);
    global = StartProgram();
    ResetKeyConfig();
    StartInput(nullptr, nullptr);
    global->kernel.ShowGameWindow();
    const std::string& data = SampleDataFolder();
    const char* folder = data.c_str();
    global->paths.SetTexDir(folder);
    global->paths.SetObjDir(folder);
    global->paths.SetAltDir(folder);
    global->paths.SetDataDir(folder);
    GetPathRing().SetBaseFolder(folder);
    StrCopyTrunc(global->base_folder, (data + "/").c_str(), sizeof(global->base_folder));
    global->RestartTouchInput();
    global->sound.Init(nullptr, 0);
    global->game->LoadResources();
    while (global->game->title == nullptr) Frame();
  }

  void Frame() {
    platform::AdvanceManualClock(kFrameMicro);
    global->FrameStep();
  }

  CGLOBAL* global = nullptr;
};

Program& TheProgram() {
  static Program program;
  return program;
}

void Run(benchmark::State& state, bool title) {
  Program& p = TheProgram();
  CGame& game = *p.global->game;
  if (title) {
    game.SetFunction(&CGame::TitleCalc, &CGame::TitleRCalc, &CGame::TitleDraw, nullptr);
  } else {
    game.SetFunction(nullptr, nullptr, nullptr, nullptr);
  }
  for (auto _ : state) p.Frame();
  state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                           benchmark::Counter::kIsRate);
}

void BM_TitleFrame(benchmark::State& state) { Run(state, true); }
void BM_FrameWithoutScene(benchmark::State& state) { Run(state, false); }

BENCHMARK(BM_TitleFrame);
BENCHMARK(BM_FrameWithoutScene);

}  // namespace

BENCHMARK_MAIN();
