// The game scene's two ordered update passes over a full object array of
// 512 objects: 100 active ones in parent chains of four (each child placed
// before its parent in the array, so the ordering sweeps have work to do),
// 206 idle ones and 206 parked ones with a model. The reference in the same
// run makes the same virtual calls in plain array order, without ordering,
// parking rules or lists: the ratio is the cost of the passes' bookkeeping.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "actor/char_mgr.h"
#include "actor/object_post_update.h"
#include "bench/actor_bench_world.h"
#include "core/memory/mem_alloc.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/scene/update_passes.h"
#include "model/model_node.h"
#include "tests/support/model_tree_builder.h"
#include "tests/support/test_game.h"

namespace {

constexpr int kObjects = 512;
constexpr int kActive = 100;
constexpr int kChain = 4;
constexpr int kIdle = 206;

// An object whose pass calls cost almost nothing, so that the passes' own
// work shows.
class BenchChar : public CCharMgr {
public:
  int Update(int32_t, int32_t lastTick, int32_t counting) override {
    work += lastTick + counting;
    return 1;
  }
  int UpdatePose(int32_t quarter) override {
    work += quarter;
    return 1;
  }
  void UpdateHeadLook() override { ++work; }
  int64_t work = 0;
};

class World : public ActorBenchWorld {
public:
  World() {
    BenchChar* chain[kChain] = {};
    for (int i = 0; i < kObjects; ++i) {
      auto* c = new BenchChar();
      c->kind = 4;
      c->arrangeId = i;
      if (i < kActive) {
        // Each chain's child comes before its parent.
        chain[i % kChain] = c;
        if (i % kChain == kChain - 1)
          for (int k = 0; k + 1 < kChain; ++k) chain[k]->motion.parent = chain[k + 1];
        c->SetPos(static_cast<float>(i), 0.0f, 0.0f);
      } else if (i < kActive + kIdle) {
        c->SetPos(50.0f, static_cast<float>(i), 0.0f);
      } else {
        c->SetPos(-100000.0f, 0.0f, 0.0f);
        c->motion.model = model_tree::Root();
      }
    }
  }

  void Passes() {
    PreUpdatePass();
    UpdatePassA(1, 0);
    UpdatePassB();
    game_->game->time.GameTicks += 1.0f;
  }

  // The same calls in array order.
  static void PlainCalls() {
    for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
      CArrangeBase* o = GetArrangeObject(i);
      o->ClearFrameFlags();
    }
    for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
      CArrangeBase* o = GetArrangeObject(i);
      if (o->GetPos()->x >= -50000.0f) o->Update(0, 1, 0);
    }
    for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
      auto* c = static_cast<CCharMgr*>(GetArrangeObject(i));
      if (c->GetPos()->x < -50000.0f) continue;
      c->UpdatePose(static_cast<int32_t>(i % 4 == 0));
      c->UpdateHeadLook();
      ObjectPostUpdate(c);
    }
  }

private:
};

void UpdatePasses_Ordered(benchmark::State& state) {
  World world;
  for (auto _ : state) world.Passes();
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(UpdatePasses_Ordered);

void UpdatePasses_PlainArrayOrder(benchmark::State& state) {
  World world;
  for (auto _ : state) World::PlainCalls();
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(UpdatePasses_PlainArrayOrder);

}  // namespace

BENCHMARK_MAIN();
