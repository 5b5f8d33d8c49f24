/*
 * Keeps two parallel arrays, slot states and entries, and finds a key by hashing it and walking
 * forward with wraparound. Insert calls Reserve first, which may reallocate and move every entry,
 * so a slot number holds only until the map next grows. Insertion and rehashing raise
 * longest_probe, and Find relies on it as the limit of its walk.
 */
#include "graphics/cue/buffer_key_map.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint8_t kEmpty = 0;
constexpr uint8_t kFilled = 2;
constexpr uint64_t kLargestCapacity = 1ull << 31;

void* ZeroedBlock(size_t bytes) { return std::calloc(bytes, 1); }
BufferKeyAllocator g_allocator = ZeroedBlock;

}  // namespace

// Reserve and Free release the arrays with std::free, so a replacement must return memory that
// std::free accepts.
void SetBufferKeyAllocator(BufferKeyAllocator allocator) {
  g_allocator = allocator != nullptr ? allocator : ZeroedBlock;
}

uint32_t BufferKeyHash(uint32_t key) {
  uint32_t hash = 2166136261u;
  for (int i = 0; i < 4; ++i) {
    hash ^= (key >> (8 * i)) & 0xFFu;
    hash *= 16777619u;
  }
  return hash;
}

uint32_t BufferKeyMap::Find(uint32_t key) const {
  if (count == 0) return capacity;
  const uint32_t hash = BufferKeyHash(key);
  for (int32_t d = 0; d <= longest_probe; ++d) {
    const uint32_t slot = (hash + static_cast<uint32_t>(d)) & mask;
    // Entries are not removed singly, so no gap can open between a key's home and its slot: an
    // empty slot proves the key absent.
    if (states[slot] == kEmpty) return capacity;
    if (entries[slot].key == key) return slot;
  }
  return capacity;
}

BufferKeyMap::Inserted BufferKeyMap::Insert(uint32_t key, const uint32_t value[2]) {
  if (!Reserve(count + 1)) return {capacity, false};
  const uint32_t hash = BufferKeyHash(key);
  uint32_t slot = capacity;
  for (int32_t d = 0; d <= longest_probe && slot == capacity; ++d) {
    const uint32_t at = (hash + static_cast<uint32_t>(d)) & mask;
    if (states[at] == kEmpty || entries[at].key == key) slot = at;
  }
  if (slot == capacity) {
    // Reserve leaves a third of the slots empty, so the walk ends.
    for (int32_t d = longest_probe + 1;; ++d) {
      const uint32_t at = (hash + static_cast<uint32_t>(d)) & mask;
      if (states[at] != kFilled) {
        slot = at;
        longest_probe = d;
        break;
      }
    }
  }
  if (states[slot] == kFilled) return {slot, false};
  states[slot] = kFilled;
  entries[slot].key = key;
  entries[slot].value[0] = value[0];
  entries[slot].value[1] = value[1];
  ++count;
  return {slot, true};
}

bool BufferKeyMap::Reserve(uint32_t n) {
  // With 4 slots, n = 2 needs 2 + 1 + 1 = 4 and stays; n = 3 needs 3 + 1 + 1 = 5 and grows to 8.
  // The sum is 64-bit so that a large n cannot wrap.
  const uint64_t required = uint64_t{n} + n / 2 + 1;
  if (required <= capacity) return true;
  uint64_t grown = 4;
  while (grown < required) grown *= 2;
  if (grown > kLargestCapacity) return false;
  auto* new_states = static_cast<uint8_t*>(g_allocator(grown));
  auto* new_entries = static_cast<BufferKeyEntry*>(g_allocator(grown * sizeof(BufferKeyEntry)));
  if (new_states == nullptr || new_entries == nullptr) {
    std::free(new_states);
    std::free(new_entries);
    return false;
  }
  uint8_t* old_states = states;
  BufferKeyEntry* old_entries = entries;
  const uint32_t old_capacity = capacity;
  states = new_states;
  entries = new_entries;
  capacity = static_cast<uint32_t>(grown);
  mask = capacity - 1;
  count = 0;
  longest_probe = -1;
  for (uint32_t i = 0; i < old_capacity; ++i) {
    if (old_states[i] != kFilled) continue;
    const uint32_t hash = BufferKeyHash(old_entries[i].key);
    for (int32_t d = 0;; ++d) {
      const uint32_t at = (hash + static_cast<uint32_t>(d)) & mask;
      // The old keys are distinct, so a filled slot is passed over without comparing keys.
      if (states[at] == kFilled) continue;
      if (d > longest_probe) longest_probe = d;
      states[at] = kFilled;
      entries[at] = old_entries[i];
      ++count;
      break;
    }
  }
  std::free(old_states);
  std::free(old_entries);
  return true;
}

void BufferKeyMap::Clear() {
  // Old entries may stay in place, since a slot's state is tested before its key is read.
  if (states != nullptr) std::memset(states, kEmpty, capacity);
  count = 0;
  longest_probe = -1;
}

void BufferKeyMap::Free() {
  std::free(states);
  std::free(entries);
  states = nullptr;
  entries = nullptr;
  capacity = count = mask = 0;
  longest_probe = -1;
}
