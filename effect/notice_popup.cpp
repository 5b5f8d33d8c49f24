#include "effect/notice_popup.h"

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

void PopupQueueFreeAll() { noticeCount = 0; }

int32_t GetNoticeCount() { return noticeCount; }

const NoticePopup* GetNotice(int32_t index) {
  return index >= 0 && index < noticeCount ? &notices[index] : nullptr;
}
