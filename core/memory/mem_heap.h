// The engine arena: one reservation carved into blocks with 32-byte headers.
#pragma once

#include <cstdint>

#include "core/memory/list_index.h"
#include "core/memory/mem_block.h"
#include "core/sys/sema.h"

enum MemAllocMode : int {
  kMemFront = 0,  // lowest block when it fits, else first fit on the size list
  kMemBack = 1,   // highest block that fits, cut from its top
  kMemBelow = 2,  // lowest block that fits at or below a bound
};

class MemHeap {
public:
  static constexpr uint32_t kReservationBytes = 270800896;
  static constexpr uint32_t kHeaderBytes = 32;
  static constexpr uint32_t kMaxRequest = 1000000000;
  static constexpr uint32_t kMaxAlignGap = 1048576;

  // Lays the arena out over a zero-filled reservation of kReservationBytes.
  void Layout(void* reservation);
  // Forgets the layout; the caller gives the reservation back.
  void* Forget();
  bool HasReservation() const { return reservation_ != nullptr; }

  // Size must already be within 1 .. kMaxRequest. Null when nothing fits.
  void* Allocate(uint32_t size, int mode, uintptr_t bound);
  // Stops the program when the address is not an allocated block.
  void Release(void* caller_address);

  uint32_t GetAlign() const { return 1u << shift_; }
  // Takes a power of two up to kMaxAlignGap (below 16 counts as 16); returns
  // the previous alignment.
  uint32_t SetAlign(uint32_t alignment);

  // Header of the used or free block that contains the address, or null.
  MemBlockHeader* FindBlock(const void* address);

  // Figures and list heads, read without the lock as hints and by tests.
  uint32_t FreeBytes() const { return free_bytes_; }
  uint32_t LargestFree() const { return largest_free_; }
  MemBlockHeader* Start() const { return start_; }
  MemBlockHeader* EndMarker() const { return end_; }
  MemBlockHeader* SizeHead() const { return size_head_; }
  MemBlockHeader* LowestFree() const { return lowest_free_; }
  MemBlockHeader* At(uint32_t link) const {
    return link != 0 ? reinterpret_cast<MemBlockHeader*>(origin_ + link) : nullptr;
  }
  uint32_t LinkOf(const MemBlockHeader* h) const {
    return h != nullptr ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h) - origin_) : 0;
  }
  // Caller address to header, undoing an alignment gap; null outside the arena.
  MemBlockHeader* HeaderOf(const void* caller_address) const;

  Sema& Lock() { return lock_; }

  // Test hook: each list mirror may use at most this many chunks (0
  // restores the full number); beyond them the arena walks its lists.
  void SetIndexChunkLimit(uint32_t chunks);
  bool IndexActive() const { return indexed_; }
  // Test hook: null when the mirrors agree with the lists, else what is wrong.
  const char* CheckIndex() const;

private:
  bool Fits(const MemBlockHeader* b, uint32_t r) const;
  void* Take(MemBlockHeader* b, uint32_t r, bool to_head);
  MemBlockHeader* SizeFirstAtLeast(uint32_t need);
  void* AllocFront(uint32_t r, bool lowest_preference);
  void* AllocBack(uint32_t r);
  void* AllocBelow(uint32_t r, uintptr_t bound);
  void RecomputeLargest(uint32_t taken_total, uint32_t figure, MemBlockHeader* succ, MemBlockHeader* pred);

  void SizeUnlink(MemBlockHeader* b);
  void SizeInsertBefore(MemBlockHeader* b, MemBlockHeader* at);
  void SizeReplace(MemBlockHeader* old_block, MemBlockHeader* b);
  void FreeUnlink(MemBlockHeader* b);
  void FreeReplace(MemBlockHeader* old_block, MemBlockHeader* b);
  void FreeInsert(MemBlockHeader* b);
  void Resized(MemBlockHeader* b);
  void Mirrored(bool kept);
  void RebuildIndex();

  void* reservation_ = nullptr;
  uintptr_t origin_ = 0;
  MemBlockHeader* start_ = nullptr;
  MemBlockHeader* size_head_ = nullptr;
  MemBlockHeader* size_tail_ = nullptr;
  MemBlockHeader* lowest_free_ = nullptr;
  MemBlockHeader* end_ = nullptr;
  uint32_t free_bytes_ = 0;
  uint32_t largest_free_ = 0;
  uint32_t shift_ = 4;
  uint32_t size_count_ = 0;  // blocks on the size list
  bool indexed_ = false;     // both list mirrors are in step with the lists
  GlobalSema lock_;
  SizeListIndex size_index_;
  AddressListIndex free_index_;
};

// The one arena of the program.
extern MemHeap g_mem_heap;
inline MemHeap& GetMemHeap() { return g_mem_heap; }
