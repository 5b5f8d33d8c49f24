#include "ui/menu_window.h"

#include <new>

#include "core/memory/mem_alloc.h"
#include "shell/game_main.h"
#include "shell/paths.h"

CKrQuiWindowBase* CreateMenuWindow(const MenuLayout*, const char* name, float x, float y, void*, int32_t,
                                   void* creationArg, int32_t) {
  if (name == nullptr || name[0] == '\0') return nullptr;
  void* block = MemAlloc(sizeof(CKrQuiWindowBase), "KrWindow");
  if (block == nullptr) return nullptr;
  auto* window = new (block) CKrQuiWindowBase();
  StrCopyTrunc(window->name, name, sizeof(window->name));
  window->x = x;
  window->y = y;
  window->creationArg = creationArg;
  return window;
}

CKrQuiWindowBase* OpenMenuWindow(GameMain* scene, const char* name) {
  scene->CloseMenuWindow();
  CKrQuiWindowBase* window = CreateMenuWindow(nullptr, name, 0.0f, 0.0f, nullptr, 0, nullptr, 0);
  if (window == nullptr) return nullptr;
  scene->window = window;
  scene->windowKind = kWindowKindMenu;
  return window;
}

void CloseWindowObject(void* window) {
  if (window == nullptr) return;
  auto* base = static_cast<CKrQuiWindowBase*>(window);
  base->~CKrQuiWindowBase();
  MemFree(base);
}
