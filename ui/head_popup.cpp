#include "ui/head_popup.h"

#include "shell/stand_in_calls.h"

void HeadPopupExpire(int32_t /*kind*/, CCharMgr* /*owner*/) {}

void HeadPopupDetach(CCharMgr* /*owner*/) {}

void HeadPopupShow(int32_t kind, CCharMgr* character, const char* /*text1*/, const char* /*text2*/,
                   const char* /*text3*/, int32_t duration) {
  if (character == nullptr) return;
  NoteStandInCall("HeadPopupShow", static_cast<float>(kind), static_cast<float>(duration));
}
