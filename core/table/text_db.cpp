/*
 * Loads ".dbin" images into one global database and answers text lookups from it. Opening checks
 * an image's layout in its own byte order, converts a big-endian one in place and turns bad text
 * offsets into no text. LoadSystemText has to run first: it creates the database, fills the nine
 * tables through LoadTextDbs, opens the system table and then builds two id maps over the row
 * pointers. Rows, maps and texts point into the images, so an image must outlive them.
 */
#include "core/table/text_db.h"

#include <cstring>
#include <initializer_list>

#include "core/file/bad_data.h"
#include "core/file/paths.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/byte_order.h"
#include "core/table/lang_path.h"
#include "core/table/whole_file.h"

// A table's position here is its index in the database, so "mapdata" must stay at 7 and "script"
// at 8 to match kTextDbMapData and kTextDbScript.
const TextDbTableInfo kTextDbTables[kTextDbTableCount] = {
    {"pc", 8},        {"warpdata", 8}, {"helplib", 8}, {"monslib", 12}, {"questlib", 24},
    {"item", 12},     {"skill", 12},   {"mapdata", 8}, {"script", 44},
};

namespace {

TextDb* g_text_db = nullptr;

// Swaps from the ends inwards, with j one past the right-hand byte: width 4 swaps bytes 0 and 3,
// then 1 and 2. Widths 0 and 1 change nothing.
void Reverse(uint8_t* p, uint32_t width) {
  for (uint32_t i = 0, j = width; i + 1 < j; ++i, --j) {
    const uint8_t t = p[i];
    p[i] = p[j - 1];
    p[j - 1] = t;
  }
}

// Reads the image's numbers in its own byte order, before any conversion.
struct ImageReader {
  bool big;
  uint32_t U16(const uint8_t* p) const { return big ? (uint32_t{p[0]} << 8 | p[1]) : LoadLe16(p); }
  uint32_t U32(const uint8_t* p) const {
    return big ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]) : LoadLe32(p);
  }
};

// Bytes a field of the type takes in a row; types outside the list are
// neither converted nor read.
uint32_t FieldWidth(uint8_t type, uint32_t type0_width, uint32_t wide_width) {
  switch (type) {
    case 0: return type0_width;
    case 1: return 1;
    case 2: return 2;
    case 3:
    case 7: return 4;
    case 4: return wide_width;
    case 5: return wide_width;
    case 6: return 8;
    default: return 0;
  }
}

// Whether every part the footer names lies in the image before the footer,
// read in the image's byte order.
bool IsSound(const uint8_t* image, uint32_t size, const ImageReader& r) {
  // Needs size to hold at least a footer, which OpenAs tests before calling; otherwise the
  // subtraction would wrap.
  const uint8_t* footer = image + size - kDbinFooterBytes;
  const uint64_t limit = size - kDbinFooterBytes;
  const uint64_t first_row = r.U32(footer + kDbinFooterFirstRow);
  const uint64_t rows = r.U32(footer + kDbinFooterRowCount);
  const uint64_t row_size = r.U32(footer + kDbinFooterRowSize);
  const uint64_t column_table = r.U32(footer + kDbinFooterColumnTable);
  const uint64_t columns = r.U32(footer + kDbinFooterColumnCount);
  // Summed in 64 bits because the factors are full u32 values: 0x10000 rows of 0x10000 bytes would
  // come to 0 in 32 bits and pass the check.
  const uint64_t rows_end = first_row + rows * row_size;
  const uint64_t columns_end = column_table + columns * kDbinColumnBytes;
  const bool strings = (r.U16(footer + kDbinFooterFlags) & 1) != 0;
  const uint64_t string_area = r.U32(footer + kDbinFooterStringArea);
  if (rows_end > limit || columns_end > limit || (strings && string_area > limit)) return false;
  // Opening writes the rows in place (their byte order, bad texts made none)
  // while it reads the column table and the string area: they must not meet.
  const auto meet = [](uint64_t a, uint64_t a_end, uint64_t b, uint64_t b_end) {
    // The ranges are half-open, so rows at 0 to 64 do not meet a column table starting at 64, and
    // an empty range meets nothing.
    return a < a_end && b < b_end && a < b_end && b < a_end;
  };
  if (meet(first_row, rows_end, column_table, columns_end)) return false;
  if (strings && meet(first_row, rows_end, string_area, limit)) return false;
  const uint32_t type0_width = r.U16(footer + kDbinFooterType0Width);
  const uint32_t wide_width = r.U16(footer + kDbinFooterWideWidth);
  for (uint64_t c = 0; c < columns; ++c) {
    const uint8_t* entry = image + column_table + c * kDbinColumnBytes;
    uint64_t width = FieldWidth(entry[0], type0_width, wide_width);
    if (entry[0] == kDbinText && width < 4) width = 4;  // its offset is read as a u32
    // A field must end inside its row, or converting the last row could write past the rows:
    // offset 8 with width 4 needs a row size of at least 12.
    if (uint64_t{r.U32(entry + 4)} + width > row_size) return false;
  }
  return true;
}

