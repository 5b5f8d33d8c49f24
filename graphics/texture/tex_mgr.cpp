#include "graphics/texture/tex_mgr.h"

#include <cstring>

SharedModelTablesLink g_sharedModelTables = {};
CTexMgr* g_texMgr = nullptr;

namespace {

bool IsSlot(int32_t slot) { return slot >= 0 && slot < CTexMgr::kSlots; }

}  // namespace

int CTexMgr::Init(GraphicSystem* system) {
  graphics = system;
  std::memset(keepLevel, 0, sizeof(keepLevel));
  std::memset(static_cast<void*>(&sharedModelTables), 0, sizeof(sharedModelTables));
  g_texMgr = this;
  g_sharedModelTables = {&sharedModelTables.node, &sharedModelTables.mesh, system};
  return 1;
}

int CTexMgr::MarkLevel(int32_t slot, int32_t level) {
  if (!IsSlot(slot) || level < 0 || level > 254) return 0;
  uint8_t& mark = keepLevel[slot];
  if (mark == 0 || mark > level) mark = static_cast<uint8_t>(level + 1);
  return 0;
}

int CTexMgr::UnmarkLevel(int32_t slot, int32_t level) {
  if (IsSlot(slot) && keepLevel[slot] > level) keepLevel[slot] = 0;
  return 0;
}
