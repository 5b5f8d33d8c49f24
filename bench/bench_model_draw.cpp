// Model drawing on the headless recorder: DrawModel over a flat model and
// FlushModelDrawList over a full list, each beside the same DrawMesh calls
// made directly; and the game's mesh constant callbacks with constants that
// stay the same (every upload a cache hit) beside the same calls with
// constants that change every draw.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/graphics_bench.h"
#include "game/scene/game_main.h"
#include "graphics/device/mesh_hooks.h"
#include "graphics/device/mesh_obj.h"
#include "model/model_draw.h"
#include "model/model_load.h"
#include "model/model_node.h"
#include "model/model_release.h"
#include "model/model_tree.h"
#include "render/mesh_shader.h"
#include "tests/support/mesh_builder.h"

namespace {

constexpr int kNodes = 64;
// Draws per recorded frame, within what a cue holds.
constexpr int kModelsPerFrame = 8;
// One step here is a pair of callbacks, so a frame makes 1,000 callback calls.
constexpr int kCallbacksPerFrame = 500;
constexpr uint32_t kAllBits = 0xFFFFFFFFu;

// A started graphics system and a flat model of kNodes drawable nodes, each
// a mesh of one 12-triangle part.
class ModelScene {
public:
  ModelScene() {
    // An early return leaves root_ null, which both ok() and the destructor test for.
    if (!graphics_.started()) return;
    GraphicSystem& gs = graphics_.gs();
    // Set 17 is the one RunCallbacks names in its context.
    for (int32_t set : {9, 13, 17}) {
      gs.shader_sets[set].vertex = 1;
      gs.shader_sets[set].pixel = 2;
    }
    gs.can_draw = 1;
    MeshPackSpec spec;
    for (int v = 0; v < 24; ++v) spec.vertices.push_back({.pos = {float(v), float(v % 3), 0.0f}});
    for (uint32_t k = 0; k < 36; ++k) spec.indices.push_back(k % 24);
    MeshDataBuilder data({spec});

    // The root is raw memory from MemAlloc, so it is zeroed and initialised by hand, and the
    // destructor has to return it with MemFree.
    root_ = static_cast<ModelNode*>(MemAlloc(sizeof(ModelNode), "bench"));
    std::memset(static_cast<void*>(root_), 0, sizeof(ModelNode));
    InitModelNode(root_);
    for (int i = 0; i < kNodes; ++i) {
      ModelNode* node = AddModelNode(root_, "node", -1);
      node->m_group = 0;
      node->m_attr = 0;
      // Each node gets a mesh of its own, built from the same shared vertex and index data. The
      // mesh is handed to the node through m_mesh, and this class keeps no other pointer to it.
      auto* mesh = static_cast<CpMCObj*>(MemAlloc(sizeof(CpMCObj), "bench"));
      std::memset(static_cast<void*>(mesh), 0, sizeof(CpMCObj));
      mesh->InitCpMCObj();
      mesh->sharedIndex = -1;
      mesh->SetMeshData(data.Packs(), data.Indices(), data.Count(), nullptr, 1, 0, 0, 0, 0);
      node->m_mesh = mesh;
      node->m_numvpack = -1;
      node->m_ready = 1;
      // Spaces the nodes one unit apart along x, so consecutive draws do not repeat the same world
      // matrix.
      MatTranslation(node->m_world, float(i), 0.0f, 0.0f);
    }
    // Has to follow the loop that adds the nodes: it fills m_drawnodes and m_numdrawnode, which
    // the next line and the benchmarks walk.
    FlattenModelTree(root_, nullptr, 0, 0, 0);
    // The world matrices were written directly and no update pass runs here, so the nodes are
    // marked as updated by hand.
    for (int i = 0; i < root_->m_numdrawnode; ++i) root_->m_drawnodes[i]->m_state |= kStateUpdated;
    camera_.SetIdentity();
  }
  ~ModelScene() {
    if (root_ == nullptr) return;
    // Comes before MemFree because it needs the root to reach the rest of the tree.
    ReleaseModel(root_, 0);
    MemFree(root_);
  }

