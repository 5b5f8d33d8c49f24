// Data tables: a ".csv" text and a ".tbb" image loaded from memory, each by
// itself and the pair through LoadTbb; every cell read every way, also
// evaluated through a header script, and the tables compared.
//
// Input: the ".csv" text, the ".tbb" bytes and the header script, as parts.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/table/csv_table.h"
#include "core/table/table_symbols.h"
#include "fuzz/harness.h"
#include "fuzz/table_files.h"
#include "fuzz/table_world.h"
#include "tests/support/table_writer.h"

namespace {

// The rows or columns read of a side of n: the ones around both ends, and
// not more than a run can afford in between.
std::vector<int32_t> Indices(int32_t n) {
  constexpr int32_t kMost = 48;
  std::vector<int32_t> out = {-1};
  for (int32_t i = 0; i < n && i < kMost; ++i) out.push_back(i);
  for (int32_t i = std::max(std::min(n, kMost), n - 2); i <= n; ++i) out.push_back(i);
  return out;
}

void ReadEveryWay(const CsvTable& t, int32_t header) {
  int32_t columns = -1;
  int32_t rows = -1;
  t.GetSize(&columns, &rows);
  FuzzCheck(columns >= 0 && rows >= 0 && (t.text != nullptr || (columns == 0 && rows == 0)), "a size without a table");
  for (int32_t r : Indices(rows)) {
    for (int32_t c : Indices(columns)) {
      const char* cell = t.GetCell(c, r);
      const bool inside = c >= 0 && r >= 0 && c < columns && r < rows;
      FuzzCheck((cell != nullptr) == inside, "a cell outside the table, or none inside it");
      if (cell != nullptr) {
        const char* end = t.text + t.text_size;
        FuzzCheck(cell >= t.text && cell < end && std::strlen(cell) < static_cast<size_t>(end - cell),
                  "a cell's text outside the table's text");
      }
      char small[4];
      const int got = t.GetString(small, c, r);
      FuzzCheck(got == (inside ? 1 : 0) && std::strlen(small) < sizeof small, "a cell copied past its room");
      t.GetInt(c, r);
      t.GetHex(c, r);
      t.GetFloat(c, r);
      t.EvalInt(header, c, r);
      t.EvalFloat(header, c, r);
    }
  }
}

}  // namespace

void FuzzSetUp() { SetUpTableWorld(); }

void FuzzSeeds(FuzzSeedList& seeds) {
  const std::string header = "#define ITEM_SWORD 5\r\n#define HALF 0.5\r\nenum { K0, K1, K10 = 10 }\r\n";
  const TableRows rows = {{"Name", "Cost", "Icon", "Rate"},
                          {"sword", "100", "ITEM_SWORD", "HALF"},
                          {Sjis("剣"), "0x1F", "K10", "-3.5e2"},
                          {"//", "x"},
                          {"", " 12abc", "0X7fffffff", "1e40"}};
  seeds.Add(FuzzJoin({MakeCsv(rows), AsText(MakeTbb(rows).Bytes()), header}));
  TbbImage damaged = MakeTbb({{"a", "bb"}, {"ccc"}});
  damaged.offsets[1] = 0xFFFFFFF0u;
  seeds.Add(FuzzJoin({"\"q\"junk,\"open", AsText(damaged.Bytes()), ""}));
  seeds.Add(FuzzJoin({",a,\r\n\r\nb,\x83,\r\n\"x,y\r\nz\"", AsText(MakeTbb({}).Bytes()), "#define A"}));
}

void FuzzInput(const uint8_t* data, size_t size) {
  const std::vector<std::string_view> parts = FuzzParts(data, size, 3);
  const FuzzLangFile csv("text/t.csv", parts[0]);
  const FuzzLangFile tbb("text/t.tbb", parts[1]);
  const FuzzLangFile script("script/t.scp", parts[2]);
  const int32_t header = LoadTableHeader(script.Path());

  CsvTable text;
  CsvTable compiled;
  CsvTable through_lang;
  text.Load(csv.Path(), kCsvFront);
  compiled.LoadBinary(tbb.Path(), kCsvBack);
  const int found = LoadTbb(FuzzLang(), &through_lang, "text/t.csv");
  FuzzCheck((found != 0) == (compiled.text != nullptr), "LoadTbb and LoadBinary disagree");
  ReadEveryWay(text, header);
  ReadEveryWay(compiled, header);
  FuzzCheck(text.Differs(compiled) == compiled.Differs(text), "a comparison that depends on its order");
  FuzzCheck(through_lang.Differs(compiled) == 0, "the same file loads two ways");

  text.Release();
  compiled.Release();
  through_lang.Release();
  ReleaseTableHeader(header);
}
