// The game scene's frames on the headless backends, the whole program run
// on the sample data as a player runs it:
// - every frame of "walk.input" while the game scene is up (the new game on
//   smp01, the walk north, the exit and smp02), in thread time per frame;
// - the frames of a map with many characters: a new game whose leader
//   stands on smp01, where a ring of the sample's slimes is placed through
//   the arrangement's own object list (the map's own slime among them),
//   60 and 480 in all. The reference in the same run is the same map with
//   its one slime, and the summary gives the 480's frame against the 60's:
//   linear costs make it at most 8 times as long.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "actor/arrange_base.h"
#include "bench/program_run.h"
#include "field/arrangement.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/global.h"
#include "tests/support/arb_writer.h"
#include "tests/support/env_var.h"
#include "tests/support/sample_data.h"
#include "tests/support/temp_dir.h"

namespace {

// Frames a map run measures once its slimes have settled, and the frames
// they are given to settle.
constexpr int32_t kSettleFrames = 60;
constexpr int32_t kMeasuredFrames = 240;
constexpr int32_t kWalkFrames = 1300;

// The sample data, and a copy of "walk.input" cut before its walk: a new
// game whose leader stands.
struct Data {
  TempDir dir;
  bool ok = false;
  std::string standing;

  Data() {
    ok = WriteSampleData(dir.Path());
    std::ifstream walk(dir / kWalkInput);
    std::ostringstream kept;
    for (std::string line; std::getline(walk, line);) {
      int poll = 0;
      if (std::sscanf(line.c_str(), "%d", &poll) == 1 && poll >= kWalkFirstPoll) continue;
      kept << line << "\n";
    }
    standing = dir / "standing.input";
    dir.Write("standing.input", kept.str());
  }
};

const Data& GetData() {
  static const Data data;
  return data;
}

bool InMap() {
  const CGLOBAL* global = GetGlobalObject();
  const CGame* game = global != nullptr ? global->game : nullptr;
  return game != nullptr && game->gameMain != nullptr && game->GameStateWord == 0 && GetArrangeObjectCount() > 0;
}

// Places slimes of the sample's kind on a ring round smp01's middle, as its
// arrangement places its own, each facing the middle.
void PlaceSlimes(int32_t count) {
  if (count <= 0) return;
  std::vector<ArbObject> list;
  for (int32_t i = 0; i < count; ++i) {
    const float turn = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
    const float radius = 2.0f + 3.5f * static_cast<float>(i % 4) / 3.0f;
    list.push_back(ArbEntry(0x04).S(0, "slime" + std::to_string(i)).S(2, "e0101")
                       .F(4, radius * std::cos(turn)).F(5, 6.0f + radius * std::sin(turn)).F(6, 0)
                       .F(7, turn * 57.29578f + 180.0f).S(9, "e0101:e0101"));
  }
  ArbWriter arb;
  arb.Objects(list);
  const std::vector<uint8_t>& bytes = arb.Bytes();
  // Past the file's header and the list's record code.
  ArbReader in{bytes.data(), static_cast<uint32_t>(bytes.size()), 22};
  CGame* game = GetGlobalObject()->game;
  SpawnArgObjects(game, game->gameMain, "smp01", in, true);
}

// One run of the program on the input, headless; frames are timed from the
// end of the one before. With slimes to add, they go in on the tenth frame
// on the map, and frames are counted once they have settled.
class Run {
public:
  Run(const std::string& input, int32_t frames, int32_t slimes) : slimes_(slimes) {
    RunWholeProgram(GetData().dir.Path(), input, frames, &OnStep, this);
  }

  double SecondsPerFrame() const { return frames_ > 0 ? seconds_ / frames_ : 0.0; }
  int32_t Frames() const { return frames_; }
  uint32_t Objects() const { return objects_; }

private:
  static void OnStep(const char* step, void* user) {
    if (std::string_view(step) != "FrameEnd") return;
    auto& run = *static_cast<Run*>(user);
    const double now = ThreadSeconds();
    const double seconds = now - run.last_;
    run.Frame(seconds);
    run.last_ = ThreadSeconds();
  }

  void Frame(double seconds) {
    if (!InMap()) return;
    ++map_frames_;
    if (slimes_ < 0) {
      // The walk: every frame of the game scene counts.
      ++frames_;
      seconds_ += seconds;
      return;
    }
    if (map_frames_ == 10) PlaceSlimes(slimes_);
    if (map_frames_ <= 10 + kSettleFrames || frames_ >= kMeasuredFrames) return;
    ++frames_;
    seconds_ += seconds;
    objects_ = GetArrangeObjectCount();
  }

  int32_t slimes_;
  double last_ = 0.0;
  int32_t map_frames_ = 0;
  int32_t frames_ = 0;
  double seconds_ = 0.0;
  uint32_t objects_ = 0;
};

double g_slime_seconds[2] = {};  // 60 and 480 slimes

void BM_WalkInputMapFrame(benchmark::State& state) {
  if (!GetData().ok) {
    state.SkipWithError("the sample data cannot be written");
    return;
  }
  for (auto _ : state) {
    const TempDir home;
    const EnvVar data_home("XDG_DATA_HOME", home.Path().c_str());
    const Run run(GetData().dir / kWalkInput, kWalkFrames, -1);
    state.SetIterationTime(run.SecondsPerFrame());
    state.counters["map_frames"] = run.Frames();
  }
}
BENCHMARK(BM_WalkInputMapFrame)->Iterations(3)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The argument: slimes in all, the map's own one among them.
void BM_MapFrameWithSlimes(benchmark::State& state) {
  if (!GetData().ok) {
    state.SkipWithError("the sample data cannot be written");
    return;
  }
  const int32_t slimes = static_cast<int32_t>(state.range(0));
  double best = 0.0;
  for (auto _ : state) {
    const TempDir home;
    const EnvVar data_home("XDG_DATA_HOME", home.Path().c_str());
    const Run run(GetData().standing, 800, slimes - 1);
    if (run.Frames() < kMeasuredFrames) {
      state.SkipWithError("the map was not up long enough");
      return;
    }
    state.SetIterationTime(run.SecondsPerFrame());
    state.counters["objects"] = run.Objects();
    best = best == 0.0 ? run.SecondsPerFrame() : std::min(best, run.SecondsPerFrame());
  }
  if (slimes == 60) g_slime_seconds[0] = best;
  if (slimes == 480) g_slime_seconds[1] = best;
}
BENCHMARK(BM_MapFrameWithSlimes)->Arg(1)->Arg(60)->Arg(480)->Iterations(3)->UseManualTime()->Unit(
    benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_slime_seconds[0] > 0.0 && g_slime_seconds[1] > 0.0)
    std::printf("map frame with 480 slimes against 60 (best of three runs each): %.2f\n",
                g_slime_seconds[1] / g_slime_seconds[0]);
  return 0;
}
