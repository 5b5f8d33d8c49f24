// The small hooks of the ordinary enemies: calling for help, returning to a
// saved point, collapsing and bursting without rewards, the warp sound and
// the limit on attackers at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enemy/monster_classes.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "tests/support/collision_map.h"
#include "tests/support/monster_fixture.h"
#include "tests/support/queued_sounds.h"

namespace {

// Runs single hooks of ordinary enemies against hand-made situations. A test spawns a monster by
// number, writes alert state, hit points, motions or the clock straight into it, then calls a hook
// and checks the result and the fields it changed. RuleCondition19 answers whether a behaviour may
// start, CustomBehaviour1 runs one tick of it and returns 0 when it ends, and Think does the work
// of each tick. AISetup comes first where a hook needs prepared state. Tables delete their
// monsters row by row, because a leftover one could be counted or woken in the next row.
class OrdinaryEnemyTest : public MonsterFixture {
protected:
  // Overwrites the whole flag word, so the bits of an earlier level cannot linger. level indexes
  // the table unchecked and must be 0 to 4. Level 2 is the one from 1 to 4 with no bit set.
  void Difficulty(int32_t level) {
    static constexpr uint32_t kBits[5] = {0, 0x4, 0x0, 0x1, 0x2};
    game.flags.words[kDifficultyFlag] = kBits[level];
  }
};

TEST_F(OrdinaryEnemyTest, ACallForHelpWakesOnlyIdleMonstersOfItsTypeCloseByAndWithinTheirLeash) {
  struct Row {
    const char* what;
    uint32_t number;
    Vec4 at;
    AlertState state;
    float hp;
    Vec4 home;  // relative to where it stands
    float leash;
    bool wakes;
  };
  // Two range limits apply together. The point (24, 10) is 26 units away and fails the circle;
  // (17.5, -17.5) is only 24.75 away and still fails, because of the box. Exactly 25 is already
  // too far, while height is left out of the distance.
  const Row rows[] = {
      {"idle, near", 0x0c, {10, 10, 0, 1}, kAlertIdle, 100, {}, 5, true},
      {"just inside 25 units", 0x0c, {24.9f, 0, 0, 1}, kAlertIdle, 100, {}, 5, true},
      {"at 25 units", 0x0c, {25, 0, 0, 1}, kAlertIdle, 100, {}, 5, false},
      {"inside the box, outside the circle", 0x0c, {24, 10, 0, 1}, kAlertIdle, 100, {}, 5, false},
      {"inside the circle, on the box", 0x0c, {17.5f, -17.5f, 0, 1}, kAlertIdle, 100, {}, 5, false},
      {"height does not count", 0x0c, {3, 0, 40, 1}, kAlertIdle, 100, {}, 5, true},
      {"another type", 0x30, {3, 0, 0, 1}, kAlertIdle, 100, {}, 5, false},
      {"already engaged", 0x0c, {3, 0, 0, 1}, kAlertEngaged, 100, {}, 5, false},
      {"new", 0x0c, {3, 0, 0, 1}, kAlertNew, 100, {}, 5, false},
      {"dead", 0x0c, {3, 0, 0, 1}, kAlertIdle, 0.5f, {}, 5, false},
      {"outside its leash", 0x0c, {3, 0, 0, 1}, kAlertIdle, 100, {6, 0, 0, 0}, 5, false},
      {"on its leash", 0x0c, {3, 0, 0, 1}, kAlertIdle, 100, {5, 0, 0, 0}, 5, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto* caller = dynamic_cast<CMonsE0103*>(Spawn(0x0c, Vec4{0, 0, 0, 1}));
    ASSERT_NE(caller, nullptr);
    caller->thinkState.alertState = kAlertEngaged;
    CMonster* other = Spawn(r.number, r.at);
    other->thinkState.alertState = r.state;
    // 0.5 hit points count as dead even though the value is above 0.
    other->status.hp = r.hp;
    // The home point is laid out from where the monster stands, so the offset is its distance from
    // home: 6 is beyond a leash of 5, and exactly 5 still passes.
    other->homePoint = r.at.Add(r.home);
    other->motion.actionRange = r.leash;
    // Waking others is a side effect of the check. The result stays 0 whether or not a monster was
    // woken, so the caller gets no stance of its own from it.
    EXPECT_EQ(caller->RuleCondition19(), 0);
    EXPECT_EQ(other->thinkState.alertState, r.wakes ? kAlertNoticed : r.state);
    EXPECT_EQ(caller->thinkState.alertState, kAlertEngaged);
    delete other;
    delete caller;
  }
}

TEST_F(OrdinaryEnemyTest, ADisturbedMonsterGoesBackToItsSavedPointAfter360Ticks) {
  auto* m = dynamic_cast<CMonsE0152*>(Spawn(0x12, Vec4{4, 0, 0, 1}));
  ASSERT_NE(m, nullptr);
  m->work.activated = 1;
  m->AISetup();
  EXPECT_EQ(m->RuleCondition19(), 0);
  m->motion.globalTimer = 100.0f;
  // The disturbance lasts for one Think only, at time 100. It has to be noted in that Think, since
  // the bit is gone when the condition is asked.
  m->motion.stateBits |= 1u << 26;
  m->Think();
  m->motion.stateBits &= ~(1u << 26);
  // Moved well away, so that a return to x = 4 can only come from the saved point and not from the
  // present position.
  m->SetPos(20.0f, 0.0f, 0.0f);
  m->motion.globalTimer = 459.0f;
  EXPECT_EQ(m->RuleCondition19(), 0);
  // The wait is counted from the disturbance: 100 + 360 = 460, and at 459 it is still too early.
  m->motion.globalTimer = 460.0f;
  EXPECT_EQ(m->RuleCondition19(), 1);

  EXPECT_EQ(m->CustomBehaviour1(), 1);
  EXPECT_EQ(m->thinkState.order.code, 7);
  EXPECT_EQ(m->thinkState.order.timer, 10u);
  EXPECT_EQ(m->thinkState.order.destination.x, 4.0f);
  EXPECT_EQ(m->thinkState.facingTimer, 10u);
  // 5.9 is 1.9 units from the saved point at 4, close enough to end the return.
  m->SetPos(5.9f, 0.0f, 0.0f);  // within 2 units
  EXPECT_EQ(m->CustomBehaviour1(), 0);
}

TEST_F(OrdinaryEnemyTest, ABursterBurstsExactly90TicksAfterItsStanceBeganFlashingEvery10) {
  auto* m = dynamic_cast<CMonsE0303*>(Spawn(0x20));
  ASSERT_NE(m, nullptr);
  m->AISetup();
  m->thinkState.alertState = kAlertEngaged;
  std::vector<int32_t> flashes;
  int32_t burstAt = -1;
  for (int32_t t = 0; t < 120 && burstAt < 0; ++t) {
    // The clock starts at 50 rather than 0, so the burst has to be timed from the first tick of
    // the stance and not from the clock itself.
    m->motion.globalTimer = 50.0f + static_cast<float>(t);
    const float before = m->flashTime;
    const int held = m->CustomBehaviour1();
    // A changed flashTime is the sign of a flash. The first one comes with the stance itself at
    // tick 0, and at tick 90 the burst takes the place of a flash.
    if (m->flashTime != before) flashes.push_back(t);
    if (held == 0) burstAt = t;
  }
  EXPECT_EQ(burstAt, 90);
  EXPECT_EQ(flashes, (std::vector<int32_t>{0, 10, 20, 30, 40, 50, 60, 70, 80}));
  EXPECT_EQ(m->status.hp, 0.0f);
  // The burst sets up the death by hand: no hit points, a death timer of 5 and a fresh alert
  // state.
  EXPECT_EQ(m->motion.deathTimer, 5.0f);
  EXPECT_EQ(m->thinkState.alertState, kAlertNew);
  EXPECT_EQ(m->motion.propWordB[0], 1);
}

TEST_F(OrdinaryEnemyTest, ACollapseGivesNoRewards) {
  for (uint32_t number : {0x1au, 0x20u}) {
    SCOPED_TRACE(number);
    CMonster* m = Spawn(number, Vec4{0, 0, 5, 1});
    m->AISetup();
    m->motion.target = leader;
    leader->SetPos(0.0f, 3.0f, 5.5f);
    if (number == 0x20u) {
      // A burst time of 0 with the clock at 1 is already overdue, so a single call of the stance
      // is enough to burst. The other type collapses in its first call with its target 3 units
      // off.
      dynamic_cast<CMonsE0303*>(m)->burstTime = 0.0f;
      m->motion.globalTimer = 1.0f;
    }
    m->CustomBehaviour1();
    // Without this check the comparisons below would also pass for a monster that had not
    // collapsed at all.
    ASSERT_EQ(m->status.hp, 0.0f);
    const float money = leader->status.money;
    const float experience = leader->status.experience;
    for (int32_t i = 0; i < 3; ++i) m->ProcessDeath(1);
    EXPECT_EQ(leader->status.money, money);
    EXPECT_EQ(leader->status.experience, experience);
    delete m;
  }
}

TEST_F(OrdinaryEnemyTest, TheWarpSoundPlaysOnEnteringAWarpOnly) {
  auto* m = dynamic_cast<CMonsE5302*>(Spawn(0x53));
  ASSERT_NE(m, nullptr);
  m->work.activated = 1;
  m->AISetup();
  // A Think with no warp order comes first, so the sound that follows belongs to the change of
  // order.
  m->Think();
  EXPECT_TRUE(sounds.Ids().empty());
  m->thinkState.order.code = 8;
  const QueuedSounds queued;
  m->Think();
  EXPECT_EQ(sounds.Ids(), std::vector<int32_t>{276});
  EXPECT_EQ(queued.EffectSoundIds(), std::vector<int32_t>{0}) << "on channel 0";
  sounds.Clear();
  // The order code is still 8, but only the change to it makes the sound. Clearing the list before
  // this Think makes a repeat visible.
  m->Think();  // still warping
  EXPECT_TRUE(sounds.Ids().empty());
}

TEST_F(OrdinaryEnemyTest, AttackersAreLimitedByDifficultyAndOneLessWhenKnockedDown) {
  struct Row {
    int32_t difficulty;
    int32_t attackers;
    bool knockedDown;
    int expected;
  };
  // While self stands, difficulty 2 allows fewer than 4 attackers and difficulty 1 fewer than 3.
  // At difficulty 3 a knocked-down monster is refused at 3 and allowed at 2. Difficulty 4 sets no
  // limit that nine attackers would reach, standing or down.
  const Row rows[] = {
      {2, 3, false, 1}, {2, 4, false, 0}, {1, 2, false, 1}, {1, 3, false, 0}, {3, 3, true, 0},
      {3, 2, true, 1},  {4, 9, false, 1}, {4, 9, true, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.difficulty << " " << r.attackers << " " << r.knockedDown);
    Difficulty(r.difficulty);
    auto* self = dynamic_cast<CMonsB099*>(Spawn(0x9a, Vec4{0, 20, 0, 1}));
    ASSERT_NE(self, nullptr);
    GiveMotions(*self, {"ANI_WAIT", "ANI_ATK1", "ANI_KNOCKDOWN"});
    self->layers[0].curAnim = r.knockedDown ? 2 : 0;
    std::vector<CMonster*> others;
    for (int32_t i = 0; i < r.attackers; ++i) {
      // The attackers alternate between two types and both count: with four of them, two are 0x9a
      // and two are 0x80, and the limit of 4 is reached.
      CMonster* o = Spawn(i % 2 == 0 ? 0x9a : 0x80, Vec4{0, 11, 0, 1});
      GiveMotions(*o, {"ANI_WAIT", "ANI_ATK1", "ANI_KNOCKDOWN"});
      o->layers[0].curAnim = 1;
      o->thinkState.alertState = kAlertEngaged;
      others.push_back(o);
    }
    // Ones that do not count: waiting, idle, parked, far.
    const Vec4 spots[] = {{0, 11, 0, 1}, {0, 11, 0, 1}, {-100000, 11, 0, 1}, {0, 16, 0, 1}};
    for (int32_t i = 0; i < 4; ++i) {
      CMonster* o = Spawn(0x9a, spots[i]);
      GiveMotions(*o, {"ANI_WAIT", "ANI_ATK1", "ANI_KNOCKDOWN"});
      o->layers[0].curAnim = i == 0 ? 0 : 1;
      o->thinkState.alertState = i == 1 ? kAlertIdle : kAlertEngaged;
      others.push_back(o);
    }
    EXPECT_EQ(self->RuleCondition19(), r.expected);
    for (CMonster* o : others) delete o;
    delete self;
  }
}

TEST_F(OrdinaryEnemyTest, AFallenB051StaysLyingVisibly) {
  CMonster* m = Spawn(0x8f);
  m->status.hp = 0.0f;
  // One call has to bring the timer from 40 down to at most 6 and lift the fade from 0.3 to 1.
  m->motion.deathTimer = 40.0f;
  m->motion.deathFade = 0.3f;
  m->ProcessDeath(1);
  EXPECT_LE(m->motion.deathTimer, 5.0f + 1.0f);
  EXPECT_EQ(m->motion.deathFade, 1.0f);
}

TEST_F(OrdinaryEnemyTest, TheTargetNotDownConditionReadsTheTargetsMotionName) {
  struct Row {
    const char* motion;
    int32_t difficulty;
    bool hasTarget;
    int expected;
  };
  // Damage and knockdown motions both count as down at difficulties 2 and 3, but at 4 the
  // condition holds even against a target that is down. With no target it holds as well.
  const Row rows[] = {
      {"ANI_WAIT", 2, true, 1},       {"ANI_DAMAGE_F", 2, true, 0}, {"ANI_KNOCKDOWN_B", 3, true, 0},
      {"ANI_KNOCKDOWN_B", 4, true, 1}, {"ANI_DAMAGE_F", 2, false, 1},
  };
  const char* names[] = {"ANI_WAIT", "ANI_DAMAGE_F", "ANI_KNOCKDOWN_B"};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.motion << " " << r.difficulty << " " << r.hasTarget);
    Difficulty(r.difficulty);
    auto* m = dynamic_cast<CMonsE0403*>(Spawn(0x25));
    ASSERT_NE(m, nullptr);
    CMonster* target = Spawn(0x01, Vec4{0, 3, 0, 1});
    GiveMotions(*target, {names[0], names[1], names[2]});
    for (int32_t i = 0; i < 3; ++i)
      if (std::string(names[i]) == r.motion) target->layers[0].curAnim = i;
    // The other monster keeps playing its motion in the row without a target, so the result must
    // come from the target pointer and not from whoever stands near.
    m->motion.target = r.hasTarget ? target : nullptr;
    EXPECT_EQ(m->RuleCondition19(), r.expected);
    delete target;
    delete m;
  }
}

