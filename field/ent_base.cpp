#include "field/ent_base.h"

EntryPoint* EntBase::GetEntry(int32_t index) const {
  if (records == nullptr || index < 0 || index >= count) return nullptr;
  return &records[index];
}
