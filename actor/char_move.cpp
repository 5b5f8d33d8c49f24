// Horizontal movement. Until it comes nothing moves.
#include "actor/char_mgr.h"

int CCharMgr::Move(int32_t /*guest*/, int32_t /*lastTick*/) { return 1; }
