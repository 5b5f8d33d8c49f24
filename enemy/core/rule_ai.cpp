// The rule-table AI of the ordinary monsters: each AI step tries the main
// rules, or the chained rule a previous rule selected, and runs the action of
// the first whose conditions, chance, distance, angles, variable test and
// cool-down all hold.
#include <algorithm>
#include <cmath>

#include "combat/think_step.h"
#include "core/math/math_constants.h"
#include "core/math/vector.h"
#include "core/sys/byte_order.h"
#include "enemy/core/monster.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "platform/crt.h"
#include "shell/frame_step.h"

namespace {

// Rule windows are stored in degrees while the bearings are in radians.
constexpr float kDegree = 0.0174533f;
// A monster being led home longer than this is put on its home point.
constexpr uint8_t kReturnPlacesHome = 30;
// Caps the passes of one tick, so rules that start no motion cannot keep selecting each other
// without end.
constexpr int32_t kRulePasses = 4;
// The leash: a return home along the direction to the home point.
constexpr int32_t kLeashOrder = 5;
constexpr uint32_t kLeashTicks = 15;
constexpr uint32_t kStateLeashOff = 0x1;
// With this mode value AIStep skips RunRules.
constexpr uint8_t kRuleModeOff = 1;
constexpr uint8_t kNextRuleStop = 255;
constexpr int32_t kChainCodes = 64;

constexpr int32_t kConditionMap = 739;  // the map condition 13 asks for
constexpr float kGaugeCondition = 75.0f;

// One set for all monsters, so a rule of one monster can set a value that another monster's rule
// tests.
int32_t sharedVariables[kSharedAiVariables];

// Target choice, facing and style opcodes start no motion or order: the
// rules go on within the same tick.
bool LetsRulesGoOn(int32_t opcode) {
  return opcode == 0 || (opcode >= 56 && opcode <= 72) || opcode == 77 || opcode == 78;
}

bool Bit(uint32_t word, int32_t bit) { return ((word >> bit) & 1u) != 0; }

// 127 adds one, -128 takes one off, and any other operand is stored as it is, so those two values
// cannot be set directly.
void Step(int32_t& value, int16_t operand) {
  if (operand == 127)
    ++value;
  else if (operand == -128)
    --value;
  else
    value = operand;
}

}  // namespace

int32_t* SharedAiVariables() { return sharedVariables; }

// Reads one packed record by fixed little-endian offsets, so the layout of the struct does not
// matter. The caller must supply 32 bytes plus three argument blocks of kRuleExprBytes.
MonsterAIRule ReadMonsterAIRule(const uint8_t* p) {
  MonsterAIRule r{};
  r.facingWindow = LoadLeFloat(p);
  r.directionWindow = LoadLeFloat(p + 4);
  r.minDistance = LoadLeFloat(p + 8);
  r.maxDistance = LoadLeFloat(p + 12);
  r.restTime = static_cast<int16_t>(LoadLe16(p + 16));
  r.cooldown = static_cast<int16_t>(LoadLe16(p + 18));
  r.parameter = static_cast<int16_t>(LoadLe16(p + 20));
  r.variableOperand = static_cast<int16_t>(LoadLe16(p + 22));
  r.probability = static_cast<int16_t>(LoadLe16(p + 24));
  r.selfCondition = static_cast<int8_t>(p[26]);
  r.targetCondition = static_cast<int8_t>(p[27]);
  r.opcode = static_cast<int8_t>(p[28]);
  // Kept unsigned: as a signed byte the stop code 255 would turn into -1 and SetNextRule would
  // miss it.
  r.nextOnFire = p[29];
  r.nextOnFail = p[30];
  r.variableCode = static_cast<int8_t>(p[31]);
  for (int32_t k = 0; k < 3; ++k)
    for (int32_t j = 0; j < kRuleExprBytes; ++j) r.args[k][j] = p[32 + k * kRuleExprBytes + j];
  return r;
}

void ReadRuleTable(const uint8_t* bytes, MonsterAIRule* out) {
  for (int32_t i = 0; i < kRuleTableRecords; ++i) out[i] = ReadMonsterAIRule(bytes + i * kRuleRecordBytes);
}

