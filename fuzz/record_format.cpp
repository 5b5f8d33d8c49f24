// Record values: a record kind, a format text and statistics, all from the
// input, through the record formatter into a small and a full output.
//
// Input: a byte for the kind (-4 to 251), a byte for the category count, 48
// little-endian words of statistics and category counts, then the format
// text (to the end).
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "menu/diary_records.h"
#include "menu/diary_tables.h"

namespace {

constexpr size_t kWords = 48;
constexpr size_t kHeader = 2 + 4 * kWords;

uint32_t Word(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

std::vector<uint8_t> Seed(int kind, const char* format) {
  std::vector<uint8_t> bytes(kHeader, 0);
  bytes[0] = static_cast<uint8_t>(kind + 4);
  bytes[1] = 3;
  for (size_t i = 0; i < kWords; ++i) bytes[2 + 4 * i] = static_cast<uint8_t>(i * 7 + 1);
  bytes.insert(bytes.end(), format, format + std::strlen(format));
  return bytes;
}

}  // namespace

void FuzzSetUp() {}

void FuzzSeeds(FuzzSeedList& seeds) {
  seeds.Add(Seed(0, "%d:%02d:%02d"));
  seeds.Add(Seed(5, "%d.%d%%"));
  seeds.Add(Seed(18, "%d.%02d km"));
  seeds.Add(Seed(27, "%s"));
  seeds.Add(Seed(47, "%d %s %n %p"));
  seeds.Add(Seed(25, "plain"));
}

void FuzzInput(const uint8_t* data, size_t size) {
  if (size < kHeader) return;
  uint32_t w[kWords];
  for (size_t i = 0; i < kWords; ++i) w[i] = Word(data + 2 + 4 * i);
  RecordStats s;
  uint32_t* next = w;
  for (uint32_t* v : {&s.hours, &s.minutes, &s.seconds, &s.mostMoney, &s.distance, &s.defeats, &s.flashGuards,
                      &s.flashMoves, &s.aerialCombos, &s.skillFinishes, &s.excellentKills, &s.clearRecord})
    *v = *next++;
  for (int32_t* v : {&s.exploreRatio, &s.collectRatio, &s.flagBitRatio, &s.markerRatio, &s.materialLibRatio,
                     &s.monsterLibRatio, &s.questClearRatio, &s.bonds})
    *v = static_cast<int32_t>(*next++);
  for (int32_t& t : s.battleTimes) t = static_cast<int32_t>(*next++);
  // The rest: the category totals and obtained counts, three each.
  const int32_t* rest = reinterpret_cast<const int32_t*>(next);
  const size_t left = static_cast<size_t>(w + kWords - next);
  s.categoryArrays = static_cast<int32_t>(left / 2);
  s.totals = rest;
  s.obtained = rest + s.categoryArrays;
  s.categoryCount = data[1];
  const std::string format(reinterpret_cast<const char*>(data + kHeader), size - kHeader);
  RecordEntry record{0, static_cast<int32_t>(data[0]) - 4, 0, 0, "label", format.c_str()};
  char small[6];
  FormatRecordStats(s, record, small, sizeof small);
  FuzzCheck(std::memchr(small, 0, sizeof small) != nullptr, "a value past its output");
  char full[kRecordTextChars + 1];
  FormatRecordStats(s, record, full, sizeof full);
  FuzzCheck(std::memchr(full, 0, sizeof full) != nullptr, "a value past its output");
}
