// LoadMixItemTable: "text/mixitem2.csv" with its header script; every row,
// comment rows too, fills the recipe it names.
//
// Input: the table's text and the header, as parts (FuzzGameTable).
#include "core/table/item_table.h"
#include "fuzz/harness.h"
#include "fuzz/table_world.h"

void FuzzSetUp() { SetUpTableWorld(); }

void FuzzSeeds(FuzzSeedList& seeds) {
  seeds.Add(FuzzGameTable::Seed({{"Cost", "No", "Item1", "Num1", "Item2", "Num2", "Item3", "Num3", "Item4", "Num4"},
                                 {"500", "12", "HERB", "2", "ORE", "1", "0", "0", "0", "0"},
                                 {"//", "5", "ORE", "9", "", "", "", "", "", "", "30"},
                                 {"1", "1110", "1", "1"},
                                 {"1", "1111", "1", "1"},
                                 {"1", "-3", "1", "1"}},
                                "#define HERB 400\r\n#define ORE 401\r\n"));
}

void FuzzInput(const uint8_t* data, size_t size) {
  const FuzzGameTable files("text/mixitem2.csv", data, size);
  MixTable table;
  LoadMixItemTable(FuzzLang(), &table);
  FuzzCheck(table.recipes != nullptr, "no recipes");
  int64_t sum = 0;
  for (int32_t i = 0; i < kMixRecipeCount; ++i) sum += table.recipes[i].cost;
  FuzzKeep(static_cast<uint64_t>(sum));
  table.Release();
}
