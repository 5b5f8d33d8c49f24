// The block holder registry "sm_memcomp": for a block, the addresses of the
// pointers that hold it. Entries lie in the array roughly in address order and
// form one chain ordered by block address.
#pragma once

#include <cstdint>

#include "core/sys/sema.h"

class MemHeap;

struct MemRefEntry {
  uint32_t block;   // header link of the block (0 = free entry)
  uint16_t higher;  // chain towards higher block addresses, kNone at the end
  uint16_t lower;
  void* holder;     // address of a pointer-sized slot that holds the block
};
static_assert(sizeof(MemRefEntry) == 16);

class MemRefRegistry {
public:
  static constexpr uint16_t kNone = 0xFFFF;
  static constexpr uint32_t kCapacity = 6144;

  // Takes the entry array from the arena. False when it cannot.
  bool Create(MemHeap* heap, uint32_t capacity);
  // Gives the entry array back and forgets the heap.
  void Release();

  // Registers the holder for the block its value points into.
  void Add(void* holder);
  // Removes the holder's entry for the block containing the address, or
  // every entry of that block when holder is null. Returns the number removed.
  int Remove(const void* address, const void* holder);
  // True when the block containing the address has a registered holder.
  bool HasHolder(const void* address);

  uint32_t Used() const { return used_; }
  uint32_t Capacity() const { return capacity_; }
  const MemRefEntry* Entries() const { return entries_; }

private:
  uint32_t Home(uint32_t block) const;
  int FirstUsedFrom(uint32_t index) const;
  int Lookup(uint32_t block, const void* holder) const;
  void Unlink(int index);

  GlobalSema lock_;
  MemHeap* heap_ = nullptr;
  MemRefEntry* entries_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t used_ = 0;
};

MemRefRegistry& GetMemRefRegistry();
