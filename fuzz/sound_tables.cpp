// ReadSETable and ReadBGMTable: "text/setbl.tbl" and "text/bgmtbl.tbl"
// (read as ".tbb") at a path of the base folder. Neither reads more records
// than the table holds or the block gives, every name ends within 12
// characters, and the records after those read stay zeroed.
//
// Input: a FuzzPackedFile: the record count, then the block; both readers
// read the same bytes. (How far the block goes is checked by the readers'
// tests: a block that gives fewer records than counted is read short.)
#include <cstring>
#include <vector>

#include "core/sys/byte_order.h"
#include "fuzz/harness.h"
#include "fuzz/table_files.h"
#include "sound/bgm_controller.h"
#include "sound/sound_table.h"
#include "tests/support/game_table_writer.h"
#include "tests/support/sound_table_writer.h"

namespace {

template <typename Record>
void CheckNames(const Record* records, int32_t read, int32_t capacity, uint32_t count) {
  FuzzCheck(read >= 0 && read <= capacity && static_cast<uint32_t>(read) <= count,
            "more records than the table holds or the file counts");
  for (int32_t i = 0; i < capacity; ++i) {
    FuzzCheck(strnlen(records[i].name, sizeof records[i].name) < sizeof records[i].name, "a name without its end");
    if (i >= read) FuzzCheck(records[i].name[0] == '\0', "a record beyond those read is not empty");
  }
}

}  // namespace

void FuzzSetUp() {}

void FuzzSeeds(FuzzSeedList& seeds) {
  std::vector<uint8_t> count;
  PutLe32(count, 3);
  seeds.Add(FuzzPackedSeed(count, SeRecords({{.name = "hit", .pitchStep = -2, .volume = 80, .flat = 1, .replayLimit = 5},
                                             {.name = "abcdefghijkl"},
                                             {.name = "walk"}})));
  seeds.Add(FuzzPackedSeed(count, BgmRecords({{.id = 1, .name = "bgm001", .loopStart = 48000, .loopEnd = 96000},
                                              {.id = 2, .name = "bg6999"}})));
  std::vector<uint8_t> many;
  PutLe32(many, 70);
  seeds.Add(FuzzPackedSeed(many, BgmRecords(std::vector<BgmEntry>(70, BgmEntry{.id = 3, .name = "x"}))));
}

void FuzzInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes = FuzzPackedFile(data, size);
  const uint32_t count = bytes.size() >= 4 ? LoadLe32(bytes.data()) : 0;
  {
    const FuzzFile file("text/setbl.tbb", AsText(bytes));
    static SERecord records[kSECount];
    const int32_t read = ReadSETable(FuzzPath("text/setbl.tbl").c_str(), records);
    CheckNames(records, read, kSECount, count);
  }
  {
    const FuzzFile file("text/bgmtbl.tbb", AsText(bytes));
    static BGMRecord records[kBGMCount];
    const int32_t read = ReadBGMTable(FuzzPath("text/bgmtbl.tbl").c_str(), records);
    CheckNames(records, read, kBGMCount, count);
  }
}
