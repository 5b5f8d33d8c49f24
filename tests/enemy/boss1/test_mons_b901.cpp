// The two-phase boss: movement by distance, the dodging steps, the weighted
// actions of both phases with their cool-downs and the combination, the
// wall rule, the second phase's stun immunity and the revival of fallen
// helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/math/math_constants.h"
#include "enemy/boss1/mons_b901.h"
#include "game/scene/game.h"
#include "tests/actor/contact_bodies.h"
#include "tests/support/monster_fixture.h"
#include "tests/support/seeded_draws.h"

namespace {

using Boss = Recorded<CMonsB901>;

// The values are the motion numbers that Fresh hands out, so the order must match its name list.
// ANI_RESURRECT comes last there and is checked by name only.
enum : int32_t { kWait, kAtk5, kAtk1, kStepF, kStepB, kStepL, kStepR };

// Most tests set the phase, the squared distance and the timers directly, run one plan, and judge
// it by the last motion recorded and by the movement order it leaves.
class MonsB901Test : public MonsterFixture {
protected:
  // The stun resistance is set before AISetup because the set-up saves it for the return from
  // phase two. A base speed of 1 lets the speeds below be read as multiples. The set-up leaves a
  // rest of 90, which is cleared so that a plan can act at once.
  Boss* Fresh() {
    Boss* b = SpawnRecorded<CMonsB901>(0x9c);
    GiveMotions(*b, {"ANI_WAIT", "ANI_ATK5", "ANI_ATK1", "ANI_STEP_F", "ANI_STEP_B", "ANI_STEP_L", "ANI_STEP_R",
                     "ANI_RESURRECT"});
    b->motion.stunResistance = 500;
    b->motion.maxSpeed = b->motion.baseMaxSpeed = 1.0f;
    b->AISetup();
    b->work.activated = 1;
    b->work.queueRestTimer = 0.0f;
    b->motion.target = leader;
    return b;
  }
  // One plan in the phase at squared distance d, airborne (no step).
  static void Plan(Boss& b, int32_t phase, float d) {
    // Work variable 34 holds the phase, 0 for the first and 1 for the second. The distance is
    // squared, so the limits 100, 49 and 16 in the rows stand for 10, 7 and 4 units.
    b.SetWorkVariable(34, phase);
    b.ruleTargetDistSqXY = d;
    b.motion.grounded = 0;
    b.CMonsB901::PlanActions();
  }
  static std::string Started(const Boss& b) { return b.motions.empty() ? "" : b.motions.back(); }
};

TEST_F(MonsB901Test, SetUpEntersItsBossCamera) {
  Boss* b = Fresh();
  const SpecialCameraBlock& c = CameraBlock();
  EXPECT_EQ(c.p[0].f, 12.75f);
  EXPECT_EQ(c.p[1].f, 0.6981f);
  EXPECT_EQ(c.p[2].f, 0.1798f);
  EXPECT_EQ(c.p[3].f, 2.15f);
  EXPECT_EQ(c.p[5].f, 1.25f);
  EXPECT_EQ(c.p[8].i, 10);
  EXPECT_EQ(c.p[26].f, 30.0f);
  EXPECT_EQ(c.p[27].f, 1.5f);
  EXPECT_EQ(c.p31, &b->motion.position);
  EXPECT_EQ(main.camera.defaultFar, 300.0f);
  EXPECT_EQ(main.camera.specialMode, 1);
  // Fresh cleared the rest timer, so the set-up runs again to show the 90 it leaves.
  b->AISetup();
  EXPECT_EQ(b->work.queueRestTimer, 90.0f);
  EXPECT_EQ(b->thinkState.order.defaultCode, 3);
  EXPECT_EQ(b->savedStunThreshold, 500);
  EXPECT_EQ(b->stepMotions[0], kStepF);
  EXPECT_EQ(b->stepMotions[3], kStepR);
  EXPECT_EQ(game.currentBoss, b);
}

// Each row pair straddles a limit, and the limit itself belongs to the nearer band. Phase one
// slows to a tenth within 7 units and goes to ten times the base within 4. Phase two has no slow
// band, and it closes in from afar at double speed.
TEST_F(MonsB901Test, MovementFollowsTheDistanceInBothPhases) {
  struct Row {
    int32_t phase;
    float d;
    int32_t mode;
    float speed;  // times the base; 7 left as it was
  } rows[] = {{0, 100.1f, 1, 1.0f}, {0, 100.0f, 3, 7.0f}, {0, 49.1f, 3, 7.0f}, {0, 49.0f, 11, 0.1f},
              {0, 16.1f, 11, 0.1f}, {0, 16.0f, 11, 10.0f}, {1, 100.1f, 1, 2.0f}, {1, 100.0f, 3, 7.0f},
              {1, 49.0f, 3, 7.0f},  {1, 16.1f, 3, 7.0f},  {1, 16.0f, 11, 10.0f}};
  for (const Row& row : rows) {
    Boss* b = Fresh();
    for (float& t : b->work.countdowns) t = 50.0f;  // no action
    // A marker unlike the base speed of 1: it survives where the plan leaves the speed alone, and
    // elsewhere it shows that the new speed comes from the base, not from the current value.
    b->motion.maxSpeed = 7.0f;
    Plan(*b, row.phase, row.d);
    EXPECT_EQ(b->thinkState.order.defaultCode, row.mode) << row.phase << " " << row.d;
    EXPECT_FLOAT_EQ(b->motion.maxSpeed, row.speed) << row.phase << " " << row.d;
    if (row.mode == 11) {
      const float* p = b->thinkState.order.p;
      EXPECT_EQ(p[0], 10.0f);
      EXPECT_EQ(p[1], 2.0f);
      EXPECT_EQ(p[2], 0.1f);
      EXPECT_EQ(p[3], 0.1f);
    }
    EXPECT_EQ(Started(*b), "");
  }
}

// The push is judged relative to the facing, which is (-sin yaw, -cos yaw), so at yaw 0 a push
// along minus y is forward and one along plus x is left. The quarters meet on the diagonals: (1,
// -1.01) is still forward and (1, -0.99) is left. The length of the push plays no part.
TEST_F(MonsB901Test, TheStepMotionGoesByTheQuarterOfItsPush) {
  struct Row {
    float yaw;
    Vec4 push;
    const char* motion;
  } rows[] = {
      {0.0f, {0.0f, -3.0f, 0.0f, 0.0f}, "ANI_STEP_F"},     {0.0f, {1.0f, 0.0f, 0.0f, 0.0f}, "ANI_STEP_L"},
      {0.0f, {0.0f, 5.0f, 0.0f, 0.0f}, "ANI_STEP_B"},      {0.0f, {-1.0f, 0.0f, 0.0f, 0.0f}, "ANI_STEP_R"},
      {kPi / 2.0f, {-1.0f, 0.0f, 0.0f, 0.0f}, "ANI_STEP_F"}, {kPi / 2.0f, {0.0f, -1.0f, 0.0f, 0.0f}, "ANI_STEP_L"},
      {-kPi, {0.0f, 1.0f, 0.0f, 0.0f}, "ANI_STEP_F"},      {0.0f, {1.0f, -1.01f, 0.0f, 0.0f}, "ANI_STEP_F"},
      {0.0f, {1.0f, -0.99f, 0.0f, 0.0f}, "ANI_STEP_L"},
  };
  for (const Row& row : rows)
    EXPECT_STREQ(CMonsB901::StepMotionName(row.yaw, row.push), row.motion) << row.yaw << " " << row.push.x;
}

// A step forward from afar is 3 long and a step back from nearby is 5 long. In phase two the plan
// only stores the vector in stepVector, and the running step motion turns it into a push later.
TEST_F(MonsB901Test, AStepPushesAtOnceInPhaseOneAndAtProcessOneInPhaseTwo) {
  struct Row {
    int32_t phase;
    float d;
    const char* motion;
    int32_t mode;
    float length;
  } rows[] = {{0, 60.0f, "change ANI_STEP_F", 1, 3.0f},
              {0, 30.0f, "change ANI_STEP_B", 11, 5.0f},
              {1, 60.0f, "change ANI_STEP_F", 1, 3.0f}};
  for (const Row& row : rows) {
    Boss* b = Fresh();
    b->SetWorkVariable(34, row.phase);
    b->ruleTargetDistSqXY = row.d;
    b->motion.grounded = 1;
    b->motion.pushVector = Vec4{};
    // 79 is the highest draw that still steps; the same plan with 80 below does not.
    SeedWhere([] { return crt::rand() % 1000 == 79; });
    b->CMonsB901::PlanActions();
    EXPECT_EQ(Started(*b), row.motion);
    EXPECT_EQ(b->thinkState.order.defaultCode, row.mode);
    EXPECT_EQ(b->work.queueRestTimer, 10.0f);
    EXPECT_EQ(b->thinkState.facingTimer, 10u);
    const Vec4 pushed = b->motion.pushVector;
    if (row.phase == 0) {
      EXPECT_NEAR(pushed.Length2(), row.length, 1e-4f);
      continue;
    }
    EXPECT_EQ(pushed.Length2(), 0.0f);
    EXPECT_NEAR(b->stepVector.Length2(), row.length, 1e-4f);
    // The step motion at process value 1 gives the push and answers 2.
    b->layers[0].curAnim = kStepF;
    b->layers[0].label = 1;
    // The script hands over the stored push when it finds process 1 and sets the process to 2, so
    // that a later pass doesn't push again.
    b->RunActionScript(1.0f, 1.0f, -1);
    EXPECT_EQ(b->layers[0].label, 2);
    EXPECT_NEAR(b->motion.pushVector.Length2(), row.length, 1e-4f);
  }
  // A draw of 80 and more, or the air, or an attack: no step.
  Boss* b = Fresh();
  // With all actions cooling, an empty record can only mean that no step was taken.
  for (float& t : b->work.countdowns) t = 50.0f;
  b->ruleTargetDistSqXY = 60.0f;
  b->motion.grounded = 1;
  SeedWhere([] { return crt::rand() % 1000 == 80; });
  b->CMonsB901::PlanActions();
  // The boss is on the ground and at stepping distance here, so the draw of 80 alone holds the
  // step back.
  EXPECT_EQ(Started(*b), "");
  // Other motions and process values leave the push.
  for (int32_t anim : {kAtk1, kStepB}) {
    b->stepVector = Vec4::Vec4XYZ(1.0f, 0.0f, 0.0f);
    b->motion.pushVector = Vec4{};
    b->layers[0].curAnim = anim;
    // One case has the right process but an attack motion, the other a step motion but the wrong
    // process. Both conditions must hold for the push.
    b->layers[0].label = anim == kAtk1 ? 1 : 3;
    b->RunActionScript(1.0f, 1.0f, -1);
    EXPECT_EQ(b->motion.pushVector.x, 0.0f) << anim;
  }
}

TEST_F(MonsB901Test, ActionsAreDrawnByTheWeightsOfThePhase) {
  struct Row {
    int32_t phase;
    float d;
    float comboTimer;
    int32_t r;  // the weighted draw
    int32_t sum;
    int32_t action;  // -1 none
    const char* motion;
  } rows[] = {
      {0, 100.1f, 0.0f, 999, 1000, 6, "ANI_ATK5"},  {0, 100.0f, 0.0f, 999, 1500, 3, "ANI_ATK2"},
      {0, 100.0f, 0.0f, 1000, 1500, 6, "ANI_ATK5"}, {0, 49.0f, 0.0f, 1499, 2750, 4, "ANI_ATK3"},
      {0, 49.0f, 0.0f, 1500, 2750, 5, "ANI_ATK4"},  {0, 49.0f, 0.0f, 2249, 2750, 5, "ANI_ATK4"},
      {0, 49.0f, 0.0f, 2250, 2750, 6, "ANI_ATK5"},  {1, 100.0f, 5.0f, 999, 2000, 0, "ANI_ATK1"},
      {1, 100.0f, 5.0f, 1000, 2000, 1, "ANI_ATK2"}, {1, 49.0f, 5.0f, 499, 1500, 0, "ANI_ATK1"},
      {1, 49.0f, 5.0f, 500, 1500, 2, "ANI_ATK6"},   {1, 100.1f, 5.0f, 0, 0, -1, ""},
      {1, 9.0f, 5.0f, 0, 0, -1, ""},                {1, 100.0f, 0.0f, 1999, 12000, 1, "ANI_ATK2"},
      {1, 100.0f, 0.0f, 2000, 12000, 7, ""},        {1, 100.1f, 0.0f, 0, 10000, 7, ""},
      {1, 9.0f, 0.0f, 9999, 10000, 7, ""},          {0, 100.1f, 0.0f, 0, 1000, 6, "ANI_ATK5"},
      {1, 100.0f, 0.5f, 1999, 2000, 1, "ANI_ATK2"},
  };
  // Lower end and width of the random cool-down of each action: action 3, for example, gets 30 up
  // to but not including 90.
  static constexpr int32_t kLeast[8] = {45, 15, 5, 30, 10, 60, 150, 0};
  static constexpr int32_t kSpan[8] = {60, 30, 15, 60, 30, 90, 90, 1};
  for (const Row& row : rows) {
    Boss* b = Fresh();
    b->work.countdowns[7] = row.comboTimer;
    // The boss is in the air, so no draw is spent on a step and the first one is the weighted
    // pick. The sum must equal the plan's own total, or the seed would lead to another action.
    // With a sum of 0 there is nothing to draw.
    if (row.sum > 0) SeedWhere([&row] { return crt::rand() % row.sum == row.r; });
    Plan(*b, row.phase, row.d);
    EXPECT_EQ(Started(*b), row.motion) << row.phase << " " << row.d << " " << row.r;
    if (row.phase == 0) {
      // The timer is put back to 900 by a plan in phase one whatever it held, so the combination
      // is still cooling when phase two begins.
      EXPECT_EQ(b->work.countdowns[7], 900.0f) << "held through phase one";
    }
    if (row.action < 0) {
      // Without an action no rest is set, so the next plan isn't held up.
      EXPECT_EQ(b->work.queueRestTimer, 0.0f);
      continue;
    }
    const float cooldown = b->work.countdowns[row.action];
    EXPECT_GE(cooldown, static_cast<float>(kLeast[row.action])) << row.action;
    EXPECT_LT(cooldown, static_cast<float>(kLeast[row.action] + kSpan[row.action])) << row.action;
    EXPECT_EQ(b->work.queueRestTimer, 10.0f);
    EXPECT_EQ(b->thinkState.order.defaultCode, 3);
    EXPECT_EQ(b->thinkState.facingMode, kFacingFree);
    EXPECT_NEAR(b->motion.moveVector.Length2(), 0.1f, 1e-6f);
    // The combination is queued instead of started by the plan, so no motion is recorded and the
    // rest after it is kept in restAfterQueue.
    if (row.action == 7) {
      ASSERT_EQ(b->work.queueCount, 2u);
      EXPECT_EQ(b->work.queue[0].rule.opcode, 16);
      EXPECT_EQ(b->work.queue[1].rule.opcode, 4);
      EXPECT_EQ(b->work.queue[0].followUp, 2u);
      EXPECT_EQ(b->work.queue[1].followUp, 2u);
      EXPECT_GE(b->work.restAfterQueue, 30.0f);
      EXPECT_LT(b->work.restAfterQueue, 60.0f);
    }
  }
}

// At squared distance 200 in phase one action 6 is the only one with weight, so half a tick left
// on its timer stops everything. The movement order is still renewed: an idle boss closes in and
// keeps its facing mode, while an attacking one gets mode 3 and free facing.
TEST_F(MonsB901Test, AChosenActionStillCoolingStartsNothing) {
  for (bool attacking : {false, true}) {
    Boss* b = Fresh();
    b->work.countdowns[6] = 0.5f;
    // A mode that neither outcome uses, so a plan that left the order alone would be noticed.
    b->thinkState.order.defaultCode = 9;
    b->thinkState.facingMode = kFacingTarget;
    if (attacking) b->layers[0].curAnim = kAtk1;
    Plan(*b, 0, 200.0f);
    EXPECT_EQ(Started(*b), "");
    EXPECT_EQ(b->work.countdowns[6], 0.5f);
    EXPECT_EQ(b->thinkState.order.defaultCode, attacking ? 3 : 1);
    EXPECT_EQ(b->thinkState.facingMode, attacking ? kFacingFree : kFacingTarget);
  }
}

// The wall counter must reach 3, and only mode 11, which keeps a distance, is replaced. The new
// goal lies 5 units from the leader, squared 25, for 30 to 89 ticks.
TEST_F(MonsB901Test, AKeptDistanceAgainstAWallBecomesAMoveNearTheTarget) {
  struct Row {
    int32_t mode;
    uint8_t wall;
    bool moves;
  } rows[] = {{11, 3, true}, {11, 2, false}, {3, 9, false}};
  for (const Row& row : rows) {
    Boss* b = Fresh();
    b->thinkState.order.defaultCode = row.mode;
    b->motion.wallCounter = row.wall;
    b->Think();
    EXPECT_EQ(b->thinkState.order.code == 7, row.moves) << row.mode << " " << int(row.wall);
    if (!row.moves) continue;
    EXPECT_GE(b->thinkState.order.timer, 30u);
    EXPECT_LT(b->thinkState.order.timer, 90u);
    EXPECT_NEAR(b->thinkState.order.destination.DistSq2(*leader->GetPos()), 25.0f, 1e-3f);
  }
}

// Phase two wipes the stun points gathered so far and raises the resistance and the decrease far
// out of reach. Going back to phase one restores the 500 saved at set-up, not a fixed number.
TEST_F(MonsB901Test, PhaseTwoCannotBeStunned) {
  Boss* b = Fresh();
  b->motion.stunPoints = 300;
  b->SetWorkVariable(34, 1);
  b->Think();
  EXPECT_EQ(b->motion.stunPoints, 0);
  EXPECT_EQ(b->motion.stunResistance, 9999999);
  EXPECT_EQ(b->motion.stunDecrease, 99999);
  b->SetWorkVariable(34, 0);
  b->Think();
  EXPECT_EQ(b->motion.stunResistance, 500);
  EXPECT_EQ(b->motion.stunDecrease, 0);
}

// A helper counts as fallen with no HP left or when it lies far below the map, as the fourth does
// at -100001 with 50 HP. The first is alive, the second has another number, and the fifth would
// qualify but comes after two have been revived.
TEST_F(MonsB901Test, ATK5BringsBackUpToTwoFallenHelpers) {
  Boss* b = Fresh();
  b->motion.position = Vec4::Vec4XYZW(2.0f, 3.0f, 4.0f, 1.0f);
  struct Helper {
    int32_t number;
    float hp, z;
    bool revived;
  } helpers[] = {{0x0c, 100.0f, 0.0f, false}, {0x0d, 0.0f, 0.0f, false}, {0x0c, 0.0f, 0.0f, true},
                 {0x0c, 50.0f, -100001.0f, true}, {0x0c, 0.0f, 0.0f, false}};
  CMonster* spawned[5] = {};
  for (int32_t i = 0; i < 5; ++i) {
    const Vec4 at{10.0f + static_cast<float>(i), 0.0f, helpers[i].z, 1.0f};
    CMonster* m = Spawn(helpers[i].number, at);
    // A body whose contact entries are off.
    GiveVolume(*m, kSphere, at, kMonsterClasses, 0x100);
    // All five share the boss's object set, so only number, HP, height and order tell them apart.
    m->motion.objectSetIndex = b->motion.objectSetIndex;
    m->objectSetTable = b->objectSetTable;
    m->status.hp = helpers[i].hp;
    // The flag and the death timer start away from 0, so that the revival can be seen to clear
    // them.
    m->combatMemory.flag = 1;
    m->motion.deathTimer = 40.0f;
    spawned[i] = m;
  }
  // Not while another motion plays.
  SeedWhere([] { return crt::rand() % 1000 == 0; });
  Plan(*b, 0, 200.0f);
  EXPECT_EQ(Started(*b), "ANI_ATK5");
  for (CMonster* m : spawned) EXPECT_EQ(m->combatMemory.flag, 1);

  // The first plan started the cool-down of action 6 and a rest, and either would keep the second
  // plan from reaching the attack.
  b->work.countdowns[6] = 0.0f;
  b->work.queueRestTimer = 0.0f;
  b->layers[0].curAnim = kAtk5;
  Plan(*b, 0, 200.0f);
  for (int32_t i = 0; i < 5; ++i) {
    CMonster* m = spawned[i];
    const bool revived = helpers[i].revived;
    EXPECT_EQ(m->combatMemory.flag, revived ? 0 : 1) << i;
    ASSERT_EQ(m->atariCount, 1) << i;
    EXPECT_EQ(m->atariList[0]->flags & 0x1u, revived ? 0x1u : 0u) << i;
    if (!revived) continue;
    EXPECT_EQ(m->status.hp, 100.0f) << i;
    EXPECT_EQ(m->GetPos()->x, 2.0f);
    EXPECT_EQ(m->GetPos()->y, 3.0f);
    // The helper appears at the boss's x and y and 15 above it: 4 + 15 = 19.
    EXPECT_EQ(m->GetPos()->z, 19.0f);
    EXPECT_STREQ(m->GetAnimationName(-1), "ANI_RESURRECT");
    EXPECT_EQ(m->motion.deathTimer, 0.0f);
  }
  EXPECT_EQ(b->homePoint.x, -999999.0f);
  EXPECT_EQ(b->thinkState.alertState, kAlertNoticed);
  // The bodies and models added by this test are freed by hand. The pointer is cleared last, so
  // that nothing later reaches a freed model through the helper.
  for (CMonster* m : spawned) {
    FreeAtariList(m);
    ReleaseModel(m->motion.model, 0);
    MemFree(m->motion.model);
    m->motion.model = nullptr;
  }
}

}  // namespace
