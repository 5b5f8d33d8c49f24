// The modal system dialog. Its frame loop and panel come with the dialog's
// own work; until then a call notes what it was asked and answers at once
// with `SystemDialogAnswer`. Its touches are its own.
#include "field/system_dialog.h"

#include "input/touch_gesture.h"
#include "input/touch_panel.h"
#include "shell/game_main.h"
#include "shell/paths.h"
#include "shell/stand_in_calls.h"

int32_t SystemDialogAnswer = 1;
char SystemDialogLastText[256] = {};

int32_t GameMain::ShowSystemDialog(const char* message, const char* /*first*/, const char* /*second*/,
                                   int32_t /*abandoned*/, int32_t /*unused*/, int32_t dim, int32_t mode,
                                   int32_t /*hold*/, int32_t fade, int32_t /*confirmSound*/,
                                   int32_t /*cancelSound*/, int32_t /*tall*/) {
  NoteStandInCall("ShowSystemDialog", static_cast<float>(dim), static_cast<float>(mode), static_cast<float>(fade));
  lastDialogMessage = message;
  StrCopyTrunc(SystemDialogLastText, message != nullptr ? message : "", sizeof SystemDialogLastText);
  return SystemDialogAnswer;
}

void SystemDialogTouch(SystemDialogState* dialog, int32_t id, int32_t kind, uint32_t state, uint32_t moved) {
  if (dialog == nullptr) return;
  int32_t choice = -1;
  if (id == kDialogFirstRegion) choice = 0;
  if (id == kDialogSecondRegion) choice = 1;
  // Other regions neither highlight nor decide: a decision with no choice
  // would keep a later hover from being cleared.
  if (choice < 0) return;
  if (kind == kGestureDrag && state != kGestureEnded) {
    if (moved == 0) dialog->selection = choice;
    return;
  }
  if (kind == kGestureDrag || kind == kGestureTap) {
    dialog->selection = choice;
    dialog->decided = 1;
  }
}
