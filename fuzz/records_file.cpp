// The records file "cate.b": its bytes given to LoadRecordsImage, and the
// same bytes, of any length, read from the save folder by LoadRecords. A
// file that is not the program's own resets the block; either way the block
// verifies afterwards, every getter stays within it and both roads give the
// same records. The block is then saved and read back from the file
// written, with the same records.
//
// Input: the file's bytes.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "fuzz/save_folder.h"
#include "game/records/records.h"
#include "platform/file.h"
#include "shell/paths.h"
#include "tests/support/records_writer.h"

namespace {

std::vector<uint8_t> FileOf(std::vector<uint8_t> block) {
  const std::vector<uint8_t> key(block.end() - 32, block.end());
  ScrambleRecords(block.data(), key.data());
  std::copy(key.begin(), key.end(), block.end() - 32);
  return block;
}

// Every record the getters give, levels and battles one past each end
// included.
std::vector<uint32_t> Records() {
  std::vector<uint32_t> all;
  for (int32_t level = 0; level <= 5; ++level) {
    all.push_back(GetRecordFlags(level));
    for (int32_t battle = 0; battle <= 22; ++battle) {
      all.push_back(GetRecordTime(level, battle));
      all.push_back(GetRecordParty(level, battle));
    }
  }
  return all;
}

bool AllZero(const std::vector<uint32_t>& records) {
  for (uint32_t r : records)
    if (r != 0) return false;
  return true;
}

}  // namespace

void FuzzSetUp() { UseFuzzSaveFolder(); }

void FuzzSeeds(FuzzSeedList& seeds) {
  RecordsSpec spec;
  spec.times[20][3] = 54000;
  spec.parties[20][3] = 0x7;
  spec.flags[1] = 0x6;
  spec.cleared = 1;
  spec.firstPosition = 5;
  spec.secondPosition = 40;
  for (int i = 0; i < 32; ++i) spec.keyArea[i] = static_cast<uint8_t>(i * 37 + 11);
  const std::vector<uint8_t> file = FileOf(RecordsBlock(spec));
  seeds.Add(file);
  seeds.Add(FileOf(RecordsBlock(RecordsSpec{})));
  std::vector<uint8_t> longer = file;
  longer.push_back(0);
  seeds.Add(longer);
}

void FuzzInput(const uint8_t* data, size_t size) {
  const bool taken = LoadRecordsImage(data, size);
  FuzzCheck(!taken || size == kRecordsBytes, "a file of the wrong size was taken");
  FuzzCheck(VerifyRecords(), "the block does not verify after a load");
  const std::vector<uint32_t> given = Records();
  FuzzCheck(taken || AllZero(given), "a reset block holds records");

  char path[kPathChars];
  GetRecordsPath(path, sizeof(path));
  FuzzCheck(path[0] != '\0', "no records path");
  platform::MountMemoryFile(path, data, size);
  LoadRecords();
  platform::UnmountMemoryFile(path);
  FuzzCheck(VerifyRecords() && Records() == given, "the file read gives other records than its bytes");

  SaveRecords();
  LoadRecords();
  FuzzCheck(VerifyRecords() && Records() == given, "the file written reads back otherwise");
  std::remove(path);
}
