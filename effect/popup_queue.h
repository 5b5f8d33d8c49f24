// The notice queue: level-up and skill notices and the text lines that
// player control and the game scene post every tick while they apply. So
// far the text side of queuing; the notices' update and drawing come with
// the effects' own work.
#pragma once

#include <cstdint>

constexpr int32_t kNoticeQueueLimit = 8;
constexpr int32_t kNoticeTextBytes = 128;

struct PopupNotice {
  int32_t kind;
  float timer;
  char text[kNoticeTextBytes];
};

// Queues a text line of the kind. 0 when 8 notices are queued, or when one
// of the kind with the same text is queued already (a fading line of kinds
// 3 and 4 comes back); else 1.
int32_t PopupQueueAddText(int32_t kind, const char* text);
