/*
 * Turns a table file into one text block plus a grid of pointers into it, then answers lookups by
 * column and row. CSV text runs twice through the same state machine, first to measure and then to
 * fill blocks of exactly that size; the compiled form is checked against its header and its
 * offsets become pointers. Both loaders release the old table first and end empty on failure, so
 * lookups need only test the text pointer and the bounds. The path helpers at the end load the
 * compiled file and use the CSV beside it just for a comparison.
 */
#include "core/table/csv_table.h"
#include "core/table/tbb_path.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/file/bad_data.h"
#include "core/file/paths.h"
#include "core/file/safe_file.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/byte_order.h"
#include "core/sys/str_format.h"
#include "core/table/lang_path.h"
#include "core/table/number.h"
#include "core/table/table_symbols.h"
#include "core/table/whole_file.h"

namespace {

constexpr const char* kTag = "CSVBuffer";
constexpr const char* kTempTag = "CSVTemp";
// The largest grid whose pointers still fit one heap request; counts are tested against it in 64
// bits before being narrowed for the allocation.
constexpr uint64_t kMaxCells = MemHeap::kMaxRequest / sizeof(const char*);
// GetSize and GetCell use signed 32-bit numbers, so a larger side could not be expressed through
// them.
constexpr uint32_t kMaxSide = std::numeric_limits<int32_t>::max();

void* Allocate(uint32_t bytes, int mode, const char* tag) {
  return mode == kCsvBack ? MemAllocBack(bytes, tag) : MemAlloc(bytes, tag);
}

// Temporary blocks come from the other end of the arena than the table's, so
// that freeing them leaves no hole beside it.
int OtherEnd(int mode) { return mode == kCsvBack ? kCsvFront : kCsvBack; }

// 0xA0 to 0xDF are left out because Shift-JIS uses that range for single-byte characters.
bool IsSjisLead(uint8_t c) { return (c >= 0x80 && c <= 0x9F) || c >= 0xE0; }

// Bytes of the character at p: two for a Shift-JIS lead byte, unless the
// text ends right after it.
uint32_t CharBytes(const char* p) { return IsSjisLead(static_cast<uint8_t>(*p)) && p[1] != '\0' ? 2 : 1; }

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// One pass of the CSV state machine over a terminated text. Without a grid it
// measures: text bytes, widest row and rows. With one it copies each cell's
// text into the text block and points the cell at it; cells a short row
// lacks keep the empty text they were given.
struct CsvPass {
  char* text = nullptr;
  const char** cells = nullptr;
  uint32_t width = 0;  // the grid's columns
  // Counts each cell's terminator too. While filling, it is also the offset at which the next cell
  // is written.
  uint64_t bytes = 0;
  uint32_t widest = 0;
  uint32_t rows = 0;
  uint32_t column = 0;

  // Takes the half-open range from begin to end. Cells "ab" and "c" move the byte count from 0 to
  // 3 to 5, the same in both passes.
  void Cell(const char* begin, const char* end) {
    const size_t length = static_cast<size_t>(end - begin);
    if (cells != nullptr) {
      char* dest = text + bytes;
      std::memcpy(dest, begin, length);
      dest[length] = '\0';
      cells[static_cast<size_t>(rows) * width + column] = dest;
    }
    bytes += length + 1;
    ++column;
  }

  void EndRow() {
    if (column > widest) widest = column;
    ++rows;
    column = 0;
  }

