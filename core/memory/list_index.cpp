/*
 * Mirrors a linked list of memory blocks in small chunks, so that a search by size compares four
 * totals at once and passes over whole chunks whose largest total is too small. order_ gives the
 * chunks in list order, largest_ runs parallel to it, and position_ is the inverse of order_.
 * Inside a chunk the slots are in no order: a key of rank x 16 + slot carries the block's place.
 * Each block records its chunk and slot as a tag, which leads from block to entry without a
 * search, so whatever moves an entry must also rewrite the tag.
 */
#include "core/memory/list_index.h"

#include <algorithm>

#define LIST_INDEX_TEMPLATE template <uint32_t MemBlockHeader::*Prev, uint32_t MemBlockHeader::*Next, uint32_t kTagOffset>
#define LIST_INDEX ListIndex<Prev, Next, kTagOffset>

namespace {

constexpr uint32_t kNone = 0xFFFFFFFF;
// Totals stay below 2^31 (the arena is smaller), so signed lanes compare them.
constexpr int32_t kEmptyKey = 0x7FFF0000;

// Four slots in one vector register. A comparison gives -1 in the lanes
// where it holds and 0 elsewhere.
typedef int32_t Lanes __attribute__((vector_size(16)));

Lanes Load(const int32_t* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}
void Store(int32_t* p, Lanes v) { std::memcpy(p, &v, sizeof(v)); }
Lanes Splat(int32_t x) { return Lanes{x, x, x, x}; }
// Works bit by bit, so each mask lane must be all ones or all zeros, as the comparisons give.
Lanes Select(Lanes mask, Lanes a, Lanes b) { return (a & mask) | (b & ~mask); }
int32_t LeastLane(Lanes v) { return std::min(std::min(v[0], v[1]), std::min(v[2], v[3])); }
int32_t GreatestLane(Lanes v) { return std::max(std::max(v[0], v[1]), std::max(v[2], v[3])); }

}  // namespace

LIST_INDEX_TEMPLATE
void LIST_INDEX::Reset(uintptr_t origin, uint32_t sentinel) {
  // Resetting the counters is enough: the arrays keep stale values, and NewChunk sets up each
  // chunk it hands out.
  origin_ = origin;
  sentinel_ = sentinel;
  used_ = fresh_ = spare_ = 0;
}

// An empty chunk at `position`; the chunks from there on move up one.
LIST_INDEX_TEMPLATE
uint32_t LIST_INDEX::NewChunk(uint32_t position) {
  // Freed numbers are reused before fresh ones. When neither is left, nothing has been changed
  // yet, so the caller can simply report failure.
  uint32_t n;
  if (spare_ > 0)
    n = spares_[--spare_];
  else if (fresh_ < limit_)
    n = fresh_++;
  else
    return kNone;
  // Runs from the end down so that no entry is overwritten before it is copied. Only positions
  // change; chunk numbers, and so the blocks' tags, stay valid.
  for (uint32_t p = used_; p > position; --p) {
    largest_[p] = largest_[p - 1];
    order_[p] = order_[p - 1];
    position_[order_[p]] = p;
  }
  largest_[position] = 0;
  order_[position] = n;
  position_[n] = position;
  ++used_;
  Chunk& c = chunks_[n];
  // A reused chunk may still hold old entries, because JoinSmall frees its chunk without emptying
  // it.
  for (uint32_t i = 0; i < kChunkMost; ++i) {
    c.totals[i] = 0;
    c.keys[i] = kEmptyKey;
  }
  c.used = 0;
  c.count = 0;
  return n;
}

LIST_INDEX_TEMPLATE
void LIST_INDEX::FreeChunk(uint32_t n) {
  // Lowered first, so that reading p + 1 stops at the old last entry.
  --used_;
  for (uint32_t p = position_[n]; p < used_; ++p) {
    largest_[p] = largest_[p + 1];
    order_[p] = order_[p + 1];
    position_[order_[p]] = p;
  }
  spares_[spare_++] = n;
}

// Empty slots hold a total of 0.
LIST_INDEX_TEMPLATE
void LIST_INDEX::Rebound(uint32_t n) {
  const Chunk& c = chunks_[n];
  Lanes largest = Splat(0);
  for (uint32_t i = 0; i < kChunkMost; i += 4) {
    const Lanes t = Load(c.totals + i);
    largest = Select(t > largest, t, largest);
  }
  largest_[position_[n]] = static_cast<uint32_t>(GreatestLane(largest));
}

