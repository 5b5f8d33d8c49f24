// Memory of the texture code: CPU copies and read-back pixels are arena
// blocks; work buffers come from the back of the arena, or from the heap
// when the arena has no room, and go when their holder goes.
#pragma once

#include <cstddef>
#include <cstdint>

// An arena block of the given size; null for 0 bytes, a size the arena does
// not take, or no room.
uint8_t* TexAlloc(size_t bytes, const char* tag);
void TexFree(uint8_t* block);

class TexWorkBlock {
public:
  TexWorkBlock() = default;
  TexWorkBlock(size_t bytes, const char* tag, bool heap_allowed = true) { Allocate(bytes, tag, heap_allowed); }
  ~TexWorkBlock() { Reset(); }
  TexWorkBlock(const TexWorkBlock&) = delete;
  TexWorkBlock& operator=(const TexWorkBlock&) = delete;

  // False when neither the arena nor (where allowed) the heap has the room.
  // Sizes that data declares without bounding them stay in the arena.
  bool Allocate(size_t bytes, const char* tag, bool heap_allowed = true);
  void Reset();
  uint8_t* Data() const { return data_; }

private:
  uint8_t* data_ = nullptr;
  bool heap_ = false;
};
