/*
 * Turns panel reports and zoom input into tap, hold, drag and pinch states and offers them to a
 * list of screen regions. Each update refreshes the panels, advances the gestures and only then
 * walks the regions, so a region sees the state of the same tick. The nearest region hit is passed
 * to the handler, and the id of the region that owns a drag is carried over to the next tick.
 * Regions are arena nodes in a doubly linked list that this object frees. Without panels from
 * InitTouchGesture an update stops before the gestures and regions.
 */
#include "input/touch_gesture.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/memory/mem_alloc.h"
#include "graphics/device/game_window.h"
#include "input/button_assign.h"
#include "input/input_host.h"
#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "input/touch_panel.h"
#include "platform/os.h"

namespace {

constexpr float kVirtualWidth = 480.0f;
constexpr float kCentreX = 240.0f;
constexpr float kCentreY = 136.0f;
constexpr float kPinchZoomRate = 0.08f;  // distance change per tick at full zoom
constexpr int32_t kWheelNotch = 120;
constexpr float kDragMovedSq = 100.0f;  // 10 units from the drag's start

// Render pixels to screen units. Before the render size is known every
// position reads as 0.
float ToUnits(float pixels) {
  // The factor is pixels per unit: at a render width of 960 it is 2, so pixel 300 becomes unit
  // 150.
  const float s = static_cast<float>(GetInputHost().GetScreenWidth()) / kVirtualWidth;
  return s > 0.0f ? pixels / s : 0.0f;
}

// Runs at most once a tick for each gesture state, which is what keeps an ended gesture visible
// for one tick: continuing becomes ended now and idle at the next call.
void Release(uint32_t* state) {
  if (*state == kGestureBegan || *state == kGestureContinuing) {
    *state = kGestureEnded;
  } else if (*state == kGestureEnded) {
    *state = kGestureIdle;
  }
}

float Distance(const TouchPinchPoints& p) { return std::hypot(p.x2 - p.x1, p.y2 - p.y1); }

// Squared distance of the point to the region's centre, or -1 when the point
// lies outside it (edges belong to the region).
float HitDistance(const TouchRegion& r, float x, float y) {
  // Squared distances are enough to rank regions and need no root: in a rectangle from 0,0 to
  // 100,40 the point 50,30 scores 100.
  if (r.shape == 0) {
    if (x < r.x1 || x > r.x2 || y < r.y1 || y > r.y2) return -1.0f;
    const float dx = x - (r.x1 + r.x2) / 2.0f;
    const float dy = y - (r.y1 + r.y2) / 2.0f;
    return dx * dx + dy * dy;
  }
  const float dx = x - r.x1;
  const float dy = y - r.y1;
  const float d = dx * dx + dy * dy;
  return d <= r.y2 * r.y2 ? d : -1.0f;
}

}  // namespace

// Leaves the region list, the handler, the last touch count and the drag's owner as they are, so
// regions survive a second call.
void TouchGesture::InitTouchGesture(TouchPanelEmu* panel_emu) {
  panels = panel_emu;
  tapped = 0;
  holdState = tapCount = holdStart = holdDuration = 0;
  tapX = tapY = 0.0f;
  dragState = dragStart = dragDuration = 0;
  touchX = touchY = dragStartX = dragStartY = dragDX = dragDY = 0.0f;
  dragMoved = 0;
  pinchState = pinchStart = pinchDuration = lastZoomTime = 0;
  pinchNow = pinchPrevious = pinchStartPoints = TouchPinchPoints{};
  hitRegionId = -1;
  regionHit = 0;
}

void TouchGesture::SetTouchRegionHandler(TouchRegionHandler handler) { regionHandler = handler; }