// Puts a block at `rank` in chunk n, which has room; the blocks from that
// rank on move up one.
LIST_INDEX_TEMPLATE
uint32_t LIST_INDEX::Place(uint32_t n, uint32_t rank, uint32_t link, uint32_t total) {
  // Keys of this rank or later are above rank x 16 - 1, and adding 16 raises the rank while
  // keeping the slot: for rank 2, key 37 (rank 2, slot 5) becomes 53 (rank 3, slot 5). Empty keys
  // must be left out, or they would no longer equal kEmptyKey.
  Chunk& c = chunks_[n];
  const Lanes from = Splat(static_cast<int32_t>(rank * 16) - 1);
  const Lanes empty = Splat(kEmptyKey);
  for (uint32_t i = 0; i < kChunkMost; i += 4) {
    const Lanes k = Load(c.keys + i);
    Store(c.keys + i, k + ((k > from) & (k != empty) & Splat(16)));
  }
  // The lowest clear bit is the first free slot: used bits 1011 give slot 2.
  const uint32_t slot = static_cast<uint32_t>(__builtin_ctz(~c.used));
  c.used |= 1u << slot;
  ++c.count;
  c.links[slot] = link;
  c.totals[slot] = static_cast<int32_t>(total);
  c.keys[slot] = static_cast<int32_t>(rank * 16 + slot);
  uint32_t& largest = largest_[position_[n]];
  largest = std::max(largest, total);
  SetTag(link, n, slot);
  return slot;
}

LIST_INDEX_TEMPLATE
bool LIST_INDEX::InsertAt(uint32_t n, uint32_t rank, uint32_t link, uint32_t total) {
  if (chunks_[n].count == kChunkMost) {
    // Split in halves: the upper half moves, in order, to the first slots
    // of a new chunk after this one. A full chunk has no empty slot.
    const uint32_t upper = NewChunk(position_[n] + 1);
    // Fails before any block has moved, so the full chunk is still intact.
    if (upper == kNone) return false;
    Chunk& c = chunks_[n];
    Chunk& u = chunks_[upper];
    constexpr uint32_t keep = kChunkMost / 2;
    for (uint32_t i = 0; i < kChunkMost; ++i) {
      const uint32_t r = static_cast<uint32_t>(c.keys[i]) >> 4;
      if (r < keep) continue;
      const uint32_t j = r - keep;
      u.links[j] = c.links[i];
      u.totals[j] = c.totals[i];
      // In the new chunk slot and rank coincide: with 16 slots, old rank 11 becomes rank 3 in slot
      // 3, key 51.
      u.keys[j] = static_cast<int32_t>(j * 16 + j);
      SetTag(u.links[j], upper, j);
      c.keys[i] = kEmptyKey;
      c.totals[i] = 0;
      c.used &= ~(1u << i);
    }
    u.count = kChunkMost - keep;
    u.used = (1u << u.count) - 1;
    c.count = keep;
    // Either half may have lost the largest total, so both are measured again.
    Rebound(n);
    Rebound(upper);
    // A rank equal to keep goes to the end of the lower half; with 16 slots, rank 11 becomes rank
    // 3 of the upper one. Both halves now have room.
    if (rank > keep) {
      n = upper;
      rank -= keep;
    }
  }
  Place(n, rank, link, total);
  return true;
}

LIST_INDEX_TEMPLATE
bool LIST_INDEX::Append(const MemBlockHeader* b) {
  uint32_t n = used_ > 0 ? order_[used_ - 1] : kNone;
  // Blocks must arrive in list order. Stopping short of a full chunk leaves room for later
  // insertions before a split is needed.
  if (n == kNone || chunks_[n].count >= kRebuildFill) {
    n = NewChunk(used_);
    if (n == kNone) return false;
  }
  return InsertAt(n, chunks_[n].count, LinkOf(b), b->size);
}

LIST_INDEX_TEMPLATE
bool LIST_INDEX::Linked(const MemBlockHeader* b) {
  uint32_t n;
  uint32_t rank = 0;
  if (b->*Prev != 0) {
    // Right after its predecessor, in the predecessor's chunk.
    const uint32_t tag = TagOf(At(b->*Prev));
    // The predecessor must already be in the index, since its tag is trusted to name its entry:
    // with 16 slots, tag 37 is chunk 2, slot 5.
    n = tag / kChunkMost;
    rank = (static_cast<uint32_t>(chunks_[n].keys[tag % kChunkMost]) >> 4) + 1;
  } else if (used_ > 0) {
    n = order_[0];  // the new head joins the first chunk
  } else {
    n = NewChunk(0);
    if (n == kNone) return false;
  }
  return InsertAt(n, rank, LinkOf(b), b->size);
}

