// Hour zones from a map's arrangement: segments along which the day clock is
// driven towards a given hour while the controlled character walks them
// (pool HourZonePool, at most 8).
#pragma once

#include <cstdint>

struct Vec4;

struct HourZone {
  float pointA[4];  // x, y used
  float pointB[4];
  float startHour;
  float endHour;  // a window with startHour >= endHour wraps past midnight
  int32_t zoneId;
  uint32_t enabled;  // 1 when created
};

// The nearest applying zone of the last search.
struct HourZoneResult {
  uint32_t found;
  float targetHour;  // the zone's endHour
  float bestDistSq;
};
extern HourZoneResult HourZoneFound;

// A zone from the arrangement; nothing when the pool is full.
void HourZoneCreate(int32_t zoneId, float ax, float ay, float bx, float by, float startHour, float endHour);
// Frees every zone and clears the result.
void HourZoneClearAll();
// Sets the enabled word of every zone with the id.
void HourZoneSetEnabled(int32_t zoneId, uint32_t enabled);
// Finds the enabled zone whose hour window holds the hour and whose segment
// passes nearest the point, closer than 60 units; fills HourZoneFound.
// Returns the zone's place in the pool, -1 none.
int32_t HourZoneFindNearest(const Vec4* point, float hour);
// The distance to the found zone's segment, 0 none.
float HourZoneDistance();
// The found zone's target hour, -1 none.
float HourZoneTargetHour();
