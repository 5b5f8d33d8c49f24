// The engine arena: one reservation carved into blocks with 32-byte headers.
//
// Headers are eight 32-bit words. Words that link headers hold
// the header's distance from a point 16 bytes below the arena start, so a
// link is never 0 and the arena stays below 4 GiB of distance on 64-bit.
#pragma once

#include <cstdint>

#include "core/memory/size_index.h"
#include "core/sys/sema.h"

struct MemBlockHeader {
  uint32_t size;       // used: caller bytes (gap included); free: total bytes, header included
  uint32_t flags;      // used: bit 0 set, bits 24-31 the alignment shift; free: 0
  uint32_t prev_addr;  // address-order chain, every block
  uint32_t next_addr;
  uint32_t prev_size;  // free: size list; used: the bytes the caller asked for
  uint32_t next_size;
  uint32_t prev_free;  // address list, free blocks only
  uint32_t next_free;
};
static_assert(sizeof(MemBlockHeader) == 32);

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

  // Test hook: the size-list mirror may use at most this many chunks (0
  // restores the full number); beyond them the arena walks its lists.
  void SetIndexChunkLimit(uint32_t chunks);
  bool IndexActive() const { return index_.Active(); }

private:
  bool Fits(const MemBlockHeader* b, uint32_t r) const;
  void* Take(MemBlockHeader* b, uint32_t r);
  void* AllocFront(uint32_t r, bool lowest_preference);
  void* AllocBack(uint32_t r);
  void* AllocBelow(uint32_t r, uintptr_t bound);
  void RecomputeLargest(uint32_t taken_total, uint32_t figure, MemBlockHeader* succ, MemBlockHeader* pred);

  void SizeUnlink(MemBlockHeader* b);
  void SizePushHead(MemBlockHeader* b);
  void SizeInsertBefore(MemBlockHeader* b, MemBlockHeader* at);
  void SizeInsertAfter(MemBlockHeader* b, MemBlockHeader* at);
  void SizeReplace(MemBlockHeader* old_block, MemBlockHeader* b);
  void SizeResized(MemBlockHeader* b);
  void FreeUnlink(MemBlockHeader* b);
  void FreeReplace(MemBlockHeader* old_block, MemBlockHeader* b);
  void FreeInsert(MemBlockHeader* b);
  void RebuildIndex();

  void* reservation_ = nullptr;
  uintptr_t origin_ = 0;
  MemBlockHeader* start_ = nullptr;
  MemBlockHeader* size_head_ = nullptr;
  MemBlockHeader* lowest_free_ = nullptr;
  MemBlockHeader* end_ = nullptr;
  uint32_t free_bytes_ = 0;
  uint32_t largest_free_ = 0;
  uint32_t shift_ = 4;
  uint32_t size_count_ = 0;  // blocks on the size list
  GlobalSema lock_;
  SizeIndex index_;
};

// The one arena of the program.
MemHeap& GetMemHeap();