void TouchGesture::UpdateTouchGesture() {
  // Cleared before the touches are read, so a touch or wheel step in the same tick sets the mode
  // back to 1.
  if (IsAnyInput(0)) pointerMode = 0;
  if (panels == nullptr) return;
  panels->UpdateTouchPanels();
  tapped = 0;
  const int32_t n = panels->GetTouchCount(0);
  const uint32_t now = platform::TickMs();

  if (n < lastTouchCount) {
    // Lifted: a tap may end with it; every other gesture ends.
    lastTouchCount = n;
    TouchTapReport tap;
    if (n == 0 && panels->GetTapReport(0, 0, &tap)) TakeTap(tap.x, tap.y, tap.count);
    Release(&holdState);
    Release(&dragState);
    Release(&pinchState);
  } else {
    lastTouchCount = n;
    if (n > 0 || GetMouseWheel() != 0) pointerMode = 1;
    const float amount = ZoomAmount();
    const bool zoom = amount != 0.0f;
    // A running pinch comes here even without zoom input, because UpdatePinch is what moves it to
    // ended.
    if (pinchState == kGestureBegan || pinchState == kGestureContinuing || zoom) {
      UpdatePinch(zoom, amount, now);
    } else {
      Release(&pinchState);
      if (n < 2) {
        UpdateSingleTouch(now);
      } else {
        // A second finger ends the hold and the drag; fingers never start a pinch, only zoom input
        // does.
        Release(&holdState);
        Release(&dragState);
      }
    }
  }
  UpdateRegions();
}

float TouchGesture::ZoomAmount() const {
  float amount = 0.0f;
  if (GetStickZoomInput(&amount)) return amount;
  const int32_t wheel = GetMouseWheel();
  // The division is between integers, so part of a notch is dropped: 60 / 120 gives 0, which the
  // caller takes as no zoom. A wheel bound to neither action falls through to the held actions.
  if (wheel != 0) {
    // Whole notches, at most one a tick towards zooming in.
    const float notches = std::min(1.0f, static_cast<float>(wheel / kWheelNotch));
    const uint32_t code = wheel > 0 ? kMouseWheelUp : kMouseWheelDown;
    const float in = wheel > 0 ? notches : -notches;
    if (IsActionBoundTo("ZoomIn", kBindMouse, code, 0)) return in;
    if (IsActionBoundTo("ZoomOut", kBindMouse, code, 0)) return -in;
  }
  if (IsActionHeld("ZoomIn", 0)) return 1.0f;
  if (IsActionHeld("ZoomOut", 0)) return -1.0f;
  return 0.0f;
}

void TouchGesture::UpdatePinch(bool zoom, float amount, uint32_t now) {
  const TouchPinchPoints old = pinchNow;
  // Only an idle pinch starts afresh. Zoom input that returns while the state is still ended
  // carries on the same pinch, with its start time and start points.
  const bool start = pinchState == kGestureIdle;
  if (start) {
    // Made-up fingers on opposite sides of the screen's centre, about 275.9 units apart, give the
    // zoom a distance to scale.
    pinchNow = TouchPinchPoints{120.0f, 360.0f, 68.0f, 204.0f};
  } else if (zoom) {
    // Scales the distance by f about the screen's centre; the points swap
    // sides, which leaves the distance and the midpoint as they should be.
    const float f = 1.0f + GetInputHost().GetFrameStep() * amount * kPinchZoomRate;
    // With a frame step of 1 and an amount of 1, f is 1.08: x1 goes from 120 to 369.6 and x2 from
    // 360 to 110.4, so their gap grows from 240 to 259.2.
    pinchNow.x1 = (kCentreX - old.x1) * f + kCentreX;
    pinchNow.x2 = (kCentreX - old.x2) * f + kCentreX;
    pinchNow.y1 = (kCentreY - old.y1) * f + kCentreY;
    pinchNow.y2 = (kCentreY - old.y2) * f + kCentreY;
  } else {
    pinchState = kGestureEnded;
  }
  // When the zoom has stopped, the points did not move, so previous equals current and
  // GetPinchDelta gives 0 on the ending tick.
  pinchPrevious = old;
  if (start) {
    pinchStartPoints = pinchPrevious = pinchNow;
    pinchStart = now;
    pinchDuration = 0;
    pinchState = kGestureBegan;
  } else if (zoom) {
    pinchDuration = now - pinchStart;
    pinchState = kGestureContinuing;
  }
  lastZoomTime = now;
  Release(&holdState);
  Release(&dragState);
}

void TouchGesture::TakeTap(float x, float y, int32_t count) {
  tapped = 1;
  tapCount = static_cast<uint32_t>(count);
  tapX = ToUnits(x);
  tapY = ToUnits(y);
  pointerMode = 1;
}

