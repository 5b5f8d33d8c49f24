// One camera tick (the update, then the stick lead) on a map with camera
// areas that the look-at keeps sliding along, "@CH_" and "@CHS_" walls and
// a water surface. The reference in the same run is the least a view needs:
// one MatLookAt, one MakePerspective and the six culling planes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "actor/actor_pools.h"
#include "actor/char_mgr.h"
#include "core/math/matrix.h"
#include "core/memory/mem_alloc.h"
#include "field/camera_system.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "render/sprite_math.h"
#include "tests/support/collision_map.h"
#include "tests/support/test_game.h"

namespace {

class World {
public:
  World() {
    CoreSystemInit();
    CreateActorPools(1);
    game = std::make_unique<TestGame>();
    GameMain& main = *game->main;
    map = std::make_unique<CollisionMap>(main.mapRecord);
    // A corridor of areas narrower than the leader's walk, so that the
    // look-at slides every tick.
    for (int32_t i = 0; i < 8; ++i) {
      const auto x = static_cast<float>(i * 20 - 80);
      map->Add("@CL_area" + std::to_string(i), AreaBoxFaces(x, -4, x + 20, 4, -50, 50));
    }
    map->Add("@CH_ridge", WallFaces(3, -100, 100, -100, 100), 1)->m_camvalue = 2.0f;
    map->Add("@CHS_corner", WallFaces(-3, -100, 100, -100, 100), 1)->m_camvalue = 10.0f;
    map->Add("@WL_pool", FloorFaces(-100, -100, 100, 100, 2.0f));
    main.camera.Init(&main);
    main.camera.followChar = &leader;
    main.camera.followPoint = leader.GetPos();
  }
  std::unique_ptr<TestGame> game;
  std::unique_ptr<CollisionMap> map;
  CCharMgr leader;
};

World& GetWorld() {
  static World* world = new World;
  return *world;
}

void BM_CameraTick(benchmark::State& state) {
  World& w = GetWorld();
  CameraSystem& cam = w.game->main->camera;
  float t = 0.0f;
  for (auto _ : state) {
    t += 0.01f;
    w.leader.motion.position = Vec4{60.0f * std::sin(t), 10.0f * std::cos(t * 3.0f), 1.0f, 0.0f};
    cam.Calc(0, 0);
    cam.UpdateStickLead(60.0f, 90.0f, 0);
    benchmark::DoNotOptimize(cam.lookAt);
  }
}
BENCHMARK(BM_CameraTick);

void BM_ViewMatricesAndPlanes(benchmark::State& state) {
  World& w = GetWorld();
  CameraSystem& cam = w.game->main->camera;
  Mat44 view, projection;
  float t = 0.0f;
  for (auto _ : state) {
    t += 0.01f;
    const Vec4 eye{10.0f * std::sin(t), -10.0f, 5.0f, 1.0f}, at{0.0f, 0.0f, 1.0f, 1.0f};
    MatLookAt(view, eye, at, Vec4{0.0f, 1.0f, 0.0f, 0.0f}, 0.0f);
    MakePerspective(&projection, 0.69813f + t * 1e-6f, 1.777f, 0.9f, 600.0f);
    cam.SetCullFrustum(0, 0);
    benchmark::DoNotOptimize(view);
    benchmark::DoNotOptimize(projection);
    benchmark::DoNotOptimize(w.game->game->viewCull);
  }
}
BENCHMARK(BM_ViewMatricesAndPlanes);

}  // namespace

BENCHMARK_MAIN();
