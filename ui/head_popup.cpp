#include "ui/head_popup.h"

#include "shell/stand_in_calls.h"

void HeadPopupExpire(int32_t /*kind*/, CCharMgr* /*owner*/) {}

void HeadPopupDetach(CCharMgr* /*owner*/) {}

void HeadPopupShow(CCharMgr* /*owner*/, int32_t kind, const char* /*text*/, int32_t rare, int32_t value,
                   int32_t frames) {
  NoteStandInCall("HeadPopupShow", static_cast<float>(kind), static_cast<float>(rare), static_cast<float>(value),
                  static_cast<float>(frames));
}
