// The HUD's notice queue: level-up and skill panels and the text lines that
// player control, the entry-point prompts and the game scene post every
// tick while they apply; the lines slide in at the right edge. The notices
// live in their "CPSprite" pool (at most eight queued); a finished notice
// leaves through the deferred queue (kind 30), map loading drops them all.
#pragma once

#include <cstdint>

constexpr int32_t kNoticeQueueLimit = 8;
constexpr int32_t kNoticeTextBytes = 128;
constexpr uint32_t kNoticeLevelUp = 0;
constexpr uint32_t kNoticeSkill = 1;
constexpr uint32_t kNoticeTextPanel = 2;
constexpr uint32_t kNoticeLineTop = 3;  // text lines: rows 0 and 1
constexpr uint32_t kNoticeLineLow = 4;
// Deferred-release kind that removes one notice from its pool.
constexpr uint32_t kAtodeNotice = 30;

struct NoticePopup {
  uint32_t kind;  // 0 level-up, 1 skill, 2 text panel, 3 and 4 text lines
  int32_t phase;  // a text line's slide: 0 waiting, 1..6 in, 7 shown, 8..16 out
  float timer;    // ticks shown
  float hold;     // ticks since the current line started its hold
  int32_t member;
  int32_t value;  // the skill slot; -1 for level-ups
  int32_t flag;   // skill panels: label set 1..3
  float alpha;    // a text line's computed alpha
  char text[kNoticeTextBytes];
};

// Queues a panel notice. 0 when eight notices are queued, when a queued
// notice younger than 2 ticks has the same kind, member, value and flag, or
// when no record can be had; else 1.
int32_t PopupQueueAdd(uint32_t kind, int32_t member, int32_t value, int32_t flag);
// Queues a text of the kind (kept to 127 bytes). 0 when eight notices are
// queued, when one of the kind with the same text is queued already (a line
// of kinds 3 and 4 is then kept or brought back from its fade), or when no
// record can be had; else 1.
int32_t PopupQueueAddText(int32_t kind, const char* text);
// One tick: the show level, the panels' timers and the text lines' slides.
void PopupQueueUpdate();
// The 2D pass: centre and side panels and the text lines.
void PopupDraw();
// Removes every notice at once, revoking their queued removals.
void PopupQueueFreeAll();

// A centre panel's size and alphas at its timer (level-ups and text
// panels): it opens sideways over 4 ticks and downwards until 10, flashes
// until 20, closes from 65 and is gone at 78.
struct NoticePanelShape {
  bool shown;
  float width, height;
  float frameAlpha, textAlpha;
  float flash;  // 0..1, added as grey to the face
};
NoticePanelShape CentrePanelShape(float timer, float fullWidth, float fullHeight);
// How far a skill panel has slid in from the right edge: in over 10 ticks,
// out from 80 to 90; 0 after.
float SidePanelSlide(float timer, float fullWidth);
// How far a text line of the width has come in from the right edge at its
// alpha: 0 at alpha 0, its width and 16 more at full alpha.
int32_t NoticeLineOffset(float alpha, int32_t width);

// The queued notices, in queue order.
int32_t GetNoticeCount();
const NoticePopup* GetNotice(int32_t index);
// The show level shared by the panels, 0..7.
float GetNoticeShowLevel();
void SetNoticeShowLevel(float level);