// A null subject means the monster itself, so a target condition without a target is judged on the
// monster. An unknown code fails and keeps its rule from running.
int CMonsSAI::TestCondition(int32_t code, CCharMgr* subject) {
  CCharMgr& s = subject != nullptr ? *subject : *this;
  const GameMain* scene = GetGameMain();
  const float ratio = s.status.hp / s.status.maxHp;
  switch (code) {
    case 0: return 1;
    case 1: return s.status.hp == s.status.maxHp ? 1 : 0;
    case 2: return ratio <= 0.75f ? 1 : 0;
    case 3: return ratio <= 0.5f ? 1 : 0;
    case 4: return ratio <= 0.25f ? 1 : 0;
    case 5: return ratio >= 0.75f ? 1 : 0;
    case 6: return ratio >= 0.5f ? 1 : 0;
    case 7: return ratio >= 0.25f ? 1 : 0;
    case 8:
      // The monster's own flag, whatever the subject; spent by the test.
      if (work.onceFlag != 0) return 0;
      work.onceFlag = 1;
      return 1;
    case 9: return Bit(s.GetActFlags(), 17) ? 1 : 0;
    case 10: return Bit(s.GetActFlags(), 19) ? 1 : 0;
    case 11: return scene != nullptr && scene->partyActionMode != 0 ? 1 : 0;
    case 12: return Bit(s.GetActFlags(), 18) ? 1 : 0;
    case 13: return scene != nullptr && scene->mapNumber == kConditionMap ? 1 : 0;
    case 14: return (s.kind & 1) != 0 && scene != nullptr && scene->CombatGauge >= kGaugeCondition ? 1 : 0;
    case 15:
      if (thinkState.onceFlag2 != 0) return 0;
      thinkState.onceFlag2 = 1;
      return 1;
    case 16: return Bit(s.motion.stateBits, 26) ? 1 : 0;
    case 17: return Bit(s.motion.stateBits, 25) && !Bit(s.motion.stateBits, 26) ? 1 : 0;
    case 18: return Bit(s.motion.stateBits, 25) ? 0 : 1;
    // Asked of the subject, so as a target condition this runs the target's own hook.
    case 19: return s.RuleCondition19() != 0 ? 1 : 0;
    case 20: return s.RuleCondition20() != 0 ? 1 : 0;
    case 21: return s.RuleCondition21() != 0 ? 1 : 0;
    case 22: return s.RuleCondition22() != 0 ? 1 : 0;
    default: return 0;
  }
}

// Codes 17 to 24 test the monster's own variables and 25 to 32 the shared ones: code 27 reads
// sharedVariables[2]. Other codes pass, because the same byte also carries the write codes of
// ApplyVariableOp.
int CMonsSAI::TestVariable(int32_t code, int32_t operand) {
  if (code >= 17 && code <= 24) return work.variables[code - 17] == operand ? 1 : 0;
  if (code >= 25 && code <= 32) return sharedVariables[code - 25] == operand ? 1 : 0;
  return 1;
}

// The test codes 17 to 32 change nothing here, so a rule either tests a variable or writes one.
// Code 11 with operand 127 adds one to sharedVariables[2].
void CMonsSAI::ApplyVariableOp(int32_t code, int32_t operand) {
  const auto op = static_cast<int16_t>(operand);
  if (code >= 1 && code <= 8) {
    Step(work.variables[code - 1], op);
  } else if (code >= 9 && code <= 16) {
    Step(sharedVariables[code - 9], op);
  } else if (code == 33 || code == 34) {
    std::fill(std::begin(work.variables), std::end(work.variables), 0);
    if (code == 33) std::fill(std::begin(sharedVariables), std::end(sharedVariables), 0);
  } else if (code == 35) {
    std::fill(std::begin(sharedVariables), std::end(sharedVariables), 0);
  }
}

void CMonsSAI::SetNextRule(int32_t code) {
  const auto* rules = ai.rules;
  if (rules == nullptr) return;
  // Code 2 gives 0 + 8 * 1 = 8 and code 9 gives 1 + 8 * 0 = 1; the 64 codes reach each index from
  // 0 to 63 once.
  if (code >= 1 && code <= kChainCodes) {
    // The codes run down the columns of an 8 x 8 grid of chained rules.
    const int32_t i = (code - 1) / 8 + 8 * ((code - 1) % 8);
    chainRule = rules + kMainRules + i;
    chainRuleIndex = i;
  } else if (code == kNextRuleStop) {
    // AIStep reads the mode before it calls RunRules, so the stop takes hold from the next step.
    ai.settings.ruleMode = kRuleModeOff;
    chainRule = nullptr;
  } else {
    chainRule = nullptr;
    chainRuleIndex = -1;
  }
}

// The order counts: conditions 8 and 15 spend their flag even when a later test fails the rule,
// and the random number is drawn only once both conditions hold.
bool CMonsSAI::RuleHolds(const MonsterAIRule& r, float cooldown, float targetAngle) {
  if (TestCondition(r.selfCondition, nullptr) == 0) return false;
  if (TestCondition(r.targetCondition, motion.target) == 0) return false;
  // The chance is in thousandths: 250 lets the remainders 0 to 249 through, 1000 lets all through
  // and 0 none.
  if (crt::rand() % 1000 >= r.probability) return false;
  const float d = ruleTargetDistSqXY;
  if (d < r.minDistance * r.minDistance || d > r.maxDistance * r.maxDistance) return false;
  // Written as a negated less-than so that a NaN angle fails too. A window of 0 never holds, while
  // 180 comes out just above pi and admits a half turn to either side.
  if (!(std::fabs(ruleTargetBearing) < r.facingWindow * kDegree)) return false;
  if (!(std::fabs(targetAngle) < r.directionWindow * kDegree)) return false;
  if (TestVariable(r.variableCode, r.variableOperand) == 0) return false;
  return cooldown <= 0.0f;
}

