/*
 * Pairs each element's allocation with the matching free through the pool's mode. Create sets the
 * mode and array that Add, Remove and Clear then rely on. In kPoolRef mode the arena knows the
 * slot's own address, so slots cannot simply be copied or moved.
 */
#include "game/scene/object_pool.h"

#include <cstring>

#include "core/memory/mem_alloc.h"

namespace {

void FreeByMode(uint32_t mode, void* item) {
  if (mode == kPoolRef)
    MemFreeRefs(item);
  else
    MemFree(item);
}

}  // namespace

bool ObjectPool::Create(uint32_t new_capacity, const char* tag, uint32_t new_mode) {
  // Must come before the mode is overwritten, because the old elements are freed by the mode they
  // were allocated with.
  if (items != nullptr) Clear();
  ++changes;
  mode = new_mode;
  count = 0;
  capacity = 0;
  // Comparing by division keeps the byte size computed below from overflowing.
  if (new_capacity == 0 || new_capacity > MemHeap::kMaxRequest / sizeof(void*)) return false;
  items = static_cast<void**>(MemAlloc(new_capacity * static_cast<uint32_t>(sizeof(void*)), tag));
  if (items == nullptr) return false;
  std::memset(items, 0, new_capacity * sizeof(void*));
  capacity = new_capacity;
  return true;
}

void* ObjectPool::Add(uint32_t size, const char* tag) {
  if (items == nullptr || count >= capacity) return nullptr;
  void* item = nullptr;
  switch (mode) {
    case kPoolBack: item = MemAllocBack(size, tag); break;
    case kPoolBelow: item = MemAllocBelow(size, tag, nullptr); break;
    // The slot registered is the one at count, so count may only rise after the allocation
    // succeeds.
    case kPoolRef: item = MemAllocRef(&items[count], size, tag); break;
    default: item = MemAlloc(size, tag); break;  // mode 0 and any unknown mode
  }
  if (item == nullptr) return nullptr;
  items[count++] = item;
  ++changes;
  return item;
}

bool ObjectPool::Remove(void* item) {
  if (items == nullptr || item == nullptr) return false;
  uint32_t at = 0;
  while (at < count && items[at] != item) ++at;
  if (at == count) return false;
  FreeByMode(mode, item);
  // Removing A from A, B, C moves B to 0 and C to 1; slot 2 is emptied below.
  for (uint32_t i = at; i + 1 < count; ++i) {
    if (mode == kPoolRef) {
      // The registered holder moves with the element.
      MemSetRef(&items[i], items[i + 1], 0, 0);
      MemClearRef(&items[i + 1]);
    } else {
      items[i] = items[i + 1];
    }
  }
  --count;
  items[count] = nullptr;
  ++changes;
  return true;
}

int ObjectPool::Clear() {
  // Once the core has stopped the array went with the arena: forget it unread.
  if (items != nullptr && IsCoreInitialised()) {
    for (uint32_t i = 0; i < count; ++i) {
      if (items[i] != nullptr) FreeByMode(mode, items[i]);
      items[i] = nullptr;
    }
    MemFree(items);
  }
  items = nullptr;
  capacity = 0;
  count = 0;
  ++changes;
  return 1;
}
