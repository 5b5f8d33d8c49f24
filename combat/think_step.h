// What the generic think step and the movement orders of engaged monsters
// share: the geometry toward the target, headings, the sight mask and the
// map segment test.
#pragma once

#include <cstdint>

#include "actor/char_mgr.h"

class CMonster;

// Measured once a step toward the character's target.
struct ThinkGeometry {
  CCharMgr* target = nullptr;  // the own target, else the controlled character; null: none
  Vec4 toTarget{};             // target position minus own position
  float distSq3 = 0.0f;
  float distSq2 = 0.0f;
  float yawInUse = 0.0f;  // the pending yaw while it is pending, else the yaw
  float relAngle = 0.0f;  // heading to the target minus the yaw in use, wrapped
};

ThinkGeometry MeasureTarget(CCharMgr& c);

// The heading of a horizontal offset: the yaw that faces along it.
float HeadingOf(float dx, float dy);
// The unit direction a heading faces.
Vec4 FacingDirection(float heading);
// Into [-pi, pi).
float WrapHalfOpen(float a);

// The category mask of the sight and trail tests.
uint32_t SightMask(CCharMgr& c);
// 1 when the map has something on the segment from start along move.
int32_t SegmentHits(const Vec4& start, const Vec4& move, uint32_t mask);
// How many segment tests the think steps have made so far: what a tick
// costs in map queries, for measurements.
uint64_t ThinkSegmentTests();

// The chase trail's waypoint check, on the monster's 30-update phase.
void UpdateChaseTrail(CMonster& m, const ThinkGeometry& g);
// The trail holding only the target's position.
void ClearChaseTrail(CMonster& m, const ThinkGeometry& g);
// One step of the order code; true when the order ends the whole step.
bool RunMovementOrder(CMonster& m, const ThinkGeometry& g, int32_t code);
// Parameters, speeds and turn speed back to their base; no order.
void EndMovementOrder(CCharMgr& c);

