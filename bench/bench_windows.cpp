// The window pool's per-tick pass over 100, 1000 and 4096 pooled windows
// (menus of ten: a menu and nine parts, shown, active and enabled, with
// fade, focus and ready effects), beside a memcpy of the same number of
// 512-byte parameter blocks: the ratio is the pass's cost per window in
// units of copying its parameters once. Then a 500-window menu closed at once
// (each destructor looks through the pool for windows that name it) and
// closed in play (faded out over the pool's passes), beside 500 engine-heap
// frees of blocks of a window's size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "game/scene/object_pool.h"
#include "shell/frame_step.h"
#include "tests/support/test_game.h"
#include "tests/support/window_params.h"
#include "ui/menu_window.h"
#include "ui/ui_pools.h"
#include "ui/window_game.h"
#include "ui/window_pool.h"
#include "ui/window_tick.h"

namespace {

constexpr int kMenuSize = 10;
constexpr int kCloseSize = 500;

class Windows {
public:
  Windows() {
    CoreSystemInit();
    game_ = std::make_unique<TestGame>();
    WindowPool.Create(kWindowPoolCapacity, "KrCW", kPoolBack);
    SetWindowGame(game_->game.get());
    SetMeasuredFrameRate(30.0f);
  }
  ~Windows() {
    WindowDestroyAll();
    WindowPool.Clear();
    SetWindowGame(nullptr);
    game_.reset();
    CoreSystemExit();
  }
  Windows(const Windows&) = delete;
  Windows& operator=(const Windows&) = delete;

  // Menus of ten until the pool holds n windows.
  static void Fill(int n) {
    while (static_cast<int>(WindowPoolCount()) < n) {
      const int parts = std::min(kMenuSize, n - static_cast<int>(WindowPoolCount())) - 1;
      CKrQuiWindowBase* menu = MakeWindow(WindowBlock("MENU").Appear(2).Size(400, 300).Clip(0, 0, 400, 300));
      menu->AllocChildren(parts);
      for (int i = 0; i < parts; ++i) {
        WindowBlock part("PART");
        part.At(10.0f, 30.0f * static_cast<float>(i)).Size(200, 28).Appear(1).FocusEffects(0x1 | 0x2 | 0x4);
        part.ReadyEffects(0x1 | 0x10);
        menu->SetChild(i, MakeWindow(part));
      }
      menu->Show(1, 1, 1);
      menu->SetActive(1, 1, 1);
      menu->SetEnabled(1, 1, 1);
      if (parts > 0) menu->GetChild(0)->SetFocused(1, 1);
    }
  }

  // A menu of n windows, all created.
  static CKrQuiWindowBase* Menu(int n) {
    CKrQuiWindowBase* menu = MakeWindow(WindowBlock("CLOSED"));
    menu->AllocChildren(n - 1);
    for (int i = 0; i + 1 < n; ++i) menu->SetChild(i, MakeWindow(WindowBlock("PART")));
    return menu;
  }

private:
  std::unique_ptr<TestGame> game_;
};

void Windows_UpdateAllWindows(benchmark::State& state) {
  Windows windows;
  Windows::Fill(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    ClearWindowDrawFlags();
    UpdateAllWindows();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Windows_UpdateAllWindows)->Arg(100)->Arg(1000)->Arg(4096);

void Windows_MemcpyOfTheirParameterBlocks(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  std::vector<WindowParams> from(n), to(n);
  for (WindowParams& p : from) InitWndParams(&p);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), n * sizeof(WindowParams));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Windows_MemcpyOfTheirParameterBlocks)->Arg(100)->Arg(1000)->Arg(4096);

// At once, as a map change takes a menu: the tree's release and deletion.
void Windows_DestroyA500WindowMenu(benchmark::State& state) {
  Windows windows;
  for (auto _ : state) {
    state.PauseTiming();
    CKrQuiWindowBase* menu = Windows::Menu(kCloseSize);
    state.ResumeTiming();
    DestroyWindowTree(menu, 1);
  }
  if (WindowPoolCount() != 0) state.SkipWithError("windows were left in the pool");
  state.SetItemsProcessed(state.iterations() * kCloseSize);
}
BENCHMARK(Windows_DestroyA500WindowMenu);

// As a menu closes in play: its fade-out over the pool's passes (with the
// draw walk between them) until the menu and its parts are gone.
void Windows_CloseA500WindowMenuThroughThePool(benchmark::State& state) {
  Windows windows;
  for (auto _ : state) {
    state.PauseTiming();
    CKrQuiWindowBase* menu = Windows::Menu(kCloseSize);
    menu->Show(1, 1, 1);
    state.ResumeTiming();
    menu->Close();
    while (WindowPoolCount() > 0) {
      UpdateAllWindows();
      ClearWindowDrawFlags();
    }
  }
  state.SetItemsProcessed(state.iterations() * kCloseSize);
}
BENCHMARK(Windows_CloseA500WindowMenuThroughThePool);

void Windows_500MemFrees(benchmark::State& state) {
  CoreSystemInit();
  std::vector<void*> blocks(kCloseSize);
  for (auto _ : state) {
    state.PauseTiming();
    for (void*& b : blocks) b = MemAllocBack(sizeof(CKrQuiWindowBase), "KrWindow");
    state.ResumeTiming();
    for (void* b : blocks) MemFree(b);
  }
  state.SetItemsProcessed(state.iterations() * kCloseSize);
  CoreSystemExit();
}
BENCHMARK(Windows_500MemFrees);

}  // namespace

BENCHMARK_MAIN();
