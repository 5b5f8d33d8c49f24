// The choice menu that event scripts and the game scene open. So far its
// start-up and its least list: entries are kept and the menu opens and
// closes; drawing and choosing (which stores the chosen value into the
// result flag) come with the window framework.
#pragma once

#include <cstdint>

constexpr int32_t kScriptMenuItems = 24;
// The close value that stores nothing.
constexpr int32_t kScriptMenuKeepResult = -999;

struct ScriptMenu {
  float fade;
  float fadeFrames;
  int32_t count;
  int32_t open;
  int32_t resultVar;
  int32_t items[kScriptMenuItems][2];  // (shown index, value) pairs
  const char* texts[kScriptMenuItems];
  float x, y, height;
  int32_t cancelAllowed;
  uint32_t flags;
};

// Closed and empty; item i is the pair (i, i).
void ScriptMenuInit(ScriptMenu* menu);
// Empties the list of a closed menu.
void ScriptMenuReset(ScriptMenu* menu);
// Appends an entry; a full list takes none.
void ScriptMenuAdd(ScriptMenu* menu, const char* text, int32_t value);
// Opens the list with the game flag that receives the chosen value.
void ScriptMenuOpen(ScriptMenu* menu, int32_t resultVar, float x, float y, int32_t unused, float height,
                    int32_t fadeFrames, int32_t cancelAllowed, uint32_t flags);
// Closes the list over the frames; a value other than -999 is stored in the
// result flag, -999 stores nothing.
void ScriptMenuClose(ScriptMenu* menu, int32_t frames, int32_t value);
// 1 while the list is open or fading, else 0.
int32_t ScriptMenuIsBusy(const ScriptMenu* menu);
// The choice menu's per-tick step.
void ScriptMenuUpdate(ScriptMenu* menu);
