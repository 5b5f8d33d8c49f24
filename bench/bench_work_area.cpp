// Item totals against a plain pass in the same run. Menus ask GetItemTotal
// with copies once per listed item, and each call walks the 1,000 extra
// records; with every extra record used (copies of 100 base items) it is
// timed beside one plain loop that counts the same records' base ids.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "tests/support/test_game.h"

namespace {

constexpr int32_t kBases = 100;

// A game whose catalogue and extra records live in a plain vector: item i is
// kind 1 for i below 1000, and extra record 1000 + j a copy of item j % 100.
struct Setup {
  Setup() : records(kItemRecordCount) {
    for (int32_t id = 0; id < kItemRecordCount; ++id) {
      records[id].id = id < kCatalogueItemCount ? id : (id < kExtraItemLimit ? id % kBases : -1);
      records[id].kind = 1;
    }
    world.game->items.records = records.data();
    for (int32_t m = 0; m < 3; ++m) {
      world.game->flags.words[413 + m] = 1;
      world.main->members[m].equipIds[0] = static_cast<int16_t>(m);
    }
  }
  ~Setup() { world.game->items.records = nullptr; }

  TestGame world;
  std::vector<ItemRecord> records;
};

void BM_GetItemTotalWithCopies(benchmark::State& state) {
  Setup setup;
  const GameMain& main = *setup.world.main;
  int32_t id = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(main.GetItemTotal(id, 1));
    id = id + 1 == kBases ? 0 : id + 1;
  }
}
BENCHMARK(BM_GetItemTotalWithCopies);

void BM_PlainCountOfCopies(benchmark::State& state) {
  Setup setup;
  const ItemRecord* volatile records = setup.records.data();
  int32_t id = 0;
  for (auto _ : state) {
    const ItemRecord* r = records;
    int32_t total = 0;
    for (int32_t i = kCatalogueItemCount; i < kExtraItemLimit; ++i) total += r[i].id == id ? 1 : 0;
    benchmark::DoNotOptimize(total);
    id = id + 1 == kBases ? 0 : id + 1;
  }
}
BENCHMARK(BM_PlainCountOfCopies);

}  // namespace

BENCHMARK_MAIN();
