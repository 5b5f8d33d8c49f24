// Contact between characters and the hit roll. Until they come nothing
// touches and every roll misses.
#include "actor/char_mgr.h"

int CCharMgr::ContactStep(uint32_t /*entryMask*/, int32_t /*testOnly*/, const Vec4* /*offset*/,
                          uint32_t /*classMask*/, int32_t /*predict*/, CCharMgr** /*owners*/, int32_t /*capacity*/) {
  return 0;
}

int CCharMgr::TestContact(uint32_t /*entryMask*/, const Vec4* /*pos*/, const Vec4* /*targetPos*/, float* /*height*/) {
  return 0;
}

int CCharMgr::RayTestContact(const Vec4* /*start*/, const Vec4* /*segment*/, Vec4* /*hit*/, uint32_t /*entryMask*/) {
  return 0;
}

int CCharMgr::RollHitChance(CCharMgr* /*attacker*/, CCharMgr* /*defender*/) { return 0; }
