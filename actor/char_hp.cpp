// HP changes, revival and the map's damage models. Until they come the HP
// stays as set and no damage model hurts.
#include "actor/char_mgr.h"

void CCharMgr::AddHP(float /*delta*/, int32_t /*revive*/, CCharMgr* /*source*/) {}

void CCharMgr::CheckDamageModels() {}
