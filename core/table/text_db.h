// The text database: the system texts and nine further tables, stored per
// language as ".dbin" table images. An image holds rows of a fixed size, a
// column table, an optional string area and a 64-byte footer at its very end;
// its numbers are in the byte order the footer names, and big-endian images
// are turned little-endian in place when they are opened.
#pragma once

#include <cstdint>

#include "core/sys/str_format.h"

class LangPath;

constexpr uint32_t kDbinFooterBytes = 64;
constexpr uint32_t kDbinColumnBytes = 16;
constexpr uint32_t kDbinNoText = 0xFFFFFFFFu;  // a string field without text

// Byte offsets of the footer's fields.
enum DbinFooterField : uint32_t {
  kDbinFooterType = 0,         // "BIN" or "STR"
  kDbinFooterByteOrder = 3,    // "B": big-endian
  kDbinFooterState = 5,        // bit 0 converted to little-endian, bit 1 opened; 0 in a file
  kDbinFooterFlags = 6,        // bit 0: the table has string columns
  kDbinFooterWideWidth = 8,    // bytes of a type 4 or 5 field
  kDbinFooterType0Width = 12,  // bytes of a type 0 field
  kDbinFooterFirstRow = 16,
  kDbinFooterRowCount = 20,
  kDbinFooterRowSize = 24,
  kDbinFooterColumnTable = 28,
  kDbinFooterColumnCount = 32,
  kDbinFooterStringArea = 36,
};

// Column types: 0 a field of the type-0 width, 1 one byte, 2 two bytes, 3 and
// 7 four bytes, 4 a field of the wide width, 5 a text (u32 offset into the
// string area, or kDbinNoText), 6 eight bytes.
enum DbinColumnType : uint8_t { kDbinText = 5 };

enum DbinStatus : int32_t {
  kDbinOpened = 0,      // a little-endian image
  kDbinNoImage = 1,     // no image, or no memory for the table
  kDbinWrongType = 2,
  kDbinConverted = 3,   // a big-endian image, now little-endian
  kDbinDamaged = 4,     // a part of the image lies outside it; left untouched
};

// An opened image; the image stays the caller's.
struct DbinTable {
  uint8_t* image;
  uint32_t size;
  uint32_t first_row;
  uint32_t row_count;
  uint32_t row_size;
  const char* strings;  // the string area; null when the table has no string columns
  uint32_t text_limit;  // a text offset below this has its terminator in the area
  int32_t text_field;   // offset in a row of column 1 when it holds texts, else -1

  // Opens an "STR" image in place; OpenBin opens "BIN" images. Every offset
  // and size of the image is checked before anything is changed: a damaged
  // image (a part outside it, or rows over the column table or the string
  // area) gives null with kDbinDamaged, and a text field whose offset lies
  // outside the string area or whose text is unterminated becomes none.
  static DbinTable* Open(uint8_t* image, uint32_t size, int32_t* status);
  static DbinTable* OpenBin(uint8_t* image, uint32_t size, int32_t* status);
  void Free();

  // Row n, or null when there is no such row.
  const uint8_t* Row(uint32_t n) const;
  // The text of column 1 in row n; null when n is no row, column 1 holds no
  // texts, or the row's text is none.
  const char* Find(uint32_t n) const;
};

// Rows by the first u32 of the row: open addressing with linear probing over
// a prime capacity not below the row count.
struct DbinIdSlot {
  uint32_t key;
  uint32_t state;  // 1 empty, 2 used
  const uint8_t* row;
};

struct DbinIdMap {
  DbinIdSlot* slots;
  uint32_t capacity;

  // 1, or 0 without memory. A key met again keeps its first row.
  int Build(const uint8_t* const* rows, uint32_t count);
  const uint8_t* Find(uint32_t key) const;
  void Free();
};

constexpr uint32_t kTextDbTableCount = 9;

struct TextDbTableInfo {
  const char* name;   // file "text/<name>.dbin" in the language folder
  uint32_t row_size;  // the row size the table must have
};
extern const TextDbTableInfo kTextDbTables[kTextDbTableCount];
constexpr uint32_t kTextDbMapData = 7;  // "mapdata" and "script" get id maps
constexpr uint32_t kTextDbScript = 8;

struct TextDbTable {
  const uint8_t** rows;  // one pointer per row when the row size is right
  uint32_t row_count;
  uint8_t* image;
  DbinTable* table;
  DbinIdMap map;
};

struct TextDb {
  TextDbTable tables[kTextDbTableCount];
  uint8_t* system_image;
  DbinTable* system;  // "strSystem"
};

// Creates the database (freeing one already loaded), loads the nine tables
// and the system table "strSystem" through the language folder and builds
// the id maps. Missing or damaged files leave their tables empty.
void LoadSystemText(LangPath& lang);
// Loads the nine tables into the database.
void LoadTextDbs(LangPath& lang);
void FreeTextDbs();
// The database, or null before LoadSystemText.
const TextDb* GetTextDb();

// Column 1 of row id of "strSystem"; "???" when the database or the table is
// missing, id is no row of it, or the row has no text.
const char* GetText(int32_t id);

// The text database's diagnostic print: no handler is ever registered for
// either level, so it goes to DebugPrint.
template <class... A>
void TextDbLog(int32_t /*level*/, const char* format, A... args) {
  DebugPrint(format, args...);
}
