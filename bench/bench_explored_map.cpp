// The explored-area image at n = 512 on the world map and on a field map,
// beside the plain build of the same image (one bit read per pixel, no row
// copies or runs) and a memset of the image's 262,144 bytes, in one run.
// The window is the big-map view's (a = 120, b = 130); the explored area is
// what a walk across each map leaves, discs of radius 4 along the way.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "game/maps/explored_map_image.h"
#include "tests/support/explored_image_reference.h"

namespace {

constexpr ExploreRegion kWorld{0, 368, 208, true};
constexpr ExploreRegion kField{76544 + 1024 * 12, 160, 128, false};

// A walk of 3000 steps over the grid, turning now and then.
void Walk(uint8_t* bits, const ExploreRegion& grid, std::mt19937& rng) {
  int32_t x = grid.width / 2, y = grid.height / 2, dx = 1, dy = 0;
  for (int32_t step = 0; step < 3000; ++step) {
    if (rng() % 16 == 0) {
      dx = static_cast<int32_t>(rng() % 3) - 1;
      dy = static_cast<int32_t>(rng() % 3) - 1;
    }
    x = std::clamp(x + dx, 0, grid.width - 1);
    y = std::clamp(y + dy, 0, grid.height - 1);
    PaintExploredDisc(bits, grid, x, y, 4);
  }
}

struct Setup {
  Setup() : bits(kExploredMapBytes), image(size_t{512} * 512) {
    std::mt19937 rng(108);
    Walk(bits.data(), kWorld, rng);
    Walk(bits.data(), kField, rng);
  }
  std::vector<uint8_t> bits;
  std::vector<uint8_t> image;
};

constexpr ExploredImageRequest kWorldView{512, 100, -80, 120, 130, 0, 0, 0, 0};
constexpr ExploredImageRequest kFieldView{512, 300, 350, 120, 130, 0, 0, -200, -100};

using Builder = void (*)(uint8_t*, const uint8_t*, const ExploreRegion*, const ExploredImageRequest&);

template <Builder Build, const ExploreRegion* Grid, const ExploredImageRequest* View>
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
