// Menu windows of the game scene and the window framework's work block. So
// far a window is only its name: the factory, layouts and drawing come with
// the window framework.
#pragma once

#include <cstdint>

#include "ui/kr_qui_window.h"

class CGame;
class GameMain;

// The framework's work block inside the game scene, linked to the game.
struct WindowWork {
  static constexpr uint32_t kBytes = 4480;
  CGame* game;
  uint8_t bytes[kBytes - sizeof(CGame*)];
};
static_assert(sizeof(WindowWork) == WindowWork::kBytes);

struct MenuWindow : CKrQuiWindowBase {
  char name[16] = {};  // as the layout table names it, "SYSTEMMENU", "CAMPMENU" ...
};

// Closes the scene's current window and opens the named one as its current
// window of kind 2. The window, or null when none can be made.
MenuWindow* OpenMenuWindow(GameMain* scene, const char* name);
// Ends a window object (a CKrQuiWindowBase in its arena block) and frees it.
void CloseWindowObject(void* window);
