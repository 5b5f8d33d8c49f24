#include "field/event_box.h"

EventBoxRecord* EvBox::GetBox(int32_t index) const {
  if (records == nullptr || index < 0 || index >= count) return nullptr;
  return &records[index];
}

// The boxes' volumes come with the event-box file; until then no position
// lies in one.
int32_t EvBox::HitTest(int32_t /*kind*/, int32_t /*start*/, const Vec4* /*position*/, float /*radius*/) { return -1; }