int CMonsSAI::RunRules() {
  UpdateTarget(0);
  TickReturnHome(0);
  if (returnHomeCounter > kReturnPlacesHome) {
    SetPosV(&homePoint);
    return 1;
  }
  // The cool-downs are lowered below this line, so they stand still while the monster is not
  // engaged.
  if (thinkState.alertState != kAlertEngaged || DeathAttack(nullptr) != 0) return 0;

  const auto step = static_cast<float>(GetFrameStep());
  const auto lower = [step](float& t) {
    if (t > 0.0f) t = std::max(t - step, 0.0f);
  };
  for (float& t : work.mainCooldowns) lower(t);
  for (float& t : work.chainCooldowns) lower(t);
  lower(work.ruleRestTimer);

  CGame* game = GetGame();
  for (int32_t pass = 0; pass < kRulePasses; ++pass) {
    MovementOrder& order = thinkState.order;
    // Tested on each pass, so an order or motion begun in the pass before holds back the later
    // ones.
    if (order.code != 0 || GetActValue() != 0 || thinkState.hookSelector != 0 || work.ruleRestTimer > 0.0f)
      return 0;

    const Vec4& own = motion.position;
    const bool leashOn = game == nullptr || (game->currentBoss == nullptr && (game->EventStateBits & kStateLeashOff) == 0);
    if (leashOn && homePoint.DistSq3(own) > motion.actionRange * motion.actionRange) {
      // Order 5 runs along its destination as a direction: towards home.
      order.code = kLeashOrder;
      order.timer = kLeashTicks;
      order.destination = homePoint.Sub(own);
      order.destination.w = 0.0f;
      return 0;
    }

    const auto* rules = ai.rules;
    if (rules == nullptr) return 0;

    // The fallback to the controlled character serves only the angle; RuleHolds still hands
    // motion.target to the target condition.
    const CCharMgr* target = motion.target != nullptr ? motion.target : (game != nullptr ? game->ControlledCharacter : nullptr);
    float angle = 0.0f;
    if (target != nullptr) {
      const Vec4& t = target->motion.position;
      // Where the monster stands as seen from the target, measured against the target's yaw.
      // Without the wrap, a difference of 350 degrees would fail a window of 30 although it is
      // only 10 off.
      angle = WrapHalfOpen(CalcAngle2D(own.x - t.x, own.y - t.y) + kPi - target->motion.yaw);
    }

    if (chainRule == nullptr) {
      // Only 0..7 name a main rule; anything else leaves them all out.
      const int32_t first = ai.settings.firstRule;
      for (int32_t r = first >= 0 && first < kMainRules ? first : kMainRules; r < kMainRules; ++r) {
        const MonsterAIRule& rule = rules[r];
        if (RuleHolds(rule, work.mainCooldowns[r], angle)) {
          ExecAction(&rule, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
          work.mainCooldowns[r] = rule.cooldown;
          SetNextRule(rule.nextOnFire);
          ApplyVariableOp(rule.variableCode, rule.variableOperand);
          if (!LetsRulesGoOn(rule.opcode)) return 0;
          // The chained rule gets its try in the next pass of this same tick.
          if (chainRule != nullptr) break;
        } else if (rule.nextOnFail != 0) {
          // The loop goes on after this, so a later main rule can still run and replace the chain
          // chosen here.
          SetNextRule(rule.nextOnFail);
          ApplyVariableOp(rule.variableCode, rule.variableOperand);
        }
      }
    } else {
      // Holds on to the record itself, because SetNextRule moves chainRule before the variable
      // fields are read.
      const MonsterAIRule& rule = *chainRule;
      const int32_t i = chainRuleIndex;
      const bool indexed = i >= 0 && i < kChainedRules;
      if (RuleHolds(rule, indexed ? work.chainCooldowns[i] : 0.0f, angle)) {
        ExecAction(&rule, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        if (indexed) work.chainCooldowns[i] = rule.cooldown;
        SetNextRule(rule.nextOnFire);
        ApplyVariableOp(rule.variableCode, rule.variableOperand);
        if (!LetsRulesGoOn(rule.opcode)) return 0;
      } else {
        // Also code 0: a failing chain hands back to the main rules.
        SetNextRule(rule.nextOnFail);
        ApplyVariableOp(rule.variableCode, rule.variableOperand);
      }
    }
  }
  // A chain still selected after the last pass stays in chainRule and is tried again on the next
  // call.
  return 0;
}
