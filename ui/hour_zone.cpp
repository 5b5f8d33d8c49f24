/*
 * Keeps the map's hour zones in a pool and answers which one applies at a given place and hour. A
 * search stores its outcome in HourZoneFound, and the distance and target hour are read from
 * there, so they describe the last search and not the present position.
 */
#include "ui/hour_zone.h"

#include <algorithm>
#include <cmath>

#include "core/math/vector.h"
#include "ui/ui_pools.h"

namespace {

constexpr float kReachSq = 3600.0f;  // 60 units
constexpr float kNoneSq = 999999.0f;

HourZone* At(uint32_t i) { return static_cast<HourZone*>(HourZonePool.items[i]); }

// The start belongs to the window, the end does not. For 22 to 4 the end becomes 28: hour 2 counts
// as 26 and is inside, hour 5 as 29 and is outside. Equal start and end cover the whole day.
bool Applies(const HourZone& zone, float hour) {
  const float s = zone.startHour;
  float e = zone.endHour;
  float h = hour;
  if (s >= e) {
    e += 24.0f;
    if (h < s) h += 24.0f;
  }
  return s <= h && h < e;
}

float SegmentDistSq(const HourZone& zone, float px, float py) {
  const float ax = zone.pointA[0], ay = zone.pointA[1];
  const float dx = zone.pointB[0] - ax, dy = zone.pointB[1] - ay;
  const float len = dx * dx + dy * dy;
  // Projects the point onto the segment, held between its ends; a zone of no length is measured as
  // a single point.
  float t = len > 0.0f ? ((px - ax) * dx + (py - ay) * dy) / len : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  const float ex = ax + dx * t - px, ey = ay + dy * t - py;
  return ex * ex + ey * ey;
}

}  // namespace

HourZoneResult HourZoneFound{};

void HourZoneCreate(int32_t zoneId, float ax, float ay, float bx, float by, float startHour, float endHour) {
  if (HourZonePool.items == nullptr) return;
  auto* zone = static_cast<HourZone*>(HourZonePool.Add(sizeof(HourZone), "EvTimeShift"));
  if (zone == nullptr) return;
  *zone = HourZone{{ax, ay, 0.0f, 0.0f}, {bx, by, 0.0f, 0.0f}, startHour, endHour, zoneId, 1};
}

void HourZoneClearAll() {
  for (uint32_t i = HourZonePool.count; i > 0; --i) HourZonePool.Remove(At(i - 1));
  HourZoneFound = HourZoneResult{};
}

void HourZoneSetEnabled(int32_t zoneId, uint32_t enabled) {
  for (uint32_t i = 0; i < HourZonePool.count; ++i)
    if (At(i)->zoneId == zoneId) At(i)->enabled = enabled;
}

int32_t HourZoneFindNearest(const Vec4* point, float hour) {
  HourZoneFound = HourZoneResult{0, 0.0f, kNoneSq};
  int32_t nearest = -1;
  if (point == nullptr) return nearest;
  for (uint32_t i = 0; i < HourZonePool.count; ++i) {
    const HourZone& zone = *At(i);
    if (zone.enabled == 0 || !Applies(zone, hour)) continue;
    const float d = SegmentDistSq(zone, point->x, point->y);
    // Both comparisons are strict, so of two equally near zones the earlier in the pool wins.
    if (d < kReachSq && d < HourZoneFound.bestDistSq) {
      HourZoneFound = HourZoneResult{1, zone.endHour, d};
      nearest = static_cast<int32_t>(i);
    }
  }
  return nearest;
}

float HourZoneDistance() { return HourZoneFound.found != 0 ? std::sqrt(HourZoneFound.bestDistSq) : 0.0f; }

float HourZoneTargetHour() { return HourZoneFound.found != 0 ? HourZoneFound.targetHour : -1.0f; }