void TouchGesture::UpdateSingleTouch(uint32_t now) {
  TouchHoldReport hold;
  if (panels->GetHoldReport(0, 0, &hold)) {
    // The hold shares its position with the tap; a tap reported in the same tick overwrites it
    // further down.
    tapX = ToUnits(hold.x);
    tapY = ToUnits(hold.y);
    if (holdState == kGestureIdle || holdState == kGestureEnded) {
      holdState = kGestureBegan;
      holdStart = now;
      holdDuration = 0;
    } else {
      holdDuration = now - holdStart;
      holdState = kGestureContinuing;
    }
  } else {
    Release(&holdState);
  }

  TouchTapReport tap;
  if (panels->GetTapReport(0, 0, &tap)) TakeTap(tap.x, tap.y, tap.count);

  TouchDragReport drag;
  if (!panels->GetDragReport(0, 0, &drag)) {
    Release(&dragState);
    return;
  }
  touchX = ToUnits(drag.x);
  touchY = ToUnits(drag.y);
  if (dragState == kGestureIdle || dragState == kGestureEnded) {
    dragStartX = touchX;
    dragStartY = touchY;
    // The first tick reports no movement, as the start is taken from this very position; the
    // panel's delta counts from the second tick on.
    dragDX = dragDY = 0.0f;
    dragStart = now;
    dragDuration = 0;
    dragState = kGestureBegan;
    dragMoved = 0;
  } else {
    dragDX = ToUnits(drag.dx);
    dragDY = ToUnits(drag.dy);
    dragDuration = now - dragStart;
    dragState = kGestureContinuing;
    const float sx = touchX - dragStartX, sy = touchY - dragStartY;
    // The comparison is strict: an offset of 6,8 gives exactly 100 and does not count, while 8,8
    // gives 128 and does. Coming back towards the start does not clear the mark.
    if (sx * sx + sy * sy > kDragMovedSq) dragMoved = 1;
  }
}

