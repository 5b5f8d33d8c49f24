// The per-tick character update. Until it comes a character stands still.
#include "actor/char_mgr.h"

int CCharMgr::Update(int32_t /*think*/, int32_t /*lastTick*/, int32_t /*alwaysActive*/) { return 1; }
