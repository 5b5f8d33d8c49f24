// Whole files kept in memory under their file names, so that later opens read
// them from memory. 128 slots: files handed over with Add (the cache then owns
// the block) fill slots 2 to 127; slots 0 and 1 are for lending a buffer for a
// moment (Register ... ClearSlot), which never has to wait for Add.
#pragma once

#include <cstdint>

#include "core/file/paths.h"

constexpr uint32_t kFileCacheSlots = 128;
constexpr uint32_t kFileCacheLendSlot = 1;
constexpr uint32_t kFileCacheFirstOwnSlot = 2;

struct FileCacheSlot {
  char name[kFileKeyChars];  // empty = free
  int32_t use_count;         // open handles reading the slot in place
  uint32_t age;              // grows by 1 whenever another slot is used
  uint32_t size;
  const uint8_t* data;
  void* block;               // the block the cache owns, null for lent data
  bool dropped;              // emptied while still read: freed at the last close
};

namespace FileCache {

// 0 when the cache took the block; 1 when the name is already cached or every
// slot is held by an open handle (the caller keeps its block then).
int Add(const char* name, void* block, uint32_t size);
// Lends data under the name (as given) in lend slot 0 or 1, waiting while
// another lend holds that slot. Returns 0; a name that does not fit a slot or
// another slot number lends nothing.
int Register(const char* name, uint32_t size, const void* data, uint32_t slot);
// Ends a lend: empties the name, leaves the data to its owner.
int ClearSlot(uint32_t slot);
// 1 after dropping every idle slot that holds the name; 0 when it met one
// that an open handle still reads.
int Release(const char* name);
// Empties every slot and frees the cache's blocks; a block still being read
// is freed when its last handle closes.
int ClearAll();

// For the file handle, under "CCmSema": finds the key in slots 0 to 127,
// raises that slot's use count and ages the others. Slot + 1, or 0.
uint32_t OpenSlot(const char* key, const uint8_t** data, uint32_t* size);
void CloseSlot(uint32_t slot_plus_one);
bool FindSize(const char* key, uint32_t* size);

const FileCacheSlot& Slot(uint32_t index);

}  // namespace FileCache
