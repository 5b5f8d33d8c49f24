// LoadItemPtTable: "text/itempt.csv" with its header script; the records
// each row names, and every index looked up.
//
// Input: the table's text and the header, as parts (FuzzGameTable).
#include "core/table/item_table.h"
#include "fuzz/harness.h"
#include "fuzz/table_world.h"

void FuzzSetUp() { SetUpTableWorld(); }

void FuzzSeeds(FuzzSeedList& seeds) {
  // The header script gives the names their numbers: ITEM_A is 0x1234 and PT_FAR is 289. The other
  // rows try a negative number and one that starts with a slash.
  TableRows rows = {{"No", "First", "CountA", "CountB", "A", "B", "Second", "Extra"},
                    {"2", "ITEM_A", "3", "4", "100000", "0xFFFFFFFF", "7", "9"},
                    {"PT_FAR", "1", "1", "1", "1", "1", "1", "1"},
                    {"-1", "1", "1", "1", "1", "1", "1", "1"},
                    {"/2", "5", "5", "5", "5", "5", "5", "5"}};
  // Rows 290 to 297 fill only three of the eight columns.
  for (int i = 0; i < 8; ++i) rows.push_back({std::to_string(290 + i), "1", "2"});
  seeds.Add(FuzzGameTable::Seed(rows, "#define ITEM_A 0x1234\r\n#define PT_FAR 289\r\n"));
}

void FuzzInput(const uint8_t* data, size_t size) {
  const FuzzGameTable files("text/itempt.csv", data, size);
  ItemPtTable table;
  LoadItemPtTable(FuzzLang(), &table);
  FuzzCheck(table.records == nullptr || table.count >= kItemPtMinRecords, "fewer item point records than the least");
  uint64_t sum = 0;
  // Both ends of the 32-bit range are asked for, and count itself, one past the last record.
  for (uint32_t index : {0u, 1u, 288u, 289u, 0xFFFFFFu, 0xFFFFFFFFu, static_cast<uint32_t>(table.count)}) {
    const ItemPtRecord* p = GetItemPtRecord(table, index);
    // A lookup gives null only when the table has no records, so even index 0xFFFFFFFF must come
    // back as a record inside the array.
    FuzzCheck((p == nullptr) == (table.records == nullptr) &&
                  (p == nullptr || (p >= table.records && p < table.records + table.count)),
              "an item point record outside the table");
    if (p != nullptr) sum += p->valueA + p->countA;
  }
  FuzzKeep(sum);
  table.Release();
}
