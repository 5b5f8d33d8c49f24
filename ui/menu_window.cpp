#include "ui/menu_window.h"

#include <new>

#include "core/memory/mem_alloc.h"
#include "shell/game_main.h"
#include "shell/paths.h"

MenuWindow* OpenMenuWindow(GameMain* scene, const char* name) {
  scene->CloseMenuWindow();
  void* block = MemAlloc(sizeof(MenuWindow), "KrWindow");
  if (block == nullptr) return nullptr;
  auto* window = new (block) MenuWindow;
  StrCopyTrunc(window->name, name, sizeof(window->name));
  scene->window = static_cast<CKrQuiWindowBase*>(window);
  scene->windowKind = kWindowKindMenu;
  return window;
}

void CloseWindowObject(void* window) {
  if (window == nullptr) return;
  static_cast<CKrQuiWindowBase*>(window)->~CKrQuiWindowBase();
  MemFree(window);
}
