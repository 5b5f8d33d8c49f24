// One update of a second-family boss carrying all four pieces at work: 12
// minions in its pool, flight cruising with the braking look-ahead, three
// after-images and the fight camera pushed. The reference in the same run
// is the update of a plain rule-table monster: the ratio is what the boss
// bookkeeping and its pieces add to a monster's update.
// Beside it, one update of the boss that binds effects to its parts, with
// eight bound effect parts among 256 live effects, and the same update with
// no effect live: the ratio is what the binding walk costs.
#include <benchmark/benchmark.h>

#include <memory>

#include "actor/object_factory.h"
#include "bench/actor_bench_world.h"
#include "core/memory/mem_alloc.h"
#include "bench/bench_live_effects.h"
#include "enemy/boss2/mons_b006.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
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
    game_->game->time.GameTicks += 1.0f;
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

constexpr int32_t kPartEffect = 2006100;
constexpr int32_t kOtherEffect = 2006200;
constexpr int32_t kLiveEffects = 256;
constexpr int32_t kBoundParts = 8;

// The boss with its body and eight effect parts; with `live`, 256 live
// effects of which eight are the ones it binds.
class EffectPartWorld : public ActorBenchWorld {
public:
  explicit EffectPartWorld(bool live) {
    CGame& game = *game_->game;
    game_->main->camera.Init(game_->main.get());
    DefineBenchEffects(&game.efx, {kPartEffect, kOtherEffect});
    for (int32_t i = 0; live && i < kLiveEffects; ++i) {
      const int32_t id = i % (kLiveEffects / kBoundParts) == 0 ? kPartEffect : kOtherEffect;
      StartLiveEffect(&game.efx, id, Vec4{static_cast<float>(i), 20.0f, 0.0f, 1.0f});
    }
    boss = new CMonsB006();
    Place(*boss, static_cast<int32_t>(kMonsterCodeBase) + 0x8b, 0.0f);
    constexpr int32_t kParts = kBoundParts + 1;
    boss->motion.parts = static_cast<CCharMgr**>(MemAlloc(kParts * sizeof(CCharMgr*), "salist"));
    for (int32_t i = 0; i < kParts; ++i) {
      auto* part = new CMonsSAI();
      Place(*part, kMinionCode, 0.0f);
      boss->motion.parts[i] = part;
    }
    boss->motion.partCount = kParts;
    boss->work.activated = 1;
    boss->AISetup();
    boss->status.hp = boss->status.maxHp = 1.0e9f;
  }
  ~EffectPartWorld() { EfxShutdown(&game_->game->efx); }
  EffectPartWorld(const EffectPartWorld&) = delete;
  EffectPartWorld& operator=(const EffectPartWorld&) = delete;

  int32_t Bound() const {
    int32_t n = 0;
    for (const int32_t s : boss->effectPartSerials) n += s >= 0 ? 1 : 0;
    return n;
  }
  void Tick() {
    boss->Update(0, 1, 0);
    game_->game->time.GameTicks += 1.0f;
  }

  CMonsB006* boss = nullptr;
};

void BossUpdate_EightEffectPartsAmong256Live(benchmark::State& state) {
  EffectPartWorld world(true);
  world.Tick();
  for (auto _ : state) world.Tick();
  if (world.Bound() != kBoundParts) state.SkipWithError("parts not bound");
}
BENCHMARK(BossUpdate_EightEffectPartsAmong256Live);

void BossUpdate_EffectPartsNoneLive(benchmark::State& state) {
  EffectPartWorld world(false);
  world.Tick();
  for (auto _ : state) world.Tick();
  if (world.Bound() != 0) state.SkipWithError("parts bound");
}
BENCHMARK(BossUpdate_EffectPartsNoneLive);

}  // namespace

BENCHMARK_MAIN();
