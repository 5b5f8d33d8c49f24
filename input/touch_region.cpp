#include "input/touch_region.h"

#include "shell/global.h"

namespace {

TouchGesture* RunGesture() {
  CGLOBAL* global = GetGlobalObject();
  return global != nullptr ? &global->gesture : nullptr;
}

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
