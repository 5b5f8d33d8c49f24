// Text into glyph codes: UTF-8 through the dictionary's staged scan against
// Shift-JIS by arithmetic, on the same 64 KiB of game-like text (kana, kanji
// of the first level, ASCII and half-width katakana). Both report characters
// per second; the UTF-8 run also its speed as a share of the Shift-JIS one.
//
// The glyph-cache font on the headless gpu: a page of 400 glyphs (kana and
// ASCII), 16 lines of 25, one run each, drawn from the cache against the
// same page rasterised every time (a cache one cell short, which
// least-recently-used replacement makes miss on every line). The cached page
// reports its speed as a share of the rasterising one ("vs_raster").
//
// Tagged text on cache hits: a line of 100 characters with colour tags and an
// input icon, drawn without shadow, beside Font2DrawSjis of the same line
// without its tags. The tagged line reports its speed as a share of the
// plain one ("vs_plain").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "core/file/file_system.h"
#include "core/memory/mem_alloc.h"
#include "graphics/device/graphic_system.h"
#include "graphics/texture/tex_mgr.h"
#include "platform/gpu/gpu.h"
#include "render/font2.h"
#include "render/text_encoding.h"
#include "render/text_renderer.h"
#include "tests/support/fake_graphics_host.h"
#include "tests/support/font_writer.h"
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

constexpr int kLines = 16;
constexpr int kLineGlyphs = 25;

// A texture manager on the headless gpu and two fonts over the sample font:
// one caches every line, the other has one cell fewer than the lines.
struct FontWorld {
  FontWorld() {
    Sample& sample = Get();  // the engine core and the file layer
    host.paths.Init();
    SetGraphicsHost(&host);
    const platform::gpu::FeatureLevel level = platform::gpu::FeatureLevel::Level11_0;
    platform::gpu::CreateDevice(&level, 1, &gs->device, nullptr, &gs->context);
    tex->Init(gs);
    gs->frame_counter = 10;
    sample.dir.Write("font.itf", WriteFont(SampleFont()));
    const std::string path = sample.dir / "font.itf";
    Font2Init(&cached, gs, 72, path.c_str(), nullptr, nullptr);
    Font2Init(&raster, gs, kLines - 1, path.c_str(), nullptr, nullptr);
    InitTextRenderer(&renderer, gs, -1, -1, -1, -1, &cached);
    std::mt19937 random(102);
    for (auto& line : lines) {
      for (int i = 0; i < kLineGlyphs; ++i)
        line.push_back(random() % 5 < 3 ? GlyphCodeOf(static_cast<uint16_t>(0x829F + random() % 83))
                                        : GlyphCodeOf(static_cast<uint16_t>('A' + random() % 26)));
      line.push_back(kGlyphCodeEnd);
    }
  }

  // Every line once; the sum of their advances.
  int32_t DrawLines(Font2& font) {
    int32_t advance = 0;
    for (int i = 0; i < kLines; ++i)
      advance += Font2DrawCodes(&font, 0, 20 * i, lines[i].data(), 0x00FFFFFF, 0.0f, 1.0f, 16.0f, 1.0f, 0);
    return advance;
  }

  FakeGraphicsHost host;
  GraphicSystem* gs = new GraphicSystem();
  CTexMgr* tex = new CTexMgr();
  Font2 cached{};
  Font2 raster{};
  TextRenderer renderer{};
  std::vector<uint16_t> lines[kLines];
};

FontWorld& GetFontWorld() {
  static FontWorld world;
  return world;
}

// Seconds of one round of the lines: the best of a few rounds.
double BestLineSeconds(Font2& font) {
  FontWorld& w = GetFontWorld();
  double best = 1e9;
  for (int round = 0; round < 5; ++round) {
    const auto start = Clock::now();
    for (int i = 0; i < 10; ++i) benchmark::DoNotOptimize(w.DrawLines(font));
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count() / 10);
  }
  return best;
}

void RunFont(benchmark::State& state, bool from_cache) {
  FontWorld& w = GetFontWorld();
  Font2& font = from_cache ? w.cached : w.raster;
  const int32_t expected = w.DrawLines(w.raster);
  const auto start = Clock::now();
  for (auto _ : state) {
    if (w.DrawLines(font) != expected) state.SkipWithError("the lines advance differently");
  }
  const double seconds =
      std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kLines * kLineGlyphs));
  state.counters["us/page"] = seconds * 1e6;
  if (from_cache) state.counters["vs_raster"] = BestLineSeconds(w.raster) / seconds;
}

void BM_Font2DrawCodesCached(benchmark::State& state) { RunFont(state, true); }
BENCHMARK(BM_Font2DrawCodesCached);

void BM_Font2DrawCodesRasterised(benchmark::State& state) { RunFont(state, false); }
BENCHMARK(BM_Font2DrawCodesRasterised);

// 100 characters with their tags; the same line without them.
constexpr char kTaggedLine[] =
    "Press #0P to open the #3Cmap#0C, then pick a #4Cgreen#0C marker and #2Cfollow#0C it all the way home";
constexpr char kPlainLine[] = "Press  to open the map, then pick a green marker and follow it all the way home";
static_assert(sizeof(kTaggedLine) - 1 == 100);

int32_t DrawTagged() {
  return DrawTaggedText(&GetFontWorld().renderer, 0, 0, kTaggedLine, 16, 1.0f, 1.0f, 99999, 0, 0xFFFFFF, 1);
}
int32_t DrawPlain() {
  return Font2DrawSjis(&GetFontWorld().cached, 0, 0, kPlainLine, 0x00FFFFFF, 0.0f, 1.0f, 16.0f, 1.0f, 0);
}

double BestSecondsOf(int32_t (*draw)()) {
  double best = 1e9;
  for (int round = 0; round < 5; ++round) {
    const auto start = Clock::now();
    for (int i = 0; i < 100; ++i) benchmark::DoNotOptimize(draw());
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count() / 100);
  }
  return best;
}

void RunLine(benchmark::State& state, bool tagged) {
  int32_t (*draw)() = tagged ? DrawTagged : DrawPlain;
  draw();  // every run into the cache
  const auto start = Clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(draw());
  const double seconds =
      std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["us/line"] = seconds * 1e6;
  if (tagged) state.counters["vs_plain"] = BestSecondsOf(DrawPlain) / seconds;
}

void BM_DrawTaggedTextCached(benchmark::State& state) { RunLine(state, true); }
BENCHMARK(BM_DrawTaggedTextCached);

void BM_Font2DrawSjisUntagged(benchmark::State& state) { RunLine(state, false); }
BENCHMARK(BM_Font2DrawSjisUntagged);

}  // namespace

BENCHMARK_MAIN();