LIST_INDEX_TEMPLATE
void LIST_INDEX::Unlinking(const MemBlockHeader* b) {
  const uint32_t tag = TagOf(b);
  const uint32_t n = tag / kChunkMost;
  const uint32_t slot = tag % kChunkMost;
  Chunk& c = chunks_[n];
  // Key and total are saved before the slot is emptied; the steps below need them to close the
  // rank gap and to tell whether the largest total went.
  const int32_t key = c.keys[slot];
  const uint32_t total = static_cast<uint32_t>(c.totals[slot]);
  c.keys[slot] = kEmptyKey;
  c.totals[slot] = 0;
  c.used &= ~(1u << slot);
  if (--c.count == 0) {
    FreeChunk(n);
    return;
  }
  const Lanes after = Splat(key);
  const Lanes empty = Splat(kEmptyKey);
  for (uint32_t i = 0; i < kChunkMost; i += 4) {
    const Lanes k = Load(c.keys + i);
    Store(c.keys + i, k - ((k > after) & (k != empty) & Splat(16)));
  }
  if (total == largest_[position_[n]]) Rebound(n);
  if (c.count < kChunkMost / 4) JoinSmall(n);
}

LIST_INDEX_TEMPLATE
void LIST_INDEX::Replaced(const MemBlockHeader* old_block, const MemBlockHeader* b) {
  const uint32_t tag = TagOf(old_block);
  const uint32_t n = tag / kChunkMost;
  const uint32_t slot = tag % kChunkMost;
  Chunk& c = chunks_[n];
  // Taken from the mirror, not from old_block, whose size may already have changed when both
  // arguments are the same block.
  const uint32_t old_total = static_cast<uint32_t>(c.totals[slot]);
  c.links[slot] = LinkOf(b);
  c.totals[slot] = static_cast<int32_t>(b->size);
  if (b != old_block) SetTag(LinkOf(b), n, slot);
  uint32_t& largest = largest_[position_[n]];
  // A total at least as large becomes the new bound directly; a rescan is needed only when the old
  // largest shrank.
  if (b->size >= largest)
    largest = b->size;
  else if (old_total == largest)
    Rebound(n);
}

// A chunk left with a few blocks joins a neighbour when both fit in three
// quarters of a chunk, so that searches do not step through a trail of
// nearly empty chunks.
LIST_INDEX_TEMPLATE
void LIST_INDEX::JoinSmall(uint32_t n) {
  const uint32_t p = position_[n];
  Chunk& c = chunks_[n];
  uint32_t to;
  if (p > 0 && chunks_[order_[p - 1]].count + c.count <= kRebuildFill)
    to = p - 1;
  else if (p + 1 < used_ && chunks_[order_[p + 1]].count + c.count <= kRebuildFill)
    to = p + 1;
  else
    return;
  const uint32_t into = order_[to];
  Chunk& t = chunks_[into];
  // Joining the chunk before, the blocks come after its own; joining the
  // one after, before them.
  uint32_t base = t.count;
  // The neighbour's ranks go up by c.count to make room in front: with three blocks joining, its
  // key 4 (rank 0, slot 4) becomes 52 (rank 3, slot 4).
  if (to > p) {
    base = 0;
    for (uint32_t i = 0; i < kChunkMost; ++i)
      if (t.keys[i] != kEmptyKey) t.keys[i] += static_cast<int32_t>(c.count * 16);
  }
  for (uint32_t i = 0; i < kChunkMost; ++i) {
    if (c.keys[i] == kEmptyKey) continue;
    const uint32_t j = static_cast<uint32_t>(__builtin_ctz(~t.used));
    t.used |= 1u << j;
    t.links[j] = c.links[i];
    t.totals[j] = c.totals[i];
    t.keys[j] = static_cast<int32_t>((base + (static_cast<uint32_t>(c.keys[i]) >> 4)) * 16 + j);
    SetTag(t.links[j], into, j);
  }
  t.count += c.count;
  // Must come before FreeChunk, which shifts the positions that to and p refer to.
  largest_[to] = std::max(largest_[to], largest_[p]);
  FreeChunk(n);
}

// The first block from `rank` of the chunk at `position` on whose total is
// at least `need` (at least 1, so that empty slots never fit).
LIST_INDEX_TEMPLATE
MemBlockHeader* LIST_INDEX::Scan(uint32_t p, uint32_t rank, uint32_t need) const {
  const Lanes need_lanes = Splat(static_cast<int32_t>(need) - 1);
  // The starting rank applies to the first chunk alone; later chunks are searched from rank 0.
  for (; p < used_; ++p, rank = 0) {
    if (largest_[p] < need) continue;
    const Chunk& c = chunks_[order_[p]];
    const Lanes from = Splat(static_cast<int32_t>(rank * 16) - 1);
    Lanes best = Splat(kEmptyKey);
    for (uint32_t i = 0; i < kChunkMost; i += 4) {
      const Lanes k = Load(c.keys + i);
      const Lanes fits = (Load(c.totals + i) > need_lanes) & (k > from) & (k < best);
      best = Select(fits, k, best);
    }
    // Each lane holds its lowest fitting key, so the least of the four is the earliest block in
    // list order. An empty key means that the chunk's fitting blocks all lie before the starting
    // rank.
    const int32_t key = LeastLane(best);
    if (key != kEmptyKey) return At(c.links[key & 15]);
  }
  return nullptr;
}

