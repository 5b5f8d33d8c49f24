// Texture reading against plain copies of the same output, and the texture
// manager's name look-up against a standard hash map:
// - CcpiDecode of a 512 x 512 version-7 image beside memcpy of its 256 KiB
//   of indices;
// - ReadItp of 512 x 512 images (palettized swizzled packed; 32-bit linear),
//   device texture included, beside memcpy of the two decoded planes;
// - CTexMgr::FindByName over 576 names beside std::unordered_map.
// Each reports its speed as a share of the reference's in this run
// ("vs_memcpy", "vs_map": above 1 is faster than the reference).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/best_seconds.h"
#include "core/file/file_cache.h"
#include "core/file/file_system.h"
#include "core/file/safe_file.h"
#include "core/memory/mem_alloc.h"
#include "graphics/device/graphic_system.h"
#include "graphics/texture/ccpi.h"
#include "graphics/texture/tex_mgr.h"
#include "platform/gpu/gpu.h"
#include "tests/support/fake_graphics_host.h"
#include "tests/support/lz_writer.h"
#include "tests/support/texture_writer.h"

namespace {

constexpr int kSide = 512;

double MemcpySeconds(size_t bytes) {
  static std::vector<uint8_t> from(8u << 20, 1), to(8u << 20);
  return BestSeconds(
      [&] {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
      },
      50);
}

// The engine with a texture manager on the headless gpu.
struct World {
  World() {
    CoreSystemInit();
    FileSystemInit();
    host.paths.Init();
    host.paths.SetTexDir(".");
    SetGraphicsHost(&host);
    const platform::gpu::FeatureLevel level = platform::gpu::FeatureLevel::Level11_0;
    platform::gpu::CreateDevice(&level, 1, &gs->device, nullptr, &gs->context);
    tex->Init(gs);
    gs->frame_counter = 10;
  }

  FakeGraphicsHost host;
  GraphicSystem* gs = new GraphicSystem();
  CTexMgr* tex = new CTexMgr();
};

World& GetWorld() {
  static World world;
  return world;
}

// A picture of runs of 24 colours, as drawn art has.
std::vector<uint8_t> Picture() { return MakeIndexImage(kSide, kSide, 7, 24); }

std::vector<Rgba> Colours() {
  std::vector<Rgba> palette;
  for (int i = 0; i < 24; ++i) palette.push_back(Rgba{uint8_t(i * 9), uint8_t(i * 5), uint8_t(i), 255});
  return palette;
}

std::vector<uint8_t> CcpiSample() { return WriteCcpi(EncodeCcpi(Picture(), kSide, kSide, 4, 4, 7, Colours())); }

void BM_CcpiDecode(benchmark::State& state) {
  static const std::vector<uint8_t> image = CcpiSample();
  std::vector<uint8_t> palette(1024), indices(size_t(kSide) * kSide);
  auto decode = [&] {
    if (!CcpiDecode(palette.data(), indices.data(), image.data(), image.size())) state.SkipWithError("refused");
    benchmark::ClobberMemory();
  };
  for (auto _ : state) decode();
  if (indices != Picture()) state.SkipWithError("decoded indices differ");
  const double seconds = BestSeconds(decode, 20);
  state.counters["vs_memcpy"] = MemcpySeconds(indices.size()) / seconds;
  state.SetLabel(std::to_string(image.size()) + " bytes in");
}
BENCHMARK(BM_CcpiDecode);

std::vector<uint8_t> ItpSample(int which) {
  ItpSpec spec;
  spec.width = spec.height = kSide;
  if (which == 0) {
    spec.word = ItpWord(kItpKindPalette, true, 1);
    spec.palette = Colours();
    spec.indices = Picture();
  } else {
    spec.word = ItpWord(kItpKind32, false, 0);
    spec.pixels = MakeBinaryLike(size_t(kSide) * kSide * 4, 3);
  }
  return WriteItp(spec);
}

void BM_ReadItp(benchmark::State& state) {
  World& world = GetWorld();
  const std::vector<uint8_t> file = ItpSample(static_cast<int>(state.range(0)));
  // The image is lent to the file cache and read in place, as a finished read request is.
  FileCache::Register("bench.itp", static_cast<uint32_t>(file.size()), file.data(), kFileCacheLendSlot);
  auto read = [&] {
    CSafeFile f;
    f.Open("bench.itp", "rb");
    int32_t consumed = 0;
    const TexSlot slot = world.tex->LoadEx("bench", 0, &f, &consumed, 0, 0);
    if (slot < 0) state.SkipWithError("refused");
    world.tex->Release(slot, 1);
  };
  for (auto _ : state) read();
  const double seconds = BestSeconds(read, 5);
  FileCache::ClearSlot(kFileCacheLendSlot);
  state.counters["vs_memcpy"] = MemcpySeconds(size_t(kSide) * kSide * 3 * 2) / seconds;
  state.SetLabel(state.range(0) == 0 ? "palettized, swizzled, packed" : "32-bit, linear");
}
BENCHMARK(BM_ReadItp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (int i = 0; i < kTexSlots; ++i) names.push_back("tx" + std::to_string(i * 37 % 1000) + "_" + char('a' + i % 26));
  return names;
}

void BM_FindByName(benchmark::State& state) {
  World& world = GetWorld();
  const std::vector<std::string> names = Names();
  for (int i = 0; i < kTexSlots; ++i) world.tex->SetName(i, names[i].c_str());
  // Names in the mixed case callers give, and one that is not there.
  std::vector<std::string> asked;
  for (int i = 0; i < 64; ++i) {
    std::string n = names[(i * 97) % kTexSlots];
    if (i % 2) std::transform(n.begin(), n.end(), n.begin(), ::toupper);
    asked.push_back(n);
  }
  asked.push_back("absent");
  auto find = [&] {
    for (const std::string& n : asked) benchmark::DoNotOptimize(world.tex->FindByName(n.c_str()));
  };
  std::unordered_map<std::string, int> map;
  for (int i = 0; i < kTexSlots; ++i) map.emplace(names[i], i);
  auto lookup = [&] {
    for (const std::string& n : asked) {
      std::string key = n;
      std::transform(key.begin(), key.end(), key.begin(), ::tolower);
      auto it = map.find(key);
      benchmark::DoNotOptimize(it == map.end() ? -1 : it->second);
    }
  };
  for (auto _ : state) find();
  state.counters["vs_map"] = BestSeconds(lookup, 2000) / BestSeconds(find, 2000);
  for (int i = 0; i < kTexSlots; ++i) world.tex->SetName(i, "");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * asked.size()));
}
BENCHMARK(BM_FindByName);

void BM_UnorderedMapFind(benchmark::State& state) {
  const std::vector<std::string> names = Names();
  std::unordered_map<std::string, int> map;
  for (int i = 0; i < kTexSlots; ++i) map.emplace(names[i], i);
  for (auto _ : state) {
    for (int i = 0; i < 64; ++i) {
      std::string key = names[(i * 97) % kTexSlots];
      std::transform(key.begin(), key.end(), key.begin(), ::tolower);
      benchmark::DoNotOptimize(map.find(key));
    }
    benchmark::DoNotOptimize(map.find("absent"));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 65));
}
BENCHMARK(BM_UnorderedMapFind);

}  // namespace

BENCHMARK_MAIN();
