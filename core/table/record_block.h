// Zeroed arena blocks of records, and a table's records in one such block
// with their count: what the game tables that read one record per row share.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/memory/mem_alloc.h"

// Null when there are none or memory is out.
template <typename T>
T* AllocZeroed(uint32_t count, const char* tag) {
  if (count == 0 || count > MemHeap::kMaxRequest / sizeof(T)) return nullptr;
  const auto bytes = static_cast<uint32_t>(count * sizeof(T));
  auto* block = static_cast<T*>(MemAlloc(bytes, tag));
  if (block != nullptr) std::memset(static_cast<void*>(block), 0, bytes);
  return block;
}

// A table's records in one arena block, and their count.
template <typename T>
struct RecordBlock {
  T* records = nullptr;
  int32_t count = 0;

  // Zeroed records; false, with none, when there are no rows or no memory.
  bool Allocate(int32_t n, const char* tag) {
    Free();
    records = n > 0 ? AllocZeroed<T>(static_cast<uint32_t>(n), tag) : nullptr;
    count = records != nullptr ? n : 0;
    return records != nullptr;
  }
  void Free() {
    MemFree(records);
    records = nullptr;
    count = 0;
  }
};
