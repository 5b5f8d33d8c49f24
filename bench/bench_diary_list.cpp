// The generic list: SetList of 1,000 entries with 20 headers (rows rebuilt
// from hand-made blocks), and 60 ticks of held "Down" through the list's
// update (layout, cursor, glide, springs), beside 60 updates of a plain
// window holding the same 30 children: the ratio is the list's own work per
// tick over the base update of a tree of its size.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/bench_list_world.h"
#include "ui/diary_list.h"

namespace {

constexpr int kEntries = 1000;
constexpr int kHeaders = 20;
constexpr int kTicks = 60;

CKrQuiWindowBase* MakeRow(const char*, float x, float y) {
  return MakeMenu<CKrQuiDiaryListBtn>(WindowBlock().At(x, y), {WindowBlock("DIARYLISTBTN")});
}

class ListWorld : public BenchListWorld {
public:
  ListWorld() : BenchListWorld(&MakeRow) {
    entries_.resize(kEntries);
    for (int i = 0; i < kEntries; ++i) {
      entries_[i].id = i;
      entries_[i].group = i % (kEntries / kHeaders) == 0 ? 1 : 0;
    }
  }

  CKrQuiDiaryListMenu* List() {
    auto* list = MakeWindow<CKrQuiDiaryListMenu>(WindowBlock("LIST").Hit(0, 0, 208, 288));
    list->focusEnabled = 1;
    return list;
  }
  void Fill(CKrQuiDiaryListMenu* list) {
    list->SetList(entries_.data(), kEntries);
    list->Show(1, 1, 1);
    list->SetActive(1, 1, 1);
    list->SetEnabled(1, 1, 1);
  }

private:
  std::vector<ListEntry> entries_;
};

void DiaryList_SetList1000EntriesWith20Headers(benchmark::State& state) {
  ListWorld world;
  CKrQuiDiaryListMenu* list = world.List();
  for (auto _ : state) {
    world.Fill(list);
    state.PauseTiming();
    UpdateAllWindows();  // the old rows go
    ClearWindowDrawFlags();
    state.ResumeTiming();
  }
  if (list->groupCount != kHeaders) state.SkipWithError("the headers were not all taken");
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(DiaryList_SetList1000EntriesWith20Headers);

void DiaryList_60TicksOfHeldDown(benchmark::State& state) {
  ListWorld world;
  CKrQuiDiaryListMenu* list = world.List();
  world.Fill(list);
  int32_t moved = 0;
  for (auto _ : state) {
    state.PauseTiming();
    list->SetCursor(1, 1);
    ListWorld::HoldDown(true);
    state.ResumeTiming();
    for (int t = 0; t < kTicks; ++t) {
      PollInput();
      ListWorld::Step(list);
    }
    state.PauseTiming();
    moved = list->topIndex + list->cursorRow - 2;
    ListWorld::HoldDown(false);
    PollInput();
    state.ResumeTiming();
  }
  if (moved <= 1) state.SkipWithError("the cursor did not move");
  state.SetItemsProcessed(state.iterations() * kTicks);
}
BENCHMARK(DiaryList_60TicksOfHeldDown);

void DiaryList_60UpdatesOfAPlainWindowWith30Children(benchmark::State& state) {
  ListWorld world;
  CKrQuiWindowBase* plain = MakeWindow(WindowBlock("PLAIN"));
  plain->AllocChildren(30);
  for (int i = 0; i < 30; ++i) plain->SetChild(i, MakeWindow(WindowBlock("ROW").Size(208, 48)));
  plain->Show(1, 1, 1);
  plain->SetActive(1, 1, 1);
  plain->SetEnabled(1, 1, 1);
  for (auto _ : state) {
    for (int t = 0; t < kTicks; ++t) {
      PollInput();
      ListWorld::Step(plain);
    }
  }
  state.SetItemsProcessed(state.iterations() * kTicks);
}
BENCHMARK(DiaryList_60UpdatesOfAPlainWindowWith30Children);

}  // namespace

BENCHMARK_MAIN();
