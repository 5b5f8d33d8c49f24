// The think step of 128 engaged monsters chasing a target that walks round
// a map of about 1,000 triangles (a floor and blocks), through whole 30-tick
// cycles; the tick of the cycle that makes the most map segment tests is
// timed and reported with that count. The reference in the same run is as many segment
// tests of the map, called directly.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/actor_bench_world.h"
#include "combat/think_step.h"
#include "core/memory/mem_alloc.h"
#include "enemy/core/monster.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "tests/support/collision_map.h"
#include "tests/support/test_game.h"

namespace {

constexpr int kMonsters = 128;
constexpr int kCycle = 30;

class World : public ActorBenchWorld {
public:
  World() {
    GameMain& main = *game_->main;
    map_ = std::make_unique<CollisionMap>(main.mapRecord);
    map_->Add("@CA_ground", FloorFaces(-60, -60, 60, 60, 0));
    triangles_ = 2;
    for (int i = 0; triangles_ < 1000; ++i) {
      const float x = static_cast<float>(i % 10) * 10.0f - 45.0f;
      const float y = static_cast<float>(i / 10) * 10.0f - 45.0f;
      std::vector<CollisionFace> block = StepFaces(x, y, x + 3.0f, y + 3.0f, 0.0f, 4.0f);
      triangles_ += static_cast<int>(block.size());
      map_->Add("@CA_block", std::move(block));
    }
    leader_ = new CCharMgr();
    leader_->kind = 1;
    game_->game->ControlledCharacter = leader_;
    for (int i = 0; i < kMonsters; ++i) {
      auto* m = new CMonster();
      m->kind = 4;
      m->status.hp = m->status.maxHp = 100.0f;
      m->SetPos(static_cast<float>(i % 16) * 6.0f - 46.0f, static_cast<float>(i / 16) * 11.0f - 44.0f, 0.0f);
      m->motion.blindAngle = 4.0f;
      m->motion.loseSightDistance = 1000.0f;
      m->motion.turnSpeed = m->motion.baseTurnSpeed = 0.2f;
      m->motion.speedScale = 1.0f;
      m->thinkState.alertState = kAlertNoticed;
      m->thinkState.order.code = 1;
      m->thinkState.order.timer = 1000000;
      monsters_.push_back(m);
    }
  }

  // One tick: the target walks on round its circle, every monster thinks.
  void Tick() {
    // Round the circle once a cycle, so that every cycle repeats.
    const float a = static_cast<float>(tick_++ % kCycle) * (6.2831853f / kCycle);
    leader_->SetPos(30.0f * std::cos(a), 30.0f * std::sin(a), 0.0f);
    for (CMonster* m : monsters_) {
      m->AIStep(0);
      ++m->thinkState.updateCounter;
    }
  }
  // Segments like the sight and trail tests' from each monster to the target.
  int32_t DirectTests(int count) {
    GameMain& main = *game_->main;
    const Vec4 target = *leader_->GetPos();
    int32_t hits = 0;
    for (int i = 0; i < count; ++i) {
      const Vec4 from = monsters_[static_cast<size_t>(i) % monsters_.size()]->GetPos()->Add(Vec4{0, 0, 1, 0});
      Vec4 d = target.Sub(from);
      d.z += 1.0f;
      d.w = 0.0f;
      hits += main.TestMapCollision(&from, &d, nullptr, nullptr, 0x45F, nullptr);
    }
    return hits;
  }
  int triangles() const { return triangles_; }

private:
  std::unique_ptr<CollisionMap> map_;
  CCharMgr* leader_ = nullptr;
  std::vector<CMonster*> monsters_;
  int triangles_ = 0;
  int tick_ = 0;
};

using Clock = std::chrono::steady_clock;

// Each tick of a cycle: its time and its segment tests.
struct Cycle {
  double seconds[kCycle] = {};
  uint64_t tests[kCycle] = {};
};
Cycle RunCycle(World& world) {
  Cycle c;
  for (int t = 0; t < kCycle; ++t) {
    const uint64_t before = ThinkSegmentTests();
    const auto start = Clock::now();
    world.Tick();
    c.seconds[t] = std::chrono::duration<double>(Clock::now() - start).count();
    c.tests[t] = ThinkSegmentTests() - before;
  }
  return c;
}

// The tick of the cycle with the most segment tests, once the trails have
// filled and the cycle repeats.
int BusiestTick(World& world) {
  for (int warm = 0; warm < 4; ++warm) RunCycle(world);
  const Cycle c = RunCycle(world);
  return static_cast<int>(std::max_element(c.tests, c.tests + kCycle) - c.tests);
}

void ThinkStep_BusiestTickOf128(benchmark::State& state) {
  World world;
  const int busiest = BusiestTick(world);
  uint64_t tests = 0;
  for (auto _ : state) {
    const Cycle c = RunCycle(world);
    state.SetIterationTime(c.seconds[busiest]);
    tests = c.tests[busiest];
  }
  state.counters["segment_tests"] = static_cast<double>(tests);
  state.counters["triangles"] = world.triangles();
}
BENCHMARK(ThinkStep_BusiestTickOf128)->UseManualTime();

void ThinkStep_ReferenceDirectSegmentTests(benchmark::State& state) {
  World world;
  const int busiest = BusiestTick(world);
  const int count = static_cast<int>(RunCycle(world).tests[busiest]);
  for (auto _ : state) benchmark::DoNotOptimize(world.DirectTests(count));
  state.counters["segment_tests"] = count;
}
BENCHMARK(ThinkStep_ReferenceDirectSegmentTests);

}  // namespace

BENCHMARK_MAIN();
