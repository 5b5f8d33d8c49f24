// The map screen's frame, drawn in the game scene's 3D pass while the
// screen is open (window kind 1), and its textured quads.
#pragma once

#include <cstdint>

#include "core/math/vector.h"

struct MapScreenState;
class GameMain;

// Per-vertex alpha of trail point k (newest first): (1 - (k / 48)^2) * 255.
uint8_t MapTrailAlpha(int32_t k);

// A quad of half size (hw, hh) at (x, y, z) with the icon's texture part,
// white with the alpha byte, tinted: turned towards the camera, or standing
// (rising 2hh up the map and leaning hh towards the viewer).
void DrawMapIconBillboard(const MapScreenState* screen, int16_t texture, float x, float y, float z, float hw, float hh,
                          uint8_t alpha, float uLeft, float vTop, float uRight, float vBottom, const Vec4& tint);
void DrawMapIconStanding(const MapScreenState* screen, int16_t texture, float x, float y, float z, float hw, float hh,
                         uint8_t alpha, float uLeft, float vTop, float uRight, float vBottom, const Vec4& tint);

// The exploration plate of the map tab, in the 480 x 270 virtual screen:
// the label, the percent sign, the ratio (right-aligned in English, else
// from a fixed x) and two white bands.
void MapScreenDrawPlate(const MapScreenState* screen, GameMain* scene);

// The cross-hair's gap in screen pixels for the screen width: 8 at 960
// wide, with a selected candidate 12 to 32 by the zoom.
int32_t MapCrossHairGap(const MapScreenState* screen, int32_t width);
// The cross-hair round the screen point of crossHair: 24 one-pixel lines,
// white pairs and squares, then black ones, in screen pixels.
void MapScreenDrawCrossHair(const MapScreenState* screen, GameMain* scene);

// The warp tab's label of the selected destination, centred 16 units above
// its point, kept within x 10..470 and, moved 36 up near the bottom, on a
// dark plate with a white frame.
void MapScreenDrawLabel(const MapScreenState* screen, GameMain* scene);

// The frame of the open map screen of the scene.
void MapScreenDraw(GameMain* scene);
void MapScreenDraw();
