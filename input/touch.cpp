/*
 * Keeps the arming state of the two touch panels: enable flags, gesture bits and the tap and hold
 * settings, which stay as first armed until both panels are reset together.
 */
#include "input/touch.h"

namespace {

bool IsPanel(int32_t panel) { return panel >= 0 && panel < kTouchPanels; }

constexpr uint32_t kArmableGestures = 2 | 4 | 8;
constexpr int32_t kDefaultHoldMs = 1000;

}  // namespace

void TouchPanelEmu::InitTouchPanels() {
  for (int32_t p = 0; p < kTouchPanels; ++p) {
    enabled[p] = 0;
    gestureMask[p] = 0;
    tapTarget[p] = 1;
    holdTime[p] = kDefaultHoldMs;
  }
}

void TouchPanelEmu::SetTouchPanelEnable(int32_t panel, int32_t on) {
  if (IsPanel(panel)) enabled[panel] = on != 0 ? 1 : 0;
}

// The output ranges follow the render size once touches are reported.
void TouchPanelEmu::ResetTouchPanelRanges() {}

void TouchPanelEmu::EnableTouchGestures(int32_t panel, uint32_t mask, int32_t parameter, const float*) {
  if (!IsPanel(panel)) return;
  // Leaves only supported bits that are not armed yet: with 2 armed, a mask of 6 gives 4, so the
  // tap target keeps its value and only the hold time is set.
  const uint32_t arming = mask & kArmableGestures & ~gestureMask[panel];
  if ((arming & 2) != 0) tapTarget[panel] = parameter > 1 ? parameter : 1;
  if ((arming & 4) != 0) holdTime[panel] = parameter >= 0 ? parameter : kDefaultHoldMs;
  gestureMask[panel] |= arming;
}

void TouchPanelEmu::ClearTouchPanelGestures() { InitTouchPanels(); }

void TouchGesture::InitTouchGesture(TouchPanelEmu* touch_panels) {
  panels = touch_panels;
  hitRegionId = -1;
  regionHit = 0;
}

void TouchGesture::UpdateTouchGesture() {}

void TouchGesture::ClearTouchRegions() {}
