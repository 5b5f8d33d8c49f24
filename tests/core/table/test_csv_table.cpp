/*
 * Checks the table that holds a grid of texts, filled either by parsing comma-separated text or
 * from the compiled binary form. Both ways must end in the same structure, so most tests load a
 * small file and read the grid back by column and row. The remaining tests damage compiled files,
 * compare the two forms with each other, and read cells as numbers with and without an evaluator
 * for names.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "core/table/csv_table.h"
#include "core/table/table_symbols.h"
#include "tests/support/table_fixture.h"
#include "tests/support/table_writer.h"

namespace {

class CsvTableTest : public TableTest {
protected:
  void ReleaseTables() override { table_.Release(); }

  // The whole grid, read back through GetSize and GetCell.
  TableRows Grid() const {
    // Starting from -1 keeps a GetSize that writes nothing from passing for an empty table.
    int32_t columns = -1;
    int32_t rows = -1;
    table_.GetSize(&columns, &rows);
    TableRows grid(static_cast<size_t>(rows));
    for (int32_t r = 0; r < rows; ++r) {
      for (int32_t c = 0; c < columns; ++c) {
        const char* cell = table_.GetCell(c, r);
        // A null cell gets a visible mark, so it cannot be mistaken for an empty text.
        grid[static_cast<size_t>(r)].push_back(cell != nullptr ? cell : "<null>");
      }
    }
    return grid;
  }

  CsvTable table_;
};

TEST_F(CsvTableTest, CommaSeparatedGrammar) {
  const std::string sword = Sjis("剣");
  const std::string comma_trail = "\x83\x2C";  // a lead byte whose trail byte is the code of ","
  // A comma closes a cell and does not open another, so "a,," has two cells, not three. The widest
  // row sets the number of columns, and shorter rows are filled with empty cells.
  struct Case {
    const char* name;
    std::string text;
    TableRows rows;  // padded to the widest row
  } const cases[] = {
      {"CR LF rows, short row padded", "a,b,c\r\nd", {{"a", "b", "c"}, {"d", "", ""}}},
      {"LF and lone CR end rows too", "a\nb\rc", {{"a"}, {"b"}, {"c"}}},
      {"blank lines are skipped", "a\r\n\r\n\n\rb\r\n", {{"a"}, {"b"}}},
      {"leading comma, trailing comma", ",a,\r\nb", {{"", "a"}, {"b", ""}}},
      {"empty cells between commas", "a,,b", {{"a", "", "b"}}},
      {"trailing commas at the end of the text", "a,,", {{"a", ""}}},
      {"quoted commas and line breaks", "\"x,y\r\nz\",w\n", {{"x,y\r\nz", "w"}}},
      {"bytes after a closing quote are ignored", "\"q\"junk,c", {{"q", "c"}}},
      {"a doubled quote ends the cell", "\"a\"\"b\",c", {{"a", "c"}}},
      {"an empty quoted cell", "\"\"", {{""}}},
      {"a quote left open ends with the text", "\"open,x", {{"open,x"}}},
      {"texts are not trimmed", " a , b ", {{" a ", " b "}}},
      {"comment rows are plain rows", "//note,x\r\n/x", {{"//note", "x"}, {"/x", ""}}},
      {"Shift-JIS text", sword + "," + sword + sword, {{sword, sword + sword}}},
      {"a trail byte of \",\" does not split", comma_trail + "," + comma_trail, {{comma_trail, comma_trail}}},
      {"a trail byte of \",\" in a quoted cell", "\"" + comma_trail + "\"", {{comma_trail}}},
      {"a lead byte at the end of the text", "ab\x83", {{"ab\x83"}}},
      {"a lead byte at the end of a quoted cell", "\"ab\x83", {{"ab\x83"}}},
      {"an empty file", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteLang("t.csv", c.text);
    ASSERT_EQ(table_.Load(path.c_str(), kCsvFront), 1);
    EXPECT_EQ(Grid(), c.rows);
    // The size counts a closing NUL, which is there even for the empty file, so this index is
    // valid in each case.
    EXPECT_EQ(table_.text[table_.text_size - 1], '\0');
  }
}

TEST_F(CsvTableTest, CompiledCellsByColumnAndRowInEveryType) {
  const std::string sword = Sjis("剣");
  const std::string path = WriteLang("text/item.tbb", MakeTbb({
                                                          {"Name", "Cost", "Colour", "Rate"},
                                                          {sword, "120", "0x1F", "1.5"},
                                                          {"x", " -7z", "1fz", "-.25e1"},
                                                          {"short", "", "0X1f"},
                                                      })
                                                          .Bytes());
  // The last row has three cells of four; the column count comes from the widest row.
  ASSERT_EQ(table_.LoadBinary(path.c_str(), kCsvBack), 1);
  int32_t columns = 0;
  int32_t rows = 0;
  table_.GetSize(&columns, &rows);
  EXPECT_EQ(columns, 4);
  EXPECT_EQ(rows, 4);
  EXPECT_EQ(std::string(table_.GetCell(0, 1)), sword);
  EXPECT_EQ(table_.GetInt(1, 1), 120);
  EXPECT_EQ(table_.GetInt(1, 2), -7) << "blanks, a sign, digits up to the first other character";
  EXPECT_EQ(table_.GetInt(0, 1), 0);
  EXPECT_EQ(table_.GetHex(2, 1), 31u);
  EXPECT_EQ(table_.GetHex(2, 2), 31u) << "digits without the prefix, up to a letter beyond F";
  EXPECT_EQ(table_.GetHex(2, 3), 31u) << "a capital prefix";
  EXPECT_EQ(table_.GetHex(0, 2), 0u);
  EXPECT_FLOAT_EQ(table_.GetFloat(3, 1), 1.5f);
  // The cell "-.25e1" needs no digit before the point, and its exponent counts: -0.25 * 10 = -2.5.
  EXPECT_FLOAT_EQ(table_.GetFloat(3, 2), -2.5f);
  EXPECT_EQ(table_.EvalInt(-1, 2, 1), 31) << "without a header a cell is read as a number";
  EXPECT_FLOAT_EQ(table_.EvalFloat(-1, 3, 1), 1.5f);
  EXPECT_STREQ(table_.GetCell(3, 3), "") << "the rest of a short row";
  // A missing cell points at the NUL that ends the text, so it needs no bytes of its own.
  EXPECT_EQ(table_.GetCell(3, 3), table_.text + table_.text_size - 1);

  char name[4];
  EXPECT_EQ(table_.GetString(name, 0, 0), 1);
  EXPECT_STREQ(name, "Nam") << "cut to the buffer";
  // One step outside the grid on each of its four sides. GetString must also empty the buffer,
  // which still holds "Nam" on the first round.
  for (auto [c, r] : {std::pair{4, 0}, {0, 4}, {-1, 0}, {0, -1}}) {
    SCOPED_TRACE(std::to_string(c) + "," + std::to_string(r));
    EXPECT_EQ(table_.GetCell(c, r), nullptr);
    EXPECT_EQ(table_.GetString(name, c, r), 0);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(table_.GetInt(c, r), 0);
    EXPECT_EQ(table_.GetHex(c, r), 0u);
    EXPECT_EQ(table_.GetFloat(c, r), 0.0f);
    EXPECT_EQ(table_.EvalInt(-1, c, r), 0);
  }

  table_.Release();
  table_.GetSize(&columns, &rows);
  EXPECT_EQ(columns, 0);
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(table_.GetCell(0, 0), nullptr);
}

TEST_F(CsvTableTest, CsvAndItsCompiledFormAgree) {
  const TableRows rows = {{"No", "Item1", "Num1"}, {"1", Sjis("薬草"), "2"}, {"//", "x"}, {"3"}};
  const std::string csv = WriteLang("mix.csv", MakeCsv(rows));
  const std::string tbb = WriteLang("mix.tbb", MakeTbb(rows).Bytes());
  // Not the fixture's table, so it is released by hand below, once the last comparison with it is
  // done.
  CsvTable compiled;
  ASSERT_EQ(compiled.LoadBinary(tbb.c_str(), kCsvBack), 1);
  ASSERT_EQ(table_.Load(csv.c_str(), kCsvFront), 1);
  EXPECT_EQ(Grid(), (TableRows{{"No", "Item1", "Num1"}, {"1", Sjis("薬草"), "2"}, {"//", "x", ""}, {"3", "", ""}}));
  EXPECT_EQ(table_.Differs(compiled), 0);
  EXPECT_LT(reinterpret_cast<uintptr_t>(table_.text), reinterpret_cast<uintptr_t>(compiled.text))
      << "mode 0 takes the front of the arena, mode 1 the back";

  // Same size and byte sum, other order: only the checksum tells them apart.
  WriteLang("mix.csv", "No,Item1,Num1\r\n1," + Sjis("薬草") + ",2\r\nx,//\r\n3\r\n");
  ASSERT_EQ(table_.Load(csv.c_str(), kCsvFront), 1);
  // Swapping "//" and "x" keeps the length and the bytes and changes just their order, which a
  // plain sum would not notice.
  EXPECT_EQ(table_.Differs(compiled), 1);
  WriteLang("mix.csv", "No,Item1,Num1\r\n1," + Sjis("薬草") + ",22\r\n//,x\r\n3\r\n");
  ASSERT_EQ(table_.Load(csv.c_str(), kCsvFront), 1);
  EXPECT_EQ(table_.Differs(compiled), 1) << "sizes differ";
  CsvTable empty;
  EXPECT_EQ(empty.Differs(CsvTable{}), 0);
  compiled.Release();

  // The writer's quoting keeps empty cells, commas and line breaks.
  const TableRows awkward = {{"", "a,b", ""}, {"x\r\ny", "", "z"}};
  WriteLang("mix.csv", MakeCsv(awkward));
  ASSERT_EQ(table_.Load(csv.c_str(), kCsvFront), 1);
  EXPECT_EQ(Grid(), awkward);
}

TEST_F(CsvTableTest, LoadTbbReadsTheCompiledFormInTheLanguageFolder) {
  WriteLang("text/item.tbb", MakeTbb({{"compiled"}}).Bytes());
  WriteLang("text/item.csv", "source,differs\r\n");
  ASSERT_EQ(LoadTbb(lang_, &table_, "text/item.csv"), 1);
  EXPECT_EQ(Grid(), TableRows{{"compiled"}}) << "the source beside it changes nothing";

  WriteLang("text/plain.tbb", MakeTbb({{"no extension"}}).Bytes());
  // A name without an extension gets ".tbb" added, while ".csv" is replaced by it.
  ASSERT_EQ(LoadTbb(lang_, &table_, "text/plain"), 1);
  EXPECT_EQ(Grid(), TableRows{{"no extension"}});

  WriteLang("text/only.csv", "a,b\r\n");
  EXPECT_EQ(LoadTbb(lang_, &table_, "text/only.csv"), 0) << "the source alone is not read";
  // The failed load also drops the table loaded before it.
  EXPECT_EQ(table_.GetCell(0, 0), nullptr);
  EXPECT_EQ(table_.Load((dir_ / "missing.csv").c_str(), kCsvFront), 0);
  EXPECT_EQ(table_.LoadBinary((dir_ / "missing.tbb").c_str(), kCsvFront), 0);
}

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) { PutNumber(bytes, at, value, 4, false); }

TEST_F(CsvTableTest, DamagedCompiledTablesLoadAsMissingOrLoseTheBadCell) {
  const TbbImage good = MakeTbb({{"a", "bb"}, {"ccc", "d"}});
  // The file is a header, the text and then one 4-byte offset per cell. In the header the column
  // count is at 0, the row count at 4 and the text size at 8. Adding 4 to this position reaches
  // the second cell, "bb".
  const size_t offsets_at = kTbbHeaderBytes + good.text.size();
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> apply;
    // False means the whole table is refused. True means it loads with just the bad cell emptied,
    // which is possible because an offset affects no other cell.
    bool loads;
  } const cases[] = {
      {"header cut short", [](auto& b) { b.resize(8); }, false},
      {"offsets cut short", [](auto& b) { b.pop_back(); }, false},
      {"text size past the file", [](auto& b) { Put32(b, 8, static_cast<uint32_t>(b.size())); }, false},
      {"text size 0", [](auto& b) { Put32(b, 8, 0); }, false},
      {"text without its final 0", [&](auto& b) { b[offsets_at - 1] = 'x'; }, false},
      {"cell count past the file", [](auto& b) { Put32(b, 4, 0x10000); }, false},
      {"offset bytes wrap 32 bits",
       [](auto& b) {
         // 0x20000000 columns * 2 rows * 4 bytes is 0x100000000, which is 0 in 32 bits. A size
         // check done in 32 bits would take the offsets for empty and accept the file.
         Put32(b, 0, 0x20000000);
         Put32(b, 4, 2);
       },
       false},
      {"columns beyond 31 bits", [](auto& b) { Put32(b, 0, 0x80000000u); Put32(b, 4, 0); }, false},
      {"a cell offset outside the text", [&](auto& b) { Put32(b, offsets_at + 4, 0xFFFFFFF0u); }, true},
      {"a cell offset at the text's end", [&](auto& b) { Put32(b, offsets_at + 4, static_cast<uint32_t>(good.text.size())); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages a fresh copy, so the damage does not add up.
    std::vector<uint8_t> bytes = good.Bytes();
    c.apply(bytes);
    const std::string path = WriteLang("bad.tbb", bytes);
    ASSERT_EQ(table_.LoadBinary(path.c_str(), kCsvFront), c.loads ? 1 : 0);
    if (c.loads) {
      // Both loading cases hit the same offset, so they share one expected grid. The text's end is
      // refused as an offset too, since it lies one past the final NUL.
      EXPECT_EQ(Grid(), (TableRows{{"a", ""}, {"ccc", "d"}})) << "the bad cell is empty";
    } else {
      EXPECT_EQ(table_.text, nullptr);
      EXPECT_EQ(table_.GetCell(0, 0), nullptr);
    }
  }
}

// A compiled table without columns claiming 2^31 - 1 rows: the rows take no
// bytes of the file, so nothing bounds their count. They hold no cell, and
// the table loads without them, so that a walk over its rows ends at once.
TEST_F(CsvTableTest, ACompiledTableWithoutColumnsHasNoRows) {
  // The text is a single NUL because a text size of 0 would be refused for its own sake, before
  // the row count mattered.
  const TbbImage empty{.columns = 0, .rows = 2147483647, .text = std::string(1, '\0'), .offsets = {}};
  const std::string path = WriteLang("wide.tbb", empty.Bytes());
  ASSERT_EQ(table_.LoadBinary(path.c_str(), kCsvFront), 1);
  int32_t columns = -1;
  int32_t rows = -1;
  table_.GetSize(&columns, &rows);
  EXPECT_EQ(columns, 0);
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(table_.GetCell(0, 0), nullptr);
}

// A plain test without the fixture: it sets no evaluator, and it shows that -1 may be passed on to
// the release and the evaluation without a check. An unknown name such as "ITEM_SWORD" then reads
// as 0.
TEST(TableSymbols, WithoutAnEvaluatorNoHeaderLoadsAndTextsAreNumbers) {
  EXPECT_EQ(LoadTableHeader("script/inccc.scp"), -1);
  ReleaseTableHeader(-1);
  EXPECT_EQ(EvalTableInt(-1, "0x20"), 32);
  EXPECT_EQ(EvalTableInt(-1, "ITEM_SWORD"), 0);
  EXPECT_FLOAT_EQ(EvalTableFloat(-1, "-0.5"), -0.5f);
}

}  // namespace
