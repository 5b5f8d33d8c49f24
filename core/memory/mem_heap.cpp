#include "core/memory/mem_heap.h"

#include <algorithm>
#include <cstring>

#include "core/memory/poison.h"
#include "core/sys/str_format.h"
#include "platform/os.h"

namespace {

constexpr uint32_t kInUse = 1;
constexpr uint32_t kFlagMask = 0x00FFFFFF;

uintptr_t AlignUp(uintptr_t v, uintptr_t a) { return (v + a - 1) & ~(a - 1); }
uintptr_t AlignDown(uintptr_t v, uintptr_t a) { return v & ~(a - 1); }
uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }
MemBlockHeader* HeaderAt(uintptr_t a) { return reinterpret_cast<MemBlockHeader*>(a); }
bool IsUsed(const MemBlockHeader* b) { return (b->flags & kFlagMask) == kInUse; }

void ClearListWords(MemBlockHeader* b) { b->prev_size = b->next_size = b->prev_free = b->next_free = 0; }

}  // namespace

// Built at compile time: nothing runs before the first allocation, and the
// arena outlives every object built at start-up.
constinit MemHeap g_mem_heap;

// ---- layout ----------------------------------------------------------------

void MemHeap::Layout(void* reservation) {
  reservation_ = reservation;
  const uintptr_t base = Addr(reservation);
  start_ = HeaderAt(AlignUp(base, 16));
  end_ = HeaderAt(AlignDown(base + kReservationBytes - kHeaderBytes, 16));
  origin_ = Addr(start_) - 16;

  MemBlockHeader* first = start_;
  first->size = static_cast<uint32_t>(Addr(end_) - Addr(first));
  first->flags = 0;
  first->prev_addr = 0;
  first->next_addr = LinkOf(end_);
  ClearListWords(first);
  first->next_free = LinkOf(end_);

  end_->size = 0;
  end_->flags = kInUse | (4u << 24);
  end_->prev_addr = LinkOf(first);
  end_->next_addr = 0;
  ClearListWords(end_);
  end_->prev_free = LinkOf(first);

  size_head_ = size_tail_ = lowest_free_ = first;
  size_count_ = 1;
  free_bytes_ = first->size;
  largest_free_ = first->size - kHeaderBytes;
  shift_ = 4;
  PoisonBytes(Addr(first) + kHeaderBytes, first->size - kHeaderBytes);
  RebuildIndex();
}

void MemHeap::RebuildIndex() {
  indexed_ = false;
  if (size_count_ > size_index_.RebuildLimit()) return;
  size_index_.Reset(origin_, 0);
  free_index_.Reset(origin_, LinkOf(end_));
  for (MemBlockHeader* b = size_head_; b != nullptr; b = At(b->next_size))
    if (!size_index_.Append(b)) return;
  for (MemBlockHeader* b = lowest_free_; b != end_; b = At(b->next_free))
    if (!free_index_.Append(b)) return;
  indexed_ = true;
}

// A mirror that ran out of chunks is out of step: both are dropped and the
// arena walks its lists until a release finds the list short again.
void MemHeap::Mirrored(bool kept) {
  if (!kept) indexed_ = false;
}

void MemHeap::SetIndexChunkLimit(uint32_t chunks) {
  size_index_.SetChunkLimit(chunks);
  free_index_.SetChunkLimit(chunks);
  if (reservation_ != nullptr) RebuildIndex();
}

const char* MemHeap::CheckIndex() const {
  if (!indexed_) return nullptr;
  if (const char* why = size_index_.Check(size_head_)) return why;
  return free_index_.Check(lowest_free_);
}

void* MemHeap::Forget() {
  void* reservation = reservation_;
  if (reservation != nullptr) UnpoisonBytes(Addr(reservation), kReservationBytes);
  reservation_ = nullptr;
  start_ = size_head_ = size_tail_ = lowest_free_ = end_ = nullptr;
  origin_ = 0;
  free_bytes_ = largest_free_ = 0;
  size_count_ = 0;
  indexed_ = false;
  return reservation;
}

