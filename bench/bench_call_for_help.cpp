// One tick of 200 monsters of a kind whose rule table tests condition 19
// every tick: callers for help (each scans the object list for idle
// monsters of its type to wake) and monsters that count the attackers at
// once round the leader (each scans the list too). The reference in the same
// run is 200 plain rule-table monsters with the same tables, whose condition
// 19 is the default: the ratios are what the scans add to a tick.
#include <benchmark/benchmark.h>

#include <vector>

#include "actor/object_factory.h"
#include "bench/actor_bench_world.h"
#include "enemy/monster_classes.h"
#include "game/scene/game.h"
#include "tests/support/place_monster.h"

namespace {

constexpr int32_t kMonsters = 200;

class World : public ActorBenchWorld {
public:
  // Monsters of the number on a grid 4 units apart, engaged (so that a call
  // wakes nobody and every tick scans the same), the leader in the middle.
  explicit World(uint32_t number) {
    leader_ = new CCharMgr();
    leader_->kind = 1;
    leader_->SetPos(0.0f, 0.0f, 0.0f);
    game_->game->ControlledCharacter = leader_;
    for (int32_t i = 0; i < kMonsters; ++i) {
      auto* m = dynamic_cast<CMonster*>(ObjectFactory(kMonsterCodeBase + number));
      const float x = static_cast<float>(i % 20) * 4.0f - 38.0f;
      const float y = static_cast<float>(i / 20) * 4.0f - 18.0f;
      PlaceMonster(*m, static_cast<int32_t>(kMonsterCodeBase + number), Vec4{x, y, 0.0f, 1.0f});
      m->thinkState.alertState = kAlertEngaged;
      m->motion.actionRange = 30.0f;
      monsters_.push_back(m);
    }
  }
  // Each monster's AI step and its rule table's test of condition 19.
  int32_t Tick() {
    int32_t fired = 0;
    for (CMonster* m : monsters_) {
      m->AIStep(0);
      fired += m->RuleCondition19();
    }
    return fired;
  }

private:
  CCharMgr* leader_ = nullptr;
  std::vector<CMonster*> monsters_;
};

template <uint32_t kNumber>
void Tick(benchmark::State& state) {
  World world(kNumber);
  for (auto _ : state) benchmark::DoNotOptimize(world.Tick());
}

void CallForHelp_TickOf200Callers(benchmark::State& state) { Tick<0x0c>(state); }
void CallForHelp_TickOf200AttackerCounters(benchmark::State& state) { Tick<0x9a>(state); }
// A number without a class of its own: a plain rule-table monster.
void CallForHelp_ReferenceTickOf200Plain(benchmark::State& state) { Tick<0x01>(state); }

BENCHMARK(CallForHelp_TickOf200Callers);
BENCHMARK(CallForHelp_TickOf200AttackerCounters);
BENCHMARK(CallForHelp_ReferenceTickOf200Plain);

}  // namespace

BENCHMARK_MAIN();
