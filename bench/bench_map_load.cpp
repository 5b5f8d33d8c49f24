// Loading a map: ReadArb of an arrangement whose model record binds a map
// model of 1,022 nodes, nearly the most a model file holds (a third of them
// nested inside listed nodes),
// with its node sets, beside loading and preparing the same model alone
// (the load, bones, buffers and flat lists) in the same run. The ratio is
// the cost of the arrangement and the prefix lists on top of the model.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/file/file_system.h"
#include "core/memory/mem_alloc.h"
#include "field/arrangement.h"
#include "field/map_model.h"
#include "graphics/device/graphic_system.h"
#include "graphics/texture/tex_mgr.h"
#include "model/bone_setup.h"
#include "model/mesh_prep.h"
#include "model/model_load.h"
#include "model/model_node.h"
#include "model/model_release.h"
#include "model/shared_tables.h"
#include "platform/file.h"
#include "shell/game.h"
#include "shell/game_main.h"
#include "shell/paths.h"
#include "tests/support/arb_writer.h"
#include "tests/support/fake_graphics_host.h"
#include "tests/support/map_model_writer.h"
#include "tests/support/test_game.h"

namespace {

constexpr char kFolder[] = "/kestrova-bench-map";
// A model file holds at most 1,024 nodes: 1,022 here.
constexpr int kAreas = 20;
constexpr int kPerArea = 33;
const char* const kPrefixes[] = {"CL_", "CA_", "CM_", "CT_", "CH_", "CHS_", "CE_", "DM_", "FA_",
                                 "CI_", "WL_", "CC_", "CD_", "LA_", "MNA_", "MSA_", "MC_", "SHADE_"};

struct World {
  FakeGraphicsHost host;
  CTexMgr textures;
  GraphicSystem graphics{};
  std::vector<uint8_t> model, arb;
  std::string arbPath;
  int nodes = 0;

  World() {
    CoreSystemInit();
    FileSystemInit();
    host.paths.Init();
    host.paths.SetObjDir(kFolder);
    SetGraphicsHost(&host);
    textures.Init(nullptr);
    g_sharedModelTables.graphics = &graphics;
    GetPathRing().SetBaseFolder(kFolder);

    // Areas of listed nodes; every third one holds a nested node of its own
    // prefix, which the nesting rule leaves out.
    MapNodeSpec root = MapNode("root", 0, {MapNode("MAP", 0x20)});
    std::vector<ArbNodeSet> sets;
    for (int a = 0; a < kAreas; ++a) {
      MapNodeSpec area = MapNode("area" + std::to_string(a), 0);
      for (int i = 0; i < kPerArea; ++i) {
        const std::string name = std::string(kPrefixes[(a * kPerArea + i) % 18]) + std::to_string(a * kPerArea + i);
        MapNodeSpec node = MapNode(name, 0x04);
        if (i % 2 == 0) {
          node.children.push_back(MapNode(name + "_in", 0x04));
          ++nodes;
        }
        area.children.push_back(node);
        ++nodes;
        if (i == 0) sets.push_back({name, {1, 2, 3, 4}});
      }
      root.children.push_back(area);
      ++nodes;
    }
    model = MapModelFile(root);
    arb = ArbWriter().Model("map/bench.it3", "-", 0, 0, 0).NodeSets(sets).Fog(0, {}).End().Bytes();
    platform::MountMemoryFile((std::string(kFolder) + "/map/bench.it3").c_str(), model.data(), model.size());
    arbPath = std::string(kFolder) + "/map/bench/bench.arb";
    platform::MountMemoryFile(arbPath.c_str(), arb.data(), arb.size());
  }
};

World& GetWorld() {
  static World world;
  return world;
}

void BM_LoadAndPrepareModel(benchmark::State& state) {
  World& w = GetWorld();
  auto* root = static_cast<ModelNode*>(MemAlloc(sizeof(ModelNode), "bench"));
  std::memset(static_cast<void*>(root), 0, sizeof(ModelNode));
  InitModelNode(root);
  for (auto _ : state) {
    if (CNL_OnMem(root, "map/bench.it3", 0, 2, 0, 0, 0, 1, 0, 1) != 1) state.SkipWithError("the model did not load");
    SetupModelBones(root);
    PrepareModelBuffers(root, 1, 0, 0);
    FlattenModelTree(root, nullptr, 0, 0, 0);
    ReleaseModel(root, 1);
  }
  MemFree(root);
  state.counters["nodes"] = w.nodes;
}
BENCHMARK(BM_LoadAndPrepareModel)->Unit(benchmark::kMillisecond);

void BM_ReadArbWithMapModel(benchmark::State& state) {
  World& w = GetWorld();
  TestGame game;
  for (auto _ : state) {
    if (ReadArb(game.main->argData, w.arbPath.c_str(), game.game.get()) != 1 ||
        game.main->mapRecord.models[0] == nullptr)
      state.SkipWithError("the map did not load");
    game.main->argData.Release();
    ReleaseMapModel(game.main.get(), game.main->mapRecord.name);
  }
  state.counters["nodes"] = w.nodes;
}
BENCHMARK(BM_ReadArbWithMapModel)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
