#include "ui/head_popup.h"

#include <cstdlib>

#include "shell/stand_in_calls.h"

void HeadPopupShow(int32_t kind, CCharMgr* character, const char* /*text1*/, const char* /*text2*/,
                   const char* text3, int32_t duration) {
  if (character == nullptr) return;
  const float icon = text3 != nullptr ? static_cast<float>(std::strtol(text3, nullptr, 10)) : -1.0f;
  NoteStandInCall("HeadPopupShow", static_cast<float>(kind), static_cast<float>(duration), icon);
}

void HeadPopupExpire(int32_t /*kind*/, CCharMgr* /*owner*/) {}

void HeadPopupDetach(CCharMgr* /*owner*/) {}

void HeadPopupShow(CCharMgr* /*owner*/, int32_t kind, const char* /*text*/, int32_t rare, int32_t value,
                   int32_t frames) {
  NoteStandInCall("HeadPopupShow", static_cast<float>(kind), static_cast<float>(rare), static_cast<float>(value),
                  static_cast<float>(frames));
}
