// Touch gestures and touch regions. The gesture object turns the front
// panel's reports into the gestures the game reacts to: a tap, a hold, a
// drag, and a two-finger pinch, which here comes from zoom input (the wheel,
// the zoom keys or a stick) rather than fingers. It keeps the touch regions,
// rectangles and circles that HUD buttons, windows and scripted objects
// register under an id; each tick the gesture is tested against them and the
// nearest region hit goes to one installed handler. It also tells the menus
// whether the player is pointing (touch or wheel) or using keys and pads.
//
// Positions are in units of a 480-wide screen: render pixels divided by
// render width / 480; the panel is 272 units high.
#pragma once

#include <cstdint>

struct TouchPanelEmu;

// Gesture states, the same for hold, drag and pinch.
enum TouchGestureState : uint32_t {
  kGestureIdle = 0,
  kGestureBegan = 1,       // the first tick
  kGestureContinuing = 2,
  kGestureEnded = 3,       // for exactly one tick
};

// A region's group that lets it take over a drag that is already moving.
constexpr int32_t kTouchRegionTakeOver = -999;

// What callers fill to describe a region.
struct TouchRegionDesc {
  int32_t id;
  int32_t group;
  uint8_t enabled;
  uint8_t removePending;
  uint32_t shape;     // 0 rectangle, else circle
  float x1, y1;       // circle: the centre
  float x2, y2;       // circle: 0 and the radius
  uint32_t gestures;  // TouchGestureBit mask
  uintptr_t param;    // handed to the handler; may carry the owner's pointer
};

// One node of the region list, from the engine arena ("resList").
struct TouchRegion : TouchRegionDesc {
  int32_t enableCountdown;  // ticks until pendingEnabled takes effect
  uint8_t pendingEnabled;
  TouchRegion* prev;
  TouchRegion* next;
};

// (region id, region param, gesture kind 2/4/8/16, that gesture's state, the
// drag has moved); the result is not used.
using TouchRegionHandler = int32_t (*)(int32_t id, uintptr_t param, int32_t kind, uint32_t state, uint32_t moved);

// Two pinch points.
struct TouchPinchPoints {
  float x1, x2, y1, y2;
};

struct TouchGesture {
  // Keeps the panels and clears the tap, hold, drag and pinch; no region hit.
  void InitTouchGesture(TouchPanelEmu* panel_emu);
  void SetTouchRegionHandler(TouchRegionHandler handler);
  // Per tick, right after the input poll: runs the panel update, then the
  // gestures and the regions.
  void UpdateTouchGesture();

  void GetTapPos(float* x, float* y) const;
  void GetTouchPos(float* x, float* y) const;
  void GetDragStartPos(float* x, float* y) const;
  void GetDragDelta(float* x, float* y) const;
  uint32_t GetDragState() const { return dragState; }
  uint32_t GetPinchState() const { return pinchState; }
  uint32_t GetPinchDuration() const { return pinchDuration; }
  uint32_t GetLastZoomTime() const { return lastZoomTime; }
  // For zooms made by other means: the zoom time becomes now, which is returned.
  uint32_t MarkZoomTime();
  uint32_t GetTouchHitRegion() const { return regionHit; }
  // Change of the distance between the two pinch points since the last tick.
  float GetPinchDelta() const;
  // The distance between the points over that at the pinch's start.
  float GetPinchRatio() const;
  void GetPinchCenter(float* x, float* y) const;
  // The mouse, wherever it is.
  void GetPointerPos(float* x, float* y) const;

  // Regions. An id of -1 names the first region of the list; operations on an
  // id that is not listed return 0 and change nothing.
  // Appends a region with the id, disabled, a rectangle reacting to nothing.
  // Returns the id, or -1 when the arena has no room.
  int32_t AddTouchRegion(int32_t id);
  TouchRegion* FindTouchRegion(int32_t id) const;
  int32_t RemoveTouchRegion(int32_t id);
  void ClearTouchRegions();
  // Copies the description over the region, which keeps its own id.
  int32_t SetTouchRegion(int32_t id, const TouchRegionDesc& desc);
  int32_t SetTouchRegionGroup(int32_t id, int32_t group);
  int32_t SetTouchRegionShape(int32_t id, uint32_t shape);
  int32_t SetTouchRegionRect(int32_t id, float x1, float y1, float x2, float y2);
  int32_t SetTouchRegionCircle(int32_t id, float x, float y, float radius);
  // At once with ticks below 1, else after that many ticks.
  int32_t EnableTouchRegion(int32_t id, int32_t on, int32_t ticks);
  // Every region with an id in first..last; 0 when there are no regions.
  int32_t EnableTouchRegionRange(int32_t first, int32_t last, int32_t on, int32_t ticks);

  TouchPanelEmu* panels = nullptr;
  uint32_t tapped = 0;
  uint32_t holdState = 0, tapCount = 0, holdStart = 0, holdDuration = 0;
  float tapX = 0.0f, tapY = 0.0f;
  uint32_t dragState = 0, dragStart = 0, dragDuration = 0;
  float touchX = 0.0f, touchY = 0.0f;
  float dragStartX = 0.0f, dragStartY = 0.0f;
  float dragDX = 0.0f, dragDY = 0.0f;
  uint32_t dragMoved = 0;  // more than 10 units from the drag's start
  uint32_t pinchState = 0, pinchStart = 0, pinchDuration = 0, lastZoomTime = 0;
  TouchPinchPoints pinchNow{}, pinchPrevious{}, pinchStartPoints{};
  int32_t lastTouchCount = 0;
  int32_t hitRegionId = -1;
  uint32_t regionHit = 0;
  int32_t dragRegionId = 0;
  int32_t dragRegionGroup = 0;
  TouchRegion* regions = nullptr;
  TouchRegionHandler regionHandler = nullptr;
  uint32_t pointerMode = 0;  // the last input was a touch or the wheel

private:
  float ZoomAmount() const;
  void UpdatePinch(bool zoom, float amount, uint32_t now);
  void UpdateSingleTouch(uint32_t now);
  void TakeTap(float x, float y, int32_t count);
  void UpdateRegions();
  void Unlink(TouchRegion* region);
};
