// Command-cue recording and execution on the headless device against a
// plain copy of the bytes a frame records, a HUD-like 2D frame against a
// copy of its device vertices, render states through their
// cache against recording every call, and the buffer key map against the
// standard unordered map.
#include <benchmark/benchmark.h>

#include <climits>
#include <cstring>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

#include "bench/graphics_bench.h"
#include "graphics/cue/buffer_key_map.h"
#include "graphics/device/graphic_system.h"
#include "graphics/texture/tex_mgr.h"

namespace {

constexpr int kDraws = 20000;
constexpr int kDrawsPerBind = 4;
// Vertex constants come from per-frame buffers, which hold three frames.
constexpr int kDrawsPerConstants = 2;
constexpr uint32_t kConstantWords = 16;

// One frame as the frame step drives it: open cue 0, record the draws,
// close it (which runs it) and end the frame. Returns the bytes recorded.
size_t DrawFrame(GraphicSystem& gs, CTexMgr& tex, const float* constants) {
  gs.PumpMessages();
  gs.SetRenderState(24, 0, 0);
  const int32_t start = gs.cues.cue[0].write;
  size_t payload = 0;
  for (int i = 0; i < kDraws; ++i) {
    if (i % kDrawsPerBind == 0) {
      auto* bind = static_cast<CueTextureBind*>(gs.CueCommand(kCueTextureBind, sizeof(CueTextureBind)));
      *bind = CueTextureBind{tex.records_[gs.white_texture].view, 1, 0, -1, 0, 6, 0};
      payload += sizeof(CueTextureBind);
    }
    if (i % kDrawsPerConstants == 0) {
      gs.SetStageConstants(5, 0, constants, kConstantWords);
      payload += sizeof(CueConstants) + kConstantWords * 4;
    }
    auto* draw = static_cast<CueDraw*>(gs.CueCommand(kCueDraw, sizeof(CueDraw)));
    *draw = CueDraw{6, 0, 0, 24, gs.index_buffer, gs.quad_buffer};
    payload += sizeof(CueDraw);
  }
  const size_t commands = static_cast<size_t>((gs.cues.cue[0].write - start + kCueCommands) % kCueCommands);
  gs.SetRenderState(29, 0, 0);
  gs.SetRenderState(33, 0, 0);
  gs.EndFrame(0);
  return commands * sizeof(CueCommand) + payload;
}

void BM_FrameRecordedAndExecuted(benchmark::State& state) {
  Graphics graphics;
  if (!graphics.started()) {
    state.SkipWithError("the graphics system did not start");
    return;
  }
  float constants[kConstantWords] = {1.0f};
  size_t bytes = 0;
  for (auto _ : state) bytes = DrawFrame(graphics.gs(), graphics.tex(), constants);
  if (graphics.gs().cues.cue[0].refused != 0) state.SkipWithError("the cue refused commands");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["draws"] = kDraws;
}
BENCHMARK(BM_FrameRecordedAndExecuted)->Unit(benchmark::kMillisecond);

// The references: plain copies of as many bytes.
void CopyBytes(benchmark::State& state, size_t bytes) {
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// As many bytes as such a frame records.
void BM_FrameBytesCopied(benchmark::State& state) {
  CopyBytes(state, size_t{kDraws} * (sizeof(CueCommand) + sizeof(CueDraw)) +
                       size_t{kDraws / kDrawsPerConstants} *
                           (sizeof(CueCommand) + sizeof(CueConstants) + kConstantWords * 4) +
                       size_t{kDraws / kDrawsPerBind} * (sizeof(CueCommand) + sizeof(CueTextureBind)));
}
BENCHMARK(BM_FrameBytesCopied)->Unit(benchmark::kMillisecond);

// A draw loop that sets the same states before each of its draws, as
// draw code does; through the cache only changes are recorded.
constexpr int kStateDraws = 10000;
constexpr int kDrawsPerClose = 2000;  // a cue holds 48,000 commands
constexpr int32_t kLoopStates[][3] = {{0, 0, 0}, {1, 1, 0}, {3, 1, 0}, {5, 1, 0},
                                      {6, 0, 0}, {7, 1, 0}, {8, 5, 0}, {9, 1, 0}};

void StateLoop(GraphicSystem& gs, bool every_call) {
  gs.PumpMessages();
  gs.SetRenderState(24, 0, 0);
  for (int i = 0; i < kStateDraws; ++i) {
    for (const auto& s : kLoopStates) {
      // A cache that never matches: every call is recorded.
      if (every_call) gs.render_states.value1[s[0]] = INT32_MIN;
      gs.SetRenderState(s[0], s[1], s[2]);
    }
    auto* draw = static_cast<CueDraw*>(gs.CueCommand(kCueDraw, sizeof(CueDraw)));
    *draw = CueDraw{6, 0, 0, 24, gs.index_buffer, gs.quad_buffer};
    if ((i + 1) % kDrawsPerClose == 0) gs.CloseCue(0);
  }
  gs.SetRenderState(29, 0, 0);
  gs.SetRenderState(33, 0, 0);
  gs.EndFrame(0);
}

void BM_StatesThroughTheCache(benchmark::State& state) {
  Graphics graphics;
  for (auto _ : state) StateLoop(graphics.gs(), false);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kStateDraws));
}
BENCHMARK(BM_StatesThroughTheCache)->Unit(benchmark::kMillisecond);

