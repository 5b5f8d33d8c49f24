// The small gauges over a character on the HUD: condition icons, a player's
// skill charge, the HP bar after a hit and one status gauge (two plain marks
// or the timed gauge with its readout), following the character on screen.
#pragma once

#include "core/math/matrix.h"

class CCharMgr;
class GameMain;

// Draws the gauges of one character in the 480-wide virtual screen, with
// the pixel-coordinate flag cleared (it stays cleared). A sub-hit part
// hands its conditions, other than the two that belong to parts, to its
// body as it is drawn; that is why this runs every displayed frame for
// every part. Nothing for a missing character, one below 1 HP, or one
// behind the camera.
void DrawOverheadGauge(GameMain& scene, CCharMgr* character, const Mat44* camera, const Mat44* view);
