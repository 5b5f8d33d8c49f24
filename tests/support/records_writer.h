// Writes the records block "cate.b" holds, before scrambling: 3056 bytes,
// little-endian. The first check table (64 u64) at 0 and its position word
// at 3020; the second position word at 512 and its table at 1440; 21 battle
// entries of 44 bytes from 516 (a word, four times by level, a word, four
// party masks by level, an i16 filler, a u16); the cleared-game word at
// 2976; five flag pairs of 8 bytes from 2980 ({u32 bits, i16 filler, u16},
// pair 0 then levels 1 to 4); the 32-byte key area at 3024. The first sum
// adds each entry's ten words and its filler as signed values, the second
// each pair's bits and filler.
#pragma once

#include <cstdint>
#include <vector>

constexpr uint32_t kRecordsFileBytes = 3056;

struct RecordsSpec {
  uint32_t times[21][4] = {};    // by battle 1 to 21, level 1 to 4
  uint32_t parties[21][4] = {};
  uint32_t flags[5] = {};        // pair 0, then levels 1 to 4
  uint32_t cleared = 0;
  int16_t entryFillers[21] = {};
  int16_t pairFillers[5] = {};
  uint32_t firstPosition = 0;   // where each sum lies in its table
  uint32_t secondPosition = 0;
  uint64_t tableFill = 0;       // every other table entry
  uint8_t keyArea[32] = {};
};

std::vector<uint8_t> RecordsBlock(const RecordsSpec& spec);
