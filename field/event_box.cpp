#include "field/event_box.h"

EventBoxRecord* EvBox::GetBox(int32_t index) const {
  if (records == nullptr || index < 0 || index >= count) return nullptr;
  return &records[index];
}
