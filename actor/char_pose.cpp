// The pose update. Until it comes no pose is built: every character answers
// as one without a model.
#include "actor/char_mgr.h"

int CCharMgr::UpdatePose(int32_t /*force*/) { return 0; }
