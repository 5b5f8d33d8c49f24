/*
 * Turns the mouse position and one held action into touch samples, reports and gesture results for
 * two panels. Each UpdateTouchPanels call appends a sample to each panel's ring, compares the
 * newest two into reports, runs the recognisers on those and updates the lists last; the getters
 * read what that call left behind. InitTouchPanels must come first, as it sets the raw rectangle
 * and output ranges, and SetTouchPanelEnable must then switch the front panel on before the cursor
 * counts as a touch. Samples and gesture rectangles stay in raw pixels, and positions are
 * converted when a report or query needs them.
 */
#include "input/touch_panel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/save/save_dialog.h"
#include "core/table/number.h"
#include "graphics/device/game_window.h"
#include "input/input_host.h"
#include "input/key_binding.h"
#include "platform/os.h"

namespace {

constexpr int32_t kLastTouchId = 127;
constexpr int32_t kDefaultTapTarget = 1;
constexpr uint32_t kDefaultHoldTime = 1000;
// Serves twice: the longest press that still counts as a tap, and the longest pause after a tap
// before its series is closed.
constexpr int32_t kTapWindowMs = 200;
constexpr float kTapSlop = 0.025f;    // of the panel's width or height
constexpr float kHoldSlop = 0.0075f;
constexpr float kTouchZ = 255.0f;
constexpr float kVirtualWidth = 480.0f;

// Sums that cannot overflow; a result beyond 32 bits wraps.
int32_t AddInt(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<int64_t>(a) + b); }

// An empty rectangle contains no point, so a panel whose active rectangle is all zero cannot be
// touched.
bool Inside(const TouchRect& r, int32_t x, int32_t y) { return x >= r.x1 && x < r.x2 && y >= r.y1 && y < r.y2; }

// n / d, or 0 when d is 0: a measure against an empty range reads as none.
float Ratio(float n, float d) { return d != 0.0f ? n / d : 0.0f; }

// A raw coordinate in lo..hi mapped onto out_lo..out_hi; an empty raw range
// gives the low end.
float MapAxis(int32_t raw, int32_t lo, int32_t hi, float out_lo, float out_hi) {
  // The bounds become floats before subtracting, so extreme integers cannot overflow. Raw 480 in
  // 0..1920 onto -1..1 gives 0.25 * 2 - 1 = -0.5; an output range that runs downwards, such as
  // 1..-1, flips the axis by the same formula.
  const float span = static_cast<float>(hi) - static_cast<float>(lo);
  return Ratio(static_cast<float>(raw) - static_cast<float>(lo), span) * (out_hi - out_lo) + out_lo;
}

struct Point3 {
  float x, y, z;
};

// A report's start and current position.
void Place(TouchReport* r, const Point3& start, const Point3& now) {
  r->startX = start.x;
  r->startY = start.y;
  r->startZ = start.z;
  r->x = now.x;
  r->y = now.y;
  r->z = now.z;
}

Point3 Convert(const TouchPanel& p, const TouchSample& s) {
  return Point3{MapAxis(s.x, p.activeRect.x1, p.activeRect.x2, p.outX1, p.outX2),
                MapAxis(s.y, p.activeRect.y1, p.activeRect.y2, p.outY1, p.outY2),
                static_cast<float>(s.z) / kTouchZ * (p.outZ2 - p.outZ1) + p.outZ1};
}

// writeIndex is the next slot to fill, so the newest sample sits one behind it. Adding
// kTouchHistory first keeps the index from going negative: with writeIndex 0 it gives 63, and
// Previous gives 62.
const TouchSample& Newest(const TouchPanel& p) { return p.history[(p.writeIndex + kTouchHistory - 1) % kTouchHistory]; }
const TouchSample& Previous(const TouchPanel& p) {
  return p.history[(p.writeIndex + kTouchHistory - 2) % kTouchHistory];
}

