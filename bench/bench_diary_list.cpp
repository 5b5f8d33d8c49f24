// The generic list: SetList of 1,000 entries with 20 headers (rows rebuilt
// from hand-made blocks), and 60 ticks of held "Down" through the list's
// update (layout, cursor, glide, springs), beside 60 updates of a plain
// window holding the same 30 children: the ratio is the list's own work per
// tick over the base update of a tree of its size.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "input/key_config.h"
#include "platform/input/input.h"
#include "shell/frame_step.h"
#include "shell/object_pool.h"
#include "tests/support/input_window.h"
#include "tests/support/test_game.h"
#include "tests/support/window_params.h"
#include "ui/diary_list.h"
#include "ui/menu_window.h"
#include "ui/window_game.h"
#include "ui/ui_pools.h"
#include "ui/window_pool.h"
#include "ui/window_tick.h"

namespace {

constexpr int kEntries = 1000;
constexpr int kHeaders = 20;
constexpr int kTicks = 60;

CKrQuiWindowBase* MakeRow(const char*, float x, float y, void*) {
  return MakeMenu<CKrQuiDiaryListBtn>(WindowBlock().At(x, y), {WindowBlock("DIARYLISTBTN")});
}

class ListWorld {
public:
  ListWorld() {
    CoreSystemInit();
    game_ = std::make_unique<TestGame>();
    WindowPool.Create(kWindowPoolCapacity, "KrCW", kPoolBack);
    SetWindowGame(game_->game.get());
    SetMeasuredFrameRate(30.0f);
    SetMenuBlockMaker(&MakeRow, nullptr);
    platform::input::ResetHeadless();
    host_ = std::make_unique<InputGraphicsHost>();
    SetGraphicsHost(host_.get());
    OpenInputWindow();
    CreateInput();
    ResetKeyConfig();
    StartInput(nullptr, nullptr);
    entries_.resize(kEntries);
    for (int i = 0; i < kEntries; ++i) {
      entries_[i].id = i;
      entries_[i].group = i % (kEntries / kHeaders) == 0 ? 1 : 0;
    }
  }
  ~ListWorld() {
    DestroyInput();
    platform::input::ResetHeadless();
    platform::window::HeadlessReset();
    GameWindow() = CWindow();
    SetGraphicsHost(nullptr);
    SetMenuBlockMaker(nullptr, nullptr);
    WindowDestroyAll();
    WindowPool.Clear();
    SetWindowGame(nullptr);
    game_.reset();
    CoreSystemExit();
  }
  ListWorld(const ListWorld&) = delete;
  ListWorld& operator=(const ListWorld&) = delete;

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
  static void HoldDown(bool down) {
    uint8_t kind = 0;
    uint32_t code = 0;
    if (GetKeyBinding("Down", 0, &kind, &code, 0) && kind == 1) platform::input::Headless().keys[code] = down ? 0x80 : 0;
  }
  static void Step(CKrQuiWindowBase* w) {
    w->ClearDrawn();
    w->Update(0.0f, 0.0f, nullptr, -9999.0f, -9999.0f, 9999.0f, 9999.0f, 0);
  }

private:
  std::unique_ptr<TestGame> game_;
  std::unique_ptr<InputGraphicsHost> host_;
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
