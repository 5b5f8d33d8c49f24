/*
 * Files prompt and slow-motion requests in small fixed tables; nothing is queued, so a request
 * that gets no entry is lost.
 */
#include "actor/prompts.h"

#include "game/scene/game_main.h"
#include "input/button_assign.h"

void SetKeyPrompt(KeyPrompts& keys, int32_t index, int32_t time, float size) {
  // The face-button requests and the button of request 10, by logical button.
  int32_t logical = -1;
  switch (index) {
    case 4: logical = 0; break;
    case 5: logical = 1; break;
    case 6: logical = 3; break;
    case 7: logical = 2; break;
    case 10: logical = 6; break;
    default: break;
  }
  if (logical >= 0) {
    // With value 1 assigned to logical button 2, request 7 lights prompt 5. Any other value but 6
    // keeps the index, so request 10 then fails the range check.
    const int32_t value = GetButtonAssign(logical);
    if (value >= 0 && value <= 3) index = value + 4;
    else if (value == 6) return;
  }
  // Requests whose index has no icon would land past the table.
  if (index < 0 || index >= kKeyPrompts) return;
  keys.time[index] = static_cast<float>(time);
  keys.size[index] = size;
}

void RequestTimeScale(float scale, int32_t frames) {
  int32_t limit = frames;
  SlowMotionSlot* candidate = nullptr;
  for (SlowMotionSlot& slot : SlowMotionSlots) {
    if (slot.framesLeft <= 0.0f) {
      slot = {scale, static_cast<float>(frames)};
      return;
    }
    // The limit starts at the request's own length and shrinks to the shortest slot: a request of
    // 30 against 40, 20 and 10 replaces the 10.
    if (static_cast<float>(limit) > slot.framesLeft) {
      candidate = &slot;
      limit = static_cast<int32_t>(slot.framesLeft);
    }
  }
  if (candidate != nullptr) *candidate = {scale, static_cast<float>(frames)};
}