uint32_t MemHeap::SetAlign(uint32_t alignment) {
  const uint32_t previous = GetAlign();
  if (alignment < 16) alignment = 16;
  // A gap above kMaxAlignGap would not be recognised when the block is freed.
  if ((alignment & (alignment - 1)) == 0 && alignment <= kMaxAlignGap) {
    uint32_t shift = 0;
    while ((1u << shift) < alignment) ++shift;
    shift_ = shift;
  }
  return previous;
}

// ---- list plumbing -----------------------------------------------------------

void MemHeap::SizeUnlink(MemBlockHeader* b) {
  if (indexed_) size_index_.Unlinking(b);
  MemBlockHeader* prev = At(b->prev_size);
  MemBlockHeader* next = At(b->next_size);
  if (prev != nullptr)
    prev->next_size = b->next_size;
  else
    size_head_ = next;
  if (next != nullptr)
    next->prev_size = b->prev_size;
  else
    size_tail_ = prev;
  b->prev_size = b->next_size = 0;
  --size_count_;
}

// Before `at`, or at the end when `at` is null.
void MemHeap::SizeInsertBefore(MemBlockHeader* b, MemBlockHeader* at) {
  MemBlockHeader* prev = at != nullptr ? At(at->prev_size) : size_tail_;
  b->prev_size = LinkOf(prev);
  b->next_size = LinkOf(at);
  if (prev != nullptr)
    prev->next_size = LinkOf(b);
  else
    size_head_ = b;
  if (at != nullptr)
    at->prev_size = LinkOf(b);
  else
    size_tail_ = b;
  ++size_count_;
  if (indexed_) Mirrored(size_index_.Linked(b));
}

void MemHeap::SizeReplace(MemBlockHeader* old_block, MemBlockHeader* b) {
  b->prev_size = old_block->prev_size;
  b->next_size = old_block->next_size;
  if (MemBlockHeader* prev = At(b->prev_size))
    prev->next_size = LinkOf(b);
  else
    size_head_ = b;
  if (MemBlockHeader* next = At(b->next_size))
    next->prev_size = LinkOf(b);
  else
    size_tail_ = b;
  if (indexed_) size_index_.Replaced(old_block, b);
}

void MemHeap::FreeUnlink(MemBlockHeader* b) {
  if (indexed_) free_index_.Unlinking(b);
  MemBlockHeader* prev = At(b->prev_free);
  MemBlockHeader* next = At(b->next_free);  // at least the end marker
  if (prev != nullptr)
    prev->next_free = b->next_free;
  else
    lowest_free_ = next;
  next->prev_free = b->prev_free;
  b->prev_free = b->next_free = 0;
}

void MemHeap::FreeReplace(MemBlockHeader* old_block, MemBlockHeader* b) {
  b->prev_free = old_block->prev_free;
  b->next_free = old_block->next_free;
  if (MemBlockHeader* prev = At(b->prev_free))
    prev->next_free = LinkOf(b);
  else
    lowest_free_ = b;
  At(b->next_free)->prev_free = LinkOf(b);
  if (indexed_) free_index_.Replaced(old_block, b);
}

// A free block changed its total in place.
void MemHeap::Resized(MemBlockHeader* b) {
  if (!indexed_) return;
  size_index_.Resized(b);
  free_index_.Resized(b);
}

// ---- allocation --------------------------------------------------------------

bool MemHeap::Fits(const MemBlockHeader* b, uint32_t r) const {
  return b->flags == 0 && b->size >= r + GetAlign() + kHeaderBytes;
}

// The largest-free figure is kept cheaply: when the block just cut was the
// largest, the new figure is the rest of it or whatever lies further on the
// size list.
void MemHeap::RecomputeLargest(uint32_t taken_total, uint32_t figure, MemBlockHeader* succ, MemBlockHeader* pred) {
  if (taken_total != largest_free_ + kHeaderBytes) return;
  MemBlockHeader* from = succ != nullptr ? succ : pred;
  if (indexed_) {
    if (from != nullptr) figure = std::max(figure, size_index_.LargestFrom(from) - kHeaderBytes);
  } else {
    for (MemBlockHeader* b = from; b != nullptr; b = At(b->next_size)) figure = std::max(figure, b->size - kHeaderBytes);
  }
  largest_free_ = figure;
}

