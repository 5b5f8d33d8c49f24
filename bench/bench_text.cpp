// Text into glyph codes: UTF-8 through the dictionary's staged scan against
// Shift-JIS by arithmetic, on the same 64 KiB of game-like text (kana, kanji
// of the first level, ASCII and half-width katakana). Both report characters
// per second; the UTF-8 run also its speed as a share of the Shift-JIS one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "core/file/file_system.h"
#include "core/memory/mem_alloc.h"
#include "render/text_encoding.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_code_writer.h"

namespace {

constexpr size_t kTextBytes = 65536;

struct Sample {
  Sample() {
    CoreSystemInit();
    FileSystemInit();
    const std::vector<CodePair>& pairs = Cp932DoubleBytePairs();
    dir.Write(kUtf8ToSjisTablePath, WriteUtf8SjisDict(pairs));
    LoadUtf8ToSjisTable((dir / kUtf8ToSjisTablePath).c_str());

    // Characters in the shares a message of the game has.
    std::vector<const CodePair*> kana, kanji;
    for (const CodePair& p : pairs) {
      const unsigned code = static_cast<uint8_t>(p.sjis[0]) << 8 | static_cast<uint8_t>(p.sjis[1]);
      if (code >= 0x829F && code <= 0x8396) kana.push_back(&p);
      if (code >= 0x889F && code <= 0x9872) kanji.push_back(&p);
    }
    std::mt19937 random(35);
    while (sjis.size() < kTextBytes) {
      const unsigned pick = random() % 10;
      if (pick < 5) {
        const CodePair& p = *kana[random() % kana.size()];
        sjis += p.sjis;
        utf8 += p.utf8;
      } else if (pick < 8) {
        const CodePair& p = *kanji[random() % kanji.size()];
        sjis += p.sjis;
        utf8 += p.utf8;
      } else if (pick < 9) {
        const char c = static_cast<char>(' ' + random() % 95);
        sjis += c;
        utf8 += c;
      } else {
        const auto c = static_cast<uint8_t>(0xA1 + random() % 63);  // half-width katakana, U+FF61..
        sjis += static_cast<char>(c);
        utf8 += {'\xEF', static_cast<char>(c < 0xC0 ? 0xBD : 0xBE), static_cast<char>(c < 0xC0 ? c : c - 0x40)};
      }
      ++characters;
    }
    codes.resize(sjis.size() + 1);
  }

  TempDir dir;
  std::string sjis;
  std::string utf8;
  size_t characters = 0;
  std::vector<uint16_t> codes;
};

Sample& Get() {
  static Sample sample;
  return sample;
}

using Clock = std::chrono::steady_clock;

int32_t Convert(Sample& s, bool from_utf8) {
  const auto size = static_cast<int32_t>(s.codes.size());
  return from_utf8 ? Utf8ToGlyphCodes(s.codes.data(), s.utf8.c_str(), size, nullptr)
                   : SjisToGlyphCodes(s.codes.data(), s.sjis.c_str(), size, nullptr);
}

// Seconds of one conversion: the best of a few rounds.
double BestSeconds(Sample& s, bool from_utf8) {
  double best = 1e9;
  for (int round = 0; round < 5; ++round) {
    const auto start = Clock::now();
    for (int i = 0; i < 20; ++i) {
      benchmark::DoNotOptimize(Convert(s, from_utf8));
      benchmark::ClobberMemory();
    }
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count() / 20);
  }
  return best;
}

void Run(benchmark::State& state, bool from_utf8) {
  Sample& s = Get();
  std::vector<uint16_t> expected(s.codes.size());
  SjisToGlyphCodes(expected.data(), s.sjis.c_str(), static_cast<int32_t>(expected.size()), nullptr);
  const auto start = Clock::now();
  for (auto _ : state) {
    if (static_cast<size_t>(Convert(s, from_utf8)) != s.characters) state.SkipWithError("not every character converted");
    benchmark::ClobberMemory();
  }
  const double seconds =
      std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(state.iterations());
  if (s.codes != expected) state.SkipWithError("the codes differ from the Shift-JIS ones");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * s.characters));
  state.counters["Mchar/s"] = static_cast<double>(s.characters) / seconds / 1e6;
  if (from_utf8) state.counters["vs_sjis"] = BestSeconds(s, false) / seconds;
}

void BM_SjisToGlyphCodes(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_SjisToGlyphCodes);

void BM_Utf8ToGlyphCodes(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_Utf8ToGlyphCodes);

}  // namespace

BENCHMARK_MAIN();
