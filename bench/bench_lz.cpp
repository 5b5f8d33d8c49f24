// LZ unpacking on multi-megabyte streams from the test compressor, against two
// references in the same run: LZ4's safe decoder on the same bytes packed
// with LZ4, and memcpy of the same output. Kinds of data:
//   text     words from a small vocabulary with numbers: match-heavy
//   prose    words from a large vocabulary, most of them rare: literal-heavy
//   records  68-byte monster records with drifting positions and names
//   binary   48-byte records with zero runs
//   noise    random bytes: all literals
// Each benchmark reports output megabytes per second and its ratio to each
// reference (above 1: faster than the reference).
#include <benchmark/benchmark.h>
#include <lz4.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/file/lz_unpack.h"
#include "tests/support/lz_writer.h"

namespace {

constexpr size_t kSize = 4000000;  // a stream holds at most 4,120,832 bytes

std::vector<uint8_t> MakeProse(size_t size, uint32_t seed) {
  static const char* const kOnsets[] = {"b", "c", "d", "f", "g", "h", "k", "l", "m", "n", "p",  "r",
                                        "s", "t", "v", "w", "br", "ch", "st", "th", "gr", "pl", "qu", "sh"};
  static const char* const kVowels[] = {"a", "e", "i", "o", "u", "ai", "ea", "ou", "y", "io"};
  std::mt19937 rng(seed);
  std::vector<std::string> words;
  for (int i = 0; i < 6000; ++i) {
    std::string w;
    for (uint32_t s = 0, n = 1 + rng() % 4; s < n; ++s) {
      w += kOnsets[rng() % 24];
      w += kVowels[rng() % 10];
    }
    if (rng() % 3 == 0) w += "nrstl"[rng() % 5];
    words.push_back(w);
  }
  std::string text;
  bool capital = true;
  while (text.size() < size) {
    const uint32_t r = rng();
    // Few common words, many rare ones: the cube of a uniform pick.
    const double u = (r & 0xFFFF) / 65536.0;
    std::string w = words[static_cast<size_t>(u * u * u * static_cast<double>(words.size()))];
    if (capital) w[0] = static_cast<char>(w[0] - 32);
    capital = false;
    text += w;
    switch ((r >> 16) % 20) {
      case 0: text += ".\n", capital = true; break;
      case 1: text += ". ", capital = true; break;
      case 2: text += ", "; break;
      case 3: text += ' ' + std::to_string(rng() % 10000) + ' '; break;
      default: text += ' '; break;
    }
  }
  return std::vector<uint8_t>(text.begin(), text.begin() + static_cast<long>(size));
}

std::vector<uint8_t> MakeRecords(size_t size, uint32_t seed) {
  static const char* const kNames[] = {"slime", "bat", "wolf", "golem", "wisp", "knight", "crab", "harpy"};
  std::mt19937 rng(seed);
  std::vector<uint8_t> out;
  out.reserve(size + 68);
  float x = 0, y = 0;
  uint32_t id = 5000;
  while (out.size() < size) {
    uint8_t rec[68] = {};
    id += 1 + rng() % 2;
    x += static_cast<float>(rng() % 64) * 0.25f;
    y += static_cast<float>(rng() % 64) * 0.25f - 8.0f;
    const float z = static_cast<float>(rng() % 3);
    const float angle = static_cast<float>(rng() % 8) * 0.785398f;
    const uint32_t kind = rng() % 8;
    const uint16_t level = static_cast<uint16_t>(1 + rng() % 40);
    const uint32_t hp = 100 * (1 + kind) + level * 10u;
    std::memcpy(rec, &id, 4);
    std::memcpy(rec + 4, &x, 4);
    std::memcpy(rec + 8, &y, 4);
    std::memcpy(rec + 12, &z, 4);
    std::memcpy(rec + 16, &angle, 4);
    std::memcpy(rec + 20, &kind, 4);
    std::memcpy(rec + 24, &level, 2);
    rec[26] = static_cast<uint8_t>(rng() % 4);
    rec[27] = static_cast<uint8_t>(rng() % 2 == 0 ? rng() : 0);
    std::memcpy(rec + 28, &hp, 4);
    std::memcpy(rec + 32, kNames[kind], std::strlen(kNames[kind]));
    const uint32_t drop = rng() % 2 == 0 ? rng() % 5000 : 0;
    std::memcpy(rec + 48, &drop, 4);
    const uint32_t flags = 0x100u << (rng() % 4);
    std::memcpy(rec + 52, &flags, 4);
    out.insert(out.end(), rec, rec + 68);
  }
  out.resize(size);
  return out;
}

const char* const kNames[] = {"text", "prose", "records", "binary", "noise"};
constexpr int kKinds = 5;

struct Sample {
  std::vector<uint8_t> data;
  std::vector<uint8_t> stream;  // the engine's format
  std::vector<char> lz4;        // LZ4's block format
};

Sample MakeSample(int kind) {
  Sample s;
  switch (kind) {
    case 0: s.data = MakeTextLike(kSize, 1); break;
    case 1: s.data = MakeProse(kSize, 2); break;
    case 2: s.data = MakeRecords(kSize, 3); break;
    case 3: s.data = MakeBinaryLike(kSize, 4); break;
    default: s.data = MakeNoise(kSize, 5); break;
  }
  s.stream = LzPack(s.data);
  s.lz4.resize(static_cast<size_t>(LZ4_compressBound(static_cast<int>(kSize))));
  const int n = LZ4_compress_default(reinterpret_cast<const char*>(s.data.data()), s.lz4.data(),
                                     static_cast<int>(s.data.size()), static_cast<int>(s.lz4.size()));
  s.lz4.resize(static_cast<size_t>(n));
  return s;
}

const Sample& Get(int kind) {
  static std::vector<Sample> samples = [] {
    std::vector<Sample> all;
    for (int k = 0; k < kKinds; ++k) all.push_back(MakeSample(k));
    return all;
  }();
  return samples[static_cast<size_t>(kind)];
}

using Clock = std::chrono::steady_clock;

// Seconds for one call: the best mean of a few rounds, so that a stray
// interruption does not count against either side.
template <typename Fn>
double BestSeconds(Fn&& fn) {
  double best = 1e9;
  for (int round = 0; round < 7; ++round) {
    const auto start = Clock::now();
    for (int i = 0; i < 10; ++i) {
      fn();
      benchmark::ClobberMemory();
    }
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count() / 10);
  }
  return best;
}