void TouchGesture::UpdateRegions() {
  regionHit = 0;
  // The owner is rebuilt on each pass: it stays only if its region is met again below while the
  // drag is still going on, otherwise the drag has no owner.
  const int32_t last_drag_region = dragRegionId;
  dragRegionId = -1;

  const TouchRegion* winner = nullptr;
  float best = 0.0f;
  int32_t kind = 0;
  uint32_t state = 0;
  TouchRegion* next = nullptr;
  for (TouchRegion* r = regions; r != nullptr; r = next) {
    // Read before the node can be freed, since the loop could not step on from a freed node.
    next = r->next;
    if (r->removePending != 0) {
      Unlink(r);
      MemFree(r);
      continue;
    }
    // Counts down before the enabled test, so a delay of 1 takes effect in the next pass and the
    // region can already be hit in it.
    if (r->enableCountdown > 0 && --r->enableCountdown == 0) r->enabled = r->pendingEnabled;
    if (r->enabled == 0) continue;

    // The first active gesture the region takes.
    int32_t g = 0;
    uint32_t g_state = 0;
    float x = 0.0f, y = 0.0f;
    // A moving drag that had no owner last tick can still be caught by regions of the take-over
    // group; other regions ignore a drag that began outside them.
    const bool takes_over =
        dragState == kGestureContinuing && last_drag_region == -1 && r->group == kTouchRegionTakeOver;
    // A region is tested with one gesture per tick, in the order tap, hold, drag, pinch. One that
    // accepts both hold and drag gets the hold while both are active.
    if (tapped != 0 && (r->gestures & kGestureTap) != 0) {
      g = kGestureTap;
      g_state = tapped;
      x = tapX;
      y = tapY;
    } else if (holdState != kGestureIdle && (r->gestures & kGestureHold) != 0) {
      g = kGestureHold;
      g_state = holdState;
      x = tapX;
      y = tapY;
    } else if (dragState != kGestureIdle && (r->gestures & kGestureDrag) != 0 &&
               (dragState == kGestureBegan || last_drag_region >= 0 || takes_over)) {
      g = kGestureDrag;
      g_state = dragState;
      x = touchX;
      y = touchY;
      // Set before the hit test, so the region keeps its drag when the finger slides outside it.
      if (r->id == last_drag_region) dragRegionId = last_drag_region;
    } else if (pinchState != kGestureIdle && (r->gestures & kGesturePinch) != 0) {
      g = kGesturePinch;
      g_state = pinchState;
      // Uses the start points, which do not move with the zoom, so a pinch keeps hitting the same
      // place.
      x = (pinchStartPoints.x1 + pinchStartPoints.x2) / 2.0f;
      y = (pinchStartPoints.y1 + pinchStartPoints.y2) / 2.0f;
    }
    if (g == 0) continue;

    const float d = HitDistance(*r, x, y);
    // A tie goes to the region that comes first in the list, as an equal distance does not replace
    // the winner.
    if (d < 0.0f || (winner != nullptr && d >= best)) continue;
    if (g == kGestureDrag) {
      const bool begins = dragState == kGestureBegan ||
                          (dragState == kGestureContinuing && dragRegionId == -1 && r->group == kTouchRegionTakeOver);
      // Regions of one group pass a drag among themselves: a drag begun in group 5 also reaches
      // the other regions of group 5. Group -1 shares nothing, so there only the owner itself
      // matches.
      const bool shares = r->group == dragRegionGroup && (r->group != -1 || r->id == dragRegionId);
      if (!begins && !shares) continue;
      if (begins) {
        // The drag belongs to this region from now on.
        dragRegionId = r->id;
        dragRegionGroup = r->group;
        dragMoved = 0;
      }
    }
    winner = r;
    best = d;
    kind = g;
    state = g_state;
  }

  if (winner != nullptr) {
    // The handler may change the list; take what is needed first.
    const int32_t id = winner->id;
    const uintptr_t param = winner->param;
    // The hit fields are written after the call, so a handler that asks for the hit still reads 0
    // for this tick.
    if (regionHandler != nullptr) regionHandler(id, param, kind, state, dragMoved);
    regionHit = 1;
    hitRegionId = id;
    if (kind == kGestureTap) dragRegionId = -1;
  } else if (dragRegionId != -1) {
    // The drag's owner still counts as hit when no region won, for instance with the finger
    // outside it, but the handler is not called.
    regionHit = 1;
    hitRegionId = dragRegionId;
  }
}

void TouchGesture::GetTapPos(float* x, float* y) const {
  *x = tapX;
  *y = tapY;
}

void TouchGesture::GetTouchPos(float* x, float* y) const {
  *x = touchX;
  *y = touchY;
}

void TouchGesture::GetDragStartPos(float* x, float* y) const {
  *x = dragStartX;
  *y = dragStartY;
}

void TouchGesture::GetDragDelta(float* x, float* y) const {
  *x = dragDX;
  *y = dragDY;
}

uint32_t TouchGesture::MarkZoomTime() {
  lastZoomTime = platform::TickMs();
  return lastZoomTime;
}

float TouchGesture::GetPinchDelta() const { return Distance(pinchNow) - Distance(pinchPrevious); }

// The lower bound prevents a division by zero before the first pinch, when all points are 0 and
// the ratio comes out as 0.
float TouchGesture::GetPinchRatio() const {
  return Distance(pinchNow) / std::max(0.001f, Distance(pinchStartPoints));
}

void TouchGesture::GetPinchCenter(float* x, float* y) const {
  *x = (pinchStartPoints.x1 + pinchStartPoints.x2) / 2.0f;
  *y = (pinchStartPoints.y1 + pinchStartPoints.y2) / 2.0f;
}

void TouchGesture::GetPointerPos(float* x, float* y) const {
  int32_t mx = 0, my = 0;
  GetMousePosition(&mx, &my);
  *x = ToUnits(static_cast<float>(mx));
  *y = ToUnits(static_cast<float>(my));
}

