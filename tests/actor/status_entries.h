// Loaded character kinds for tests that make objects by name: a status
// entry of the name and type code, as the script-AI loader leaves one.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "actor/actor_pools.h"
#include "actor/status_mgr.h"

inline StatusMgrEntry* AddStatusEntry(const char* name, uint32_t typeCode, float maxHp) {
  auto* e = static_cast<StatusMgrEntry*>(StatusMgrPool.Add(sizeof(StatusMgrEntry), "StatusMgr"));
  EXPECT_NE(e, nullptr);
  if (e == nullptr) return nullptr;
  std::memset(e, 0, sizeof *e);
  std::strncpy(e->name, name, sizeof e->name - 1);
  e->typeCode = typeCode;
  e->maxHp = maxHp;
  return e;
}