void Append(TouchPanel* p, const TouchSample& s) {
  p->history[p->writeIndex] = s;
  p->writeIndex = (p->writeIndex + 1) % kTouchHistory;
}

void ClearCaptured(TouchPanel* p) { std::fill(std::begin(p->capturedIds), std::end(p->capturedIds), -1); }

bool IsCaptured(const TouchPanel& p, int32_t id) {
  return std::find(std::begin(p.capturedIds), std::end(p.capturedIds), id) != std::end(p.capturedIds);
}

// An id is stored once; when all the slots are taken a further id is dropped.
void Capture(TouchPanel* p, int32_t id) {
  if (IsCaptured(*p, id)) return;
  int32_t* slot = std::find(std::begin(p->capturedIds), std::end(p->capturedIds), -1);
  if (slot != std::end(p->capturedIds)) *slot = id;
}

// Forgets the progress of a series but keeps the target, the area and the last report, so the
// recogniser stays armed.
void ResetTap(TouchPanel* p) {
  p->tapState = 0;
  p->tapCount = 0;
  p->tapValid = 0;
}

void ResetHold(TouchPanel* p) {
  p->holdMoved = 0;
  p->holdValid = 0;
}

void ResetDrag(TouchPanel* p) {
  p->dragCancelled = 0;
  p->dragValid = 0;
}

// An area in output units as render pixels of the active rectangle.
TouchRect AreaToRect(const TouchPanel& p, const TouchArea& a) {
  // The ratios work in either direction of the output range, while width and height use its
  // absolute size, so an area extends right and down in pixels even when y runs 1..-1. The final 1
  // includes the far edge in the half-open rectangle: with 0..1920 on both sides, x 400 and width
  // 200 become 400..601.
  const TouchRect& r = p.activeRect;
  const float w = static_cast<float>(r.x2) - static_cast<float>(r.x1);
  const float h = static_cast<float>(r.y2) - static_cast<float>(r.y1);
  TouchRect out;
  out.x1 = AddInt(r.x1, TruncToInt(Ratio(a.x - p.outX1, p.outX2 - p.outX1) * w));
  out.y1 = AddInt(r.y1, TruncToInt(Ratio(a.y - p.outY1, p.outY2 - p.outY1) * h));
  out.x2 = AddInt(AddInt(out.x1, TruncToInt(Ratio(a.width, std::fabs(p.outX2 - p.outX1)) * w)), 1);
  out.y2 = AddInt(AddInt(out.y1, TruncToInt(Ratio(a.height, std::fabs(p.outY2 - p.outY1)) * h)), 1);
  return out;
}

// How far the event lies from its start, as the larger share of the output
// width or height.
float MoveShare(const TouchPanel& p, const TouchReport& e) {
  // A share rather than a distance, so the slop limits hold for any output range: 48 units in a
  // 1920 wide range are 0.025.
  return std::max(Ratio(std::fabs(e.x - e.startX), std::fabs(p.outX2 - p.outX1)),
                  Ratio(std::fabs(e.y - e.startY), std::fabs(p.outY2 - p.outY1)));
}

}  // namespace

// Everything starts at zero, so the panels are disabled and have empty ranges until
// InitTouchPanels runs.
TouchPanelEmu::TouchPanelEmu() : panels{}, reports{}, reportCount(0), suspended(0), lists(this) {}

// Null for a number out of range. The methods that change a panel use this as a range check and
// then index the array themselves.
const TouchPanel* TouchPanelEmu::Panel(int32_t panel) const {
  return panel >= 0 && panel < kTouchPanels ? &panels[panel] : nullptr;
}

