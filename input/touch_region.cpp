#include "input/touch_region.h"

#include <cstring>

#include "core/memory/mem_alloc.h"

namespace {

// The head of the list; the touch gesture object takes it over when it
// comes.
TouchRegion* g_regions = nullptr;

}  // namespace

int32_t AddTouchRegion(int32_t id) {
  auto* region = static_cast<TouchRegion*>(MemAlloc(sizeof(TouchRegion), "resList"));
  if (region == nullptr) return -1;
  std::memset(region, 0, sizeof *region);
  region->id = id;
  TouchRegion** link = &g_regions;
  while (*link != nullptr) {
    region->prev = *link;
    link = &(*link)->next;
  }
  *link = region;
  return id;
}

TouchRegion* FindTouchRegion(int32_t id) {
  if (id == -1) return g_regions;
  for (TouchRegion* r = g_regions; r != nullptr; r = r->next)
    if (r->id == id) return r;
  return nullptr;
}

int RemoveTouchRegion(int32_t id) {
  TouchRegion* region = FindTouchRegion(id);
  if (region == nullptr) return 0;
  if (region->prev != nullptr)
    region->prev->next = region->next;
  else
    g_regions = region->next;
  if (region->next != nullptr) region->next->prev = region->prev;
  MemFree(region);
  return 1;
}

void ClearTouchRegions() {
  while (g_regions != nullptr) RemoveTouchRegion(-1);
}
