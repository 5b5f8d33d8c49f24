// Touch emulation: the mouse plays the finger on two emulated touch panels
// (0 front, 1 rear), and the gesture object turns the front panel's touches
// into taps, holds, drags and pinches that the menus and the field HUD react
// to. So far the objects keep what start-up and shut-down set; the per-tick
// recognisers come with the rest of the touch emulation.
#pragma once

#include <cstdint>

constexpr int32_t kTouchPanels = 2;

struct TouchPanelEmu {
  uint8_t enabled[kTouchPanels];
  uint32_t gestureMask[kTouchPanels];  // 2 counted tap, 4 hold, 8 drag
  int32_t tapTarget[kTouchPanels];
  int32_t holdTime[kTouchPanels];  // ms

  // Both panels disarmed and disabled, their recognisers at the defaults.
  void InitTouchPanels();
  void SetTouchPanelEnable(int32_t panel, int32_t on);
  void ResetTouchPanelRanges();
  // Arms the recognisers of bits 2, 4 and 8 of the mask that are not armed
  // yet; the area (null: the whole panel) is kept with the recogniser.
  void EnableTouchGestures(int32_t panel, uint32_t mask, int32_t parameter, const float* area);
  // Disarms every recogniser and disables both panels.
  void ClearTouchPanelGestures();
};

// Called for a gesture on a touch region: (region id, region parameter,
// gesture kind 2/4/8/16, the gesture's state, moved); the result is ignored.
using TouchRegionHandler = int32_t (*)(int32_t id, int32_t param, int32_t kind, int32_t state, int32_t moved);

struct TouchGesture {
  TouchPanelEmu* panels;
  int32_t hitRegionId;
  uint32_t regionHit;
  TouchRegionHandler regionHandler;

  void InitTouchGesture(TouchPanelEmu* touch_panels);
  void SetTouchRegionHandler(TouchRegionHandler handler) { regionHandler = handler; }
  // Once per tick, after PollInput.
  void UpdateTouchGesture();
  // Frees every touch region.
  void ClearTouchRegions();
};
