// The rule-table AI on synthetic tables written as script-AI rule records:
// the tests of a rule, the condition and variable codes, the next-rule
// codes, chains over ticks, the leash and the first main rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/expr_code.h"
#include "tests/support/monster_fixture.h"
#include "tests/support/script_ai_writer.h"

namespace {

// Bits 17 to 19 are put in a layer's actFlags, bits 25 and 26 in motion.stateBits. The condition
// rows set neighbouring bits as well, so a mask off by one bit would show.
constexpr uint32_t kBit17 = 1u << 17, kBit18 = 1u << 18, kBit19 = 1u << 19;
constexpr uint32_t kBit25 = 1u << 25, kBit26 = 1u << 26;

// A monster whose conditions 19..22 answer as the test sets.
class Answering : public CMonsSAI {
public:
  int RuleCondition19() override { return answer == 19 ? 1 : 0; }
  int RuleCondition20() override { return answer == 20 ? 1 : 0; }
  int RuleCondition21() override { return answer == 21 ? 1 : 0; }
  int RuleCondition22() override { return answer == 22 ? 1 : 0; }
  int32_t answer = 0;
};

// Sets the opcode and leaves the other fields at their defaults, which let the rule fire in this
// fixture, so a test narrows just the field it is about. Opcodes that play no motion, such as 68
// and 77, are built with it too.
AiRule Attack(int8_t n) {
  AiRule r;
  r.opcode = n;  // "ANI_ATKn"
  return r;
}

class RuleAiTest : public MonsterFixture {
protected:
  void SetUp() override {
    MonsterFixture::SetUp();
    m = SpawnRecorded<CMonsSAI>();
    // The rules run only for an engaged monster; with kAlertIdle the same call asks for nothing.
    // Tests that call ClearWork and then run rules set this again for the same reason.
    m->thinkState.alertState = kAlertEngaged;
    // Home is where the monster already stands, so the 50-unit leash below cannot give an order
    // unless a test moves one of the two points.
    m->homePoint = m->motion.position;
    m->motion.actionRange = 50.0f;
    m->thinkState.updateCounter = 1;  // off the return home's count
    // The leader stands 10 ahead, as the last AI step measured it.
    m->ruleTargetDistSqXY = 100.0f;
    m->ruleTargetBearing = 0.0f;
    // The shared variables are reached through a free function and not through the monster, so a
    // fresh spawn does not reset them. Without this fill, values written by one test could reach
    // the next.
    std::fill(SharedAiVariables(), SharedAiVariables() + kSharedAiVariables, 0);
  }

