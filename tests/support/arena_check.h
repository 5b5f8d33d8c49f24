// Walks every list of an arena and reports the first broken invariant.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class MemHeap;

// Empty when the address chain, size list, address list, free-bytes sum,
// largest-free figure and the arena's list mirrors agree with each other;
// otherwise what is wrong.
std::string CheckArena(const MemHeap& heap);

// The sizes callers asked for, of every block in use, in address order.
std::vector<uint32_t> UsedBlockSizes(const MemHeap& heap);
