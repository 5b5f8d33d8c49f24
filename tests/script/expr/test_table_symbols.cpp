/*
 * Checks that table cells holding symbols, such as a defined name, turn into numbers through a
 * script header. The tests write headers and binary tables into the temporary folder, load a
 * header into the shared text store and evaluate cells with the id it returns. Loading also takes
 * a reference on the NORMAL punctuation set, so reference counts are compared before and after.
 * The store has to be installed before a header is loaded.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/table/csv_table.h"
#include "core/table/item_table.h"
#include "core/table/table_symbols.h"
#include "script/expr/table_symbols.h"
#include "tests/script/expr/script_fixture.h"
#include "tests/support/table_writer.h"
#include "tests/support/test_lang_path.h"

namespace {

class TableSymbolsTest : public ScriptFolderTest {
protected:
  void SetUp() override {
    ScriptFolderTest::SetUp();
    InstallTableSymbols(store.get());
  }
  void TearDown() override {
    table.Release();
    // The store is unhooked before the base class tears down, so no pointer to it stays installed.
    InstallTableSymbols(nullptr);
    ScriptFolderTest::TearDown();
  }

  CsvTable table;
};

TEST_F(TableSymbolsTest, CellsAreEvaluatedThroughTheDefinitionHeader) {
  Write("defs.h", "#define ITEM_SWORD 12\r\n#define RATE 2.5\r\nenum { KIND_A = 4, KIND_B }\r\n");
  const std::string header = Write("inccc.scp", "#include \"defs.h\"\r\n");
  dir_.Write("item.tbb", MakeTbb({{"ITEM_SWORD", "RATE", "KIND_B", "0x10", "-3", "UNKNOWN"}}).Bytes());
  const std::string path = dir_ / "item.tbb";
  ASSERT_EQ(table.LoadBinary(path.c_str(), 1), 1);

  const int32_t normal = store->sets.Find("NORMAL");
  // The set exists before the header is loaded, so later checks compare with this count, not with
  // a fixed number.
  const int32_t refs = store->sets.sets[normal].refCount;
  const int32_t id = LoadTableHeader(header.c_str());
  ASSERT_GE(id, 0);
  EXPECT_EQ(store->sets.sets[normal].refCount, refs + 1) << "the header holds the NORMAL set";
  EXPECT_EQ(store->FindSlot(id)->set, normal);

  // RATE is 2.5 and is cut to 2, KIND_B follows KIND_A = 4 and so is 5, 0x10 is read as
  // hexadecimal, and the undefined name gives 0.
  const int32_t ints[] = {12, 2, 5, 16, -3, 0};
  for (int32_t c = 0; c < 6; ++c) EXPECT_EQ(table.EvalInt(id, c, 0), ints[c]) << table.GetCell(c, 0);
  EXPECT_FLOAT_EQ(table.EvalFloat(id, 1, 0), 2.5f);
  EXPECT_FLOAT_EQ(table.EvalFloat(id, 0, 0), 12.0f);
  EXPECT_FLOAT_EQ(table.EvalFloat(id, 4, 0), -3.0f);
  EXPECT_EQ(table.EvalInt(id, 6, 0), 0) << "outside the table";

  ReleaseTableHeader(id);
  EXPECT_EQ(store->FindSlot(id), nullptr);
  EXPECT_EQ(store->sets.sets[normal].refCount, refs);
  EXPECT_EQ(table.EvalInt(id, 0, 0), 0) << "a released header defines nothing";
  EXPECT_EQ(LoadTableHeader((dir_ / "missing.scp").c_str()), -1);
  EXPECT_EQ(store->sets.sets[normal].refCount, refs) << "a header that failed to load keeps no set";

  // The same file already held with another set: the header shares the
  // text and gives back the set it took, not the text's.
  int32_t other = -1;
  ASSERT_EQ(store->OpenPuncSet("OTHER", &other), 1);
  const int32_t held = store->LoadScriptBase(header.c_str(), other);
  // The same id comes back, so the text now has two users and the release below removes just one
  // of them.
  ASSERT_EQ(LoadTableHeader(header.c_str()), held);
  ReleaseTableHeader(held);
  EXPECT_EQ(store->sets.sets[normal].refCount, refs);
  // The one reference left is that of OpenPuncSet; releasing the header must not take it away.
  EXPECT_EQ(store->sets.sets[other].refCount, 1);
  EXPECT_NE(store->FindSlot(held), nullptr) << "still held by its first user";
  store->ReleaseScriptBase(held, 0);
  store->ReleasePuncSet(other);
}

// The game tables read their symbols through the headers of the language
// folder: the item table gives its header back, the item points keep theirs.
TEST_F(TableSymbolsTest, GameTablesEvaluateCellsThroughTheirHeaders) {
  TestLangPath lang(dir_.Path());
  Write("defs.h", "#define ICON_SWORD 42\r\nenum { KIND_NONE, KIND_SWORD }\r\n#define PT_HERB 7\r\n");
  Write(lang.Relative("script/inccc.scp"), "#include \"defs.h\"\r\n");
  Write(lang.Relative("script/inccc3.scp"), "#include \"defs.h\"\r\n");
  // The first row holds the column titles, so the sword row becomes record 0.
  dir_.Write(lang.Relative("text/item.tbb"),
             MakeTbb({{"Name", "IconNo", "Kind", "Cost"}, {"sword", "ICON_SWORD", "KIND_SWORD", "KIND_SWORD"}}).Bytes());
  dir_.Write(lang.Relative("text/itempt.tbb"), MakeTbb({{"No", "Item"}, {"PT_HERB", "ICON_SWORD"}}).Bytes());

  // Adds up the references of the slots in use under this key. A slot without text counts as 0 and
  // its key is not read.
  const auto held = [&](const char* key) {
    int32_t refs = 0;
    for (const ScriptText& t : store->slots) refs += t.text != nullptr && std::string(t.key) == key ? t.refCount : 0;
    return refs;
  };
  ItemTable items;
  ASSERT_EQ(LoadItemTable(lang, &items), 1);
  EXPECT_EQ(items.records[0].iconNo, 42);
  // Enumerators count from 0, so KIND_NONE is 0 and KIND_SWORD is 1.
  EXPECT_EQ(items.records[0].kind, 1);
  EXPECT_EQ(items.records[0].cost, 0) << "a decimal column is not evaluated";
  EXPECT_EQ(held("inccc.scp"), 0);

  ItemPtTable points;
  ASSERT_EQ(LoadItemPtTable(lang, &points), 1);
  // The No column gives the index of the record: PT_HERB is 7, and its item ICON_SWORD is 42.
  EXPECT_EQ(points.records[7].firstItem, 42);
  EXPECT_EQ(held("inccc3.scp"), 1);
  items.Release();
  points.Release();
}

}  // namespace