TEST_F(OrdinaryEnemyTest, TheAuraIsRenewedEvery10TicksOnceActivated) {
  for (uint32_t number : {0x34u, 0x35u}) {
    SCOPED_TRACE(number);
    auto* m = dynamic_cast<CMonsE0950*>(Spawn(number));
    ASSERT_NE(m, nullptr);
    m->AISetup();
    m->Think();
    EXPECT_EQ(m->effectTime, 0.0f);  // not activated yet
    m->work.activated = 1;
    std::vector<int32_t> renewed;
    for (int32_t t = 0; t < 35; ++t) {
      m->motion.globalTimer = static_cast<float>(t);
      // The renewal at tick 0 shows up as a change from 0, so effectTime cannot simply hold the
      // time of the last renewal.
      const float before = m->effectTime;
      EXPECT_EQ(m->Think(), 1);
      if (m->effectTime != before) renewed.push_back(t);
    }
    EXPECT_EQ(renewed, (std::vector<int32_t>{0, 10, 20, 30}));
    delete m;
  }
}

TEST_F(OrdinaryEnemyTest, TheStillMonsterKeepsFromWanderingInStates1And3AndWakesByItsMotionIn1) {
  struct Row {
    AlertState state;
    uint8_t noWander;
    bool wakeMotion;
  };
  const Row rows[] = {{kAlertReset, 1, true}, {kAlertIdle, 1, false}, {kAlertEngaged, 0, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.state);
    auto* m = SpawnRecorded<CMonsE5306>(0x55);
    m->thinkState.alertState = r.state;
    // Cleared first, so that a 1 afterwards was written by this Update.
    m->motion.propByte = 0;
    m->Update(1, 1, 1);
    EXPECT_EQ(m->motion.propByte, r.noWander);
    // The empty check must come first, as front() on an empty vector is undefined. Only the first
    // recorded motion change is compared.
    const bool woke = !m->motions.empty() && m->motions.front() == "change ANI_UNI3";
    EXPECT_EQ(woke, r.wakeMotion);
    delete m;
  }
}