LIST_INDEX_TEMPLATE
MemBlockHeader* LIST_INDEX::NextAtLeast(const MemBlockHeader* b, uint32_t need) const {
  const uint32_t tag = TagOf(b);
  const uint32_t n = tag / kChunkMost;
  // The 1 added to the rank leaves b itself out of the search.
  return Scan(position_[n], (static_cast<uint32_t>(chunks_[n].keys[tag % kChunkMost]) >> 4) + 1, need);
}

LIST_INDEX_TEMPLATE
MemBlockHeader* LIST_INDEX::LastAtLeast(uint32_t need) const {
  // As in Scan, need must be at least 1, or empty slots would fit and their high keys would win.
  const Lanes need_lanes = Splat(static_cast<int32_t>(need) - 1);
  for (uint32_t p = used_; p-- > 0;) {
    if (largest_[p] < need) continue;
    const Chunk& c = chunks_[order_[p]];
    Lanes best = Splat(-1);
    for (uint32_t i = 0; i < kChunkMost; i += 4) {
      const Lanes k = Load(c.keys + i);
      best = Select((Load(c.totals + i) > need_lanes) & (k > best), k, best);
    }
    return At(c.links[GreatestLane(best) & 15]);  // the largest total fits
  }
  return nullptr;
}

LIST_INDEX_TEMPLATE
uint32_t LIST_INDEX::LargestFrom(const MemBlockHeader* b) const {
  const uint32_t tag = TagOf(b);
  const uint32_t n = tag / kChunkMost;
  const Chunk& c = chunks_[n];
  // One less than b's own key, so b is counted too. Empty slots pass this test, but their total of
  // 0 adds nothing.
  const Lanes from = Splat(c.keys[tag % kChunkMost] - 1);
  Lanes largest = Splat(0);
  for (uint32_t i = 0; i < kChunkMost; i += 4) {
    const Lanes t = Load(c.totals + i);
    largest = Select((Load(c.keys + i) > from) & (t > largest), t, largest);
  }
  uint32_t figure = static_cast<uint32_t>(GreatestLane(largest));
  for (uint32_t p = position_[n] + 1; p < used_; ++p) figure = std::max(figure, largest_[p]);
  return figure;
}

LIST_INDEX_TEMPLATE
const char* LIST_INDEX::Check(const MemBlockHeader* head) const {
  // Walks the list and the mirror side by side, changing nothing, and returns the first mismatch
  // as text or null when they agree. Each chunk's own bookkeeping is tested before its blocks are
  // compared.
  const MemBlockHeader* b = head;
  for (uint32_t p = 0; p < used_; ++p) {
    const uint32_t n = order_[p];
    const Chunk& c = chunks_[n];
    if (position_[n] != p) return "chunk position wrong";
    if (c.count == 0 || c.count > kChunkMost || c.count != static_cast<uint32_t>(__builtin_popcount(c.used)))
      return "chunk count wrong";
    uint32_t largest = 0;
    for (uint32_t i = 0; i < kChunkMost; ++i) {
      const bool empty = c.keys[i] == kEmptyKey;
      if (((c.used >> i) & 1) != (empty ? 0u : 1u)) return "slot use and key disagree";
      if (empty && c.totals[i] != 0) return "empty slot with a total";
      if (!empty && (c.keys[i] & 15) != static_cast<int32_t>(i)) return "key names another slot";
      largest = std::max(largest, static_cast<uint32_t>(c.totals[i]));
    }
    if (largest != largest_[p]) return "chunk's largest total wrong";
    for (uint32_t rank = 0; rank < c.count; ++rank) {
      uint32_t slot = 0;
      while (slot < kChunkMost && c.keys[slot] != static_cast<int32_t>(rank * 16 + slot)) ++slot;
      if (slot == kChunkMost) return "chunk ranks have a gap";
      if (b == nullptr) return "mirror runs past the end of the list";
      if (c.links[slot] != LinkOf(b)) return "mirror order differs from the list";
      if (static_cast<uint32_t>(c.totals[slot]) != b->size) return "mirrored total differs";
      if (TagOf(b) != n * kChunkMost + slot) return "block records the wrong chunk or slot";
      b = b->*Next != 0 && b->*Next != sentinel_ ? At(b->*Next) : nullptr;
    }
  }
  if (b != nullptr) return "blocks after the mirror's end";
  return nullptr;
}

// The member functions are defined here, so each list that uses them needs its own instantiation.
// The two tag offsets differ, which lets a block be in both lists at once with a separate tag for
// each.
template class ListIndex<&MemBlockHeader::prev_size, &MemBlockHeader::next_size, 32>;
template class ListIndex<&MemBlockHeader::prev_free, &MemBlockHeader::next_free, 36>;