// Takes block b for a request of r bytes. With `to_head`, b is first moved
// to the head of the size list, as the back and below-bound allocations do
// before handing a block to the front allocation: the lists are changed
// once, to where those two steps would leave them.
void* MemHeap::Take(MemBlockHeader* b, uint32_t r, bool to_head) {
  const uint32_t total = b->size;
  uintptr_t caller = Addr(b) + kHeaderBytes;
  uint32_t gap = 0;
  if ((caller & (GetAlign() - 1)) != 0) {
    gap = static_cast<uint32_t>(AlignUp(caller, GetAlign()) - caller);
    r += gap;
    caller += gap;
  }
  // b's neighbours on the size list, as the largest-free walk sees them.
  const bool moves = to_head && b != size_head_;
  MemBlockHeader* succ = moves ? size_head_ : At(b->next_size);
  MemBlockHeader* pred = moves ? nullptr : At(b->prev_size);
  MemBlockHeader* rest = nullptr;
  if (total > r + 64) {
    rest = HeaderAt(Addr(b) + kHeaderBytes + r);
    UnpoisonBytes(Addr(rest), kHeaderBytes);
    rest->size = total - r - kHeaderBytes;
    rest->flags = 0;
    rest->prev_addr = LinkOf(b);
    rest->next_addr = b->next_addr;
    At(b->next_addr)->prev_addr = LinkOf(rest);
    b->next_addr = LinkOf(rest);
    if (moves) {
      SizeUnlink(b);
      SizeInsertBefore(rest, size_head_);
    } else {
      SizeReplace(b, rest);
    }
    FreeReplace(b, rest);
    b->size = r;
  } else {
    // The only free block is never handed out whole (it is the head, moved
    // or not).
    if (size_count_ == 1) {
      DebugPrint("Warning-- Last FreeMem");
      return nullptr;
    }
    SizeUnlink(b);
    FreeUnlink(b);
    b->size = total - kHeaderBytes;
  }
  b->flags = kInUse | (shift_ << 24);
  ClearListWords(b);
  free_bytes_ -= b->size + kHeaderBytes;
  UnpoisonBytes(Addr(b) + kHeaderBytes, b->size);
  if (gap > 0) std::memcpy(reinterpret_cast<void*>(caller - 4), &gap, 4);
  RecomputeLargest(total, rest != nullptr ? rest->size - kHeaderBytes : 0, succ, pred);
  return reinterpret_cast<void*>(caller);
}

// The first block on the size list, from the head, whose total is at least
// `need`; null when none is. Blocks on the size list are free: fitting is a
// matter of size.
MemBlockHeader* MemHeap::SizeFirstAtLeast(uint32_t need) {
  if (indexed_) return size_index_.FirstAtLeast(need);
  MemBlockHeader* b = size_head_;
  while (b != nullptr && b->size < need) b = At(b->next_size);
  return b;
}

void* MemHeap::AllocFront(uint32_t r, bool lowest_preference) {
  // The preference is served by the below-bound allocation with no bound,
  // whose walk stops at once at the lowest block.
  if (lowest_preference && lowest_free_ != size_head_ && Fits(lowest_free_, r)) return Take(lowest_free_, r, true);
  MemBlockHeader* b = SizeFirstAtLeast(r + GetAlign() + kHeaderBytes);
  return b != nullptr ? Take(b, r, false) : nullptr;
}

void* MemHeap::AllocBelow(uint32_t r, uintptr_t bound) {
  const uint32_t need = r + GetAlign() + kHeaderBytes;
  MemBlockHeader* b = nullptr;
  if (indexed_) {
    b = free_index_.FirstAtLeast(need);
  } else {
    for (b = lowest_free_; b != end_ && b->size < need; b = At(b->next_free)) {
      if (bound != 0 && Addr(b) > bound) return nullptr;
    }
    if (b == end_) b = nullptr;
  }
  // The walk stops at the first block above the bound.
  if (b == nullptr || (bound != 0 && Addr(b) > bound)) return nullptr;
  return Take(b, r, true);
}

