// LoadStatusTable: "text/status.csv" with its header script; one record per
// row that is not a comment, every text terminated within its field, and
// every record found by its character id.
//
// Input: the table's text and the header, as parts (FuzzGameTable).
#include <cstring>
#include <string>
#include <vector>

#include "core/table/char_table.h"
#include "fuzz/harness.h"
#include "fuzz/table_world.h"

namespace {

template <size_t N>
bool Terminated(const char (&field)[N]) {
  return strnlen(field, N) < N;
}

}  // namespace

void FuzzSetUp() { SetUpTableWorld(); }

void FuzzSeeds(FuzzSeedList& seeds) {
  // A few columns of each kind: the fuzzer learns the other names from the
  // loader's comparisons.
  const std::vector<std::pair<std::string, std::string>> cells = {
      {"キャラＩＤ", "MONS_SLIME"}, {"HPMIN", "10.5"},       {"最高速度", "6.5"}, {"STUN耐性", "70"},
      {"死亡EFX", "EFX_DEATH"},      {"属性1値", "ATTR_V"},   {"ITEM%", "0x10"},   {"NAME", std::string(30, 'a')},
      {"死亡EFXノード", std::string(70, 'n')}, {"LV", "12"}, {"属性1", "7"},       {"SAI", "sai_slime_long"},
      {"金", "1234"},                {"キャラＩＤ", "MONS_SLIME"}};
  TableRows rows(4);
  for (const auto& [name, cell] : cells) {
    rows[0].push_back(Sjis(name));
    rows[2].push_back(cell);
    rows[3].push_back("2");
  }
  rows[1] = {"/comment"};
  seeds.Add(FuzzGameTable::Seed(rows, "#define MONS_SLIME 0x100123\r\n#define EFX_DEATH 5001\r\n#define ATTR_V 33\r\n"));
}

void FuzzInput(const uint8_t* data, size_t size) {
  const FuzzGameTable files("text/status.csv", data, size);
  StatusTable table;
  LoadStatusTable(FuzzLang(), &table);
  for (int32_t i = 0; i < table.count; ++i) {
    const StatusRecord& s = table.records[i];
    FuzzCheck(Terminated(s.idText) && Terminated(s.name) && Terminated(s.deathEffectNode) && Terminated(s.scriptAi),
              "a status text without its terminator");
    const StatusRecord* found = FindStatusRecord(table, s.charId);
    FuzzCheck(found != nullptr && found <= &s && found->charId == s.charId, "a record not found by its id");
  }
  table.Release();
}
