#include "field/group_obj.h"

#include "core/memory/mem_alloc.h"

ObjectPool GroupObjPool{};

void GroupObj::Release() {
  if (subEntries != nullptr) MemFree(subEntries);
  subEntries = nullptr;
}
