// The slot dialog through which the player picks the slot of a save, a load
// or a deletion. The save worker opens it for requests in the interactive
// mode and runs it once per frame until it closes. It cannot show anything
// yet: it closes at once without a choice, as it does with no slots.
#pragma once

#include <cstdint>

enum SaveDialogKind : int32_t {
  kSaveDialogSave = 0,
  kSaveDialogLoad = 1,
  kSaveDialogDelete = 2,
};

void OpenSaveDialog(int32_t kind);
// One frame of the dialog: 0 while it is open, 1 once it has closed.
int32_t RunSaveDialog(int32_t ticks);
// The folder name of the slot chosen when the dialog closed; "" for none.
void GetSelectedSlotFolder(char* dest, uint32_t size);
// True while the dialog lists the autosave slots instead of the ordinary ones.
bool IsSaveDialogAutosaveView();

// Set while the dialog is open: the touch emulation then captures a touch
// already in progress once and reads every later touch as none, so that a
// press meant for the dialog does not reach the screen behind it.
extern uint8_t TouchSuspended;
