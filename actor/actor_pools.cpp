/*
 * Creates, empties and frees the pools the actors share. Objects go before the pool arrays,
 * because their destructors still use them.
 */
#include "actor/actor_pools.h"

#include "actor/arrange_base.h"
#include "actor/status_mgr.h"
#include "core/memory/mem_alloc.h"

ObjectPool ObjectArray{};
ObjectPool StatusMgrPool{};
ObjectPool CharAtariPool{};

bool CreateActorPools(uint32_t mode) {
  // All three are attempted even when one fails, as the results are joined only at the end.
  const bool objects = ObjectArray.Create(kObjectArrayCapacity, "CArgBsMgr", mode);
  const bool status = StatusMgrPool.Create(kStatusMgrCapacity, "StatusMgr", mode);
  const bool atari = CharAtariPool.Create(kCharAtariCapacity, "CharAtari", mode);
  return objects && status && atari;
}

// The loop ends because each delete takes its object out of the array.
void DeleteActorObjects() {
  // Destructors first: they take contact entries out of their pool and
  // objects out of the array.
  if (!IsCoreInitialised()) return;
  while (ObjectArray.items != nullptr && ObjectArray.count > 0) delete GetArrangeObject(ObjectArray.count - 1);
  FreeAllStatusMgrEntries();
}

void FreeActorPools() {
  DeleteActorObjects();
  ObjectArray.Clear();
  StatusMgrPool.Clear();
  CharAtariPool.Clear();
}