void TouchPanelEmu::InitTouchPanels() {
  // The viewport in render pixels. Until the window and the render area have
  // a size there is nowhere to touch.
  TouchRect active{0, 0, 0, 0};
  InputHost& host = GetInputHost();
  int32_t vx = 0, vy = 0;
  host.GetViewportOrigin(&vx, &vy);
  const int32_t ww = host.GetWindowWidth(), wh = host.GetWindowHeight();
  const int32_t rw = host.GetScreenWidth(), rh = host.GetScreenHeight();
  // Window pixels are divided by the window-to-render scale, and the far edges mirror the near
  // ones, which takes the margins as equal on both sides. A 640 high window for 1280 render lines
  // with origin y 50 gives 50 / 0.5 = 100, so y runs 100..1180.
  if (ww > 0 && wh > 0 && rw > 0 && rh > 0) {
    active.x1 = TruncToInt(static_cast<float>(vx) / (static_cast<float>(ww) / static_cast<float>(rw)));
    active.y1 = TruncToInt(static_cast<float>(vy) / (static_cast<float>(wh) / static_cast<float>(rh)));
    active.x2 = rw - active.x1;
    active.y2 = rh - active.y1;
  }
  for (TouchPanel& p : panels) {
    p = TouchPanel{};
    p.activeRect = active;
    p.outX1 = -1.0f;
    p.outX2 = 1.0f;
    p.outY1 = 1.0f;
    p.outY2 = -1.0f;
    p.outZ1 = 0.0f;
    p.outZ2 = 1.0f;
    p.tapTarget = kDefaultTapTarget;
    p.holdTime = kDefaultHoldTime;
    // Value initialisation leaves zeros here, and 0 is a valid touch id, so the slots must be set
    // to -1 to read as empty.
    ClearCaptured(&p);
  }
  reports[0] = reports[1] = TouchReport{};
  reportCount = 0;
  suspended = 0;
  lists.BindPanels(this);
  lists.ResetListController();
}

void TouchPanelEmu::SetTouchPanelEnable(int32_t panel, int32_t on) {
  if (Panel(panel) != nullptr) panels[panel].enabled = on != 0 ? 1 : 0;
}

void TouchPanelEmu::ResetTouchPanelRanges() {
  // Render pixels per unit: a 1920 wide screen gives 4, so the front panel's y range is 0..1088
  // and the rear's 109..890. Gesture rectangles are computed when armed, so those already armed
  // keep their old pixels after this call.
  const float s = static_cast<float>(GetInputHost().GetScreenWidth()) / kVirtualWidth;
  const float y_ranges[kTouchPanels][2] = {{0.0f, 272.0f}, {27.25f, 222.5f}};
  for (int32_t i = 0; i < kTouchPanels; ++i) {
    TouchPanel& p = panels[i];
    p.outX1 = 0.0f;
    p.outX2 = kVirtualWidth * s;
    p.outY1 = y_ranges[i][0] * s;
    p.outY2 = y_ranges[i][1] * s;
    p.outZ1 = 0.0f;
    p.outZ2 = 1.0f;
  }
}

void TouchPanelEmu::EnableTouchGestures(int32_t panel, uint32_t mask, int32_t parameter, const TouchArea* area) {
  if (Panel(panel) == nullptr) return;
  TouchPanel& p = panels[panel];
  const TouchRect rect = area != nullptr ? AreaToRect(p, *area) : p.activeRect;
  // Bits already armed are left out, so a second call cannot change their area or parameter; clear
  // the gestures first for that. With tap armed, mask 6 leaves only hold, bit 4.
  const uint32_t arm = mask & ~p.gestureMask;
  if ((arm & kGestureTap) != 0) {
    ResetTap(&p);
    p.tapTarget = parameter > 1 ? parameter : kDefaultTapTarget;
    p.tapRect = rect;
  }
  if ((arm & kGestureHold) != 0) {
    ResetHold(&p);
    // The one parameter serves tap and hold alike when both are armed in a single call. Zero is
    // kept as a hold time and reports from the first tick, while for tap it becomes one tap.
    p.holdTime = parameter >= 0 ? static_cast<uint32_t>(parameter) : kDefaultHoldTime;
    p.holdRect = rect;
  }
  if ((arm & kGestureDrag) != 0) {
    ResetDrag(&p);
    p.dragRect = rect;
  }
  // Only bits with a recogniser are recorded, so a pinch bit in the mask is dropped.
  p.gestureMask |= arm & (kGestureTap | kGestureHold | kGestureDrag);
}

