// EntBase::Load: the ".ent" file from memory, then every query at points
// taken from the input; an answer is always -1 or the index of an enabled
// record at or after the start.
//
// Input: a FuzzPackedFile: the count word, then the records' block.
#include <string>
#include <vector>

#include "field/ent_base.h"
#include "field/event_box.h"
#include "fuzz/harness.h"
#include "fuzz/table_files.h"
#include "fuzz/trigger_points.h"
#include "tests/support/byte_writer.h"
#include "tests/support/trigger_file_writer.h"

namespace {

void CheckAnswer(const EntBase& table, int32_t answer, int32_t start) {
  if (answer == -1) return;
  FuzzCheck(answer >= 0 && answer < table.count && answer >= start, "an index outside the table or before the start");
  FuzzCheck(table.records[answer].enabled != 0, "a disabled entry point answered");
}

}  // namespace

void FuzzSetUp() {}

void FuzzSeeds(FuzzSeedList& seeds) {
  EntrySpec a;
  a.targetMap = "t0101";
  a.targetEntry = 2;
  a.angle = 1.5707964f;
  EntrySpec b;
  b.centre[0] = 12.0f;
  b.enabled = 0;
  std::vector<uint8_t> records = EntryRecord(a);
  AppendBytes(records, EntryRecord(b));
  std::vector<uint8_t> count;
  PutLe32(count, 2);
  seeds.Add(FuzzPackedSeed(count, records));
  seeds.Add(FuzzRawSeed(EntFile({a, b})));
  TriggerFileHooks cut;
  cut.truncateTo = 30;
  seeds.Add(FuzzRawSeed(EntFile({a}, cut)));
}

void FuzzInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes = FuzzPackedFile(data, size);
  const FuzzFile file("m.ent", AsText(bytes));
  static EntBase table;
  const int32_t loaded = table.Load(file.Path());
  FuzzCheck(loaded == 0 || loaded == 1, "a load answers 0 or 1");
  FuzzCheck(table.count >= 0 && (table.count == 0) == (table.records == nullptr), "a count that does not match the records");
  FuzzCheck(loaded == 1 || table.count == 0, "a failed load leaves records");
  for (const Vec4& p : FuzzPoints(data, size, 8)) {
    for (int32_t start = -1; start <= table.count; ++start) {
      CheckAnswer(table, table.HitTest(&p, 0.5f, start), start < 0 ? 0 : start);
      CheckAnswer(table, table.HitTestRange(&p, 0.0f, 3.0f, start), start < 0 ? 0 : start);
    }
  }
  FuzzCheck(table.GetEntry(table.count) == nullptr && table.GetEntry(-1) == nullptr, "a record outside the table");
  ReleaseCountedTable(table);
}
