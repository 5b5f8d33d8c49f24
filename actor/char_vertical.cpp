// Vertical motion: gravity, water and the floor. Until it comes nothing
// falls.
#include "actor/char_mgr.h"

int CCharMgr::MoveVertical() { return 1; }
