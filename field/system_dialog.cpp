#include "field/system_dialog.h"

#include "shell/game_main.h"
#include "shell/stand_in_calls.h"

int32_t SystemDialogAnswer = 1;

int32_t GameMain::ShowSystemDialog(const char*, const char*, const char*, int32_t, int32_t, int32_t dim, int32_t mode,
                                   int32_t, int32_t fade, int32_t, int32_t, int32_t) {
  NoteStandInCall("ShowSystemDialog", static_cast<float>(dim), static_cast<float>(mode), static_cast<float>(fade));
  return SystemDialogAnswer;
}