void BM_LzUnpack(benchmark::State& state) {
  const Sample& s = Get(static_cast<int>(state.range(0)));
  std::vector<uint8_t> dest(s.data.size());
  LzContext ctx{};
  const auto unpack = [&] {
    const uint32_t n = LzUnpack(&ctx, s.stream.data(), dest.data(), static_cast<uint32_t>(s.stream.size()),
                                static_cast<uint32_t>(dest.size()));
    benchmark::DoNotOptimize(n);
    return n;
  };
  for (auto _ : state) {
    if (unpack() != s.data.size()) state.SkipWithError("unpack failed");
    benchmark::ClobberMemory();
  }
  if (dest != s.data) state.SkipWithError("unpacked bytes differ");
  const double ours = BestSeconds(unpack);

  std::vector<char> lz4_dest(s.data.size());
  const double lz4 = BestSeconds([&] {
    benchmark::DoNotOptimize(LZ4_decompress_safe(s.lz4.data(), lz4_dest.data(), static_cast<int>(s.lz4.size()),
                                                 static_cast<int>(lz4_dest.size())));
  });
  if (std::memcmp(lz4_dest.data(), s.data.data(), s.data.size()) != 0) state.SkipWithError("LZ4 bytes differ");
  const double copy = BestSeconds([&] { std::memcpy(dest.data(), s.data.data(), s.data.size()); });

  const double bytes = static_cast<double>(s.data.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.data.size()));
  state.counters["MB/s"] = bytes / ours / 1e6;
  state.counters["lz4_MB/s"] = bytes / lz4 / 1e6;
  state.counters["vs_lz4"] = lz4 / ours;
  state.counters["vs_memcpy"] = copy / ours;
  state.SetLabel(std::string(kNames[state.range(0)]) + ", packed to " +
                 std::to_string(100 * s.stream.size() / s.data.size()) + "% (LZ4 " +
                 std::to_string(100 * s.lz4.size() / s.data.size()) + "%)");
}
BENCHMARK(BM_LzUnpack)->DenseRange(0, kKinds - 1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
