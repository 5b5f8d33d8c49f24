// One weather tick of 512 snow particles: the particles move, turn about
// the view and write their corners (PSystemBuildVertices), then their
// 3,072 vertices go into the draw buffer (PSystemFillVertices). The
// reference in the same run copies the same 3,072 vertices with memcpy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "effect/effect_pools.h"
#include "effect/weather.h"
#include "platform/crt.h"

namespace {

constexpr int kParticles = 512;
constexpr int kVertices = kParticles * kParticleVertices;

struct World {
  Vec4 centre = Vec4::Vec4XYZ(0.0f, 0.0f, 0.0f);
  Vec4 eye = Vec4::Vec4XYZ(3.0f, -10.0f, 4.0f);

  World() {
    CoreSystemInit();
    ParticlePool.Create(kParticleCapacity, "CPSystem", kPoolBack);
    crt::srand(1);
    ParticleParams p{};
    p.interval = 1.0e6f;  // the benchmark keeps its own 512
    p.size = 0.1f;
    p.stretch = 1.0f;
    p.meanVelocity[2] = -0.05f;
    p.velocitySpread[0] = p.velocitySpread[1] = 0.02f;
    p.acceleration[0] = 0.001f;
    p.turbulence[0] = p.turbulence[1] = 1.0f;
    p.rotationSpread = 180.0f;
    p.spin = 3.0f;
    Particle3DCreate(kWeatherSnow, &p);
    for (int i = 0; i < kParticles; ++i) PSystemSpawnParticle(&centre);
  }
  ~World() {
    PSystemResetAll();
    ParticlePool.Clear();
    CoreSystemExit();
  }
  // Snow lives 90 ticks: start them over now and then so all stay drawn.
  void KeepAlive(int64_t iteration) {
    if (iteration % 60 != 0) return;
    for (uint32_t i = 0; i < ParticlePool.count; ++i) static_cast<WeatherParticle*>(ParticlePool.items[i])->age = 0.0f;
  }
};

void BM_WeatherTick(benchmark::State& state) {
  World world;
  int64_t n = 0;
  for (auto _ : state) {
    world.KeepAlive(n++);
    PSystemBuildVertices(&world.centre, 1.0f, &world.eye, &world.centre);
    PSystemFillVertices();
    benchmark::DoNotOptimize(GetWeatherState().vertexBuffer);
  }
  if (GetWeatherState().verticesFilled != kVertices) state.SkipWithError("not every particle was filled");
  state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_WeatherTick);

void BM_MemcpyVertices(benchmark::State& state) {
  std::vector<PolygonVertex> from(kVertices), to(kVertices);
  for (int i = 0; i < kVertices; ++i) from[i].x = static_cast<float>(i);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), sizeof(PolygonVertex) * kVertices);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_MemcpyVertices);

}  // namespace

BENCHMARK_MAIN();