// Turns a checked big-endian image little-endian: the footer, the column
// table, then every field of every row by its column's type.
void ConvertToLittleEndian(uint8_t* image, uint32_t size) {
  uint8_t* footer = image + size - kDbinFooterBytes;
  // The footer goes first, since everything below reads it as little-endian. Its type, byte order
  // and state are single bytes and keep their place.
  for (uint32_t at : {6u, 8u, 10u, 12u}) Reverse(footer + at, 2);
  for (uint32_t at = 16; at <= 40; at += 4) Reverse(footer + at, 4);
  uint8_t* columns = image + LoadLe32(footer + kDbinFooterColumnTable);
  const uint32_t column_count = LoadLe32(footer + kDbinFooterColumnCount);
  for (uint32_t c = 0; c < column_count; ++c) {
    uint8_t* entry = columns + c * kDbinColumnBytes;
    // Converted before the rows, because the loop over the rows reads each field's offset from
    // these entries. The type in byte 0 needs no swap.
    Reverse(entry + 2, 2);
    Reverse(entry + 4, 4);
    Reverse(entry + 8, 4);
    Reverse(entry + 12, 2);
    Reverse(entry + 14, 2);
  }
  const uint32_t type0_width = LoadLe16(footer + kDbinFooterType0Width);
  const uint32_t wide_width = LoadLe16(footer + kDbinFooterWideWidth);
  const uint32_t rows = LoadLe32(footer + kDbinFooterRowCount);
  const uint32_t row_size = LoadLe32(footer + kDbinFooterRowSize);
  uint8_t* first = image + LoadLe32(footer + kDbinFooterFirstRow);
  for (uint32_t c = 0; c < column_count; ++c) {
    const uint8_t* entry = columns + c * kDbinColumnBytes;
    const uint32_t width = FieldWidth(entry[0], type0_width, wide_width);
    if (width < 2) continue;  // one-byte fields keep their order
    uint8_t* field = first + LoadLe32(entry + 4);
    // Reversing the full width also suits a text field wider than four bytes: the low half of the
    // big-endian number comes first, where the u32 read of the offset finds it.
    for (uint32_t n = 0; n < rows; ++n, field += row_size) Reverse(field, width);
  }
}

