// The random pops' frame: StepRandomPops over 8 groups of 5 parked monsters,
// 30 frames an iteration so that each holds one spawn pass (no group's
// chance lets one pop, so the state stays the same). The reference in the
// same run walks the same slots 30 times reading the fields the upkeep and
// the pass read.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "actor/char_mgr.h"
#include "game/maps/random_pops.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "tests/support/test_game.h"

namespace {

constexpr int32_t kGroups = 8;
constexpr int32_t kSlots = 5;
constexpr int32_t kFrames = 30;

struct Setup {
  Setup() : monsters(kGroups * kSlots), groups(kGroups) {
    PopManager& pops = world.main->pops;
    pops.owner = world.main.get();
    const int32_t limits[12] = {40, 5, 50, 40, 5, 50, 40, 5, 50, 40, 5, 50};
    pops.SetPopPeriods(limits);
    for (int32_t g = 0; g < kGroups; ++g) {
      PopGroup& group = groups[g];
      group.characters = &characters[g * kSlots];
      group.idleCounts = &idle[g * kSlots];
      group.respawnTimers = &respawn[g * kSlots];
      group.size = kSlots;
      for (auto& p : group.periods) p = {kSlots, 0};
      for (int32_t s = 0; s < kSlots; ++s) {
        CCharMgr& c = monsters[g * kSlots + s];
        c.SetPos(-999999.0f, 0, 0);
        c.present = 0;
        c.status.hp = 10.0f;
        characters[g * kSlots + s] = &c;
      }
    }
    pops.groups = groups.data();
    pops.groupCount = kGroups;
  }
  ~Setup() {
    world.main->pops.groups = nullptr;
    world.main->pops.groupCount = 0;
  }

  TestGame world;
  std::vector<CCharMgr> monsters;
  std::vector<PopGroup> groups;
  CCharMgr* characters[kGroups * kSlots]{};
  int32_t idle[kGroups * kSlots]{};
  int32_t respawn[kGroups * kSlots]{};
};

void BM_StepRandomPops(benchmark::State& state) {
  Setup setup;
  PopManager& pops = setup.world.main->pops;
  for (auto _ : state) {
    for (int32_t f = 0; f < kFrames; ++f) pops.StepRandomPops();
    benchmark::DoNotOptimize(pops.tickCounter);
  }
}
BENCHMARK(BM_StepRandomPops);

void BM_PlainSlotWalk(benchmark::State& state) {
  Setup setup;
  PopGroup* volatile groups = setup.groups.data();
  for (auto _ : state) {
    int32_t alive = 0;
    for (int32_t f = 0; f < kFrames; ++f) {
      for (int32_t g = 0; g < kGroups; ++g) {
        const PopGroup& group = groups[g];
        for (int32_t s = 0; s < group.size; ++s) {
          const CCharMgr* c = group.characters[s];
          alive += (c->motion.position.x >= -20000.0f && c->present != 0 && c->status.hp >= 1.0f &&
                    c->motion.corpseHold == 0.0f && group.respawnTimers[s] == 0)
                       ? 1
                       : 0;
        }
      }
    }
    benchmark::DoNotOptimize(alive);
  }
}
BENCHMARK(BM_PlainSlotWalk);

}  // namespace

BENCHMARK_MAIN();