int32_t TouchGesture::AddTouchRegion(int32_t id) {
  void* block = MemAlloc(sizeof(TouchRegion), "resList");
  if (block == nullptr) return -1;
  // Zero-initialises the node, which leaves it disabled, without gestures and with null links. An
  // id already in the list is not refused; FindTouchRegion then returns the older node.
  TouchRegion* r = new (block) TouchRegion{};
  r->id = id;
  if (regions == nullptr) {
    regions = r;
    return id;
  }
  TouchRegion* tail = regions;
  while (tail->next != nullptr) tail = tail->next;
  tail->next = r;
  r->prev = tail;
  return id;
}

TouchRegion* TouchGesture::FindTouchRegion(int32_t id) const {
  if (id == -1) return regions;
  for (TouchRegion* r = regions; r != nullptr; r = r->next) {
    if (r->id == id) return r;
  }
  return nullptr;
}

// Only takes the node out of the list; the caller still has to free it. A node without a
// predecessor is the head, so the list start moves on.
void TouchGesture::Unlink(TouchRegion* r) {
  if (r->prev != nullptr) r->prev->next = r->next;
  else regions = r->next;
  if (r->next != nullptr) r->next->prev = r->prev;
}

int32_t TouchGesture::RemoveTouchRegion(int32_t id) {
  TouchRegion* r = FindTouchRegion(id);
  if (r == nullptr) return 0;
  Unlink(r);
  MemFree(r);
  return 1;
}

void TouchGesture::ClearTouchRegions() {
  while (regions != nullptr) {
    TouchRegion* r = regions;
    // The head moves on before its node is freed, which leaves the list empty and usable at the
    // end.
    regions = r->next;
    MemFree(r);
  }
}

int32_t TouchGesture::SetTouchRegion(int32_t id, const TouchRegionDesc& desc) {
  TouchRegion* r = FindTouchRegion(id);
  if (r == nullptr) return 0;
  const int32_t own = r->id;
  // Assigns just the description part, so the list links and a running enable countdown survive.
  // When that countdown ends, it replaces the enabled value copied here.
  static_cast<TouchRegionDesc&>(*r) = desc;
  r->id = own;
  return 1;
}

int32_t TouchGesture::SetTouchRegionGroup(int32_t id, int32_t group) {
  TouchRegion* r = FindTouchRegion(id);
  if (r == nullptr) return 0;
  r->group = group;
  return 1;
}

int32_t TouchGesture::SetTouchRegionShape(int32_t id, uint32_t shape) {
  TouchRegion* r = FindTouchRegion(id);
  if (r == nullptr) return 0;
  r->shape = shape;
  return 1;
}

int32_t TouchGesture::SetTouchRegionRect(int32_t id, float x1, float y1, float x2, float y2) {
  TouchRegion* r = FindTouchRegion(id);
  if (r == nullptr) return 0;
  r->x1 = x1;
  r->y1 = y1;
  r->x2 = x2;
  r->y2 = y2;
  return 1;
}

int32_t TouchGesture::SetTouchRegionCircle(int32_t id, float x, float y, float radius) {
  // The radius travels in y2, where HitDistance reads it. The shape is not changed, so it has to
  // be set to a non-zero value separately.
  return SetTouchRegionRect(id, x, y, 0.0f, radius);
}

namespace {

// An immediate change also cancels a running countdown. With a delay the present enabled value
// stays in force until UpdateRegions has counted it down, and a new delay replaces the old one.
void Enable(TouchRegion* r, int32_t on, int32_t ticks) {
  r->pendingEnabled = on != 0 ? 1 : 0;
  if (ticks < 1) {
    r->enabled = r->pendingEnabled;
    r->enableCountdown = 0;
  } else {
    r->enableCountdown = ticks;
  }
}

}  // namespace

int32_t TouchGesture::EnableTouchRegion(int32_t id, int32_t on, int32_t ticks) {
  TouchRegion* r = FindTouchRegion(id);
  if (r == nullptr) return 0;
  Enable(r, on, ticks);
  return 1;
}

int32_t TouchGesture::EnableTouchRegionRange(int32_t first, int32_t last, int32_t on, int32_t ticks) {
  if (regions == nullptr) return 0;
  for (TouchRegion* r = regions; r != nullptr; r = r->next) {
    if (r->id >= first && r->id <= last) Enable(r, on, ticks);
  }
  // Also returned when no id fell within the range.
  return 1;
}
