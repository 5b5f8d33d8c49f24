// The screen filter's draw-and-capture step recorded on the headless device:
// a flash (its two strip-table draws, the capture and the 526-vertex wave)
// and an edge trail (one 62-vertex strip and the capture), beside writing as
// many vertices with a plain loop into a ready array.
#include <benchmark/benchmark.h>

#include <vector>

#include "graphics/cue/command_cue.h"
#include "platform/os.h"
#include "render/screen_fade_layer.h"
#include "shell/global.h"
#include "tests/support/started_program.h"

namespace {

// Payload pages and per-frame buffers hold some frames' worth of filters:
// the frame is ended (untimed) after this many.
constexpr int kFiltersPerFrame = 32;
constexpr int kWaveVertices = 526;
constexpr int kTrailVertices = 62;

// The program as GlobalInit leaves it, once for the whole run; the process
// ends without its shut-down.
struct Program {
  Program() {
    platform::UseManualClock(true, 1000000);
    global = StartProgram();
    if (global == nullptr) return;
    global->kernel.ShowGameWindow();
    global->kernel.frame_rate_code = 0;  // no pacing wait at the present
  }

  void Open() {
    global->kernel.PumpMessages();
    global->kernel.SetRenderState(24, 0, 0);
  }
  void End() {
    global->kernel.SetRenderState(29, 0, 0);
    global->kernel.SetRenderState(33, 0, 0);
    global->kernel.EndFrame(0);
    global->AtodeFlush(1);
  }

  CGLOBAL* global = nullptr;
};

Program& TheProgram() {
  static Program program;
  return program;
}

int32_t DrawsSince(const GraphicSystem& gs, int32_t from) {
  int32_t draws = 0;
  const CommandCue& cue = gs.cues.cue[0];
  for (int32_t i = from; i != cue.write; i = (i + 1) % kCueCommands)
    if (cue.commands[i].code == kCueDraw) ++draws;
  return draws;
}

void Filter(benchmark::State& state, uint32_t kind, int32_t expectedDraws) {
  Program& p = TheProgram();
  if (p.global == nullptr) {
    state.SkipWithError("the program did not start");
    return;
  }
  GraphicSystem& gs = p.global->kernel;
  ScreenFadeLayer layer{};
  layer.InitScreenFade();
  layer.captured = 0;
  layer.kind = kind;
  layer.level = layer.targetLevel = 0.5f;
  layer.framesLeft = 6.0f;
  layer.totalFrames = 8.0f;

  // The first frame only captures; the second shows what one frame records.
  p.Open();
  layer.ScreenBlur();
  p.End();
  p.Open();
  const int32_t mark = gs.cues.cue[0].write;
  layer.ScreenBlur();
  if (DrawsSince(gs, mark) != expectedDraws) state.SkipWithError("the filter did not draw");

  int n = 0;
  for (auto _ : state) {
    layer.ScreenBlur();
    if (++n % kFiltersPerFrame == 0) {
      state.PauseTiming();
      p.End();
      p.Open();
      state.ResumeTiming();
    }
  }
  p.End();
  if (gs.cues.cue[0].refused != 0) state.SkipWithError("the cue refused commands");
  layer.TexRelease();
  p.global->AtodeFlush(1);
  state.SetItemsProcessed(state.iterations());
}

void BM_FlashFrameRecorded(benchmark::State& state) { Filter(state, 6, 3); }
BENCHMARK(BM_FlashFrameRecorded);

void BM_EdgeTrailFrameRecorded(benchmark::State& state) { Filter(state, 3, 1); }
BENCHMARK(BM_EdgeTrailFrameRecorded);

// The references: the vertices written one by one into an array at hand.
void WriteVertices(benchmark::State& state, int count) {
  std::vector<SpriteVertex> out(static_cast<size_t>(count));
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      SpriteVertex& v = out[static_cast<size_t>(i)];
      const auto x = static_cast<float>((i & 1) * 64 + (i >> 6) * 64);
      const auto y = static_cast<float>(((i >> 1) & 31) * 9);
      v.u = x * 0.5f;
      v.v = y * 0.5f;
      v.r = v.g = v.b = 255;
      v.a = static_cast<uint8_t>(i);
      v.x = x;
      v.y = y;
      v.depth = 0xFFFF;
      v.reserved = 0;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_WaveVerticesWritten(benchmark::State& state) { WriteVertices(state, kWaveVertices); }
BENCHMARK(BM_WaveVerticesWritten);

void BM_TrailVerticesWritten(benchmark::State& state) { WriteVertices(state, kTrailVertices); }
BENCHMARK(BM_TrailVerticesWritten);

}  // namespace

BENCHMARK_MAIN();
