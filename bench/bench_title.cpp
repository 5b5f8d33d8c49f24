// The title scene's frames on the headless backends: whole frame steps with
// the title running (its update, the model, the menus' fifteen sprites)
// beside whole frame steps with no scene installed, on the sample data. The
// reference for the whole program: its frame loop run as a new user runs it
// headless, through the boot, the logo movie and the title; the summary at
// the end gives its title frames per second (its best of five runs) as a
// ratio to the engine's title frame alone. Both sides are also timed in
// windows of 240 frames (four of the music stream's one-second refills at
// 60 frames a second), the program's over its five runs: the window that a
// quarter of each side's windows beat stands for a quiet machine, which a
// shared one is only now and then. Last, each run's program, its title up,
// steps as many frames again with its engine's frame alone (no sound pass,
// no mix): the two sides of one run are timed within a second of each
// other, and the median of the five runs' ratios is the steadiest figure.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "bench/program_run.h"
#include "game/scene/game.h"
#include "input/input_mgr.h"
#include "input/key_config.h"
#include "platform/input/input.h"
#include "platform/os.h"
#include "platform/window/window.h"
#include "shell/entry.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "shell/paths.h"
#include "shell/run_options.h"
#include "shell/startup_trace.h"
#include "shell/title.h"
#include "tests/support/env_var.h"
#include "tests/support/sample_data.h"
#include "tests/support/sample_folder.h"
#include "tests/support/started_program.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr uint64_t kFrameMicro = 33334;
constexpr int32_t kProgramFrames = 2000;
constexpr int32_t kWindowFrames = 240;
// A headless run's frame at its 60 frames a second.
constexpr uint64_t kRunFrameMicro = 16667;

// Frames per second of the last measured runs; 0 until measured.
double g_program_title_fps = 0.0;
double g_engine_title_fps = 0.0;
std::vector<double> g_program_windows;  // seconds of each window, every run
double g_engine_quartile_fps = 0.0;
std::vector<double> g_paired_ratios;  // per program run

// Frames per second of the window that a quarter of the windows beat; 0
// without windows.
double QuartileRate(std::vector<double> window_seconds) {
  if (window_seconds.empty()) return 0.0;
  auto at = window_seconds.begin() + static_cast<std::ptrdiff_t>(window_seconds.size() / 4);
  std::nth_element(window_seconds.begin(), at, window_seconds.end());
  return *at > 0.0 ? kWindowFrames / *at : 0.0;
}

// ---- the whole program ----------------------------------------------------------

// One run of the program as tools/run runs it headless for a new user: its
// entry function on the sample data with no settings file (so the default
// window), the logo movie decoded by FFmpeg and no input, so that the title
// stays up to the frame limit. Each frame is timed from the end of the one
// before it and counted by whether the title was up when it ended.
class ProgramRun {
public:
  explicit ProgramRun(const std::string& data) { RunWholeProgram(data, "", kProgramFrames, &OnStep, this); }

  int32_t title_frames = 0;
  double title_seconds = 0.0;
  int32_t other_frames = 0;
  double other_seconds = 0.0;
  std::vector<double> title_windows;   // seconds of each whole window
  std::vector<double> engine_windows;  // the same, of the engine's frames after the last frame

private:
  static void OnStep(const char* step, void* user) {
    auto& run = *static_cast<ProgramRun*>(user);
    const std::string_view name = step;
    if (name != "FrameStep" && name != "FrameEnd") return;
    if (run.engine_only_) return;
    const double now = ThreadSeconds();
    if (name == "FrameEnd") {
      const double seconds = now - run.last_;
      const CGLOBAL* global = GetGlobalObject();
      if (global != nullptr && global->game != nullptr && global->game->title != nullptr) {
        ++run.title_frames;
        run.title_seconds += seconds;
        run.window_seconds_ += seconds;
        if (++run.window_frames_ == kWindowFrames) {
          run.title_windows.push_back(run.window_seconds_);
          run.window_frames_ = 0;
          run.window_seconds_ = 0.0;
        }
      } else {
        ++run.other_frames;
        run.other_seconds += seconds;
      }
      if (run.title_frames > 0 && run.title_frames + run.other_frames == kProgramFrames) run.EngineFrames();
    }
    run.last_ = ThreadSeconds();
  }