  // For a,"b" then a blank line and c, measuring gives 2 rows, a widest row of 2 and 6 bytes
  // (three letters, three terminators). The second row's missing cell is left to the padding.
  void Run(const char* const start) {
    enum class State { CellStart, Quoted, Plain, AfterQuote, LineEnd };
    State state = State::CellStart;
    const char* begin = start;
    const char* p = start;
    while (*p != '\0') {
      const char c = *p;
      switch (state) {
        case State::CellStart:
          if (c == ',') {
            Cell(p, p);
          } else if (c == '"') {
            begin = p + 1;
            state = State::Quoted;
          } else if (IsLineEnd(c)) {
            // A line end straight after a comma adds no cell, so a row holding only "a," counts
            // one column.
            EndRow();
            state = State::LineEnd;
          } else {
            begin = p;
            state = State::Plain;
            // Stepping by whole characters keeps a trail byte from being tested as a delimiter or
            // taken for another lead byte.
            p += CharBytes(p);
            continue;
          }
          break;
        case State::Quoted:
          // Commas and line ends inside quotes belong to the cell; only a quote or the end of the
          // text closes it.
          if (c == '"') {
            Cell(begin, p);
            state = State::AfterQuote;
          } else {
            p += CharBytes(p);
            continue;
          }
          break;
        case State::Plain:
          if (c == ',') {
            Cell(begin, p);
            state = State::CellStart;
          } else if (IsLineEnd(c)) {
            Cell(begin, p);
            EndRow();
            state = State::LineEnd;
          } else {
            p += CharBytes(p);
            continue;
          }
          break;
        // The cell is already stored, so whatever stands between the closing quote and the next
        // comma or line end is dropped.
        case State::AfterQuote:
          if (c == ',') {
            state = State::CellStart;
          } else if (IsLineEnd(c)) {
            EndRow();
            state = State::LineEnd;
          }
          break;
        case State::LineEnd:
          // A run of line-end characters closes just one row, which covers CR LF pairs and skips
          // blank lines. The first other character is handled again as the start of a cell, hence
          // no advance.
          if (!IsLineEnd(c)) {
            state = State::CellStart;
            continue;
          }
          break;
      }
      ++p;
    }
    // A last row without a line end is still open here and must be closed, or it would be lost.
    switch (state) {
      case State::Plain:
      case State::Quoted:
        Cell(begin, p);
        EndRow();
        break;
      case State::AfterQuote:
        EndRow();
        break;
      case State::CellStart:
        // Only reached after a comma, or in an empty text.
        if (p != start) EndRow();
        break;
      case State::LineEnd:
        break;
    }
  }
};

// Both results wrap modulo 2^32. Bytes 0x41 and 0x42 give the sum 131; the hash goes to 65, then
// 65 xor (260 + 66) = 263.
void ChecksumText(const CsvTable& t, uint32_t* sum, uint32_t* hash) {
  uint32_t s = 0;
  uint32_t h = 0;
  for (uint32_t i = 0; i < t.text_size; ++i) {
    // Bytes from 0x80 up count as negative: 0x83 adds 0xFFFFFF83, which is the same as subtracting
    // 125.
    const uint32_t b = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(t.text[i])));
    s += b;
    const uint32_t high = static_cast<uint32_t>(static_cast<int32_t>(h) >> 29);  // sign copied in
    h ^= (high | (h << 2)) + b;
  }
  *sum = s;
  *hash = h;
}

}  // namespace

int CsvTable::Load(const char* path, int mode) {
  Release();
  uint32_t size = 0;
  auto* file = reinterpret_cast<char*>(ReadWholeFile(path, 1, kTempTag, OtherEnd(mode), &size));
  if (file == nullptr) return 0;
  CsvPass measure;
  measure.Run(file);
  const uint64_t count = uint64_t{measure.rows} * measure.widest;
  // The extra byte is the shared empty text at the very end of the block.
  const uint64_t text_bytes = measure.bytes + 1;
  // When a limit is exceeded both pointers stay null, so the test below treats it like a failed
  // allocation.
  if (count <= kMaxCells && text_bytes <= MemHeap::kMaxRequest) {
    text = static_cast<char*>(Allocate(static_cast<uint32_t>(text_bytes), mode, kTag));
    if (count != 0) cells = static_cast<const char**>(Allocate(static_cast<uint32_t>(count * sizeof(char*)), mode, kTag));
  }
  if (text == nullptr || (count != 0 && cells == nullptr)) {
    Release();
    MemFree(file);
    return 0;
  }
  text_size = static_cast<uint32_t>(text_bytes);
  columns = measure.widest;
  rows = measure.rows;
  text[text_size - 1] = '\0';
  // Must come before the filling pass, which overwrites only the cells that exist in the text.
  for (uint64_t i = 0; i < count; ++i) cells[i] = text + text_size - 1;
  CsvPass fill;
  fill.text = text;
  fill.cells = cells;
  fill.width = columns;
  // Has to walk the same unchanged text as the measuring pass, since Cell does not check the block
  // sizes itself.
  fill.Run(file);
  MemFree(file);
  return 1;
}