void BM_StatesRecordedEveryCall(benchmark::State& state) {
  Graphics graphics;
  for (auto _ : state) StateLoop(graphics.gs(), true);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kStateDraws));
}
BENCHMARK(BM_StatesRecordedEveryCall)->Unit(benchmark::kMillisecond);

// A HUD-like 2D frame: sprites from one texture sheet and filled
// rectangles, recorded through the texture manager and run on the headless
// device, against copying the device vertices such a frame makes.
constexpr int kHudSprites = 2000;
constexpr int kHudFills = 500;
constexpr size_t kHudVertexBytes = size_t{kHudSprites} * 6 * 24 + size_t{kHudFills} * 4 * 16;

void HudFrame(GraphicSystem& gs, CTexMgr& tex, TexSlot sheet) {
  gs.PumpMessages();
  gs.SetRenderState(24, 0, 0);
  for (int i = 0; i < kHudSprites; ++i) {
    const float x = float(i % 40) * 12.0f, y = float(i / 40) * 5.0f;
    const float u = float(i % 16) / 16.0f;
    tex.DrawSprite(sheet, x, y, x + 12.0f, y + 12.0f, u, 0.0f, u + 0.0625f, 0.0625f, 0.5f, 0.8f, 0.0f, 0xFFFFFF);
  }
  for (int i = 0; i < kHudFills; ++i) {
    const float x = float(i % 20) * 24.0f, y = float(i / 20) * 10.0f;
    tex.FillRectF(x, y, x + 20.0f, y + 8.0f, 0x203040, 0.25f, 0.5f, 0.0f);
  }
  gs.SetRenderState(29, 0, 0);
  gs.SetRenderState(33, 0, 0);
  gs.EndFrame(0);
}

void BM_HudFrameRecordedAndExecuted(benchmark::State& state) {
  Graphics graphics;
  const TexSlot sheet = graphics.started() ? graphics.tex().Create("hudsheet", 256, 256, nullptr, nullptr, 10, 0) : -1;
  if (sheet < 0) {
    state.SkipWithError("the graphics system did not start");
    return;
  }
  for (auto _ : state) HudFrame(graphics.gs(), graphics.tex(), sheet);
  if (graphics.gs().cues.cue[0].refused != 0) state.SkipWithError("the cue refused commands");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kHudVertexBytes));
  state.counters["draws"] = kHudSprites + kHudFills;
}
BENCHMARK(BM_HudFrameRecordedAndExecuted)->Unit(benchmark::kMillisecond);

void BM_HudVertexBytesCopied(benchmark::State& state) { CopyBytes(state, kHudVertexBytes); }
BENCHMARK(BM_HudVertexBytesCopied)->Unit(benchmark::kMillisecond);

// Buffer keys as the per-frame buffers make them: a few hundred sizes with
// their kinds, looked up far more often than added.
const std::vector<uint32_t>& Keys() {
  static const std::vector<uint32_t> keys = [] {
    std::mt19937 rng(7);
    std::vector<uint32_t> distinct;
    for (int i = 0; i < 400; ++i) distinct.push_back(((16 + rng() % 4096 * 16) * 100u + rng() % 3) * 10000u);
    std::vector<uint32_t> out;
    for (int i = 0; i < 100000; ++i) out.push_back(distinct[rng() % distinct.size()]);
    return out;
  }();
  return keys;
}

void BM_BufferKeyMap(benchmark::State& state) {
  for (auto _ : state) {
    BufferKeyMap map{};
    map.longest_probe = -1;
    uint32_t sum = 0;
    for (uint32_t key : Keys()) {
      uint32_t slot = map.Find(key);
      if (slot >= map.capacity) {
        const uint32_t value[2] = {key, 0};
        slot = map.Insert(key, value).slot;
      }
      sum += map.entries[slot].value[0];
    }
    benchmark::DoNotOptimize(sum);
    map.Free();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * Keys().size()));
}
BENCHMARK(BM_BufferKeyMap);

void BM_StdUnorderedMap(benchmark::State& state) {
  for (auto _ : state) {
    std::unordered_map<uint32_t, std::pair<uint32_t, uint32_t>> map;
    uint32_t sum = 0;
    for (uint32_t key : Keys()) {
      auto it = map.find(key);
      if (it == map.end()) it = map.emplace(key, std::make_pair(key, 0u)).first;
      sum += it->second.first;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * Keys().size()));
}
BENCHMARK(BM_StdUnorderedMap);

}  // namespace

BENCHMARK_MAIN();
