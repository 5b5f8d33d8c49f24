// The HDR pass's per-frame luminance measurement over a 128 x 128 map read
// back from the GPU: the centre weights, the clamp and the range. Reference
// in the same run: a plain loop summing the same pixels' luminance without
// weights, range or clamp.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "render/post_filter.h"

namespace {

constexpr int32_t kSide = 128;

const std::vector<uint8_t>& Map() {
  static const std::vector<uint8_t> map = [] {
    std::vector<uint8_t> bytes(kSide * kSide * 4);
    std::mt19937 rng(3);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
    return bytes;
  }();
  return map;
}

void BM_MeasureLuminance(benchmark::State& state) {
  const std::vector<uint8_t>& map = Map();
  for (auto _ : state) {
    const LumMeasure m = MeasureLuminance(map.data(), kSide, kSide, kSide * 4);
    benchmark::DoNotOptimize(m);
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_MeasureLuminance);

void BM_PlainLuminanceSum(benchmark::State& state) {
  const std::vector<uint8_t>& map = Map();
  for (auto _ : state) {
    float sum = 0.0f;
    for (int32_t i = 0; i < kSide * kSide; ++i) {
      const uint8_t* p = &map[static_cast<size_t>(i) * 4];
      sum += kLumRed * p[2] + kLumGreen * p[1] + kLumBlue * p[0];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_PlainLuminanceSum);

}  // namespace

BENCHMARK_MAIN();
