// Runs a loader with the arena nearly full, at every size of free space that
// matters, to show that it fails cleanly wherever an allocation fails.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

// While it lives, the arena's one free block is cut down to a window where
// requests below `window` bytes fit (the arena is expected to have one free
// block, as it has after start-up).
class ArenaSqueeze {
public:
  explicit ArenaSqueeze(uint32_t window);
  ~ArenaSqueeze();
  ArenaSqueeze(const ArenaSqueeze&) = delete;
  ArenaSqueeze& operator=(const ArenaSqueeze&) = delete;

  // Leaves room for requests below `k` bytes (k a multiple of the
  // alignment, at most the window) until Widen.
  void Narrow(uint32_t k);
  void Widen();
  uint32_t Window() const { return window_; }

private:
  void* filler_ = nullptr;
  void* narrow_ = nullptr;
  uint32_t window_ = 0;
};

// Calls `load()` with room for requests below k bytes, for k from 0 up to
// `limit` in steps of the alignment (1 KiB below `fine_from`).
// The loader releases what it built itself (and checks that a failure left
// nothing behind); after each call the arena must be whole and have its
// figures back. Returns the smallest k at which `load` succeeded; the test
// fails when it never did.
uint32_t SweepArena(uint32_t fine_from, uint32_t limit, const std::function<bool()>& load);
