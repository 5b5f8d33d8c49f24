#include "field/group_obj.h"

#include "core/memory/mem_alloc.h"
#include "shell/stand_in_calls.h"

ObjectPool GroupObjPool{};

// Group objects come with the map's props; until then nothing blocks and
// nothing is met.
int32_t GroupObjHitTest(CCharMgr* /*character*/, const Vec4* /*position*/) { return 0; }

void GroupObjContact(CCharMgr* /*character*/) {}

void GroupObj::Release() {
  if (subEntries != nullptr) MemFree(subEntries);
  subEntries = nullptr;
}

int32_t GroupObj::Build(const GroupBuildParams& /*params*/, int32_t gain) {
  NoteStandInCall("GroupObj::Build");
  gaugeGain = static_cast<int16_t>(gain);
  viewRange = 30;
  return 1;
}

void GroupObjRepel(EfxSlot*) {}
