// One AI step of 50, 100 and 200 plain rule-table monsters engaged with the
// party in reach, each running a 72-rule table: a target rule that fires
// every tick and seven rules out of reach whose failures chain into chained
// rules that fail back, so that every pass tests a full set. The reference
// in the same run is the same monsters with the rules off (AI mode 1): the
// ratio of the two is the cost of the rules over the rest of the step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/actor_bench_world.h"
#include "enemy/core/monster.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "platform/crt.h"
#include "tests/support/expr_code.h"
#include "tests/support/script_ai_writer.h"

namespace {

std::vector<MonsterAIRule> RuleTable() {
  ScriptAiWriter file;
  AiRule target;
  target.opcode = 68;  // the leader
  target.parameter = 30;
  target.args[0] = ExprCode().Float(1.5f).End().bytes;
  file.Rule(0, target);
  for (uint8_t r = 1; r < 8; ++r) {
    AiRule far;
    far.opcode = static_cast<int8_t>(r);
    far.minDistance = 40.0f;  // the party stands 5 away
    far.selfCondition = 6;
    far.targetCondition = 2;
    far.nextOnFail = r;
    far.variableCode = 17;
    far.args[0] = ExprCode().Int(r).End().bytes;
    file.Rule(r, far);
  }
  for (size_t c = 8; c < 72; ++c) {
    AiRule chained;
    chained.opcode = 1;
    chained.probability = 0;
    file.Rule(c, chained);
  }
  const std::vector<uint8_t> bytes = file.RuleBytes();
  std::vector<MonsterAIRule> table(kRuleTableRecords);
  ReadRuleTable(bytes.data(), table.data());
  return table;
}

class World : public ActorBenchWorld {
public:
  World(int count, bool rulesOn) : table_(RuleTable()) {
    crt::srand(7);
    leader_ = new CCharMgr();
    leader_->kind = 1;
    leader_->status.hp = leader_->status.maxHp = 100.0f;
    game_->game->ControlledCharacter = leader_;
    game_->game->partyChars.entries[0].character = leader_;
    for (int i = 0; i < count; ++i) {
      auto* m = new CMonsSAI();
      m->kind = 4;
      m->status.hp = m->status.maxHp = 100.0f;
      const float a = static_cast<float>(i) * 0.0314159f;
      m->SetPos(5.0f * std::cos(a), 5.0f * std::sin(a), 0.0f);
      m->homePoint = *m->GetPos();
      m->motion.actionRange = 1000.0f;
      m->motion.blindAngle = 4.0f;
      m->motion.loseSightDistance = 1000.0f;
      m->motion.loseSightTime = 1000000;
      m->motion.speedScale = 1.0f;
      m->ai.rules = table_.data();
      m->ai.settings.ruleMode = rulesOn ? 0 : 1;
      m->thinkState.alertState = kAlertEngaged;
      monsters_.push_back(m);
    }
  }
  void Tick() {
    for (CMonsSAI* m : monsters_) {
      m->AIStep(0);
      // The step stands the monsters still: no order, motion or rest stays.
      m->thinkState.order.code = 0;
      m->work.ruleRestTimer = 0.0f;
      ++m->thinkState.updateCounter;
    }
  }

private:
  std::vector<MonsterAIRule> table_;
  CCharMgr* leader_ = nullptr;
  std::vector<CMonsSAI*> monsters_;
};

void RunRules_AiStep(benchmark::State& state) {
  World world(static_cast<int>(state.range(0)), true);
  for (auto _ : state) world.Tick();
  state.counters["monsters"] = static_cast<double>(state.range(0));
}
BENCHMARK(RunRules_AiStep)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

void RunRules_ReferenceRulesOff(benchmark::State& state) {
  World world(static_cast<int>(state.range(0)), false);
  for (auto _ : state) world.Tick();
  state.counters["monsters"] = static_cast<double>(state.range(0));
}
BENCHMARK(RunRules_ReferenceRulesOff)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
