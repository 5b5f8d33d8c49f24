/*
 * Builds binary tables in memory, in either byte order, opens them directly or through the loader,
 * and checks rows, texts and id maps. Opening works in place: a big-endian image is turned
 * little-endian where it lies, so tests hand over a copy and keep the bytes they built. The loaded
 * databases are global state, filled by LoadSystemText, read through GetText and GetTextDb, and
 * dropped by FreeTextDbs. The last test damages single fields and tells images that are refused
 * from those that only lose a text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "core/table/text_db.h"
#include "tests/support/table_fixture.h"
#include "tests/support/table_writer.h"

namespace {

// LoadSystemText reads the files that WriteDbin puts under text/, so a test writes them before it
// loads.
class TextDbTest : public TableTest {
protected:
  void ReleaseTables() override { FreeTextDbs(); }

  void WriteDbin(const std::string& name, const std::vector<uint8_t>& image) {
    WriteLang("text/" + name + ".dbin", image);
  }
};

// Builds the number from its lowest byte up, which lies at the far end when big: the bytes 1, 2,
// 3, 4 give 0x01020304 big-endian and 0x04030201 otherwise.
uint32_t Get32(const std::vector<uint8_t>& image, size_t at, bool big) {
  uint32_t v = 0;
  for (uint32_t i = 0; i < 4; ++i) v |= uint32_t{image.at(at + (big ? 3 - i : i))} << (8 * i);
  return v;
}

// The footer is found from the end of the image, so nothing in front of it has to be read first.
size_t FooterOf(const std::vector<uint8_t>& image) { return image.size() - kDbinFooterBytes; }

// A row of every field type: type 0 two bytes wide, type 4 four.
DbinWriter EveryType() {
  // Each column is given by its type, its offset in the row and its width. Byte 3 of the row
  // belongs to no field: the type 1 byte lies at 2 and the next field starts at 4.
  DbinWriter w("BIN", 32, {{0, 0, 2}, {1, 2, 1}, {2, 4, 2}, {3, 8, 4}, {4, 12, 4}, {5, 16, 4}, {6, 20, 8}, {7, 28, 4}});
  w.type0_width = 2;
  // The bytes within each number differ, so a field swapped at the wrong width would not match;
  // the second row has no text.
  w.AddRow({0x1234, 0xAB, 0x5678, 0x01020304, 0x0A0B0C0D, "first", uint64_t{0x1122334455667788}, 0xDEADBEEF});
  w.AddRow({1, 2, 3, 4, 5, nullptr, 6, 7});
  return w;
}

TEST_F(TextDbTest, BigEndianImageIsConvertedToTheLittleEndianOne) {
  const std::vector<uint8_t> little = EveryType().Build(false);
  const std::vector<uint8_t> big = EveryType().Build(true);
  ASSERT_EQ(little.size(), big.size());
  // Opening writes to the image, so each byte order gets a copy of its own.
  uint8_t* le = ArenaCopy(little);
  uint8_t* be = ArenaCopy(big);
  int32_t status_le = -1;
  int32_t status_be = -1;
  DbinTable* a = DbinTable::OpenBin(le, static_cast<uint32_t>(little.size()), &status_le);
  DbinTable* b = DbinTable::OpenBin(be, static_cast<uint32_t>(big.size()), &status_be);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(status_le, kDbinOpened);
  EXPECT_EQ(status_be, kDbinConverted);

  // Every byte agrees but the byte-order mark and the state bits.
  const size_t footer = FooterOf(little);
  EXPECT_EQ(le[footer + kDbinFooterState], 2) << "opened";
  // Conversion adds 1 to the 2 that stands for an opened image.
  EXPECT_EQ(be[footer + kDbinFooterState], 3) << "opened and converted";
  for (size_t i = 0; i < little.size(); ++i) {
    if (i == footer + kDbinFooterByteOrder || i == footer + kDbinFooterState) continue;
    ASSERT_EQ(le[i], be[i]) << "byte " << i;
  }
  EXPECT_EQ(b->row_count, 2u);
  uint64_t wide;
  // The field lies 20 bytes into the row, which is no multiple of 8, so it is copied out rather
  // than read through a cast pointer.
  std::memcpy(&wide, b->Row(0) + 20, 8);
  EXPECT_EQ(wide, 0x1122334455667788u);
  EXPECT_STREQ(b->strings + 0, "first");
  EXPECT_EQ(b->Find(0), nullptr) << "column 1 holds bytes, not texts";
  EXPECT_EQ(b->Row(2), nullptr);

  int32_t status = -1;
  // OpenBin accepted this same image above, so the refusal comes from the type that Open asks for
  // and not from damage.
  EXPECT_EQ(DbinTable::Open(le, static_cast<uint32_t>(little.size()), &status), nullptr);
  EXPECT_EQ(status, kDbinWrongType) << "a BIN image is no STR table";
  EXPECT_EQ(DbinTable::Open(nullptr, 0, &status), nullptr);
  EXPECT_EQ(status, kDbinNoImage);
  // Free gives up the table but not the image, which stays with the test and is released after it.
  a->Free();
  b->Free();
  MemFree(le);
  MemFree(be);
}

// Type 4 and 5 fields take the footer's wide width: 8 bytes here, turned
// little-endian over all 8 in place. Rows of 24 bytes start at 16: the
// text of row r at 16 + 24 r + 4, the wide number at 16 + 24 r + 12.
TEST_F(TextDbTest, WideFieldsOfEightBytesAreConvertedWhole) {
  // The columns are not in type order, and the text field is 8 bytes wide as well, so the 16-bit
  // number lands at 20 and the single byte at 22.
  DbinWriter w("STR", 24, {{3, 0, 4}, {5, 4, 8}, {4, 12, 8}, {2, 20, 2}, {1, 22, 1}});
  w.wide_width = 8;
  w.AddRow({7, "eight", uint64_t{0x0102030405060708}, 0x1122, 0x33});
  w.AddRow({8, "second", uint64_t{0xA0B0C0D0E0F00011}, 0x4455, 0x66});
  const std::vector<uint8_t> big = w.Build(true);
  ASSERT_EQ(big[28], 0x01) << "the writer puts the wide number where it belongs, big-endian";
  uint8_t* image = ArenaCopy(big);
  int32_t status = -1;
  DbinTable* t = DbinTable::Open(image, static_cast<uint32_t>(big.size()), &status);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(status, kDbinConverted);
  // A text field holds an offset into the string area: 0 for the first text and 6 for the second,
  // after five letters and a terminator. It still fills 8 bytes once converted, and the last byte
  // of the row is padding.
  const std::vector<uint8_t> want_row0 = {7,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
                                          0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x22, 0x11, 0x33, 0};
  const std::vector<uint8_t> want_row1 = {8,    0,    0,    0,    6,    0,    0,    0,    0,    0,    0,    0,
                                          0x11, 0x00, 0xF0, 0xE0, 0xD0, 0xC0, 0xB0, 0xA0, 0x55, 0x44, 0x66, 0};
  EXPECT_EQ(std::vector<uint8_t>(image + 16, image + 40), want_row0);
  EXPECT_EQ(std::vector<uint8_t>(image + 40, image + 64), want_row1);
  EXPECT_STREQ(t->Find(0), "eight");
  EXPECT_STREQ(t->Find(1), "second");
  t->Free();
  MemFree(image);
}

TEST_F(TextDbTest, SystemTextsAreTheSameInEitherByteOrder) {
  const std::string decide = Sjis("決定");
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    WriteDbin("strSystem", MakeTextDbin({"OK", decide.c_str(), nullptr, ""}, big));
    LoadSystemText(lang_);
    EXPECT_STREQ(GetText(0), "OK");
    EXPECT_EQ(std::string(GetText(1)), decide);
    EXPECT_STREQ(GetText(2), "???") << "a row without text";
    EXPECT_STREQ(GetText(3), "") << "an empty text is a text";
    EXPECT_STREQ(GetText(4), "???") << "beyond the table";
    EXPECT_STREQ(GetText(-1), "???");
    // Without this the second pass could be answered from the table of the first.
    FreeTextDbs();
  }
}

TEST_F(TextDbTest, MissingDatabaseOrTableGivesQuestionMarks) {
  EXPECT_STREQ(GetText(0), "???") << "before the database is loaded";
  // No file has been written yet, but the database object is made all the same; only its system
  // table is null.
  LoadSystemText(lang_);
  ASSERT_NE(GetTextDb(), nullptr);
  EXPECT_EQ(GetTextDb()->system, nullptr);
  EXPECT_STREQ(GetText(0), "???");

  // The columns are those of a text table, a number and a text, so the type BIN is what keeps it
  // from serving as one.
  DbinWriter bin("BIN", 8, {{3, 0, 4}, {5, 4, 4}});
  bin.AddRow({0, "not a system table"});
  WriteDbin("strSystem", bin.Build(false));
  LoadSystemText(lang_);
  EXPECT_STREQ(GetText(0), "???") << "the system table must be an STR table";

  WriteDbin("strSystem", MakeTextDbin({"kept"}, false));
  LoadSystemText(lang_);
  FreeTextDbs();
  EXPECT_EQ(GetTextDb(), nullptr);
  EXPECT_STREQ(GetText(0), "???") << "after the database is freed";
}

TEST_F(TextDbTest, ListTablesKeepRowsOfTheirSizeAndMapIdsToTheFirstRow) {
  DbinWriter pc("BIN", 8, {{3, 0, 4}, {3, 4, 4}});
  pc.AddRow({10, 1});
  pc.AddRow({20, 2});
  WriteDbin("pc", pc.Build(true));
  WriteDbin("monslib", pc.Build(false));  // 8-byte rows where 12 are listed
  // Key 5 comes twice, with 1 and later 3 as its second word, to show which of the two rows the
  // map returns.
  DbinWriter mapdata("BIN", 8, {{3, 0, 4}, {3, 4, 4}});
  mapdata.AddRow({5, 1});
  mapdata.AddRow({7, 2});
  mapdata.AddRow({5, 3});
  WriteDbin("mapdata", mapdata.Build(true));
  // Only two fields of the 44-byte row are described, the key at 0 and a word at 40.
  DbinWriter script("BIN", 44, {{3, 0, 4}, {3, 40, 4}});
  script.AddRow({900, 1});
  script.AddRow({901, 2});
  WriteDbin("script", script.Build(false));
  LoadSystemText(lang_);

  const TextDb& db = *GetTextDb();
  const TextDbTable& t_pc = db.tables[0];
  ASSERT_EQ(t_pc.row_count, 2u);
  // The list points at the table's own rows and not at copies, so it is good only as long as the
  // table.
  EXPECT_EQ(t_pc.rows[1], t_pc.table->Row(1));
  uint32_t word;
  std::memcpy(&word, t_pc.rows[1], 4);
  EXPECT_EQ(word, 20u) << "converted from big-endian";

  const TextDbTable& t_mons = db.tables[3];
  EXPECT_NE(t_mons.table, nullptr) << "the table is kept";
  EXPECT_EQ(t_mons.row_count, 0u) << "but contributes no rows";
  EXPECT_EQ(t_mons.map.slots, nullptr);

  // A missing row reads as 0, which no expectation below uses, so a failed lookup fails its check
  // instead of reading through null.
  auto second_word = [](const uint8_t* row, uint32_t at) {
    uint32_t v = 0;
    if (row != nullptr) std::memcpy(&v, row + at, 4);
    return v;
  };
  const DbinIdMap& map = db.tables[kTextDbMapData].map;
  EXPECT_EQ(map.capacity, 3u) << "the smallest prime not below the row count";
  EXPECT_EQ(second_word(map.Find(5), 4), 1u) << "the first row of a key is kept";
  EXPECT_EQ(second_word(map.Find(7), 4), 2u);
  EXPECT_EQ(map.Find(6), nullptr);
  const DbinIdMap& full = db.tables[kTextDbScript].map;
  // Two rows give two slots, both taken, so the search for 902 meets no empty slot and needs
  // another reason to stop.
  EXPECT_EQ(full.capacity, 2u);
  EXPECT_EQ(second_word(full.Find(901), 40), 2u);
  EXPECT_EQ(full.Find(902), nullptr) << "a miss in a full map ends";
  EXPECT_EQ(db.tables[1].table, nullptr) << "a missing file leaves its table empty";
}

// apply is told the byte order because it patches numbers in the order the image is stored in.
// texts counts only when opens is true.
struct Damage {
  const char* name;
  std::function<void(std::vector<uint8_t>&, bool big)> apply;
  bool opens;                   // the image is kept, with its bad texts dropped
  std::vector<const char*> texts;  // rows 0 to 2 when it opens; null: none
};

// Footer fields that lie before the first-row field are written as 2 bytes, the rest as 4.
void SetFooter(std::vector<uint8_t>& image, uint32_t field, uint64_t value, bool big) {
  PutNumber(image, FooterOf(image) + field, value, field < kDbinFooterFirstRow ? 2 : 4, big);
}
// The table's place is read from the footer on each call. Within an entry the cases below patch
// the type at its first byte and the row offset 4 bytes in.
size_t ColumnEntry(const std::vector<uint8_t>& image, uint32_t column, bool big) {
  return Get32(image, FooterOf(image) + kDbinFooterColumnTable, big) + column * kDbinColumnBytes;
}
// Rows here take 8 bytes, the number first and the text offset 4 bytes in.
size_t TextField(const std::vector<uint8_t>& image, uint32_t row, bool big) {
  return Get32(image, FooterOf(image) + kDbinFooterFirstRow, big) + 8 * row + 4;
}

TEST_F(TextDbTest, DamagedImagesOpenAsMissingOrLoseTheirBadTexts) {
  // The wrapping cases use numbers whose 32-bit result looks harmless: 0x20000000 rows of 8 bytes
  // come to 0, and a 4-byte field at 0xFFFFFFFE ends at 2. The plain ones are simply too large: 40
  // rows need 320 bytes, and a field at 6 would end at 10 in a row of 8.
  const std::vector<Damage> cases = {
      {"shorter than a footer", [](auto& im, bool) { im.erase(im.begin(), im.end() - 63); }, false, {}},
      {"rows past the footer", [](auto& im, bool big) { SetFooter(im, kDbinFooterRowCount, 40, big); }, false, {}},
      {"row bytes wrap 32 bits",
       [](auto& im, bool big) { SetFooter(im, kDbinFooterRowCount, 0x20000000, big); }, false, {}},
      {"first row past the footer",
       [](auto& im, bool big) { SetFooter(im, kDbinFooterFirstRow, im.size(), big); }, false, {}},
      {"column table past the footer",
       [](auto& im, bool big) { SetFooter(im, kDbinFooterColumnTable, FooterOf(im) - 8, big); }, false, {}},
      {"column bytes wrap 32 bits",
       [](auto& im, bool big) { SetFooter(im, kDbinFooterColumnCount, 0x10000002, big); }, false, {}},
      {"field past the row end",
       [](auto& im, bool big) { PutNumber(im, ColumnEntry(im, 1, big) + 4, 6, 4, big); }, false, {}},
      {"field offset wraps 32 bits",
       [](auto& im, bool big) { PutNumber(im, ColumnEntry(im, 1, big) + 4, 0xFFFFFFFE, 4, big); }, false, {}},
      {"type-0 field wider than the row",
       [](auto& im, bool big) {
         // Turns the number column into type 0, whose width comes from the footer, so the 0xFFFF
         // set next makes it far wider than the row.
         im[ColumnEntry(im, 0, big)] = 0;
         SetFooter(im, kDbinFooterType0Width, 0xFFFF, big);
       },
       false, {}},
      {"string area past the footer",
       [](auto& im, bool big) { SetFooter(im, kDbinFooterStringArea, FooterOf(im) + 1, big); }, false, {}},
      {"text offset outside the string area",
       [](auto& im, bool big) { PutNumber(im, TextField(im, 1, big), 0x7FFFFFFF, 4, big); }, true,
       {"alpha", nullptr, "gamma"}},
      {"text offset at the footer",
       [](auto& im, bool big) {
         const uint32_t area = Get32(im, FooterOf(im) + kDbinFooterStringArea, big);
         // Text offsets count from the string area, so footer minus area is the first one outside
         // it.
         PutNumber(im, TextField(im, 0, big), FooterOf(im) - area, 4, big);
       },
       true, {nullptr, "beta", "gamma"}},
      {"last text unterminated", [](auto& im, bool) { im[FooterOf(im) - 1] = 'x'; }, true, {"alpha", "beta", nullptr}},
      // Opening writes the rows in place: converted, a bad text made none.
      {"rows over the column table",
       [](auto& im, bool big) { SetFooter(im, kDbinFooterFirstRow, ColumnEntry(im, 0, big) + 4, big); }, false, {}},
      {"rows over the string area",
       [](auto& im, bool big) {
         // Two rows take 16 bytes and the three texts with their terminators 17, so the rows end
         // before the footer and the overlap alone is wrong.
         SetFooter(im, kDbinFooterFirstRow, Get32(im, FooterOf(im) + kDbinFooterStringArea, big), big);
         SetFooter(im, kDbinFooterRowCount, 2, big);
       },
       false, {}},
  };
  for (bool big : {false, true}) {
    for (const Damage& d : cases) {
      SCOPED_TRACE(std::string(d.name) + (big ? ", big-endian" : ", little-endian"));
      // Each case starts from a new image, and opening touches only the copy, so bytes can serve
      // as the reference when a refused image is compared.
      std::vector<uint8_t> bytes = MakeTextDbin({"alpha", "beta", "gamma"}, big);
      d.apply(bytes, big);
      uint8_t* image = ArenaCopy(bytes);
      int32_t status = -1;
      DbinTable* table = DbinTable::Open(image, static_cast<uint32_t>(bytes.size()), &status);
      if (d.opens) {
        ASSERT_NE(table, nullptr);
        for (uint32_t n = 0; n < 3; ++n) {
          const char* text = table->Find(n);
          if (d.texts[n] == nullptr) {
            EXPECT_EQ(text, nullptr) << "row " << n;
          } else {
            EXPECT_STREQ(text, d.texts[n]) << "row " << n;
          }
        }
        table->Free();
      } else {
        EXPECT_EQ(table, nullptr);
        EXPECT_EQ(status, kDbinDamaged);
        EXPECT_EQ(std::memcmp(image, bytes.data(), bytes.size()), 0) << "a refused image is left as it was";
      }
      MemFree(image);
    }
  }

  // Text fields that partly overlap: making one none spoils the other, which
  // was checked before; Find still gives no text outside the string area.
  DbinWriter overlapping("STR", 12, {{3, 0, 4}, {5, 4, 4}, {5, 6, 4}});
  overlapping.AddRow({0, "alpha", "beta"});
  std::vector<uint8_t> bytes = overlapping.Build(false);
  PutNumber(bytes, TextField(bytes, 0, false), 0, 4, false);  // column 1: "alpha"
  // This sets bytes 8 and 9, the high half of column 2. Its low half is the high half of column 1,
  // just written as 0, so the offset reads 0x7FFF0000.
  PutNumber(bytes, TextField(bytes, 0, false) + 4, 0x7FFF, 2, false);  // column 2: far outside
  uint8_t* image = ArenaCopy(bytes);
  int32_t status = -1;
  DbinTable* table = DbinTable::Open(image, static_cast<uint32_t>(bytes.size()), &status);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->Find(0), nullptr);
  table->Free();
  MemFree(image);

  // Through the loader a refused file is a missing one.
  bytes = MakeTextDbin({"alpha"}, true);
  // The row count is again the one whose bytes wrap to 0; the refusal must reach GetText as a
  // missing table, not as an empty image in use.
  SetFooter(bytes, kDbinFooterRowCount, 0x20000000, true);
  WriteDbin("strSystem", bytes);
  LoadSystemText(lang_);
  EXPECT_EQ(GetTextDb()->system, nullptr);
  EXPECT_STREQ(GetText(0), "???");
}

}  // namespace
