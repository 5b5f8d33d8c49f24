/*
 * Fills a ring of text lines by appending at the write index, and drains it tick by tick by moving
 * the read index after it. Equal indices mean nothing is waiting. An append that brings the write
 * index round to the oldest kept line therefore gives that line up, so the ring holds at most 99
 * lines.
 */
#include "game/items/message_log.h"

#include <cstring>

#include "shell/frame_step.h"

namespace {

constexpr float kHoldTicks = 90.0f;
constexpr float kSkipHold = 91.0f;  // past the hold at once
constexpr float kScrollTicks = 5.0f;
constexpr int32_t kWindowLines = 10;

int32_t Next(int32_t index) { return (index + 1) % kMessageLogLines; }

}  // namespace

void MessageLog::AddTextLog(int32_t kind, const char* line, uint32_t value) {
  if (kind != 0) return;
  const int32_t at = writeIndex;
  display[at] = 0;
  colour[at] = value;
  if (line != nullptr)
    std::strncpy(text[at], line, kMessageLogLineBytes);
  else
    text[at][0] = '\0';
  text[at][kMessageLogLineBytes - 1] = '\0';
  writeIndex = Next(writeIndex);
  if (writeIndex == firstShown) {
    if (readIndex == firstShown) readIndex = Next(readIndex);
    firstShown = Next(firstShown);
  }
}

void MessageLog::StepTextLog() {
  const auto step = static_cast<float>(GetFrameStep());
  if (scrollTimer > 0.0f) {
    scrollTimer -= step;
    if (scrollTimer <= 0.0f) readIndex = Next(readIndex);
    return;
  }
  if (writeIndex == readIndex) {
    displayTimer = 0.0f;
    return;
  }
  // With write index 3 and read index 95 this gives -92, and adding 100 makes 8 lines waiting.
  int32_t pending = writeIndex - readIndex;
  if (pending < 0) pending += kMessageLogLines;
  if (pending <= kWindowLines)
    displayTimer += step;
  else
    displayTimer = kSkipHold;
  if (displayTimer > kHoldTicks) {
    scrollTimer = kScrollTicks;
    displayTimer = 0.0f;
  }
}