// Writes nothing to the image until the checks have passed and the table is allocated, so a failed
// open leaves the caller's block as it was and still the caller's to free.
DbinTable* OpenAs(const char* type, uint8_t* image, uint32_t size, int32_t* status) {
  *status = kDbinNoImage;
  if (image == nullptr) return nullptr;
  if (size < kDbinFooterBytes) {
    *status = kDbinDamaged;
    return nullptr;
  }
  uint8_t* footer = image + size - kDbinFooterBytes;
  // Just three bytes are compared, as the byte-order letter follows at once where a terminator
  // would be.
  if (std::memcmp(footer, type, 3) != 0) {
    *status = kDbinWrongType;
    return nullptr;
  }
  const bool big = footer[kDbinFooterByteOrder] == 'B';
  // The letter stays 'B' after conversion, so the state bit alone tells that the numbers are
  // already little-endian. Without it, opening the same block twice would swap them back.
  const bool convert = big && (footer[kDbinFooterState] & 1) == 0;
  if (!IsSound(image, size, ImageReader{convert})) {
    *status = kDbinDamaged;
    return nullptr;
  }
  auto* table = static_cast<DbinTable*>(MemAlloc(sizeof(DbinTable), "DbinTable"));
  // The status is still kDbinNoImage from the top, which also stands for lack of memory.
  if (table == nullptr) return nullptr;
  if (convert) {
    ConvertToLittleEndian(image, size);
    footer[kDbinFooterState] |= 1;
  }

  table->image = image;
  table->size = size;
  table->first_row = LoadLe32(footer + kDbinFooterFirstRow);
  table->row_count = LoadLe32(footer + kDbinFooterRowCount);
  table->row_size = LoadLe32(footer + kDbinFooterRowSize);
  table->strings = nullptr;
  table->text_limit = 0;
  table->text_field = -1;
  const uint8_t* columns = image + LoadLe32(footer + kDbinFooterColumnTable);
  const uint32_t column_count = LoadLe32(footer + kDbinFooterColumnCount);
  if ((LoadLe16(footer + kDbinFooterFlags) & 1) != 0) {
    // A text must start inside the string area and end before the footer:
    // it has a terminator when it starts at or before the last zero byte.
    const uint32_t area = LoadLe32(footer + kDbinFooterStringArea);
    // Cannot wrap: IsSound has refused a string area that starts past the footer.
    const uint32_t area_size = size - kDbinFooterBytes - area;
    const char* strings = reinterpret_cast<const char*>(image + area);
    // Signed, so that an area that is empty or has no zero byte ends the search at -1; every
    // offset, even 0, is then too high and text_limit becomes 0.
    int64_t last_zero = static_cast<int64_t>(area_size) - 1;
    while (last_zero >= 0 && strings[last_zero] != '\0') --last_zero;
    for (uint32_t c = 0; c < column_count; ++c) {
      const uint8_t* entry = columns + c * kDbinColumnBytes;
      if (entry[0] != kDbinText) continue;
      uint8_t* field = image + table->first_row + LoadLe32(entry + 4);
      for (uint32_t n = 0; n < table->row_count; ++n, field += table->row_size) {
        const uint32_t offset = LoadLe32(field);
        // With an area of "ab", a zero byte and "cd", last_zero is 2: offsets 0 to 2 stay, while 3
        // would run on into the footer and becomes no text.
        if (offset != kDbinNoText && static_cast<int64_t>(offset) > last_zero) StoreLe32(field, kDbinNoText);
      }
    }
    table->strings = strings;
    table->text_limit = static_cast<uint32_t>(last_zero + 1);
    // Column 1 is the second entry, whose first byte is its type. With a single column there is no
    // such entry to read, and text_field stays -1.
    if (column_count > 1 && columns[kDbinColumnBytes] == kDbinText) {
      table->text_field = static_cast<int32_t>(LoadLe32(columns + kDbinColumnBytes + 4));
    }
  }
  footer[kDbinFooterState] |= 2;
  *status = big ? kDbinConverted : kDbinOpened;
  return table;
}

// Trial division up to the square root; comparing d with n / d avoids the overflow that d * d
// could reach.
bool IsPrime(uint32_t n) {
  if (n < 2) return false;
  for (uint32_t d = 2; d <= n / d; ++d) {
    if (n % d == 0) return false;
  }
  return true;
}