int CsvTable::LoadBinary(const char* path, int mode) {
  Release();
  CSafeFile file;
  if (file.Open(path, "rb") == 0) return 0;
  uint8_t header[kTbbHeaderBytes];
  if (file.Read(header, 1, kTbbHeaderBytes) != kTbbHeaderBytes) {
    ReportBadData(path, "%u bytes, shorter than the %u-byte header", file.GetSize(), kTbbHeaderBytes);
    return 0;
  }
  const uint32_t width = LoadLe32(header);
  const uint32_t height = LoadLe32(header + 4);
  const uint32_t size = LoadLe32(header + 8);
  const uint64_t count = uint64_t{width} * height;
  // Everything is checked before any allocation. With 3 columns, 2 rows and 20 text bytes the file
  // needs at least 12 + 20 + 24 = 56 bytes; a longer file is accepted.
  if (size == 0 || size > MemHeap::kMaxRequest || width > kMaxSide || height > kMaxSide || count > kMaxCells ||
      kTbbHeaderBytes + size + 4 * count > file.GetSize()) {
    ReportBadData(path, "%u columns, %u rows and %u bytes of text at byte 0 do not fit its %u bytes", width, height,
                  size, file.GetSize());
    return 0;
  }
  const auto offset_bytes = static_cast<uint32_t>(4 * count);
  text = static_cast<char*>(Allocate(size, mode, kTag));
  uint8_t* offsets = nullptr;
  if (count != 0) {
    cells = static_cast<const char**>(Allocate(static_cast<uint32_t>(count * sizeof(char*)), mode, kTag));
    offsets = static_cast<uint8_t*>(Allocate(offset_bytes, OtherEnd(mode), kTempTag));
  }
  // The order of the tests matters: no read happens without its block, and the texts precede the
  // offsets in the file.
  const bool got = text != nullptr && (count == 0 || (cells != nullptr && offsets != nullptr)) &&
                   file.Read(text, 1, size) == size &&
                   (count == 0 || file.Read(offsets, 1, offset_bytes) == offset_bytes);
  // With a 0 in the last byte, a string starting at any offset within the text ends inside the
  // block.
  const bool read = got && text[size - 1] == '\0';
  if (got && !read) ReportBadData(path, "the text at byte %u does not end in its terminator", kTbbHeaderBytes);
  if (read) {
    // Holds the first bad cell's index; the value count means none was found, so at most one such
    // report is made per file.
    uint64_t outside = count;
    for (uint64_t i = 0; i < count; ++i) {
      const uint32_t at = LoadLe32(offsets + 4 * i);
      if (at >= size && outside == count) outside = i;
      cells[i] = text + (at < size ? at : size - 1);
    }
    if (outside != count)
      ReportBadData(path, "cell %u at byte %u lies outside the text", static_cast<uint32_t>(outside),
                    static_cast<uint32_t>(kTbbHeaderBytes + size + 4 * outside));
    text_size = size;
    columns = width;
    // Rows without a column hold no cell, and take no bytes of the file:
    // a damaged count of them would only make a walk over the rows long.
    rows = width != 0 ? height : 0;
  }
  if (offsets != nullptr) MemFree(offsets);
  // Drops whichever blocks were obtained before the failure.
  if (!read) Release();
  return read ? 1 : 0;
}

// Resetting the fields makes a repeated call free nothing. Copies of the struct share its blocks,
// so only one of them may be released.
void CsvTable::Release() {
  if (text != nullptr) MemFree(text);
  if (cells != nullptr) MemFree(cells);
  *this = CsvTable{};
}

void CsvTable::GetSize(int32_t* out_columns, int32_t* out_rows) const {
  const bool loaded = text != nullptr;
  *out_columns = loaded ? static_cast<int32_t>(columns) : 0;
  *out_rows = loaded ? static_cast<int32_t>(rows) : 0;
}

// Negative numbers are refused before the casts, which would turn them into huge ones. With 5
// columns, column 2 of row 3 is cell 17. The pointer is valid until the table is released or
// loaded again.
const char* CsvTable::GetCell(int32_t column, int32_t row) const {
  if (text == nullptr || column < 0 || row < 0 || static_cast<uint32_t>(column) >= columns ||
      static_cast<uint32_t>(row) >= rows) {
    return nullptr;
  }
  return cells[static_cast<size_t>(row) * columns + static_cast<uint32_t>(column)];
}

