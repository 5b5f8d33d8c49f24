// The rule AI over a kind's AI settings and rule table from the input: an
// engaged monster with the leader in reach runs its rules for 64 ticks, its
// orders ended after each tick as the movement executor would end them.
// The chain stays inside the table and agrees with its index.
//
// Input: the 16 bytes of the AI settings as a script-AI file holds them,
// then the 72 rule records of 128 bytes; missing bytes 0.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "actor/actor_pools.h"
#include "actor/player.h"
#include "combat/script_ai.h"
#include "enemy/core/monster.h"
#include "fuzz/harness.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "platform/crt.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "tests/support/expr_code.h"
#include "tests/support/script_ai_writer.h"

namespace {

constexpr int32_t kTicks = 64;

CGame* g_game = nullptr;
GameMain* g_scene = nullptr;

// The settings and the table of a script-AI file, as the input.
std::vector<uint8_t> InputOf(const ScriptAiWriter& file) {
  const std::vector<uint8_t>& bytes = file.Bytes();
  return {bytes.begin() + ScriptAiFile::kSettingsAt, bytes.end()};
}

AiRule Rule(int8_t opcode, uint8_t next) {
  AiRule r;
  r.opcode = opcode;
  r.nextOnFire = next;
  r.args[0] = ExprCode().Float(2.0f).End().bytes;
  return r;
}

}  // namespace

void FuzzSetUp() {
  auto* global = new CGLOBAL;
  SetGlobalObject(global);
  g_game = new CGame;
  g_scene = new GameMain;
  g_game->gameMain = g_scene;
  g_scene->game = g_game;
  global->game = g_game;
  g_game->global = global;
  for (int32_t& slot : g_scene->ActiveParty) slot = -1;
  FuzzCheck(CreateActorPools(1), "no actor pools");
  SetMeasuredFrameRate(30.0f);
}

void FuzzSeeds(FuzzSeedList& seeds) {
  // Approach, attack in reach, a chained retreat.
  AiRule approach = Rule(43, 0);
  approach.minDistance = 3.0f;
  AiRule attack = Rule(1, 2);
  attack.maxDistance = 3.0f;
  attack.cooldown = 20;
  seeds.Add(InputOf(ScriptAiWriter().Rule(0, approach).Rule(1, attack).Rule(16, Rule(45, 0))));
  // Target and style opcodes chaining, variables, a stop code.
  AiRule target = Rule(68, 9);
  target.variableCode = 9;
  target.variableOperand = 127;
  AiRule counted = Rule(2, 255);
  counted.variableCode = 25;
  counted.variableOperand = 3;
  seeds.Add(InputOf(ScriptAiWriter().FirstRule(0).Rule(0, target).Rule(9, Rule(77, 64)).Rule(71, counted)));
  seeds.Add(InputOf(ScriptAiWriter().FirstRule(-1).NumberedRules()));
}

void FuzzInput(const uint8_t* data, size_t size) {
  // The input laid over a zero-filled file from the settings on.
  std::vector<uint8_t> file(ScriptAiFile::kSize, 0);
  std::memcpy(file.data() + ScriptAiFile::kSettingsAt, data,
              std::min(size, static_cast<size_t>(ScriptAiFile::kSize - ScriptAiFile::kSettingsAt)));
  std::vector<MonsterAIRule> table(kRuleTableRecords);
  ReadRuleTable(file.data() + ScriptAiFile::kRulesAt, table.data());
  crt::srand(static_cast<uint32_t>(size));
  std::memset(SharedAiVariables(), 0, sizeof(int32_t) * kSharedAiVariables);

  auto* leader = new CPlayer;
  leader->kind = 1;
  leader->motion.position = Vec4{0.0f, 2.0f, 0.0f, 1.0f};
  leader->status.hp = leader->status.maxHp = 100.0f;
  g_game->ControlledCharacter = leader;

  auto* m = new CMonsSAI;
  m->Init();
  m->kind = 4;
  m->status.hp = m->status.maxHp = 100.0f;
  m->timeScale = m->timeScale2 = 1.0f;
  m->motion.actionRange = 20.0f;
  m->ai.settings = ScriptAiFile::ReadSettings(file.data());
  m->ai.rules = table.data();
  m->thinkState.alertState = kAlertEngaged;
  m->thinkState.updateCounter = 1;
  m->ruleTargetDistSqXY = 4.0f;

  for (int32_t tick = 0; tick < kTicks; ++tick) {
    m->RunRules();
    FuzzCheck(m->chainRule == nullptr ||
                  (m->chainRule >= table.data() + kMainRules && m->chainRule < table.data() + kRuleTableRecords),
              "the chain left the table");
    FuzzCheck(m->chainRule == nullptr || m->chainRule == table.data() + kMainRules + m->chainRuleIndex,
              "the chained rule and its index differ");
    m->thinkState.order.code = 0;
    m->thinkState.hookSelector = 0;
    m->motion.target = nullptr;
  }

  g_game->ControlledCharacter = nullptr;
  delete m;
  delete leader;
}