void TouchPanelEmu::ClearTouchPanelGestures() {
  for (TouchPanel& p : panels) {
    ResetTap(&p);
    ResetHold(&p);
    ResetDrag(&p);
    p.tapTarget = kDefaultTapTarget;
    p.holdTime = kDefaultHoldTime;
    p.gestureMask = 0;
    // Arming gestures again does not undo this; SetTouchPanelEnable has to be called as well.
    p.enabled = 0;
  }
}

void TouchPanelEmu::UpdateTouchPanels() {
  const bool down = IsActionHeld("Touch", 0);
  const bool suspend = TouchSuspended != 0;
  const bool touch_off = GetInputHost().GetSettingByte(kSettingTouchOff) != 0;
  int32_t mouse_x = 0, mouse_y = 0;
  GetMousePosition(&mouse_x, &mouse_y);
  const uint32_t now = platform::TickMs();

  for (int32_t i = 0; i < kTouchPanels; ++i) {
    TouchPanel& p = panels[i];
    // Read before Append, so this is still the sample of the last tick.
    const bool was_touching = Newest(p).touching != 0;
    TouchSample s{mouse_x, mouse_y, 0, 0, 0, 0, now};
    if (!touch_off && i == 0 && down && p.enabled != 0 && Inside(p.activeRect, mouse_x, mouse_y)) {
      // A new id is taken on the first tick of a touch and kept while it lasts. Ids run up to 127
      // and then start again at 0, so an id names a touch only among recent ones.
      if (!was_touching) p.nextId = p.nextId >= kLastTouchId ? 0 : p.nextId + 1;
      s.touching = 1;
      s.z = 255;
      if (suspend) {
        // A touch already down when input is suspended is captured once;
        // every later one reads as none.
        if (suspended == 0) {
          s.captured = 1;
          Capture(&p, p.nextId);
        } else {
          s.touching = 0;
          s.z = 0;
          ClearCaptured(&p);
        }
      }
    } else {
      ClearCaptured(&p);
    }
    s.id = p.nextId;
    p.touchCount = s.touching;
    Append(&p, s);
  }

  reportCount = 0;
  for (int32_t i = 0; i < kTouchPanels; ++i) {
    // A panel without a report leaves its slot to the next one, so the reports lie without gaps
    // from index 0.
    if (MakeReport(i, &reports[reportCount])) ++reportCount;
  }
  if (reportCount == 0) reports[0].kind = reports[1].kind = kTouchNoReport;

  for (int32_t i = 0; i < kTouchPanels; ++i) RunGestures(i, mouse_x, mouse_y);

  // Stored after the sampling loop, which needs the previous tick's value to tell the start of a
  // suspension from its later ticks.
  suspended = TouchSuspended;
  lists.UpdateLists(-1);
}

