/*
 * Mirrors the arena's size list as a chain of small chunks, so that the first block large enough
 * in list order is found without reading the scattered block headers. Every insertion goes through
 * InsertAt, which splits a full chunk, while Remove frees empty chunks and merges small ones. A
 * block's own body stores its chunk number, which gives the way back from a link to its entry and
 * must be kept right whenever entries move. Once NewChunk runs out, the mirror is off until Reset,
 * after which the list has to be appended again.
 */
#include "core/memory/size_index.h"

#include <cstring>

#include "core/memory/poison.h"

namespace {

// Entry moves within a chunk are at most 32 words: plain loops beat a call.
void MoveUp(uint32_t* a, uint32_t from, uint32_t count) {
  // Runs from the top down so that no entry is overwritten before it has been copied.
  for (uint32_t i = count; i > from; --i) a[i] = a[i - 1];
}

// Takes the count after the removal: the last step reads a[count], which is still the old last
// entry.
void MoveDown(uint32_t* a, uint32_t from, uint32_t count) {
  for (uint32_t i = from; i < count; ++i) a[i] = a[i + 1];
}

uint32_t Largest(const uint32_t* totals, uint32_t from, uint32_t count) {
  uint32_t largest = 0;
  for (uint32_t i = from; i < count; ++i) largest = totals[i] > largest ? totals[i] : largest;
  return largest;
}

}  // namespace

// A block's chunk number lives in the first body word of a free block, which
// the sanitizer build keeps poisoned: it is opened only for the access.
uint32_t SizeIndex::ChunkOf(uint32_t link) const {
  // A link is the header's offset from origin_ and the header takes 32 bytes, so link 64 has its
  // word at origin_ + 96.
  const uintptr_t word = origin_ + link + 32;
  UnpoisonBytes(word, 4);
  uint32_t chunk;
  std::memcpy(&chunk, reinterpret_cast<const void*>(word), 4);
  PoisonBytes(word, 4);
  return chunk;
}

void SizeIndex::SetChunkOf(uint32_t link, uint32_t chunk) const {
  const uintptr_t word = origin_ + link + 32;
  UnpoisonBytes(word, 4);
  std::memcpy(reinterpret_cast<void*>(word), &chunk, 4);
  PoisonBytes(word, 4);
}

// The heads need no clearing: with fresh_ back at 0, NewChunk sets up each one as it hands it out.
// The chunk limit stays as it was.
void SizeIndex::Reset(uintptr_t origin) {
  origin_ = origin;
  active_ = true;
  first_ = last_ = spare_ = kNone;
  fresh_ = 0;
}

// Callers use the result unchecked, so the link must be in the chunk that its body word names.
uint32_t SizeIndex::IndexIn(uint32_t chunk, uint32_t link) const {
  const uint32_t* links = bodies_[chunk].links;
  for (uint32_t i = 0, n = heads_[chunk].count; i < n; ++i)
    if (links[i] == link) return i;
  return kNone;
}

// Reuses a spare chunk before a fresh one and links it in behind `after`, or at the front when
// that is kNone. The new chunk is empty, and the caller must fill it at once, since Last reads
// entry count - 1.
uint32_t SizeIndex::NewChunk(uint32_t after) {
  uint32_t n;
  if (spare_ != kNone) {
    n = spare_;
    spare_ = heads_[n].next;
  } else if (fresh_ < limit_) {
    n = fresh_++;
  } else {
    active_ = false;
    return kNone;
  }
  Head& h = heads_[n];
  h.count = 0;
  h.largest = 0;
  h.prev = after;
  h.next = after == kNone ? first_ : heads_[after].next;
  if (h.next != kNone)
    heads_[h.next].prev = n;
  else
    last_ = n;
  if (after != kNone)
    heads_[after].next = n;
  else
    first_ = n;
  return n;
}