  // The item counts assume 64 draws per model, so a flattened list of another length makes the
  // scene unusable. The root is tested before it is read.
  bool ok() const { return graphics_.started() && root_ != nullptr && root_->m_numdrawnode == kNodes; }
  GraphicSystem& gs() { return graphics_.gs(); }
  ModelNode& root() { return *root_; }
  const Mat44& camera() const { return camera_; }

  void BeginFrame() { graphics_.BeginFrame(); }
  void EndFrame() { graphics_.EndFrame(); }
  bool Refused() { return gs().cues.cue[0].refused != 0; }

private:
  // Constructed before the model and destroyed after ~ModelScene has released it.
  Graphics graphics_;
  ModelNode* root_ = nullptr;
  Mat44 camera_;
};

// Times only the recording done by body, with the frame's start and end paused out. Pausing has a
// cost of its own, so each body records many draws per frame to spread it. Refused commands are
// looked for once, after the loop.
template <class Body>
void PerFrame(benchmark::State& state, ModelScene& scene, Body body) {
  for (auto _ : state) {
    state.PauseTiming();
    scene.BeginFrame();
    state.ResumeTiming();
    body();
    state.PauseTiming();
    scene.EndFrame();
    state.ResumeTiming();
  }
  if (scene.Refused()) state.SkipWithError("the cue refused commands");
}

void BM_DrawModel(benchmark::State& state) {
  ModelScene scene;
  if (!scene.ok()) return state.SkipWithError("the model was not set up");
  const Mat44& c = scene.camera();
  PerFrame(state, scene, [&] {
    // Eight models of 64 nodes make 512 mesh draws per frame.
    for (int m = 0; m < kModelsPerFrame; ++m)
      DrawModel(&scene.root(), nullptr, &c, &c, nullptr, kAllBits, nullptr, nullptr, -1, -1, nullptr);
  });
  state.SetItemsProcessed(state.iterations() * kModelsPerFrame * kNodes);
}
BENCHMARK(BM_DrawModel)->Unit(benchmark::kMicrosecond);

// The reference: the mesh draws DrawModel makes, called directly.
void BM_DrawMeshPerNode(benchmark::State& state) {
  ModelScene scene;
  if (!scene.ok()) return state.SkipWithError("the model was not set up");
  const Mat44& c = scene.camera();
  // Neutral colours: multiplying by one and adding zero.
  const Vec4 white = {1, 1, 1, 1}, none = {};
  ModelNode& root = scene.root();
  PerFrame(state, scene, [&] {
    for (int m = 0; m < kModelsPerFrame; ++m)
      for (int i = 0; i < root.m_numdrawnode; ++i) {
        // Takes the same nodes in the same flattened order, so the difference from BM_DrawModel is
        // what DrawModel spends around the mesh draws.
        ModelNode* node = root.m_drawnodes[i];
        node->m_mesh->DrawMesh(&node->m_world, &c, &c, node->m_group, 0, 0, nullptr, &white, &none, -1, -1, -1, -1);
      }
  });
  state.SetItemsProcessed(state.iterations() * kModelsPerFrame * kNodes);
}
BENCHMARK(BM_DrawMeshPerNode)->Unit(benchmark::kMicrosecond);

// A list of 255 entries, queued once and flushed every frame.
void QueueFullList(ModelNode& root) {
  // Cleared first so that the list holds these entries and nothing left from an earlier benchmark.
  // 255 entries over 64 nodes wrap round: entry 64 is node 0 again, and node 63 appears three
  // times where the others appear four.
  ResetModelDrawList();
  for (int e = 0; e < kModelDrawLast; ++e)
    SubmitModelDraw(root.m_drawnodes[e % kNodes], nullptr, nullptr, nullptr, nullptr, nullptr, 0);
}

void BM_FlushModelDrawList(benchmark::State& state) {
  ModelScene scene;
  if (!scene.ok()) return state.SkipWithError("the model was not set up");
  QueueFullList(scene.root());
  const Mat44& c = scene.camera();
  PerFrame(state, scene, [&] { FlushModelDrawList(nullptr, &c, &c, nullptr, 0); });
  state.SetItemsProcessed(state.iterations() * kModelDrawLast);
  // The list outlives this function but its entries point at nodes of the local scene, so it is
  // emptied before the scene is destroyed.
  ResetModelDrawList();
}
BENCHMARK(BM_FlushModelDrawList)->Unit(benchmark::kMicrosecond);

// The reference: the entries' mesh draws, called directly.
void BM_DrawMeshPerEntry(benchmark::State& state) {
  ModelScene scene;
  if (!scene.ok()) return state.SkipWithError("the model was not set up");
  QueueFullList(scene.root());
  const Mat44& c = scene.camera();
  // Reads the queued entries without flushing them, so nodes, order and colours match what
  // BM_FlushModelDrawList works through.
  const ModelDrawList& list = GetModelDrawList();
  PerFrame(state, scene, [&] {
    for (int e = 0; e < list.count; ++e) {
      const ModelDrawEntry& entry = list.entries[e];
      ModelNode* node = entry.node;
      node->m_mesh->DrawMesh(&node->m_world, &c, &c, node->m_group, 0, 0, nullptr, &entry.colourMul, &entry.colourAdd,
                             -1, -1, -1, -1);
    }
  });
  state.SetItemsProcessed(state.iterations() * kModelDrawLast);
  ResetModelDrawList();
}
BENCHMARK(BM_DrawMeshPerEntry)->Unit(benchmark::kMicrosecond);

// The vertex and pixel callbacks of one lit, shadowed draw of kind 17.
void RunCallbacks(benchmark::State& state, bool changing) {
  // The scene supplies a started graphics system and a real mesh; the draw context is then built
  // by hand, so the callbacks run without DrawMesh around them.
  ModelScene scene;
  if (!scene.ok()) return state.SkipWithError("the model was not set up");
  auto game = std::make_unique<GameMain>();
  game->sceneLit = 1;
  CpMCObj* mesh = scene.root().m_drawnodes[0]->m_mesh;
  Mat44 world = Mat44{}.SetIdentity();
  Vec4 colour = {1, 1, 1, 1};
  // Fields not set below stay zero. The context keeps pointers to world and colour, so changing
  // those two in the loop is enough for the callbacks to see new values.
  MeshDrawContext context{};
  context.set = 17;
  context.world = &world;
  context.view = context.projection = &scene.camera();
  context.materialColour = &colour;
  context.overrideArg1 = 0x8000;
  context.stageCodes[0] = kStageVertex;
  context.stageCodes[4] = kStagePixel;
  context.gs = &scene.gs();
  context.mesh = mesh;
  // The part record points back to the context, so both must stay alive through the loop. Its copy
  // is filled from the mesh's single part.
  MeshPartRecord part{&context, 0, 1, {}};
  CopyMeshPart(&part.copy, &mesh->parts[0]);
  // Lives outside the frame body, so the values keep rising from one frame to the next instead of
  // starting over.
  float step = 0.0f;
  PerFrame(state, scene, [&] {
    for (int k = 0; k < kCallbacksPerFrame; ++k) {
      // Changes the world matrix and the material colour before each pair of calls, so neither can
      // match the previous upload. The branch is taken or skipped for a whole run.
      if (changing) {
        step += 1.0f;
        world.m[12] = step;
        colour.x = step;
      }
      MeshShaderSetupAlt(game.get(), &context);
      MeshShaderSetup(game.get(), &part);
    }
  });
  // An item is one pair of callbacks, the work of one draw.
  state.SetItemsProcessed(state.iterations() * kCallbacksPerFrame);
}

void BM_MeshCallbacksUnchanged(benchmark::State& state) { RunCallbacks(state, false); }
BENCHMARK(BM_MeshCallbacksUnchanged)->Unit(benchmark::kMicrosecond);

void BM_MeshCallbacksChangingEveryDraw(benchmark::State& state) { RunCallbacks(state, true); }
BENCHMARK(BM_MeshCallbacksChangingEveryDraw)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
