// The choice menu that event scripts and the game scene open: up to 24
// texts with values in a vertical list run by a list channel of the
// list-scroll controller. The decided choice's value goes into a game flag
// (the result variable); "Back" gives -1 where it is allowed.
#pragma once

#include <cstdint>

#include "input/list_scroll.h"

constexpr int32_t kScriptMenuItems = 24;
constexpr int32_t kScriptMenuTextBytes = 64;
// The close value that stores nothing.
constexpr int32_t kScriptMenuKeepResult = -999;

struct ScriptMenu {
  char choiceText[kScriptMenuItems][kScriptMenuTextBytes];  // Shift-JIS, cut to 63 bytes
  int32_t choiceValue[kScriptMenuItems];
  int32_t count;
  int32_t menuX, menuY;  // in the 480 x 270 virtual screen
  int32_t menuWidth;
  int32_t menuHeight;
  int32_t decided = -1;  // -1 while none
  int32_t cursor;
  int32_t visibleRows;
  float fade;          // ticks: up to fadeFrames while open, down to 0 after
  int32_t fadeFrames;  // at least 1 while open
  uint32_t open;
  int32_t resultVar;
  uint32_t cancelAllowed;
  ListItem items[kScriptMenuItems];  // item i: id i
  int32_t listChannel = -1;  // -1 when none was free
};

// At start-up: closed, empty, and a list channel of its own.
void ScriptMenuInit(ScriptMenu* menu);
void ScriptMenuReset(ScriptMenu* menu);
// 1 when the choice was added, 0 when 24 are held. The text is copied.
int32_t ScriptMenuAdd(ScriptMenu* menu, const char* text, int32_t value);
// Lays out and opens the list; the cursor starts on the choice whose value
// the result variable holds, else on the first (and the variable is -1).
// x, y and height -1 are automatic.
int32_t ScriptMenuOpen(ScriptMenu* menu, int32_t resultVar, int32_t x, int32_t y, int32_t unused, int32_t height,
                       int32_t fadeFrames, int32_t cancelAllowed, int32_t unused2);
// Position and size for the choices held, and a fresh list channel.
void ScriptMenuLayout(ScriptMenu* menu, int32_t x, int32_t y, int32_t height);
// Closes over fadeFrames + 1 ticks; an open menu stores the value unless it
// is -999.
int32_t ScriptMenuClose(ScriptMenu* menu, int32_t fadeFrames, int32_t value);
// 1 while open or fading.
int32_t ScriptMenuIsBusy(const ScriptMenu* menu);
// The per-tick step: the fade, and once past half of it the decision.
int32_t ScriptMenuUpdate(ScriptMenu* menu);
void ScriptMenuDraw(ScriptMenu* menu);
// The list channel's callbacks.
void ScriptMenuDrawItem(const ListDrawRecord& list, const ListItemDrawRecord& item);
void ScriptMenuOnListEvent(const ListEvent& event);
