// Vertex storage of a single draw: on the stack up to N records, else a
// block from the back of the engine arena (where short-lived blocks are
// taken) that goes with the holder.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/memory/mem_alloc.h"

// The arena refuses larger blocks.
constexpr size_t kMaxScratchVertexBytes = 1000000000;

template <class Vertex, size_t N>
class ScratchVertices {
public:
  // Room for `count` records; Data() is null when the arena has none.
  ScratchVertices(size_t count, const char* tag) {
    if (count <= N) {
      data_ = stack_;
    } else if (count <= kMaxScratchVertexBytes / sizeof(Vertex)) {
      data_ = static_cast<Vertex*>(MemAllocBack(static_cast<uint32_t>(count * sizeof(Vertex)), tag));
      owned_ = data_ != nullptr;
    }
  }
  ~ScratchVertices() {
    if (owned_) MemFree(data_);
  }
  ScratchVertices(const ScratchVertices&) = delete;
  ScratchVertices& operator=(const ScratchVertices&) = delete;
  Vertex* Data() const { return data_; }

private:
  Vertex stack_[N];
  Vertex* data_ = nullptr;
  bool owned_ = false;
};
