// Vertical motion: gravity, water and the floor. Until it comes nothing
// falls and the ground point stays where it was put.
#include "actor/char_mgr.h"

int CCharMgr::MoveVertical() { return 1; }

void CCharMgr::UpdateGroundPoint(int32_t /*snap*/) {}
