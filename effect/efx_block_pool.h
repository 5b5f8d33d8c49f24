// Small fixed-size blocks of the effect definitions (heads, motion vectors,
// names), taken from pages of 32 so that thousands of definitions do not
// each cost arena blocks of their own.
#pragma once

#include <cstdint>

constexpr int32_t kEfxPageBlocks = 32;

struct EfxPageEntry {
  uint32_t useMask;  // bit b: block b of the page is taken
  uint8_t* page;     // null for an entry whose page was freed
};

struct EfxBlockPool {
  EfxPageEntry* pages;  // arena block "efx_dhmgr", null while empty
  int32_t pageCount;
  uint32_t blockSize;

  // A block of blockSize bytes, not cleared; null when the arena has no room.
  void* Alloc();
  // Gives a block back. A page whose last block comes back is freed, and the
  // page array ends at its last page. A block of no page changes nothing.
  void Free(void* block);
  // Frees every page and the page array, taken blocks or not.
  void FreeAll();
};
