// EvBox::Load: the ".evb" file from memory in either form, then every
// query at points taken from the input, the name queries with every
// record's name and the setters; answers stay within the table, and only
// enabled boxes of the asked kind answer.
//
// Input: a FuzzPackedFile: the head (magic, version and count, or the
// older form's count), then the records' block.
#include <cstring>
#include <string>
#include <vector>

#include "field/event_box.h"
#include "fuzz/harness.h"
#include "fuzz/table_files.h"
#include "fuzz/trigger_points.h"
#include "tests/support/byte_writer.h"
#include "tests/support/trigger_file_writer.h"

namespace {

// Here -1 as an answer means no box was hit and passes at once, while -1 as the kind means any
// kind will do. The start is expected already raised to 0 if it was negative.
void CheckAnswer(const EvBox& table, int32_t answer, int32_t start, int32_t kind) {
  if (answer == -1) return;
  // Comes first because the answer is used as an index right below.
  FuzzCheck(answer >= 0 && answer < table.count && answer >= start, "an index outside the table or before the start");
  const EventBoxRecord& box = table.records[answer];
  FuzzCheck(box.enabled != 0, "a disabled box answered");
  FuzzCheck(kind == -1 || box.kind == kind, "a box of another kind answered");
  FuzzCheck(box.shape == 0 || box.shape == 1, "a box of another shape answered");
}

std::vector<uint8_t> CurrentHead(uint32_t count) {
  std::vector<uint8_t> head(std::begin("MISCEVENTBOX"), std::end("MISCEVENTBOX") - 1);
  PutLe32(head, 2000);
  PutLe32(head, count);
  return head;
}

}  // namespace

void FuzzSetUp() {}

void FuzzSeeds(FuzzSeedList& seeds) {
  EventBoxSpec cam;
  cam.name = "cam1";
  cam.label = "node@s7";
  EventBoxSpec round;
  round.name = "spring";
  round.shape = 1;
  round.sizeX = 3.0f;
  // The kind FuzzInput asks for by number, so this seed has a box that the filtered query can
  // match.
  round.kind = 12;
  std::vector<uint8_t> records = EventBoxRecordBytes(cam);
  AppendBytes(records, EventBoxRecordBytes(round));
  seeds.Add(FuzzPackedSeed(CurrentHead(2), records));
  std::vector<uint8_t> old = OldEventBoxRecordBytes(cam);
  AppendBytes(old, OldEventBoxRecordBytes(round));
  // The older form's head is the count alone, with no magic or version before it.
  std::vector<uint8_t> count;
  PutLe32(count, 2);
  seeds.Add(FuzzPackedSeed(count, old));
  TriggerFileHooks version;
  // One below the version that CurrentHead writes.
  version.version = 1999;
  seeds.Add(FuzzRawSeed(EvbFile({cam}, version)));
  seeds.Add(FuzzRawSeed(OldEvbFile({round, cam})));
}

void FuzzInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes = FuzzPackedFile(data, size);
  const FuzzFile file("m.evb", AsText(bytes));
  // Kept from one input to the next, so the release at the end is needed for the next load to
  // start from an empty table.
  static EvBox table;
  const int32_t loaded = table.Load(file.Path());
  FuzzCheck(loaded == 0 || loaded == 1, "a load answers 0 or 1");
  FuzzCheck(table.count >= 0 && (table.count == 0) == (table.records == nullptr), "a count that does not match the records");
  FuzzCheck(loaded == 1 || table.count == 0, "a failed load leaves records");
  for (const Vec4& p : FuzzPoints(data, size, 6)) {
    // Runs from one below the first index to one past the last. For two records the starts are -1,
    // 0, 1 and 2; from 2 only -1 can pass, as no index is both below 2 and at least 2.
    for (int32_t start = -1; start <= table.count; ++start) {
      const int32_t from = start < 0 ? 0 : start;
      CheckAnswer(table, table.HitTest(-1, start, &p, 0.5f), from, -1);
      CheckAnswer(table, table.HitTest(12, start, &p, 0.0f), from, 12);
      CheckAnswer(table, table.CheckEnter(&p, 0.5f, start, 1), from, -1);
      // Only this call, with 0 as its last argument, is held to marking the box; the answer of the
      // call with 1 is checked without looking at the mark.
      const int32_t entered = table.CheckEnter(&p, 0.5f, start, 0);
      CheckAnswer(table, entered, from, -1);
      if (entered != -1) FuzzCheck(table.records[entered].entered == 1, "an entered box not marked");
    }
  }
  for (int32_t i = 0; i < table.count; ++i) {
    // One byte longer than the field and zeroed, so a name that fills its whole field is still
    // terminated.
    char name[sizeof table.records[i].name + 1] = {};
    std::memcpy(name, table.records[i].name, sizeof table.records[i].name);
    const int32_t found = table.FindIndex(name);
    // Names may repeat: if records 0 and 2 share one, the search for record 2 may answer 0. An
    // answer after i would mean record i itself was passed over.
    FuzzCheck(found >= 0 && found <= i, "a record's own name is not found at or before it");
    FuzzCheck(table.FindByName(name) == &table.records[found], "the two name queries differ");
    // Switching boxes on waits until the point queries are over, so those ran against the enabled
    // words as loaded.
    FuzzCheck(table.SetEnabledByName(name, 1) == 1, "a record's own name cannot be switched");
  }
  FuzzCheck(table.SetEnabled(table.count, 0) == 0 && table.SetEnabled(-1, 0) == 0, "a box outside the table set");
  // The answer is 1 for an empty table as well.
  FuzzCheck(table.ClearEntered() == 1, "ClearEntered answers 1");
  for (int32_t i = 0; i < table.count; ++i) FuzzCheck(table.records[i].entered == 0, "an entered word left");
  ReleaseCountedTable(table);
}
