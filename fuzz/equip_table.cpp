// LoadEquipTable: "text/equip.tbl" (read as ".tbb") at a path of the base
// folder; the area is filled from the block, or left zeroed.
//
// Input: a FuzzPackedFile: the record count, then the block.
#include <vector>

#include "core/table/char_table.h"
#include "fuzz/harness.h"
#include "fuzz/table_files.h"
#include "tests/support/game_table_writer.h"

void FuzzSetUp() {}

void FuzzSeeds(FuzzSeedList& seeds) {
  std::vector<uint8_t> records(kEquipCount * sizeof(EquipRecord));
  for (size_t i = 0; i < records.size(); ++i) records[i] = static_cast<uint8_t>(i * 13 + i / 48);
  std::vector<uint8_t> count;
  PutLe32(count, kEquipCount);
  seeds.Add(FuzzPackedSeed(count, records));
  records.resize(400 * sizeof(EquipRecord), 0xAB);
  seeds.Add(FuzzPackedSeed(count, records));
  records.resize(5 * sizeof(EquipRecord));
  seeds.Add(FuzzPackedSeed(count, records));
}

void FuzzInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes = FuzzPackedFile(data, size);
  const FuzzFile file("text/equip.tbb", AsText(bytes));
  static EquipArea area;
  if (LoadEquipTable(FuzzPath("text/equip.tbl").c_str(), &area) == 0) {
    for (const EquipRecord& r : area.records) {
      FuzzCheck(r.itemId == 0 && r.owner == 0 && r.data[23] == 0, "a table not read is not left zeroed");
    }
  }
}