TEST_F(OrdinaryEnemyTest, TheLedgeTestStopsARetreatAtASlopeFacingTheTarget) {
  struct Row {
    const char* what;
    bool slope;
    float targetZ;
    int expected;
    int32_t retreated;
  };
  // The monster stands at height 5. A target at 0 is 5 units lower, so the slope matters and ends
  // the retreat; at 3.5 it is only 1.5 lower and the same slope is ignored.
  const Row rows[] = {
      {"a flat floor below", false, 0.0f, 1, 1},
      {"a slope falling toward the target", true, 0.0f, 0, 0},
      {"the target not 2 units below", true, 3.5f, 1, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    CollisionMap map(main.mapRecord);
    if (r.slope)
      map.Add("@CA_slope", SlopeFaces(0.0f, -5.0f, 10.0f, 5.0f, 5.0f, 0.0f));
    else
      map.Add("@CA_floor", FloorFaces(-10.0f, -10.0f, 20.0f, 10.0f, 0.0f));
    auto* m = dynamic_cast<CMonsE5453*>(Spawn(0x5f, Vec4{0, 0, 5, 1}));
    ASSERT_NE(m, nullptr);
    m->AISetup();
    EXPECT_EQ(m->RuleCondition19(), 0);  // no retreat yet
    m->work.activated = 1;
    // Order 4 is the retreat. Think has to see it before the condition can hold, and a refused
    // retreat clears the retreated mark again.
    m->thinkState.order.code = 4;
    m->Think();
    m->motion.target = leader;
    leader->SetPos(10.0f, 0.0f, r.targetZ);
    m->motion.globalTimer = 100.0f;
    EXPECT_EQ(m->RuleCondition19(), r.expected);
    EXPECT_EQ(m->retreated, r.retreated);
    if (r.expected == 1) {
      // The next check lies 30 to 37 ticks after the present time of 100; a range is accepted
      // instead of one value.
      EXPECT_GE(m->checkTime, 130.0f);
      EXPECT_LE(m->checkTime, 137.0f);
    }
    delete m;
  }
}

TEST_F(OrdinaryEnemyTest, TheEventAttackPromptAsksTheLeaderToStandWithin2Point5) {
  for (uint32_t number : {0x67u, 0x6au, 0x72u}) {
    SCOPED_TRACE(number);
    CMonster* m = Spawn(number, Vec4{1, 2, 3, 1});
    EXPECT_EQ(m->HasEventAttack(), 1);
    // Emptying the markers makes sure that a prompt found below was placed by this EventAttack.
    for (auto& e : main.actionMarkers) e = {};
    m->EventAttack();
    const GameMain::ActionPrompt* found = nullptr;
    for (const auto& e : main.actionMarkers)
      if (e.countdown > 0 && e.target == m) found = &e;
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->sightName, "PA_EvAtk");
    EXPECT_EQ(found->radius, 2.5f);
    EXPECT_EQ(found->kind, 3);
    EXPECT_EQ(found->position.x, 1.0f);
    EXPECT_EQ(found->owner, leader);
    delete m;
  }
  // A plain monster has to answer 0, which shows that the 1 above belongs to those types.
  CMonster* plain = Spawn(0x0c);
  EXPECT_EQ(plain->HasEventAttack(), 0);
  delete plain;
}

}  // namespace
