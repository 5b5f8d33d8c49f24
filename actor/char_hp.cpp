// HP changes and revival. Until they come the HP stays as set.
#include "actor/char_mgr.h"

void CCharMgr::AddHP(float /*delta*/, int32_t /*revive*/, CCharMgr* /*source*/) {}
