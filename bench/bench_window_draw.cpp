// A menu of 200 image parts drawn through the window pool's draw walk,
// beside queuing the same 200 sprites (rectangles, texels, opacity and
// colour) directly through the 2D sprite submit, in one run; each frame is
// opened, recorded and run on the headless device. The ratio is what a
// window adds to its sprite: the walk, the draw mark, the blending check,
// the layout level and the move and scale arithmetic.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/graphics_bench.h"
#include "game/scene/object_pool.h"
#include "render/tex_mgr_y.h"
#include "shell/frame_step.h"
#include "tests/support/test_game.h"
#include "tests/support/window_params.h"
#include "ui/menu_window.h"
#include "ui/ui_pools.h"
#include "ui/window_draw.h"
#include "ui/window_game.h"
#include "ui/window_pool.h"

namespace {

constexpr int kParts = 200;
constexpr float kTexels = 256.0f;

struct Part {
  float left, top, right, bottom;
};

Part PartAt(int i) {
  const float x = static_cast<float>(i % 20) * 46.0f;
  const float y = static_cast<float>(i / 20) * 52.0f;
  return {x, y, x + 44.0f, y + 50.0f};
}

class Scene {
public:
  Scene() : graphics_(std::make_unique<CTexMgr_Y>()) {
    game_ = std::make_unique<TestGame>();
    WindowPool.Create(kWindowPoolCapacity, "KrCW", kPoolBack);
    SetWindowGame(game_->game.get());
    if (!graphics_.started()) return;
    sheet_ = graphics_.tex().Create("sheet", 256, 256, nullptr, nullptr, 0, 0);
    menu_ = MakeWindow(WindowBlock("MENU").Size(960, 540));
    menu_->AllocChildren(kParts);
    for (int i = 0; i < kParts; ++i) {
      const Part p = PartAt(i);
      WindowBlock block("PART");
      block.At(p.left, p.top).Size(p.right - p.left, p.bottom - p.top).Draw(kWindowDrawImage);
      block.Params().texRight = 32.0f;
      block.Params().texBottom = 32.0f;
      CKrQuiWindowBase* part = MakeWindow(block);
      part->texture = sheet_;
      part->alpha = 1.0f;
      menu_->SetChild(i, part);
    }
    menu_->alpha = 1.0f;
  }
  ~Scene() {
    WindowDestroyAll();
    WindowPool.Clear();
    SetWindowGame(nullptr);
    game_.reset();
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  bool Ready() const { return sheet_ >= 0 && menu_ != nullptr && WindowPoolCount() == kParts + 1; }
  Graphics& graphics() { return graphics_; }
  CTexMgr_Y& tex() { return static_cast<CTexMgr_Y&>(graphics_.tex()); }
  TexSlot sheet() const { return sheet_; }
  // Every window marked as the pool's pass marks an updated one.
  void Mark() {
    menu_->drawPending = 1;
    for (int i = 0; i < kParts; ++i) menu_->GetChild(i)->drawPending = 1;
  }

private:
  Graphics graphics_;
  std::unique_ptr<TestGame> game_;
  TexSlot sheet_ = -1;
  CKrQuiWindowBase* menu_ = nullptr;
};

void WindowDraw_DrawAllWindowsOfA200PartMenu(benchmark::State& state) {
  Scene scene;
  if (!scene.Ready()) {
    state.SkipWithError("the graphics system or the menu did not start");
    return;
  }
  for (auto _ : state) {
    scene.Mark();
    scene.graphics().BeginFrame();
    DrawAllWindows(&scene.graphics().gs(), &scene.tex(), nullptr);
    scene.graphics().EndFrame();
  }
  if (scene.graphics().gs().cues.cue[0].refused != 0) state.SkipWithError("the cue refused commands");
  state.SetItemsProcessed(state.iterations() * kParts);
}
BENCHMARK(WindowDraw_DrawAllWindowsOfA200PartMenu)->Unit(benchmark::kMicrosecond);

void WindowDraw_The200SpritesQueuedDirectly(benchmark::State& state) {
  Scene scene;
  if (!scene.Ready()) {
    state.SkipWithError("the graphics system or the menu did not start");
    return;
  }
  CTexMgr_Y& tex = scene.tex();
  for (auto _ : state) {
    scene.graphics().BeginFrame();
    for (int i = 0; i < kParts; ++i) {
      const Part p = PartAt(i);
      tex.DrawSpriteEx(scene.sheet(), p.left, p.top, p.right, p.bottom, 0.5f / kTexels, 0.5f / kTexels,
                       31.5f / kTexels, 31.5f / kTexels, 0.0f, 1.0f, 0.0f, 0xFFFFFFFFu, 0);
    }
    scene.graphics().EndFrame();
  }
  if (scene.graphics().gs().cues.cue[0].refused != 0) state.SkipWithError("the cue refused commands");
  state.SetItemsProcessed(state.iterations() * kParts);
}
BENCHMARK(WindowDraw_The200SpritesQueuedDirectly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
