#include "ui/menu_window.h"

#include "core/memory/mem_alloc.h"
#include "shell/game_main.h"
#include "shell/paths.h"

MenuWindow* OpenMenuWindow(GameMain* scene, const char* name) {
  scene->CloseMenuWindow();
  auto* window = static_cast<MenuWindow*>(MemAlloc(sizeof(MenuWindow), "KrWindow"));
  if (window == nullptr) return nullptr;
  StrCopyTrunc(window->name, name, sizeof(window->name));
  scene->window = window;
  scene->windowKind = kWindowKindMenu;
  return window;
}

void CloseWindowObject(void* window) {
  if (window != nullptr) MemFree(window);
}
