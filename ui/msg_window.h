// The message window of events and talk. So far its record and its start;
// the text, paging and drawing come with the window framework.
#pragma once

#include <cstdint>

struct MsgWindow {
  int32_t kind;     // 0 the event window, 1 and 2 the further ones
  int32_t texture;  // "system/message.itp", -1 when it cannot be loaded
  int32_t active;   // shown and holding the field
  char secondName[32];  // the speaker's second name; empty when none
};

// Clears the window and loads its texture.
void MsgWinInit(MsgWindow* window, int32_t kind);
// Sets the window's second name, cut to fit; null clears it.
void MsgWinSetName(MsgWindow* window, const char* name);
// Whether the window is up and holds the field.
bool MsgWinIsActive(const MsgWindow* window);
// The window's per-tick step (text, paging, fade); comes with the framework.
void MsgWinUpdate(MsgWindow* window);
