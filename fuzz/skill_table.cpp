// LoadSkillTable: "text/skill.tbl" (read as ".tbb"); the records end sorted
// by id read unsigned, and FindSkill finds each id 0 to 198 it holds.
//
// Input: a FuzzPackedFile: the leading word, then the block.
#include <cstring>
#include <vector>

#include "core/table/char_table.h"
#include "fuzz/harness.h"
#include "fuzz/table_files.h"
#include "tests/support/game_table_writer.h"

namespace {

// Ids fall from count - 1 to 0, so the loader has to reorder them: three records carry 2, 1, 0.
// The other two words differ from record to record.
std::vector<uint8_t> Records(size_t count) {
  std::vector<uint8_t> records(count * sizeof(SkillRecord));
  for (size_t i = 0; i < count; ++i) {
    const size_t at = i * sizeof(SkillRecord);
    PutLe32At(records, at + 84, static_cast<uint32_t>(count - 1 - i));  // id, falling
    PutLe32At(records, at + 96, static_cast<uint32_t>(i * 10));
    PutLe32At(records, at + 88, static_cast<uint32_t>(i + 1));
  }
  return records;
}

}  // namespace

void FuzzSetUp() {}

void FuzzSeeds(FuzzSeedList& seeds) {
  const std::vector<uint8_t> word = {0x78, 0x56, 0x34, 0x12};
  seeds.Add(FuzzPackedSeed(word, Records(kSkillCount)));
  seeds.Add(FuzzPackedSeed(word, Records(3)));
  seeds.Add(FuzzPackedSeed(word, Records(200)));
}

// The area is static, so the loader runs over whatever the input before left in it.
void FuzzInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes = FuzzPackedFile(data, size);
  const FuzzLangFile file("text/skill.tbb", AsText(bytes));
  static SkillArea area;
  LoadSkillTable(FuzzLang(), &area);
  for (int32_t i = 1; i < kSkillCount; ++i) {
    // Read unsigned, an id of -1 is 0xFFFFFFFF and belongs at the end. Equal neighbours pass, as
    // duplicate ids are allowed.
    FuzzCheck(static_cast<uint32_t>(area.records[i - 1].id) <= static_cast<uint32_t>(area.records[i].id),
              "skills out of order");
  }
  for (const SkillRecord& r : area.records) {
    if (r.id >= 0 && r.id < kSkillCount) FuzzCheck(FindSkill(area, r.id) != nullptr, "FindSkill misses a skill");
  }
  // Tries one id beyond each end as well. Null is a valid answer here; any other pointer must lie
  // inside the table and carry the id asked for.
  for (int32_t id = -1; id <= kSkillCount; ++id) {
    const SkillRecord* s = FindSkill(area, id);
    FuzzCheck(s == nullptr || (s->id == id && s >= area.records && s < area.records + kSkillCount),
              "FindSkill gives another skill");
  }
}
