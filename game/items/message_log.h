// The pick-up log of the game scene: a ring of short tagged-text lines that
// other code appends and that scrolls up at the left of the HUD. The draw
// (render/message_log.h) reads the window from the read index to the write
// index and the scroll countdown.
#pragma once

#include <cstdint>

class GameMain;

constexpr int32_t kMessageLogLines = 100;
constexpr int32_t kMessageLogLineBytes = 96;

struct MessageLog {
  GameMain* owner = nullptr;
  char text[kMessageLogLines][kMessageLogLineBytes] = {};  // Shift-JIS, zero-terminated
  uint32_t colour[kMessageLogLines] = {};  // 0xAARRGGBB; the value appended with the line
  int32_t display[kMessageLogLines] = {};  // cleared when the line is written
  int32_t writeIndex = 0;  // one past the newest line
  int32_t readIndex = 0;   // the oldest line still in the window
  int32_t firstShown = 0;  // the oldest line kept; the ring is full when the write index comes round to it
  float displayTimer = 0.0f;  // ticks the current line has been held
  float scrollTimer = 0.0f;   // counts down from 5 while a scroll step runs

  // Appends a line; only kind 0 does anything. A full ring drops its oldest
  // line, moving the read index past it when it was still waiting there.
  void AddTextLog(int32_t kind, const char* line, uint32_t value);
  // Once a tick: holds the current line 90 ticks (none with more than 10
  // waiting), then scrolls it away over 5.
  void StepTextLog();
};
