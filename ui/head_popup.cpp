#include "ui/head_popup.h"

void HeadPopupExpire(int32_t /*kind*/, CCharMgr* /*owner*/) {}

void HeadPopupDetach(CCharMgr* /*owner*/) {}