void* MemHeap::AllocBack(uint32_t r) {
  const uint32_t a = GetAlign();
  const uint32_t need = r + a + kHeaderBytes;
  MemBlockHeader* b = nullptr;
  if (indexed_) {
    b = free_index_.LastAtLeast(need);
  } else {
    for (b = At(end_->prev_free); b != nullptr && b->size < need; b = At(b->prev_free)) {
    }
  }
  if (b == nullptr) return nullptr;
  const uint32_t total = b->size;
  if (total <= r + a + 64) return Take(b, r, true);
  const uintptr_t block_end = Addr(b) + total;
  const uintptr_t caller = AlignDown(block_end - r, a);
  MemBlockHeader* used = HeaderAt(caller - kHeaderBytes);
  UnpoisonBytes(Addr(used), block_end - Addr(used));
  used->size = static_cast<uint32_t>(block_end - caller);
  used->flags = kInUse | (shift_ << 24);
  used->prev_addr = LinkOf(b);
  used->next_addr = b->next_addr;
  ClearListWords(used);
  At(b->next_addr)->prev_addr = LinkOf(used);
  b->next_addr = LinkOf(used);
  b->size = static_cast<uint32_t>(Addr(used) - Addr(b));
  Resized(b);
  free_bytes_ -= used->size + kHeaderBytes;
  RecomputeLargest(total, b->size - kHeaderBytes, At(b->next_size), At(b->prev_size));
  return reinterpret_cast<void*>(caller);
}

void* MemHeap::Allocate(uint32_t size, int mode, uintptr_t bound) {
  if (reservation_ == nullptr) return nullptr;
  const uint32_t r = static_cast<uint32_t>(AlignUp(size, GetAlign()));
  void* result = nullptr;
  switch (mode) {
    case kMemFront: result = AllocFront(r, true); break;
    case kMemBack: result = AllocBack(r); break;
    case kMemBelow: result = AllocBelow(r, bound); break;
    default: return nullptr;
  }
  if (result == nullptr) {
    DebugPrintNull("tarine %d\n", size);
    return nullptr;
  }
  // Only the bytes asked for are the caller's; the header keeps their count
  // in a word that only free blocks use.
  MemBlockHeader* h = HeaderOf(result);
  h->prev_size = size;
  PoisonBytes(Addr(result) + size, Addr(h) + kHeaderBytes + h->size - (Addr(result) + size));
  return result;
}

// ---- release -----------------------------------------------------------------

MemBlockHeader* MemHeap::HeaderOf(const void* caller_address) const {
  const uintptr_t caller = Addr(caller_address);
  if (reservation_ == nullptr || caller < Addr(start_) + kHeaderBytes || caller >= Addr(end_)) return nullptr;
  uint32_t gap = 0;
  std::memcpy(&gap, reinterpret_cast<const void*>(caller - 4), 4);
  uintptr_t data = caller;
  if (gap >= 1 && gap <= kMaxAlignGap) data -= gap;
  if (data < Addr(start_) + kHeaderBytes) return nullptr;
  return HeaderAt(data - kHeaderBytes);
}

