// LoadRecordsImage: the records file "cate.b" from memory. A file that is
// not the program's own resets the block; either way the block verifies
// afterwards and every getter stays within it.
//
// Input: the file's bytes.
#include <vector>

#include "fuzz/harness.h"
#include "shell/records.h"
#include "tests/support/records_writer.h"

namespace {

std::vector<uint8_t> FileOf(std::vector<uint8_t> block) {
  const std::vector<uint8_t> key(block.end() - 32, block.end());
  ScrambleRecords(block.data(), key.data());
  std::copy(key.begin(), key.end(), block.end() - 32);
  return block;
}

}  // namespace

void FuzzSetUp() {}

void FuzzSeeds(FuzzSeedList& seeds) {
  RecordsSpec spec;
  spec.times[20][3] = 54000;
  spec.parties[20][3] = 0x7;
  spec.flags[1] = 0x6;
  spec.cleared = 1;
  spec.firstPosition = 5;
  spec.secondPosition = 40;
  for (int i = 0; i < 32; ++i) spec.keyArea[i] = static_cast<uint8_t>(i * 37 + 11);
  seeds.Add(FileOf(RecordsBlock(spec)));
  seeds.Add(FileOf(RecordsBlock(RecordsSpec{})));
}

void FuzzInput(const uint8_t* data, size_t size) {
  const bool taken = LoadRecordsImage(data, size);
  FuzzCheck(!taken || size == kRecordsBytes, "a file of the wrong size was taken");
  FuzzCheck(VerifyRecords(), "the block does not verify after a load");
  uint32_t sum = 0;
  for (int32_t level = 0; level <= 5; ++level) {
    sum += GetRecordFlags(level);
    for (int32_t battle = 0; battle <= 22; ++battle) sum += GetRecordTime(level, battle) + GetRecordParty(level, battle);
  }
  FuzzCheck(taken || sum == 0, "a reset block holds records");
}
