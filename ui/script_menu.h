// The choice menu that event scripts open. So far its start-up; opening,
// drawing and choosing come with the window framework.
#pragma once

#include <cstdint>

constexpr int32_t kScriptMenuItems = 24;

struct ScriptMenu {
  float fade;
  float fadeFrames;
  int32_t count;
  int32_t open;
  int32_t resultVar;
  int32_t items[kScriptMenuItems][2];  // (shown index, value) pairs
};

// Closed and empty; item i is the pair (i, i).
void ScriptMenuInit(ScriptMenu* menu);
// The choice menu's per-tick step.
void ScriptMenuUpdate(ScriptMenu* menu);
