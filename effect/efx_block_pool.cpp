#include "effect/efx_block_pool.h"

#include <cstring>

#include "core/memory/mem_alloc.h"

namespace {

constexpr uint32_t kFullMask = 0xFFFFFFFFu;

// Gives the pool an array of `count` entries, the first ones carried over.
// The entries move through a block at the back of the arena so that the
// long-lived array can take the old one's place at the front. False when
// the arena has no room: the pool then keeps the entries it had (a longer
// array than needed after a shrink is still right).
bool ResizePages(EfxBlockPool* pool, int32_t count) {
  if (count == 0) {
    MemFree(pool->pages);
    pool->pages = nullptr;
    pool->pageCount = 0;
    return true;
  }
  const int32_t kept = pool->pageCount < count ? pool->pageCount : count;
  const auto kept_bytes = static_cast<uint32_t>(kept * sizeof(EfxPageEntry));
  const auto bytes = static_cast<uint32_t>(count * sizeof(EfxPageEntry));
  EfxPageEntry* old = pool->pages;
  auto* carried = kept > 0 ? static_cast<EfxPageEntry*>(MemAllocBack(kept_bytes, "tmpdhmgr")) : nullptr;
  if (carried != nullptr) {
    std::memcpy(carried, old, kept_bytes);
    MemFree(old);
    old = carried;
  }
  auto* fresh = static_cast<EfxPageEntry*>(MemAlloc(bytes, "efx_dhmgr"));
  if (fresh == nullptr) {
    if (carried != nullptr) {
      // The old array's room is free: the carried entries go back there.
      auto* back = static_cast<EfxPageEntry*>(MemAlloc(kept_bytes, "efx_dhmgr"));
      if (back != nullptr) {
        std::memcpy(back, carried, kept_bytes);
        MemFree(carried);
        carried = back;
      }
      pool->pages = carried;
      pool->pageCount = kept;
    }
    return false;
  }
  if (kept > 0) std::memcpy(fresh, old, kept_bytes);
  MemFree(old);
  for (int32_t i = kept; i < count; ++i) fresh[i] = {};
  pool->pages = fresh;
  pool->pageCount = count;
  return true;
}

uint8_t* NewPage(const EfxBlockPool* pool) {
  if (pool->blockSize == 0 || pool->blockSize > MemHeap::kMaxRequest / kEfxPageBlocks) return nullptr;
  return static_cast<uint8_t*>(MemAlloc(pool->blockSize * kEfxPageBlocks, "efx_dh_sub"));
}

}  // namespace

void* EfxBlockPool::Alloc() {
  for (int32_t i = 0; i < pageCount; ++i) {
    EfxPageEntry& entry = pages[i];
    if (entry.page == nullptr || entry.useMask == kFullMask) continue;
    uint32_t b = 0;
    while ((entry.useMask >> b) & 1u) ++b;
    entry.useMask |= 1u << b;
    return entry.page + b * blockSize;
  }
  int32_t at = -1;
  for (int32_t i = 0; i < pageCount && at < 0; ++i)
    if (pages[i].page == nullptr) at = i;
  uint8_t* page = NewPage(this);
  if (page == nullptr) return nullptr;
  if (at < 0) {
    if (!ResizePages(this, pageCount + 1)) {
      MemFree(page);
      return nullptr;
    }
    at = pageCount - 1;
  }
  pages[at] = {1u, page};
  return page;
}

void EfxBlockPool::Free(void* block) {
  const auto* at = static_cast<const uint8_t*>(block);
  const uintptr_t page_bytes = uintptr_t{blockSize} * kEfxPageBlocks;
  int32_t found = -1;
  for (int32_t i = 0; i < pageCount && found < 0; ++i) {
    const uint8_t* page = pages[i].page;
    if (page != nullptr && at >= page && static_cast<uintptr_t>(at - page) < page_bytes) found = i;
  }
  if (found < 0) return;
  EfxPageEntry& entry = pages[found];
  entry.useMask &= ~(1u << (static_cast<uintptr_t>(at - entry.page) / blockSize));
  if (entry.useMask == 0) {
    MemFree(entry.page);
    entry.page = nullptr;
  }
  int32_t last = pageCount - 1;
  while (last >= 0 && pages[last].page == nullptr) --last;
  // Shrinking never needs more room than the array has: it cannot fail for
  // want of it, and if it did the longer array would still be right.
  if (last != pageCount - 1) ResizePages(this, last + 1);
}

void EfxBlockPool::FreeAll() {
  for (int32_t i = 0; i < pageCount; ++i) MemFree(pages[i].page);
  MemFree(pages);
  pages = nullptr;
  pageCount = 0;
}