// The image goes last because the map and the row pointers refer into it. Resetting the entry lets
// it be filled again, and a second call finds only nulls.
void FreeEntry(TextDbTable& t) {
  t.map.Free();
  if (t.rows != nullptr) MemFree(t.rows);
  if (t.table != nullptr) t.table->Free();
  if (t.image != nullptr) MemFree(t.image);
  t = TextDbTable{};
}

// Reads "text/<name>.dbin" of the language folder and opens it; null, with
// nothing kept, when it is missing or cannot be opened.
DbinTable* LoadImage(LangPath& lang, const char* name, bool bin, uint8_t** image_out) {
  char relative[64];
  StrFormat(relative, "text/%s.dbin", name);
  uint32_t size = 0;
  char path[kPathChars];
  StrFormat(path, "%s", lang.MakeLangPath(relative));
  uint8_t* image = ReadWholeFile(path, 0, "TextDb", kMemFront, &size);
  if (image == nullptr) return nullptr;
  int32_t status = 0;
  DbinTable* table = bin ? DbinTable::OpenBin(image, size, &status) : DbinTable::Open(image, size, &status);
  if (table == nullptr) {
    ReportBadData(path, status == kDbinWrongType  ? "is a table of another type"
                        : status == kDbinDamaged ? "a part of the table lies outside its %u bytes"
                                                 : "is no text table",
                  size);
    // A failed open has not taken over the image, so it is released here.
    MemFree(image);
    return nullptr;
  }
  *image_out = image;
  return table;
}

}  // namespace

DbinTable* DbinTable::Open(uint8_t* image, uint32_t size, int32_t* status) { return OpenAs("STR", image, size, status); }

DbinTable* DbinTable::OpenBin(uint8_t* image, uint32_t size, int32_t* status) {
  return OpenAs("BIN", image, size, status);
}

// Frees the object itself, so the pointer is dead afterwards; the image block is left alone.
void DbinTable::Free() { MemFree(this); }

const uint8_t* DbinTable::Row(uint32_t n) const {
  return n < row_count ? image + first_row + static_cast<uint64_t>(n) * row_size : nullptr;
}

const char* DbinTable::Find(uint32_t n) const {
  if (text_field < 0 || n >= row_count) return nullptr;
  // Checked again: text fields that overlap can spoil each other's check.
  const uint32_t offset = LoadLe32(Row(n) + text_field);
  // This one test covers kDbinNoText too, since 0xFFFFFFFF is above any possible limit.
  return offset < text_limit ? strings + offset : nullptr;
}

// Each row must have at least 4 bytes for its key; the two mapped tables have 8 and 44. On failure
// the map stays empty and Find gives null.
int DbinIdMap::Build(const uint8_t* const* rows, uint32_t count) {
  Free();
  // 9 rows give 11 slots, while 13 rows give exactly 13, so the map may be completely full.
  uint32_t capacity = count < 2 ? 2 : count;
  while (!IsPrime(capacity)) ++capacity;
  // Tested by division, before the multiplication below could wrap.
  if (capacity > MemHeap::kMaxRequest / sizeof(DbinIdSlot)) return 0;
  slots = static_cast<DbinIdSlot*>(MemAlloc(capacity * static_cast<uint32_t>(sizeof(DbinIdSlot)), "TextDbMap"));
  if (slots == nullptr) return 0;
  this->capacity = capacity;
  for (uint32_t i = 0; i < capacity; ++i) slots[i] = DbinIdSlot{0, 1, nullptr};
  for (uint32_t n = 0; n < count; ++n) {
    const uint32_t key = LoadLe32(rows[n]);
    // Ends because there are at least as many slots as rows, so a new key always meets an empty
    // one. With 11 slots, keys 5 and 16 both start at slot 5, and the later one moves on to 6.
    for (uint32_t i = key % capacity;; i = i + 1 < capacity ? i + 1 : 0) {
      if (slots[i].state == 2 && slots[i].key == key) break;
      if (slots[i].state == 1) {
        slots[i] = DbinIdSlot{key, 2, rows[n]};
        break;
      }
    }
  }
  return 1;
}

