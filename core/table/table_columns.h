// What the game-table loaders share: columns found by the names in row 0,
// comment rows, the header scripts their symbolic cells are read with, and
// packed blocks unpacked into areas of a fixed size.
#pragma once

#include <cstdint>

#include "core/table/csv_table.h"

class CSafeFile;
class LangPath;

// Finds columns by their names in row 0. Each search starts at the column
// after the previous match and wraps around, so that a table naming a column
// twice gives its fields in order; a name not found gives column 0.
class ColumnSearch {
public:
  explicit ColumnSearch(const CsvTable& table) : table_(table) {}
  int32_t Find(const char* name);

private:
  const CsvTable& table_;
  int32_t next_ = 0;
};

// Rows whose first cell begins with "/" are comments.
bool IsCommentRow(const CsvTable& table, int32_t row);
// A row after row 0 whose first cell is neither empty nor a comment.
bool IsDataRow(const CsvTable& table, int32_t row);
int32_t CountDataRows(const CsvTable& table);
// Calls fill(row) for each data row, in order.
template <typename Fill>
void ForEachDataRow(const CsvTable& table, Fill fill) {
  int32_t columns = 0;
  int32_t rows = 0;
  table.GetSize(&columns, &rows);
  for (int32_t r = 1; r < rows; ++r) {
    if (IsDataRow(table, r)) fill(r);
  }
}

// The header scripts of the symbolic cells, in the language folder.
constexpr const char* kTableHeader = "script/inccc.scp";
constexpr const char* kTableHeader3 = "script/inccc3.scp";
// Loads the header (-1 when it cannot be had: cells then read as numbers).
int32_t LoadLangTableHeader(LangPath& lang, const char* relative);

// Zeroes an area of a fixed size and unpacks the packed block at the file's
// position into it. A block that unpacks to more than the area fills the
// area with its first bytes; a bad one leaves the area zeroed and is said
// (core/file/bad_data.h) as a fault of the file at path. The bytes placed,
// 0 for a bad block.
uint32_t ReadPackedArea(CSafeFile& file, void* area, uint32_t area_size, const char* path);

// Reads the u32 record count that starts a compiled table; a file too short
// for it is said as a fault of the file at path. False then.
bool ReadTableCount(CSafeFile& file, const char* path, uint32_t* count);

// Opens a ".tbl" name under its compiled name: the last character becomes
// "b"; that name goes into opened (kPathChars bytes) when given. 1 or 0.
int OpenTblAsTbb(CSafeFile& file, const char* path, char* opened = nullptr);

// A table of fixed-size records in its compiled form: a u32 record count,
// then one packed block of the records. Reads it into the area (as
// ReadPackedArea) and returns the records both the count and the block
// give, as many as the area holds at most; 0 when the file is missing or
// damaged.
uint32_t ReadCountedRecords(const char* path, void* area, uint32_t area_size, uint32_t record_size);
