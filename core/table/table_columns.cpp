#include "core/table/table_columns.h"

#include <algorithm>
#include <cstring>

#include "core/file/lz_unpack.h"
#include "core/file/paths.h"
#include "core/file/safe_file.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/byte_order.h"
#include "core/table/csv_table.h"
#include "core/table/lang_path.h"
#include "core/table/table_symbols.h"

int32_t ColumnSearch::Find(const char* name) {
  int32_t columns = 0;
  int32_t rows = 0;
  table_.GetSize(&columns, &rows);
  if (rows == 0) return 0;
  for (int32_t i = 0; i < columns; ++i) {
    const int32_t column = (next_ + i) % columns;
    if (std::strcmp(table_.GetCell(column, 0), name) == 0) {
      next_ = column + 1 < columns ? column + 1 : 0;
      return column;
    }
  }
  return 0;
}

bool IsCommentRow(const CsvTable& table, int32_t row) {
  const char* first = table.GetCell(0, row);
  return first != nullptr && first[0] == '/';
}

bool IsDataRow(const CsvTable& table, int32_t row) {
  const char* first = table.GetCell(0, row);
  return row > 0 && first != nullptr && first[0] != '\0' && first[0] != '/';
}

int32_t CountDataRows(const CsvTable& table) {
  int32_t columns = 0;
  int32_t rows = 0;
  table.GetSize(&columns, &rows);
  int32_t count = 0;
  for (int32_t r = 1; r < rows; ++r) count += IsDataRow(table, r) ? 1 : 0;
  return count;
}

int32_t LoadLangTableHeader(LangPath& lang, const char* relative) {
  return LoadTableHeader(lang.MakeLangPath(relative));
}

uint32_t ReadPackedArea(CSafeFile& file, void* area, uint32_t area_size) {
  std::memset(area, 0, area_size);
  const uint32_t total = file.PeekWord2();
  uint32_t placed = 0;
  if (total != 0 && total <= area_size) {
    placed = file.ReadPacked(area, area_size);
  } else if (total > area_size && total <= kLzMaxTotal) {
    // Unpacked whole beside the area, so that the stream is checked to its end.
    void* whole = MemAllocBack(total, "tmpArea");
    if (whole != nullptr && file.ReadPacked(whole, total) == total) {
      std::memcpy(area, whole, area_size);
      placed = area_size;
    }
    MemFree(whole);
  }
  if (placed == 0) std::memset(area, 0, area_size);
  return placed;
}

int OpenTblAsTbb(CSafeFile& file, const char* path) {
  char name[kPathChars];
  const size_t length = path != nullptr ? std::strlen(path) : 0;
  if (length == 0 || length >= sizeof name) return 0;
  std::memcpy(name, path, length + 1);
  name[length - 1] = 'b';
  return file.Open(name, "rb");
}

uint32_t ReadCountedRecords(const char* path, void* area, uint32_t area_size, uint32_t record_size) {
  std::memset(area, 0, area_size);
  CSafeFile file;
  uint8_t count[4] = {};
  if (record_size == 0 || OpenTblAsTbb(file, path) == 0 || file.Read(count, 1, 4) != 4) return 0;
  // The count is trusted no further than the records the block holds.
  const uint32_t placed = ReadPackedArea(file, area, area_size);
  return std::min(LoadLe32(count), placed / record_size);
}