const uint8_t* DbinIdMap::Find(uint32_t key) const {
  if (slots == nullptr) return nullptr;
  // An empty slot ends the search, since Build fills the first free slot of a run and single keys
  // are not removed. Counting the slots seen stops the loop when the map is full and the key is
  // absent.
  for (uint32_t i = key % capacity, seen = 0; seen < capacity && slots[i].state == 2;
       i = i + 1 < capacity ? i + 1 : 0, ++seen) {
    if (slots[i].key == key) return slots[i].row;
  }
  return nullptr;
}

void DbinIdMap::Free() {
  if (slots != nullptr) MemFree(slots);
  slots = nullptr;
  capacity = 0;
}

void LoadTextDbs(LangPath& lang) {
  if (g_text_db == nullptr) return;
  for (uint32_t i = 0; i < kTextDbTableCount; ++i) {
    TextDbTable& t = g_text_db->tables[i];
    // Drops the entry's id map as well; LoadSystemText builds the maps after this function has
    // returned.
    FreeEntry(t);
    t.table = LoadImage(lang, kTextDbTables[i].name, true, &t.image);
    // A table with the wrong row size stays loaded but gets no row pointers, and its entry's
    // row_count of 0 makes it count as empty.
    if (t.table == nullptr || t.table->row_size != kTextDbTables[i].row_size || t.table->row_count == 0) continue;
    const uint32_t count = t.table->row_count;
    if (count > MemHeap::kMaxRequest / sizeof(uint8_t*)) continue;
    t.rows = static_cast<const uint8_t**>(MemAlloc(count * static_cast<uint32_t>(sizeof(uint8_t*)), "TextDbRows"));
    if (t.rows == nullptr) {
      TextDbLog(0, "memory alloc error\n");
      continue;
    }
    for (uint32_t n = 0; n < count; ++n) t.rows[n] = t.table->Row(n);
    // Set last, so a row_count other than 0 means that the row pointers are filled in;
    // LoadSystemText relies on this before building a map.
    t.row_count = count;
  }
}

void LoadSystemText(LangPath& lang) {
  FreeTextDbs();
  g_text_db = static_cast<TextDb*>(MemAlloc(sizeof(TextDb), "TextDb"));
  if (g_text_db == nullptr) return;
  *g_text_db = TextDb{};
  LoadTextDbs(lang);
  // An "STR" image, unlike the nine "BIN" ones. No row size is demanded, as GetText goes through
  // Find, which uses the table's own.
  g_text_db->system = LoadImage(lang, "strSystem", false, &g_text_db->system_image);
  for (uint32_t i : {kTextDbMapData, kTextDbScript}) {
    TextDbTable& t = g_text_db->tables[i];
    if (t.row_count != 0) t.map.Build(t.rows, t.row_count);
  }
}

// Texts from GetText and rows from GetTextDb point into the blocks freed here, so they must not be
// kept across this call or a new LoadSystemText.
void FreeTextDbs() {
  if (g_text_db == nullptr) return;
  for (TextDbTable& t : g_text_db->tables) FreeEntry(t);
  if (g_text_db->system != nullptr) g_text_db->system->Free();
  if (g_text_db->system_image != nullptr) MemFree(g_text_db->system_image);
  MemFree(g_text_db);
  g_text_db = nullptr;
}

const TextDb* GetTextDb() { return g_text_db; }

// Does not return null, so callers can use the result without a test.
const char* GetText(int32_t id) {
  const char* text = nullptr;
  if (g_text_db != nullptr && g_text_db->system != nullptr && id >= 0) {
    text = g_text_db->system->Find(static_cast<uint32_t>(id));
  }
  return text != nullptr ? text : "???";
}
