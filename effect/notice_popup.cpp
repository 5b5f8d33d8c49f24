#include "effect/notice_popup.h"

#include <algorithm>
#include <cstring>

namespace {

NoticePopup notices[kNoticeQueueLimit];
int32_t noticeCount = 0;

// A notice as young as this is taken for the same event posted again.
constexpr float kRepeatTicks = 2.0f;

}  // namespace

int32_t PopupQueueAdd(uint32_t kind, int32_t member, int32_t value, int32_t flag) {
  if (noticeCount >= kNoticeQueueLimit) return 0;
  for (int32_t i = 0; i < noticeCount; ++i) {
    const NoticePopup& n = notices[i];
    if (n.timer < kRepeatTicks && n.kind == kind && n.member == member && n.value == value && n.flag == flag)
      return 0;
  }
  NoticePopup& n = notices[noticeCount++];
  n = NoticePopup{};
  n.kind = kind;
  n.member = member;
  n.value = value;
  n.flag = flag;
  return 1;
}

int32_t PopupQueueAddText(int32_t kind, const char* text) {
  if (text == nullptr || kind < 0 || noticeCount >= kNoticeQueueLimit) return 0;
  for (int32_t i = 0; i < noticeCount; ++i) {
    NoticePopup& n = notices[i];
    if (n.kind != static_cast<uint32_t>(kind) || std::strncmp(n.text, text, kNoticeTextBytes - 1) != 0) continue;
    if (kind == 3 || kind == 4) n.timer = n.timer <= 10.0f ? std::min(n.timer, 7.0f) : 17.0f - n.timer;
    return 0;
  }
  NoticePopup& n = notices[noticeCount++];
  n = NoticePopup{};
  n.kind = static_cast<uint32_t>(kind);
  std::strncpy(n.text, text, kNoticeTextBytes - 1);
  return 1;
}

void PopupQueueFreeAll() { noticeCount = 0; }

int32_t GetNoticeCount() { return noticeCount; }

const NoticePopup* GetNotice(int32_t index) {
  return index >= 0 && index < noticeCount ? &notices[index] : nullptr;
}
