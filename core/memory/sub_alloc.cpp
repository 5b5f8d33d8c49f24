/*
 * Provides two simple allocators that each work inside one buffer, given by the caller or taken
 * from the arena. CRMemory is a ring: Alloc advances head, Push marks the current head with an id,
 * and Free moves tail up to a mark, releasing everything allocated before it. VFMemory only moves
 * forward and gives its pieces back all together in Reset. Both must go through Init first, which
 * returns 0 whether or not a buffer was obtained.
 */
#include "core/memory/sub_alloc.h"

#include <bit>

#include "core/memory/mem_alloc.h"
#include "core/sys/error_box.h"

namespace {

// The alignment must be a power of two: with 16, 0x1004 becomes 0x1010 and 0x1010 stays.
uintptr_t AlignUp(uintptr_t v, uintptr_t a) { return (v + a - 1) & ~(a - 1); }
uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Arena block aligned to 16 whatever alignment the arena is set to.
void* Alloc16(uint32_t size, const char* tag) {
  MemHeap& heap = GetMemHeap();
  // Held over all three steps, so that a thread taking the same lock cannot allocate under the
  // temporary alignment.
  SemaGuard guard(heap.Lock());
  const uint32_t previous = heap.SetAlign(16);
  void* block = MemAlloc(size, tag, kMemFront, nullptr);
  heap.SetAlign(previous);
  return block;
}

// A power of two of at least 16 becomes the alignment; any other is ignored.
uint32_t SetShift(uint32_t& shift, uint32_t alignment) {
  const uint32_t previous = 1u << shift;
  // Smaller values are raised first, so 8 sets 16. 64 gives shift 6, while 24 fails the bit test
  // and changes nothing.
  if (alignment < 16) alignment = 16;
  if ((alignment & (alignment - 1)) == 0) shift = static_cast<uint32_t>(std::countr_zero(alignment));
  return previous;
}

}  // namespace

// ---- CRMemory ----------------------------------------------------------------

int CRMemory::Init(uint32_t size, void* buffer_in, int32_t marker_slots) {
  lock.Create("CRMemory");
  shift = 4;
  capacity = free = 0;
  owned = nullptr;
  base = tail = head = nullptr;
  positions = nullptr;
  ids = nullptr;
  slots = 0;
  // Without marker slots no buffer is set up either, and capacity stays 0, which makes Alloc fail.
  if (marker_slots < 1) return 0;

  positions = static_cast<uint32_t*>(MemAlloc(static_cast<uint32_t>(marker_slots) * 4, "CRMemory"));
  ids = static_cast<int32_t*>(MemAlloc(static_cast<uint32_t>(marker_slots) * 4, "CRMemory"));
  if (positions == nullptr || ids == nullptr) {
    MemFree(positions);
    MemFree(ids);
    positions = nullptr;
    ids = nullptr;
    return 0;
  }
  slots = marker_slots;
  for (int32_t i = 0; i < slots; ++i) {
    positions[i] = 0;
    ids[i] = -1;
  }

  void* buffer = buffer_in;
  if (buffer == nullptr) buffer = owned = Alloc16(size, "CRMemory");
  if (buffer == nullptr) return 0;
  const uintptr_t aligned = AlignUp(Addr(buffer), 16);
  // The bytes skipped for alignment come off the capacity: 1024 bytes starting 4 past a boundary
  // leave 1012.
  const uint32_t skipped = static_cast<uint32_t>(aligned - Addr(buffer));
  base = reinterpret_cast<uint8_t*>(aligned);
  capacity = size > skipped ? size - skipped : 0;
  head = tail = base;
  free = capacity;
  return 0;
}

uint32_t CRMemory::SetAlign(uint32_t alignment) { return SetShift(shift, alignment); }

// Counts the bytes from head forward to tail, around the end if needed: head 768 and tail 256 in a
// ring of 1024 give 512. Equal positions mean an empty ring, so the whole capacity is free.
void CRMemory::UpdateFree(const uint8_t* from, const uint8_t* to) {
  free = static_cast<uint32_t>(to - from) + (to <= from ? capacity : 0);
}

// A piece is contiguous, so a request can fail although free is larger. Pass a nonzero
// caller_holds_lock only with the lock already held.
void* CRMemory::Alloc(int32_t size, int caller_holds_lock) {
  if (size < 1) return nullptr;
  if (caller_holds_lock == 0) lock.Lock();
  const uintptr_t a = uintptr_t{1} << shift;
  const uintptr_t end = Addr(base) + capacity;
  uintptr_t start = AlignUp(Addr(head), a);
  bool fits;
  if (head >= tail) {
    // When the end is too near, the piece starts again at the base: with capacity 1024, tail 512
    // and head 960, 128 bytes go to offset 0 and free becomes 384.
    if (start + static_cast<uint32_t>(size) > end) {
      start = AlignUp(Addr(base), a);
      // Must be strictly below tail, because a head that caught up with tail would read as an
      // empty ring.
      fits = start + static_cast<uint32_t>(size) < Addr(tail);
    } else {
      fits = true;
    }
  } else {
    fits = start + static_cast<uint32_t>(size) < Addr(tail);
  }
  void* piece = nullptr;
  if (fits && capacity > 0) {
    head = reinterpret_cast<uint8_t*>(start + static_cast<uint32_t>(size));
    piece = reinterpret_cast<void*>(start);
    UpdateFree(head, tail);
  } else {
    UpdateFree(head, tail);
  }
  if (caller_holds_lock == 0) lock.Unlock();
  if (piece == nullptr) ShowErrorBox("CRMemory Allocation Failed.");
  return piece;
}

