/*
 * Keeps whole files in a fixed table of slots that open handles read in place. Add hands a block
 * over and may evict an idle slot, Register lends data until ClearSlot, and OpenSlot and CloseSlot
 * bracket each reader. The use count ties these together: while it is above zero, eviction and
 * Release leave the slot alone and ClearAll only marks it for CloseSlot to free. The table is
 * changed under the cache lock.
 */
#include "core/file/file_cache.h"

#include <cstring>

#include "core/file/file_system.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/time.h"

namespace {

FileCacheSlot g_slots[kFileCacheSlots];

Sema& CacheSema() { return GetFileSystemState().cache_sema; }

bool Holds(const FileCacheSlot& slot, const char* key) {
  return slot.name[0] != '\0' && SameNameNoCase(slot.name, key, kFileKeyChars);
}

// A missing name is not enough: a slot dropped by ClearAll has none while handles still read its
// block.
bool IsFree(const FileCacheSlot& slot) { return slot.name[0] == '\0' && slot.use_count == 0; }

void AgeAllBut(uint32_t used) {
  for (uint32_t i = 0; i < kFileCacheSlots; ++i)
    if (i != used) ++g_slots[i].age;
}

// Lent data has a null block, so only memory owned by the cache is freed here.
void Empty(FileCacheSlot& slot) {
  MemFree(slot.block);
  slot = FileCacheSlot{};
}

// First free own slot, else the least recently used one that nobody reads.
int ChooseSlot() {
  int oldest = -1;
  for (uint32_t i = kFileCacheFirstOwnSlot; i < kFileCacheSlots; ++i) {
    const FileCacheSlot& slot = g_slots[i];
    if (IsFree(slot)) return static_cast<int>(i);
    // On equal ages the lower slot wins: ages 5, 9, 9 pick the second.
    if (slot.use_count == 0 && !slot.dropped && (oldest < 0 || slot.age > g_slots[oldest].age))
      oldest = static_cast<int>(i);
  }
  // Emptied here, so Add gets a blank slot; -1 means that every own slot is in use.
  if (oldest >= 0) Empty(g_slots[oldest]);
  return oldest;
}

}  // namespace

namespace FileCache {

// On 1 the block still belongs to the caller, also when the name gives no key.
int Add(const char* name, void* block, uint32_t size) {
  char key[kFileKeyChars];
  if (MakeFileKey(key, name) != 0 || block == nullptr) return 1;
  SemaGuard guard(CacheSema());
  for (uint32_t i = kFileCacheLendSlot; i < kFileCacheSlots; ++i) {
    if (Holds(g_slots[i], key)) {
      AgeAllBut(i);
      return 1;
    }
  }
  const int chosen = ChooseSlot();
  if (chosen < 0) return 1;
  FileCacheSlot& slot = g_slots[chosen];
  std::memcpy(slot.name, key, sizeof(key));
  slot.size = size;
  slot.data = static_cast<const uint8_t*>(block);
  slot.block = block;
  slot.use_count = 0;
  slot.age = 0;
  AgeAllBut(static_cast<uint32_t>(chosen));
  return 0;
}

// The name is stored as given, not passed through MakeFileKey as in Add.
int Register(const char* name, uint32_t size, const void* data, uint32_t slot) {
  if (slot >= kFileCacheFirstOwnSlot || name == nullptr || std::strlen(name) >= kFileKeyChars) return 0;
  for (;;) {
    {
      SemaGuard guard(CacheSema());
      FileCacheSlot& s = g_slots[slot];
      if (s.name[0] == '\0') {
        std::memcpy(s.name, name, std::strlen(name) + 1);
        s.size = size;
        s.data = static_cast<const uint8_t*>(data);
        s.block = nullptr;
        s.use_count = 0;
        s.age = 0;
        return 0;
      }
    }
    // Sleeps with the lock released; otherwise ClearSlot could never empty the name this loop
    // waits for.
    SleepMicro(1000, IsMainThread());
  }
}

int ClearSlot(uint32_t slot) {
  if (slot >= kFileCacheSlots) return 0;
  SemaGuard guard(CacheSema());
  g_slots[slot].name[0] = '\0';
  return 0;
}

int Release(const char* name) {
  char key[kFileKeyChars];
  if (MakeFileKey(key, name) != 0) return 1;
  SemaGuard guard(CacheSema());
  for (uint32_t i = kFileCacheLendSlot; i < kFileCacheSlots; ++i) {
    FileCacheSlot& slot = g_slots[i];
    if (!Holds(slot, key)) continue;
    // Idle slots met before this one have already been emptied.
    if (slot.use_count > 0) return 0;
    Empty(slot);
  }
  return 1;
}

int ClearAll() {
  SemaGuard guard(CacheSema());
  for (FileCacheSlot& slot : g_slots) {
    if (slot.use_count > 0) {
      // Without a name no new open finds the slot, while present readers keep their data. Only an
      // owned block needs the later free.
      slot.name[0] = '\0';
      slot.dropped = slot.block != nullptr;
    } else {
      Empty(slot);
    }
  }
  return 0;
}

// The data pointer stays good until CloseSlot, because the raised count holds off eviction. Slot 5
// is returned as 6, leaving 0 for "not found".
uint32_t OpenSlot(const char* key, const uint8_t** data, uint32_t* size) {
  SemaGuard guard(CacheSema());
  for (uint32_t i = 0; i < kFileCacheSlots; ++i) {
    FileCacheSlot& slot = g_slots[i];
    if (!Holds(slot, key)) continue;
    ++slot.use_count;
    slot.age = 0;
    AgeAllBut(i);
    *data = slot.data;
    *size = slot.size;
    return i + 1;
  }
  return 0;
}

void CloseSlot(uint32_t slot_plus_one) {
  if (slot_plus_one == 0 || slot_plus_one > kFileCacheSlots) return;
  SemaGuard guard(CacheSema());
  FileCacheSlot& slot = g_slots[slot_plus_one - 1];
  if (slot.use_count > 0) --slot.use_count;
  if (slot.use_count == 0 && slot.dropped) Empty(slot);
}

// Does not count as a use: neither the use count nor the ages change.
bool FindSize(const char* key, uint32_t* size) {
  SemaGuard guard(CacheSema());
  for (const FileCacheSlot& slot : g_slots) {
    if (Holds(slot, key)) {
      *size = slot.size;
      return true;
    }
  }
  return false;
}

// Takes no lock, and an index out of range gives slot 0.
const FileCacheSlot& Slot(uint32_t index) { return g_slots[index < kFileCacheSlots ? index : 0]; }

}  // namespace FileCache
