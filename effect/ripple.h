// Expanding rings from one small pool ("CRipple", 64 records) serving two
// purposes: water ripples on the surface around a wading character, drawn
// in the 3D pass, and touch ripples where the player taps or drags on the
// emulated touch panel, drawn over everything at the end of the frame. The
// two groups are updated by separate passes; finished ripples leave at the
// next deferred-release flush.
#pragma once

#include <cstdint>

#include "core/math/vector.h"

class CTexMgr;
class CTexMgr_Y;
struct GraphicSystem;
struct Mat44;
struct TouchGesture;

enum RippleKind : int32_t {
  kRippleFinished = -1,
  kRippleWater = 0,
  kRippleTap = 7,
  kRippleDrag = 8,
};

enum RippleGroup : int32_t {
  kRippleGroupWater = 0,
  kRippleGroupTouch = 1,
};

constexpr uint32_t kRippleCapacity = 64;
// Deferred-release kind that removes a ripple record.
constexpr uint32_t kAtodeRipple = 23;

struct Ripple {
  Vec4 position;  // water: world x, y and surface z; touch: the 480 x 270 screen
  float size;     // radius scale
  float alpha;    // 0..1
  float spin;     // radians, random at spawn
  float secondAngle;
  int32_t kind;     // RippleKind
  int32_t visible;  // 1 once it has had an update
  float age;        // ticks
  int32_t group;    // RippleGroup
};

// The two ripple textures, loaded at program start and released at its end.
void RippleLoadTextures();
void RippleTexRelease();

// A new ripple at the position; dropped when 64 exist.
void RippleSpawn(const Vec4* position, int32_t kind, int32_t group);
// Once per tick for one group: ripples grow and fade, and finish past age
// 29. The other group is left alone.
void RippleUpdate(int32_t group);
// Once per tick: a tap leaves a ripple where it touched (unless player
// control consumed it), a moving drag one wherever it has moved more than
// 2 units since the last.
void TouchRippleUpdate(TouchGesture* gesture);
// The half side of a touch ripple's square on the screen.
float TouchRippleHalfSide(const Ripple& ripple);
// The visible water ripples as flat rings, with the camera's matrices.
void RippleDraw(GraphicSystem& gs, CTexMgr& tex, const Mat44& view, const Mat44& projection);
// The visible touch ripples, over everything.
void TouchRippleDraw(GraphicSystem& gs, CTexMgr_Y& tex);
// Removes the finished ripples, revoking their queued removals.
void RippleFreeDead();
// Removes every ripple in the same way (map loading and release).
void RippleFreeAll();
// Deferred kind 23: the ripple leaves the pool and its other queued
// removals are revoked. Nothing for a record the pool does not hold.
void RippleRemove(Ripple* ripple);
