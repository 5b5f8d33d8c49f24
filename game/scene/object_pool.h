// Fixed-capacity list of pointers to pooled objects. Elements fill the array
// from index 0; removing one keeps the order of the rest.
#pragma once

#include <cstdint>

// How a pool allocates and frees its elements; any other mode allocates like
// kPoolFront.
enum AllocMode : uint32_t {
  kPoolFront = 0,  // MemAlloc from the front
  kPoolBack = 1,   // MemAllocBack
  kPoolBelow = 2,  // MemAllocBelow with no bound
  kPoolRef = 3,    // MemAllocRef with the element slot as holder, freed with MemFreeRefs
};

struct ObjectPool {
  uint32_t capacity;
  void** items;
  uint32_t count;
  uint32_t mode;
  // Counts every change of the array (an element added or removed, the
  // array made or cleared), for lists kept over its elements.
  uint32_t changes;

  // Takes a zero-filled element array from the arena; a pool that already has
  // one is cleared first. False when the array cannot be had.
  bool Create(uint32_t capacity, const char* tag, uint32_t mode);
  // Allocates an element by the pool's mode and appends it; null when the pool
  // is full or the arena is exhausted.
  void* Add(uint32_t size, const char* tag);
  // Frees the element and closes the gap; false when it is not in the pool.
  bool Remove(void* item);
  // Frees every element and the array; capacity, array and count become 0 and
  // the mode stays. Once the core has stopped it frees nothing and only forgets.
  int Clear();
};
