// Opening menu windows from play, keeping the previous ones on a stack.
#include <string>

#include "core/sys/str_format.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "platform/input/input.h"
#include "shell/run_log.h"
#include "ui/menu_factory.h"
#include "ui/menu_window.h"

CKrQuiWindowBase* GameMain::OpenMenuWindow(const char* name, float x, float y, int32_t replace, void* /*creationArg*/,
                                           int32_t keepShown) {
  // No name opens nothing: the factory's uncreated stand-in for a nested
  // menu without a block is no menu to make current.
  CKrQuiWindowBase* window = name == nullptr ? nullptr : CreateGameMenuWindow(game, name, x, y);
  // A block the layout table lacks opens nothing and changes nothing: the
  // current menu and the stack under it stay as they are, so that closing
  // them later gives back exactly what was open.
  if (window == nullptr) {
    if (name != nullptr) DebugPrint("menu block %s is not in the layout table\n", name);
    return nullptr;
  }
  // Only a window object can wait on the stack: the map screen or a puzzle
  // is closed instead of being lost.
  if (this->window != nullptr && windowKind != kWindowKindMenu) CloseMenuWindow();
  auto* previous = windowKind == kWindowKindMenu ? static_cast<CKrQuiWindowBase*>(this->window) : nullptr;
  this->window = window;
  windowKind = kWindowKindMenu;
  window->SetActive(1, 1, 1);
  window->Show(1, 0, 1);
  window->SetEnabled(1, 0, 1);
  window->Refresh();
  RunLog("menu %s", name);
  // A scripted input may wait for the menu.
  platform::input::ScriptReport((std::string("menu ") + name).c_str());
  if (previous != nullptr) {
    previous->SetActive(0, 0, 1);
    if (keepShown == 0) previous->Show(0, 0, 1);
    if (replace != 0) {
      previous->MarkForDelete();
    } else if (windowStackCount < kWindowStackDepth) {
      windowStack[windowStackCount++] = previous;
    }
  }
  return window;
}
