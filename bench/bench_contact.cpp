// Contact and target search. The contact step of every character of a
// crowd (50 or 100 characters of two volumes each, packed so that many
// touch) with the contact pool filled to its 256 entries by far, inactive
// owners; the reference in the same run is the same pair tests called
// directly over the same pairs, without the pool walk, the filters or the
// lock. The facing search over a full object array of 512 characters; its
// reference is a plain nearest-distance loop over the same 512 positions.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "actor/char_atari.h"
#include "actor/char_mgr.h"
#include "actor/contact_table.h"
#include "bench/actor_bench_world.h"
#include "core/memory/mem_alloc.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "tests/support/model_tree_builder.h"
#include "tests/support/test_game.h"

namespace {

constexpr uint32_t kPoolEntries = 256;
constexpr int kObjects = 512;

// A volume on the contact layer, body and targetable, at the position.
void AddVolume(ModelNode* root, const char* name, uint32_t shapeAttr, Vec4 at) {
  ModelNode* v = AddModelNode(root, name, -1);
  v->m_attr |= shapeAttr | 0x180;
  v->m_state |= 0x1;
  v->m_atkmask = 2;
  v->m_defmask = 15;
  v->m_bbox[0] = Vec4{-0.5f, -0.5f, -1.0f, 0.5f};
  v->m_bbox[1] = Vec4{0.5f, 0.5f, 1.0f, 0.0f};
  v->m_bsphere = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
  v->m_world.SetTranslation(at);
}

class World : public ActorBenchWorld {
public:
  World() {
    FillContactTestTable();
  }

  // n characters on a grid 1.2 apart, a sphere and a cylinder each; then
  // far, inactive owners until the pool is full.
  void Crowd(int n) {
    const uint32_t shapes[3] = {kAttrCollisionBox, kAttrCollisionSphere, kAttrCollisionCylinder};
    for (int i = 0; i < n; ++i) {
      auto* c = new CCharMgr();
      c->kind = 2;
      const Vec4 at = Vec4::Vec4XYZ(1.2f * static_cast<float>(i % 10), 1.2f * static_cast<float>(i / 10), 0.0f);
      c->SetPos(at.x, at.y, at.z);
      c->motion.activityLevel = 1.0f;
      c->motion.weight = 1.0f + static_cast<float>(i % 3);
      c->motion.model = model_tree::Root();
      AddVolume(c->motion.model, "a", shapes[i % 3], at);
      AddVolume(c->motion.model, "b", shapes[(i + 1) % 3], Vec4::Vec4XYZ(at.x + 0.4f, at.y, at.z + 0.5f));
      c->BuildAtariList(0x11);
      crowd_.push_back(c);
    }
    while (CharAtariPool.count < kPoolEntries) {
      auto* far = new CCharMgr();
      far->kind = 2;
      far->motion.model = model_tree::Root();
      AddVolume(far->motion.model, "f", kAttrCollisionSphere, Vec4::Vec4XYZ(500.0f, 500.0f, 0.0f));
      far->BuildAtariList(0x11);
    }
  }

  // The pairs the contact step puts to the pair tests: each own entry
  // against every entry of another active owner.
  struct Pair {
    const ModelNode* a;
    const ModelNode* b;
    ContactTest test;
  };
  std::vector<Pair> Pairs() const {
    std::vector<Pair> pairs;
    for (CCharMgr* c : crowd_) {
      for (int32_t k = 0; k < c->atariCount; ++k) {
        const ModelNode* a = c->atariList[k]->node;
        for (uint32_t i = 0; i < CharAtariPool.count; ++i) {
          const auto* e = static_cast<const CharAtari*>(CharAtariPool.items[i]);
          if (e->owner == c || !(e->owner->motion.activityLevel > 0.0f)) continue;
          pairs.push_back({a, e->node, ContactTestTable[ContactShape(a) * 3 + ContactShape(e->node)]});
        }
      }
    }
    return pairs;
  }

  const std::vector<CCharMgr*>& crowd() const { return crowd_; }
  GameMain& main() { return *game_->main; }

private:
  std::vector<CCharMgr*> crowd_;
};

void BM_ContactStep(benchmark::State& state) {
  World world;
  world.Crowd(static_cast<int>(state.range(0)));
  int64_t contacts = 0;
  for (auto _ : state) {
    for (CCharMgr* c : world.crowd()) {
      contacts += c->ContactStep(0x30, 0, nullptr, 0xF, 0, nullptr, 0);
      c->motion.pushVector.Clear();
    }
  }
  benchmark::DoNotOptimize(contacts);
}
BENCHMARK(BM_ContactStep)->Arg(50)->Arg(100);

void BM_PairTestsDirect(benchmark::State& state) {
  World world;
  world.Crowd(static_cast<int>(state.range(0)));
  const std::vector<World::Pair> pairs = world.Pairs();
  int64_t contacts = 0;
  for (auto _ : state) {
    for (const World::Pair& p : pairs) {
      Vec4 pa;
      Vec4 pb;
      contacts += p.test(0, p.a, p.b, &pa, &pb, 1.0f, 1.0f);
      benchmark::DoNotOptimize(pa);
    }
  }
  benchmark::DoNotOptimize(contacts);
}
BENCHMARK(BM_PairTestsDirect)->Arg(50)->Arg(100);

// 512 monsters scattered within the range around the searcher.
class Scatter {
public:
  Scatter() {
    uint32_t seed = 54;
    auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return static_cast<float>((seed >> 8) % 20000) / 100.0f - 100.0f;
    };
    searcher_ = new CCharMgr();
    searcher_->kind = 2;
    for (int i = 1; i < kObjects; ++i) {
      auto* c = new CCharMgr();
      c->kind = 4;
      c->SetPos(next(), next(), next() * 0.05f);
      c->motion.activityLevel = 1.0f;
      c->status.hp = 10.0f;
    }
    for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) positions_.push_back(*GetArrangeObject(i)->GetPos());
  }
  CCharMgr* searcher() const { return searcher_; }
  const std::vector<Vec4>& positions() const { return positions_; }

private:
  CCharMgr* searcher_;
  std::vector<Vec4> positions_;
};

void BM_FindFacingTarget(benchmark::State& state) {
  World world;
  Scatter scatter;
  for (auto _ : state) {
    benchmark::DoNotOptimize(world.main().FindFacingTarget(scatter.searcher(), 196.0f, 0.7f, 2.0f, 4, 0, 1));
  }
}
BENCHMARK(BM_FindFacingTarget);

void BM_NearestDistanceLoop(benchmark::State& state) {
  World world;
  Scatter scatter;
  const Vec4 from = *scatter.searcher()->GetPos();
  for (auto _ : state) {
    float best = 196.0f * 196.0f;
    int found = -1;
    const std::vector<Vec4>& p = scatter.positions();
    for (size_t i = 0; i < p.size(); ++i) {
      const float d2 = p[i].DistSq3ScaledZ(from, 0.25f);
      if (d2 < best) {
        best = d2;
        found = static_cast<int>(i);
      }
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_NearestDistanceLoop);

}  // namespace

BENCHMARK_MAIN();
