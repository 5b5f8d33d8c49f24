// Character codes of the text layer. The game's own text is Shift-JIS; the
// font draws 16-bit glyph codes laid out like Shift-JIS, so Shift-JIS becomes
// glyph codes by arithmetic alone. UTF-8 comes in and goes out through two
// dictionary files loaded once for the whole program.
//
// Glyph codes: ASCII 0x20..0x7E are 0..94, half-width katakana 0xA1..0xDF
// are 95..157, and a double-byte character (lead L in 0x81..0x9F or
// 0xE0..0xEE, trail T in 0x40..0xFC other than 0x7F) is
// 158 + 188 x row + column, row counting the lead bytes from 0x81 with
// 0xE0 following 0x9F, column counting the trail bytes from 0x40 with 0x7F
// left out. A code string ends with 0xFFFF.
#pragma once

#include <cstddef>
#include <cstdint>

// A Shift-JIS lead byte: it and the byte after it form one character.
inline bool IsSjisLead(uint8_t c) { return (c >= 0x80 && c <= 0x9F) || c >= 0xE0; }
// Bytes of the character at p in a terminated text: two for a lead byte,
// unless the text ends right after it.
inline size_t SjisCharBytes(const uint8_t* p) { return IsSjisLead(p[0]) && p[1] != 0 ? 2 : 1; }
inline size_t SjisCharBytes(const char* p) { return SjisCharBytes(reinterpret_cast<const uint8_t*>(p)); }

constexpr uint16_t kGlyphCodeEnd = 0xFFFF;
// The middle dot 0x8145: the glyph of whatever cannot be converted.
constexpr uint16_t kGlyphCodeUnknown = 163;
// Codes below this are half-width (ASCII and half-width katakana).
constexpr uint16_t kGlyphCodeFullWidth = 158;

// What DetectTextEncoding answers.
enum TextEncoding : int {
  kTextEncodingNone = 0,  // empty, or nothing recognisable
  kTextEncodingAscii = 1,
  kTextEncodingSjis = 2,
  kTextEncodingUtf8 = 3,
};

// The dictionary files, below the data folder.
constexpr char kSjisToUtf8TablePath[] = "system/fontdat/sjisutf8.dat";
constexpr char kUtf8ToSjisTablePath[] = "system/fontdat/utf8sjis.dat";

// The Shift-JIS-to-UTF-8 dictionary over the bytes of its file: 4-byte
// entries, the UTF-8 bytes of a character and zero bytes after them; the
// character of row r and column c is entry 1 + 188 x r + c. Entries past the
// bytes given (a short file) have no mapping.
struct SjisToUtf8Table {
  SjisToUtf8Table() = default;
  SjisToUtf8Table(const uint8_t* bytes, size_t size);

  // The 4 bytes of the double-byte character's entry, or null when the
  // table has no entry for it.
  const uint8_t* Find(uint8_t lead, uint8_t trail) const;

  const uint8_t* entries = nullptr;
  uint32_t count = 0;
};

// The UTF-8-to-Shift-JIS dictionary over the bytes of its file: a u32 count,
// then that many 8-byte entries sorted by key, each a u32 key (the UTF-8
// bytes from the most significant byte down, zero-filled) and the Shift-JIS
// bytes ended by a zero byte. The count is cut to the entries the bytes hold.
struct Utf8ToSjisTable {
  Utf8ToSjisTable() = default;
  Utf8ToSjisTable(const uint8_t* bytes, size_t size);

  uint32_t Key(uint32_t index) const;
  // The 4 Shift-JIS bytes of an entry.
  const uint8_t* Sjis(uint32_t index) const { return entries + index * 8 + 4; }
  // The first entry whose key is not below the key (count when none is),
  // found by a staged forward scan: steps of 1000, 100, 10, then 1.
  uint32_t LowerBound(uint32_t key) const;
  // The entry's Shift-JIS bytes, or null when the key is not in the table.
  const uint8_t* Find(uint32_t key) const;

  const uint8_t* entries = nullptr;
  uint32_t count = 0;
};

// Each converter writes at most size - 1 units and then the terminator (0
// for bytes, 0xFFFF for codes), nothing at all when size is below 1, and
// returns the units written before the terminator; consumed (when not null)
// receives the source bytes read. A destination too small ends the
// conversion after the last whole character.
int32_t SjisToGlyphCodes(uint16_t* dest, const char* text, int32_t size, int32_t* consumed);
// Through the loaded UTF-8-to-Shift-JIS table; without it the result is empty.
int32_t Utf8ToGlyphCodes(uint16_t* dest, const char* text, int32_t size, int32_t* consumed);
// Without a table the result is empty.
int32_t SjisToUtf8(char* dest, const char* text, int32_t size, const SjisToUtf8Table* table, int32_t* consumed);
int32_t Utf8ToSjis(char* dest, const char* text, int32_t size, const Utf8ToSjisTable* table, int32_t* consumed);

// Tells UTF-8 from Shift-JIS by the bytes of a terminated text.
TextEncoding DetectTextEncoding(const char* text);

// The loaded tables, or null.
const SjisToUtf8Table* GetSjisToUtf8Table();
const Utf8ToSjisTable* GetUtf8ToSjisTable();

// Reads a dictionary file whole into its program-wide block ("SJIStoUTF8Dic"
// or "UTF8toSJISDic"), replacing the table loaded before. A file that cannot
// be read keeps the table there was. True when the file was loaded.
bool LoadSjisToUtf8Table(const char* path);
bool LoadUtf8ToSjisTable(const char* path);
// Gives both blocks back to the arena.
void FreeTextCodeTables();
