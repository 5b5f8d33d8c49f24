/*
 * Walks a heap's blocks in address order, gathering the free ones, their total and the largest
 * usable size. The size list and the address list are then compared with that gathered set, and
 * the heap's own figures with the gathered totals. The order matters: the list passes trust the
 * set, so the chain has to be proven whole first. The first mismatch ends the check and is
 * returned as text.
 */
#include "tests/support/arena_check.h"

#include <cstdint>
#include <set>
#include <sstream>

#include "core/memory/mem_heap.h"

namespace {

uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

}  // namespace

std::string CheckArena(const MemHeap& heap) {
  std::ostringstream why;
  const MemBlockHeader* end = heap.EndMarker();
  std::set<const MemBlockHeader*> free_blocks;
  uint64_t free_sum = 0;
  uint32_t max_usable = 0;
  bool previous_free = false;
  const MemBlockHeader* prev = nullptr;
  const MemBlockHeader* b = heap.Start();
  for (size_t steps = 0;; ++steps) {
    // The step limit ends a chain that loops without meeting the end marker.
    if (b == nullptr || steps > 10000000) return "address chain does not reach the end marker";
    // Tested before the loop leaves at the end marker, so the marker's own back link is covered
    // too.
    if (heap.At(b->prev_addr) != prev) {
      why << "block " << Addr(b) << " has a wrong address-order predecessor";
      return why.str();
    }
    if (b == end) break;
    const bool is_free = b->flags == 0;
    if (!is_free && (b->flags & 0xFFFFFF) != 1) return "block with unknown flags";
    // A free block's size includes its 32-byte header, a used block's does not: a free block of
    // size 96 and a used one of size 64 both span 96 bytes.
    const uintptr_t next = Addr(b) + (is_free ? b->size : 32 + b->size);
    if (heap.At(b->next_addr) == nullptr || Addr(heap.At(b->next_addr)) != next) return "blocks are not contiguous";
    if (is_free) {
      if (previous_free) return "two free blocks lie side by side";
      free_blocks.insert(b);
      free_sum += b->size;
      if (b->size - 32 > max_usable) max_usable = b->size - 32;
    } else if (b->next_size != 0 || b->prev_free != 0 || b->next_free != 0) {
      return "used block keeps list words";
    } else if (b->prev_size == 0 || b->prev_size > b->size) {
      return "used block does not know its requested size";
    }
    previous_free = is_free;
    prev = b;
    b = heap.At(b->next_addr);
  }
  if (end->size != 0 || end->flags != (1u | (4u << 24)) || end->next_addr != 0) return "end marker damaged";

  // Size list: every free block once.
  std::set<const MemBlockHeader*> seen;
  const MemBlockHeader* before = nullptr;
  // A figure of 0 needs no matching block, as a full arena has none.
  bool figure_found = heap.LargestFree() == 0;
  for (const MemBlockHeader* s = heap.SizeHead(); s != nullptr; s = heap.At(s->next_size)) {
    if (!free_blocks.count(s)) return "size list holds a block that is not free";
    if (!seen.insert(s).second) return "size list has a cycle or a duplicate";
    if (heap.At(s->prev_size) != before) return "size list back link broken";
    if (s->size - 32 == heap.LargestFree()) figure_found = true;
    before = s;
  }
  if (seen.size() != free_blocks.size()) return "size list misses free blocks";

  // Address list: rising addresses, every free block, ending at the end marker.
  seen.clear();
  before = nullptr;
  const MemBlockHeader* f = heap.LowestFree();
  for (; f != end; f = heap.At(f->next_free)) {
    // Null here means the list ran out before the end marker. With no free block at all, the
    // lowest free block must be the end marker itself.
    if (f == nullptr || !free_blocks.count(f)) return "address list holds a block that is not free";
    if (before != nullptr && f <= before) return "address list is not in address order";
    if (heap.At(f->prev_free) != before) return "address list back link broken";
    seen.insert(f);
    before = f;
  }
  if (heap.At(end->prev_free) != before) return "end marker does not point at the highest free block";
  if (seen.size() != free_blocks.size()) return "address list misses free blocks";

  if (free_sum != heap.FreeBytes()) {
    why << "free bytes " << heap.FreeBytes() << " but free blocks sum to " << free_sum;
    return why.str();
  }
  // Only a figure that is too high fails here; a lower one passes as long as some free block has
  // that usable size.
  if (heap.LargestFree() > max_usable) return "largest-free figure exceeds every free block";
  if (!figure_found) return "largest-free figure names no free block";
  if (const char* why_index = heap.CheckIndex()) return std::string("list mirror: ") + why_index;
  return {};
}

std::vector<uint32_t> UsedBlockSizes(const MemHeap& heap) {
  std::vector<uint32_t> sizes;
  // The end marker has nonzero flags as well, so the loop must stop before it. In a used block
  // prev_size holds the requested size.
  for (const MemBlockHeader* b = heap.Start(); b != nullptr && b != heap.EndMarker(); b = heap.At(b->next_addr))
    if (b->flags != 0) sizes.push_back(b->prev_size);
  return sizes;
}
