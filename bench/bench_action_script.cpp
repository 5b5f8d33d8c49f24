// One tick of 512 characters running both layers of written action scripts
// (constant arguments, an expression naming an animation, a wait and a jump
// back), beside a loop that walks the same statements by their tags and
// lengths only: the cost of running a statement over the floor of stepping
// over its bytes. Items are statements, so the two rates compare per
// statement; the executor's per-character cost is its time over 512.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "actor/actor_pools.h"
#include "actor/char_mgr.h"
#include "chardef/action_script.h"
#include "chardef/object_set.h"
#include "core/memory/mem_alloc.h"
#include "model/model_node.h"
#include "shell/frame_step.h"
#include "tests/support/action_script_writer.h"
#include "tests/support/actor_world.h"
#include "tests/support/expr_code.h"
#include "tests/support/test_game.h"

namespace {

constexpr int kCharacters = 512;
constexpr uint16_t kStep = 0xC010, kWait = 0xC001, kLoop = 0xC00B;
int64_t g_statements = 0;

int32_t Step(CCharMgr*, ActionContext*) {
  ++g_statements;
  return kActionGoOn;
}
int32_t WaitFor(CCharMgr* c, ActionContext* x) {
  ++g_statements;
  return c->layers[x->layer].waitTime >= x->args[0].value.AsFloat() ? kActionGoOn : kActionWait;
}
int32_t Loop(CCharMgr* c, ActionContext* x) {
  ++g_statements;
  *x->next = c->layers[x->layer].scriptBase;
  return kActionDone;
}

std::vector<uint8_t> Script() {
  ActionScriptWriter w;
  for (int i = 0; i < 3; ++i)
    w.Word(kStep).Int(i).Float(2.5f).Expr(ExprCode().Named(28, "ANI_B").Int(1).Op(6).End().bytes);
  return w.Word(kWait).Int(1).Word(kLoop).Text("ANI_A").End();
}

struct Setup {
  Setup() {
    CoreSystemInit();
    pools = std::make_unique<ActorPools>(1);
    SetMeasuredFrameRate(30.0f);
    ActionCommandTable[kStep - kActionOpcodeFirst] = &Step;
    ActionCommandTable[kWait - kActionOpcodeFirst] = &WaitFor;
    ActionCommandTable[kLoop - kActionOpcodeFirst] = &Loop;
    ObjectSetTable& t = world.game->objectSets;
    t.Init(world.game.get());
    kind = t.OpenObjectSet("bench", "body");
    t.InitAnimeSet(kind, 2);
    script = Script();
    ObjectSet& set = *t.GetObjectSet(kind);
    set.animCount = 0;
    for (const char* name : {"ANI_A", "ANI_B"}) {
      AnimeSet& e = set.anims[set.animCount++];
      std::strcpy(e.name, name);
      e.sum = NameByteSum(e.name);
      e.script = script.data();
      e.scriptSize = static_cast<int32_t>(script.size());
    }
    for (ModelNode& n : nodes) {
      std::memset(static_cast<void*>(&n), 0, sizeof n);
      InitModelNode(&n);
    }
    chars = std::make_unique<CCharMgr[]>(kCharacters);
    for (int i = 0; i < kCharacters; ++i) {
      CCharMgr& c = chars[i];
      c.objectSetTable = &t;
      c.motion.objectSetIndex = kind;
      c.motion.layerNode[0] = &nodes[0];
      c.motion.layerNode[1] = &nodes[1];
      c.kind = 1;
      c.ChangeAnimation(0, -1, 1);
    }
  }
  ~Setup() {
    chars.reset();
    ObjectSet& set = *world.game->objectSets.GetObjectSet(kind);
    for (int i = 0; i < set.animCount; ++i) set.anims[i].script = nullptr;
    world.game->objectSets.FreeAll();
    pools.reset();
    CoreSystemExit();
  }

  TestGame world;
  std::unique_ptr<ActorPools> pools;
  int32_t kind = -1;
  std::vector<uint8_t> script;
  ModelNode nodes[2];
  std::unique_ptr<CCharMgr[]> chars;
};

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Long(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

void BM_ExecutorTick(benchmark::State& state) {
  Setup setup;
  g_statements = 0;
  for (auto _ : state)
    for (int i = 0; i < kCharacters; ++i) setup.chars[i].RunActionScript(1.0f, 1.0f, -1);
  state.SetItemsProcessed(g_statements);
  state.counters["per_character_ns"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kCharacters, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ExecutorTick);

// The same statements a tick runs (on average half of the script a layer),
// walked by tags and lengths.
void BM_WalkStatements(benchmark::State& state) {
  Setup setup;
  const uint8_t* base = setup.script.data();
  const uint8_t* end = base + setup.script.size();
  int64_t statements = 0;
  for (auto _ : state) {
    for (int i = 0; i < kCharacters * 2; ++i) {
      uint32_t sum = 0;
      for (const uint8_t* p = base; end - p >= 2 && Word(p) != kActEnd; ++statements) {
        sum += Word(p);
        p += 2;
        while (end - p >= 2 && Word(p) >= kActArgExpr) {
          const uint16_t tag = Word(p);
          p += 2;
          if (tag == kActArgInt || tag == kActArgFloat)
            p += 4;
          else
            p += 4 + Long(p) + (tag == kActArgText ? 1 : 0);
        }
      }
      benchmark::DoNotOptimize(sum);
    }
  }
  state.SetItemsProcessed(statements);
}
BENCHMARK(BM_WalkStatements);

}  // namespace

BENCHMARK_MAIN();
