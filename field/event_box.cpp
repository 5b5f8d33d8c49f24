/*
 * Searches the event-box table by index, name or position. HitTest and CheckEnter walk upward from
 * a start index and share Holds, which picks the volume test by shape. They also share the entered
 * words: a cylinder that HitTest has marked stays silent in CheckEnter until a pass without peek
 * finds the point outside it, or ClearEntered runs.
 */
#include "field/event_box.h"

#include <cmath>
#include <cstring>

EventBoxRecord* EvBox::GetBox(int32_t index) const {
  if (records == nullptr || index < 0 || index >= count) return nullptr;
  return &records[index];
}

int32_t EvBox::FindIndex(const char* name) const {
  if (records == nullptr || name == nullptr) return -1;
  const size_t length = std::strlen(name);
  for (int32_t i = 0; i < count; ++i) {
    // A name that fills its field has no terminator: it is compared within it.
    const char* own = records[i].name;
    // A 32-byte name with no terminator still matches in full, and a longer one never does.
    if (strnlen(own, sizeof records[i].name) == length && std::memcmp(own, name, length) == 0) return i;
  }
  return -1;
}

EventBoxRecord* EvBox::FindByName(const char* name) const { return GetBox(FindIndex(name)); }

bool TurnedBoxHolds(const float centre[3], float halfX, float halfY, float height, float angle, const Vec4& point,
                    float margin, float verticalMargin) {
  const float dx = point.x - centre[0];
  const float dy = point.y - centre[1];
  const float dz = point.z - centre[2];
  const float c = std::cos(angle), s = std::sin(angle);
  // Turns the offset by plus angle: at a quarter turn, offset (0, 1.5) becomes x -1.5, y 0 and is
  // held against halfX.
  const float x = dx * c - dy * s;
  const float y = dx * s + dy * c;
  return -halfX - margin <= x && x <= halfX + margin && -halfY - margin <= y && y <= halfY + margin &&
         -verticalMargin <= dz && dz <= height + verticalMargin;
}

namespace {

// The cylinder's radius is not grown by the margin: only its height is.
bool CylinderHolds(const EventBoxRecord& box, const Vec4& point, float margin) {
  const float dx = point.x - box.centre[0];
  const float dy = point.y - box.centre[1];
  const float dz = point.z - box.centre[2];
  // The rim is outside: with sizeX 25, offset (3, 4) gives 25 and fails.
  return dz + margin >= 0.0f && box.height >= dz - margin && box.sizeX > dx * dx + dy * dy;
}

bool Holds(const EventBoxRecord& box, const Vec4& point, float margin) {
  switch (box.shape) {
    case kEvBoxShapeBox:
      return TurnedBoxHolds(box.centre, box.sizeX, box.sizeY, box.height, box.angle, point, margin, margin);
    case kEvBoxShapeCylinder:
      return CylinderHolds(box, point, margin);
    default:
      return false;
  }
}

}  // namespace

int32_t EvBox::HitTest(int32_t kind, int32_t start, const Vec4* at, float margin) {
  if (records == nullptr || at == nullptr) return -1;
  for (int32_t i = start < 0 ? 0 : start; i < count; ++i) {
    EventBoxRecord& box = records[i];
    if (box.enabled == 0 || (kind != -1 && box.kind != kind)) continue;
    if (!Holds(box, *at, margin)) continue;
    if (box.shape == kEvBoxShapeCylinder) box.entered = 1;
    return i;
  }
  return -1;
}

int32_t EvBox::CheckEnter(const Vec4* at, float margin, int32_t start, int32_t peek) {
  if (records == nullptr || at == nullptr) return -1;
  for (int32_t i = start < 0 ? 0 : start; i < count; ++i) {
    EventBoxRecord& box = records[i];
    if (box.enabled == 0) continue;
    if (!Holds(box, *at, margin)) {
      box.entered = 0;
      continue;
    }
    if (peek != 0) return i;
    // Skipping entered boxes lets overlapping ones answer in turn: a point newly inside 2 and 5
    // gets 2, then 5, then -1.
    if (box.entered != 0) continue;
    box.entered = 1;
    return i;
  }
  return -1;
}

int32_t EvBox::ClearEntered() {
  for (int32_t i = 0; records != nullptr && i < count; ++i) records[i].entered = 0;
  return 1;
}

int32_t EvBox::SetEnabled(int32_t index, uint32_t value) {
  EventBoxRecord* box = GetBox(index);
  if (box == nullptr) return 0;
  // The entered word is kept, so a box disabled while entered and enabled again stays silent in
  // CheckEnter until left.
  box->enabled = value;
  return 1;
}

int32_t EvBox::SetEnabledByName(const char* name, uint32_t value) { return SetEnabled(FindIndex(name), value); }
