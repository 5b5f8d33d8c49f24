// The window framework's per-tick services that the game scene's tick calls
// around play. Those whose own work is not built yet have least bodies.
#pragma once

#include <cstdint>

#include "input/touch_gesture.h"
#include "shell/frame_step.h"
#include "ui/arg_marker.h"
#include "ui/hour_zone.h"

class GameMain;
struct Vec4;

// The window pool's pass, every tick: each pooled window that nothing
// updated this tick takes its step at the screen origin (or, while the
// system dialog freezes the windows, is only marked to be drawn as it is);
// a marked window that no longer shows is released; then every window that
// is no longer created is destroyed with its tree.
void UpdateAllWindows();
// The zoom axis of the menus' input (-1 to 1): the right stick pushed up,
// else 0.8 while "ZoomIn" is held and -0.8 while "ZoomOut" is.
float MenuZoomAxis();
// True on the tick pad button 57 or a key of "Minimap" goes down.
bool MenuMinimapTrigger();
// With the wheel turned, moves the value towards 40 units a notch (70 % of
// the way a 30-fps step) and answers true; false, the value untouched,
// without a turn.
bool MenuWheelScroll(float* value);
// A drag that began at a point inside(x, y) (screen units, twice the
// gesture's) pulls the scroll speed towards twice its vertical movement.
template <class Inside>
void PullScrollTowardsDrag(const TouchGesture& gesture, const Inside& inside, float* speed) {
  float sx = 0.0f;
  float sy = 0.0f;
  gesture.GetDragStartPos(&sx, &sy);
  if (!inside(sx * 2.0f, sy * 2.0f)) return;
  float dx = 0.0f;
  float dy = 0.0f;
  gesture.GetDragDelta(&dx, &dy);
  *speed = StepTowards(*speed, 0.3f, dy * 2.0f);
}