  // The engine's title frames alone, in the program as its last frame left
  // it: the clock moves one frame time a frame, as in the run's own frames.
  void EngineFrames() {
    CGLOBAL* global = GetGlobalObject();
    engine_only_ = true;
    for (int32_t window = 0; window < title_frames / kWindowFrames; ++window) {
      const double start = ThreadSeconds();
      for (int32_t i = 0; i < kWindowFrames; ++i) {
        platform::AdvanceManualClock(kRunFrameMicro);
        global->FrameStep();
      }
      engine_windows.push_back(ThreadSeconds() - start);
    }
    engine_only_ = false;
  }

  double last_ = 0.0;
  bool engine_only_ = false;
  int32_t window_frames_ = 0;
  double window_seconds_ = 0.0;
};

// Runs before the title benchmarks start their program, which stays for the
// rest of the process.
void BM_ProgramFrames(benchmark::State& state) {
  // The data as the sample-data generator writes it, with the logo as a
  // real movie.
  const TempDir data;
  if (!WriteSampleData(data.Path()) || !WriteSampleEncodedLogo(data.Path())) {
    state.SkipWithError("the sample data cannot be written");
    return;
  }
  for (auto _ : state) {
    const TempDir home;  // no settings file: a new user's first run
    const EnvVar data_home("XDG_DATA_HOME", home.Path().c_str());
    const EnvVar movie("KESTROVA_MOVIE", "ffmpeg");
    const ProgramRun run(data.Path());
    state.SetIterationTime(run.title_frames > 0 ? run.title_seconds / run.title_frames : 0.0);
    state.counters["title_frames"] = run.title_frames;
    state.counters["title_frames_per_second"] = run.title_seconds > 0.0 ? run.title_frames / run.title_seconds : 0.0;
    state.counters["boot_and_logo_frames"] = run.other_frames;
    state.counters["boot_and_logo_frames_per_second"] =
        run.other_seconds > 0.0 ? run.other_frames / run.other_seconds : 0.0;
    g_program_title_fps = std::max<double>(g_program_title_fps, state.counters["title_frames_per_second"]);
    g_program_windows.insert(g_program_windows.end(), run.title_windows.begin(), run.title_windows.end());
    state.counters["title_quartile_window_frames_per_second"] = QuartileRate(g_program_windows);
    const double engine = QuartileRate(run.engine_windows);
    if (engine > 0.0) g_paired_ratios.push_back(QuartileRate(run.title_windows) / engine);
  }
}
BENCHMARK(BM_ProgramFrames)->Iterations(5)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ---- the engine's frames alone ----------------------------------------------------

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
  std::vector<double> windows;
  const double start = ThreadSeconds();
  double window_start = start;
  int32_t window_frames = 0;
  for (auto _ : state) {
    p.Frame();
    if (++window_frames == kWindowFrames) {
      const double now = ThreadSeconds();
      windows.push_back(now - window_start);
      window_start = now;
      window_frames = 0;
    }
  }
  const double seconds = ThreadSeconds() - start;
  state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                           benchmark::Counter::kIsRate);
  if (title && seconds > 0.0) g_engine_title_fps = static_cast<double>(state.iterations()) / seconds;
  if (title) g_engine_quartile_fps = QuartileRate(windows);
}

void BM_TitleFrame(benchmark::State& state) { Run(state, true); }
void BM_FrameWithoutScene(benchmark::State& state) { Run(state, false); }

BENCHMARK(BM_TitleFrame);
BENCHMARK(BM_FrameWithoutScene);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_program_title_fps > 0.0 && g_engine_title_fps > 0.0)
    std::printf("title frames per second: the whole program %.0f, the engine's frame alone %.0f, ratio %.2f\n",
                g_program_title_fps, g_engine_title_fps, g_program_title_fps / g_engine_title_fps);
  const double program_quartile_fps = QuartileRate(g_program_windows);
  if (program_quartile_fps > 0.0 && g_engine_quartile_fps > 0.0)
    std::printf("quartile windows of %d title frames, per second: the whole program %.0f, the engine's frame alone "
                "%.0f, ratio %.2f\n",
                kWindowFrames, program_quartile_fps, g_engine_quartile_fps, program_quartile_fps / g_engine_quartile_fps);
  if (!g_paired_ratios.empty()) {
    std::vector<double> ratios = g_paired_ratios;
    std::sort(ratios.begin(), ratios.end());
    std::printf("quartile windows, the engine's frames run by each program run after its last frame: ratios");
    for (double r : ratios) std::printf(" %.2f", r);
    std::printf(", median %.2f\n", ratios[ratios.size() / 2]);
  }
  return 0;
}
