// Loading a map: ReadArb of an arrangement whose model record binds a map
// model of 1,022 nodes, nearly the most a model file holds (a third of them
// nested inside listed nodes),
// with its node sets, beside loading and preparing the same model alone
// (the load, bones, buffers and flat lists) in the same run. The ratio is
// the cost of the arrangement and the prefix lists on top of the model.
// A third run reads the same arrangement with an object list of 512 entries
// (characters, field objects, trigger volumes, lights and a prop group's
// parts) spawned on the new map and released again: its ratio to the
// second is the cost of placing the objects.
//
// On that map, one field tick with 100 moving characters (the camera's
// follow, each mover's trigger-volume check, the group objects' hit test
// and update, the field objects' steps) beside the same number of plain
// point-in-box tests over the same positions and boxes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "actor/actor_pools.h"
#include "actor/map_objects.h"
#include "actor/status_mgr.h"
#include "core/file/file_system.h"
#include "core/memory/mem_alloc.h"
#include "field/arrangement.h"
#include "field/camera_system.h"
#include "field/event_chr.h"
#include "field/group_obj.h"
#include "field/map_model.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "graphics/device/graphic_system.h"
#include "graphics/texture/tex_mgr.h"
#include "model/bone_setup.h"
#include "model/mesh_prep.h"
#include "model/model_load.h"
#include "model/model_node.h"
#include "model/model_release.h"
#include "model/shared_tables.h"
#include "platform/file.h"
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
  std::vector<uint8_t> model, arb, objectsArb, group;
  std::string arbPath, objectsPath;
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

    // The same map with its object list: a second name, so that each read
    // is a new map.
    group = MapModelFile(MapNode("grp", 0));
    platform::MountMemoryFile((std::string(kFolder) + "/map/grp.it3").c_str(), group.data(), group.size());
    objectsArb = ArbWriter()
                     .Model("map/bench.it3", "-", 0, 0, 0)
                     .NodeSets(sets)
                     .Fog(0, {})
                     .PropGroups({"map/grp.it3"})
                     .PointLights(0x808080)
                     .Objects(ObjectList())
                     .End()
                     .Bytes();
    objectsPath = std::string(kFolder) + "/map/objs/objs.arb";
    platform::MountMemoryFile(objectsPath.c_str(), objectsArb.data(), objectsArb.size());
  }

  // 512 entries: 300 characters, 70 field objects, 120 trigger volumes, 20
  // point lights and 2 prop-group parts.
  static std::vector<ArbObject> ObjectList() {
    std::vector<ArbObject> list;
    for (int i = 0; i < 300; ++i) {
      const auto x = static_cast<float>(i % 20), y = static_cast<float>(i / 20);
      list.push_back(ArbEntry(i % 3 == 0 ? 4 : 2).S(0, "c" + std::to_string(i)).S(2, "----").F(4, x).F(5, y).F(6, 0)
                         .F(7, 90).S(8, "FC").S(10, "-").S(11, "-").S(12, "talk:c").I(3, 0));
    }
    const uint32_t kinds[] = {0x10, 0x20, 0x40, 0x11, 0x80};
    for (int i = 0; i < 70; ++i) {
      const auto x = static_cast<float>(i);
      list.push_back(ArbEntry(kinds[i % 5]).S(0, "o" + std::to_string(i)).F(2, x).F(3, 1).F(4, 0).F(6, x).F(7, 2)
                         .F(8, 0).F(9, 0).I(1, 1).I(2, 1).I(3, -1).I(4, 0).I(5, -1).F(5, 3));
    }
    const uint32_t volumes[] = {0x100, 0x800, 0x1000, 0x2000};
    for (int i = 0; i < 120; ++i) {
      const auto x = static_cast<float>(i);
      list.push_back(ArbEntry(volumes[i % 4]).S(0, "v" + std::to_string(i)).F(2, x).F(3, 0).F(4, 0).F(5, x + 2)
                         .F(6, 2).F(7, 2).F(8, 1).F(9, 1).F(10, 1).I(8, 0).I(9, 0).S(9, "ev:v").S(10, "ev:v")
                         .S(11, "ev:v"));
    }
    for (int i = 0; i < 20; ++i)
      list.push_back(ArbEntry(0x600000).S(0, "l" + std::to_string(i)).F(2, 5).I(5, 1).F(3, 0.5f).F(4, 1).F(19, 2)
                         .S(18, "MDEN"));
    for (int i = 0; i < 2; ++i) list.push_back(ArbEntry(0x300000).S(0, "grp").F(1, static_cast<float>(i)).I(4, 1));
    return list;
  }
  // The field objects' kinds by name, as their status rows leave them.
  static void AddKinds() {
    const struct {
      const char* name;
      uint32_t code;
    } kinds[] = {{"tbox", 269}, {"door", 270}, {"o_warppt", 266}, {"o_mempt", 267}, {"lightobj", 280}};
    for (const auto& k : kinds) {
      auto* e = static_cast<StatusMgrEntry*>(StatusMgrPool.Add(sizeof(StatusMgrEntry), "StatusMgr"));
      if (e == nullptr) return;
      std::memset(static_cast<void*>(e), 0, sizeof *e);
      std::strncpy(e->name, k.name, sizeof e->name - 1);
      e->typeCode = k.code;
      e->maxHp = 10.0f;
    }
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

void BM_ReadArbWithObjects(benchmark::State& state) {
  World& w = GetWorld();
  TestGame game;
  if (!CreateActorPools(1) || !GroupObjPool.Create(8, "GroupObj", kPoolBack)) {
    state.SkipWithError("the pools cannot be made");
    return;
  }
  World::AddKinds();
  size_t placed = 0;
  for (auto _ : state) {
    if (ReadArb(game.main->argData, w.objectsPath.c_str(), game.game.get()) != 1 ||
        game.main->mapRecord.models[0] == nullptr)
      state.SkipWithError("the map did not load");
    placed = GetArrangeObjectCount();
    game.game->ControlledCharacter = nullptr;
    DeleteAllMapObjects();
    while (GroupObjPool.count > 0) {
      static_cast<GroupObj*>(GroupObjPool.items[0])->Release();
      GroupObjPool.Remove(GroupObjPool.items[0]);
    }
    game.main->pointLights.Clear();
    game.main->argData.Release();
    ReleaseMapModel(game.main.get(), game.main->mapRecord.name);
  }
  state.counters["placed"] = static_cast<double>(placed);
  FreeActorPools();
  GroupObjPool.Clear();
}
BENCHMARK(BM_ReadArbWithObjects)->Unit(benchmark::kMillisecond);

// The objects' map loaded once, its movers, volumes and field objects.
struct TickWorld {
  TestGame game;
  std::vector<CCharMgr*> movers;
  std::vector<CCharMgr*> fieldObjects;
  std::vector<Vec4> boxes;  // min and max of each volume of the list
  bool ready = false;

  TickWorld() {
    World& w = GetWorld();
    if (!CreateActorPools(1) || !GroupObjPool.Create(8, "GroupObj", kPoolBack)) return;
    World::AddKinds();
    if (ReadArb(game.main->argData, w.objectsPath.c_str(), game.game.get()) != 1) return;
    for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
      CCharMgr* c = AsCharMgr(GetArrangeObject(i));
      if (c == nullptr) continue;
      if (c->kind == 2 && movers.size() < 100) movers.push_back(c);
      if ((c->kind & 0x78) != 0 && (c->kind & kTriggerVolumeKinds) == 0) fieldObjects.push_back(c);
    }
    for (int i = 0; i < 120; ++i) {
      const auto x = static_cast<float>(i);
      boxes.push_back(Vec4{x, 0.0f, 0.0f, 0.0f});
      boxes.push_back(Vec4{x + 2.0f, 2.0f, 2.0f, 0.0f});
    }
    game.game->ControlledCharacter = movers.empty() ? nullptr : movers[0];
    game.main->camera.Init(game.main.get());
    if (!movers.empty()) {
      game.main->camera.followChar = movers[0];
      game.main->camera.followPoint = movers[0]->GetPos();
    }
    ready = movers.size() == 100;
  }
  // Every mover a step along its own circle.
  void Move(float t) {
    for (size_t k = 0; k < movers.size(); ++k) {
      const float a = t + static_cast<float>(k);
      movers[k]->motion.position = Vec4{60.0f + 60.0f * std::sin(a), 1.0f + std::cos(a), 0.5f, 1.0f};
    }
  }
};