// The cut counts bytes, not characters: "hello" into 4 bytes becomes "hel". A size of 0 leaves
// dest untouched.
int CsvTable::GetString(char* dest, uint32_t size, int32_t column, int32_t row) const {
  if (size == 0) return 0;
  const char* cell = GetCell(column, row);
  if (cell == nullptr) {
    dest[0] = '\0';
    return 0;
  }
  const size_t length = std::min<size_t>(std::strlen(cell), size - 1);
  std::memcpy(dest, cell, length);
  dest[length] = '\0';
  return 1;
}

int32_t CsvTable::GetInt(int32_t column, int32_t row) const {
  const char* cell = GetCell(column, row);
  return cell != nullptr ? StrToIntDecimal(cell) : 0;
}

uint32_t CsvTable::GetHex(int32_t column, int32_t row) const {
  const char* cell = GetCell(column, row);
  if (cell == nullptr) return 0;
  // The second character is looked at only after a '0', so an empty cell is not read past its
  // terminator.
  if (cell[0] == '0' && (cell[1] == 'x' || cell[1] == 'X')) cell += 2;
  return HexDigitsToUInt(cell);
}

float CsvTable::GetFloat(int32_t column, int32_t row) const {
  const char* cell = GetCell(column, row);
  return cell != nullptr ? StrToFloat(cell) : 0.0f;
}

int32_t CsvTable::EvalInt(int32_t header, int32_t column, int32_t row) const {
  const char* cell = GetCell(column, row);
  return cell != nullptr ? EvalTableInt(header, cell) : 0;
}

float CsvTable::EvalFloat(int32_t header, int32_t column, int32_t row) const {
  const char* cell = GetCell(column, row);
  return cell != nullptr ? EvalTableFloat(header, cell) : 0.0f;
}

// Only the texts are compared, not the grid: "a,b" on one row and "a" above "b" hold the same
// bytes and count as equal.
int CsvTable::Differs(const CsvTable& other) const {
  if (text_size != other.text_size) return 1;
  uint32_t sum[2];
  uint32_t hash[2];
  ChecksumText(*this, &sum[0], &hash[0]);
  ChecksumText(other, &sum[1], &hash[1]);
  return sum[0] != sum[1] || hash[0] != hash[1] ? 1 : 0;
}

int LoadTbb(LangPath& global, CsvTable* table, const char* path) {
  return LoadTbbAt(table, global.MakeLangPath(path));
}

// "text/pc.tbl" becomes "text/pc.tbb". A dot in a folder name does not count, so "a.b/c" becomes
// "a.b/c.tbb". On false, out is not written.
bool MakeTbbPath(const char* path, char* out, size_t size) {
  if (path == nullptr) path = "";
  const size_t length = std::strlen(path);
  // The extension starts at the last "." of the file name.
  size_t stem = length;
  for (size_t i = length; i > 0 && path[i - 1] != '/' && path[i - 1] != '\\'; --i) {
    if (path[i - 1] == '.') {
      stem = i - 1;
      break;
    }
  }
  // The size of the literal includes its terminator, so the stem needs 5 bytes after it.
  if (stem + sizeof ".tbb" > size) return false;
  std::memcpy(out, path, stem);
  std::memcpy(out + stem, ".tbb", sizeof ".tbb");
  return true;
}

int LoadTbbAt(CsvTable* table, const char* joined) {
  if (joined == nullptr) joined = "";
  char csv[kPathChars];
  char tbb[kPathChars];
  const size_t length = std::strlen(joined);
  if (length >= sizeof csv || !MakeTbbPath(joined, tbb, sizeof tbb)) {
    // An unusable path also empties the table, matching what the loaders do when they fail.
    table->Release();
    return 0;
  }
  std::memcpy(csv, joined, length + 1);
  const int loaded = table->LoadBinary(tbb, kCsvBack);
  if (loaded != 0) {
    CsvTable source;
    if (source.Load(csv, kCsvBack) != 0 && source.Differs(*table) != 0) {
      DebugPrintNull("%s differs from its compiled form\n", csv);
    }
    // The struct has no destructor, so the comparison copy must be released by hand.
    source.Release();
  }
  return loaded;
}
