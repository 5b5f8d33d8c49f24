// Before a monster thinks: activation once a life, the think gate, the
// target choice by the targeting mode and the return-home count.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "enemy/monster_classes.h"
#include "tests/support/monster_fixture.h"

namespace {

// A monster of the class that counts its set-up and its think, whose
// think answers as the test sets (spawned recorded).
template <class Base>
class Counted : public Base {
public:
  void AISetup() override { ++setups; }
  int Think() override {
    ++thinks;
    return thinkAnswer;
  }
  // The rule table's turn starts with a target choice.
  void UpdateTarget(int32_t unused) override {
    ++targetChoices;
    Base::UpdateTarget(unused);
  }
  int32_t setups = 0;
  int32_t thinks = 0;
  int32_t targetChoices = 0;
  int thinkAnswer = 1;
};

class MonsterThinkTest : public MonsterFixture {
protected:
  // A living party character outside the party, a target no mode picks.
  TickChar* Stranger() {
    TickChar* c = AddChar(1, 30.0f);
    c->motion.activityLevel = 1.0f;
    return c;
  }

public:
  template <class T>
  T* Make() {
    return SpawnRecorded<T>();
  }
};

// One class's row: how to make it, and what its AI steps do.
struct GateRow {
  const char* what;
  std::function<CMonster*(MonsterThinkTest&)> make;
  std::function<int32_t(CMonster&)> setups;
  std::function<int32_t(CMonster&)> thinks;
  bool gated;       // the think gate runs once activated
  bool firstRules;  // the rule table has its turn on the activating step
  bool boss;
};

template <class T>
GateRow RowOf(const char* what, bool gated, bool firstRules, bool boss) {
  return GateRow{what,
                 [](MonsterThinkTest& t) -> CMonster* { return t.Make<Counted<T>>(); },
                 [](CMonster& m) { return dynamic_cast<Counted<T>&>(m).setups; },
                 [](CMonster& m) { return dynamic_cast<Counted<T>&>(m).thinks; },
                 gated,
                 firstRules,
                 boss};
}

TEST_F(MonsterThinkTest, AGatedClasssFirstStepOnlyActivatesItThenItThinks) {
  const GateRow rows[] = {
      RowOf<CMonsE0152>("gated rules", true, false, false),
      RowOf<CMonsE700X>("gated minion", true, false, false),
      RowOf<CMonsE0205>("activated rules", false, false, false),
      RowOf<CMonsE7009>("gated queue", true, false, false),
      RowOf<CMonsE0211>("gated queue on a boss class", true, false, false),
      RowOf<CBossSAI>("boss", true, false, true),
      RowOf<CMonsE0114>("activates and thinks at once", false, true, false),
  };
  for (const GateRow& r : rows) {
    SCOPED_TRACE(r.what);
    game.currentBoss = nullptr;
    CMonster* m = r.make(*this);
    m->thinkState.alertState = kAlertIdle;
    // The activating step ends early (0) unless the generic step ran (1).
    EXPECT_EQ(m->AIStep(0), r.firstRules ? 1 : 0);
    EXPECT_EQ(m->work.activated, 1);
    EXPECT_EQ(r.setups(*m), 1) << "set-up on activation";
    EXPECT_EQ(r.thinks(*m), 0) << "no think on the activating step";
    EXPECT_EQ(game.currentBoss, r.boss ? m : nullptr);
    EXPECT_EQ(m->thinkState.alertState, r.boss ? kAlertEngaged : kAlertIdle);
    // Only the rules' turn, which chooses first, chooses a target yet.
    EXPECT_EQ(m->motion.target, r.firstRules ? leader : nullptr);

    m->AIStep(0);
    EXPECT_EQ(r.setups(*m), 1) << "once a life";
    EXPECT_EQ(r.thinks(*m), r.gated ? 1 : 0);
    EXPECT_EQ(m->motion.target, leader) << "by the think gate or the rules";

    // A death clears the work area: the next life activates again.
    m->ClearWork();
    m->AIStep(0);
    EXPECT_EQ(r.setups(*m), 2);
  }
}

TEST_F(MonsterThinkTest, APlainRuleMonsterIsActivatedWithoutItsSetUpAndRunsItsRules) {
  auto* m = SpawnRecorded<Counted<CMonsSAI>>();
  m->AIStep(0);
  EXPECT_EQ(m->work.activated, 1);
  EXPECT_EQ(m->setups, 0);
  EXPECT_EQ(m->targetChoices, 1);
  m->ai.settings.ruleMode = 1;  // the queue mode: no rules
  m->AIStep(0);
  EXPECT_EQ(m->targetChoices, 1);
}

TEST_F(MonsterThinkTest, ALivingMonsterLyingInItsSecondDeathMotionStandsUp) {
  auto* m = SpawnRecorded<CMonsSAI>();
  GiveMotions(*m, {"ANI_WAIT", "ANI_DEAD2"});
  m->cachedAnims[kAnimDead2] = 1;
  m->layers[0].curAnim = 1;
  const struct {
    float hp;
    bool up;
  } rows[] = {{1.0f, true}, {0.99f, false}};
  for (const auto& r : rows) {
    m->motions.clear();
    m->status.hp = r.hp;
    m->AIStep(0);
    EXPECT_EQ(m->motions, r.up ? std::vector<std::string>{"change ANI_WAIT"} : std::vector<std::string>{})
        << r.hp;
  }
}

TEST_F(MonsterThinkTest, ABossInTheQueueModeIsAlertedUntilEngagedThenRunsItsQueue) {
  auto* m = SpawnRecorded<Counted<CBossSAI>>();
  m->ai.settings.ruleMode = 1;
  m->AIStep(0);  // activation: engaged
  m->thinkState.alertState = kAlertIdle;
  m->AIStep(0);
  EXPECT_EQ(m->thinkState.alertState, kAlertEngaged) << "noticed, and engaged by the generic step";
  EXPECT_EQ(m->plans, 0);
  m->thinkState.alertState = kAlertEngaged;
  m->AIStep(0);
  EXPECT_EQ(m->plans, 1) << "the idle queue asks the class for its next sequence";
}

TEST_F(MonsterThinkTest, TheGatePlacesAReturningMonsterHomeWithoutAskingTheClass) {
  const Vec4 home{4, 5, 0, 1};
  const struct {
    const char* what;
    uint8_t counter;
    bool bossCurrent;
    int think;
    uint32_t gate;
    int32_t thinks;
    bool placed;
  } rows[] = {
      {"returning", 5, false, 0, 1, 0, true},
      {"the last second", 120, false, 0, 1, 0, true},
      {"not returning", 0, false, 1, 1, 1, false},
      {"its think says no", 0, false, 0, 0, 1, false},
      {"a boss is current", 5, true, 1, 1, 1, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    auto* boss = SpawnRecorded<CBossSAI>();
    game.currentBoss = r.bossCurrent ? boss : nullptr;
    auto* m = SpawnRecorded<Counted<CMonsSAI>>();
    m->homePoint = home;
    m->SetPos(1, 1, 0);
    m->returnHomeCounter = r.counter;
    m->thinkState.updateCounter = 7;  // not a second's tick: the counter stays
    m->thinkAnswer = r.think;
    EXPECT_EQ(m->ThinkGate(), r.gate);
    EXPECT_EQ(m->thinks, r.thinks);
    EXPECT_EQ(m->GetPos()->x, r.placed ? 4.0f : 1.0f);
    EXPECT_EQ(m->GetPos()->y, r.placed ? 5.0f : 1.0f);
    EXPECT_EQ(m->motion.target, leader) << "the target is chosen first";
  }
}

TEST_F(MonsterThinkTest, TargetingModesPickTheirPartySlotsAndFallBackOnTheControlledCharacter) {
  // Slot 0 the leader (HP 100); slot 1 and 2 HP 40 (the lowest, tied),
  // 4 and 5 HP 150 (the highest, tied), 6, 7, 8 and 9 HP 60; slot 3 empty.
  CCharMgr* slot[10] = {leader};
  const float hp[10] = {100, 40, 40, 0, 150, 150, 60, 60, 60, 60};
  for (int32_t s = 1; s < 10; ++s)
    if (s != 3) slot[s] = Member(s, hp[s]);
  const struct {
    int8_t mode;
    CCharMgr* target;  // null: the target it had stays
  } rows[] = {
      {1, leader},  {2, slot[1]}, {3, slot[4]},  {4, slot[0]},  {5, slot[1]}, {6, slot[2]},
      {7, leader},  // slot 3 is empty: the fallback
      {8, slot[6]}, {9, slot[4]}, {10, slot[5]}, {11, nullptr}, {12, slot[8]}, {13, nullptr},
      {-1, nullptr}, {127, nullptr},
  };
  for (const auto& r : rows) {
    auto* m = SpawnRecorded<CMonsSAI>();
    TickChar* before = Stranger();
    m->motion.target = before;
    m->ai.settings.targeting = r.mode;
    m->UpdateTarget(0);
    EXPECT_EQ(m->motion.target, r.target != nullptr ? r.target : before) << int{r.mode};
  }

  // With nobody in the party the HP modes keep the target; with none at all
  // the controlled character is taken.
  for (int32_t s = 0; s < 10; ++s) game.partyChars.entries[s].character = nullptr;
  for (int8_t mode : {2, 3}) {
    auto* m = SpawnRecorded<CMonsSAI>();
    TickChar* before = Stranger();
    m->ai.settings.targeting = mode;
    m->motion.target = before;
    m->UpdateTarget(0);
    EXPECT_EQ(m->motion.target, before) << int{mode};
    m->motion.target = nullptr;
    m->UpdateTarget(0);
    EXPECT_EQ(m->motion.target, leader) << int{mode};
  }
}

TEST_F(MonsterThinkTest, TheNearestModeLooksOnlyEveryNinetyTicksWithAnEmptyQueueAndAFreeMotion) {
  TickChar* near = Member(4, 100);
  near->SetPos(49, 0, 0);
  near->motion.activityLevel = 1.0f;
  const struct {
    const char* what;
    Vec4 at;
    uint32_t counter;
    uint32_t queued;
    int32_t busy;
    bool looks;
    bool found;
  } rows[] = {
      {"tick 90", {50, 0, 0, 1}, 90, 0, 0, true, true},
      {"tick 0", {50, 0, 0, 1}, 0, 0, 0, true, true},
      {"tick 91", {50, 0, 0, 1}, 91, 0, 0, false, false},
      {"tick 89", {50, 0, 0, 1}, 89, 0, 0, false, false},
      {"a queued action", {50, 0, 0, 1}, 180, 1, 0, false, false},
      {"a busy motion", {50, 0, 0, 1}, 180, 0, 1, false, false},
      {"nobody within 10", {70, 0, 0, 1}, 90, 0, 0, true, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    auto* m = SpawnRecorded<CMonsSAI>(1, r.at);
    m->ai.settings.targeting = 0;
    TickChar* before = Stranger();
    m->motion.target = before;
    m->thinkState.updateCounter = r.counter;
    m->work.queueCount = r.queued;
    m->layers[1].attackFlag = r.busy;
    m->UpdateTarget(0);
    // A look that finds nobody stores null, and the fallback replaces it.
    EXPECT_EQ(m->motion.target, !r.looks ? before : r.found ? near : leader);
  }
  // Between looks a target that is gone falls back on the controlled
  // character.
  auto* m = SpawnRecorded<CMonsSAI>(1, Vec4{50, 0, 0, 1});
  m->thinkState.updateCounter = 91;
  m->motion.target = nullptr;
  m->UpdateTarget(0);
  EXPECT_EQ(m->motion.target, leader);
}

TEST_F(MonsterThinkTest, AParkedDeadOrMonsterTargetIsReplacedOnTheSameStepUnlessTheHoldRuns) {
  const struct {
    const char* what;
    float x, hp;
    bool monster;
    int32_t hold;
    bool kept;
    bool none;  // left without a target: the held step ends early
  } rows[] = {
      {"parked", -20000.5f, 100, false, 0, false, false},
      {"at the parking line", -20000.0f, 100, false, 0, true, false},
      {"dead", 0, 0.99f, false, 0, false, false},
      {"at 1 HP", 0, 1.0f, false, 0, true, false},
      {"a monster", 0, 100, true, 0, false, false},
      {"dead, held", 0, 0.0f, false, 1, true, false},
      {"a monster, held", 0, 100, true, 3, true, false},
      {"parked, held", -30000, 100, false, 2, false, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    auto* m = SpawnRecorded<CMonsSAI>();
    m->ai.settings.targeting = 11;  // keeps the target
    TickChar* t = Stranger();
    t->SetPos(r.x, 0, 0);
    t->status.hp = r.hp;
    if (r.monster) t->kind = 4;
    m->motion.target = t;
    m->work.targetHold = r.hold;
    m->UpdateTarget(0);
    EXPECT_EQ(m->motion.target, r.kept ? t : r.none ? nullptr : leader);
    EXPECT_EQ(m->work.targetHold, r.hold > 0 ? r.hold - 1 : 0);
  }
}

TEST_F(MonsterThinkTest, AHoldOfFiveKeepsADeadTargetForFiveThinkSteps) {
  auto* m = SpawnRecorded<CMonsSAI>();
  m->ai.settings.targeting = 1;  // the leader, once the hold is over
  TickChar* t = Stranger();
  t->status.hp = 0.0f;
  m->motion.target = t;
  m->work.targetHold = 5;
  FrameRate(60.0f);  // the hold counts steps, not the frame step
  for (int32_t step = 1; step <= 5; ++step) {
    m->UpdateTarget(0);
    EXPECT_EQ(m->motion.target, t) << step;
    EXPECT_EQ(m->work.targetHold, 5 - step);
  }
  m->UpdateTarget(0);
  EXPECT_EQ(m->motion.target, leader);
}

TEST_F(MonsterThinkTest, TheReturnHomeCounterRisesOnEveryThirtiethTickFromOneToOneHundredTwenty) {
  auto* other = SpawnRecorded<CBossSAI>();
  const struct {
    uint8_t counter;
    uint32_t tick;
    bool bossCurrent;
    uint8_t after;
  } rows[] = {
      {1, 30, false, 2},   {1, 0, false, 2},     {1, 31, false, 1},     {1, 29, false, 1},
      {0, 30, false, 0},   {119, 60, false, 120}, {120, 90, false, 120}, {200, 90, false, 200},
      {5, 30, true, 5},
  };
  for (const auto& r : rows) {
    auto* m = SpawnRecorded<CMonsSAI>();
    game.currentBoss = r.bossCurrent ? other : nullptr;
    m->returnHomeCounter = r.counter;
    m->thinkState.updateCounter = r.tick;
    m->TickReturnHome(0);
    EXPECT_EQ(m->returnHomeCounter, r.after) << int{r.counter} << " at " << r.tick;
  }

  // From 1 the count reaches 120 after 119 seconds and stays.
  game.currentBoss = nullptr;
  auto* m = SpawnRecorded<CMonsSAI>();
  m->returnHomeCounter = 1;
  for (uint32_t tick = 1; tick <= 119 * 30; ++tick) {
    m->thinkState.updateCounter = tick;
    m->TickReturnHome(0);
    if (tick == 119 * 30 - 1) {
      EXPECT_EQ(m->returnHomeCounter, 119);
    }
  }
  EXPECT_EQ(m->returnHomeCounter, 120);
  m->thinkState.updateCounter = 120 * 30;
  m->TickReturnHome(0);
  EXPECT_EQ(m->returnHomeCounter, 120);
}

}  // namespace
