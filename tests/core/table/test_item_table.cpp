/*
 * Runs the item, inventory, item point, recipe and shop loaders over small files made on the spot
 * and checks the records that come out, field by field or byte by byte. Names used in number cells
 * are resolved through symbols_, so a test fills symbols_.ints before it calls a loader, and may
 * then check whether the loader kept its symbol header. Several tests load again into the same
 * table, from a larger, broken or absent file, to show what a second load leaves behind. The
 * record layout and the sort order are checked without any file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/table/item_table.h"
#include "core/table/table_columns.h"
#include "tests/core/table/game_table_test.h"
#include "tests/support/game_table_writer.h"
#include "tests/support/lz_writer.h"

namespace {

// One table of each sort lives in the fixture, so a second load within a test meets the contents
// of the first. A table added here needs its Release in ReleaseTables too.
class ItemTableTest : public GameTableTest {
protected:
  void ReleaseTables() override {
    items_.Release();
    inv_.Release();
    points_.Release();
    mix_.Release();
    shops_.Release();
  }

  ItemTable items_;
  InvGroup inv_;
  ItemPtTable points_;
  MixTable mix_;
  ShopTable shops_;
};

// Text fields are written as zero words, so comparing records through these 68 bytes leaves the
// text pointers out; they have to be checked apart.
std::vector<uint8_t> RecordBytes(const ItemRecord& r) {
  std::vector<uint8_t> out(68);
  WriteItemRecord(r, out.data());
  return out;
}

TEST_F(ItemTableTest, CatalogueRecordsFromNamedColumnsExtrasFreeMaterialsIndexed) {
  symbols_.ints = {{"ICON_SWORD", 42}, {"ATTR_FIRE", 2}, {"KIND_SWORD", 1}, {"ALWAYS_ON", 1}};
  // Cells follow the column order of ItemHeader: memo, script, name, cost, comment, effect
  // comment, strBase, defBase, icon, sort key, then six attribute pairs, kind, always and eight
  // levels. The two comment texts differ, so a swap would show.
  std::vector<std::string> sword = {"memo",   "sc_sword", Sjis("炎の剣"), "1200", Sjis("説明"), Sjis("効果"), "-5", "7",
                                    "ICON_SWORD", "3"};
  // Pair i holds kind 10 + i and value -20 - i, except that pair 0 names its kind by symbol: pair
  // 0 becomes 2 and -20, pair 5 becomes 15 and -25.
  for (int i = 0; i < 6; ++i) {
    sword.push_back(i == 0 ? "ATTR_FIRE" : std::to_string(10 + i));
    sword.push_back(std::to_string(-20 - i));
  }
  for (const char* c : {"KIND_SWORD", "ALWAYS_ON", "1", "2", "3", "4", "5", "6", "7", "8"}) sword.push_back(c);
  // A record's index is its row's place below the header, so sword, ore, potion and gem become
  // records 0 to 3.
  WriteTable("text/item.csv", {ItemHeader(), sword, ItemRow("ore", "137"), ItemRow("potion", "134"),
                               ItemRow("gem", "140")});

  ASSERT_EQ(LoadItemTable(lang_, &items_), 1);
  EXPECT_EQ(symbols_.loaded, std::vector<std::string>{Header("script/inccc.scp")});
  EXPECT_EQ(symbols_.Held(Header("script/inccc.scp")), 0) << "the item loader gives its header back";

  const ItemRecord& r = items_.records[0];
  EXPECT_EQ(r.id, 0);
  EXPECT_STREQ(r.name, Sjis("炎の剣").c_str());
  // The pointers are compared, not the characters: the cell is column 2 of row 1, the header being
  // row 0. The csv has to live as long as the records that point into it.
  EXPECT_EQ(r.name, items_.csv.GetCell(2, 1)) << "texts point into the kept table";
  EXPECT_STREQ(r.effectComment, Sjis("効果").c_str());
  EXPECT_STREQ(r.comment, Sjis("説明").c_str());
  EXPECT_STREQ(r.script, "sc_sword");
  EXPECT_EQ(r.cost, 1200);
  EXPECT_EQ(r.strBase, -5);
  EXPECT_EQ(r.defBase, 7);
  EXPECT_EQ(r.iconNo, 42);
  EXPECT_EQ(r.sortKey, 3);
  EXPECT_EQ(r.attrs[0].kind, 2);
  EXPECT_EQ(r.attrs[0].value, -20);
  EXPECT_EQ(r.attrs[5].kind, 15);
  EXPECT_EQ(r.attrs[5].value, -25);
  EXPECT_EQ(r.kind, 1);
  EXPECT_EQ(r.always, 1);
  for (int i = 0; i < kItemLevelCount; ++i) EXPECT_EQ(r.levels[i], i + 1);
  EXPECT_EQ(items_.records[3].id, 3);
  EXPECT_STREQ(items_.records[3].name, "gem");

  // Rows the table lacks still give catalogue records.
  const ItemRecord& none = items_.records[999];
  EXPECT_EQ(none.id, 999);
  EXPECT_EQ(none.name, nullptr);
  EXPECT_EQ(none.script, nullptr);
  // 999 is 0x03E7, stored low byte first; apart from its id, a record without a row is all zero.
  std::vector<uint8_t> id_999(68, 0);
  id_999[0] = 0xE7;
  id_999[1] = 0x03;
  EXPECT_EQ(RecordBytes(none), id_999);

  // Records from 1000 on are 0xFF in every byte but the four text words, at 4, 8, 12 and 64, so
  // their id reads -1.
  std::vector<uint8_t> free_record(68, 0xFF);
  for (size_t text : {4, 8, 12, 64}) std::fill_n(free_record.begin() + static_cast<long>(text), 4, 0);
  for (int32_t id = 1000; id < 2016; ++id) {
    ASSERT_EQ(RecordBytes(items_.records[id]), free_record) << id;
    ASSERT_EQ(items_.records[id].name, nullptr);
  }

  // Materials are numbered from 0 in record order, here the ore and the gem; the sword and the
  // potion get 0xFFFFFFFF instead of a number.
  EXPECT_EQ(items_.materialIndex[0], 0xFFFFFFFFu);
  EXPECT_EQ(items_.materialIndex[1], 0u) << "kind 137";
  EXPECT_EQ(items_.materialIndex[2], 0xFFFFFFFFu) << "kind 134";
  EXPECT_EQ(items_.materialIndex[3], 1u) << "kind 140";

  const int32_t first[] = {0, 2, 1, 3, 4, 5};  // kinds 1, 134, 137, 140, then kind 0
  for (int i = 0; i < 6; ++i) EXPECT_EQ(items_.list[i].id, first[i]);
  // The 1000 catalogue records count as used even without a row, and fill places 0 to 999.
  EXPECT_EQ(items_.list[999].id, 999);
  EXPECT_EQ(items_.list[1000].record->id, -1) << "free copies after every used record";
  // An entry's id is the index of its record, so it reads 2000 although the record itself holds
  // -1.
  EXPECT_EQ(items_.list[2000].id, 2000);
}

TEST_F(ItemTableTest, ColumnsAreFoundInOrderWrappingAroundAndFallBackToColumnZero) {
  CsvTable t;
  const std::string path = WriteLang("cols.tbb", MakeTbb({{"A", "B", "A", "C"}}).Bytes());
  ASSERT_EQ(t.LoadBinary(path.c_str(), kCsvFront), 1);
  ColumnSearch search(t);
  // Each search starts after the column found last: A gives 0, then 2, then wraps round to 0. Z is
  // nowhere and gives 0, the same answer as a hit in the first column, so a caller can't tell the
  // two apart.
  const std::pair<const char*, int32_t> finds[] = {{"A", 0}, {"A", 2}, {"A", 0}, {"Z", 0}, {"C", 3}, {"B", 1}};
  for (auto [name, column] : finds) EXPECT_EQ(search.Find(name), column) << name;
  t.Release();

  // An item table without most columns reads those fields from column 0.
  WriteTable("text/item.csv", {{"77", "Name", "Kind"}, {"12", "axe", "3"}});
  ASSERT_EQ(LoadItemTable(lang_, &items_), 1);
  const ItemRecord& r = items_.records[0];
  EXPECT_STREQ(r.name, "axe");
  EXPECT_EQ(r.kind, 3);
  // There is no cost column, so the 12 of the first cell stands in, for numbers and texts alike.
  EXPECT_EQ(r.cost, 12);
  EXPECT_EQ(r.sortKey, 12);
  EXPECT_EQ(r.levels[7], 12);
  EXPECT_STREQ(r.script, "12");
  EXPECT_STREQ(r.comment, "12");
}

// A failed load returns 0 but still leaves the records allocated, numbered below 1000 and marked
// free above, so code that indexes them works without a table.
TEST_F(ItemTableTest, MissingItemTableLeavesFreshRecords) {
  EXPECT_EQ(LoadItemTable(lang_, &items_), 0);
  ASSERT_NE(items_.records, nullptr);
  EXPECT_EQ(items_.records[5].id, 5);
  EXPECT_EQ(items_.records[5].name, nullptr);
  EXPECT_EQ(items_.records[1500].id, -1);
  EXPECT_EQ(items_.materialIndex[5], 0xFFFFFFFFu);
}

// Pins the 68-byte stored form: 28 bytes up to the sort key, six attribute pairs of 4 bytes, kind,
// always, eight levels, two reserved bytes and one last text word.
TEST(ItemRecordBytes, StoredLayoutRoundTrips) {
  ItemRecord r{};
  r.id = 0x01020304;
  r.name = r.effectComment = r.comment = r.script = "text";
  r.cost = -2;
  r.strBase = -3;
  r.defBase = 0x1234;
  r.iconNo = 0xBEEF;
  r.sortKey = 0x0102;
  // Kinds and values are signed 16-bit numbers, here from (1, -1) to (6, -6), so the sign has to
  // survive in the high byte.
  for (int i = 0; i < kItemAttrCount; ++i) r.attrs[i] = {static_cast<int16_t>(i + 1), static_cast<int16_t>(-i - 1)};
  r.kind = 56;
  r.always = 1;
  for (int i = 0; i < kItemLevelCount; ++i) r.levels[i] = static_cast<int8_t>(i - 4);
  r.reserved[0] = 0xAA;
  r.reserved[1] = 0xBB;

  // Numbers go low byte first: the id 0x01020304 as 4, 3, 2, 1, then three zero text words, then
  // the cost -2 as FE FF FF FF.
  std::vector<uint8_t> want = {4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF,
                               0xFD, 0xFF, 0x34, 0x12, 0xEF, 0xBE, 0x02, 0x01};
  for (int i = 0; i < kItemAttrCount; ++i) {
    const auto v = static_cast<uint16_t>(-i - 1);
    // The cast to 16 bits turns -1 into 0xFFFF and -6 into 0xFFFA, which is written as FA FF.
    want.insert(want.end(), {static_cast<uint8_t>(i + 1), 0, static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
  }
  want.insert(want.end(), {56, 1, 0xFC, 0xFD, 0xFE, 0xFF, 0, 1, 2, 3, 0xAA, 0xBB, 0, 0, 0, 0});
  ASSERT_EQ(want.size(), 68);
  EXPECT_EQ(RecordBytes(r), want) << "text words are written as 0";

  ItemRecord back{};
  // The name starts non-null so that the check below proves reading clears it; stored bytes can't
  // give a pointer back.
  back.name = "stale";
  ReadItemRecord(want.data(), &back);
  EXPECT_EQ(back.name, nullptr);
  EXPECT_EQ(back.script, nullptr);
  EXPECT_EQ(back.id, r.id);
  EXPECT_EQ(back.levels[0], -4);
  EXPECT_EQ(RecordBytes(back), want);

  ItemRecord free_record{};
  ClearExtraItemRecord(&free_record);
  EXPECT_EQ(free_record.id, -1);
  EXPECT_EQ(free_record.name, nullptr);
  ItemRecord again{};
  ReadItemRecord(RecordBytes(free_record).data(), &again);
  EXPECT_EQ(RecordBytes(again), RecordBytes(free_record));
}

// Fields not passed stay zero, and level fills only the first of the eight levels.
ItemRecord Rec(int32_t id, uint8_t kind, uint16_t sort = 0, int8_t level = 0) {
  ItemRecord r{};
  r.id = id;
  r.kind = kind;
  r.sortKey = sort;
  r.levels[0] = level;
  return r;
}

TEST(ItemSort, KindGroupsThenSortKeyIdAndLevels) {
  // want is the result for a against b: -1 puts a first. Several rows give the record that comes
  // first the higher id, as with 9 against 1 for kinds 33 and 32, so a comparison by id alone
  // would fail them.
  struct Case {
    const char* name;
    ItemRecord a, b;
    int want;
  } const cases[] = {
      {"kind 33 before kind 32", Rec(9, 33), Rec(1, 32), -1},
      {"armour kinds 32, 40 and 48 share a group", Rec(1, 48), Rec(2, 40), -1},
      {"weapons before armour", Rec(9, 7), Rec(1, 33), -1},
      {"kinds 67 to 76 before 56 to 65", Rec(1, 56), Rec(2, 76), 1},
      {"kind 66 between them", Rec(1, 66), Rec(2, 65), -1},
      {"consumables share a group", Rec(1, 134, 2), Rec(2, 124, 1), 1},
      {"kind 0 after every other kind", Rec(1, 0), Rec(2, 255), 1},
      {"lower sort key first", Rec(5, 3, 1), Rec(1, 3, 2), -1},
      {"lower id first", Rec(5, 3, 1), Rec(3, 3, 1), 1},
      {"more upgrade levels first", Rec(5, 3, 1, 2), Rec(5, 3, 1, 5), 1},
      {"equal", Rec(5, 3, 1, 2), Rec(5, 3, 1, 2), 0},
      {"a used record before a free one", Rec(900, 0), Rec(-1, 1), -1},
      {"free records tie", Rec(-1, 1), Rec(-1, 9), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemRecord a = c.a;
    ItemRecord b = c.b;
    EXPECT_EQ(CompareItemSortEntries({&a, a.id}, {&b, b.id}), c.want);
    // Swapping the entries must flip the sign, or the sort has no consistent order to work with; a
    // tie stays 0.
    EXPECT_EQ(CompareItemSortEntries({&b, b.id}, {&a, a.id}), -c.want);
  }
  ItemRecord a = Rec(1, 1);
  EXPECT_EQ(CompareItemSortEntries({nullptr, 0}, {&a, 1}), 1) << "an entry without a record is unused";

  std::vector<ItemRecord> records(2016);
  // Ids 0 to 999 are used and the rest free, all alike in kind and sort key. The three changes
  // below bring record 1500 to the front by kind, 2007 to the front of the last sixteen, and 10
  // ahead of its neighbours by sort key.
  for (int32_t i = 0; i < 2016; ++i) records[i] = Rec(i < 1000 ? i : -1, 3, 500);
  records[1500] = Rec(1500, 1);
  records[2007] = Rec(2007, 1);
  records[10] = Rec(10, 3, 1);
  std::vector<ItemSortEntry> list(2016);
  SortItemTable(list.data(), records.data());
  EXPECT_EQ(list[0].id, 1500) << "copies sort among the catalogue";
  EXPECT_EQ(list[1].id, 10);
  EXPECT_EQ(list[2].id, 0);
  // Below 2000 there are 1001 used records: 1500 and 10 come first, then 0 to 9, 11 and so on,
  // which puts 999 at place 1000.
  EXPECT_EQ(list[1000].id, 999);
  EXPECT_EQ(list[2000].id, 2007) << "ids 2000 to 2015 are sorted apart";
  EXPECT_EQ(list[2001].id, 2000);
  // Whatever the order, each entry still pairs an id with the record at that index.
  for (const ItemSortEntry& e : list) ASSERT_EQ(e.record, &records[static_cast<size_t>(e.id)]);
}

TEST_F(ItemTableTest, InventoryRowsListValuesUpToTheFirstEmptyCell) {
  symbols_.ints = {{"KIND_A", 135}, {"KIND_B", 136}};
  const std::string long_name(40, 'n');
  // Six rows give four records: the comment row and the row without a name are skipped. Broken
  // keeps only its 7, since the empty cell ends the list before the 8, and the 40-character name
  // is stored cut short.
  WriteTable("text/invtable.csv", {{"Name", "K1", "K2", "K3"},
                                   {"Weapons", "KIND_A", "KIND_B", "3"},
                                   {"// note", "1"},
                                   {"", "9"},
                                   {"Broken", "7", "", "8"},
                                   {long_name},
                                   {"Last", "4", "5", "6"}});
  ASSERT_EQ(LoadInvTable(lang_, &inv_), 1);
  EXPECT_EQ(symbols_.Held(Header("script/inccc.scp")), 1) << "kept loaded for the run";
  ASSERT_EQ(inv_.count, 4);
  const struct {
    const char* name;
    std::vector<uint32_t> values;
  } want[] = {{"Weapons", {135, 136, 3}}, {"Broken", {7}}, {"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn", {}}, {"Last", {4, 5, 6}}};
  for (int i = 0; i < 4; ++i) {
    const InvListEntry& e = inv_.records[i];
    EXPECT_STREQ(e.name, want[i].name);
    // count bounds the values; for the entry without values it is 0, so its null pointer is never
    // read through.
    EXPECT_EQ(std::vector<uint32_t>(e.values, e.values + e.count), want[i].values) << want[i].name;
  }
  EXPECT_EQ(inv_.records[2].values, nullptr);

  // The load fails over four good entries and resets the count, so none of the old ones stays
  // listed.
  WriteLang("text/invtable.tbb", std::string("bad"));
  EXPECT_EQ(LoadInvTable(lang_, &inv_), 0);
  EXPECT_EQ(inv_.count, 0);
}

TEST_F(ItemTableTest, ItemPointsFillTheRecordTheirIndexNames) {
  symbols_.ints = {{"ITEM_A", 0x1234}, {"PT_FAR", 289}};
  // The No cell, not the row's place, picks the record: the first row fills record 2. Index 289 is
  // one past the end, -1 lies before the start, and the row marked /2 leaves record 2 as it was.
  WriteTable("text/itempt.csv", {{"No", "First", "CountA", "CountB", "A", "B", "Second", "Extra"},
                                 {"2", "ITEM_A", "3", "4", "100000", "0xFFFFFFFF", "7", "9"},
                                 {"PT_FAR", "1", "1", "1", "1", "1", "1", "1"},
                                 {"-1", "1", "1", "1", "1", "1", "1", "1"},
                                 {"/2", "5", "5", "5", "5", "5", "5", "5"}});
  ASSERT_EQ(LoadItemPtTable(lang_, &points_), 1);
  EXPECT_EQ(symbols_.Held(Header("script/inccc3.scp")), 1);
  // Four rows still give 289 records, with indexes 0 to 288; the 300-row table below raises the
  // count to 300.
  ASSERT_EQ(points_.count, 289);
  const ItemPtRecord& p = points_.records[2];
  EXPECT_EQ(p.valueA, 100000u);
  EXPECT_EQ(p.valueB, 0xFFFFFFFFu);
  EXPECT_EQ(p.firstItem, 0x1234);
  EXPECT_EQ(p.secondItem, 7);
  EXPECT_EQ(p.countA, 3);
  EXPECT_EQ(p.countB, 4);
  EXPECT_EQ(p.extra, 9);
  // reserved takes the low byte of the index, which differs from the index itself only from 256
  // on: record 299 holds 43.
  EXPECT_EQ(p.reserved, 2);
  for (int32_t i = 0; i < points_.count; ++i) {
    if (i != 2) {
      ASSERT_EQ(points_.records[i].countA, 0) << "rows outside the table are skipped: " << i;
    }
  }
  EXPECT_EQ(GetItemPtRecord(points_, 0x7F000002), &points_.records[2]) << "the low 24 bits";
  // An index past the end falls back to record 0 instead of giving null.
  EXPECT_EQ(GetItemPtRecord(points_, 289), &points_.records[0]);
  EXPECT_EQ(GetItemPtRecord(points_, 0xFFFFFF), &points_.records[0]);

  TableRows many = {{"No"}};
  // The header names one column only, yet countA comes out as 1 and not as the row's number, so
  // the cells are taken by position rather than by name.
  for (int i = 0; i < 300; ++i) many.push_back({std::to_string(299 - i), "1", "1"});
  WriteTable("text/itempt.csv", many);
  ASSERT_EQ(LoadItemPtTable(lang_, &points_), 1);
  EXPECT_EQ(points_.count, 300);
  EXPECT_EQ(points_.records[299].countA, 1);
  EXPECT_EQ(points_.records[299].reserved, 299 & 0xFF);

  WriteLang("text/itempt.tbb", std::string("gone"));
  EXPECT_EQ(LoadItemPtTable(lang_, &points_), 0);
  // With no records at all there is no record 0 to fall back on, and the lookup gives null.
  EXPECT_EQ(GetItemPtRecord(points_, 0), nullptr);
}

TEST_F(ItemTableTest, MixRecipesByNumberCommentRowsIncluded) {
  symbols_.ints = {{"HERB", 400}, {"ORE", 401}};
  const std::vector<std::string> header = {"Cost", "No",    "Item1", "Num1", "Item2",
                                           "Num2", "Item3", "Num3",  "Item4", "Num4"};
  // Column No picks the recipe. The highest number taken is 1110, so 1111 and -3 are dropped,
  // while the row marked // is no comment to this loader and fills recipe 5.
  WriteTable("text/mixitem2.csv", {header,
                                   {"500", "12", "HERB", "2", "ORE", "1", "0", "0", "0", "0"},
                                   {"//", "5", "ORE", "9", "", "", "", "", "", "", "30"},
                                   {"1", "1110", "HERB", "3"},
                                   {"1", "1111", "1", "1"},
                                   {"1", "-3", "1", "1"}});
  ASSERT_EQ(LoadMixItemTable(lang_, &mix_), 1);
  // 1,111 recipes of 36 bytes in a zeroed block of 40,000.
  EXPECT_EQ(MemBlockBytes(mix_.recipes), 40000u);
  const uint8_t* block = reinterpret_cast<const uint8_t*>(mix_.recipes);
  // 1111 recipes of 36 bytes end at 39,996, so the check covers the last 4 bytes; a recipe 1111
  // would start right there and run past the block.
  EXPECT_TRUE(std::all_of(block + 1111 * 36, block + 40000, [](uint8_t b) { return b == 0; }))
      << "nothing is written past recipe 1110";
  EXPECT_EQ(symbols_.Held(Header("script/inccc.scp")), 0);
  const MixRecipe& m = mix_.recipes[12];
  EXPECT_EQ(m.items[0], 400);
  EXPECT_EQ(m.counts[0], 2);
  EXPECT_EQ(m.items[1], 401);
  EXPECT_EQ(m.counts[1], 1);
  EXPECT_EQ(m.cost, 500);
  EXPECT_EQ(mix_.recipes[5].items[0], 401) << "a comment row is read as well";
  EXPECT_EQ(mix_.recipes[5].counts[0], 9);
  EXPECT_EQ(mix_.recipes[1110].items[0], 400) << "the last recipe is 1110; 1111 and -3 name none";
  EXPECT_EQ(mix_.recipes[1110].counts[0], 3);

  EXPECT_EQ(LoadMixItemTable(lang_, &mix_), 1);
  WriteLang("text/mixitem2.tbb", std::string());
  // An empty file fails the load but leaves zeroed recipes, so recipe 12 costs 0 and no longer
  // 500.
  EXPECT_EQ(LoadMixItemTable(lang_, &mix_), 0);
  ASSERT_NE(mix_.recipes, nullptr) << "the recipes are there without the table";
  EXPECT_EQ(mix_.recipes[12].cost, 0);
}

TEST_F(ItemTableTest, ShopsFromThePackedFileWithEntriesDeinterleaved) {
  const std::string path = dir_ / "text/shop.tbb";
  // ShopWords(n) gives the ten numbers from n to n + 9, the stored form of one entry. The first
  // shop has two list-A entries and one list-B entry, the second a single one in list A.
  dir_.Write("text/shop.tbb", ShopFile(ShopData({{{7, 8}, {ShopWords(100), ShopWords(200)}, {ShopWords(300)}},
                                                 {{9, 10}, {ShopWords(400)}, {}}})));
  ASSERT_EQ(LoadShopTable(path.c_str(), &shops_), 1);
  ASSERT_EQ(shops_.count, 2);
  const ShopRecord& s = shops_.records[0];
  EXPECT_EQ(s.words[0], 7u);
  EXPECT_EQ(s.words[1], 8u);
  EXPECT_EQ(s.data[0], 7);
  EXPECT_EQ(s.data[31], 7 + 31);
  EXPECT_EQ(s.countA, 2u);
  EXPECT_EQ(s.countB, 1u);
  const ShopEntry& e = s.listA[1];
  EXPECT_EQ(e.first, 200u);
  // Stored x and y alternate after the first word, so the entry from 200 holds x 201, y 202, x 203
  // and so on, with 209 last.
  EXPECT_EQ(std::vector<uint32_t>(e.x, e.x + 4), (std::vector<uint32_t>{201, 203, 205, 207}));
  EXPECT_EQ(std::vector<uint32_t>(e.y, e.y + 4), (std::vector<uint32_t>{202, 204, 206, 208}));
  EXPECT_EQ(e.last, 209u);
  EXPECT_EQ(s.listB[0].first, 300u);
  // The second shop starts where the lists of the first end, so its values come out right only if
  // all three entries were stepped over.
  EXPECT_EQ(shops_.records[1].listA[0].y[3], 408u);
  EXPECT_EQ(shops_.records[1].listB, nullptr) << "no list-B entries";

  EXPECT_EQ(LoadShopTable((dir_ / "text/none.tbb").c_str(), &shops_), 0);
  EXPECT_EQ(shops_.count, 0);
  EXPECT_EQ(shops_.records, nullptr);
}

TEST_F(ItemTableTest, DamagedShopFilesLoadNothing) {
  const std::vector<uint8_t> good = ShopData({{{1, 2}, {ShopWords(10)}, {ShopWords(20)}}, {{3, 4}, {}, {ShopWords(30)}}});
  // The damage is done to the unpacked data, which is then packed again, so the stream stays good
  // and only the count is wrong. Offsets follow the layout: a 4-byte shop count, then for each
  // shop 40 bytes of words and data, the list lengths at 40 and 44, and entries of 40 bytes from
  // 48.
  const auto with_count = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> d = good;
    PutLe32At(d, at, value);
    return ShopFile(d);
  };
  const auto cut = [](std::vector<uint8_t> bytes, size_t n) {
    bytes.resize(bytes.size() - n);
    return bytes;
  };
  std::vector<uint8_t> small_size = ShopFile(good);
  // The word at 0 of the file is the unpacked size; one byte less than the stream yields must fail
  // the load, not cut the data.
  PutLe32At(small_size, 0, static_cast<uint32_t>(good.size() - 1));
  std::vector<uint8_t> zero_size = ShopFile(good);
  PutLe32At(zero_size, 0, 0);
  std::vector<uint8_t> huge_size = ShopFile(good);
  PutLe32At(huge_size, 0, 0xFFFFFFF0u);
  std::vector<uint8_t> long_packed = ShopFile(good);
  // The word at 12 is the length of the packed block, here far beyond the end of the file.
  PutLe32At(long_packed, 12, 0x7FFFFFFF);

  // The second shop starts at 4 + 48 + 2 * 40 = 132, so its list-B length lies at 176. A list-A
  // length of 0xFFFFFFFF times 40, added to the list's start at 52, comes to 12 in 32 bits, which
  // would pass for an offset within the data.
  const struct {
    const char* name;
    std::vector<uint8_t> file;
  } cases[] = {
      {"short header", {1, 2, 3}},
      {"packed block cut short", cut(ShopFile(good), 5)},
      {"packed length past the file", long_packed},
      {"unpacked size below the stream's", small_size},
      {"unpacked size 0", zero_size},
      {"unpacked size beyond any stream", huge_size},
      {"more shops than the data holds", with_count(0, 3)},
      {"a shop count of all ones", with_count(0, 0xFFFFFFFF)},
      {"list A past the data", with_count(4 + 40, 5)},
      {"list B past the data", with_count(4 + 48 + 2 * 40 + 44, 2)},
      {"list lengths that wrap", with_count(4 + 40, 0xFFFFFFFF)},
      {"no shop count", ShopFile({1, 2})},
  };
  const std::string path = dir_ / "text/shop.tbb";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.Write("text/shop.tbb", c.file);
    EXPECT_EQ(LoadShopTable(path.c_str(), &shops_), 0);
    EXPECT_EQ(shops_.count, 0);
    EXPECT_EQ(shops_.records, nullptr);
  }
  // The good file loads into the same table after all the failures. An empty list A gives null,
  // and list B is still read from the right place.
  dir_.Write("text/shop.tbb", ShopFile(good));
  EXPECT_EQ(LoadShopTable(path.c_str(), &shops_), 1);
  EXPECT_EQ(shops_.records[1].listA, nullptr);
  EXPECT_EQ(shops_.records[1].listB[0].first, 30u);
}

}  // namespace
