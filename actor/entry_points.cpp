// The leader's exit areas. Until the entry-point table comes no position
// lies in one.
#include "actor/char_mgr.h"

int32_t CCharMgr::CheckEntryPointsLeader(const Vec4* /*position*/) { return 0; }
