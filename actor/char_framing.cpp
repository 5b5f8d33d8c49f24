// The character's entry-point check and camera framing, which the field's
// entry points and the camera complete.
#include "actor/char_mgr.h"

int32_t CCharMgr::CheckEntryPoints(int32_t, int32_t, int32_t, int32_t) { return 0; }

void CCharMgr::UpdateCameraFraming(int32_t) {}
