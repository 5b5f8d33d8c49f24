#include "render/text_encoding.h"

#include <cstring>

#include "core/file/bad_data.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/byte_order.h"
#include "core/table/whole_file.h"

namespace {

constexpr uint32_t kColumns = 188;
constexpr uint8_t kMiddleDot[2] = {0x81, 0x45};

// Row of a double-byte lead byte (0..45), -1 for any other byte.
int SjisRow(uint8_t lead) {
  if (lead >= 0x81 && lead <= 0x9F) return lead - 0x81;
  if (lead >= 0xE0 && lead <= 0xEE) return lead - 0xC1;
  return -1;
}

bool IsSjisTrail(uint8_t c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

// Trail byte to column (0..187): 0x7F is no trail.
uint32_t SjisColumn(uint8_t trail) { return trail < 0x7F ? trail - 0x40u : trail - 0x41u; }

bool IsDoubleByte(uint8_t lead, uint8_t trail) { return SjisRow(lead) >= 0 && IsSjisTrail(trail); }

uint16_t DoubleByteCode(uint8_t lead, uint8_t trail) {
  return static_cast<uint16_t>(kGlyphCodeFullWidth + kColumns * static_cast<uint32_t>(SjisRow(lead)) +
                               SjisColumn(trail));
}

uint16_t SingleByteCode(uint8_t c) {
  if (c >= 0x20 && c <= 0x7E) return static_cast<uint16_t>(c - 32);
  if (c >= 0xA1 && c <= 0xDF) return static_cast<uint16_t>(c - 66);
  return kGlyphCodeUnknown;
}

bool IsContinuation(uint8_t c) { return c >= 0x80 && c <= 0xBF; }

// Bytes that a sequence which is never converted takes: a four-, five- or
// six-byte lead with as many continuation bytes as follow it, or 0xFE and
// 0xFF alone.
size_t SkippedLength(const uint8_t* s) {
  const uint8_t lead = s[0];
  const size_t length = lead <= 0xF7 ? 4 : lead <= 0xFB ? 5 : lead <= 0xFD ? 6 : 1;
  size_t n = 1;
  while (n < length && IsContinuation(s[n])) ++n;
  return n;
}

// A two- or three-byte sequence read as a dictionary key. False when the
// text ends inside it; `length` then gets the bytes before the zero byte.
bool ReadKey(const uint8_t* s, size_t* length, uint32_t* key) {
  const size_t n = s[0] < 0xE0 ? 2 : 3;
  uint32_t k = 0;
  for (size_t i = 0; i < n; ++i) {
    if (s[i] == 0) {
      *length = i;
      return false;
    }
    k |= uint32_t{s[i]} << (24 - 8 * i);
  }
  *length = n;
  *key = k;
  return true;
}

// The half-width katakana EF BD A1..EF BE 9F (U+FF61..U+FF9F) are computed,
// never looked up: their Shift-JIS byte, or 0 for any other key.
uint8_t HalfWidthKatakana(uint32_t key) {
  const uint32_t last = (key >> 8) & 0xFF;
  if ((key & 0xFF0000FF) != 0xEF000000) return 0;
  const uint32_t second = (key >> 16) & 0xFF;
  if (second == 0xBD && last >= 0xA1 && last <= 0xBF) return static_cast<uint8_t>(last);
  if (second == 0xBE && last >= 0x80 && last <= 0x9F) return static_cast<uint8_t>(last + 0x40);
  return 0;
}

// Length of an entry's bytes up to its zero byte (4 when it has none).
size_t EntryLength(const uint8_t* entry) {
  size_t n = 0;
  while (n < 4 && entry[n] != 0) ++n;
  return n;
}

const uint8_t* AsBytes(const char* text) { return reinterpret_cast<const uint8_t*>(text); }

// What one character of the source gives: the bytes it takes, the units it
// writes, and whether the conversion ends with it.
struct Step {
  size_t read;
  size_t written;
  bool end;
};

// The loop of every converter: characters until the zero byte or a full
// destination, then the terminator. `step` converts the character at its
// first argument into its second, which has room for its third (at least
// one) units. A null text gives an empty result.
template <typename Unit, typename Convert>
int32_t ConvertText(Unit* dest, const char* text, int32_t size, int32_t* consumed, Unit end, Convert step) {
  if (consumed != nullptr) *consumed = 0;
  if (size < 1 || dest == nullptr) return 0;
  const uint8_t* s = AsBytes(text != nullptr ? text : "");
  const size_t room = static_cast<size_t>(size) - 1;
  size_t n = 0;
  size_t i = 0;
  while (n < room && s[i] != 0) {
    const Step c = step(s + i, dest + n, room - n);
    i += c.read;
    n += c.written;
    if (c.end) break;
  }
  dest[n] = end;
  if (consumed != nullptr) *consumed = static_cast<int32_t>(i);
  return static_cast<int32_t>(n);
}

// Writes a character's bytes whole, or ends the conversion when they do not
// fit: never half a character.
Step Put(uint8_t* out, size_t left, const uint8_t* bytes, size_t count, size_t read) {
  if (count > left) return {0, 0, true};
  if (count != 0) std::memcpy(out, bytes, count);
  return {read, count, false};
}

// A UTF-8 character from its lead byte (0x80 and up), as both UTF-8
// converters read it.
struct Utf8Char {
  size_t length = 1;  // bytes it takes; when cut, the bytes up to the zero byte
  bool cut = false;  // the text ends inside it
  uint8_t katakana = 0;  // the half-width katakana byte it computes to
  const uint8_t* sjis = nullptr;  // the dictionary's Shift-JIS bytes, when found
};

Utf8Char ReadUtf8Char(const uint8_t* s, const Utf8ToSjisTable& table) {
  Utf8Char c;
  if (s[0] < 0xC0) return c;  // a stray continuation byte
  if (s[0] >= 0xF0) {  // never converted: the font has nothing beyond three bytes
    c.length = SkippedLength(s);
    return c;
  }
  uint32_t key = 0;
  if (!ReadKey(s, &c.length, &key)) {
    c.cut = true;
    return c;
  }
  c.katakana = HalfWidthKatakana(key);
  if (c.katakana == 0) c.sjis = table.Find(key);
  return c;
}

// The glyph of a dictionary entry's Shift-JIS bytes: a double-byte
// character's code, an ASCII byte's, else the unknown glyph.
uint16_t EntryCode(const uint8_t* sjis) {
  if (sjis == nullptr) return kGlyphCodeUnknown;
  if (IsDoubleByte(sjis[0], sjis[1])) return DoubleByteCode(sjis[0], sjis[1]);
  if (sjis[0] >= 0x20 && sjis[0] <= 0x7E) return static_cast<uint16_t>(sjis[0] - 32);
  return kGlyphCodeUnknown;
}

struct LoadedTables {
  uint8_t* sjis_block = nullptr;
  SjisToUtf8Table sjis;
  uint8_t* utf8_block = nullptr;
  Utf8ToSjisTable utf8;
};
LoadedTables g_tables;

// Reads the file into a fresh block of its size; the old block goes only
// once the new one is there.
bool LoadBlock(const char* path, const char* tag, uint8_t** block, uint32_t* size) {
  if (path == nullptr) return false;
  uint8_t* fresh = ReadWholeFile(path, 0, tag, kMemFront, size);
  if (fresh == nullptr) return false;
  if (*block != nullptr) MemFree(*block);
  *block = fresh;
  return true;
}

// How far the encoding detector reads from a byte of 0xE0..0xEF, one way.
struct Parse {
  size_t consumed = 0;
  bool reached_end = false;
  uint32_t kana = 0;
};

// Reads on while `step` takes a character: it returns the character's bytes
// (up to the zero byte for one that the text cuts off), or 0 to stop.
template <typename Step>
Parse ParseRun(const uint8_t* s, Step step) {
  Parse p;
  size_t n = 0;
  while (s[p.consumed] != 0 && (n = step(s + p.consumed, &p.kana)) != 0) p.consumed += n;
  p.reached_end = s[p.consumed] == 0;
  return p;
}

// UTF-8: sequences of two to four bytes; anything else, ASCII included,
// stops it. Kana are E3 81..83 xx.
Parse ParseUtf8(const uint8_t* s) {
  return ParseRun(s, [](const uint8_t* c, uint32_t* kana) -> size_t {
    const size_t length = c[0] >= 0xC0 && c[0] <= 0xDF ? 2 : c[0] >= 0xE0 && c[0] <= 0xEF ? 3
                                                         : c[0] >= 0xF0 && c[0] <= 0xF7   ? 4
                                                                                          : 0;
    if (length == 0) return 0;
    size_t n = 1;
    while (n < length && IsContinuation(c[n])) ++n;
    if (n < length) return c[n] == 0 ? n : 0;
    if (c[0] == 0xE3 && c[1] >= 0x81 && c[1] <= 0x83) ++*kana;
    return length;
  });
}

// Shift-JIS: double-byte characters with a lead in 0x81..0x9F or
// 0xE0..0xEF; anything else stops it. Kana are 0x829F..0x8394.
Parse ParseSjis(const uint8_t* s) {
  return ParseRun(s, [](const uint8_t* c, uint32_t* kana) -> size_t {
    if (!((c[0] >= 0x81 && c[0] <= 0x9F) || (c[0] >= 0xE0 && c[0] <= 0xEF))) return 0;
    if (c[1] == 0) return 1;
    if (!IsSjisTrail(c[1])) return 0;
    const uint32_t code = uint32_t{c[0]} << 8 | c[1];
    if (code >= 0x829F && code <= 0x8394) ++*kana;
    return 2;
  });
}

}  // namespace

SjisToUtf8Table::SjisToUtf8Table(const uint8_t* bytes, size_t size) {
  if (bytes == nullptr) return;
  entries = bytes;
  count = static_cast<uint32_t>(size / 4 > UINT32_MAX ? UINT32_MAX : size / 4);
}

const uint8_t* SjisToUtf8Table::Find(uint8_t lead, uint8_t trail) const {
  if (!IsDoubleByte(lead, trail)) return nullptr;
  const uint32_t index = 1 + kColumns * static_cast<uint32_t>(SjisRow(lead)) + SjisColumn(trail);
  return index < count ? entries + index * 4 : nullptr;
}

Utf8ToSjisTable::Utf8ToSjisTable(const uint8_t* bytes, size_t size) {
  if (bytes == nullptr || size < 4) return;
  entries = bytes + 4;
  const size_t held = (size - 4) / 8;
  const uint32_t stated = LoadLe32(bytes);
  count = stated < held ? stated : static_cast<uint32_t>(held);
}

uint32_t Utf8ToSjisTable::Key(uint32_t index) const { return LoadLe32(entries + index * 8); }

uint32_t Utf8ToSjisTable::LowerBound(uint32_t key) const {
  // Each stage runs while the keys are not above the one sought, then steps
  // back to the last place known to be not above it, one step of the next
  // stage ahead; the last stage stops at the first key not below it.
  uint32_t i = 1000;
  while (i < count && Key(i) <= key) i += 1000;
  i -= 900;
  while (i < count && Key(i) <= key) i += 100;
  i -= 90;
  while (i < count && Key(i) <= key) i += 10;
  i -= 10;
  while (i < count && Key(i) < key) ++i;
  return i;
}

const uint8_t* Utf8ToSjisTable::Find(uint32_t key) const {
  const uint32_t i = LowerBound(key);
  return i < count && Key(i) == key ? Sjis(i) : nullptr;
}

int32_t SjisToGlyphCodes(uint16_t* dest, const char* text, int32_t size, int32_t* consumed) {
  return ConvertText(dest, text, size, consumed, kGlyphCodeEnd, [](const uint8_t* s, uint16_t* out, size_t) -> Step {
    if (SjisRow(s[0]) >= 0) {
      if (IsSjisTrail(s[1])) {
        *out = DoubleByteCode(s[0], s[1]);
        return {2, 1, false};
      }
      if (s[1] == 0) return {1, 0, true};  // a lead byte that the text cuts off
    }
    // Anything else takes one byte; a bad trail byte is then read alone.
    *out = SingleByteCode(s[0]);
    return {1, 1, false};
  });
}

int32_t Utf8ToGlyphCodes(uint16_t* dest, const char* text, int32_t size, int32_t* consumed) {
  const Utf8ToSjisTable* table = GetUtf8ToSjisTable();
  return ConvertText(dest, table != nullptr ? text : nullptr, size, consumed, kGlyphCodeEnd,
                     [table](const uint8_t* s, uint16_t* out, size_t) -> Step {
                       if (s[0] < 0x80) {
                         *out = s[0] >= 0x20 && s[0] <= 0x7E ? static_cast<uint16_t>(s[0] - 32) : kGlyphCodeUnknown;
                         return {1, 1, false};
                       }
                       const Utf8Char c = ReadUtf8Char(s, *table);
                       if (c.cut) return {c.length, 0, true};
                       *out = c.katakana != 0 ? SingleByteCode(c.katakana) : EntryCode(c.sjis);
                       return {c.length, 1, false};
                     });
}

int32_t SjisToUtf8(char* dest, const char* text, int32_t size, const SjisToUtf8Table* table, int32_t* consumed) {
  return ConvertText(reinterpret_cast<uint8_t*>(dest), table != nullptr ? text : nullptr, size, consumed, uint8_t{0},
                     [table](const uint8_t* s, uint8_t* out, size_t left) -> Step {
                       if (IsDoubleByte(s[0], s[1])) {
                         const uint8_t* entry = table->Find(s[0], s[1]);
                         return Put(out, left, entry, entry != nullptr ? EntryLength(entry) : 0, 2);
                       }
                       if (s[0] >= 0xA1 && s[0] <= 0xDF) {  // half-width katakana, U+FF61..U+FF9F
                         const uint8_t c = s[0];
                         const uint8_t utf8[3] = {0xEF, static_cast<uint8_t>(c < 0xC0 ? 0xBD : 0xBE),
                                                  static_cast<uint8_t>(c < 0xC0 ? c : c - 0x40)};
                         return Put(out, left, utf8, 3, 1);
                       }
                       *out = s[0];
                       return {1, 1, false};
                     });
}

int32_t Utf8ToSjis(char* dest, const char* text, int32_t size, const Utf8ToSjisTable* table, int32_t* consumed) {
  return ConvertText(reinterpret_cast<uint8_t*>(dest), table != nullptr ? text : nullptr, size, consumed, uint8_t{0},
                     [table](const uint8_t* s, uint8_t* out, size_t left) -> Step {
                       if (s[0] < 0x80) {
                         *out = s[0];
                         return {1, 1, false};
                       }
                       const Utf8Char c = ReadUtf8Char(s, *table);
                       if (c.cut) return {c.length, 0, true};
                       if (c.katakana != 0) {
                         *out = c.katakana;
                         return {c.length, 1, false};
                       }
                       if (c.sjis == nullptr) return Put(out, left, kMiddleDot, sizeof(kMiddleDot), c.length);
                       return Put(out, left, c.sjis, EntryLength(c.sjis), c.length);
                     });
}

TextEncoding DetectTextEncoding(const char* text) {
  if (text == nullptr || text[0] == 0) return kTextEncodingNone;
  const uint8_t* s = AsBytes(text);
  uint32_t ascii = 0;
  uint32_t katakana = 0;
  for (size_t i = 0; s[i] != 0; ++i) {
    const uint8_t c = s[i];
    const uint8_t next = s[i + 1];
    if (c >= 0x20 && c <= 0x7E) {
      ++ascii;
    } else if (c >= 0xA1 && c <= 0xDF && !IsContinuation(next)) {
      ++katakana;
    } else if (c >= 0xC0 && c <= 0xDF && IsContinuation(next)) {
      return kTextEncodingUtf8;
    } else if (c >= 0x81 && c <= 0x9F && IsSjisTrail(next)) {
      return kTextEncodingSjis;
    } else if (c >= 0xF0 && c <= 0xF7) {
      return kTextEncodingUtf8;
    } else if (c >= 0xE0 && c <= 0xEF) {
      // Either a UTF-8 three-byte lead or a Shift-JIS lead: read on both
      // ways and trust the one that reads the text to its end, or that
      // finds more kana.
      const Parse utf8 = ParseUtf8(s + i);
      const Parse sjis = ParseSjis(s + i);
      if (utf8.consumed == 0 && sjis.consumed == 0) continue;
      const bool sjis_kana = sjis.kana > utf8.kana;
      if (utf8.reached_end) return !sjis.reached_end || !sjis_kana ? kTextEncodingUtf8 : kTextEncodingSjis;
      return sjis.reached_end || sjis_kana ? kTextEncodingSjis : kTextEncodingUtf8;
    }
  }
  if (katakana != 0) return kTextEncodingSjis;
  return ascii != 0 ? kTextEncodingAscii : kTextEncodingNone;
}

const SjisToUtf8Table* GetSjisToUtf8Table() { return g_tables.sjis_block != nullptr ? &g_tables.sjis : nullptr; }

const Utf8ToSjisTable* GetUtf8ToSjisTable() { return g_tables.utf8_block != nullptr ? &g_tables.utf8 : nullptr; }

bool LoadSjisToUtf8Table(const char* path) {
  uint32_t size = 0;
  if (!LoadBlock(path, "SJIStoUTF8Dic", &g_tables.sjis_block, &size)) return false;
  g_tables.sjis = SjisToUtf8Table(g_tables.sjis_block, size);
  if (size % 4 != 0) ReportBadData(path, "ends inside its entry %u", size / 4);
  return true;
}

bool LoadUtf8ToSjisTable(const char* path) {
  uint32_t size = 0;
  if (!LoadBlock(path, "UTF8toSJISDic", &g_tables.utf8_block, &size)) return false;
  const Utf8ToSjisTable& table = g_tables.utf8 = Utf8ToSjisTable(g_tables.utf8_block, size);
  // Looked up by search: a count beyond the entries or keys out of order
  // lose characters.
  if (size < 4 || LoadLe32(g_tables.utf8_block) != table.count) {
    ReportBadData(path, "%u entries at byte 0, room for %u", size < 4 ? 0 : LoadLe32(g_tables.utf8_block), table.count);
  } else {
    for (uint32_t i = 1; i < table.count; ++i) {
      if (table.Key(i - 1) <= table.Key(i)) continue;
      ReportBadData(path, "entry %u at byte %u is out of order", i, 4 + i * 8);
      break;
    }
  }
  return true;
}

void FreeTextCodeTables() {
  if (g_tables.sjis_block != nullptr) MemFree(g_tables.sjis_block);
  if (g_tables.utf8_block != nullptr) MemFree(g_tables.utf8_block);
  g_tables = LoadedTables{};
}
