// Character portraits of story scenes: 32 slots kept for the whole run, each
// a picture placed, scaled, tinted, cross-faded, shaken and flown by up to 64
// animations, drawn in layers (before the picture panels, inside panel n, or
// after them). Coordinates are in the 960 x 540 layout.
#pragma once

#include <cstdint>

constexpr int32_t kPortraitSlots = 32;
constexpr int32_t kPortraitAnims = 64;
// Layers: drawn before all panels, after all panels; 1..20 inside panel n.
constexpr int32_t kPortraitLayerFront = 999;
// Shake selectors of a selection by layer.
constexpr int32_t kShakeAllPanelLayers = -2;  // every layer other than 0 and 999
constexpr int32_t kShakeAllLayers = -3;

struct Portrait {
  int32_t picture;          // texture slot, -1 none
  int32_t previousPicture;  // the picture being cross-faded out, -1 none
  uint32_t shown;
  int32_t layer;
  float x, y;  // top-left
  float scaleX, scaleY;
  float texLeft, texTop, texRight, texBottom;  // texels
  // Shake, in tenths of a pixel; directions 0 towards +amplitude.
  int8_t shakeAmpX, shakeAmpY, shakeStepX, shakeStepY, shakeX, shakeY;
  uint8_t shakeDirX, shakeDirY;
  int32_t shakeTicks;
  int32_t changeTicks;
  int32_t changeLength;
  uint32_t tint;  // ARGB multiply colour; its alpha is the portrait's
  uint32_t glow;  // RGB add colour, 0 none
  uint8_t bigPicture;  // texture coordinates doubled
};

struct PortraitAnim {
  int32_t kind;  // 0 free, 1..10
  int32_t portrait;
  float time;  // ticks
  int32_t length;
  float target[4];
  float start[4];
};

struct PortraitTable {
  Portrait portraits[kPortraitSlots];
  PortraitAnim anims[kPortraitAnims];
};

// ---- shared with the picture panels ------------------------------------------

// Direction codes 0..7, clockwise from up; 8 and above no offset.
void DirectionVector(uint32_t code, float* dx, float* dy);
// The eased fraction of kind 6 or 7 with parameter p; other kinds linear.
// A kind-6 parameter of 0 or below is linear too.
float EaseFraction(int32_t kind, float t, float p);

// One axis of a shake: offset, amplitude and step in tenths of a pixel.
struct ShakeAxis {
  int8_t* amp;
  int8_t* step;
  int8_t* offset;
  uint8_t* dir;
};
// Sets an axis from an amplitude in pixels and a speed: amplitude x 10 and
// step = amplitude x 10 x speed / 5, both held to 0..127 tenths. With
// randomAmp, 3a/4 plus a random value below a/4 and a random start
// direction; with randomStep, 3s/4 plus a random value below s/2. The
// direction changes only while the offset is 0.
void ShakeAxisStart(const ShakeAxis& axis, int32_t amplitude, int32_t speed, bool randomAmp, bool randomStep);
// One tick: while ticks are left each axis swings between its bounds,
// reflecting there; after, each offset settles towards 0 by its step.
void ShakeTick(const ShakeAxis& x, const ShakeAxis& y, int32_t* ticks);

// ---- the portraits -------------------------------------------------------------

// Zero-filled, every picture -1.
void PortraitTableInit(PortraitTable* table);
// Releases both pictures of the slot, loads the path (-1 when it does not
// load); bigPicture when the path holds "visual/portrait/b_".
void PortraitLoad(PortraitTable* table, int32_t slot, const char* path);
// The current picture cross-fades out over `ticks` while the path's fades
// in; below one tick the old picture goes at once.
void PortraitChange(PortraitTable* table, int32_t slot, const char* path, int32_t ticks);
// Both pictures go to the deferred-release queue and become -1.
void PortraitUnload(PortraitTable* table, int32_t slot);
void PortraitReleaseAll(PortraitTable* table);
void PortraitCreate(PortraitTable* table, int32_t slot, float x, float y, float texLeft, float texTop,
                    float texRight, float texBottom, uint32_t tint, uint32_t glow);
// Hidden, its animations freed.
void PortraitClose(PortraitTable* table, int32_t slot);
// Kinds: 1, 6, 7 position (6 and 7 eased by c); 2 scale; 3 tint and 4 glow
// from (a, b, c, d) as R, G, B, A in 0..1; 5 texture rectangle; 8 fly in to
// (a, b), 9 fly out, in direction c over distance d; 10 alpha a (eased by b).
// Below one tick the end state is set at once (flights do nothing).
void PortraitAnimate(PortraitTable* table, int32_t slot, int32_t kind, float a, float b, float c, float d,
                     int32_t length);
// Slot -1 selects every shown portrait of the layer selector (a layer, -2
// every panel layer, -3 all), with the random flags; a single slot is shaken
// without them.
void PortraitShake(PortraitTable* table, int32_t slot, int32_t layer, int32_t ax, int32_t ay, int32_t speedX,
                   int32_t speedY, int32_t randomAmp, int32_t randomStep, int32_t ticks);
// Per tick: animations, shakes, cross-fades.
void PortraitStep(PortraitTable* table, float tickStep);
// Draws the shown portraits of the layer.
void PortraitDraw(PortraitTable* table, int32_t layer);