void SizeIndex::FreeChunk(uint32_t n) {
  Head& h = heads_[n];
  if (h.prev != kNone)
    heads_[h.prev].next = h.next;
  else
    first_ = h.next;
  if (h.next != kNone)
    heads_[h.next].prev = h.prev;
  else
    last_ = h.prev;
  // Spare chunks are chained through next alone; prev stays stale until NewChunk sets it again.
  h.next = spare_;
  spare_ = n;
}

void SizeIndex::Relargest(uint32_t chunk) { heads_[chunk].largest = Largest(bodies_[chunk].totals, 0, heads_[chunk].count); }

bool SizeIndex::InsertAt(uint32_t chunk, uint32_t index, uint32_t link, uint32_t total) {
  if (heads_[chunk].count == kChunkEntries) {
    // Split in halves; the upper half moves to a new chunk after this one.
    const uint32_t upper = NewChunk(chunk);
    // No entry has been moved at this point, but NewChunk has already switched the mirror off.
    if (upper == kNone) return false;
    const uint32_t keep = kChunkEntries / 2;
    Head& c = heads_[chunk];
    Head& u = heads_[upper];
    u.count = c.count - keep;
    std::memcpy(bodies_[upper].links, bodies_[chunk].links + keep, u.count * 4);
    std::memcpy(bodies_[upper].totals, bodies_[chunk].totals + keep, u.count * 4);
    c.count = keep;
    // Without this the moved blocks would still name the lower chunk, and later lookups would
    // search the wrong one.
    for (uint32_t i = 0; i < u.count; ++i) SetChunkOf(bodies_[upper].links[i], upper);
    Relargest(chunk);
    Relargest(upper);
    // A split leaves 16 entries on each side. Index 20 becomes 4 in the upper chunk, while 16
    // stays as the end of the lower one, which is the same place in the sequence.
    if (index > keep) {
      chunk = upper;
      index -= keep;
    }
  }
  Head& h = heads_[chunk];
  Body& b = bodies_[chunk];
  MoveUp(b.links, index, h.count);
  MoveUp(b.totals, index, h.count);
  b.links[index] = link;
  b.totals[index] = total;
  ++h.count;
  if (total > h.largest) h.largest = total;
  SetChunkOf(link, chunk);
  return true;
}

// A chunk left with few entries joins its successor when both fit in one,
// so that searches do not step through a trail of nearly empty chunks.
void SizeIndex::MergeSmall(uint32_t chunk) {
  const uint32_t next = heads_[chunk].next;
  // Merging stops at 24 of 32 entries, so 7 and 17 join but 7 and 18 do not. The room left keeps
  // the next few insertions from splitting the chunk again.
  if (next == kNone || heads_[chunk].count + heads_[next].count > kChunkEntries * 3 / 4) return;
  Head& h = heads_[chunk];
  const Head& n = heads_[next];
  std::memcpy(bodies_[chunk].links + h.count, bodies_[next].links, n.count * 4);
  std::memcpy(bodies_[chunk].totals + h.count, bodies_[next].totals, n.count * 4);
  for (uint32_t i = 0; i < n.count; ++i) SetChunkOf(bodies_[next].links[i], chunk);
  h.count += n.count;
  if (n.largest > h.largest) h.largest = n.largest;
  FreeChunk(next);
}

bool SizeIndex::Append(uint32_t link, uint32_t total) {
  uint32_t chunk = last_;
  // Rebuilt chunks are left three quarters full, with room to grow.
  if (chunk == kNone || heads_[chunk].count >= kChunkEntries * 3 / 4) chunk = NewChunk(last_);
  return chunk != kNone && InsertAt(chunk, heads_[chunk].count, link, total);
}

bool SizeIndex::PushFront(uint32_t link, uint32_t total) {
  const uint32_t chunk = first_ != kNone ? first_ : NewChunk(kNone);
  return chunk != kNone && InsertAt(chunk, 0, link, total);
}

