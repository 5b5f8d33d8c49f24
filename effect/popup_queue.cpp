/*
 * Admits a text to the notice pool only if there is room and no record has that kind and text; a
 * repeat merely adjusts the timer.
 */
#include "effect/popup_queue.h"

#include <algorithm>
#include <cstring>

#include "effect/effect_pools.h"

int32_t PopupQueueAddText(int32_t kind, const char* text) {
  if (text == nullptr || NoticePool.count >= static_cast<uint32_t>(kNoticeQueueLimit)) return 0;
  for (uint32_t i = 0; i < NoticePool.count; ++i) {
    auto* n = static_cast<PopupNotice*>(NoticePool.items[i]);
    if (n->kind != kind || std::strncmp(n->text, text, kNoticeTextBytes - 1) != 0) continue;
    // A timer of 12 becomes 5 and 8 becomes 7, while 4 stays as it is.
    if (kind == 3 || kind == 4) n->timer = n->timer <= 10.0f ? std::min(n->timer, 7.0f) : 17.0f - n->timer;
    return 0;
  }
  auto* n = static_cast<PopupNotice*>(NoticePool.Add(sizeof(PopupNotice), "CPSprite"));
  if (n == nullptr) return 0;
  *n = PopupNotice{};
  n->kind = kind;
  std::strncpy(n->text, text, kNoticeTextBytes - 1);
  return 1;
}
