// The culling hook that runs for every mesh draw, against a plain test of
// the same spheres against the view's four side planes (the centre taken
// into view space, then four dot products).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "game/scene/mesh_hooks.h"
#include "platform/crt.h"
#include "tests/support/cull_view.h"

namespace {

constexpr int kSpheres = 1024;

struct Scene {
  Scene() {
    view.view.m[12] = 3.0f;  // a camera off the origin
    view.view.m[14] = -20.0f;
    crt::srand(7);
    auto rnd = [] { return static_cast<float>(crt::rand() % 2001 - 1000) * 0.1f; };
    for (int i = 0; i < kSpheres; ++i) spheres.push_back(Vec4{rnd(), rnd(), rnd() + 100.0f, 1.0f + std::fabs(rnd()) * 0.05f});
  }
  MeshCullView view = FrustumCullView(1, 0.5f, 600.0f);
  MeshCullObject object{1, 0};  // a character: culled in the main view
  std::vector<Vec4> spheres;
};

const Scene& GetScene() {
  static const Scene scene;
  return scene;
}

void BM_MeshHookCull(benchmark::State& state) {
  const Scene& s = GetScene();
  for (auto _ : state) {
    int32_t drawn = 0;
    for (const Vec4& sphere : s.spheres) drawn += MeshHookCull(sphere, s.object, s.view, nullptr);
    benchmark::DoNotOptimize(drawn);
  }
  state.SetItemsProcessed(state.iterations() * kSpheres);
}
BENCHMARK(BM_MeshHookCull);

void BM_PlainFourPlaneTest(benchmark::State& state) {
  const Scene& s = GetScene();
  for (auto _ : state) {
    int32_t drawn = 0;
    for (const Vec4& sphere : s.spheres) {
      Vec4 c;
      Vec3Transform(c, sphere, s.view.view);
      bool inside = true;
      for (const Vec4& plane : s.view.planes) inside = inside && Vec3Dot(plane, c) + sphere.w >= 0.0f;
      drawn += inside ? 1 : 0;
    }
    benchmark::DoNotOptimize(drawn);
  }
  state.SetItemsProcessed(state.iterations() * kSpheres);
}
BENCHMARK(BM_PlainFourPlaneTest);

}  // namespace

BENCHMARK_MAIN();
