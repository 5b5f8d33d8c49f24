/*
 * Finds columns by name, tells data rows from others, and reads counted records from packed files.
 * ReadCountedRecords runs the binary path: open the file, read the count, unpack the block, then
 * limit the count to what was unpacked. Failures on that path leave the caller's area zeroed.
 */
#include "core/table/table_columns.h"

#include <algorithm>
#include <cstring>

#include "core/file/bad_data.h"
#include "core/file/lz_unpack.h"
#include "core/file/paths.h"
#include "core/file/safe_file.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/byte_order.h"
#include "core/table/csv_table.h"
#include "core/table/lang_path.h"
#include "core/table/table_symbols.h"

// Searches in a circle from the column after the last match, so a repeated name gives its next
// occurrence and names asked for in table order match at once. With 5 columns and next_ at 4, it
// tries 4, 0, 1, 2, 3. An unknown name gives 0 and leaves next_ where it was.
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
  // Row 0 holds the column names and is never data.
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

uint32_t ReadPackedArea(CSafeFile& file, void* area, uint32_t area_size, const char* path) {
  std::memset(area, 0, area_size);
  // Taken before the read moves the position, for the message below.
  const int32_t at = file.Tell();
  const uint32_t total = file.PeekWord2();
  uint32_t placed = 0;
  if (total != 0 && total <= area_size) {
    placed = file.ReadPacked(area, area_size);
  } else if (total > area_size && total <= kLzMaxTotal) {
    // Unpacked whole beside the area, so that the stream is checked to its end.
    void* whole = MemAllocBack(total, "tmpArea");
    if (whole != nullptr && file.ReadPacked(whole, total) == total) {
      // Only the start is kept: a 500-byte block for a 400-byte area gives its first 400 bytes.
      std::memcpy(area, whole, area_size);
      placed = area_size;
    }
    MemFree(whole);
  }
  if (placed == 0) {
    // A failed unpack may have written part of the area.
    std::memset(area, 0, area_size);
    ReportBadData(path, "the packed block at byte %d does not unpack", at);
  }
  return placed;
}

bool ReadTableCount(CSafeFile& file, const char* path, uint32_t* count) {
  uint8_t bytes[4];
  if (file.Read(bytes, 1, 4) != 4) {
    ReportBadData(path, "no record count at byte 0");
    return false;
  }
  *count = LoadLe32(bytes);
  return true;
}

int OpenTblAsTbb(CSafeFile& file, const char* path, char* opened) {
  char name[kPathChars];
  const size_t length = path != nullptr ? std::strlen(path) : 0;
  // A length equal to the buffer size is refused too, since the terminator needs a place.
  if (length == 0 || length >= sizeof name) return 0;
  std::memcpy(name, path, length + 1);
  // Turns "x.tbl" into "x.tbb".
  name[length - 1] = 'b';
  if (opened != nullptr) std::memcpy(opened, name, length + 1);
  return file.Open(name, "rb");
}

uint32_t ReadCountedRecords(const char* path, void* area, uint32_t area_size, uint32_t record_size) {
  std::memset(area, 0, area_size);
  CSafeFile file;
  char opened[kPathChars];
  uint32_t count = 0;
  // The order matters: the count is read only from an opened file, and a zero record size stops
  // here before the divisions below.
  if (record_size == 0 || OpenTblAsTbb(file, path, opened) == 0 || !ReadTableCount(file, opened, &count)) return 0;
  // The count is trusted no further than the records the block holds.
  const uint32_t placed = ReadPackedArea(file, area, area_size, opened);
  if (count > placed / record_size)
    ReportBadData(opened, "%u records at byte 0, the block holds %u", count, placed / record_size);
  // With 100 bytes placed and 24-byte records, a count of 6 becomes 4.
  return std::min(count, placed / record_size);
}
