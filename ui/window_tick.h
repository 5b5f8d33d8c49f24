// The window framework's per-tick services that the game scene's tick calls
// around play. Those whose own work is not built yet have least bodies.
#pragma once

#include <cstdint>

class GameMain;
struct Vec4;

// The window pool's pass, every tick: each pooled window that nothing
// updated this tick takes its step at the screen origin (or, while the
// system dialog freezes the windows, is only marked to be drawn as it is);
// a marked window that no longer shows is released; then every window that
// is no longer created is destroyed with its tree.
void UpdateAllWindows();
// The choice window's step (the sub-window of a talk).
void SubWindowStep();
// The talk window's step.
void TalkWindowStep(GameMain* scene);
// The markers over placed objects that can be acted on.
void ArgMarkerUpdate();
// The hour zone nearest the point at the hour; -1 none.
int32_t HourZoneFindNearest(const Vec4* point, float hour);
// What the last search found: the zone's target hour (-1 none) and the
// distance still to walk through it (0 none).
struct HourZoneResult {
  float target;
  float distance;
};
extern HourZoneResult HourZoneFound;
float HourZoneTargetHour();
float HourZoneDistance();
// A segment of the map along which the clock is driven towards an hour
// (pool HourZonePool, at most 8).
struct HourZone {
  float pointA[4];
  float pointB[4];
  float startHour;
  float endHour;  // a window with startHour >= endHour wraps past midnight
  int32_t zoneId;
  uint32_t enabled;  // 1 when created
};
// Sets the enabled word of every hour zone with the id.
void HourZoneSetEnabled(int32_t zoneId, uint32_t enabled);
// The zoom axis of the menus' input (-1 to 1): the right stick pushed up,
// else 0.8 while "ZoomIn" is held and -0.8 while "ZoomOut" is.
float MenuZoomAxis();
// True on the tick pad button 57 or a key of "Minimap" goes down.
bool MenuMinimapTrigger();
// With the wheel turned, moves the value towards 40 units a notch (70 % of
// the way a 30-fps step) and answers true; false, the value untouched,
// without a turn.
bool MenuWheelScroll(float* value);
