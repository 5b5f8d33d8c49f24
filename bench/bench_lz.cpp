// LZ unpacking against memcpy of the same output, on multi-megabyte streams of
// text-like and binary data. Both report bytes of output per second, so the
// figures compare directly.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "core/file/lz_unpack.h"
#include "tests/support/lz_writer.h"

namespace {

constexpr size_t kSize = 4000000;  // a stream holds at most 4,120,832 bytes

struct Sample {
  std::vector<uint8_t> data;
  std::vector<uint8_t> stream;
};

const Sample& Get(int kind) {
  static const Sample samples[3] = {
      [] {
        Sample s{MakeTextLike(kSize, 1), {}};
        s.stream = LzPack(s.data);
        return s;
      }(),
      [] {
        Sample s{MakeBinaryLike(kSize, 2), {}};
        s.stream = LzPack(s.data);
        return s;
      }(),
      [] {
        Sample s{MakeNoise(kSize, 3), {}};
        s.stream = LzPack(s.data);
        return s;
      }(),
  };
  return samples[kind];
}

const char* const kNames[] = {"text", "binary", "noise"};

using Clock = std::chrono::steady_clock;

// Seconds for one memcpy of the sample's output: the best of a few rounds.
double MemcpySeconds(const std::vector<uint8_t>& data, std::vector<uint8_t>& dest) {
  double best = 1e9;
  for (int round = 0; round < 5; ++round) {
    const auto start = Clock::now();
    for (int i = 0; i < 20; ++i) {
      std::memcpy(dest.data(), data.data(), data.size());
      benchmark::ClobberMemory();
    }
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count() / 20);
  }
  return best;
}

void BM_LzUnpack(benchmark::State& state) {
  const Sample& s = Get(static_cast<int>(state.range(0)));
  std::vector<uint8_t> dest(s.data.size());
  LzContext ctx{};
  const auto start = Clock::now();
  for (auto _ : state) {
    const uint32_t n = LzUnpack(&ctx, s.stream.data(), dest.data(), static_cast<uint32_t>(s.stream.size()),
                                static_cast<uint32_t>(dest.size()));
    if (n != s.data.size()) state.SkipWithError("unpack failed");
    benchmark::DoNotOptimize(dest.data());
    benchmark::ClobberMemory();
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(state.iterations());
  if (dest != s.data) state.SkipWithError("unpacked bytes differ");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.data.size()));
  // Output megabytes per second, and that as a share of memcpy's in this run.
  state.counters["MB/s"] = static_cast<double>(s.data.size()) / seconds / 1e6;
  state.counters["vs_memcpy"] = MemcpySeconds(s.data, dest) / seconds;
  state.SetLabel(std::string(kNames[state.range(0)]) + ", packed to " +
                 std::to_string(100 * s.stream.size() / s.data.size()) + "%");
}
BENCHMARK(BM_LzUnpack)->Arg(0)->Arg(1)->Arg(2);

void BM_Memcpy(benchmark::State& state) {
  const Sample& s = Get(static_cast<int>(state.range(0)));
  std::vector<uint8_t> dest(s.data.size());
  for (auto _ : state) {
    std::memcpy(dest.data(), s.data.data(), s.data.size());
    benchmark::DoNotOptimize(dest.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.data.size()));
  state.SetLabel(kNames[state.range(0)]);
}
BENCHMARK(BM_Memcpy)->Arg(0)->Arg(1)->Arg(2);

}  // namespace

BENCHMARK_MAIN();
