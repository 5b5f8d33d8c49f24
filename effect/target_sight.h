// Target sights: small named marker quads that game logic places at world
// points (a ring on the ground under a target, warnings over a monster about
// to make its death attack, and the scene's own markers). A marker lives
// while its owner sets it every tick by name; one no longer set fades out
// and leaves through the deferred-release queue. Markers live in the pool
// "CTargetSight" (32 records).
#pragma once

#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/vector.h"

class CTexMgr;
struct GraphicSystem;

constexpr uint32_t kTargetSightCapacity = 32;
constexpr uint32_t kTargetSightNameBytes = 64;  // 63 characters and the terminator
constexpr int32_t kTargetSightKinds = 14;
// Deferred-release kind that removes a marker.
constexpr uint32_t kAtodeTargetSight = 22;

struct TargetSight {
  Vec4 position;    // world x, y, z (z up), w
  float size;       // half the quad's width; 0.5 when created
  float alpha;      // 0..1
  int32_t kind;     // 0..13; -1 none, never drawn
  int32_t refreshed;  // set or updated since it was last drawn
  float age;        // ticks since creation
  int32_t appear;   // the pop-in runs
  char name[kTargetSightNameBytes];
};

// Sets the marker of the name (compared over 63 characters), making it
// when there is none: 1, or 0 for a new name while the pool is full. A
// position given moves a new marker there and glides an existing one 40 %
// of the way; a size above 0 and a kind other than -1 replace the stored
// ones; mode 1 starts the pop-in of a new marker. Each set raises the alpha
// by 0.1 up to 1.
int32_t TargetSightSet(const char* name, const Vec4* position, float size, int32_t kind, int32_t mode);
// Once per tick: markers age; one drawn and not set since fades by 0.1 a
// tick and below 0.1 asks the deferred-release queue for its removal.
void TargetSightUpdate();

// What drawing the markers takes from the game.
struct TargetSightView {
  GraphicSystem* gs;
  CTexMgr* tex;
  int32_t sheet;  // "system/system01.itp"
  Mat44 view;
  Mat44 projection;
  float tickClock;  // GameTickClock
};
// Draws the markers of the kind (-1 every kind) that were set or updated
// since their last draw, with the game camera; nothing without a game scene.
void TargetSightDraw(int32_t filter);
void TargetSightDrawIn(const TargetSightView& view, int32_t filter);

// The number a marker's name carries from its fourth character on: leading
// blanks, a sign, then digits up to the first other character; 0 without
// digits.
int32_t TargetSightNameNumber(const char* name);
