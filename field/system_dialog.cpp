// The modal system dialog. Its frame loop, panel and touches come with the
// dialog's own work; until then a call notes what it was asked and answers
// as an abandoned dialog does.
#include "core/table/text_db.h"
#include "shell/game_main.h"
#include "shell/stand_in_calls.h"

int32_t GameMain::ShowSystemDialog(const char* message, const char* /*first*/, const char* /*second*/,
                                   int32_t abandoned, int32_t /*unused*/, int32_t dim, int32_t mode,
                                   int32_t /*hold*/, int32_t fade, int32_t /*confirmSound*/,
                                   int32_t /*cancelSound*/, int32_t /*tall*/) {
  NoteStandInCall("ShowSystemDialog", static_cast<float>(dim), static_cast<float>(mode), static_cast<float>(fade));
  lastDialogMessage = message;
  return abandoned;
}
