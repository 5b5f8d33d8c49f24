// The map from a buffer key to the queue of per-frame buffers that may be
// reused for it: open addressing with linear probing over a power-of-two
// number of slots. Entries are never removed one by one, only all at once.
#pragma once

#include <cstddef>
#include <cstdint>

struct BufferKeyEntry {
  uint32_t key;
  uint32_t value[2];  // the caller's
};

struct BufferKeyMap {
  uint8_t* states;  // per slot: 0 empty, 2 filled
  BufferKeyEntry* entries;
  uint32_t capacity;  // 0 before anything was stored, else a power of two of at least 4
  uint32_t count;
  int32_t longest_probe;  // the largest distance from home of any entry, -1 when none
  uint32_t mask;

  struct Inserted {
    uint32_t slot;  // the capacity when the map could not make room
    bool inserted;  // false for a key already present
  };

  // The entry's slot, or the capacity when the key is absent.
  uint32_t Find(uint32_t key) const;
  // An existing entry for the key is returned unchanged.
  Inserted Insert(uint32_t key, const uint32_t value[2]);
  // Makes room for n entries; false (the map unchanged) when memory runs out.
  bool Reserve(uint32_t n);
  // Empties every slot; the capacity and arrays stay.
  void Clear();
  // Gives the arrays back.
  void Free();
};

// 32-bit FNV-1a of the key's four bytes, lowest byte first.
uint32_t BufferKeyHash(uint32_t key);

// Test hook: replaces the runtime call that takes the map's zero-filled
// arrays (null restores it); an allocator that returns null fails a Reserve.
using BufferKeyAllocator = void* (*)(size_t bytes);
void SetBufferKeyAllocator(BufferKeyAllocator allocator);
