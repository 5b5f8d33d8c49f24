/*
 * Fills a zeroed records block at fixed offsets, adding up both check sums on the way. The sums go
 * into their tables last, once the battle entries and flag pairs are counted; the cleared word
 * enters neither.
 */
#include "tests/support/records_writer.h"

namespace {

// Overwrites in place, low byte first, so b must already reach at + bytes.
void Put(std::vector<uint8_t>& b, uint32_t at, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

std::vector<uint8_t> RecordsBlock(const RecordsSpec& spec) {
  std::vector<uint8_t> b(kRecordsFileBytes, 0);
  int64_t first = 0;
  for (int e = 0; e < 21; ++e) {
    const uint32_t at = 516 + 44 * e;
    for (int l = 0; l < 4; ++l) {
      Put(b, at + 4 + 4 * l, spec.times[e][l], 4);
      Put(b, at + 24 + 4 * l, spec.parties[e][l], 4);
      // Each word counts as signed: 0xFFFFFFFF takes 1 off the sum.
      first += static_cast<int32_t>(spec.times[e][l]) + static_cast<int32_t>(spec.parties[e][l]);
    }
    Put(b, at + 40, static_cast<uint16_t>(spec.entryFillers[e]), 2);
    first += spec.entryFillers[e];
  }
  int64_t second = 0;
  for (int p = 0; p < 5; ++p) {
    Put(b, 2980 + 8 * p, spec.flags[p], 4);
    Put(b, 2980 + 8 * p + 4, static_cast<uint16_t>(spec.pairFillers[p]), 2);
    second += static_cast<int32_t>(spec.flags[p]) + spec.pairFillers[p];
  }
  Put(b, 2976, spec.cleared, 4);
  for (uint32_t i = 0; i < 64; ++i) {
    // A position of 64 or more matches no index, leaving the table with only the fill value.
    Put(b, 8 * i, i == spec.firstPosition ? static_cast<uint64_t>(first) : spec.tableFill, 8);
    Put(b, 1440 + 8 * i, i == spec.secondPosition ? static_cast<uint64_t>(second) : spec.tableFill, 8);
  }
  Put(b, 3020, spec.firstPosition, 4);
  Put(b, 512, spec.secondPosition, 4);
  for (int i = 0; i < 32; ++i) b[3024 + i] = spec.keyArea[i];
  return b;
}
