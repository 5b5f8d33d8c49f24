// The expression engine against native code in the same run: EvalExpr on a
// typical monster-rule expression against the same test written in C++, and
// CompileExpr on an event-script condition against one plain pass that only
// classifies its characters (a floor for any compiler).
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstring>
#include <memory>

#include "actor/char_mgr.h"
#include "bench/script_store.h"
#include "core/memory/mem_alloc.h"
#include "platform/crt.h"
#include "script/expr/expr_compile.h"
#include "script/expr/script_base.h"
#include "tests/support/test_game.h"

namespace {

const char kRule[] = "CHRWORK[3] < 50 && rand() % 100 < 30 && FLAG[120] == 1";
const char kCondition[] = "FLAG[1201] == 3 && ITEMWORK[245] >= 2 || WORK[5] + 10 > TEMP[3] * 2";

class Monster : public CCharMgr {
public:
  int GetInfo(ScriptValue* out, int32_t index) override {
    if (index == 3) out->SetFloat(hp);
    return 1;
  }
  float hp = 42.0f;
};

// The core, the store with "OPEPUNC" and a little game state.
struct Setup : ScriptStoreSetup {
  Setup() {
    LoadOpePunc(ctx, KESTROVA_DATA "/inc/opepunc.txt", store.get(), world.game->flags.words);
    world.game->flags.words[120] = 1;
    world.main->itemCounts[245] = 2;
  }
  TestGame world;
  ScriptContext ctx{};
};

void BM_EvalRule(benchmark::State& state) {
  Setup setup;
  Monster monster;
  uint8_t code[256];
  const int32_t n = CompileExpr(setup.ctx, code, kRule, sizeof code, 1, nullptr, nullptr, nullptr);
  if (n < 0) state.SkipWithError("the rule does not compile");
  for (auto _ : state) {
    ScriptValue v{};
    EvalExpr(&v, code, &monster, nullptr, nullptr, n);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_EvalRule);

void BM_NativeRule(benchmark::State& state) {
  Setup setup;
  Monster monster;
  CCharMgr* volatile subject = &monster;
  for (auto _ : state) {
    ScriptValue hp{};
    subject->GetInfo(&hp, 3);
    const bool r = GetArgFloat(hp) < 50.0f && crt::rand() % 100 < 30 && GetGame()->flags.GetFlag(120) == 1;
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_NativeRule);

void BM_CompileCondition(benchmark::State& state) {
  Setup setup;
  uint8_t code[256];
  for (auto _ : state) {
    const int32_t n = CompileExpr(setup.ctx, code, kCondition, sizeof code, 1, nullptr, nullptr, nullptr);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(code);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (sizeof kCondition - 1)));
}
BENCHMARK(BM_CompileCondition);

void BM_ScanCondition(benchmark::State& state) {
  const char* volatile text = kCondition;
  for (auto _ : state) {
    int tokens = 0;
    bool inWord = false;
    for (const char* p = text; *p != '\0'; ++p) {
      const bool word = std::isalnum(static_cast<unsigned char>(*p)) != 0;
      tokens += word && !inWord;
      tokens += !word && *p != ' ';
      inWord = word;
    }
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (sizeof kCondition - 1)));
}
BENCHMARK(BM_ScanCondition);

}  // namespace

BENCHMARK_MAIN();
