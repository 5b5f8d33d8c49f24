// Two allocators that hand out short-lived memory from one buffer each:
// CRMemory, a ring given back in runs up to a marked id, and VFMemory, a bump
// buffer reset once per frame. Both show "Error" message boxes when exhausted.
#pragma once

#include <cstdint>

#include "core/sys/sema.h"

struct CRMemory {
  Sema lock;
  uint32_t capacity;
  uint32_t free;
  void* owned;         // arena block, or null when the caller supplied the buffer
  uint8_t* base;       // buffer rounded up to 16
  uint32_t* positions; // marker head positions as offsets from base
  int32_t* ids;        // marker ids, -1 when the slot is free
  int32_t slots;
  uint8_t* tail;       // oldest byte still in use
  uint8_t* head;       // where the next piece starts before alignment
  uint32_t shift;

  int Init(uint32_t size, void* buffer, int32_t marker_slots);
  void* Alloc(int32_t size, int caller_holds_lock);
  int Push(int32_t id);
  int Free(int32_t id);
  uint32_t SetAlign(uint32_t alignment);

private:
  uint32_t DistanceFromTail(const uint8_t* position) const;
  void UpdateFree(const uint8_t* from, const uint8_t* to);
};

struct VFMemory {
  uint32_t total;
  int32_t remaining;
  uint32_t external;
  void* buffer;
  uint8_t* base;
  uint8_t* current;
  Sema lock;
  uint32_t shift;
  uint32_t usable;  // total less the bytes skipped to align the base

  int Init(uint32_t size, void* buffer);
  void* Alloc(uint32_t size);
  void Reset();
};
