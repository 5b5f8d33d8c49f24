// LoadItemTable: "text/item.csv" with its header script; every catalogue
// text points into the table, the extra records are free, and the item list
// holds every record once.
//
// Input: the table's text and the header, as parts (FuzzGameTable).
#include <vector>

#include "core/table/item_table.h"
#include "fuzz/harness.h"
#include "fuzz/table_world.h"
#include "tests/support/game_table_writer.h"

void FuzzSetUp() { SetUpTableWorld(); }

void FuzzSeeds(FuzzSeedList& seeds) {
  TableRows rows = {ItemHeader(), ItemRow("sword", "KIND_SWORD", "3"), ItemRow("ore", "137"),
                    ItemRow("potion", "134", "SORT_LAST"), ItemRow("gem", "140"), {"//", "comment"}};
  // Cells 8 and 10 of the sword row become names that the header script resolves: ICON_SWORD by
  // its define to 42, ATTR_FIRE by its place in the enum to 1.
  rows[1][8] = "ICON_SWORD";
  rows[1][10] = "ATTR_FIRE";
  seeds.Add(FuzzGameTable::Seed(rows, "#define KIND_SWORD 1\r\n#define ICON_SWORD 42\r\nenum { ATTR_NONE, ATTR_FIRE }\r\n"));
  seeds.Add(FuzzGameTable::Seed({{"77", "Name", "Kind"}, {"12", "axe", "3"}}, ""));
}

void FuzzInput(const uint8_t* data, size_t size) {
  const FuzzGameTable files("text/item.csv", data, size);
  // One table serves every input, so Release must leave it fit for the next load.
  static ItemTable table;
  LoadItemTable(FuzzLang(), &table);
  if (table.records == nullptr) return;
  std::vector<bool> listed(kItemRecordCount);
  for (const ItemSortEntry& e : table.list) {
    // The range tests come first because the id then indexes both listed and records.
    FuzzCheck(e.id >= 0 && e.id < kItemRecordCount && !listed[e.id] && e.record == &table.records[e.id],
              "the item list does not hold every record once");
    listed[e.id] = true;
  }
  uint32_t materials = 0;
  for (int32_t id = 0; id < kItemRecordCount; ++id) {
    const ItemRecord& r = table.records[id];
    // Catalogue records carry their own index as id; those after them carry -1.
    FuzzCheck(r.id == (id < kCatalogueItemCount ? id : -1), "a record with another id");
    FuzzCheck(FuzzGameTable::InText(table.csv, r.name) && FuzzGameTable::InText(table.csv, r.effectComment) &&
                  FuzzGameTable::InText(table.csv, r.comment) && FuzzGameTable::InText(table.csv, r.script),
              "an item text outside the table");
    // 0xFFFFFFFF marks an item without a material index. The others count up from 0 in id order:
    // if ids 3 and 7 are the first two, they hold 0 and 1.
    if (id < kCatalogueItemCount && table.materialIndex[id] != 0xFFFFFFFFu) {
      FuzzCheck(table.materialIndex[id] == materials++, "materials out of order");
    }
  }
  table.Release();
}
