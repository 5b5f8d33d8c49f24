// LoadMap3DConTable: "text/map3dcon.csv" with its header script; one record
// per data row, and every model it had built given back on release.
//
// Input: the table's text and the header, as parts (FuzzGameTable).
#include <cstring>

#include "core/table/char_table.h"
#include "fuzz/harness.h"
#include "fuzz/table_world.h"

namespace {

// Hands out numbered tokens for model names, none for "missing", and counts
// what is given back.
class CountingModels final : public MapModelLoader {
public:
  ModelNode* LoadModel(const char* name) override {
    FuzzCheck(name[0] != '\0', "a model asked for without a name");
    TouchText(name);
    if (std::strcmp(name, "missing") == 0) return nullptr;
    ++live;
    return reinterpret_cast<ModelNode*>(&tokens[live % sizeof tokens]);
  }
  void ReleaseModel(ModelNode* model) override {
    FuzzCheck(model != nullptr && live > 0, "a model given back that was not handed out");
    --live;
  }

  char tokens[16] = {};
  int64_t live = 0;
};

CountingModels g_models;

}  // namespace

void FuzzSetUp() { SetUpTableWorld(); }

void FuzzSeeds(FuzzSeedList& seeds) {
  seeds.Add(FuzzGameTable::Seed({{"Id", "Value", "Model", "A", "B", "C", "D", "E"},
                                 {"MARK_PIN", "VALUE", "m_pin", "1.5", "HALF", "0", "-2", "3"},
                                 {"/", "x", "m_skip"},
                                 {"51", "1", "", "1"},
                                 {"52", "2", "missing"},
                                 {"53", "3", "m_flag"}},
                                "#define MARK_PIN 56\r\n#define VALUE 9\r\n#define HALF 0.5\r\n"));
}

void FuzzInput(const uint8_t* data, size_t size) {
  const FuzzGameTable files("text/map3dcon.csv", data, size);
  Map3DConTable table;
  LoadMap3DConTable(FuzzLang(), &table, &g_models);
  int64_t models = 0;
  for (int32_t i = 0; i < table.count; ++i) models += table.records[i].model != nullptr ? 1 : 0;
  FuzzCheck(models == g_models.live, "a model built but not kept");
  table.Release(&g_models);
  FuzzCheck(g_models.live == 0, "a model not given back");
}
