// Least bodies of the leader's services that the game scene's tick calls:
// the exit-area check, the camera framing and the action prompt come with
// the entry points' and the camera's work. Each notes its call.
#include "actor/char_mgr.h"
#include "shell/stand_in_calls.h"

int32_t CCharMgr::CheckEntryPoints(int32_t flag, int32_t, int32_t, int32_t) {
  NoteStandInCall("CCharMgr::CheckEntryPoints", static_cast<float>(flag));
  return 0;
}

void CCharMgr::UpdateCameraFraming(int32_t snap) {
  NoteStandInCall("CCharMgr::UpdateCameraFraming", static_cast<float>(snap));
}

void UpdateActionPrompt(CCharMgr*) { NoteStandInCall("UpdateActionPrompt"); }
