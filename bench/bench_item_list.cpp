// The item list: SetList of 2,017 ids, and 60 ticks of held "Down" through
// the list's update (row re-fill, cursor, glide, springs), beside 60 updates
// of a plain window holding the same eight rows: the ratio is the list's own
// work per tick over the base update of a tree of its size.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_list_world.h"
#include "menu/item_list.h"

namespace {

constexpr int kEntries = 2017;
constexpr int kTicks = 60;

// Handed to the base world as its row maker and also called directly for the plain window, so both
// trees have identical rows. Four rows of 82 fill the list's height of 328.
CKrQuiWindowBase* MakeRow(const char*, float x, float y) {
  return MakeMenu<CKrQuiItemListBtn>(WindowBlock().At(x, y), {WindowBlock("ITEMLISTBTN").Size(400, 82)});
}

class ItemListWorld : public BenchListWorld {
public:
  ItemListWorld() : BenchListWorld(&MakeRow) {
    ids_.resize(kEntries);
    // Ids repeat after 1,000, so entry 1,000 has id 0 again and the last entry, 2,016, has id 16.
    for (int i = 0; i < kEntries; ++i) ids_[i] = i % 1000;
  }
  CKrQuiItemListMenu* List() {
    auto* list = MakeWindow<CKrQuiItemListMenu>(WindowBlock("LIST").Hit(0, 0, 480, 328));
    list->focusEnabled = 1;
    list->BindParts();
    return list;
  }
  void Fill(CKrQuiItemListMenu* list) {
    const ListSubData sub{1, -1, -1};
    list->SetList(ids_.data(), nullptr, kEntries, &sub, sizeof sub);
    list->Show(1, 1, 1);
    list->SetActive(1, 1, 1);
    list->SetEnabled(1, 1, 1);
  }

private:
  std::vector<int32_t> ids_;
};

void ItemList_SetList2017Ids(benchmark::State& state) {
  ItemListWorld world;
  CKrQuiItemListMenu* list = world.List();
  // The same list is filled each time, so from the second iteration on a full list is replaced.
  // The show, active and enable calls are timed too.
  for (auto _ : state) world.Fill(list);
  if (list->entryCount != kEntries) state.SkipWithError("the ids were not all taken");
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(ItemList_SetList2017Ids);

void ItemList_60TicksOfHeldDown(benchmark::State& state) {
  ItemListWorld world;
  CKrQuiItemListMenu* list = world.List();
  world.Fill(list);
  int32_t moved = 0;
  for (auto _ : state) {
    // Putting the cursor back and pressing the key are not timed, and each iteration starts from
    // the same entry.
    state.PauseTiming();
    list->SetCursorToItem(1, 1);
    BenchListWorld::HoldDown(true);
    state.ResumeTiming();
    for (int t = 0; t < kTicks; ++t) {
      // Input is polled before the update so that the list sees the key held on this tick.
      PollInput();
      BenchListWorld::Step(list);
    }
    state.PauseTiming();
    // The entry under the cursor: top entry 10 and cursor row 5 give 13.
    moved = list->topEntry + list->cursorRow - 2;
    BenchListWorld::HoldDown(false);
    // This poll lets the input see the key released. Without it the next iteration would continue
    // the old hold instead of starting a new press.
    PollInput();
    state.ResumeTiming();
  }
  if (moved <= 1) state.SkipWithError("the cursor did not move");
  state.SetItemsProcessed(state.iterations() * kTicks);
}
BENCHMARK(ItemList_60TicksOfHeldDown);

void ItemList_60UpdatesOfAPlainWindowWithEightRows(benchmark::State& state) {
  ItemListWorld world;
  CKrQuiWindowBase* plain = MakeWindow(WindowBlock("PLAIN"));
  plain->AllocChildren(8);
  for (int i = 0; i < 8; ++i) plain->SetChild(i, MakeRow("", 0.0f, 82.0f * static_cast<float>(i)));
  plain->Show(1, 1, 1);
  plain->SetActive(1, 1, 1);
  plain->SetEnabled(1, 1, 1);
  for (auto _ : state) {
    for (int t = 0; t < kTicks; ++t) {
      // Polled here as well, so that both loops carry its cost and the ratio leaves it out of the
      // list's own work.
      PollInput();
      BenchListWorld::Step(plain);
    }
  }
  state.SetItemsProcessed(state.iterations() * kTicks);
}
BENCHMARK(ItemList_60UpdatesOfAPlainWindowWithEightRows);

}  // namespace

BENCHMARK_MAIN();
