// Walks every list of an arena and reports the first broken invariant.
#pragma once

#include <string>

class MemHeap;

// Empty when the address chain, size list, address list, free-bytes sum,
// largest-free figure and the arena's list mirrors agree with each other;
// otherwise what is wrong.
std::string CheckArena(const MemHeap& heap);
