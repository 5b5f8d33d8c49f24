// A dense mirror of the arena's size list, kept beside the arena.
//
// The size list is in no strict order (a block that is split keeps its place
// although it became smaller), and the arena's placements depend on taking
// the first block in list order that is large enough. Walking the list reads
// one scattered header per block; the mirror keeps the same sequence as
// chunks of up to kChunkEntries (link, total) pairs, each with the largest
// total it holds, so a search skips whole chunks and scans the rest densely.
// A free block records its chunk in the first word of its body.
//
// The mirror has a fixed number of chunks. When they run out it switches
// itself off and the arena walks its lists as before, until the list is
// short enough to be mirrored again.
#pragma once

#include <cstdint>

class SizeIndex {
public:
  static constexpr uint32_t kChunkEntries = 32;
  static constexpr uint32_t kChunks = 4096;
  static constexpr uint32_t kNone = 0xFFFFFFFF;

  void Reset(uintptr_t origin);
  bool Active() const { return active_; }
  void Deactivate() { active_ = false; }
  // Test hook: uses at most this many chunks (0 restores kChunks).
  void SetChunkLimit(uint32_t chunks) { limit_ = chunks == 0 || chunks > kChunks ? kChunks : chunks; }

  // Appends a block at the end of the sequence (rebuilding from the list).
  bool Append(uint32_t link, uint32_t total);
  // The list operations, mirrored. Each returns false when the mirror ran
  // out of chunks and switched itself off.
  bool PushFront(uint32_t link, uint32_t total);
  bool InsertBefore(uint32_t at, uint32_t link, uint32_t total);
  bool InsertAfter(uint32_t at, uint32_t link, uint32_t total);
  void Remove(uint32_t link);
  void Replace(uint32_t old_link, uint32_t link, uint32_t total);
  void SetTotal(uint32_t link, uint32_t total);

  // The first block in list order whose total is at least `need`.
  uint32_t FirstAtLeast(uint32_t need) const;
  // The first block after `link` whose total is at least `need`.
  uint32_t NextAtLeast(uint32_t link, uint32_t need) const;
  // The largest total from `link` (included) to the end of the list.
  uint32_t LargestFrom(uint32_t link) const;
  // The last block of the list, 0 when it is empty.
  uint32_t Last() const { return last_ != kNone ? bodies_[last_].links[heads_[last_].count - 1] : 0; }
  // Most blocks a rebuild may mirror with room to grow.
  uint32_t RebuildLimit() const { return limit_ * (kChunkEntries * 3 / 4) / 2; }

private:
  // A chunk's head and its entries lie apart, so that skipping chunks reads
  // only the small heads.
  struct Head {
    uint32_t count;
    uint32_t largest;
    uint32_t prev;  // chunk numbers, kNone at either end
    uint32_t next;
  };
  struct Body {
    uint32_t links[kChunkEntries];
    uint32_t totals[kChunkEntries];
  };

  uint32_t ChunkOf(uint32_t link) const;
  void SetChunkOf(uint32_t link, uint32_t chunk) const;
  uint32_t IndexIn(uint32_t chunk, uint32_t link) const;
  uint32_t NewChunk(uint32_t after);
  void FreeChunk(uint32_t chunk);
  void Relargest(uint32_t chunk);
  void MergeSmall(uint32_t chunk);
  bool InsertAt(uint32_t chunk, uint32_t index, uint32_t link, uint32_t total);
  uint32_t ScanFrom(uint32_t chunk, uint32_t index, uint32_t need) const;

  uintptr_t origin_ = 0;
  bool active_ = false;
  uint32_t limit_ = kChunks;
  uint32_t first_ = kNone;
  uint32_t last_ = kNone;
  uint32_t spare_ = kNone;  // chain of unused chunks through `next`
  uint32_t fresh_ = 0;      // chunks below this were handed out at least once
  Head heads_[kChunks];
  Body bodies_[kChunks];
};
