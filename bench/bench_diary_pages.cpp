// The story page's tick: in pointer mode with the pointer over no list row
// no row holds the cursor, so the page selects the last story again every
// tick and its contents pane
// throws away and rebuilds its rows; beside it the same tick with a focused
// row, where the pane keeps its rows. A story of 40 reached lines; the
// counters give the windows made per tick and the pool's high-water mark.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bench/bench_list_world.h"
#include "game/scene/game.h"
#include "menu/diary_menu.h"
#include "menu/diary_tables.h"
#include "shell/global.h"
#include "ui/diary_list.h"
#include "ui/menu_layout.h"

namespace {

constexpr int32_t kLines = 40;
constexpr int32_t kFirstFlag = 100;

CKrQuiWindowBase* MakeRow(const char*, float x, float y) {
  return MakeMenu<CKrQuiDiaryListBtn>(WindowBlock().At(x, y), {WindowBlock("DIARYLISTBTN")});
}

class StoryWorld : public BenchListWorld {
public:
  StoryWorld() : BenchListWorld(&MakeRow) {
    CGame* game = GetWindowGame();
    for (int32_t i = 0; i < kLines; ++i) {
      lines_.push_back({kFirstFlag + i, "a line of the story"});
      game->flags.words[kFirstFlag + i] = static_cast<uint32_t>(i + 1);
    }
    stories_.push_back({0, "first", "first", kLines, lines_.data()});
    stories_.push_back({1, "second", "second", kLines, lines_.data()});
    game->diary.stories = stories_.data();
    game->diary.storyCount = static_cast<int32_t>(stories_.size());
    std::memset(&item_, 0, sizeof item_);
    item_.kind = kPartText;
    std::strncpy(item_.name, "LINE", kLayoutNameChars);
    std::memset(&block_, 0, sizeof block_);
    std::strcpy(block_.name, "STORYCONTENTSMODEL");
    block_.items = &item_;
    block_.itemCount = 1;
    game->menuLayout.windows = &block_;
    game->menuLayout.windowCount = 1;
  }
  ~StoryWorld() {
    WindowDestroyAll();
    CGame* game = GetWindowGame();
    game->menuLayout.windows = nullptr;
    game->menuLayout.windowCount = 0;
    game->diary.stories = nullptr;
    game->diary.storyCount = 0;
    SetPointerMode(false);
  }

  static void SetPointerMode(bool on) { GetWindowGame()->global->gesture.pointerMode = on ? 1 : 0; }

  CKrQuiStoryMenu* Page() {
    auto* page = MakeWindow<CKrQuiStoryMenu>(WindowBlock("STORY"));
    page->AllocChildren(4);
    WindowBlock list("STORYLIST");
    list.Size(260, 480).Hit(0, 0, 260, 480).Params().partValue = 0;
    auto* rows = MakeWindow<CKrQuiDiaryListMenu>(list);
    rows->focusEnabled = 1;
    page->SetChild(0, rows);
    auto* pane = new CKrQuiStoryContents;
    pane->Create(WindowBlock("SCONTENTS").At(300, 100).Size(660, 360).Hit(0, 0, 660, 360));
    page->SetChild(1, pane);
    page->SetChild(2, MakeWindow(WindowBlock("TITLE")));
    page->SetChild(3, MakeWindow(WindowBlock("SCROLLMSG")));
    page->BindParts();
    page->Show(1, 1, 1);
    page->SetActive(1, 1, 1);
    page->SetEnabled(1, 1, 1);
    return page;
  }

private:
  std::vector<StoryLine> lines_;
  std::vector<StoryEntry> stories_;
  WndInfoItem item_;
  WndInfo block_;
};

// One tick of the pool's pass, the draw marks cleared as a frame does; the rebuilds are told by the pane's first row
// changing.
void Run(benchmark::State& state, bool pointer) {
  StoryWorld world;
  CKrQuiStoryMenu* page = world.Page();
  StoryWorld::SetPointerMode(pointer);
  if (pointer && page->list != nullptr) {
    // The pointer is over no row: the list holds no focus and moves none.
    page->list->focusEnabled = 0;
    page->list->focus = nullptr;
  }
  for (int t = 0; t < 3; ++t) {
    PollInput();
    UpdateAllWindows();
    ClearWindowDrawFlags();
  }
  int64_t ticks = 0;
  int64_t rebuilds = 0;
  int64_t made = 0;
  uint32_t highWater = WindowPoolCount();
  for (auto _ : state) {
    const CKrQuiWindowBase* first = page->contents != nullptr ? page->contents->GetChild(0) : nullptr;
    PollInput();
    UpdateAllWindows();
    ClearWindowDrawFlags();
    highWater = std::max(highWater, WindowPoolCount());
    if (page->contents != nullptr && page->contents->GetChild(0) != first) {
      ++rebuilds;
      made += page->contents->ChildCount();
    }
    ++ticks;
  }
  if (pointer && rebuilds != ticks) state.SkipWithError("the pane was not rebuilt every tick");
  if (!pointer && rebuilds != 0) state.SkipWithError("the pane was rebuilt with a focused row");
  state.counters["windows_made_per_tick"] = ticks > 0 ? static_cast<double>(made) / static_cast<double>(ticks) : 0.0;
  state.counters["pool_high_water"] = highWater;
  state.SetItemsProcessed(ticks);
}

void StoryPage_TickInPointerModeWithoutAFocusedRow(benchmark::State& state) { Run(state, true); }
BENCHMARK(StoryPage_TickInPointerModeWithoutAFocusedRow);

void StoryPage_TickWithAFocusedRow(benchmark::State& state) { Run(state, false); }
BENCHMARK(StoryPage_TickWithAFocusedRow);

}  // namespace

BENCHMARK_MAIN();
