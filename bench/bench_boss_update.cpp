// One update of a second-family boss carrying all four pieces at work: 12
// minions in its pool, flight cruising with the braking look-ahead, three
// after-images and the fight camera pushed. The reference in the same run
// is the update of a plain rule-table monster: the ratio is what the boss
// bookkeeping and its pieces add to a monster's update.
#include <benchmark/benchmark.h>

#include <memory>

#include "actor/object_factory.h"
#include "bench/actor_bench_world.h"
#include "core/memory/mem_alloc.h"
#include "shell/game.h"
#include "shell/game_main.h"
#include "tests/support/boss_rig.h"
#include "tests/support/place_monster.h"
#include "tests/support/test_game.h"

namespace {

constexpr int32_t kMinions = 12;
constexpr int32_t kMinionCode = 0x100001;

void Place(CMonster& m, int32_t code, float x) { PlaceMonster(m, code, Vec4{x, 0.0f, 0.0f, 1.0f}); }

class World : public ActorBenchWorld {
public:
  World() {
    GameMain& main = *game_->main;
    main.camera.Init(&main);
    for (int32_t i = 0; i < kMinions; ++i) Place(*new CMonsSAI(), kMinionCode, 2.0f + static_cast<float>(i));
    plain = new CMonsSAI();
    Place(*plain, kMinionCode + 1, -3.0f);
    boss = new BossRig();
    Place(*boss, static_cast<int32_t>(kMonsterCodeBase) + 0x95, 0.0f);
    boss->recordCamera = false;
    boss->work.activated = 1;
    boss->AISetup();
    boss->CBossC_Camera::Reset();
    boss->summon.Setup(boss, kMinionCode, kMinions, -1, -1, 0.0f);
    boss->CBossC_Zanzo::Attach(boss);
    boss->life = 1000000;
    // Cruising up slowly toward a height it never reaches.
    boss->flightMode = 1;
    boss->flightPhase = 2;
    boss->velocity = boss->maxSpeed = 0.001f;
    boss->acceleration = 0.00001f;
    boss->targetHeight = 1.0e9f;
  }

  // One tick of the monster: its update, then the game clock on by one.
  void Tick(CMonster* m) {
    m->Update(0, 1, 0);
    game_->game->time.step_sum += 1.0f;
  }

  BossRig* boss = nullptr;
  CMonster* plain = nullptr;

private:
};

void BossUpdate_AllPiecesBusy(benchmark::State& state) {
  World world;
  // Nine ticks take the three after-images.
  for (int32_t i = 0; i < 9; ++i) world.Tick(world.boss);
  for (auto _ : state) world.Tick(world.boss);
  if (world.boss->summon.CountFree() != 0 || world.boss->Images().size() != 3) state.SkipWithError("pieces idle");
}
BENCHMARK(BossUpdate_AllPiecesBusy);

void BossUpdate_PlainMonster(benchmark::State& state) {
  World world;
  for (auto _ : state) world.Tick(world.plain);
}
BENCHMARK(BossUpdate_PlainMonster);

}  // namespace

BENCHMARK_MAIN();
