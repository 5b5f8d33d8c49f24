// The window framework's per-tick services that the game scene's tick calls
// around play. Least bodies until the framework's own work lands.
#pragma once

#include <cstdint>

class GameMain;
struct Vec4;

// The menu-return word that windows and script commands share; cleared when
// the scene's window closes.
extern int32_t MenuReturnWord;

// The window pool's update: every pooled window's step.
void UpdateAllWindows();
// The two per-frame resets of the window bases' input and hit state.
void ResetWindowsForFrame();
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
// The zoom axis of the menus' input (-1 to 1); 0 when nothing zooms.
float MenuZoomAxis();
