// The explored-area image at n = 512 on the world map and on a field map,
// beside the plain build of the same image (one bit read per pixel, no row
// copies or runs) and a memset of the image's 262,144 bytes, in one run.
// The window is the big-map view's (a = 120, b = 130), about a third
// explored.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "shell/explored_map_image.h"
#include "tests/support/explored_image_reference.h"

namespace {

struct Setup {
  Setup() : bits(kExploredMapBytes), image(size_t{512} * 512) {
    std::mt19937 rng(108);
    for (uint8_t& b : bits) b = static_cast<uint8_t>(rng() & rng());
  }
  std::vector<uint8_t> bits;
  std::vector<uint8_t> image;
};

constexpr ExploreGrid kWorld{0, 368, 208, true};
constexpr ExploreGrid kField{76544 + 1024 * 12, 160, 128, false};
constexpr ExploredImageRequest kWorldView{512, 100, -80, 120, 130, 0, 0, 0, 0};
constexpr ExploredImageRequest kFieldView{512, 300, 350, 120, 130, 0, 0, -200, -100};

using Builder = void (*)(uint8_t*, const uint8_t*, const ExploreGrid*, const ExploredImageRequest&);

template <Builder Build, const ExploreGrid* Grid, const ExploredImageRequest* View>
void BM_Build(benchmark::State& state) {
  Setup s;
  for (auto _ : state) {
    Build(s.image.data(), s.bits.data(), Grid, *View);
    benchmark::DoNotOptimize(s.image.data());
  }
}
BENCHMARK(BM_Build<BuildExploredMapImage, &kWorld, &kWorldView>)->Name("BuildWorldMap");
BENCHMARK(BM_Build<BuildExploredMapImagePlain, &kWorld, &kWorldView>)->Name("BuildWorldMapPlain");
BENCHMARK(BM_Build<BuildExploredMapImage, &kField, &kFieldView>)->Name("BuildFieldMap");
BENCHMARK(BM_Build<BuildExploredMapImagePlain, &kField, &kFieldView>)->Name("BuildFieldMapPlain");

void BM_MemsetImage(benchmark::State& state) {
  Setup s;
  for (auto _ : state) {
    std::memset(s.image.data(), 0, s.image.size());
    benchmark::DoNotOptimize(s.image.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemsetImage);

}  // namespace

BENCHMARK_MAIN();
