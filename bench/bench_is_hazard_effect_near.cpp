// IsHazardEffectNear inside one think and plan of the combo boss, with 0,
// 64 and 256 live effects far from it (so every effect is looked at), set
// so that the decision asks for the hazard test each time. The reference in
// the same run is the bare walk over the same live-effect list: the ratio
// shows what the think and the plan add to the walk as the list grows. The
// walk itself (EfxEnumLive over the list, effect after effect) has its own
// reference: a plain walk along the draw lists' links with the same test,
// the least any walk can do.
#include <benchmark/benchmark.h>

#include "actor/object_factory.h"
#include "bench/actor_bench_world.h"
#include "bench/bench_live_effects.h"
#include "effect/efx_library.h"
#include "enemy/boss2/mons_b008.h"
#include "game/scene/game.h"
#include "platform/crt.h"
#include "tests/support/place_monster.h"

namespace {

constexpr int32_t kEffectId = 2009000;

class World : public ActorBenchWorld {
public:
  explicit World(int32_t effects) {
    CGame& game = *game_->game;
    DefineBenchEffects(&game.efx, {kEffectId});
    for (int32_t i = 0; i < effects; ++i)
      StartLiveEffect(&game.efx, kEffectId, Vec4{1000.0f + static_cast<float>(i), 0.0f, 0.0f, 1.0f});
    boss = new CMonsB008();
    PlaceMonster(*boss, static_cast<int32_t>(kMonsterCodeBase) + 0x8d, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    boss->work.activated = 1;
    boss->AISetup();
    // The evasive-step chance is certain (tier 2, 1 % HP, a far target) and
    // the finisher waits, so each decision runs the hazard test.
    boss->difficultyTier = 2;
    boss->status.hp = boss->status.maxHp * 0.01f;
    boss->ruleTargetDistSqXY = 100.0f;
    boss->bossTimer[5] = 1.0e9f;
  }
  ~World() { EfxShutdown(&game_->game->efx); }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  int32_t Walk() {
    int32_t n = 0;
    int32_t index = -1;
    for (EfxSlot* s = EfxEnumLive(&game_->game->efx, 0, &index); s != nullptr;
         s = EfxEnumLive(&game_->game->efx, index + 1, &index))
      ++n;
    return n;
  }

  EfxLibrary& Efx() { return game_->game->efx; }

  CMonsB008* boss = nullptr;
};

void IsHazardEffectNear_ThinkAndPlan(benchmark::State& state) {
  World world(static_cast<int32_t>(state.range(0)));
  crt::srand(1);
  for (auto _ : state) {
    world.boss->Think();
    world.boss->planState = 2;
    world.boss->PlanActions();
    benchmark::DoNotOptimize(world.boss->planState);
  }
  if (world.Walk() != state.range(0)) state.SkipWithError("effects not live");
}
BENCHMARK(IsHazardEffectNear_ThinkAndPlan)->Arg(0)->Arg(64)->Arg(256);

void IsHazardEffectNear_WalkOnly(benchmark::State& state) {
  World world(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(world.Walk());
}
BENCHMARK(IsHazardEffectNear_WalkOnly)->Arg(0)->Arg(64)->Arg(256);

void IsHazardEffectNear_PlainListWalk(benchmark::State& state) {
  World world(static_cast<int32_t>(state.range(0)));
  EfxLibrary& efx = world.Efx();
  const EfxLiveLists& lists = GetEfxLiveLists();
  for (auto _ : state) {
    int32_t n = 0;
    for (int32_t list = 0; list < kEfxDrawLists; ++list)
      for (int32_t at = lists.head[list]; at >= 0; at = efx.slots[at].next) {
        const EfxObject* o = efx.slots[at].object;
        n += o->updated != 0 && o->hitSphere[0] > 0.0f && !EfxIsEnding(o) ? 1 : 0;
      }
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(IsHazardEffectNear_PlainListWalk)->Arg(0)->Arg(64)->Arg(256);

}  // namespace

BENCHMARK_MAIN();
