// The character's camera framing, which the camera completes.
#include "actor/char_mgr.h"

void CCharMgr::UpdateCameraFraming(int32_t) {}
