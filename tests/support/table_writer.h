// Writers of the engine's table files, written from their formats, for tests
// and benchmarks.
//
// Compiled data tables (".tbb"), little-endian: u32 columns, u32 rows, u32
// text size S, the S bytes of cell texts, then one u32 offset into the text
// per cell, row-major. MakeTbb lays a table out as the table compiler does:
// each cell's text in row-major order, NUL-terminated, then one more 0 byte,
// the empty text that the cells missing at the end of a short row point to.
// The parts stay apart in TbbImage so that a test can damage any of them.
//
//   TbbImage t = MakeTbb({{"Name", "Cost"}, {Sjis("剣"), "100"}});
//   dir.Write("lang/ja/text/item.tbb", t.Bytes());
//
// Text database images (".dbin"): rows of a fixed size (after 16 bytes of
// padding, so that the first row's offset is not 0), the column table, the
// string area and the 64-byte footer, every number in the byte order asked
// for. DbinWriter builds any table; MakeTextDbin the system-text table, whose
// rows are a u32 id (column 0) and a text (column 1).
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using TableRows = std::vector<std::vector<std::string>>;

struct TbbImage {
  uint32_t columns = 0;
  uint32_t rows = 0;
  std::string text;
  std::vector<uint32_t> offsets;  // rows x columns

  std::vector<uint8_t> Bytes() const;
};

TbbImage MakeTbb(const TableRows& rows);

// The table as ".csv" text, rows ended by CR LF. Cells that are empty or hold
// a comma or a line end are quoted, so that the reader keeps them; a cell
// holding a quote cannot be written (std::invalid_argument).
std::string MakeCsv(const TableRows& rows);

// The text in the system's code page (Shift-JIS): write fixtures' Japanese
// texts in UTF-8 and convert them.
std::string Sjis(const std::string& utf8);

// The field's width is given as it is meant to be read: the writer derives
// nothing from the type or from the footer's widths.
struct DbinColumn {
  uint8_t type;     // 0 to 7, as the text database defines them
  uint32_t offset;  // of the field within a row
  uint32_t width;   // bytes of the field, at most 8
};

// A row's value for one column: a number, or for text columns a text or none.
struct DbinCell {
  template <std::integral T>
  DbinCell(T value) : number(static_cast<uint64_t>(static_cast<int64_t>(value))) {}
  DbinCell(const char* value) : is_text(true), none(value == nullptr), text(value != nullptr ? value : "") {}
  DbinCell(const std::string& value) : is_text(true), text(value) {}

  uint64_t number = 0;
  bool is_text = false;
  bool none = false;
  std::string text;
};

class DbinWriter {
public:
  DbinWriter(const char* type, uint32_t row_size, std::vector<DbinColumn> columns)
      : type_(type), row_size_(row_size), columns_(std::move(columns)) {}

  uint16_t type0_width = 4;  // footer: bytes of type 0 fields, written as given
  uint16_t wide_width = 4;   // footer: bytes of type 4 and 5 fields, written as given

  // One value per column, in the column table's order.
  void AddRow(std::vector<DbinCell> cells) { rows_.push_back(std::move(cells)); }
  std::vector<uint8_t> Build(bool big_endian) const;

private:
  std::string type_;
  uint32_t row_size_;
  std::vector<DbinColumn> columns_;
  std::vector<std::vector<DbinCell>> rows_;
};

// "STR" table of rows {id n, texts[n]}; a null text is none.
std::vector<uint8_t> MakeTextDbin(const std::vector<const char*>& texts, bool big_endian);

// Writes a number of `width` bytes (at most 8) at the offset in either order.
void PutNumber(std::vector<uint8_t>& bytes, size_t at, uint64_t value, uint32_t width, bool big_endian);
