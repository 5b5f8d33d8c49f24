// The 32-byte header in front of every arena block.
//
// Headers are eight 32-bit words. Words that link headers hold the header's
// distance from a point 16 bytes below the arena start, so a link is never 0
// and the arena stays below 4 GiB of distance on 64-bit.
#pragma once

#include <cstdint>

struct MemBlockHeader {
  uint32_t size;       // used: caller bytes (gap included); free: total bytes, header included
  uint32_t flags;      // used: bit 0 set, bits 24-31 the alignment shift; free: 0
  uint32_t prev_addr;  // address-order chain, every block
  uint32_t next_addr;
  uint32_t prev_size;  // free: size list; used: the bytes the caller asked for
  uint32_t next_size;
  uint32_t prev_free;  // address list, free blocks only
  uint32_t next_free;
};
static_assert(sizeof(MemBlockHeader) == 32);
