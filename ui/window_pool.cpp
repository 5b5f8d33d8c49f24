/*
 * Hands out window memory from the shared pool and takes windows down by two routes.
 * CloseAllWindows only hides and marks them, leaving release and deletion to the update pass;
 * WindowDestroyAll deletes whole trees on the spot. Both also empty the scene's stack of previous
 * menus, which would otherwise point at deleted windows.
 */
#include "ui/window_pool.h"

#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "input/touch_region.h"
#include "ui/menu_window.h"
#include "ui/ui_pools.h"
#include "ui/window_game.h"

namespace {

constexpr const char* kWindowTag = "KrWindow";

// The game scene's windows that are window objects: its current one and the
// stack of previous menus.
GameMain* WindowScene() {
  CGame* game = GetWindowGame();
  return game != nullptr ? game->gameMain : nullptr;
}

void EmptyWindowStack(GameMain* scene) {
  for (void*& entry : scene->windowStack) entry = nullptr;
  scene->windowStackCount = 0;
}

}  // namespace

void* WindowPoolAlloc(std::size_t size) {
  // The pool takes a 32-bit size, so a larger one is refused before the cast could cut it short.
  if (size == 0 || size > UINT32_MAX) return nullptr;
  return WindowPool.Add(static_cast<uint32_t>(size), kWindowTag);
}

void WindowPoolFree(void* window) { WindowPool.Remove(window); }

CKrQuiWindowBase* WindowPoolAt(uint32_t index) {
  if (WindowPool.items == nullptr || index >= WindowPool.count) return nullptr;
  return static_cast<CKrQuiWindowBase*>(WindowPool.items[index]);
}

uint32_t WindowPoolCount() { return WindowPool.items != nullptr ? WindowPool.count : 0; }

void CloseAllWindows(int32_t immediate) {
  for (uint32_t i = 0; i < WindowPoolCount(); ++i) {
    CKrQuiWindowBase* w = WindowPoolAt(i);
    w->Show(0, immediate, 0);
    w->MarkForDelete();
  }
  if (GameMain* scene = WindowScene()) EmptyWindowStack(scene);
}

void DestroyWindowTree(CKrQuiWindowBase* window, int32_t recursive) {
  for (int32_t i = 0; i < window->ChildCount(); ++i) {
    CKrQuiWindowBase* child = window->GetChild(i);
    if (child == nullptr) continue;
    DestroyWindowTree(child, recursive);
    // Cleared before the window's own release and deletion, so that neither meets a child already
    // deleted.
    window->SetChild(i, nullptr);
  }
  window->Release(recursive);
  delete window;
}

void WindowDestroyAll() {
  while (WindowPoolCount() > 0) {
    const uint32_t before = WindowPoolCount();
    // Index 0 each time, because a removal closes the gap and moves the next window there.
    DestroyWindowTree(WindowPoolAt(0), 1);
    if (WindowPoolCount() >= before) break;  // nothing left that deletion removes
  }
  if (GameMain* scene = WindowScene()) {
    // A current window of another kind keeps its pointer and its menuOpen state.
    if (scene->windowKind == kWindowKindMenu) {
      scene->window = nullptr;
      scene->windowKind = 0;
      scene->menuOpen = 0;
    }
    EmptyWindowStack(scene);
  }
}

void ClearWindowDrawFlags() {
  for (uint32_t i = 0; i < WindowPoolCount(); ++i) WindowPoolAt(i)->drawPending = 0;
}

void DisableWindowTouchRegions() {
  EnableTouchRegionRange(kWindowRegionBase, kWindowRegionLast, 0, 0);
}