// The release pushes the block at the head of the size list, merges it with
// free neighbours and then moves the survivor forward to its place. The
// lists are changed once, to where those steps would leave them: a block
// that merged with nothing or only with its upper neighbour goes before the
// first block of at least its total (what the walk from the head finds), a
// lower neighbour that absorbed it moves forward from its own place.
void MemHeap::Release(void* caller_address) {
  MemBlockHeader* b = HeaderOf(caller_address);
  if (b == nullptr || !IsUsed(b) || b == end_) platform::FatalError("MemFree: the address is not an allocated block");

  b->flags = 0;
  b->prev_size = 0;
  free_bytes_ += b->size + kHeaderBytes;
  b->size += kHeaderBytes;
  // Free blocks are poisoned already: only the bytes that join them are new.
  uintptr_t poison_from = Addr(b) + kHeaderBytes;
  uintptr_t poison_to = Addr(b) + b->size;

  MemBlockHeader* prev = At(b->prev_addr);
  MemBlockHeader* next = At(b->next_addr);  // at least the end marker, which is in use
  const bool into_prev = prev != nullptr && prev->flags == 0;
  const bool takes_next = next->flags == 0;
  MemBlockHeader* survivor = b;
  if (into_prev) {
    prev->size += b->size;
    prev->next_addr = b->next_addr;
    next->prev_addr = LinkOf(prev);
    survivor = prev;
    poison_from = Addr(b);
  }
  if (takes_next) {
    const uint32_t next_total = next->size;
    survivor->size += next_total;
    survivor->next_addr = next->next_addr;
    At(next->next_addr)->prev_addr = LinkOf(survivor);
    SizeUnlink(next);
    // A lower neighbour keeps its place on the address list; otherwise the
    // block takes the upper neighbour's.
    if (into_prev)
      FreeUnlink(next);
    else
      FreeReplace(next, b);
    poison_to = Addr(next) + kHeaderBytes;
  }
  if (into_prev) Resized(prev);

  if (survivor->size - kHeaderBytes > largest_free_) largest_free_ = survivor->size - kHeaderBytes;

  // Keep the size list rising: the survivor goes before the first block
  // after it that is at least as large, or to the end.
  if (survivor == b) {
    SizeInsertBefore(b, SizeFirstAtLeast(b->size));
  } else {
    MemBlockHeader* at;
    if (indexed_) {
      at = size_index_.NextAtLeast(prev, prev->size);
    } else {
      for (at = At(prev->next_size); at != nullptr && at->size < prev->size; at = At(at->next_size)) {
      }
    }
    if (at != At(prev->next_size)) {
      SizeUnlink(prev);
      SizeInsertBefore(prev, at);
    }
  }

  if (!into_prev && !takes_next) FreeInsert(b);
  PoisonBytes(poison_from, poison_to - poison_from);
  if (!indexed_ && size_count_ <= size_index_.RebuildLimit() / 2) RebuildIndex();
}

// Links a free block whose address neighbours are both in use into the
// address list, which is in address order: its place is next to the nearest
// free block on either side, found by stepping outwards along the chain of
// all blocks.
void MemHeap::FreeInsert(MemBlockHeader* b) {
  MemBlockHeader* up = At(b->next_addr);
  MemBlockHeader* down = At(b->prev_addr);
  MemBlockHeader* hi;
  for (;;) {
    if (up->flags == 0 || up == end_) {
      hi = up;
      break;
    }
    if (down == nullptr) {
      hi = lowest_free_;
      break;
    }
    if (down->flags == 0) {
      hi = At(down->next_free);
      break;
    }
    up = At(up->next_addr);
    down = At(down->prev_addr);
  }
  MemBlockHeader* lo = At(hi->prev_free);
  b->next_free = LinkOf(hi);
  b->prev_free = LinkOf(lo);
  hi->prev_free = LinkOf(b);
  if (lo != nullptr) lo->next_free = LinkOf(b);
  if (lowest_free_ == nullptr || b < lowest_free_) lowest_free_ = b;
  if (indexed_) Mirrored(free_index_.Linked(b));
}

// ---- lookup ------------------------------------------------------------------

MemBlockHeader* MemHeap::FindBlock(const void* address) {
  SemaGuard guard(lock_);
  const uintptr_t a = Addr(address);
  if (reservation_ == nullptr || a < Addr(start_) || a >= Addr(end_) + kHeaderBytes) return nullptr;
  MemBlockHeader* b = start_;
  if (size_head_ != nullptr && a > Addr(size_head_))
    b = size_head_;
  else if (lowest_free_ != nullptr && a > Addr(lowest_free_))
    b = lowest_free_;
  while (b != nullptr) {
    const uintptr_t extent = Addr(b) + (IsUsed(b) ? kHeaderBytes + b->size : b->size);
    if (a >= Addr(b) && a < extent) return b;
    MemBlockHeader* skip = b->flags == 0 ? At(b->next_free) : nullptr;
    b = skip != nullptr && Addr(skip) <= a ? skip : At(b->next_addr);
  }
  return nullptr;
}
