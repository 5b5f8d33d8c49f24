// LoadInvTable: "text/invtable.csv" with its header script; one category per
// data row, each name terminated within its field and its values read.
//
// Input: the table's text and the header, as parts (FuzzGameTable).
#include <cstring>

#include "core/table/item_table.h"
#include "core/table/table_columns.h"
#include "fuzz/harness.h"
#include "fuzz/table_world.h"

void FuzzSetUp() { SetUpTableWorld(); }

void FuzzSeeds(FuzzSeedList& seeds) {
  seeds.Add(FuzzGameTable::Seed({{"Name", "K1", "K2", "K3"},
                                 {"Weapons", "KIND_A", "KIND_B", "3"},
                                 {"// note", "1"},
                                 {"Broken", "7", "", "8"},
                                 {std::string(40, 'n')},
                                 {"Last", "4", "5", "6"}},
                                "#define KIND_A 135\r\n#define KIND_B 136\r\n"));
}

void FuzzInput(const uint8_t* data, size_t size) {
  const FuzzGameTable files("text/invtable.csv", data, size);
  InvGroup table;
  LoadInvTable(FuzzLang(), &table);
  FuzzCheck(table.count >= 0 && (table.count == 0) == (table.records == nullptr), "a count without its records");
  uint32_t sum = 0;
  for (int32_t i = 0; i < table.count; ++i) {
    const InvListEntry& e = table.records[i];
    FuzzCheck(strnlen(e.name, sizeof e.name) < sizeof e.name, "a category name without its terminator");
    FuzzCheck((e.count == 0) == (e.values == nullptr), "values without their count");
    for (uint32_t v = 0; v < e.count; ++v) sum += e.values[v];
  }
  FuzzKeep(sum);
  table.Release();
}
