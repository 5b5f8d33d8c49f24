// The monster base: what a reset clears, the first update's copies, waking
// by a hit, the activity hours and leaving by motion, and the end of a hit
// streak.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>
#include <typeinfo>

#include "enemy/monster_classes.h"
#include "tests/support/monster_fixture.h"

namespace {

using MonsterClassTest = MonsterFixture;

// The three numbers stand for three separate classes, so the loop checks both the number-to-class
// mapping and the state a spawned monster starts in: no chain rule, index -1 rather than 0, alert
// state new and an empty queue.
TEST_F(MonsterClassTest, TheFactoryMakesFreshMonstersOfTheirClasses) {
  const struct {
    uint32_t number;
    const std::type_info& type;
  } rows[] = {{0x50, typeid(CMonsSAI)}, {0x0c, typeid(CMonsE0103)}, {0x81, typeid(CMonsB000)}};
  for (const auto& r : rows) {
    CMonster* m = Spawn(r.number);
    ASSERT_NE(m, nullptr);
    // typeid of the dereferenced pointer names the dynamic class, so a base or a further derived
    // class would fail here. The boss check after the loop uses dynamic_cast instead, because
    // there it is enough that the object has CBossSAI among its bases.
    EXPECT_EQ(typeid(*m), r.type) << r.number;
    EXPECT_EQ(m->chainRule, nullptr);
    EXPECT_EQ(m->chainRuleIndex, -1);
    EXPECT_EQ(m->thinkState.alertState, kAlertNew);
    EXPECT_EQ(m->work.queueCount, 0u);
    EXPECT_EQ(m->IsMonster(), 1);
  }
  EXPECT_NE(dynamic_cast<CBossSAI*>(Spawn(0x81)), nullptr) << "bosses of the first family";
}

// Each row pairs a function that dirties one group of fields with a predicate for their cleared
// values. A new field that ClearWork must reset needs an entry in both, or the row passes without
// looking at it.
TEST_F(MonsterClassTest, ClearWorkLeavesNoOrderHoldStancePathChainOrQueue) {
  // The object is static so that the capture-less lambda of the rule chain row can take its
  // address, and so that the pointer it stores stays valid for the whole test.
  static const MonsterAIRule rule{};
  struct Dirt {
    const char* what;
    std::function<void(CMonster&)> set;
    std::function<bool(const CMonster&)> clean;
  };
  const Dirt rows[] = {
      {"movement order",
       [](CMonster& m) {
         MovementOrder& o = m.thinkState.order;
         // The values are nonzero wherever the predicate below looks. It samples the first and
         // last of the four parameters, so a clear that stopped partway through the array would
         // show.
         o = {7, 5, 50, {1, 2, 3, 4}, 3, {5, 6, 7, 0}, 1.5f, 2.0f, 9, 1};
       },
       [](const CMonster& m) {
         const MovementOrder& o = m.thinkState.order;
         return o.code == 0 && o.defaultCode == 0 && o.timer == 0u && o.p[0] == 0 && o.p[3] == 0 &&
                o.subState == 0 && o.destination.x == 0 && o.facingHeading == 0 && o.turnRate == 0 &&
                o.auxCounter == 0 && o.walkFlag == 0;
       }},
      {"facing hold",
       [](CMonster& m) {
         m.thinkState.facingMode = kFacingHold;
         m.thinkState.facingTimer = kHoldForever;
       },
       [](const CMonster& m) { return m.thinkState.facingMode == kFacingFree && m.thinkState.facingTimer == 0u; }},
      {"stance and its once flag",
       [](CMonster& m) {
         m.thinkState.hookSelector = 3;
         m.thinkState.onceFlag2 = 1;
       },
       [](const CMonster& m) { return m.thinkState.hookSelector == 0 && m.thinkState.onceFlag2 == 0; }},
      {"path",
       [](CMonster& m) {
         m.thinkState.trail.count = 3;
         m.thinkState.trail.points[0] = Vec4{1, 2, 3, 1};
       },
       [](const CMonster& m) { return m.thinkState.trail.count == 0 && m.thinkState.trail.points[0].x == 0; }},
      {"AI state and counters",
       [](CMonster& m) {
         m.thinkState.alertState = kAlertEngaged;
         m.thinkState.loseCounter = 4;
         m.thinkState.updateCounter = 77;
       },
       [](const CMonster& m) {
         return m.thinkState.alertState == kAlertNew && m.thinkState.loseCounter == 0 &&
                m.thinkState.updateCounter == 0u;
       }},
      {"rule chain",
       [](CMonster& m) {
         m.chainRule = &rule;
         m.chainRuleIndex = 5;
         // A high index is used in both cooldown arrays, so a reset that covers just their first
         // elements fails the row.
         m.work.mainCooldowns[7] = 3;
         m.work.chainCooldowns[63] = 3;
         m.work.variables[2] = 9;
         m.work.onceFlag = 1;
       },
       [](const CMonster& m) {
         return m.chainRule == nullptr && m.chainRuleIndex == -1 && m.work.mainCooldowns[7] == 0 &&
                m.work.chainCooldowns[63] == 0 && m.work.variables[2] == 0 && m.work.onceFlag == 0;
       }},
      {"queue",
       [](CMonster& m) {
         m.PushAction(1, 10, 0, 0, 0, 0, 0, 0);
         // The second push fills entry 1 with opcode 2 and follow-up 3. The predicate reads that
         // entry as well as the count, so setting the count to 0 while leaving old entries in
         // place is not enough.
         m.PushAction(2, 10, 0, 0, 0, 0, 0, 3);
         m.work.queueCursor = 1;
         m.work.queueRestTimer = 5;
         m.work.restAfterQueue = 9;
       },
       [](const CMonster& m) {
         return m.work.queueCount == 0u && m.work.queueCursor == 0u && m.work.queue[1].rule.opcode == 0 &&
                m.work.queue[1].followUp == 0u && m.work.queueRestTimer == 0 && m.work.restAfterQueue == 0;
       }},
      {"death attacks",
       [](CMonster& m) {
         // Opcode 33 arms record 3, since 30 is the opcode of record 0, and its parameter 60
         // becomes the time left. It also sets lastArmedDeathAttack, which must be null again
         // after the reset.
         m.ExecActionNow(33, 60, -1, 100, 3, 0, 0);
         m.work.deathAttackFires = 2;
       },
       [](const CMonster& m) {
         return m.work.deathAttacks[3].armed == 0 && m.work.deathAttacks[3].timeLeft == 0 &&
                m.lastArmedDeathAttack == nullptr && m.work.deathAttackFires == 0;
       }},
      {"timers, hold and first update",
       [](CMonster& m) {
         // Index 15 is the last of the sixteen countdowns, so a loop that ends one short is
         // caught.
         m.work.countdowns[15] = 8;
         m.work.ruleRestTimer = 8;
         m.work.targetHold = 8;
         m.work.firstUpdateDone = 1;
         m.work.activated = 1;
         m.hitRewardCount = 6;
       },
       [](const CMonster& m) {
         return m.work.countdowns[15] == 0 && m.work.ruleRestTimer == 0 && m.work.targetHold == 0 &&
                m.work.firstUpdateDone == 0 && m.work.activated == 0 && m.hitRewardCount == 0;
       }},
  };
  for (const Dirt& r : rows) {
    // A fresh monster for each row keeps the leftovers of one row from satisfying or breaking
    // another.
    CMonster* m = Spawn(0x50);
    // These two values are set before the row's own dirt and must come through ClearWork
    // unchanged, which marks the limit of what a reset may touch.
    m->homePoint = Vec4{4, 5, 6, 1};
    m->hitStreak = 3;
    r.set(*m);
    // Without this check a predicate that is true from the start would let the row pass even if
    // ClearWork did nothing.
    ASSERT_FALSE(r.clean(*m)) << r.what << ": the row must dirty something";
    m->ClearWork();
    EXPECT_TRUE(r.clean(*m)) << r.what;
    EXPECT_EQ(m->homePoint.y, 5.0f) << r.what << ": the home point stays";
    EXPECT_EQ(m->hitStreak, 3) << r.what << ": the streak is the hit records'";
  }
}

// Three updates are compared: the first copies, the second must not, and the third copies again
// after ClearWork has taken firstUpdateDone back to 0.
TEST_F(MonsterClassTest, TheFirstUpdateCopiesTheDefaultModeTurnSpeedAndSizeOnceALife) {
  CMonster* m = Spawn(0x50);
  m->ai.settings.defaultOrder = -3;
  m->motion.turnSpeed = 0.3f;
  m->motion.shadowSize = 0.8f;
  m->Update(0, 1, 0);
  EXPECT_EQ(m->thinkState.order.defaultCode, -3) << "sign-extended";
  EXPECT_FLOAT_EQ(m->motion.baseTurnSpeed, 0.3f);
  EXPECT_FLOAT_EQ(m->savedSize, 0.8f);

  // The three sources now differ from what was copied, and the default mode itself is moved to 2.
  // A repeated copy would bring back 5, so the 2 proves that the update left it alone.
  m->ai.settings.defaultOrder = 5;
  m->thinkState.order.defaultCode = 2;
  m->motion.turnSpeed = 0.9f;
  m->motion.shadowSize = 0.1f;
  m->Update(0, 1, 0);
  EXPECT_EQ(m->thinkState.order.defaultCode, 2) << "only the first update copies";
  EXPECT_FLOAT_EQ(m->motion.baseTurnSpeed, 0.3f);
  EXPECT_FLOAT_EQ(m->savedSize, 0.8f);

  m->ClearWork();  // a new life copies again
  m->Update(0, 1, 0);
  EXPECT_EQ(m->thinkState.order.defaultCode, 5);
  EXPECT_FLOAT_EQ(m->motion.baseTurnSpeed, 0.9f);
  EXPECT_FLOAT_EQ(m->savedSize, 0.1f);
}

TEST_F(MonsterClassTest, AHitWakesOnlyAMonsterBelowAlertWithHpLeft) {
  const struct {
    int32_t state;
    float hp;
    uint32_t actFlags;
    int32_t after;
  } rows[] = {
      // The think step of the same update engages a noticed monster.
      {kAlertNew, 100.0f, 0x2, kAlertEngaged},
      {kAlertIdle, 100.0f, 0x4, kAlertEngaged},
      {kAlertGiveUp, 1.0f, 0x8, kAlertEngaged},  // HP exactly 1 still counts
      {kAlertIdle, 0.99f, 0x2, kAlertNew},        // falling: not woken, its death resets the AI
      {kAlertIdle, 100.0f, 0x1, kAlertIdle},      // not a hit
      {kAlertIdle, 100.0f, 0x0, kAlertIdle},
      {kAlertNoticed, 100.0f, 0x2, kAlertEngaged},
      {kAlertEngaged, 100.0f, 0x2, kAlertEngaged},
      {kAlertOff, 100.0f, 0x2, kAlertOff},
      {-1, 100.0f, 0x2, -1},  // taken as unsigned: above all
  };
  for (const auto& r : rows) {
    CMonster* m = Spawn(0x50);
    // The cast lets the table hold -1, which has no enumerator. Compared as unsigned it is the
    // largest value, so it does not count as below alert and stays as it is.
    m->thinkState.alertState = static_cast<AlertState>(r.state);
    m->status.hp = r.hp;
    // The hit bits are read here from layer 1. In the table 0x2, 0x4 and 0x8 wake an idle or new
    // monster, while 0x1 alone does not.
    m->layers[1].actFlags = r.actFlags;
    m->Update(0, 1, 0);
    EXPECT_EQ(m->thinkState.alertState, r.after) << r.state << " " << r.hp << " " << r.actFlags;
  }
}

TEST_F(MonsterClassTest, ActivityHoursWrapMidnightAndEqualEndsAreNone) {
  // With the leave flag and no disappearing motion a monster out of its
  // hours goes dormant at once, within them it is present.
  const struct {
    float start, end, hour;
    bool within;
  } rows[] = {
      {6, 18, 5.0f + 59.0f / 60.0f, false}, {6, 18, 6, true},   {6, 18, 17.0f + 59.0f / 60.0f, true},
      {6, 18, 18, false},                   {22, 2, 23, true},  {22, 2, 1, true},
      {22, 2, 3, false},                    {22, 2, 2, false},  {22, 2, 22, true},
      {5, 5, 5, false},                     {5, 5, 12, false},  {0, 0, 0, false},
  };
  // The start hour belongs to the window and the end hour does not: 6 is within 6 to 18, and 18 is
  // not. When the start is the larger number the window runs over midnight, so 22 to 2 holds 23
  // and 1 but not 2 or 3.
  for (const auto& r : rows) {
    CMonster* m = Spawn(0x50);
    m->objFlags.activeStartHour = r.start;
    m->objFlags.activeEndHour = r.end;
    m->objFlags.vanishAtEnd = 1;
    // The monster starts in the opposite of the expected state, so the update has to change it in
    // either direction and a row cannot pass by nothing happening.
    m->present = r.within ? 0 : 1;
    Hour(r.hour);
    m->Update(0, 1, 0);
    EXPECT_EQ(m->present, r.within ? 1 : 0) << r.start << ".." << r.end << " at " << r.hour;
  }
}

TEST_F(MonsterClassTest, AtTheEndOfItsHoursAMonsterLeavesByItsDisappearingMotions) {
  Recorded<CMonsSAI>* m = SpawnRecorded();
  // The order of the names fixes the motion indices: ANI_WAIT is 0, ANI_DISAPPEAR is 1 and
  // ANI_DISAPPEAR2 is 2. The recorded "#1" and the curAnim values set below depend on it.
  TestKind& kind = GiveMotions(*m, {"ANI_WAIT", "ANI_DISAPPEAR", "ANI_DISAPPEAR2"});
  ASSERT_EQ(kind.set->FindAnimeSet("ANI_DISAPPEAR"), 1);
  m->objFlags.activeStartHour = 6;
  m->objFlags.activeEndHour = 18;
  m->objFlags.vanishAtEnd = 1;
  Hour(18);
  m->Update(0, 1, 0);
  EXPECT_EQ(m->motions, std::vector<std::string>{"#1"}) << "starts \"ANI_DISAPPEAR\"";
  EXPECT_EQ(m->present, 1);

  m->motions.clear();
  // The test moves layer 0 to motion 1 by hand. While that motion is current the monster must
  // neither start it again nor lose its presence.
  m->layers[0].curAnim = 1;
  m->Update(0, 1, 0);
  EXPECT_TRUE(m->motions.empty()) << "the motion runs on";
  EXPECT_EQ(m->present, 1);

  m->layers[0].curAnim = 2;  // its script went on to "ANI_DISAPPEAR2"
  m->Update(0, 1, 0);
  EXPECT_EQ(m->present, 0);
}

TEST_F(MonsterClassTest, AMonsterThatLeftComesBackOnItsOwnTickOnceItsPresenceRanOut) {
  Recorded<CMonsSAI>* m = SpawnRecorded();
  m->objFlags.activeStartHour = 6;
  m->objFlags.activeEndHour = 18;
  m->objFlags.vanishAtEnd = 1;
  // The display id enters the tick test by exclusive or, so this 3 decides which game ticks below
  // may bring the monster back.
  m->displayId = 3;
  m->thinkState.alertState = kAlertIdle;
  m->homePoint = Vec4{4, 5, 0, 1};
  // It stands away from its home point, so that the x of 4 at the end can come only from being put
  // back there.
  m->SetPos(1, 1, 0);
  Hour(19);
  // Several updates are needed, because leaving clears the presence flag while activityLevel has
  // to reach 0 as well before a return is possible.
  for (int32_t tick = 0; tick < 10; ++tick) m->Update(0, 1, 0);
  EXPECT_EQ(m->present, 0);
  EXPECT_EQ(m->motion.activityLevel, 0.0f) << "vanished";

  Hour(7);
  game.time.GameTicks = 0.0f;  // 0 ^ 3: not its tick
  m->Update(0, 1, 0);
  EXPECT_EQ(m->present, 0);
  EXPECT_TRUE(m->motions.empty());
  game.time.GameTicks = 35.0f;  // 35 ^ 3 = 32
  m->Update(0, 1, 0);
  EXPECT_EQ(m->motions, std::vector<std::string>{"change ANI_RESURRECT"});
  EXPECT_EQ(m->present, 1);
  EXPECT_GT(m->motion.activityLevel, 0.0f);
  EXPECT_EQ(m->GetPos()->x, 4.0f) << "back at home";
  EXPECT_EQ(m->status.hp, 0.0f) << "its death processing fades it in";
}

// A streak is kept up to a difference of 90 whole ticks and cleared from 91. The clock is cut to
// an integer first, so 100.9 minus 10 is still 90. With unsigned arithmetic 5 minus 10 wraps to a
// huge number, which ends the streak.
TEST_F(MonsterClassTest, AHitStreakEndsNinetyTicksAfterTheLastHit) {
  const struct {
    float clock;
    uint32_t lastHit;
    bool kept;
  } rows[] = {
      {100.0f, 10, true},   // 90 ticks: not yet
      {100.9f, 10, true},   // the clock counts whole ticks
      {101.0f, 10, false},
      {5.0f, 10, false},    // a hit "after" the clock reads as long ago
  };
  for (const auto& r : rows) {
    CMonster* m = Spawn(0x50);
    m->hitStreak = 4;
    m->hitStreak2 = 2;
    m->lastHitTime = r.lastHit;
    game.time.GameTicks = r.clock;
    m->AIStep(0);
    EXPECT_EQ(m->hitStreak, r.kept ? 4 : 0) << r.clock;
    EXPECT_EQ(m->hitStreak2, r.kept ? 2 : 0) << r.clock;
  }
}

}  // namespace