// Marks the end of what has been allocated so far, so it belongs after the Alloc calls it covers.
// The id -1 denotes an unused slot and cannot serve as a marker.
int CRMemory::Push(int32_t id) {
  SemaGuard guard(lock);
  for (int32_t i = 0; i < slots; ++i) {
    if (ids[i] == -1) {
      ids[i] = id;
      positions[i] = static_cast<uint32_t>(head - base);
      return 1;
    }
  }
  return 0;
}

// Unlike in UpdateFree, equal positions give 0 here: a marker at tail has nothing left to release.
uint32_t CRMemory::DistanceFromTail(const uint8_t* position) const {
  return static_cast<uint32_t>(position - tail) + (position < tail ? capacity : 0);
}

// The id -1 releases the oldest marker, the one nearest ahead of tail. Returns 0 when there is no
// such marker.
int CRMemory::Free(int32_t id) {
  SemaGuard guard(lock);
  if (id == -1) {
    int32_t oldest = -1;
    for (int32_t i = 0; i < slots; ++i) {
      if (ids[i] == -1) continue;
      if (oldest < 0 || DistanceFromTail(base + positions[i]) < DistanceFromTail(base + positions[oldest])) oldest = i;
    }
    if (oldest < 0) return 0;
    id = ids[oldest];
  }
  int32_t found = -1;
  for (int32_t i = 0; i < slots && found < 0; ++i)
    if (ids[i] == id) found = i;
  if (found < 0) return 0;

  uint8_t* position = base + positions[found];
  const uint32_t reach = DistanceFromTail(position);
  // Markers up to the chosen one go too, as their memory is released with it: with tail 0 and
  // marks at 256, 512 and 768, freeing 512 leaves only 768. Tail moves after the loop because the
  // distances are measured from it.
  for (int32_t i = 0; i < slots; ++i) {
    if (ids[i] != -1 && DistanceFromTail(base + positions[i]) <= reach) {
      ids[i] = -1;
      positions[i] = 0;
    }
  }
  tail = position;
  UpdateFree(head, position);
  return 1;
}

// ---- VFMemory ----------------------------------------------------------------

int VFMemory::Init(uint32_t size, void* buffer_in) {
  // A second Init on a set-up allocator changes nothing.
  if (base != nullptr) return 0;
  lock.Create("VFMemory");
  shift = 4;
  total = size;
  remaining = 0;
  usable = 0;
  external = buffer_in != nullptr ? 1 : 0;
  buffer = size == 0 ? nullptr : buffer_in != nullptr ? buffer_in : Alloc16(size, "VFMemory");
  base = current = nullptr;
  if (buffer == nullptr) return 0;
  const uintptr_t aligned = AlignUp(Addr(buffer), 16);
  const uint32_t skipped = static_cast<uint32_t>(aligned - Addr(buffer));
  usable = size > skipped ? size - skipped : 0;
  remaining = static_cast<int32_t>(usable);
  base = current = reinterpret_cast<uint8_t*>(aligned);
  return 0;
}

void* VFMemory::Alloc(uint32_t size) {
  SemaGuard guard(lock);
  const uintptr_t a = uintptr_t{1} << shift;
  const uintptr_t start = AlignUp(Addr(current), a);
  // Includes the alignment gap and is summed in 64 bits, so a huge size cannot wrap. From offset
  // 24 with alignment 16, 20 bytes start at 32 and use up 28.
  const uint64_t need = uint64_t{size} + (start - Addr(current));
  if (need == 0) return nullptr;
  if (base != nullptr && remaining >= 0 && static_cast<uint64_t>(remaining) >= need) {
    current = reinterpret_cast<uint8_t*>(start + size);
    remaining -= static_cast<int32_t>(need);
    return reinterpret_cast<void*>(start);
  }
  ShowErrorBox("VFMemory Allocation Failed.");
  return nullptr;
}

// Remaining comes back to the usable size, not the size given at set-up: a
// buffer whose start was moved up to align it is that much shorter.
void VFMemory::Reset() {
  // Pieces handed out earlier become invalid, since the next Alloc starts from the base again.
  current = base;
  remaining = static_cast<int32_t>(usable);
}
