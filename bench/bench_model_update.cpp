// The per-frame model update of a skinned, key-animated model of 82 nodes
// (a skin over a 70-bone skeleton, and 10 animated parts), in nanoseconds
// per node of the update list: the flat walk, the recursive walk of the
// same model, and a reference in the same run that only multiplies each
// node's stored local matrix by its parent's world matrix, in list order.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/file/file_cache.h"
#include "core/file/file_system.h"
#include "core/file/safe_file.h"
#include "core/memory/mem_alloc.h"
#include "graphics/device/graphic_system.h"
#include "graphics/texture/tex_mgr.h"
#include "model/bone_setup.h"
#include "model/model_file.h"
#include "model/model_load.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "model/model_update.h"
#include "tests/support/model_writer.h"

namespace {

constexpr int kBones = 70;
constexpr int kParts = 10;

KeyAnimSpec RandomAnim(std::mt19937& rng) {
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  KeyAnimSpec anim;
  for (int k = 0; k < 6; ++k) {
    anim.tracks[0].push_back({.frame = 8 * k, .value = {u(rng), u(rng) + 1.5f, u(rng), 0}, .kind = 4});
    std::array<float, 4> q = {u(rng) * 0.3f, u(rng) * 0.3f, u(rng) * 0.3f, 1.0f};
    anim.tracks[1].push_back({.frame = 8 * k, .value = q});
  }
  return anim;
}

ByteVector ModelFile() {
  std::mt19937 rng(5);
  std::vector<std::string> bones;
  std::vector<std::vector<std::string>> children(kBones);
  for (int i = 0; i < kBones; ++i) {
    bones.push_back("Bip01 " + std::to_string(i));
    if (i > 0) children[std::uniform_int_distribution<int>(std::max(0, i - 4), i - 1)(rng)].push_back(bones.back());
  }
  std::vector<std::string> top = {"body", bones[0]};
  for (int p = 0; p < kParts; ++p) top.push_back("part" + std::to_string(p));
  It3Writer w;
  w.Chunk("INFO", InfoBody({.name = "root"})).Chunk("CHID", ChildBody(top));
  w.Chunk("INFO", InfoBody({.name = "body", .attr = 0x100}));
  w.Chunk("BON3", BoneBody("BON3", {.owner = bones[0], .bones = bones, .skeleton = bones, .capacity = kBones}));
  for (int i = 0; i < kBones; ++i) {
    w.Chunk("INFO", InfoBody({.name = bones[i], .attr = 0x100000}));
    if (!children[i].empty()) w.Chunk("CHID", ChildBody(children[i]));
    w.Chunk("KAN5", KeyAnimBody("KAN5", RandomAnim(rng)));
  }
  for (int p = 0; p < kParts; ++p) {
    w.Chunk("INFO", InfoBody({.name = "part" + std::to_string(p), .attr = 0x100100}));
    w.Chunk("KAN5", KeyAnimBody("KAN5", RandomAnim(rng)));
  }
  return w.Bytes();
}

ModelNode* Load(const ByteVector& bytes, bool flat) {
  auto* root = static_cast<ModelNode*>(MemAlloc(sizeof(ModelNode), "bench"));
  std::memset(static_cast<void*>(root), 0, sizeof(ModelNode));
  InitModelNode(root);
  FileCache::Register("actor.it3", static_cast<uint32_t>(bytes.size()), bytes.data(), 0);
  CSafeFile f;
  f.Open("model/actor.it3", "rb");
  ReadIt3Model(root, &f, 0, 0, 0, 0);
  f.Close();
  FileCache::ClearSlot(0);
  FreeChildNames(root);
  SetupModelBones(root);
  FlattenModelTree(root, nullptr, 0, 0, 0);
  // The recursive model keeps its lists only to count and order the work.
  if (!flat) root->m_flat = 0;
  return root;
}

struct World {
  GraphicSystem graphics{};
  CTexMgr textures;
  ByteVector bytes;
  ModelNode* flat = nullptr;
  ModelNode* tree = nullptr;
  Mat44 base;

  World() {
    CoreSystemInit();
    FileSystemInit();
    textures.Init(nullptr);
    graphics.skinning = 1;
    g_sharedModelTables.graphics = &graphics;
    bytes = ModelFile();
    flat = Load(bytes, true);
    tree = Load(bytes, false);
    MatRotationZ(base, 0.4f).SetTranslation({10, 20, 0, 0});
  }
};

World& GetWorld() {
  static World world;
  return world;
}

void PerNode(benchmark::State& state, int nodes) {
  // Inverted rate: seconds per unit, the units counted in billionths.
  state.counters["ns_per_node"] =
      benchmark::Counter(static_cast<double>(nodes) * static_cast<double>(state.iterations()) * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["nodes"] = nodes;
}

void Walk(benchmark::State& state, ModelNode* root) {
  World& w = GetWorld();
  float t = 0.0f;
  for (auto _ : state) {
    UpdateModel(root, &w.base, nullptr, nullptr, t, nullptr, 0);
    t = t < 39.0f ? t + 0.37f : 0.0f;
    benchmark::DoNotOptimize(root->m_animnodes[root->m_numanimnode - 1]->m_world);
  }
  PerNode(state, root->m_numanimnode);
}

void BM_FlatWalk(benchmark::State& state) { Walk(state, GetWorld().flat); }
BENCHMARK(BM_FlatWalk);

void BM_RecursiveWalk(benchmark::State& state) { Walk(state, GetWorld().tree); }
BENCHMARK(BM_RecursiveWalk);

// Reference: the least an update can do, one matrix product a node.
void BM_LocalTimesParentReference(benchmark::State& state) {
  World& w = GetWorld();
  ModelNode** list = w.flat->m_animnodes;
  const int n = w.flat->m_numanimnode;
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      ModelNode* node = list[i];
      const Mat44& parent = node->m_parent != nullptr ? node->m_parent->m_world : w.base;
      node->m_local.Mul(node->m_world, parent);
    }
    benchmark::DoNotOptimize(list[n - 1]->m_world);
  }
  PerNode(state, n);
}
BENCHMARK(BM_LocalTimesParentReference);

}  // namespace

BENCHMARK_MAIN();