// Decides by the newest two samples and returns false when there is nothing to tell. The captured
// test comes first, since a captured touch would otherwise pass as moved; on the next tick its end
// gives no ended report.
bool TouchPanelEmu::MakeReport(int32_t panel, TouchReport* report) {
  TouchPanel& p = panels[panel];
  const TouchSample& n = Newest(p);
  const TouchSample& q = Previous(p);
  int32_t kind;
  if (n.touching != 0 && n.captured != 0) {
    kind = kTouchCaptured;
  } else if (n.touching != 0 && q.touching != 0) {
    kind = kTouchMoved;
  } else if (n.touching != 0) {
    kind = kTouchBegan;
    // Must be set before the conversion below, so that a new touch reports its own position as its
    // start.
    p.began = n;
  } else if (q.touching != 0 && q.captured == 0) {
    kind = kTouchEnded;
  } else {
    return false;
  }
  const Point3 start = Convert(p, p.began);
  const Point3 now = Convert(p, n);
  TouchReport& r = *report;
  r = TouchReport{};
  r.kind = kind;
  r.panel = panel;
  r.id = n.id;
  Place(&r, start, now);
  if (kind != kTouchBegan) {
    // Per 1/30 s whatever the frame rate, as the per-tick code expects.
    const Point3 before = Convert(p, q);
    // Scales the x and y steps only; the z step stays as measured for the tick.
    const float ratio = GetInputHost().GetFrameRatio();
    r.dx = (now.x - before.x) * ratio;
    r.dy = (now.y - before.y) * ratio;
    r.dz = now.z - before.z;
  }
  // Unsigned subtraction gives the right span even when the millisecond clock wraps: 5 minus
  // 4294967286 is 15.
  r.duration = static_cast<int32_t>(n.time - p.began.time);
  // Kept for RunGestures, which measures idle time and cursor movement from the last touch once
  // there are no more reports.
  if (kind == kTouchCaptured || kind == kTouchEnded) {
    p.ended = n;
    p.lastReport = r;
  }
  return true;
}

void TouchPanelEmu::RunGestures(int32_t panel, int32_t mouse_x, int32_t mouse_y) {
  TouchPanel& p = panels[panel];
  // Cleared before anything else, so a gesture result can be read only until the next update.
  p.tapValid = p.holdValid = p.dragValid = 0;

  // This tick's report of the panel; without one, an idle event at the
  // cursor measured from the last touch's end.
  TouchReport e{};
  bool reported = false;
  for (int32_t i = 0; i < reportCount; ++i) {
    if (reports[i].panel != panel) continue;
    e = reports[i];
    reported = true;
    break;
  }
  if (!reported) {
    const TouchReport& last = p.lastReport;
    e.kind = kTouchNoReport;
    e.panel = panel;
    e.id = last.id;
    Place(&e, Point3{last.startX, last.startY, last.startZ}, Convert(p, Newest(p)));
    e.duration = static_cast<int32_t>(Newest(p).time - p.ended.time);
  }
  // Between taps this compares the cursor with the start of the last touch, so moving away while
  // the button is up also breaks a series.
  const float moved = MoveShare(p, e);

  // A series goes from armed through ended touches to a report. With a target of 2, two presses of
  // 120 ms with a 100 ms pause fire on the second release with count 2; a single press fires once
  // more than 200 ms have passed, with count 1. A press longer than 200 ms discards the series.
  // While the cursor is outside the area the state stands still.
  if ((p.gestureMask & kGestureTap) != 0 && Inside(p.tapRect, mouse_x, mouse_y)) {
    if (moved > kTapSlop) ResetTap(&p);
    const auto fire = [&p, &e] {
      p.tapReport = TouchTapReport{e.id, 2, p.tapCount, e.x, e.y};
      p.tapValid = 1;
      p.tapState = 0;
      p.tapCount = 0;
    };
    if (p.tapState == 0) {
      if (e.kind == kTouchBegan) p.tapState = 1;
    } else if (e.kind == kTouchEnded) {
      if (e.duration <= kTapWindowMs) {
        if (++p.tapCount >= p.tapTarget) fire();
      } else {
        ResetTap(&p);
      }
    } else if (e.kind == kTouchNoReport && e.duration > kTapWindowMs) {
      // The end of a series of taps that did not reach the target. A touch
      // that ended outside the area counted no tap, and its end is none.
      if (p.tapCount > 0) fire();
      else ResetTap(&p);
    } else if (e.kind == kTouchCaptured) {
      ResetTap(&p);
    }
  }

  // Movement is latched, so returning to the start does not revive a hold. Once the time is
  // reached, a still touch reports on each further tick, its ending tick included. Both times are
  // widened to 64 bits, so the signed duration is not converted to unsigned in the comparison.
  if ((p.gestureMask & kGestureHold) != 0 && Inside(p.holdRect, mouse_x, mouse_y)) {
    if (e.kind == kTouchNoReport) {
      p.holdMoved = 0;
    } else if (p.holdMoved != 0 || moved >= kHoldSlop) {
      p.holdMoved = 1;
    } else if (static_cast<int64_t>(e.duration) >= static_cast<int64_t>(p.holdTime)) {
      p.holdReport = TouchHoldReport{e.id, e.kind, e.x, e.y};
      p.holdValid = 1;
    }
  }

  // No slop applies, so a drag reports from the first tick of a touch. Leaving the area, or
  // starting outside it, cancels the drag until a tick without a report.
  if ((p.gestureMask & kGestureDrag) != 0) {
    if (e.kind == kTouchNoReport) {
      p.dragCancelled = 0;
    } else if (!Inside(p.dragRect, mouse_x, mouse_y)) {
      p.dragCancelled = 1;
    } else if (p.dragCancelled == 0) {
      p.dragReport = TouchDragReport{e.id, e.kind, e.startX, e.startY, e.x, e.y, e.dx, e.dy};
      p.dragValid = 1;
    }
  }
}

