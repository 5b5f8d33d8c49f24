// Gauge orbs: each 150 SP or 1000 EX a character gathers bursts out of its
// screen position as a glowing orb, drifts, then homes in on its gauge on
// the HUD and credits the value when it arrives, shedding sparkles on the
// way. Orbs and sparkles share the "CPSprite" pool (128 records); when too
// many fly, gains are credited at once, so no gain is ever lost.
#pragma once

#include <cstdint>

#include "core/math/vector.h"

class CGame;
class CTexMgr_Y;
struct GraphicSystem;
struct Mat44;

enum OrbKind : int32_t {
  kOrbFinished = -1,
  kOrbSP = 0,
  kOrbSPSparkle = 1,
  kOrbEX = 2,
  kOrbEXSparkle = 3,
};

constexpr uint32_t kOrbCapacity = 128;
constexpr int32_t kOrbSPValue = 150;
constexpr int32_t kOrbEXValue = 1000;
// Deferred-release kind that removes one orb record.
constexpr uint32_t kAtodeOrbSprite = 26;

struct OrbSprite {
  float x, y;    // screen position
  float vx, vy;  // screen velocity a tick
  int32_t kind;  // OrbKind
  float size;    // half the drawn square's side, pixels
  float alpha;   // 0..1
  float rotation;
  float age;         // ticks since creation
  float trailTimer;  // ticks until the next trail sparkle
};

// Throws an orb (or a sparkle) of the kind from the screen point of the
// world position, along the angle. With too many orbs in flight an orb's
// value is credited at once instead (always from 21 in flight or 120
// records on, by chance from about 10 or 56 on).
void OrbSpriteSpawn(GraphicSystem* graphics, const Vec4* position, float angle, const Mat44* view,
                    const Mat44* projection, int32_t kind);
// One tick of every orb and sparkle present when it starts.
void OrbSpriteUpdate(CGame* game);
// The 2D pass: every live record, blended and then added over itself.
void OrbSpriteDraw(GraphicSystem& graphics, CTexMgr_Y& tex, int32_t texture);
// Finishes every record without crediting anything (map loading).
void OrbSpriteResetAll();
// Removes the finished records, revoking their queued removals (at the
// start of every deferred-queue flush).
void OrbSpriteFreeDead();
// Deferred kind 26: the record leaves the pool and its other queued
// removals are revoked.
void OrbSpriteRemove(OrbSprite* orb);
