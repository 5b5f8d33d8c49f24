// One character-mode hit dispatch of an effect node against 256 contact
// entries whose owners each hold 32 busy interval entries of other groups:
// every entry passes the filters, its owner's table is scanned and the
// contact test runs (the node misses, so the tables stay as they are). The
// reference in the same run is the same 256 contact tests called directly,
// without the interval scan, the filters or the lock.
//
// Hit resolution: 200 hits, each on one entry's owner after its contact test
// and contact point, beside the same contact tests and contact points alone.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "actor/char_atari.h"
#include "actor/char_mgr.h"
#include "bench/actor_bench_world.h"
#include "combat/hit_resolve.h"
#include "core/memory/mem_alloc.h"
#include "effect/efx_file.h"
#include "effect/efx_library.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "tests/support/efx_writer.h"
#include "tests/support/model_tree_builder.h"
#include "tests/support/test_game.h"

namespace {

constexpr uint32_t kEntries = 256;
constexpr int32_t kFx = 900;

class World : public ActorBenchWorld {
public:
  World() {
    CGame& game = *game_->game;
    EfxInit(&game.efx, nullptr, 0);
    uint8_t header[kEfxFileHeaderSize] = {};
    const float version = 1.0f;
    std::memcpy(header + 16, &version, sizeof(version));
    EfxDefWriter def(kFx);
    def.Base({});
    const ByteVector body = def.Bytes();
    EfxParseDefChunk(&game.efx, body.data(), static_cast<uint32_t>(body.size()), header, "bench");
    EfxRebuildDefTable(&game.efx);
    EfxDef* d = EfxFindDef(&game.efx, kFx);
    d->hitFlags = 0x1;
    d->hitInterval = 40;
    EffectHitInfo info{};
    info.side = 4;
    const Vec4 origin{};
    slot_ = &game.efx.slots[EfxCreate(&game.efx, kFx, &origin, nullptr, nullptr, nullptr, 0.0f, &info,
                                      static_cast<int32_t>(sizeof(info)), -1, 0, nullptr, nullptr, -1, 1.0f)];
    for (uint32_t i = 0; i < kEntries; ++i) {
      auto* c = new CCharMgr();
      c->kind = 4;
      // HP that 200 hits an iteration never use up.
      c->status.maxHp = c->status.hp = 1.0e9f;
      c->motion.activityLevel = 1.0f;
      const Vec4 at = Vec4::Vec4XYZ(1.5f * static_cast<float>(i % 16), 1.5f * static_cast<float>(i / 16), 0.0f);
      c->SetPos(at.x, at.y, at.z);
      for (int32_t k = 0; k < CCharMgr::kHitIntervals; ++k)
        c->hitIntervals[k] = {static_cast<uint32_t>(100000 + k), 40 + k};
      c->motion.model = model_tree::Root();
      ModelNode* v = AddModelNode(c->motion.model, "v", -1);
      v->m_attr |= kAttrCollisionSphere | 0x180;
      v->m_state |= 0x1;
      v->m_atkmask = 4;
      v->m_defmask = 15;
      v->m_bsphere = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
      v->m_world.SetTranslation(at);
      c->BuildAtariList(0x201);
    }
  }
  ~World() {
    EfxShutdown(&game_->game->efx);
  }

  GameMain& Main() { return *game_->main; }
  EfxSlot* Slot() { return slot_; }

private:
  EfxSlot* slot_ = nullptr;
};

// Between the characters' volumes: every test runs and misses.
const Vec4 kMiss = Vec4::Vec4XYZ(0.75f, 0.75f, 5.0f);

void BM_HitDispatch(benchmark::State& state) {
  World world;
  Vec4 node = kMiss;
  for (auto _ : state)
    benchmark::DoNotOptimize(world.Main().HitDispatch(0, kMiss.x, kMiss.y, kMiss.z, 0.5f, world.Slot(), &node));
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_HitDispatch);

void BM_ContactTestsDirect(benchmark::State& state) {
  World world;
  std::vector<const CharAtari*> entries;
  for (uint32_t i = 0; i < CharAtariPool.count; ++i) entries.push_back(static_cast<CharAtari*>(CharAtariPool.items[i]));
  for (auto _ : state) {
    int32_t hits = 0;
    for (const CharAtari* e : entries) hits += e->TestHit(&kMiss, 0.5f, world.Slot(), 0.0f, 0.0f);
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_ContactTestsDirect);

constexpr uint32_t kResolved = 200;

std::vector<const CharAtari*> Entries(uint32_t count) {
  std::vector<const CharAtari*> entries;
  for (uint32_t i = 0; i < CharAtariPool.count && i < count; ++i)
    entries.push_back(static_cast<CharAtari*>(CharAtariPool.items[i]));
  return entries;
}

// The entry's contact test at a centre inside its volume and the point the
// hit lands on; false on a miss.
bool Contact(const CharAtari& e, const EfxSlot* slot, Vec4* centre, Vec4* contact) {
  *centre = Vec4::Vec4XYZ(e.node->m_world.m[12], e.node->m_world.m[13], e.node->m_world.m[14] + 0.5f);
  if (e.TestHit(centre, 0.5f, slot, 0.0f, 0.0f) == 0) return false;
  *contact = *centre;
  e.ClampHitPoint(contact, 0, 0.5f, slot, 0.0f, 0.0f);
  return true;
}

void BM_HitResolve(benchmark::State& state) {
  World world;
  const std::vector<const CharAtari*> entries = Entries(kResolved);
  for (auto _ : state) {
    int32_t results = 0;
    for (const CharAtari* e : entries) {
      Vec4 centre, contact;
      if (!Contact(*e, world.Slot(), &centre, &contact)) continue;
      results += HitResolve(nullptr, e->owner, e->node, world.Slot(), &centre, &centre, 1.0f, &contact);
    }
    benchmark::DoNotOptimize(results);
  }
  state.SetItemsProcessed(state.iterations() * kResolved);
}
BENCHMARK(BM_HitResolve);

void BM_ContactTestAndPointDirect(benchmark::State& state) {
  World world;
  const std::vector<const CharAtari*> entries = Entries(kResolved);
  for (auto _ : state) {
    int32_t hits = 0;
    for (const CharAtari* e : entries) {
      Vec4 centre, contact;
      hits += Contact(*e, world.Slot(), &centre, &contact) ? 1 : 0;
      benchmark::DoNotOptimize(contact);
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * kResolved);
}
BENCHMARK(BM_ContactTestAndPointDirect);

}  // namespace

BENCHMARK_MAIN();