int32_t TouchPanelEmu::GetTouchCount(int32_t panel) const {
  const TouchPanel* p = Panel(panel);
  return p != nullptr ? p->touchCount : 0;
}

bool TouchPanelEmu::GetTouchReport(int32_t index, TouchReport* out) const {
  if (index < 0 || index >= reportCount) return false;
  *out = reports[index];
  return true;
}

// Returns 0 and leaves the outputs unwritten when there is no touch, the panel is out of range or
// the index is not 0.
int32_t TouchPanelEmu::GetTouchSample(int32_t panel, int32_t index, int32_t* id, float* x, float* y, float* z) const {
  const TouchPanel* p = Panel(panel);
  if (p == nullptr || p->touchCount == 0) return 0;
  const TouchSample& s = Newest(*p);
  if (index < 0 || index >= s.touching) return 0;
  const Point3 at = Convert(*p, s);
  *id = s.id;
  *x = at.x;
  *y = at.y;
  *z = at.z;
  return IsCaptured(*p, s.id) ? 2 : 1;
}

bool TouchPanelEmu::GetTapReport(int32_t panel, int32_t index, TouchTapReport* out) const {
  const TouchPanel* p = Panel(panel);
  // Tests the current global and not the value saved by the last update, so a suspension set since
  // then already withholds the tap.
  if (p == nullptr || index != 0 || p->tapValid == 0 || TouchSuspended != 0) return false;
  *out = p->tapReport;
  return true;
}

bool TouchPanelEmu::GetHoldReport(int32_t panel, int32_t index, TouchHoldReport* out) const {
  const TouchPanel* p = Panel(panel);
  if (p == nullptr || index != 0 || p->holdValid == 0) return false;
  *out = p->holdReport;
  return true;
}

bool TouchPanelEmu::GetDragReport(int32_t panel, int32_t index, TouchDragReport* out) const {
  const TouchPanel* p = Panel(panel);
  if (p == nullptr || index != 0 || p->dragValid == 0) return false;
  *out = p->dragReport;
  return true;
}

void TouchPanelEmu::ClearTouchIds(int32_t panel) {
  if (Panel(panel) != nullptr) ClearCaptured(&panels[panel]);
}

// The value is not clamped: onto 0..100 from 0..1, 0.5 gives 50 and 1.5 gives 150.
int32_t ScaleToIntRange(int32_t low, int32_t high, float from, float to, float value) {
  const float span = static_cast<float>(high) - static_cast<float>(low);
  return AddInt(TruncToInt(Ratio(value - from, to - from) * span), low);
}

bool TouchPanelStubFalse(int32_t, int32_t) { return false; }

int32_t UnlockTrophy(int32_t achievement) {
  GetInputHost().UnlockAchievement(achievement);
  return 0;
}
