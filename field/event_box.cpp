#include "field/event_box.h"

#include <cmath>

EventBoxRecord* EvBox::GetBox(int32_t index) const {
  if (records == nullptr || index < 0 || index >= count) return nullptr;
  return &records[index];
}

int32_t EvBox::HitTest(int32_t kind, int32_t start, const Vec4* at, float radius) {
  if (records == nullptr || at == nullptr) return -1;
  const float point[3] = {at->x, at->y, at->z};
  for (int32_t i = start < 0 ? 0 : start; i < count; ++i) {
    EventBoxRecord& box = records[i];
    if (box.enabled == 0 || (kind != -1 && box.kind != kind)) continue;
    if (point[2] + radius < box.centre[2] || point[2] - radius > box.centre[2] + box.height) continue;
    const float dx = point[0] - box.centre[0];
    const float dy = point[1] - box.centre[1];
    bool inside = false;
    if (box.shape == kEvBoxShapeCylinder) {
      // sizeX holds the radius squared.
      const float reach = std::sqrt(box.sizeX > 0.0f ? box.sizeX : 0.0f) + radius;
      inside = dx * dx + dy * dy <= reach * reach;
    } else {
      // Into the box's own axes.
      const float c = std::cos(box.angle), s = std::sin(box.angle);
      const float lx = dx * c + dy * s;
      const float ly = -dx * s + dy * c;
      inside = std::fabs(lx) <= box.sizeX + radius && std::fabs(ly) <= box.sizeY + radius;
    }
    if (!inside) continue;
    box.entered = 1;
    return i;
  }
  return -1;
}
