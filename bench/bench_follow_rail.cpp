// One tick of the rail boss on a rail of 2,000 keyed frames: its update
// runs two nearest-time searches (the rail and the camera path, 2,000 keys
// each), reads the keyed flags between the two rail frames, moves, aims
// and drives its rail camera. The reference in the same run is the update
// of a plain rule-table monster: the ratio is what the rail adds. On the
// build machine (Release) the boss tick took about 24 us against 86 ns for
// the plain monster, some 280 times: nearly all of it is the two linear
// searches over 2,000 segments each.
#include <benchmark/benchmark.h>

#include "actor/object_factory.h"
#include "bench/actor_bench_world.h"
#include "enemy/boss1/mons_b0032.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "tests/support/place_monster.h"
#include "tests/support/rail_map.h"

namespace {

constexpr int32_t kRailKeys = 2000;
constexpr int32_t kPlainCode = 0x100001;

class World : public ActorBenchWorld {
public:
  World() {
    GameMain& main = *game_->main;
    main.camera.Init(&main);
    // A rail winding along x, a key a frame, and flags every 50 frames.
    for (int32_t f = 0; f < kRailKeys; ++f) {
      const float x = static_cast<float>(f), y = 3.0f * static_cast<float>(f % 7);
      RailMap::Keys(map.rail, 0, {{f, {x, y, 0, 1}}});
      RailMap::Keys(map.cameraPath, 0, {{f, {x, y, 0, 1}}});
      if (f % 50 == 0) RailMap::Keys(map.bossPos, 1, {{f, {0, 0, 0, 0}}});
    }
    RailMap::Keys(map.bossPos, 0, {{0, {0, 5, 0, 1}}, {kRailKeys, {static_cast<float>(kRailKeys), 5, 0, 1}}});
    RailMap::Keys(map.camera, 0, {{0, {0, -6, 8, 0}}, {kRailKeys, {0, -6, 8, 0}}});
    main.mapRecord.models[0] = map.root;

    leader = new CMonsSAI();
    PlaceMonster(*leader, kPlainCode, Vec4{1000.5f, 0.0f, 0.0f, 1.0f});
    game_->game->ControlledCharacter = leader;
    plain = new CMonsSAI();
    PlaceMonster(*plain, kPlainCode, Vec4{-3.0f, 0.0f, 0.0f, 1.0f});
    boss = new CMonsB0032();
    PlaceMonster(*boss, static_cast<int32_t>(kMonsterCodeBase) + 0x85, Vec4{990.0f, 5.0f, 0.0f, 1.0f});
    boss->work.activated = 1;
    boss->AISetup();
  }
  ~World() { game_->main->mapRecord.models[0] = nullptr; }

  void Tick(CMonster* m) {
    m->Update(0, 1, 0);
    game_->game->time.GameTicks += 1.0f;
  }

  RailMap map;
  CMonster* leader = nullptr;
  CMonster* plain = nullptr;
  CMonsB0032* boss = nullptr;
};

void FollowRail_Tick2000Keys(benchmark::State& state) {
  World world;
  for (auto _ : state) world.Tick(world.boss);
  if (world.boss->railTime < 999.0f || world.boss->camDistance == 0.0f) state.SkipWithError("rail not followed");
}
BENCHMARK(FollowRail_Tick2000Keys);

void FollowRail_PlainMonster(benchmark::State& state) {
  World world;
  for (auto _ : state) world.Tick(world.plain);
}
BENCHMARK(FollowRail_PlainMonster);

}  // namespace

BENCHMARK_MAIN();
