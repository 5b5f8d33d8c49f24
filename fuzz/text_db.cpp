// The text database: "strSystem" and the nine tables loaded from the
// language folder in memory, every text and row read back and the id maps
// searched for every row's key; and the system image opened in place by
// itself.
//
// Input: the ".dbin" images of "strSystem" and of the nine tables in their
// order (pc, warpdata, helplib, ...), as parts.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "core/table/text_db.h"
#include "fuzz/harness.h"
#include "fuzz/table_files.h"
#include "tests/support/table_writer.h"

namespace {

constexpr size_t kParts = 1 + kTextDbTableCount;
constexpr uint32_t kMaxRowsRead = 4096;

uint32_t Load32(const uint8_t* p) { return p[0] | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }

// A table of the row size: an id, a text and further fields of every type.
std::vector<uint8_t> SampleTable(uint32_t row_size, bool big, uint16_t wide) {
  std::vector<DbinColumn> columns = {{3, 0, 4}, {5, 4, 4}};
  if (row_size >= 12) columns.push_back({7, 8, 4});
  if (row_size >= 24) columns.insert(columns.end(), {{1, 12, 1}, {2, 14, 2}, {6, 16, 8}});
  if (row_size >= 44) columns.insert(columns.end(), {{0, 24, 4}, {4, 28, wide}, {5, 36, wide}, {2, 42, 2}});
  DbinWriter writer("BIN", row_size, columns);
  writer.wide_width = wide;
  for (uint32_t n = 0; n < 6; ++n) {
    std::vector<DbinCell> cells = {n % 4 * 7, n == 2 ? DbinCell(static_cast<const char*>(nullptr))
                                                    : DbinCell(Sjis("文" + std::to_string(n)))};
    for (size_t c = 2; c < columns.size(); ++c) {
      if (columns[c].type == 5) cells.emplace_back("more");
      else cells.emplace_back(n * 0x01020304u + c);
    }
    writer.AddRow(cells);
  }
  return writer.Build(big);
}

std::vector<uint8_t> Seed(bool big, uint16_t wide) {
  std::vector<std::vector<uint8_t>> images = {MakeTextDbin({"Yes", "No", nullptr, "", "\x82\xCD\x82\xA2"}, big)};
  for (const TextDbTableInfo& t : kTextDbTables) images.push_back(SampleTable(t.row_size, big, wide));
  std::vector<uint8_t> seed;
  for (size_t i = 0; i < images.size(); ++i) {
    if (i != 0) seed.insert(seed.end(), kFuzzPartMark.begin(), kFuzzPartMark.end());
    seed.insert(seed.end(), images[i].begin(), images[i].end());
  }
  return seed;
}

// Every row lies inside the image before its footer; a row's bytes are read
// so that the sanitizer sees one outside the image's block.
void ReadRows(const TextDbTable& t) {
  if (t.table == nullptr) return;
  const uint8_t* end = t.image + t.table->size - kDbinFooterBytes;
  uint32_t sum = 0;
  for (uint32_t n = 0; n < std::min(t.row_count, kMaxRowsRead); ++n) {
    const uint8_t* row = t.rows[n];
    FuzzCheck(row >= t.image && t.table->row_size <= static_cast<size_t>(end - row), "a row outside its image");
    for (uint32_t i = 0; i < t.table->row_size; ++i) sum += row[i];
    if (t.map.slots != nullptr) {
      const uint8_t* found = t.map.Find(Load32(row));
      FuzzCheck(found != nullptr && Load32(found) == Load32(row), "a row's key is not found in its table's map");
    }
  }
  FuzzKeep(sum);
}

// Opens an arena copy of exactly the image's bytes and reads every text.
// Opening a little-endian image writes nothing but its rows' text fields and
// the footer's state bits.
void OpenInPlace(std::string_view bytes) {
  if (bytes.size() > MemHeap::kMaxRequest) return;
  const auto size = static_cast<uint32_t>(bytes.size());
  auto* image = static_cast<uint8_t*>(MemAlloc(std::max<uint32_t>(size, 1), "fuzz"));
  FuzzCheck(image != nullptr, "no arena room for the image");
  std::memcpy(image, bytes.data(), size);
  int32_t status = 0;
  DbinTable* table = DbinTable::Open(image, size, &status);
  if (table != nullptr) {
    for (uint32_t n = 0; n <= std::min(table->row_count, kMaxRowsRead); ++n) TouchText(table->Find(n));
    if (status == kDbinOpened) {
      const uint8_t* footer = image + size - kDbinFooterBytes;
      const uint64_t rows_end = table->first_row + uint64_t{table->row_count} * table->row_size;
      const uint64_t columns = Load32(footer + kDbinFooterColumnTable);
      const uint64_t columns_end = columns + uint64_t{Load32(footer + kDbinFooterColumnCount)} * kDbinColumnBytes;
      const uint64_t strings = table->strings != nullptr ? Load32(footer + kDbinFooterStringArea) : size;
      for (uint32_t i = 0; i < size; ++i) {
        const bool read_by_open = (i >= columns && i < columns_end) || (i >= strings && i < size - kDbinFooterBytes);
        const bool in_rows = i >= table->first_row && i < rows_end;
        const bool may_change = (in_rows && !read_by_open) || i == size - kDbinFooterBytes + kDbinFooterState;
        FuzzCheck(may_change || image[i] == static_cast<uint8_t>(bytes[i]),
                  "opening an image writes outside its rows, or over what it reads");
      }
    }
    table->Free();
  }
  MemFree(image);
}

}  // namespace

void FuzzSetUp() {}

void FuzzSeeds(FuzzSeedList& seeds) {
  seeds.Add(Seed(false, 4));
  seeds.Add(Seed(true, 4));
  seeds.Add(Seed(true, 8));
  seeds.Add(AsText(MakeTextDbin({"only", "the", "system", "texts"}, false)));
}

void FuzzInput(const uint8_t* data, size_t size) {
  const std::vector<std::string_view> parts = FuzzParts(data, size, kParts);
  std::vector<std::unique_ptr<FuzzLangFile>> files;
  files.push_back(std::make_unique<FuzzLangFile>("text/strSystem.dbin", parts[0]));
  for (uint32_t i = 0; i < kTextDbTableCount; ++i) {
    files.push_back(std::make_unique<FuzzLangFile>(std::string("text/") + kTextDbTables[i].name + ".dbin", parts[i + 1]));
  }

  LoadSystemText(FuzzLang());
  const TextDb* db = GetTextDb();
  FuzzCheck(db != nullptr, "no database");
  const uint32_t system_rows = db->system != nullptr ? db->system->row_count : 0;
  for (uint32_t n = 0; n <= std::min(system_rows, kMaxRowsRead); ++n) {
    FuzzCheck(TouchText(GetText(static_cast<int32_t>(n))) < size + 4, "a text longer than the input");
  }
  FuzzCheck(std::strcmp(GetText(-1), "???") == 0, "a text for a negative id");
  for (const TextDbTable& t : db->tables) ReadRows(t);
  FreeTextDbs();
  FuzzCheck(GetTextDb() == nullptr && std::strcmp(GetText(0), "???") == 0, "texts after the database is freed");

  OpenInPlace(parts[0]);
}
