// The map queries of one active character's tick: its horizontal move (the
// collision sweep with its floor settling) and its vertical move (the floor
// probe and the landing sphere), walking over open ground and walking into
// a pocket of walls where every retry is blocked. The maps are synthetic
// terrains of about 1,000 and 10,000 triangles. The reference in the same
// run is one brute-force segment test against every triangle of the same
// map: what a single ground probe would cost without the hit tests' boxes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "actor/char_mgr.h"
#include "bench/actor_bench_world.h"
#include "bench/terrain.h"
#include "core/memory/mem_alloc.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "tests/support/collision_map.h"
#include "tests/support/test_game.h"

namespace {

using bench_terrain::Height;
using bench_terrain::Terrain;

class World : public ActorBenchWorld {
public:
  World(int32_t triangles, bool pocket) {
    GameMain& main = *game_->main;
    const std::vector<CollisionNodeSpec> nodes = Terrain(triangles);
    for (const CollisionNodeSpec& node : nodes) faces_.insert(faces_.end(), node.faces.begin(), node.faces.end());
    for (const CollisionFace& f : faces_) {
      Plane p;
      planes_.push_back(PlaneFrom3Points(p, f.v[0], f.v[1], f.v[2]));
    }
    map_ = std::make_unique<CollisionMap>(main.mapRecord);
    map_->Add(CollisionModelSpec{.name = "@CA_ground", .nodes = nodes});
    if (pocket) {
      // Walls 0.6 from the character on every side: any step of 0.1 or
      // more touches one.
      std::vector<CollisionFace> walls = WallFaces(0.6f, -0.6f, 0.6f, -2, 3);
      for (const CollisionFace& f : WallFaces(-0.6f, -0.6f, 0.6f, -2, 3)) walls.push_back(f);
      for (CollisionFace f : WallFaces(0.6f, -0.6f, 0.6f, -2, 3)) {
        for (Vec4& v : f.v) v = {v.y, v.x, v.z, 1};  // across y
        walls.push_back(f);
        for (Vec4& v : f.v) v.y = -v.y;
        walls.push_back(f);
      }
      map_->Add("@CA_pocket", walls);
    }
    character_ = new CCharMgr();  // into the object array, which the pools empty
    character_->kind = 2;
    character_->status.hp = 10.0f;
    character_->motion.runThreshold = 1.0f;
    character_->motion.maxSpeed = 1.0f;
    character_->motion.acceleration = 0.1f;
    character_->motion.deceleration = 0.1f;
    character_->motion.turnSpeed = 0.2f;
    character_->SetPos(0.0f, 0.0f, Height(0.0f, 0.0f) + 0.035f);
    character_->motion.grounded = 1;
  }

  // One tick of movement, walking a circle of radius 3 on open ground.
  void Tick() {
    const float a = 0.05f * static_cast<float>(tick_++);
    character_->SetMoveVector(-std::sin(a), std::cos(a), 0.0f);
    character_->motion.previousPosition = *character_->GetPos();
    character_->Move(1, 1);
    character_->MoveVertical();
    character_->motion.lastDisplacement = character_->GetPos()->Sub(character_->motion.previousPosition);
  }

  // One segment from high above to far below the origin against every
  // triangle.
  int BruteSegment(float* nearest) const {
    const Vec4 a = {0.1f, 0.2f, 100.0f, 1.0f};
    const Vec4 dir = {0.0f, 0.0f, -200.0f, 0.0f};
    float best = 1.0e10f;
    for (size_t i = 0; i < planes_.size(); ++i) {
      Vec4 p;
      const Vec4* v = faces_[i].v;
      if (planes_[i].IntersectSegment(p, a, dir) == 0 || p.InTriangle(v[0], v[1], v[2]) == 0) continue;
      best = std::fmin(best, p.DistSq3(a));
    }
    *nearest = best;
    return best < 1.0e10f ? 1 : 0;
  }

  const CCharMgr& Character() const { return *character_; }

private:
  std::unique_ptr<CollisionMap> map_;
  std::vector<CollisionFace> faces_;
  std::vector<Plane> planes_;
  CCharMgr* character_ = nullptr;
  int tick_ = 0;
};

void CharMove_Walking(benchmark::State& state) {
  World world(static_cast<int32_t>(state.range(0)), false);
  for (auto _ : state) {
    world.Tick();
    benchmark::DoNotOptimize(world.Character().motion.position);
  }
  // Where the walk ended: on the ground, not fallen off the map.
  state.counters["x"] = world.Character().motion.position.x;
  state.counters["z"] = world.Character().motion.position.z;
  state.counters["grounded"] = world.Character().motion.grounded;
}
BENCHMARK(CharMove_Walking)->Arg(1000)->Arg(10000);

void CharMove_Blocked(benchmark::State& state) {
  World world(static_cast<int32_t>(state.range(0)), true);
  for (auto _ : state) {
    world.Tick();
    benchmark::DoNotOptimize(world.Character().motion.position);
  }
  state.counters["x"] = world.Character().motion.position.x;
  state.counters["z"] = world.Character().motion.position.z;
}
BENCHMARK(CharMove_Blocked)->Arg(1000)->Arg(10000);

void BruteSegment_Reference(benchmark::State& state) {
  World world(static_cast<int32_t>(state.range(0)), false);
  float nearest = 0.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(world.BruteSegment(&nearest));
    benchmark::DoNotOptimize(nearest);
  }
}
BENCHMARK(BruteSegment_Reference)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