  // The table read from the records' bytes, bound to the monster.
  void Table(std::initializer_list<std::pair<size_t, AiRule>> rules) {
    ScriptAiWriter file;
    for (const auto& [index, rule] : rules) file.Rule(index, rule);
    const std::vector<uint8_t> bytes = file.RuleBytes();
    // The table holds 72 rules: 0 to 7 are the main rules and 8 to 71 the chained ones, so chained
    // index 8 is record 16. Assigning blanks first drops whatever the previous table held.
    table.assign(72, MonsterAIRule{});
    ReadRuleTable(bytes.data(), table.data());
    m->ai.rules = table.data();
  }
  // One rule call; the motions it asked for.
  std::vector<std::string> Run() {
    // Cleared first, so the result covers this call alone. An empty result means that no motion
    // was asked for, not that no rule fired: a target opcode fires without one.
    m->motions.clear();
    m->RunRules();
    return m->motions;
  }
  using Motions = std::vector<std::string>;

public:
  // For the cases' set-up functions.
  using MonsterFixture::leader;
  using GameSceneTest::main;
  Recorded<CMonsSAI>* m = nullptr;
  // The monster's ai.rules and chainRule point into this vector, so it has to stay in place while
  // rules run.
  std::vector<MonsterAIRule> table;
};

TEST_F(RuleAiTest, ARecordIsReadFieldByFieldFromItsLittleEndianBytes) {
  AiRule r;
  r.facingWindow = 45.5f;
  r.directionWindow = -1.25f;
  r.minDistance = 2.0f;
  r.maxDistance = 7.5f;
  // The values are picked to expose a wrong width or sign. Minus 2 is 0xFFFE in sixteen bits,
  // hence FE and then FF in the record; 300 does not fit a byte; and the next-rule codes 255 and
  // 200 would turn negative if read as signed bytes.
  r.restTime = -2;
  r.cooldown = 300;
  r.parameter = -30000;
  r.variableOperand = -128;
  r.probability = 999;
  r.selfCondition = -1;
  r.targetCondition = 22;
  r.opcode = 78;
  r.nextOnFire = 255;
  r.nextOnFail = 200;
  r.variableCode = -7;
  r.args[0] = ExprCode().Int(7).End().bytes;
  r.args[2] = std::vector<uint8_t>(40, 0xAB);  // cut to 32 bytes
  const std::vector<uint8_t> bytes = r.Record();
  ASSERT_EQ(bytes.size(), 128u);
  EXPECT_EQ(bytes[16], 0xFE);
  EXPECT_EQ(bytes[17], 0xFF) << "rest time at 16, little-endian";

  const MonsterAIRule q = ReadMonsterAIRule(bytes.data());
  EXPECT_EQ(q.facingWindow, 45.5f);
  EXPECT_EQ(q.directionWindow, -1.25f);
  EXPECT_EQ(q.minDistance, 2.0f);
  EXPECT_EQ(q.maxDistance, 7.5f);
  EXPECT_EQ(q.restTime, -2);
  EXPECT_EQ(q.cooldown, 300);
  EXPECT_EQ(q.parameter, -30000);
  EXPECT_EQ(q.variableOperand, -128);
  EXPECT_EQ(q.probability, 999);
  EXPECT_EQ(q.selfCondition, -1);
  EXPECT_EQ(q.targetCondition, 22);
  EXPECT_EQ(q.opcode, 78);
  EXPECT_EQ(q.nextOnFire, 255);
  EXPECT_EQ(q.nextOnFail, 200);
  EXPECT_EQ(q.variableCode, -7);
  // One constant and its end mark take 8 bytes. The rest of the 32-byte argument must read as
  // zero, as must an argument that was never given.
  EXPECT_EQ(std::vector<uint8_t>(q.args[0], q.args[0] + 8), r.args[0]);
  EXPECT_EQ(q.args[0][8], 0);
  EXPECT_EQ(q.args[1][0], 0);
  EXPECT_EQ(q.args[2][31], 0xAB);
}

TEST_F(RuleAiTest, ChanceDistanceAndWindowsDecideWhetherARuleFires) {
  // Distances are compared squared and both ends count as inside: with a minimum of 3, 9.0 fires
  // and 8.99 does not. Windows are half-angles in degrees against radians, and their edge is
  // outside: 10 degrees is 0.174533, so a bearing of -0.174 passes and 0.174533 fails. A window of
  // 0 therefore fails even dead ahead.
  const struct {
    const char* what;
    std::function<void(AiRule&)> rule;
    float distSq, bearing, leaderYaw;
    bool fires;
  } rows[] = {
      {"chance 0 never", [](AiRule& r) { r.probability = 0; }, 100.0f, 0.0f, 0.0f, false},
      {"chance 1000 always", [](AiRule& r) { r.probability = 1000; }, 100.0f, 0.0f, 0.0f, true},
      {"0..0 on the spot", [](AiRule& r) { r.maxDistance = 0.0f; }, 0.0f, 0.0f, 0.0f, true},
      {"0..0 just off it", [](AiRule& r) { r.maxDistance = 0.0f; }, 0.0001f, 0.0f, 0.0f, false},
      {"at the minimum", [](AiRule& r) { r.minDistance = 3.0f; }, 9.0f, 0.0f, 0.0f, true},
      {"inside the minimum", [](AiRule& r) { r.minDistance = 3.0f; }, 8.99f, 0.0f, 0.0f, false},
      {"at the maximum", [](AiRule& r) { r.maxDistance = 3.0f; }, 9.0f, 0.0f, 0.0f, true},
      {"past the maximum", [](AiRule& r) { r.maxDistance = 3.0f; }, 9.01f, 0.0f, 0.0f, false},
      {"facing window edge", [](AiRule& r) { r.facingWindow = 10.0f; }, 100.0f, 10.0f * 0.0174533f, 0.0f, false},
      {"inside the facing window", [](AiRule& r) { r.facingWindow = 10.0f; }, 100.0f, -0.174f, 0.0f, true},
      {"facing window 0", [](AiRule& r) { r.facingWindow = 0.0f; }, 100.0f, 0.0f, 0.0f, false},
      {"inside the direction window", [](AiRule& r) { r.directionWindow = 10.0f; }, 100.0f, 0.0f, 0.17f, true},
      {"outside the direction window", [](AiRule& r) { r.directionWindow = 10.0f; }, 100.0f, 0.0f, -0.18f, false},
      {"direction window 0", [](AiRule& r) { r.directionWindow = 0.0f; }, 100.0f, 0.0f, 0.0f, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    AiRule r = Attack(1);
    row.rule(r);
    Table({{0, r}});
    m->ruleTargetDistSqXY = row.distSq;
    m->ruleTargetBearing = row.bearing;
    leader->motion.yaw = row.leaderYaw;
    // Three calls per row show that the outcome is settled and not a lucky roll. The rest timer is
    // zeroed so that a rest left by one fire cannot hold back the next call.
    for (int k = 0; k < 3; ++k) {
      m->work.ruleRestTimer = 0.0f;
      EXPECT_EQ(Run(), row.fires ? Motions{"ANI_ATK1"} : Motions{});
    }
  }
}

TEST_F(RuleAiTest, MainAndChainedCooldownsHoldARuleBack) {
  AiRule first = Attack(1);
  first.cooldown = 5;
  Table({{0, first}});
  std::string fired;
  // The cool-down is counted down before it is tested. The fire on tick 0 stores 5, ticks 1 to 4
  // leave 4, 3, 2 and 1, and tick 5 reaches 0 and fires again. Tick 6 then leaves the 4 checked
  // below.
  for (int tick = 0; tick < 7; ++tick) fired += Run().empty() ? '.' : 'x';
  EXPECT_EQ(fired, "x....x.");
  EXPECT_EQ(m->work.mainCooldowns[0], 4.0f);

  // Rule 0 leads to chained index 8 (code 2), which keeps itself current
  // and rests on its own cool-down.
  first.cooldown = 0;
  first.nextOnFire = 2;
  AiRule chained = Attack(2);
  chained.cooldown = 3;
  chained.nextOnFire = 2;
  // Code 2 on failure too, so the link stays current while it cools down. With no failure code the
  // chain would end there and rule 0, whose cool-down is now 0, would play ANI_ATK1 in the empty
  // ticks.
  chained.nextOnFail = 2;
  Table({{0, first}, {16, chained}});
  m->ClearWork();
  m->thinkState.alertState = kAlertEngaged;
  std::vector<Motions> ticks;
  for (int tick = 0; tick < 5; ++tick) ticks.push_back(Run());
  EXPECT_EQ(ticks, (std::vector<Motions>{{"ANI_ATK1"}, {"ANI_ATK2"}, {}, {}, {"ANI_ATK2"}}));
  EXPECT_EQ(m->work.chainCooldowns[8], 3.0f);
  EXPECT_EQ(m->chainRule, &table[16]);
}

TEST_F(RuleAiTest, ConditionCodesTestTheSubjectAndTheScene) {
  auto* other = SpawnRecorded<Answering>(2);
  // HP codes 2 to 4 hold at or below 75, 50 and 25 percent, and 5 to 7 at or above the same marks;
  // both include the mark, so 50 of 100 satisfies 3 and 6 alike. Codes 8 and 15 read flags of the
  // monster that asks, not of the subject. Code 14 refuses a monster as subject even with the
  // gauge at 150.
  const struct {
    int32_t code;
    std::function<void(RuleAiTest&, Answering&)> set;
    bool onOther;  // the subject is the answering monster, else the leader
    bool expected;
  } rows[] = {
      {0, nullptr, false, true},
      {1, nullptr, false, true},
      {1, [](RuleAiTest& t, Answering&) { t.leader->status.hp = 99.0f; }, false, false},
      {2, [](RuleAiTest& t, Answering&) { t.leader->status.hp = 75.0f; }, false, true},
      {2, [](RuleAiTest& t, Answering&) { t.leader->status.hp = 76.0f; }, false, false},
      {3, [](RuleAiTest& t, Answering&) { t.leader->status.hp = 50.0f; }, false, true},
      {3, [](RuleAiTest& t, Answering&) { t.leader->status.hp = 51.0f; }, false, false},
      {4, [](RuleAiTest& t, Answering&) { t.leader->status.hp = 25.0f; }, false, true},
      {4, [](RuleAiTest& t, Answering&) { t.leader->status.hp = 26.0f; }, false, false},
      {5, [](RuleAiTest& t, Answering&) { t.leader->status.hp = 75.0f; }, false, true},
      {5, [](RuleAiTest& t, Answering&) { t.leader->status.hp = 74.0f; }, false, false},
      {6, [](RuleAiTest& t, Answering&) { t.leader->status.hp = 50.0f; }, false, true},
      {6, [](RuleAiTest& t, Answering&) { t.leader->status.hp = 49.0f; }, false, false},
      {7, [](RuleAiTest& t, Answering&) { t.leader->status.hp = 25.0f; }, false, true},
      {7, [](RuleAiTest& t, Answering&) { t.leader->status.hp = 24.0f; }, false, false},
      {8, nullptr, false, true},
      {8, [](RuleAiTest& t, Answering&) { t.m->work.onceFlag = 1; }, false, false},
      {9, [](RuleAiTest& t, Answering&) { t.leader->layers[1].actFlags = kBit17; }, false, true},
      {9, [](RuleAiTest& t, Answering&) { t.leader->layers[0].actFlags = kBit18 | kBit19; }, false, false},
      {10, [](RuleAiTest& t, Answering&) { t.leader->layers[0].actFlags = kBit19; }, false, true},
      {10, [](RuleAiTest& t, Answering&) { t.m->layers[0].actFlags = kBit19; }, false, false},
      {11, [](RuleAiTest& t, Answering&) { t.main.partyActionMode = 2; }, false, true},
      {11, nullptr, false, false},
      {12, [](RuleAiTest& t, Answering&) { t.leader->layers[0].actFlags = kBit18; }, false, true},
      {12, [](RuleAiTest& t, Answering&) { t.leader->layers[0].actFlags = kBit17; }, false, false},
      {13, [](RuleAiTest& t, Answering&) { t.main.mapNumber = 739; }, false, true},
      {13, [](RuleAiTest& t, Answering&) { t.main.mapNumber = 735; }, false, false},
      {14, [](RuleAiTest& t, Answering&) { t.main.CombatGauge = 75.0f; }, false, true},
      {14, [](RuleAiTest& t, Answering&) { t.main.CombatGauge = 74.9f; }, false, false},
      {14, [](RuleAiTest& t, Answering&) { t.main.CombatGauge = 150.0f; }, true, false},
      {15, nullptr, false, true},
      {15, [](RuleAiTest& t, Answering&) { t.m->thinkState.onceFlag2 = 1; }, false, false},
      {16, [](RuleAiTest& t, Answering&) { t.leader->motion.stateBits = kBit26; }, false, true},
      {16, [](RuleAiTest& t, Answering&) { t.leader->motion.stateBits = kBit25; }, false, false},
      {17, [](RuleAiTest& t, Answering&) { t.leader->motion.stateBits = kBit25; }, false, true},
      {17, [](RuleAiTest& t, Answering&) { t.leader->motion.stateBits = kBit25 | kBit26; }, false, false},
      {18, [](RuleAiTest& t, Answering&) { t.leader->motion.stateBits = kBit26; }, false, true},
      {18, [](RuleAiTest& t, Answering&) { t.leader->motion.stateBits = kBit25; }, false, false},
      {19, [](RuleAiTest&, Answering& o) { o.answer = 19; }, true, true},
      {19, [](RuleAiTest&, Answering& o) { o.answer = 20; }, true, false},
      {20, [](RuleAiTest&, Answering& o) { o.answer = 20; }, true, true},
      {21, [](RuleAiTest&, Answering& o) { o.answer = 21; }, true, true},
      {22, [](RuleAiTest&, Answering& o) { o.answer = 22; }, true, true},
      {22, [](RuleAiTest&, Answering& o) { o.answer = 19; }, true, false},
      {-1, nullptr, false, false},
      {23, [](RuleAiTest& t, Answering& o) {
         // Code 23 is one past the last condition. It must be false even with a map number that
         // satisfies code 13.
         o.answer = 23;
         t.main.mapNumber = 739;
       }, false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "code " << row.code << (row.expected ? " true" : " false"));
    // Everything a row may touch goes back to a neutral value before its set-up runs. The flag
    // behind code 8 needs this even without a set-up, since testing that code sets it.
    leader->status.hp = 100.0f;
    leader->layers[0].actFlags = leader->layers[1].actFlags = m->layers[0].actFlags = 0;
    leader->motion.stateBits = 0;
    main.partyActionMode = 0;
    main.mapNumber = 0;
    main.CombatGauge = 0.0f;
    m->work.onceFlag = 0;
    m->thinkState.onceFlag2 = 0;
    other->answer = 0;
    if (row.set) row.set(*this, *other);
    EXPECT_EQ(m->TestCondition(row.code, row.onOther ? static_cast<CCharMgr*>(other) : leader), row.expected ? 1 : 0);
  }
  // Null tests the monster itself.
  m->status.hp = 50.0f;
  EXPECT_EQ(m->TestCondition(3, nullptr), 1);
  // The leader is back at 100 while the monster stands at 50, which would satisfy code 2. The 0
  // shows that the given subject was read and not the monster.
  EXPECT_EQ(m->TestCondition(2, leader), 0);
}

TEST_F(RuleAiTest, ConditionEightFiresOncePerLifeAndIsSpentByAFailingRule) {
  EXPECT_EQ(m->TestCondition(8, leader), 1);
  // A different subject does not bring a second chance: the test on the leader has already spent
  // the flag, which belongs to the asking monster.
  EXPECT_EQ(m->TestCondition(8, nullptr), 0);
  EXPECT_EQ(m->work.onceFlag, 1) << "the monster's own flag";
  m->ClearWork();
  EXPECT_EQ(m->TestCondition(8, nullptr), 1) << "a new life";

  // Tested first, the flag is spent although the chance then fails.
  m->ClearWork();
  m->thinkState.alertState = kAlertEngaged;
  AiRule once = Attack(1);
  once.selfCondition = 8;
  once.probability = 0;
  Table({{0, once}});
  EXPECT_EQ(Run(), Motions{});
  // The chance is now certain, yet the rule stays silent, because the failed call before it
  // already used up condition 8. Testing the chance before the condition would let this call fire.
  once.probability = 1000;
  Table({{0, once}});
  EXPECT_EQ(Run(), Motions{});
  m->ClearWork();
  m->thinkState.alertState = kAlertEngaged;
  EXPECT_EQ(Run(), Motions{"ANI_ATK1"});
  EXPECT_EQ(Run(), Motions{});
}

TEST_F(RuleAiTest, VariableCodesTestAndChangeTheMonsterAndSharedVariables) {
  int32_t* shared = SharedAiVariables();
  m->work.variables[0] = 4;
  m->work.variables[7] = -2;
  shared[0] = 9;
  shared[7] = 1;
  // As tests, codes 17 to 24 compare the monster's own variables 0 to 7 with the operand and 25 to
  // 32 the shared ones. Codes outside that range pass whatever the operand is, so a rule whose
  // code only names an operation is not held back by it.
  const struct {
    int32_t code, operand, expected;
  } tests[] = {{17, 4, 1}, {17, 5, 0}, {24, -2, 1}, {24, 4, 0}, {25, 9, 1}, {25, 4, 0}, {32, 1, 1},
               {32, 9, 0}, {16, 99, 1}, {33, 99, 1}, {0, 99, 1}, {-1, 99, 1}};
  for (const auto& t : tests) EXPECT_EQ(m->TestVariable(t.code, t.operand), t.expected) << t.code << " " << t.operand;

  // As operations, codes 1 to 8 change the own variables and 9 to 16 the shared ones. Operand 127
  // adds one, -128 takes one away and another value is stored: code 1 turns 4 into 5 with 127, and
  // into 30 with 30. Codes 33, 34 and 35 clear both banks, the own bank and the shared bank,
  // ignoring the operand.
  const struct {
    int32_t code, operand;
    int32_t own0, own7, shared0, shared7;
  } ops[] = {
      {1, 127, 5, -2, 9, 1},   {8, -128, 4, -3, 9, 1},  {1, 30, 30, -2, 9, 1}, {9, 127, 4, -2, 10, 1},
      {16, -128, 4, -2, 9, 0}, {16, 126, 4, -2, 9, 126}, {33, 5, 0, 0, 0, 0},    {34, 0, 0, 0, 9, 1},
      {35, 0, 4, -2, 0, 0},    {17, 127, 4, -2, 9, 1},   {0, 127, 4, -2, 9, 1},  {36, 127, 4, -2, 9, 1},
  };
  for (const auto& o : ops) {
    SCOPED_TRACE(testing::Message() << "code " << o.code << " operand " << o.operand);
    m->work.variables[0] = 4;
    m->work.variables[7] = -2;
    shared[0] = 9;
    shared[7] = 1;
    m->ApplyVariableOp(o.code, o.operand);
    EXPECT_EQ(m->work.variables[0], o.own0);
    EXPECT_EQ(m->work.variables[7], o.own7);
    EXPECT_EQ(shared[0], o.shared0);
    EXPECT_EQ(shared[7], o.shared7);
  }
}

TEST_F(RuleAiTest, ARulesVariableOperationRunsOnFireAndOnAFailureWithACode) {
  const struct {
    const char* what;
    int16_t probability;
    uint8_t failCode;
    int16_t operand;
    int32_t variable;
  } rows[] = {{"fires, and the motion ends the call", 1000, 0, 127, 1},
              {"fires, counting down", 1000, 0, -128, -1},
              {"fails with a code, on each of the four passes", 0, 70, 127, 4},
              {"fails with a code, counting down", 0, 70, -128, -4},
              {"fails without a code", 0, 0, 127, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    m->ClearWork();
    m->thinkState.alertState = kAlertEngaged;
    AiRule r = Attack(1);
    r.probability = row.probability;
    // Code 70 lies past 64, the last code that names a chained rule, so it runs the variable
    // operation without starting a chain. Each of the four passes then meets rule 0 again, and the
    // variable goes 1, 2, 3, 4.
    r.nextOnFail = row.failCode;
    r.variableCode = 2;
    r.variableOperand = row.operand;
    Table({{0, r}});
    Run();
    EXPECT_EQ(m->work.variables[1], row.variable);
    EXPECT_EQ(m->chainRule, nullptr);
  }
}

TEST_F(RuleAiTest, NextRuleCodesSelectAChainedRuleStopTheAiOrEndTheChain) {
  Table({});
  // Codes 1 to 64 walk an 8 by 8 grid by columns while the index runs by rows. With n = code - 1,
  // the index is (n % 8) * 8 + n / 8 and the record is index + 8. Code 2 gives n = 1, index 8,
  // record 16; code 9 gives n = 8, index 1, record 9. Code 255 drops the chained rule, keeps the
  // index and sets ruleMode.
  const struct {
    int32_t code;
    int32_t record;  // -1: no chained rule
    int32_t index;
    uint8_t ruleMode;
  } rows[] = {{2, 16, 8, 0},  {9, 9, 1, 0},   {1, 8, 0, 0},    {64, 71, 63, 0},
              {65, -1, -1, 0}, {0, -1, -1, 0}, {254, -1, -1, 0}, {255, -1, 5, 1}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.code);
    m->ai.settings.ruleMode = 0;
    // Each row starts from a chain in progress, so that dropping it, or leaving the index at 5,
    // can be seen.
    m->chainRule = &table[13];
    m->chainRuleIndex = 5;
    m->SetNextRule(r.code);
    EXPECT_EQ(m->chainRule, r.record < 0 ? nullptr : &table[static_cast<size_t>(r.record)]);
    EXPECT_EQ(m->chainRuleIndex, r.index);
    EXPECT_EQ(m->ai.settings.ruleMode, r.ruleMode);
  }
  // No table: nothing changes.
  m->ai.rules = nullptr;
  m->ai.settings.ruleMode = 0;
  m->chainRule = &table[13];
  m->SetNextRule(255);
  EXPECT_EQ(m->chainRule, &table[13]);
  EXPECT_EQ(m->ai.settings.ruleMode, 0);
}

TEST_F(RuleAiTest, TargetOpcodesChainWithinATickWhileAMotionEndsTheCall) {
  AiRule target = Attack(68);  // target the leader
  AiRule style = Attack(77);
  // Rules 0 and 1 fire without a motion and the scan goes on to the next rule; rule 2 plays one
  // and ends the call, so rule 3 is not reached.
  Table({{0, target}, {1, style}, {2, Attack(3)}, {3, Attack(4)}});
  // Emptied so that the leader found here afterwards must have come from opcode 68.
  m->motion.target = nullptr;
  EXPECT_EQ(Run(), Motions{"ANI_ATK3"});
  EXPECT_EQ(m->motion.target, leader);

  // A target opcode that starts a chain ends the pass; the chained rule
  // fires on the next pass of the same call.
  target.nextOnFire = 9;
  Table({{0, target}, {1, Attack(3)}, {9, Attack(5)}});
  EXPECT_EQ(Run(), Motions{"ANI_ATK5"});
  EXPECT_EQ(m->chainRule, nullptr);
}

TEST_F(RuleAiTest, AChainRunsOverTicksAndAFailingLinkHandsBackToTheMainRules) {
  AiRule start = Attack(1);
  start.nextOnFire = 2;  // chained index 8, record 16
  AiRule second = Attack(2);
  second.nextOnFire = 9;  // index 1, record 9
  AiRule third = Attack(3);
  third.probability = 0;  // fails, with no failure code
  Table({{0, start}, {16, second}, {9, third}});
  EXPECT_EQ(Run(), Motions{"ANI_ATK1"});
  EXPECT_EQ(m->chainRule, &table[16]);
  EXPECT_EQ(Run(), Motions{"ANI_ATK2"});
  EXPECT_EQ(m->chainRule, &table[9]);
  // The failing link ends its pass; the next pass starts the main rules.
  EXPECT_EQ(Run(), Motions{"ANI_ATK1"});
  EXPECT_EQ(m->chainRule, &table[16]);

  // A failure code continues the chain elsewhere.
  third.nextOnFail = 2;
  Table({{0, Attack(7)}, {16, second}, {9, third}});
  // Pointer and index are set as a pair, since cool-downs are kept by index: record 9 is index 1.
  // The third link fails again, but its code 2 now leads to record 16 in the same call, so main
  // rule 0 with ANI_ATK7 gets no turn.
  m->chainRule = &table[9];
  m->chainRuleIndex = 1;
  EXPECT_EQ(Run(), Motions{"ANI_ATK2"});
}

TEST_F(RuleAiTest, ARestAnOrderOrAStanceStopsTheRules) {
  AiRule r = Attack(1);
  // The rest follows the same count as a cool-down but holds the whole table: 3 is stored, the
  // next two ticks leave 2 and 1, and the third reaches 0 and fires.
  r.restTime = 3;
  Table({{0, r}});
  std::string fired;
  for (int tick = 0; tick < 5; ++tick) fired += Run().empty() ? '.' : 'x';
  EXPECT_EQ(fired, "x..x.");

  m->work.ruleRestTimer = 0.0f;
  m->thinkState.order.code = 2;
  EXPECT_EQ(Run(), Motions{});
  m->thinkState.order.code = 0;
  m->thinkState.hookSelector = 1;
  EXPECT_EQ(Run(), Motions{});
  m->thinkState.hookSelector = 0;
  m->thinkState.alertState = kAlertIdle;
  EXPECT_EQ(Run(), Motions{});
  // Still 0, so none of the three refused calls fired: a fire would have stored the rest of 3.
  EXPECT_EQ(m->work.ruleRestTimer, 0.0f);
}

TEST_F(RuleAiTest, TheLeashTurnsTheMonsterHomeMidChainUnlessABossIsCurrent) {
  AiRule link = Attack(2);
  link.nextOnFire = 2;
  Table({{0, Attack(1)}, {16, link}});
  // 30 and 40 make exactly 50, which is still inside. The 1 added to z below gives the square root
  // of 2501, just over 50, and a distance measured in the plane alone would miss it.
  m->motion.position = Vec4{30.0f, 40.0f, 0.0f, 1.0f};  // 50 from home: inside
  m->homePoint = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
  m->SetNextRule(2);
  EXPECT_EQ(Run(), Motions{"ANI_ATK2"});

  m->motion.position = Vec4{30.0f, 40.0f, 1.0f, 1.0f};  // beyond the leash in three dimensions
  EXPECT_EQ(Run(), Motions{});
  const MovementOrder& o = m->thinkState.order;
  EXPECT_EQ(o.code, 5);
  EXPECT_EQ(o.timer, 15u);
  EXPECT_EQ(o.destination.x, -30.0f) << "the direction to the home point";
  EXPECT_EQ(o.destination.y, -40.0f);
  EXPECT_EQ(o.destination.z, -1.0f);
  EXPECT_EQ(o.destination.w, 0.0f);
  EXPECT_EQ(m->chainRule, &table[16]) << "the chain waits";

  // Off while a boss is current, or while the game's state bit 0 is set.
  auto* boss = SpawnRecorded<CBossSAI>(3);
  for (int off = 0; off < 2; ++off) {
    // The walk home is a standing order and would silence the rules by itself, so it is removed
    // before each exemption is tried.
    m->thinkState.order = MovementOrder{};
    game.currentBoss = off == 0 ? boss : nullptr;
    game.EventStateBits = off == 1 ? 0x1u : 0u;
    EXPECT_EQ(Run(), Motions{"ANI_ATK2"}) << off;
  }
  game.currentBoss = nullptr;
}

TEST_F(RuleAiTest, OnlyFirstMainRulesZeroToSevenNameARule) {
  // The named list keeps its backing array alive for the whole test, so Table can read it again
  // for each row.
  std::initializer_list<std::pair<size_t, AiRule>> rules = {{0, Attack(1)}, {7, Attack(8)}};
  const struct {
    int8_t first;
    Motions motions;
  } rows[] = {{0, {"ANI_ATK1"}}, {7, {"ANI_ATK8"}}, {8, {}}, {-1, {}}, {-128, {}}};
  for (const auto& r : rows) {
    SCOPED_TRACE(int{r.first});
    Table(rules);
    // The scan begins at this rule, so 7 passes over rule 0. The value 8 is refused although the
    // table has a record there, because that record belongs to the chains.
    m->ai.settings.firstRule = r.first;
    m->work.mainCooldowns[0] = 0.0f;
    EXPECT_EQ(Run(), r.motions);
  }
}

TEST_F(RuleAiTest, ALongReturnHomePlacesTheMonsterHome) {
  Table({{0, Attack(1)}});
  m->homePoint = Vec4{1.0f, 2.0f, 0.0f, 1.0f};
  // The limit is strict: 30 leaves the monster where it is and 31 moves it home. SetUp's
  // updateCounter keeps the call from advancing this count, so both values are tested as written,
  // and the return value tells the two outcomes apart.
  m->returnHomeCounter = 30;
  EXPECT_EQ(m->RunRules(), 0);
  EXPECT_EQ(m->motion.position.x, 0.0f);
  m->returnHomeCounter = 31;
  EXPECT_EQ(m->RunRules(), 1);
  EXPECT_EQ(m->motion.position.x, 1.0f);
  EXPECT_EQ(m->motion.position.y, 2.0f);
}

TEST_F(RuleAiTest, ArgumentExpressionsGiveTheWordsAndMalformedCodeStopsCleanly) {
  AiRule r;
  r.opcode = 43;  // approach, its stop distance from w1
  r.args[0] = ExprCode().Float(2.5f).End().bytes;
  Table({{0, r}});
  Run();
  EXPECT_EQ(m->thinkState.order.p[0], 2.5f);

  // Five constants, then one whose operand would run past the 32 bytes:
  // the evaluation stops at it with the top of the stack.
  ExprCode cut;
  for (int k = 0; k < 5; ++k) cut.Int(k + 1);
  // A constant takes six bytes, two of code and four of operand. Five of them fill 30, this code
  // fills the last two, and its operand falls outside. The fifth constant is then on top, so p[0]
  // is 5 as a float, while the argument of 0xFF bytes gives 0.
  cut.Op(26).U32(99);
  r.args[0] = cut.bytes;
  r.args[1] = std::vector<uint8_t>(32, 0xFF);
  // The approach order from the first run would still stand and stop the rules, so the second
  // table would not be tried.
  m->thinkState.order = MovementOrder{};
  Table({{0, r}});
  Run();
  EXPECT_EQ(m->thinkState.order.code, 1);
  EXPECT_EQ(m->thinkState.order.p[0], 5.0f);
  EXPECT_EQ(m->thinkState.order.p[1], 0.0f);
}

}  // namespace
