/*
 * Finds entry points by index or position; both hit tests share one loop and leave the geometry to
 * TurnedBoxHolds.
 */
#include "field/ent_base.h"

#include "field/event_box.h"

EntryPoint* EntBase::GetEntry(int32_t index) const {
  if (records == nullptr || index < 0 || index >= count) return nullptr;
  return &records[index];
}

int32_t EntBase::HitTest(const Vec4* position, float margin, int32_t start) const {
  return HitTestRange(position, margin, margin, start);
}

int32_t EntBase::HitTestRange(const Vec4* position, float margin, float range, int32_t start) const {
  if (records == nullptr || position == nullptr) return -1;
  // Passing the last answer plus one as start continues the search, so overlapping boxes can be
  // listed.
  for (int32_t i = start < 0 ? 0 : start; i < count; ++i) {
    const EntryPoint& e = records[i];
    if (e.enabled != 0 && TurnedBoxHolds(e.centre, e.halfX, e.halfY, e.height, e.angle, *position, margin, range))
      return i;
  }
  return -1;
}
