// The action opcodes, what each writes; the queue that runs them one per
// free tick; and the boss camera's block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/math/math_constants.h"
#include "core/table/number.h"
#include "script/expr/expr_eval.h"
#include "tests/support/collision_map.h"
#include "tests/support/expr_code.h"
#include "tests/support/monster_fixture.h"

namespace {

using Monster = Recorded<CMonsSAI>;

// Radians per degree, rounded to six digits. The tests that use it compare with a tolerance of
// 1e-4 for that reason; 30 degrees gives 0.523599.
constexpr float kDeg = 0.0174533f;

class MonsterActionTest : public MonsterFixture {
protected:
  // A monster at the origin facing yaw 0, speeds at their bases, with no
  // target of its own: the controlled character at (0, 10, 0) stands in.
  Monster* Fresh() {
    Monster* m = SpawnRecorded();
    // The bases 0.1 and 0.2 are what the speed factors in the tests multiply. A factor of 2 gives
    // a top speed of 0.2, and a factor of 0.5 gives a turn speed of 0.1.
    m->motion.maxSpeed = m->motion.baseMaxSpeed = 0.1f;
    m->motion.turnSpeed = m->motion.baseTurnSpeed = 0.2f;
    // The saved yaw differs from the current yaw of 0, so the release of a facing hold can be seen
    // to restore it.
    m->motion.savedYaw = 1.0f;
    m->hitCount = 5;  // the body's damage record
    return m;
  }
  static void Now(CMonster& m, uint8_t op, uint16_t param, float w1 = 0, float w2 = 0, float w3 = 0, float w4 = 0,
                  float w5 = 0) {
    m.ExecActionNow(op, param, w1, w2, w3, w4, w5);
  }
  // A rule of the opcode and parameter resting `rest` ticks, its words
  // given by three expressions.
  static MonsterAIRule Rule(int8_t op, int16_t param, int16_t rest, const ExprCode& a = ExprCode().Int(0).End(),
                            const ExprCode& b = ExprCode().Int(0).End(), const ExprCode& c = ExprCode().Int(0).End()) {
    // Value initialisation zeroes the expression bytes, so whatever a short expression does not
    // overwrite stays 0.
    MonsterAIRule r{};
    r.opcode = op;
    r.parameter = param;
    r.restTime = rest;
    // The arguments may be temporaries made for this call, which live until the calling expression
    // ends. The bytes are copied before the return, so the rule holds no pointer to them.
    const ExprCode* codes[3] = {&a, &b, &c};
    for (int k = 0; k < 3; ++k)
      std::memcpy(r.args[k], codes[k]->bytes.data(), std::min<size_t>(codes[k]->bytes.size(), kRuleExprBytes));
    return r;
  }
};

// The rows take the ends of the number ranges: attack motions carry the opcode itself, up to 24,
// and the ANI_UNI ones the opcode minus 24, so 29 asks for ANI_UNI5.
TEST_F(MonsterActionTest, MotionOpcodesRequestTheirMotionsOnBothLayersAndNothingElse) {
  const struct {
    uint8_t op;
    const char* motion;
  } rows[] = {{1, "ANI_ATK1"},    {3, "ANI_ATK3"},    {24, "ANI_ATK24"},  {25, "ANI_UNI1"},
              {29, "ANI_UNI5"},   {38, "ANI_STEP_B"}, {39, "ANI_STEP_F"}, {40, "ANI_STEP_R"},
              {41, "ANI_STEP_L"}, {42, "ANI_GUARD"}};
  for (const auto& r : rows) {
    Monster* m = Fresh();
    const OrderRecord before = OrderRecord::Of(*m);
    // The parameter and the five words are nonzero on purpose. A motion opcode that used one of
    // them for an order would change the record compared below.
    Now(*m, r.op, 30, 1, 2, 3, 4, 5);
    EXPECT_EQ(m->motions, std::vector<std::string>{r.motion}) << int{r.op};
    EXPECT_TRUE(OrderRecord::Of(*m) == before) << int{r.op};
  }
}

TEST_F(MonsterActionTest, DeathAttackOpcodesArmTheirRecords) {
  const struct {
    uint8_t op;
    uint16_t param;
    float part, damage, hits;
    int32_t record;
    const char* motion;
    int32_t bodyHitsAfter;
  } rows[] = {
      {30, 90, -1.0f, 500.7f, 12.9f, 0, "ANI_DEATHATK1_S", 0},  // the body's record starts again
      {37, 45, 1.9f, -3.5f, 2.0f, 7, "ANI_DEATHATK8_S", 5},     // a part's: the body's stays
  };
  for (const auto& r : rows) {
    Monster* m = Fresh();
    Now(*m, r.op, r.param, r.part, r.damage, r.hits);
    // The record index is the opcode minus 30 and the motion number is one higher: opcode 37 arms
    // record 7 and asks for ANI_DEATHATK8_S.
    const DeathAttackRecord& d = m->work.deathAttacks[r.record];
    EXPECT_EQ(m->motions, std::vector<std::string>{r.motion});
    EXPECT_EQ(d.timeLeft, static_cast<float>(r.param));
    EXPECT_EQ(d.timeLimit, static_cast<float>(r.param));
    // Truncation goes toward zero, so 500.7 becomes 500 and -3.5 becomes -3, where rounding down
    // would give -4. The part word is cut the same way, 1.9 to part 1.
    EXPECT_EQ(d.damageThreshold, TruncToInt(r.damage)) << "truncated";
    EXPECT_EQ(d.hitThreshold, TruncToInt(r.hits));
    EXPECT_EQ(d.partIndex, TruncToInt(r.part));
    EXPECT_EQ(d.armed, 1);
    EXPECT_EQ(m->lastArmedDeathAttack, &d);
    // Part -1 stands for the body, whose hit count restarts at 0 when the attack is armed. With a
    // part index of 1 the count of 5 from Fresh must survive.
    EXPECT_EQ(m->hitCount, r.bodyHitsAfter);
  }
}

TEST_F(MonsterActionTest, MovementOpcodesGiveTheirOrders) {
  // A copy is taken, not a reference, so the row that captures it compares with the place the
  // target had before the opcodes ran.
  const Vec4 target = *leader->GetPos();  // (0, 10, 0), yaw 0
  struct Row {
    const char* what;
    uint8_t op;
    uint16_t param;
    float w[5];
    std::function<void(Monster&)> before;
    std::function<void(const Monster&)> check;
  };
  // Rows that need no preparation share this empty function, because the loop calls the before
  // member without testing it.
  const auto none = [](Monster&) {};
  const Row rows[] = {
      {"43 approach", 43, 120, {3, 4, 5, 2, 0.5f}, none,
       [](const Monster& m) {
         const MovementOrder& o = m.thinkState.order;
         EXPECT_EQ(o.code, 1);
         EXPECT_EQ(o.timer, 120u);
         EXPECT_EQ(o.p[0], 3.0f);
         EXPECT_EQ(o.p[1], 4.0f);
         EXPECT_EQ(o.p[2], 5.0f);
         // The fourth word scales the top speed and the fifth the turn speed: 0.1 times 2 is 0.2,
         // and 0.2 times 0.5 is 0.1. With walkFlag at 0 the approach is a run.
         EXPECT_FLOAT_EQ(m.motion.maxSpeed, 0.2f);
         EXPECT_FLOAT_EQ(m.motion.turnSpeed, 0.1f);
         EXPECT_EQ(m.motion.locomotion, kLocoRun | kLocoMove);
       }},
      {"43 walking, no factors", 43, 10, {0, 0, 0, 0, 0},
       [](Monster& m) {
         m.thinkState.order.walkFlag = 1;
         m.motion.locomotion = kLocoRun | kLocoTurn;
       },
       [](const Monster& m) {
         // The run and turn bits set beforehand are both gone, so the opcode replaces the
         // locomotion bits and does not add to them.
         EXPECT_EQ(m.motion.locomotion, kLocoMove);
         // A factor of 0 leaves the speed at its base; it does not stop the monster.
         EXPECT_FLOAT_EQ(m.motion.maxSpeed, 0.1f);
         EXPECT_FLOAT_EQ(m.motion.turnSpeed, 0.2f);
       }},
      {"44 stand", 44, 15, {45, 0, 0, 0, 0}, [](Monster& m) { m.motion.locomotion = 7; },
       [](const Monster& m) {
         EXPECT_EQ(m.thinkState.order.code, 2);
         EXPECT_EQ(m.thinkState.order.timer, 15u);
         // The stand order stores its 45 unconverted, whereas opcode 47 turns its degrees into
         // wrapped radians before storing them in the same field.
         EXPECT_EQ(m.thinkState.order.facingHeading, 45.0f) << "as given";
         EXPECT_EQ(m.motion.locomotion, 0u);
       }},
      {"45 face", 45, 20, {}, [](Monster& m) { m.motion.locomotion = kLocoRun | kLocoMove; },
       [](const Monster& m) {
         EXPECT_EQ(m.thinkState.order.code, 3);
         EXPECT_EQ(m.thinkState.order.timer, 20u);
         EXPECT_EQ(m.motion.locomotion, kLocoMove | kLocoTurn);
       }},
      {"46 retreat", 46, 25, {6, 0, 0, 0, 0}, none,
       [](const Monster& m) {
         EXPECT_EQ(m.thinkState.order.code, 4);
         EXPECT_EQ(m.thinkState.order.timer, 25u);
         EXPECT_EQ(m.thinkState.order.p[0], 6.0f);
       }},
      {"47 absolute yaw", 47, 30, {270, 0, 0, 0, 0}, none,
       [](const Monster& m) {
         EXPECT_EQ(m.thinkState.order.code, 9);
         EXPECT_EQ(m.thinkState.order.timer, 30u);
         // 270 degrees is about 4.712 radians, which lies outside the half turn to either side, so
         // a full turn is taken off: 4.712 - 6.283 = -1.571.
         EXPECT_NEAR(m.thinkState.order.facingHeading, -kHalfPi, 1e-4f) << "wrapped";
       }},
      {"48 relative yaw", 48, 30, {30, 0, 0, 0, 0}, [](Monster& m) { m.motion.yaw = 3.0f; },
       [](const Monster& m) {
         EXPECT_EQ(m.thinkState.order.code, 9);
         // The 30 degrees are added to the current yaw: 3.0 + 0.524 = 3.524, wrapped to about
         // -2.760.
         EXPECT_NEAR(m.thinkState.order.facingHeading, 3.0f + 30 * kDeg - kTwoPi, 1e-4f);
       }},
      {"52 walk beside the target", 52, 40, {2, 90, 0, 3, 0}, none,
       [target](const Monster& m) {
         EXPECT_EQ(m.thinkState.order.code, 7);
         EXPECT_EQ(m.thinkState.order.timer, 40u);
         // An angle of 90 degrees turns the offset (0, 2) into (-2, 0). Added to the target at (0,
         // 10) this gives (-2, 10).
         EXPECT_NEAR(m.thinkState.order.destination.x, target.x - 2.0f, 1e-4f);
         EXPECT_NEAR(m.thinkState.order.destination.y, target.y, 1e-4f);
         EXPECT_FLOAT_EQ(m.motion.maxSpeed, 0.3f);
       }},
      {"53 map point at height 0", 53, 40, {7, 8, 1.5f, 0, 2}, [](Monster& m) { m.SetPos(0, 0, 5); },
       [](const Monster& m) {
         // The third word is the order's first parameter here and no height. The monster is put at
         // height 5 beforehand, so the 0 is not its own height either.
         EXPECT_EQ(m.thinkState.order.code, 7);
         EXPECT_EQ(m.thinkState.order.destination.x, 7.0f);
         EXPECT_EQ(m.thinkState.order.destination.y, 8.0f);
         EXPECT_EQ(m.thinkState.order.destination.z, 0.0f) << "never from the words";
         EXPECT_EQ(m.thinkState.order.p[0], 1.5f);
         EXPECT_FLOAT_EQ(m.motion.turnSpeed, 0.4f);
       }},
      {"54 walk beside itself", 54, 40, {2, 0, 0, 0, 0}, [](Monster& m) { m.motion.yaw = kHalfPi; },
       [](const Monster& m) {
         // At 0 degrees from a yaw of pi/2: turned by -pi/2, (0, 2) becomes (2, 0).
         EXPECT_NEAR(m.thinkState.order.destination.x, 2.0f, 1e-4f);
         EXPECT_NEAR(m.thinkState.order.destination.y, 0.0f, 1e-4f);
       }},
      {"55 walk by an offset", 55, 40, {1, 2, 3, 0, 0}, [](Monster& m) { m.SetPos(1, 1, 1); },
       [](const Monster& m) {
         // The offset is added to the monster's position on all three axes: (1, 1, 1) plus (1, 2,
         // 3) gives (2, 3, 4).
         EXPECT_EQ(m.thinkState.order.destination.x, 2.0f);
         EXPECT_EQ(m.thinkState.order.destination.y, 3.0f);
         EXPECT_EQ(m.thinkState.order.destination.z, 4.0f);
       }},
      {"71 hold for a time", 71, 40, {}, none,
       [](const Monster& m) {
         EXPECT_EQ(m.thinkState.facingMode, kFacingHold);
         EXPECT_EQ(m.thinkState.facingTimer, 40u);
       }},
      {"71 hold until released", 71, 0, {}, none,
       [](const Monster& m) {
         EXPECT_EQ(m.thinkState.facingMode, kFacingHold);
         // A parameter of 0 does not mean no hold: it is stored as 999999, so the hold stays until
         // opcode 72 releases it.
         EXPECT_EQ(m.thinkState.facingTimer, 999999u);
       }},
      {"72 release", 72, 0, {}, [](Monster& m) { Now(m, 71, 0); },
       [](const Monster& m) {
         EXPECT_EQ(m.thinkState.facingMode, kFacingFree);
         // The release sets its own timer of 30, although its parameter is 0, and takes the saved
         // yaw of 1.0 for both the current and the target yaw.
         EXPECT_EQ(m.thinkState.facingTimer, 30u);
         EXPECT_EQ(m.motion.yaw, 1.0f) << "the held yaw";
         EXPECT_EQ(m.motion.targetYaw, 1.0f);
       }},
      {"73 with a target", 73, 0, {},
       [this](Monster& m) {
         // The chant is cleared only when motion.target is set. In the next row there is none, and
         // the controlled character does not stand in for it, so the 12 remains.
         m.chantSkill = 12;
         m.motion.target = leader;
       },
       [](const Monster& m) { EXPECT_EQ(m.chantSkill, 0); }},
      {"73 without one", 73, 0, {}, [](Monster& m) { m.chantSkill = 12; },
       [](const Monster& m) { EXPECT_EQ(m.chantSkill, 12); }},
      {"74 teleport", 74, 0, {4, 5, 6, 0, 0}, none,
       [](const Monster& m) {
         EXPECT_EQ(m.motion.position.x, 4.0f);
         EXPECT_EQ(m.motion.position.z, 6.0f);
       }},
      {"76 keep the distance it has", 76, 50, {0, 0, 2, 9, 0.5f},
       [](Monster& m) { m.motion.maxSpeed = m.motion.turnSpeed = 0.7f; },
       [](const Monster& m) {
         const MovementOrder& o = m.thinkState.order;
         EXPECT_EQ(o.code, 11);
         EXPECT_EQ(o.timer, 50u);
         // A first word of 0 asks for the present distance, here 10 from the origin to (0, 10).
         // The next 76 row gives 4 instead, which is taken as it is.
         EXPECT_FLOAT_EQ(o.p[0], 10.0f) << "its distance to the target";
         EXPECT_FLOAT_EQ(o.p[1], 0.5f);
         // Both speeds were set to 0.7 beforehand. Multiplying the current speed would give 1.4,
         // so 0.2 shows that the factor applies to the base.
         EXPECT_FLOAT_EQ(m.motion.maxSpeed, 0.2f) << "the base times w3";
         EXPECT_FLOAT_EQ(o.p[2], 0.2f);
         EXPECT_FLOAT_EQ(m.motion.turnSpeed, 0.1f) << "the base times w5";
         EXPECT_FLOAT_EQ(o.p[3], 0.1f);
         EXPECT_EQ(m.thinkState.facingMode, kFacingTarget);
         // The facing toward the target is timed one tick longer than the order's 50.
         EXPECT_EQ(m.thinkState.facingTimer, 51u);
         EXPECT_EQ(m.motion.locomotion, kLocoRun | kLocoMove);
       }},
      {"76 a given band", 76, 50, {4, 1, 0, 0, 0}, [](Monster& m) { m.motion.maxSpeed = 0.7f; },
       [](const Monster& m) {
         EXPECT_EQ(m.thinkState.order.p[0], 4.0f);
         EXPECT_EQ(m.thinkState.order.p[1], 1.0f);
         EXPECT_FLOAT_EQ(m.motion.maxSpeed, 0.1f) << "back at the base";
       }},
      {"77 walk", 77, 0, {}, none, [](const Monster& m) { EXPECT_EQ(m.thinkState.order.walkFlag, 1); }},
      {"78 run", 78, 0, {}, [](Monster& m) { m.thinkState.order.walkFlag = 1; },
       [](const Monster& m) { EXPECT_EQ(m.thinkState.order.walkFlag, 0); }},
      {"79 stance 1", 79, 0, {}, none, [](const Monster& m) { EXPECT_EQ(m.thinkState.hookSelector, 1); }},
      {"82 stance 4", 82, 0, {}, none, [](const Monster& m) { EXPECT_EQ(m.thinkState.hookSelector, 4); }},
      {"83 straight ahead", 83, 60, {1.5f, 0, 0, 0, 0}, none,
       [](const Monster& m) {
         EXPECT_EQ(m.thinkState.order.code, 12);
         EXPECT_EQ(m.thinkState.order.timer, 60u);
         // One word scales both speeds here: 1.5 times 0.1 is 0.15, and 1.5 times 0.2 is 0.3.
         EXPECT_FLOAT_EQ(m.motion.maxSpeed, 0.15f);
         EXPECT_FLOAT_EQ(m.motion.turnSpeed, 0.3f);
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Monster* m = Fresh();
    r.before(*m);
    // The list is emptied after the preparation, which may itself run an opcode, as the release
    // row does with 71. What the last check sees then comes from the opcode under test alone.
    m->motions.clear();
    Now(*m, r.op, r.param, r.w[0], r.w[1], r.w[2], r.w[3], r.w[4]);
    r.check(*m);
    EXPECT_TRUE(m->motions.empty());
  }
}

TEST_F(MonsterActionTest, CirclingTakesItsDirectionFromW1OrOneRandBit) {
  // The starting angle round the target at (0, 10): -(heading + pi) = -pi.
  std::set<float> directions;
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    crt::srand(seed);
    // The generator is seeded, one number is drawn to predict the direction, and the same seed is
    // set again before the opcode. This relies on the opcode drawing its direction bit first.
    const float expected = (crt::rand() & 1) == 0 ? 1.0f : -1.0f;
    Monster* m = Fresh();
    crt::srand(seed);
    Now(*m, 75, 90, 0, 2, 0.5f);
    const MovementOrder& o = m->thinkState.order;
    EXPECT_EQ(o.p[2], expected) << seed;
    // Collecting the directions guards against seeds that give the same bit throughout, which
    // would leave one branch untested.
    directions.insert(o.p[2]);
    EXPECT_EQ(o.code, 10);
    EXPECT_EQ(o.timer, 90u);
    EXPECT_EQ(o.p[1], 0.0f);
    EXPECT_NEAR(o.p[0], -kPi, 1e-5f);
    EXPECT_FLOAT_EQ(m->motion.maxSpeed, 0.2f);
    EXPECT_FLOAT_EQ(m->motion.turnSpeed, 0.1f);
    EXPECT_EQ(m->thinkState.facingMode, kFacingTarget);
    EXPECT_EQ(m->thinkState.facingTimer, 90u);
    EXPECT_EQ(m->motion.locomotion, kLocoRun | kLocoMove);
  }
  EXPECT_EQ(directions.size(), 2u) << "the seeds give both directions";

  const struct {
    float w1, direction;
  } given[] = {{2.0f, 1.0f}, {-0.5f, -1.0f}};
  // A nonzero first word decides by its sign alone, so 2.0 gives 1 and -0.5 gives -1, with the
  // size ignored.
  for (const auto& g : given) {
    Monster* m = Fresh();
    crt::srand(kSeed);
    const int first = crt::rand();
    crt::srand(kSeed);
    Now(*m, 75, 90, g.w1);
    EXPECT_EQ(m->thinkState.order.p[2], g.direction);
    // The next number drawn equals the first one after seeding, so the opcode left the generator
    // where it was.
    EXPECT_EQ(crt::rand(), first) << "no draw";
  }
}

// Opcodes from 56 up name a slot by their distance from 56, so 58 is slot 2 and 64 is slot 8. An
// empty slot falls back to the controlled character, as 59 and 62 show.
TEST_F(MonsterActionTest, TargetOpcodesPickPartySlotsTheLeaderAndByHp) {
  // Slot 0 the leader (HP 100); 1 (HP 40), 2 (HP 40), 7 and 8 (HP 150)
  // hold members; the others are empty.
  TickChar* one = Member(1, 40);
  TickChar* two = Member(2, 40);
  TickChar* seven = Member(7, 150);
  TickChar* eight = Member(8, 150);
  const struct {
    uint8_t op;
    CCharMgr* target;
  } rows[] = {
      {56, leader}, {57, one}, {58, two}, {59, leader},  // slot 3 empty: the controlled character
      {62, leader}, {64, eight},
      {68, leader},
      {69, one},    // lowest HP, the tie kept by the lower slot
      {70, seven},  // highest, likewise
  };
  for (const auto& r : rows) {
    Monster* m = Fresh();
    Monster* other = Fresh();
    // The monster already has another target, so a row can pass only if the opcode really replaces
    // it.
    m->motion.target = other;
    Now(*m, r.op, 25);
    EXPECT_EQ(m->motion.target, r.target) << int{r.op};
    EXPECT_EQ(m->work.targetHold, 25) << int{r.op};
  }

  // Opcodes 69 and 70 keep the target when no slot holds anyone.
  for (int32_t slot = 0; slot < kPartyMemberCount; ++slot) game.partyChars.entries[slot].character = nullptr;
  for (uint8_t op : {69, 70}) {
    Monster* m = Fresh();
    Monster* other = Fresh();
    m->motion.target = other;
    Now(*m, op, 25);
    EXPECT_EQ(m->motion.target, other) << int{op};
    EXPECT_EQ(m->work.targetHold, 25) << int{op};
  }
}

TEST_F(MonsterActionTest, OpcodesOfNoActionOnlySetTheRestTimer) {
  // The opcode field is signed 8 bits, so the list covers the gaps between known opcodes, the
  // first number past 83, both ends of the range and -1.
  for (int op : {0, 63, 65, 66, 67, 84, 127, -1, -128}) {
    Monster* m = Fresh();
    m->motion.target = leader;
    const OrderRecord before = OrderRecord::Of(*m);
    // The rule carries a nonzero first word and a parameter of 30, so an opcode wrongly taken for
    // an action would leave a trace in the order record.
    const MonsterAIRule rule = Rule(static_cast<int8_t>(op), 30, 40, ExprCode().Int(5).End());
    m->ExecAction(&rule, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(m->work.ruleRestTimer, 40.0f) << op;
    EXPECT_TRUE(OrderRecord::Of(*m) == before) << op;
    EXPECT_TRUE(m->motions.empty()) << op;
  }
}

TEST_F(MonsterActionTest, ARulesWordsComeFromItsExpressionsAtMost32BytesEach) {
  // Expression 1 fills its 32 bytes without an end: 7 1 1 1 1 +, so 2 is
  // on top where it stops; reading on would meet expression 2's 100.
  ExprCode full;
  full.Int(7).Int(1).Int(1).Int(1).Int(1).Op(kOpAdd);
  // The case depends on this exact size. A shorter code would be followed by zero bytes from the
  // rule, and a longer one would lose its addition in the copy.
  ASSERT_EQ(full.Size(), kRuleExprBytes);
  Monster* m = Fresh();
  const MonsterAIRule rule = Rule(43, 12, 9, full, ExprCode().Int(100).End(), ExprCode().Float(2.5f).End());
  // With the second argument 0 the words come from the rule's expressions, so the 99s and 3s
  // passed here must not appear anywhere. The warp test below passes 1 and its words are used.
  m->ExecAction(&rule, 0, 99, 99, 99, 3, 3);
  const MovementOrder& o = m->thinkState.order;
  EXPECT_EQ(o.p[0], 2.0f);
  EXPECT_EQ(o.p[1], 100.0f) << "an integer becomes a float";
  EXPECT_EQ(o.p[2], 2.5f);
  EXPECT_FLOAT_EQ(m->motion.maxSpeed, 0.1f) << "w4 and w5 are 0 from a rule";
  EXPECT_FLOAT_EQ(m->motion.turnSpeed, 0.2f);
  EXPECT_EQ(m->work.ruleRestTimer, 9.0f);

  // At once: the words as given, and no rest.
  Now(*m, 43, 12, 99, 98, 97);
  // The reference o still names the same order, so it shows what the second call wrote. The rest
  // timer likewise drops from the rule's 9 to 0.
  EXPECT_EQ(o.p[0], 99.0f);
  EXPECT_EQ(m->work.ruleRestTimer, 0.0f);
}

TEST_F(MonsterActionTest, WarpsFadeOutPlaceAndFadeIn) {
  const Vec4 target = *leader->GetPos();
  const struct {
    const char* what;
    uint8_t op;
    float w[5];
    Vec4 to;
  } rows[] = {
      {"49 beside the target", 49, {2, 90, 0, 0, 0}, Vec4{target.x - 2, target.y, 0, 1}},
      {"50 to a point", 50, {5, 6, 1, 0, 0}, Vec4{5, 6, 1, 1}},
      {"51 beside itself", 51, {3, 0, 0, 0, 0}, Vec4{0, 3, 0, 1}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    Monster* m = Fresh();
    Now(*m, r.op, 20, r.w[0], r.w[1], r.w[2], r.w[3], r.w[4]);
    const MovementOrder& o = m->thinkState.order;
    EXPECT_EQ(o.code, 8);
    // The call only gives the order and starts the fade; the position is still the old one at the
    // end of the loop body.
    EXPECT_EQ(o.timer, 20u);
    EXPECT_NEAR(o.destination.x, r.to.x, 1e-4f);
    EXPECT_NEAR(o.destination.y, r.to.y, 1e-4f);
    EXPECT_NEAR(o.destination.z, r.to.z, 1e-4f);
    EXPECT_EQ(m->motion.easedValue, 1.0f);
    EXPECT_EQ(m->motion.alphaTarget, 0.0f);
    // 20 ticks leave 10 for fading out, so the alpha goes from 1 to 0 in steps of 1 / 10 = 0.1.
    EXPECT_FLOAT_EQ(m->motion.alphaStep, 0.1f) << "out in half the time";
    EXPECT_EQ(m->GetPos()->x, 0.0f) << "placed by the order, later";
  }

  // A negative w2 picks the angle at random within it.
  Monster* m = Fresh();
  crt::srand(kSeed);
  // The same seed is set twice, so r is the very number the opcode will draw. The angle is then r
  // times 60 degrees, and the sine and cosine below turn the offset (0, 2) by it.
  const float r = RandFloat();
  crt::srand(kSeed);
  Now(*m, 49, 20, 2, -60);
  EXPECT_NEAR(m->thinkState.order.destination.x, target.x - 2.0f * std::sin(r * 60 * kDeg), 1e-4f);
  EXPECT_NEAR(m->thinkState.order.destination.y, target.y + 2.0f * std::cos(r * 60 * kDeg), 1e-4f);

  // Opcode 50's w4 faces the target on arrival and w5 shows the warp.
  m = Fresh();
  Now(*m, 50, 20, 5, 6, 1, 1, 1);
  EXPECT_EQ(m->thinkState.order.p[0], 1.0f);
  EXPECT_EQ(m->motions, std::vector<std::string>{"change ANI_WARP"});

  // With no time to fade the monster is placed at once.
  m = Fresh();
  // A parameter of 0 leaves no ticks to spread the fade over, so no order is given, the alpha
  // stays at 1 and its step is 0.
  Now(*m, 50, 0, 5, 6, 1);
  EXPECT_EQ(m->GetPos()->x, 5.0f);
  EXPECT_EQ(m->GetPos()->y, 6.0f);
  EXPECT_EQ(m->thinkState.order.code, 0);
  EXPECT_EQ(m->motion.easedValue, 1.0f);
  EXPECT_EQ(m->motion.alphaStep, 0.0f);
}

TEST_F(MonsterActionTest, ABlockedWarpChangesNothing) {
  // A wall across x = 1 between the monster and every destination.
  CollisionMap map(main.mapRecord);
  // The wall stands between the origin and positive x, the fence between it and negative x. A row
  // picks its obstacle by the sign of its destination's x: at 270 degrees the sine is -1, so a
  // distance of 3 leads to (3, 0).
  map.Add("@CA_wall", WallFaces(1.0f, -20.0f, 20.0f, -5.0f, 5.0f));
  map.Add("@CT_fence", WallFaces(-1.0f, -20.0f, 20.0f, -5.0f, 5.0f));
  const struct {
    const char* what;
    uint8_t op;
    float w[5];
    uint32_t stateBits;
    uint32_t actFlags;
    bool blocked;
  } rows[] = {
      {"49 swept to the target's side", 49, {2, 270, 0, 0, 0}, 0, 0, true},  // to (2, 10)
      {"50 through the wall", 50, {3, 0, 0, 0, 1}, 0, 0, true},
      {"50 exempt by its state", 50, {3, 0, 0, 0, 0}, 0x40, 0, false},
      {"51 beside itself", 51, {3, 270, 0, 0, 0}, 0, 0, true},                // to (3, 0)
      {"51 has no exemption", 51, {3, 270, 0, 0, 0}, 0x4000, 0, true},
      {"50 through the fence", 50, {-3, 0, 0, 0, 0}, 0, 0, true},
      {"passing fences by state", 50, {-3, 0, 0, 0, 0}, 0x1000, 0, false},
      {"passing fences by motion", 51, {3, 90, 0, 0, 0}, 0, 0x800000, false},  // to (-3, 0)
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    Monster* m = Fresh();
    // State bit 0x40 frees opcode 50 from the wall, and 0x1000 lets it pass the fence. Opcode 51
    // stays blocked with 0x4000 set, while 0x800000 in layer 0's action flags lets it through the
    // fence.
    m->motion.stateBits = r.stateBits;
    m->layers[0].actFlags = r.actFlags;
    const OrderRecord before = OrderRecord::Of(*m);
    const MonsterAIRule rule = Rule(static_cast<int8_t>(r.op), 20, 15);
    m->ExecAction(&rule, 1, r.w[0], r.w[1], r.w[2], r.w[3], r.w[4]);
    // The rest is set whether or not the warp is possible, so a blocked rule still costs its 15
    // ticks.
    EXPECT_EQ(m->work.ruleRestTimer, 15.0f);
    EXPECT_EQ(OrderRecord::Of(*m) == before, r.blocked);
    EXPECT_EQ(m->thinkState.order.code, r.blocked ? 0 : 8);
    EXPECT_TRUE(m->motions.empty());
  }
}

// ---- the queue ----

TEST_F(MonsterActionTest, ASeventeenthPushIsRefusedAndTheSixteenKeepTheirOrder) {
  Monster* m = Fresh();
  // A push returns the new number of entries, counted from 1, so the first gives 1 and the
  // sixteenth 16. A refused one gives -1 and leaves the count and the stored entries as they were.
  for (int32_t i = 1; i <= 16; ++i)
    EXPECT_EQ(m->PushAction(static_cast<uint8_t>(i), static_cast<uint16_t>(100 + i), i, 0, 0, 0, 0,
                            static_cast<uint32_t>(i)),
              i);
  EXPECT_EQ(m->PushAction(17, 1, 0, 0, 0, 0, 0, 0), -1);
  EXPECT_EQ(m->work.queueCount, 16u);
  for (int32_t i = 0; i < 16; ++i) {
    const MonsterActionEntry& e = m->work.queue[i];
    EXPECT_EQ(e.rule.opcode, i + 1);
    EXPECT_EQ(e.rule.parameter, 101 + i);
    // A pushed entry has no rest of its own; the pause after a queue comes from restAfterQueue.
    EXPECT_EQ(e.rule.restTime, 0);
    EXPECT_EQ(e.words[0], static_cast<float>(i + 1));
    EXPECT_EQ(e.followUp, static_cast<uint32_t>(i + 1));
  }
  // The parameter is kept as 16 bits and read signed.
  m->ClearActions();
  EXPECT_EQ(m->work.queue[0].rule.opcode, 0);
  // 0xFFFF keeps its bits in the signed 16-bit field and reads as -1, so parameters from 0x8000 up
  // turn negative once queued.
  m->PushAction(44, 0xFFFF, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(m->work.queue[0].rule.parameter, -1);
}

TEST_F(MonsterActionTest, TheQueueRunsOneEntryPerFreeTickThenRestsAndPlans) {
  Monster* m = Fresh();
  m->work.restAfterQueue = 3.0f;
  m->PushAction(79, 0, 0, 0, 0, 0, 0, 0);
  m->PushAction(44, 4, 0, 0, 0, 0, 0, 0);  // a stand order of 4 ticks
  m->PushAction(77, 0, 0, 0, 0, 0, 0, 0);

  // The result is 0 on a call that started an entry and 1 on a call that did not, whether it
  // waited, rested or planned.
  EXPECT_EQ(m->RunActionQueue(), 0);
  EXPECT_EQ(m->thinkState.hookSelector, 1);
  EXPECT_EQ(m->actionsStarted, 1);
  EXPECT_EQ(m->RunActionQueue(), 0);
  EXPECT_EQ(m->thinkState.order.code, 2);
  EXPECT_EQ(m->work.queueCursor, 2u);
  EXPECT_EQ(m->RunActionQueue(), 1) << "an order runs: not a free tick";
  // The test ends the stand order by hand, because running the queue does not count the order's
  // timer down.
  m->thinkState.order.code = 0;  // the order has ended
  m->layers[1].attackFlag = 1;
  EXPECT_EQ(m->RunActionQueue(), 1) << "a motion holds it";
  m->layers[1].attackFlag = 0;
  EXPECT_EQ(m->RunActionQueue(), 0);
  EXPECT_EQ(m->thinkState.order.walkFlag, 1);
  EXPECT_EQ(m->actionsStarted, 3);
  // Starting the last entry does not finish the queue. That is noticed on the next free call,
  // which clears the entries and begins the rest.
  EXPECT_EQ(m->queuesDone, 0);
  EXPECT_EQ(m->plans, 0);

  // The queue is done: the rest after it passes before the next plan.
  EXPECT_EQ(m->RunActionQueue(), 1);
  EXPECT_EQ(m->queuesDone, 1);
  EXPECT_EQ(m->work.queueCount, 0u);
  EXPECT_EQ(m->work.queueCursor, 0u);
  EXPECT_EQ(m->work.queue[2].rule.opcode, 0);
  // The rest of 3 is set and stepped within the same call, so 2 remain. The next call leaves 1,
  // and the one after reaches 0 and plans at once.
  EXPECT_EQ(m->work.queueRestTimer, 2.0f);
  EXPECT_EQ(m->plans, 0);
  EXPECT_EQ(m->RunActionQueue(), 1);
  EXPECT_EQ(m->plans, 0);
  EXPECT_EQ(m->RunActionQueue(), 1);
  EXPECT_EQ(m->plans, 1) << "planned at rest 0";
  EXPECT_EQ(m->queuesDone, 1);

  // A plan that queues runs on the next tick.
  m->onPlan = [](Monster& self) { self.PushAction(80, 0, 0, 0, 0, 0, 0, 0); };
  EXPECT_EQ(m->RunActionQueue(), 1);
  EXPECT_EQ(m->work.queueCount, 1u);
  EXPECT_EQ(m->RunActionQueue(), 0);
  EXPECT_EQ(m->thinkState.hookSelector, 2);
}

TEST_F(MonsterActionTest, AFollowUpModeStandsInForTheDefaultWhileItsEntryRuns) {
  // An original default of 0 is included because a follow-up of 0 otherwise means that there is
  // none. The swap must still be undone in that case.
  for (int32_t original : {3, 0}) {
    SCOPED_TRACE(original);
    Monster* m = Fresh();
    m->thinkState.order.defaultCode = original;
    m->PushAction(77, 0, 0, 0, 0, 0, 0, 10);
    m->PushAction(78, 0, 0, 0, 0, 0, 0, 0);
    // The timer starts below the floor of 2, so the mode change has to raise it. It is set to 0
    // again before the second call to show that changing back does the same.
    m->thinkState.order.timer = 1;
    EXPECT_EQ(m->RunActionQueue(), 0);
    EXPECT_EQ(m->thinkState.order.defaultCode, 10);
    EXPECT_EQ(m->thinkState.order.timer, 2u) << "at least 2";
    // The two values trade places: the default takes the 10, and the entry holds the original
    // until the next call puts it back.
    EXPECT_EQ(m->work.queue[0].followUp, static_cast<uint32_t>(original)) << "the entry keeps the default";
    m->thinkState.order.timer = 0;
    EXPECT_EQ(m->RunActionQueue(), 0);
    EXPECT_EQ(m->thinkState.order.defaultCode, original) << "back before the next entry";
    EXPECT_EQ(m->thinkState.order.timer, 2u);
    EXPECT_EQ(m->thinkState.order.walkFlag, 0) << "the next entry ran";
    // The second entry has no follow-up, so finishing the queue must not swap anything and the
    // original default stays.
    EXPECT_EQ(m->RunActionQueue(), 1);
    EXPECT_EQ(m->thinkState.order.defaultCode, original);
  }
}

TEST_F(MonsterActionTest, AQueuedWarpThatIsBlockedStillAdvances) {
  CollisionMap map(main.mapRecord);
  map.Add("@CA_wall", WallFaces(1.0f, -20.0f, 20.0f, -5.0f, 5.0f));
  Monster* m = Fresh();
  m->PushAction(50, 20, 3, 0, 0, 0, 0, 0);
  m->PushAction(79, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(m->RunActionQueue(), 0);
  EXPECT_EQ(m->thinkState.order.code, 0);
  // The cursor moves on although no order was given. A queue that waited for the warp to succeed
  // would stand still for as long as the wall is there.
  EXPECT_EQ(m->work.queueCursor, 1u);
  EXPECT_EQ(m->RunActionQueue(), 0);
  EXPECT_EQ(m->thinkState.hookSelector, 1);
}

TEST_F(MonsterActionTest, TheSixteenCountdownsRunByTheFrameStepAndStopAtZero) {
  const struct {
    float rate;
    float before, after;
  } rows[] = {
      {30.0f, 5.0f, 4.0f}, {30.0f, 0.5f, 0.0f}, {30.0f, 0.0f, 0.0f}, {30.0f, -1.0f, -1.0f},
      {60.0f, 5.0f, 4.5f}, {60.0f, 0.25f, 0.0f},
  };
  for (const auto& r : rows) {
    // The step is 1 at a rate of 30 and 0.5 at 60, so 5 becomes 4 or 4.5. A remainder smaller than
    // the step ends at 0 and not below, while a value that is already negative is left as it is.
    FrameRate(r.rate);
    Monster* m = Fresh();
    // A running order keeps the queue from starting or planning, which shows that the countdowns
    // do not depend on a free tick.
    m->thinkState.order.code = 1;  // busy: only the timers run
    for (float& t : m->work.countdowns) t = r.before;
    EXPECT_EQ(m->RunActionQueue(), 1);
    for (float t : m->work.countdowns) EXPECT_EQ(t, r.after) << r.rate << " " << r.before;
  }
  FrameRate(30.0f);
  // The queue's own rest runs by the step too.
  Monster* m = Fresh();
  // Half a tick is less than the step of 1, so the rest stops at 0 and the plan follows in the
  // same call.
  m->work.queueRestTimer = 0.5f;
  m->RunActionQueue();
  EXPECT_EQ(m->work.queueRestTimer, 0.0f);
  EXPECT_EQ(m->plans, 1);
}

TEST_F(MonsterActionTest, TheBossCameraMapsItsValuesOntoTheSpecialBlock) {
  const Vec4 lookAt{1, 2, 3, 1};
  // The arguments are nearly all different numbers, so a value stored in the wrong word of the
  // block is noticed.
  CMonster::SetBossCamera(1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6, 7, 8.5f, 9, &lookAt, 2, 12.5f, 1600.0f, 14.5f, 15, 16,
                          17, 18, 1.25f, 2.5f, 21.5f, 22.5f);
  const SpecialCameraBlock& b = CameraBlock();
  const struct {
    int32_t word;
    float f;
  } floats[] = {{0, 1.5f}, {1, 2.5f}, {2, 3.5f}, {3, 4.5f}, {4, 5.5f}, {5, 8.5f},
                {24, 1.25f}, {25, 2.5f}, {26, 21.5f}, {27, 22.5f}};
  // The floats can be compared exactly because they are stored without arithmetic and each of
  // these values has an exact binary form.
  for (const auto& w : floats) EXPECT_EQ(b.p[w.word].f, w.f) << w.word;
  const struct {
    int32_t word;
    int32_t i;
  } counts[] = {{6, 6}, {7, 7}, {8, 9}, {9, 15}, {23, 18}};
  for (const auto& w : counts) EXPECT_EQ(b.p[w.word].i, w.i) << w.word;
  // These words must have no bit set. Reading them as unsigned is stricter than comparing floats,
  // where negative zero would also equal 0.
  for (int32_t word : {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 28, 29, 30})
    EXPECT_EQ(b.p[word].u, 0u) << word;
  // The block keeps the address and not a copy of the point, so the vector passed in has to
  // outlive the special camera mode.
  EXPECT_EQ(b.p31, &lookAt);
  EXPECT_EQ(main.camera.specialMode, 2);
  // Clear 17 dropped the hand-over before the block's 9 ticks came.
  ASSERT_NE(main.camera.previousCamera, nullptr);
  EXPECT_EQ(main.camera.previousCamera->length, 9);
  main.camera.ClearSpecialMode();
  EXPECT_EQ(main.camera.defaultNear, 0.5f);
  EXPECT_EQ(main.camera.defaultFar, 1600.0f);
}

}  // namespace
