// The gallery window is not built yet: its mode has nowhere to go.
#include "menu/memory_menu.h"

#include "shell/stand_in_calls.h"

void MemoryMenuSetMode(CKrQuiWindowBase*, int32_t mode) {
  NoteStandInCall("MemoryMenuSetMode", static_cast<float>(mode));
}
