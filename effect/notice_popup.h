// The HUD's notice queue: level-up and skill panels and the text lines that
// player control and the game scene post every tick while they apply; they
// slide in at the right edge. So far the queue with its refusals; the
// timing, the drawing and the removal through the deferred queue come with
// the effect system's popups.
#pragma once

#include <cstdint>

constexpr int32_t kNoticeQueueLimit = 8;
constexpr int32_t kNoticeTextBytes = 128;
constexpr uint32_t kNoticeLevelUp = 0;
constexpr uint32_t kNoticeSkill = 1;

struct NoticePopup {
  uint32_t kind;  // 0 level-up, 1 skill, 2 text panel, 3 and 4 text lines
  int32_t phase;
  float timer;
  float hold;
  int32_t member;
  int32_t value;  // the skill slot; -1 for level-ups
  int32_t flag;
  float alpha;
  char text[kNoticeTextBytes];
};

// Queues a text line of the kind. 0 when eight notices are queued, or when
// one of the kind with the same text is queued already (a fading line of
// kinds 3 and 4 comes back); else 1.
int32_t PopupQueueAddText(int32_t kind, const char* text);
// Queues a panel notice. 0 when eight notices are queued or when a queued
// notice younger than 2 ticks has the same kind, member, value and flag.
int32_t PopupQueueAdd(uint32_t kind, int32_t member, int32_t value, int32_t flag);
// Removes every notice.
void PopupQueueFreeAll();
// The queued notices, in queue order.
int32_t GetNoticeCount();
const NoticePopup* GetNotice(int32_t index);