bool SizeIndex::InsertBefore(uint32_t at, uint32_t link, uint32_t total) {
  const uint32_t chunk = ChunkOf(at);
  return InsertAt(chunk, IndexIn(chunk, at), link, total);
}

bool SizeIndex::InsertAfter(uint32_t at, uint32_t link, uint32_t total) {
  const uint32_t chunk = ChunkOf(at);
  return InsertAt(chunk, IndexIn(chunk, at) + 1, link, total);
}

// Finds the entry through the block's first body word, so it must run before that body is put to
// other use.
void SizeIndex::Remove(uint32_t link) {
  const uint32_t chunk = ChunkOf(link);
  Head& h = heads_[chunk];
  Body& b = bodies_[chunk];
  const uint32_t index = IndexIn(chunk, link);
  const uint32_t total = b.totals[index];
  --h.count;
  MoveDown(b.links, index, h.count);
  MoveDown(b.totals, index, h.count);
  // Empty chunks leave the chain at once, because Last relies on the last chunk having an entry.
  if (h.count == 0) {
    FreeChunk(chunk);
    return;
  }
  if (total == h.largest) Relargest(chunk);
  if (h.count < kChunkEntries / 4) {
    // Prefers to be absorbed by the chunk before it; otherwise it tries to take in the one after
    // it.
    if (h.prev != kNone && heads_[h.prev].count + h.count <= kChunkEntries * 3 / 4)
      MergeSmall(h.prev);
    else
      MergeSmall(chunk);
  }
}

// The new block takes over the old one's place in the sequence, even if its total is quite
// different; list order is not size order.
void SizeIndex::Replace(uint32_t old_link, uint32_t link, uint32_t total) {
  const uint32_t chunk = ChunkOf(old_link);
  Head& h = heads_[chunk];
  Body& b = bodies_[chunk];
  const uint32_t index = IndexIn(chunk, old_link);
  const uint32_t old_total = b.totals[index];
  b.links[index] = link;
  b.totals[index] = total;
  if (link != old_link) SetChunkOf(link, chunk);
  // A rescan is needed only when the largest entry shrinks: with totals 96 and 64, turning 96 into
  // 48 makes the largest 64.
  if (total >= h.largest)
    h.largest = total;
  else if (old_total == h.largest)
    Relargest(chunk);
}

void SizeIndex::SetTotal(uint32_t link, uint32_t total) { Replace(link, link, total); }

// The index applies to the first chunk only. That chunk's largest may lie before the index, in
// which case the scan finds nothing and moves on. Returns 0 when no total is large enough.
uint32_t SizeIndex::ScanFrom(uint32_t chunk, uint32_t index, uint32_t need) const {
  while (chunk != kNone) {
    const Head& h = heads_[chunk];
    if (h.largest >= need) {
      const uint32_t* totals = bodies_[chunk].totals;
      for (uint32_t i = index; i < h.count; ++i)
        if (totals[i] >= need) return bodies_[chunk].links[i];
    }
    chunk = h.next;
    index = 0;
  }
  return 0;
}

uint32_t SizeIndex::FirstAtLeast(uint32_t need) const { return ScanFrom(first_, 0, need); }

uint32_t SizeIndex::NextAtLeast(uint32_t link, uint32_t need) const {
  const uint32_t chunk = ChunkOf(link);
  return ScanFrom(chunk, IndexIn(chunk, link) + 1, need);
}

uint32_t SizeIndex::LargestFrom(uint32_t link) const {
  uint32_t chunk = ChunkOf(link);
  // The first chunk is scanned from the link onwards, as its recorded largest may belong to an
  // earlier entry; later chunks count whole, so their heads suffice.
  uint32_t largest = Largest(bodies_[chunk].totals, IndexIn(chunk, link), heads_[chunk].count);
  for (chunk = heads_[chunk].next; chunk != kNone; chunk = heads_[chunk].next)
    largest = heads_[chunk].largest > largest ? heads_[chunk].largest : largest;
  return largest;
}
