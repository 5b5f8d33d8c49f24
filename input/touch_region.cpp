/*
 * Passes region calls by id to the gesture object that the input host supplies. Each function
 * looks the object up anew and keeps no state of its own, so a call acts on whichever object is
 * current at that moment.
 */
#include "input/touch_region.h"

#include "input/input_host.h"

namespace {

// May be null, so each caller tests it before use. Do not keep the pointer between calls, since
// the host may return another object later.
TouchGesture* RunGesture() { return GetInputHost().GetTouchGesture(); }

}  // namespace

int32_t AddTouchRegion(int32_t id) {
  TouchGesture* g = RunGesture();
  return g != nullptr ? g->AddTouchRegion(id) : -1;
}

TouchRegion* FindTouchRegion(int32_t id) {
  const TouchGesture* g = RunGesture();
  return g != nullptr ? g->FindTouchRegion(id) : nullptr;
}

int32_t RemoveTouchRegion(int32_t id) {
  TouchGesture* g = RunGesture();
  return g != nullptr ? g->RemoveTouchRegion(id) : 0;
}

void ClearTouchRegions() {
  if (TouchGesture* g = RunGesture()) g->ClearTouchRegions();
}

int32_t SetTouchRegion(int32_t id, const TouchRegionDesc& desc) {
  TouchGesture* g = RunGesture();
  return g != nullptr ? g->SetTouchRegion(id, desc) : 0;
}

int32_t SetTouchRegionRect(int32_t id, float x1, float y1, float x2, float y2) {
  TouchGesture* g = RunGesture();
  return g != nullptr ? g->SetTouchRegionRect(id, x1, y1, x2, y2) : 0;
}

int32_t EnableTouchRegion(int32_t id, int32_t on, int32_t ticks) {
  TouchGesture* g = RunGesture();
  return g != nullptr ? g->EnableTouchRegion(id, on, ticks) : 0;
}

int32_t EnableTouchRegionRange(int32_t first, int32_t last, int32_t on, int32_t ticks) {
  TouchGesture* g = RunGesture();
  return g != nullptr ? g->EnableTouchRegionRange(first, last, on, ticks) : 0;
}
