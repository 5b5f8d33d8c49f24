// One tick of the game scene's object walk over a full object array of 512
// characters: 100 monsters near the camera that run every step of their
// update, 206 idle ones out of range and off screen (frozen, looked at every
// eighth tick, their floor probed every sixteenth over a ground model) and
// 206 parked ones, which the walk passes over. The reference in the same
// run is the same walk over 512 parked characters: the cost of the walk
// alone.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "actor/char_mgr.h"
#include "bench/actor_bench_world.h"
#include "core/memory/mem_alloc.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/scene/update_passes.h"
#include "model/model_node.h"
#include "tests/support/collision_map.h"
#include "tests/support/model_tree_builder.h"
#include "tests/support/test_game.h"

namespace {

constexpr int kObjects = 512;
constexpr int kNear = 100;
constexpr float kParkedX = -100000.0f;

// The object walk of a tick: the scene's ordered update pass, which passes
// over parked characters with a model.
void UpdateObjects(int32_t lastTick) {
  PreUpdatePass();
  UpdatePassA(lastTick, 0);
}

class World : public ActorBenchWorld {
public:
  // near characters around the camera's look-at point, idle ones further
  // out, the rest parked.
  World(int near, int idle) {
    GameMain& main = *game_->main;
    main.camera.Init(&main);
    map_ = std::make_unique<CollisionMap>(main.mapRecord);
    map_->Add("@CA_ground", FloorFaces(-200, -200, 200, 200, -1));
    for (int i = 0; i < kObjects; ++i) {
      auto* c = new CCharMgr();
      c->kind = 4;
      c->arrangeId = i;
      if (i < near) {
        c->SetPos(static_cast<float>(i % 10) - 5.0f, static_cast<float>(i / 10) - 5.0f, 0.0f);
      } else if (i < near + idle) {
        c->SetPos(25.0f + static_cast<float>(i % 20), static_cast<float>(i % 7), 0.0f);
        c->motion.activityLevel = 0.0f;
      } else {
        c->SetPos(kParkedX, 0.0f, 0.0f);
        c->motion.model = model_tree::Root();
      }
    }
  }
  void Tick() {
    UpdateObjects(1);
    game_->game->time.GameTicks += 1.0f;
  }

private:
  std::unique_ptr<CollisionMap> map_;
};

void UpdateObjects_Mixed(benchmark::State& state) {
  World world(kNear, (kObjects - kNear) / 2);
  for (auto _ : state) world.Tick();
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(UpdateObjects_Mixed);

void UpdateObjects_AllParked(benchmark::State& state) {
  World world(0, 0);
  for (auto _ : state) world.Tick();
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(UpdateObjects_AllParked);

}  // namespace

BENCHMARK_MAIN();
