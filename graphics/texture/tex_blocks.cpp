/*
 * Hands out texture memory from the arena, with the heap as a second source for work blocks.
 * TexWorkBlock remembers which of the two it used, so that Reset gives the block back to the right
 * one.
 */
#include "graphics/texture/tex_blocks.h"

#include <cstdlib>

#include "core/memory/mem_alloc.h"

namespace {

// The arena's own limit on a block.
constexpr size_t kArenaBlockLimit = 1000000000;

}  // namespace

uint8_t* TexAlloc(size_t bytes, const char* tag) {
  // Tested before the size is narrowed to 32 bits.
  if (bytes == 0 || bytes > kArenaBlockLimit) return nullptr;
  return static_cast<uint8_t*>(MemAlloc(static_cast<uint32_t>(bytes), tag));
}

void TexFree(uint8_t* block) { MemFree(block); }

bool TexWorkBlock::Allocate(size_t bytes, const char* tag, bool heap_allowed) {
  // An earlier block goes first, even if this request then fails.
  Reset();
  if (bytes == 0) return false;
  if (bytes <= kArenaBlockLimit) data_ = static_cast<uint8_t*>(MemAllocBack(static_cast<uint32_t>(bytes), tag));
  if (data_ == nullptr && heap_allowed) {
    data_ = static_cast<uint8_t*>(std::malloc(bytes));
    heap_ = data_ != nullptr;
  }
  return data_ != nullptr;
}

void TexWorkBlock::Reset() {
  if (heap_)
    std::free(data_);
  else
    MemFree(data_);
  data_ = nullptr;
  heap_ = false;
}
