// Head look. Until it comes heads keep their animated pose.
#include "actor/char_mgr.h"

void CCharMgr::UpdateHeadLook() {}
