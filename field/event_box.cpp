#include "field/event_box.h"

#include <cmath>

EventBoxRecord* EvBox::GetBox(int32_t index) const {
  if (records == nullptr || index < 0 || index >= count) return nullptr;
  return &records[index];
}

bool TurnedBoxTouches(const float centre[3], float halfX, float halfY, float height, float angle, const Vec4& point,
                      float radius) {
  if (point.z + radius < centre[2] || point.z - radius > centre[2] + height) return false;
  const float dx = point.x - centre[0];
  const float dy = point.y - centre[1];
  // Into the box's own axes.
  const float c = std::cos(angle), s = std::sin(angle);
  const float lx = dx * c + dy * s;
  const float ly = -dx * s + dy * c;
  return std::fabs(lx) <= halfX + radius && std::fabs(ly) <= halfY + radius;
}

namespace {

bool Holds(const EventBoxRecord& box, const Vec4& point, float radius) {
  if (box.shape != kEvBoxShapeCylinder) return TurnedBoxTouches(box.centre, box.sizeX, box.sizeY, box.height, box.angle, point, radius);
  if (point.z + radius < box.centre[2] || point.z - radius > box.centre[2] + box.height) return false;
  const float dx = point.x - box.centre[0];
  const float dy = point.y - box.centre[1];
  // sizeX holds the radius squared.
  const float reach = std::sqrt(box.sizeX > 0.0f ? box.sizeX : 0.0f) + radius;
  return dx * dx + dy * dy <= reach * reach;
}

}  // namespace

int32_t EvBox::HitTest(int32_t kind, int32_t start, const Vec4* at, float radius) {
  if (records == nullptr || at == nullptr) return -1;
  for (int32_t i = start < 0 ? 0 : start; i < count; ++i) {
    EventBoxRecord& box = records[i];
    if (box.enabled == 0 || (kind != -1 && box.kind != kind)) continue;
    if (!Holds(box, *at, radius)) continue;
    box.entered = 1;
    return i;
  }
  return -1;
}

int32_t EvBox::CheckEnter(const Vec4* at, float radius, int32_t start, int32_t peek) {
  if (records == nullptr || at == nullptr) return -1;
  for (int32_t i = start < 0 ? 0 : start; i < count; ++i) {
    EventBoxRecord& box = records[i];
    if (box.enabled == 0) continue;
    if (!Holds(box, *at, radius)) {
      box.entered = 0;
      continue;
    }
    if (peek != 0) return i;
    if (box.entered != 0) continue;
    box.entered = 1;
    return i;
  }
  return -1;
}
