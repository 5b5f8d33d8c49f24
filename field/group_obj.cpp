#include "field/group_obj.h"

#include "core/memory/mem_alloc.h"

ObjectPool GroupObjPool{};

// Group objects come with the map's props; until then nothing blocks and
// nothing is met.
int32_t GroupObjHitTest(CCharMgr* /*character*/, const Vec4* /*position*/) { return 0; }

void GroupObjContact(CCharMgr* /*character*/) {}

void GroupObj::Release() {
  if (subEntries != nullptr) MemFree(subEntries);
  subEntries = nullptr;
}

void GroupObjRepel(EfxSlot*) {}
