// The frame's fixed costs. The deferred-release flush of 256 blocks against
// freeing the same blocks directly; a whole frame step at 1, 2, 4 and 32
// ticks against calling the scene's update that many times directly. Both on
// the headless backends with a started global object.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "platform/os.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "tests/support/started_program.h"

namespace {

constexpr int kBlocks = 256;
constexpr uint32_t kBlockBytes = 256;
constexpr uint64_t kFrameMicro = 33334;

// A scene whose update does a little work, as a real one does more.
class BenchGame : public CGame {
public:
  explicit BenchGame(const CGame& base) : CGame(base) {}

  uint8_t Calc(int32_t last_tick, int32_t first_tick) {
    counter_ += static_cast<uint32_t>(last_tick + first_tick + 1);
    benchmark::DoNotOptimize(counter_);
    return 1;
  }

private:
  static inline uint32_t counter_ = 0;
};

// The program as GlobalInit leaves it, once for the whole run; the process
// ends without its shut-down.
struct Program {
  Program() {
    platform::UseManualClock(true, 1000000);
    global = StartProgram();
    game = AdoptGame<BenchGame>(global);
    game->SetFunction(static_cast<SceneCalc>(&BenchGame::Calc), nullptr, nullptr, nullptr);
    game->gameMain = &scene;
    game->EventStateBits = kFastForwardBits;
  }

  bool Frame() {
    platform::AdvanceManualClock(kFrameMicro);
    return global->FrameStep();
  }

  // The hold counter and turbo byte that give n ticks a frame.
  void SetTicks(int n) {
    scene.ffTurbo = n == 32 ? 1 : 0;
    scene.ffHold = n == 4 ? 90 : n == 2 ? 45 : 0;
  }

  CGLOBAL* global = nullptr;
  BenchGame* game = nullptr;
  GameMain scene{};
};

Program& TheProgram() {
  static Program program;
  return program;
}

void BM_AtodeFlushOfBlocks(benchmark::State& state) {
  Program& p = TheProgram();
  std::vector<void*> blocks(kBlocks);
  for (auto _ : state) {
    state.PauseTiming();
    for (void*& block : blocks) {
      block = MemAlloc(kBlockBytes, "bench");
      p.global->AtodePush(kAtodeFree, reinterpret_cast<uintptr_t>(block), kAtodeNow);
    }
    state.ResumeTiming();
    p.global->AtodeFlush(0);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBlocks);
}
BENCHMARK(BM_AtodeFlushOfBlocks);

void BM_MemFreeOfBlocks(benchmark::State& state) {
  TheProgram();
  std::vector<void*> blocks(kBlocks);
  for (auto _ : state) {
    state.PauseTiming();
    for (void*& block : blocks) block = MemAlloc(kBlockBytes, "bench");
    state.ResumeTiming();
    for (void* block : blocks) MemFree(block);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBlocks);
}
BENCHMARK(BM_MemFreeOfBlocks);

void BM_FrameStep(benchmark::State& state) {
  Program& p = TheProgram();
  const int ticks = static_cast<int>(state.range(0));
  p.SetTicks(ticks);
  for (auto _ : state) {
    if (!p.Frame()) state.SkipWithError("the frame step ended the program");
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * ticks);
}
BENCHMARK(BM_FrameStep)->Arg(1)->Arg(2)->Arg(4)->Arg(32);

void BM_DirectUpdates(benchmark::State& state) {
  Program& p = TheProgram();
  const int ticks = static_cast<int>(state.range(0));
  const SceneCalc calc = p.global->scene.calc;
  for (auto _ : state) {
    for (int i = 0; i < ticks; ++i) benchmark::DoNotOptimize((p.game->*calc)(i == ticks - 1, i == 0));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * ticks);
}
BENCHMARK(BM_DirectUpdates)->Arg(1)->Arg(2)->Arg(4)->Arg(32);

}  // namespace

BENCHMARK_MAIN();
