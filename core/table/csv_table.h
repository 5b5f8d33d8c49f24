// Data tables: comma-separated text (".csv") and its compiled form (".tbb"),
// held as one block of cell texts and a grid of cell pointers. Cells are read
// by column and row as text, integer, hexadecimal number, float, or a name
// defined by a header script (table_symbols.h).
#pragma once

#include <cstddef>
#include <cstdint>

class LangPath;

// ".tbb", little-endian: u32 columns, u32 rows, u32 text size S, S bytes of
// cell texts (each NUL-terminated, the last byte 0), then for each cell,
// row-major, the u32 offset of its text from the start of the text.
constexpr uint32_t kTbbHeaderBytes = 12;

// Where a table's blocks come from (tag "CSVBuffer").
enum CsvAllocMode : int { kCsvFront = 0, kCsvBack = 1 };

struct CsvTable {
  char* text = nullptr;  // the cell texts; the last byte is 0, the empty text
  uint32_t text_size = 0;
  uint32_t columns = 0;  // the widest row
  uint32_t rows = 0;
  const char** cells = nullptr;  // rows x columns, row-major; every one valid

  // Each returns 1 when the file was read, else 0 with the table empty. A
  // table already held is released first. Load parses a ".csv" file; rows
  // shorter than the widest are padded with empty cells. LoadBinary reads a
  // ".tbb" file: one whose sizes do not fit the file, or whose text does not
  // end in 0, is not loaded; a cell whose offset lies outside the text is
  // empty; a table without columns has no rows.
  int Load(const char* path, int mode);
  int LoadBinary(const char* path, int mode);
  void Release();

  // Both 0 when nothing is loaded.
  void GetSize(int32_t* columns, int32_t* rows) const;
  // Null when nothing is loaded or the cell lies outside the table
  // (negative numbers too).
  const char* GetCell(int32_t column, int32_t row) const;
  // 1 with the text copied (cut to size - 1 bytes and terminated), or 0 with
  // dest emptied.
  int GetString(char* dest, uint32_t size, int32_t column, int32_t row) const;
  template <size_t N>
  int GetString(char (&dest)[N], int32_t column, int32_t row) const {
    return GetString(dest, static_cast<uint32_t>(N), column, row);
  }
  // The runtime's decimal conversion of the cell; 0 outside.
  int32_t GetInt(int32_t column, int32_t row) const;
  // Hexadecimal digits of either case after an optional "0x" or "0X", up to
  // the first other character; 0 outside.
  uint32_t GetHex(int32_t column, int32_t row) const;
  // The runtime's float conversion of the cell; 0.0 outside.
  float GetFloat(int32_t column, int32_t row) const;
  // The cell evaluated in the context of a header script loaded with
  // LoadTableHeader: a defined name or a number. 0 outside.
  int32_t EvalInt(int32_t header, int32_t column, int32_t row) const;
  float EvalFloat(int32_t header, int32_t column, int32_t row) const;

  // 1 when the text sizes differ or, over the text bytes, the sums of the
  // signed bytes or the shift checksums differ; else 0.
  int Differs(const CsvTable& other) const;
};

// Loads a game table by its ".csv" name in the language folder: the path is
// joined with MakeLangPath, its extension replaced by ".tbb" and that file
// read into the table (back of the arena). When the ".csv" is there too it is
// read and compared with the compiled form, which changes nothing. 1 or 0.
int LoadTbb(LangPath& global, CsvTable* table, const char* path);
// The same for a ".csv" path that is already whole.
int LoadTbbAt(CsvTable* table, const char* path);
