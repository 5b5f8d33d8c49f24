// A mirror of one of the arena's free-block lists that finds blocks of at
// least a given total without reading the headers on the way.
//
// Free blocks lie on two lists threaded through their headers: the size
// list, whose order decides the arena's placements although it is not
// strictly by size (a block that is split keeps its place although it became
// smaller), and the address list. Searching either by walking reads one
// scattered header per block, and the headers of a busy arena lie on as many
// pages. The mirror keeps the same sequence densely: chunks of up to
// kChunkMost consecutive blocks, each block in a fixed slot of its chunk
// with its link, its total and its rank (its place among the chunk's blocks
// in list order), and, in list order, each chunk's largest total. A search
// skips the chunks whose largest total is too small and then picks, among
// the slots of the first chunk that has a fit, the one of lowest rank. A
// block records its chunk and slot in a word of its body, which a free block
// does not otherwise use, so an update goes straight to its slot: adding or
// removing a block renumbers the ranks after it, which moves no entries.
// The work on a chunk's slots is done four slots at a time in vector
// registers, without branches on the totals.
//
// The chunks come from a fixed pool: when it runs dry the update reports it
// and the arena walks its lists instead, until the list is short enough to
// be mirrored again.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/memory/mem_block.h"
#include "core/memory/poison.h"

template <uint32_t MemBlockHeader::*Prev, uint32_t MemBlockHeader::*Next, uint32_t kTagOffset>
class ListIndex {
public:
  static constexpr uint32_t kChunkMost = 16;
  static constexpr uint32_t kChunks = 2048;

  // Empty. Links are distances from `origin`; the list ends at link 0 or at
  // `sentinel` (the address list ends at the end marker, which it does not
  // hold).
  void Reset(uintptr_t origin, uint32_t sentinel);
  // Test hook: uses at most this many chunks (0 restores kChunks).
  void SetChunkLimit(uint32_t chunks) { limit_ = chunks == 0 || chunks > kChunks ? kChunks : chunks; }
  // Most blocks a rebuild may mirror with room to grow.
  uint32_t RebuildLimit() const { return limit_ * kRebuildFill / 2; }

  // The updates that add a block return false when the pool ran dry: the
  // mirror is then of no use until the next Reset.
  //
  // A rebuild adds the list's blocks in order, each after the previous.
  bool Append(const MemBlockHeader* b);
  // `b` was just linked into the list between its neighbours.
  bool Linked(const MemBlockHeader* b);
  // `b` is about to leave the list.
  void Unlinking(const MemBlockHeader* b);
  // `b` took the place of `old_block` on the list.
  void Replaced(const MemBlockHeader* old_block, const MemBlockHeader* b);
  // A block on the list changed its total in place.
  void Resized(const MemBlockHeader* b) { Replaced(b, b); }

  // The first block in list order whose total is at least `need`.
  MemBlockHeader* FirstAtLeast(uint32_t need) const { return Scan(0, 0, need); }
  // The first block after `b` whose total is at least `need`.
  MemBlockHeader* NextAtLeast(const MemBlockHeader* b, uint32_t need) const;
  // The last block in list order whose total is at least `need`.
  MemBlockHeader* LastAtLeast(uint32_t need) const;
  // The largest total from `b` (included) to the end of the list.
  uint32_t LargestFrom(const MemBlockHeader* b) const;

  // Test hook: null when the mirror agrees with the list that starts at
  // `head`, else what is wrong.
  const char* Check(const MemBlockHeader* head) const;

private:
  // Rebuilt chunks are left three quarters full, with room to grow; a chunk
  // below a quarter joins a neighbour when both fit in three quarters.
  static constexpr uint32_t kRebuildFill = kChunkMost * 3 / 4;

  struct Chunk {
    // By slot: the total (0 in an empty slot) and the key, the rank times 16
    // plus the slot (kEmptyKey in an empty slot), so that the least key
    // names the slot too.
    alignas(16) int32_t totals[kChunkMost];
    alignas(16) int32_t keys[kChunkMost];
    uint32_t links[kChunkMost];
    uint32_t used;  // a bit for each slot in use
    uint32_t count;
  };

  MemBlockHeader* At(uint32_t link) const { return reinterpret_cast<MemBlockHeader*>(origin_ + link); }
  uint32_t LinkOf(const MemBlockHeader* b) const {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(b) - origin_);
  }
  // The sanitizer build keeps free bodies poisoned: the granule with the two
  // words of chunk and slot is opened only for the access.
  uint32_t TagOf(const MemBlockHeader* b) const {
    const uintptr_t body = reinterpret_cast<uintptr_t>(b) + 32;
    UnpoisonBytes(body, 8);
    uint32_t tag;
    std::memcpy(&tag, reinterpret_cast<const void*>(body + (kTagOffset - 32)), 4);
    PoisonBytes(body, 8);
    return tag;
  }
  void SetTag(uint32_t link, uint32_t chunk, uint32_t slot) const {
    const uintptr_t body = origin_ + link + 32;
    const uint32_t tag = chunk * kChunkMost + slot;
    UnpoisonBytes(body, 8);
    std::memcpy(reinterpret_cast<void*>(body + (kTagOffset - 32)), &tag, 4);
    PoisonBytes(body, 8);
  }

  uint32_t NewChunk(uint32_t position);
  void FreeChunk(uint32_t chunk);
  void Rebound(uint32_t chunk);
  uint32_t Place(uint32_t chunk, uint32_t rank, uint32_t link, uint32_t total);
  bool InsertAt(uint32_t chunk, uint32_t rank, uint32_t link, uint32_t total);
  void JoinSmall(uint32_t chunk);
  MemBlockHeader* Scan(uint32_t position, uint32_t rank, uint32_t need) const;

  uintptr_t origin_ = 0;
  uint32_t sentinel_ = 0;
  uint32_t limit_ = kChunks;
  uint32_t used_ = 0;    // chunks in list order
  uint32_t fresh_ = 0;   // chunk numbers below this were handed out at least once
  uint32_t spare_ = 0;   // of those, the ones free again, on `spares_`
  uint32_t largest_[kChunks] = {};   // by position: the chunk's largest total
  uint32_t order_[kChunks] = {};     // by position: the chunk's number
  uint32_t position_[kChunks] = {};  // by chunk number: its position
  uint32_t spares_[kChunks] = {};
  Chunk chunks_[kChunks] = {};
};

// Each free block's chunk and slot on the size list lie in the first word of
// its body, those on the address list in the second.
using SizeListIndex = ListIndex<&MemBlockHeader::prev_size, &MemBlockHeader::next_size, 32>;
using AddressListIndex = ListIndex<&MemBlockHeader::prev_free, &MemBlockHeader::next_free, 36>;

extern template class ListIndex<&MemBlockHeader::prev_size, &MemBlockHeader::next_size, 32>;
extern template class ListIndex<&MemBlockHeader::prev_free, &MemBlockHeader::next_free, 36>;
