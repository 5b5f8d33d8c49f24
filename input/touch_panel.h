// Touch-panel emulation: the menus and the field HUD read touches, and here
// the mouse plays the finger. While the action "Touch" is held (the left
// button by default) and the cursor lies in the 16:9 viewport, the cursor is
// a touch on the front panel. Two panels are kept, 0 front and 1 rear; the
// rear one is configured like the front but is never touched.
//
// Each tick the panels take one sample, compare it with the one before into
// touch reports (began, moved, captured, ended) and run three recognisers
// per panel: a counted tap, a hold and a drag. Raw positions are render
// pixels (the window's mouse position); reports give output units, a range
// per panel set by ResetTouchPanelRanges. Times are the millisecond clock.
#pragma once

#include <cstdint>

#include "input/list_scroll.h"

constexpr int32_t kTouchPanels = 2;
constexpr int32_t kTouchHistory = 64;
constexpr int32_t kTouchCapturedIds = 6;

// Gesture bits of EnableTouchGestures and of touch regions.
enum TouchGestureBit : uint32_t { kGestureTap = 2, kGestureHold = 4, kGestureDrag = 8, kGesturePinch = 16 };

enum TouchReportKind : int32_t {
  kTouchNoReport = 0,
  kTouchBegan = 1,
  kTouchMoved = 2,
  kTouchCaptured = 3,  // a touch held when touch input was suspended
  kTouchEnded = 4,
};

struct TouchSample {
  int32_t x, y;  // render pixels
  int32_t z;     // 255 while touching, else 0
  int32_t id;
  uint8_t touching;
  uint8_t captured;
  uint32_t time;  // ms
};

struct TouchReport {
  int32_t kind;  // TouchReportKind
  int32_t panel;
  int32_t id;
  float startX, startY, startZ;
  float x, y, z;
  float dx, dy, dz;  // since the last tick; dx, dy per 1/30 s
  int32_t duration;  // ms since the touch began
};

// Recogniser reports.
struct TouchTapReport {
  int32_t id;
  int32_t kind;   // always 2
  int32_t count;  // taps in the series
  float x, y;
};

struct TouchHoldReport {
  int32_t id;
  int32_t kind;  // of the touch report it came with
  float x, y;
};

struct TouchDragReport {
  int32_t id;
  int32_t kind;
  float startX, startY, x, y, dx, dy;
};

// Render pixels, half-open: x1 <= x < x2, y1 <= y < y2.
struct TouchRect {
  int32_t x1, y1, x2, y2;
};

// A recogniser's area in output units.
struct TouchArea {
  float x, y, width, height;
};

struct TouchPanel {
  int32_t capturedIds[kTouchCapturedIds];  // -1 empty
  TouchRect activeRect;
  float outX1, outY1, outX2, outY2, outZ1, outZ2;
  uint8_t enabled;
  uint32_t gestureMask;  // armed recognisers
  int32_t touchCount;    // 0 or 1
  int32_t nextId;        // 0..127

  TouchSample history[kTouchHistory];
  int32_t writeIndex;
  TouchSample began;       // the sample that started the current or last touch
  TouchSample ended;       // the sample of the last captured or ended report
  TouchReport lastReport;  // the last captured or ended report

  uint32_t tapState;  // 0 idle, 1 armed
  int32_t tapCount;
  int32_t tapTarget;
  TouchRect tapRect;
  TouchTapReport tapReport;
  uint8_t tapValid;

  uint32_t holdMoved;
  uint32_t holdTime;  // ms
  TouchRect holdRect;
  TouchHoldReport holdReport;
  uint8_t holdValid;

  uint32_t dragCancelled;
  TouchRect dragRect;
  TouchDragReport dragReport;
  uint8_t dragValid;
};

struct TouchPanelEmu {
  TouchPanelEmu();
  TouchPanelEmu(const TouchPanelEmu&) = delete;
  TouchPanelEmu& operator=(const TouchPanelEmu&) = delete;

  // Both panels back to their start: nothing armed or touched, the active
  // rectangle the viewport in render pixels, output x -1..1, y 1..-1, z 0..1,
  // disabled. Also resets the list controller.
  void InitTouchPanels();
  void SetTouchPanelEnable(int32_t panel, int32_t on);
  // Output ranges of 480 x 272 units in render pixels (the rear panel's y
  // range 27.25..222.5 units).
  void ResetTouchPanelRanges();
  // Arms the recognisers of the mask's bits 2, 4 and 8 that are not armed
  // yet: tap with the parameter as the taps wanted (at least 1), hold with it
  // as the time in ms (1000 when negative). The area (null: the active
  // rectangle) limits where the mouse must be.
  void EnableTouchGestures(int32_t panel, uint32_t mask, int32_t parameter, const TouchArea* area);
  // Disarms every recogniser and disables both panels.
  void ClearTouchPanelGestures();
  void UpdateTouchPanels();

  int32_t GetTouchCount(int32_t panel) const;
  // This tick's reports, index 0 first; false past the last.
  bool GetTouchReport(int32_t index, TouchReport* out) const;
  // The newest sample's id and position in output units: 0 without a touch,
  // 2 when its id was captured, else 1.
  int32_t GetTouchSample(int32_t panel, int32_t index, int32_t* id, float* x, float* y, float* z) const;
  // A recogniser's report of this tick (index 0 only). No tap is reported
  // while touch input is suspended.
  bool GetTapReport(int32_t panel, int32_t index, TouchTapReport* out) const;
  bool GetHoldReport(int32_t panel, int32_t index, TouchHoldReport* out) const;
  bool GetDragReport(int32_t panel, int32_t index, TouchDragReport* out) const;
  void ClearTouchIds(int32_t panel);

  TouchPanel panels[kTouchPanels];
  TouchReport reports[kTouchPanels];
  int32_t reportCount;
  uint8_t suspended;  // touch input was suspended at the last update
  ListController lists;

private:
  const TouchPanel* Panel(int32_t panel) const;
  bool MakeReport(int32_t panel, TouchReport* report);
  void RunGestures(int32_t panel, int32_t mouse_x, int32_t mouse_y);
};

// trunc((value - from) / (to - from) x (high - low)) + low; low for an empty
// range.
int32_t ScaleToIntRange(int32_t low, int32_t high, float from, float to, float value);
// A console query with nothing to ask here: always false.
bool TouchPanelStubFalse(int32_t a, int32_t b);
// The console trophy call: unlocks the achievement; returns 0.
int32_t UnlockTrophy(int32_t achievement);
