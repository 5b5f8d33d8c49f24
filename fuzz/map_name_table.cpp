// LoadMapNameTable: "text/mapname.csv" with its header script; one record per
// data row, its names pointing into the kept table.
//
// Input: the table's text and the header, as parts (FuzzGameTable).
#include "core/table/char_table.h"
#include "core/table/table_columns.h"
#include "fuzz/harness.h"
#include "fuzz/table_world.h"

void FuzzSetUp() { SetUpTableWorld(); }

void FuzzSeeds(FuzzSeedList& seeds) {
  seeds.Add(FuzzGameTable::Seed(
      {{"Id", "Name", "Short"}, {"MAP_TOWN", Sjis("港町"), "town"}, {"//", "x"}, {"", "y"}, {"3", "Field"}},
      "#define MAP_TOWN 12\r\n"));
}

void FuzzInput(const uint8_t* data, size_t size) {
  const FuzzGameTable files("text/mapname.csv", data, size);
  MapNameTable table;
  if (LoadMapNameTable(FuzzLang(), &table) != 0) {
    FuzzCheck(table.count == CountDataRows(table.csv), "not one record per data row");
  }
  for (int32_t i = 0; i < table.count; ++i) {
    const MapNameRecord& m = table.records[i];
    FuzzCheck(FuzzGameTable::InText(table.csv, m.name) && FuzzGameTable::InText(table.csv, m.name2),
              "a map name outside the table");
    TouchText(m.name);
    TouchText(m.name2);
  }
  table.Release();
}