TickWorld& GetTickWorld() {
  static TickWorld* world = new TickWorld;
  return *world;
}

void BM_MapTick(benchmark::State& state) {
  TickWorld& w = GetTickWorld();
  if (!w.ready) {
    state.SkipWithError("the map did not load");
    return;
  }
  float t = 0.0f;
  int32_t hits = 0;
  for (auto _ : state) {
    t += 0.01f;
    w.Move(t);
    w.game.main->camera.Calc(0, 0);
    for (CCharMgr* mover : w.movers) {
      hits += mover->CheckEntryPoints(1, 0, nullptr, 0);
      hits += GroupObjHitTest(mover, mover->GetPos());
    }
    GroupObjUpdate(1.0f);
    for (CCharMgr* object : w.fieldObjects) object->AIStep(1);
    benchmark::DoNotOptimize(hits);
  }
  state.counters["movers"] = static_cast<double>(w.movers.size());
  state.counters["fieldObjects"] = static_cast<double>(w.fieldObjects.size());
}
BENCHMARK(BM_MapTick);

void BM_PlainBoxTests(benchmark::State& state) {
  TickWorld& w = GetTickWorld();
  float t = 0.0f;
  int32_t hits = 0;
  for (auto _ : state) {
    t += 0.01f;
    w.Move(t);
    for (CCharMgr* mover : w.movers) {
      const Vec4& p = mover->motion.position;
      for (size_t b = 0; b + 1 < w.boxes.size(); b += 2) {
        const Vec4& lo = w.boxes[b];
        const Vec4& hi = w.boxes[b + 1];
        hits += (p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z) ? 1 : 0;
      }
    }
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_PlainBoxTests);

}  // namespace

BENCHMARK_MAIN();
