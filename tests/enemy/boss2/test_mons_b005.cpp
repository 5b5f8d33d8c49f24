// The two-phase boss with minions: its leap, minion calls and places, the
// minion plan and walk, the phase-two decisions, the step choices against
// walls, the circle attack, the part sets and the heal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "chardef/object_set.h"
#include "core/memory/mem_alloc.h"
#include "enemy/boss2/mons_b005.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "script/expr/script_value.h"
#include "tests/support/collision_map.h"
#include "tests/support/monster_fixture.h"
#include "tests/support/queued_sounds.h"
#include "tests/support/seeded_draws.h"

namespace {

// Drives the two-phase boss by writing its plan mode, timers, step values and motions directly,
// then calling one decision, plan, think or minion update and checking the fields it leaves. The
// fixture builds a boss with named motions, nine parts and yaw 0, so pushes and bearings can be
// worked out on plain axes. Random choices are steered by looking for a seed whose draws fit the
// case, which ties those tests to the order in which the boss draws. Results come back as queued
// opcodes, the next plan mode, pushes and summon records. Bosses are spawned anew inside the
// loops, while the leader is shared between cases.
constexpr float kDegree = 0.0174533f;
constexpr int32_t kParts = 9;
const char* const kNames[] = {"ANI_WAIT", "ANI_ATK1",  "ANI_ATK2",   "ANI_ATK3",   "ANI_ATK4",   "ANI_ATK5",
                              "ANI_ATK6", "ANI_ATK7",  "ANI_ATK8",   "ANI_ATK9",   "ANI_ATK10",  "ANI_STEP_F",
                              "ANI_STEP_B", "ANI_STEP_R", "ANI_STEP_L", "ANI_UNI1", "ANI_ATK9B", "ANI_SWOON"};

class B005Test : public MonsterFixture {
protected:
  // The boss at the place facing -y with nine parts; HP 1000; tier as given.
  CMonsB005* Boss(int32_t tier, Vec4 at = Vec4{0.0f, 0.0f, 0.0f, 1.0f}) {
    auto* b = dynamic_cast<CMonsB005*>(Spawn(0x8a, at));
    EXPECT_NE(b, nullptr);
    TestKind& kind = GiveMotions(*b, {});
    for (const char* name : kNames) kind.Anim(name);
    // parts_ keeps the same pointers that go into the boss's own array, so a test can read a
    // part's flags directly. Another call to Boss overwrites parts_, which then describes the
    // newest boss.
    for (int32_t i = 0; i < kParts; ++i) parts_[i] = AddChar(1);
    b->motion.parts = static_cast<CCharMgr**>(MemAlloc(kParts * sizeof(CCharMgr*), "salist"));
    for (int32_t i = 0; i < kParts; ++i) b->motion.parts[i] = parts_[i];
    b->motion.partCount = kParts;
    b->status.maxHp = 1000.0f;
    b->status.hp = 1000.0f;
    b->work.activated = 1;
    // HP, parts and motions are in place before set-up runs. The tier, yaw and clock step are
    // written after it, so the test's values are the last ones written.
    b->AISetup();
    b->difficultyTier = tier;
    b->motion.yaw = 0.0f;
    b->bossClockDelta = 1.0f;
    game.ControlledCharacter = leader;
    return b;
  }
  // A living minion at the place, held in the record.
  CMonster* Minion(CMonsB005& b, int32_t record, Vec4 at) {
    CMonster* m = Spawn(0x7c, at);
    m->status.hp = m->status.maxHp = 100.0f;
    // Fills the record as if a call had already finished. The state alone is enough to make a
    // record count as in use; the pointer is what gives the minion walks and heals something to
    // act on.
    b.summon.records[record].monster = m;
    b.summon.records[record].state = kSummonLiving;
    return m;
  }
  static void SetPhase(CMonsB005& b, int32_t phase) {
    // The phase goes in through the script interface, as an integer under number 33, and not by
    // writing a field of the boss.
    ScriptValue v{};
    v.SetInt(phase);
    b.SetInfo(&v, 33);
  }
  static std::vector<int> Opcodes(const CMonsB005& b) {
    std::vector<int> out;
    for (uint32_t i = 0; i < b.work.queueCount; ++i) out.push_back(b.work.queue[i].rule.opcode);
    return out;
  }
  static int32_t Index(CMonsB005& b, const char* name) {
    return b.objectSetTable->GetObjectSet(b.motion.objectSetIndex)->FindAnimeSet(name);
  }
  static void Show(CMonsB005& b, const char* name) { b.layers[0].curAnim = Index(b, name); }
  // Subtracting the free records counts reserved and living ones alike, so a reservation shows up
  // before a minion stands there.
  static int32_t InUse(const CMonsB005& b) { return kB005Minions - b.summon.CountFree(); }
  CCharMgr* parts_[kParts]{};
};

// The uncapped speeds fit the squared distance divided by 40: 20 gives 0.5 and 8 gives 0.2. At
// 1000 that would be 25, so the tier's cap decides instead: 0.35, 0.75, 1.15 and 2.35 for tiers -1
// to 2. The push points along -y because the boss faces that way.
TEST_F(B005Test, TheLeapSpeedFollowsTheDistanceUpToTheTiersCap) {
  struct Case {
    int32_t tier;
    float distSq, speed;
  };
  for (const Case c : {Case{-1, 1000.0f, 0.35f}, Case{0, 1000.0f, 0.75f}, Case{1, 1000.0f, 1.15f},
                       Case{2, 1000.0f, 2.35f}, Case{0, 20.0f, 0.5f}, Case{1, 20.0f, 0.5f}, Case{2, 20.0f, 0.5f},
                       Case{-1, 8.0f, 0.2f}}) {
    CMonsB005* b = Boss(c.tier);
    b->motion.yaw = 0.0f;  // facing -y
    b->ruleTargetDistSqXY = c.distSq;
    // The leap is looked for with "ANI_ATK9" as the current motion and "ANI_ATK9B" as the last
    // one, so both fields of the layer are set by hand before the think.
    Show(*b, "ANI_ATK9");
    b->layers[0].lastAnim = Index(*b, "ANI_ATK9B");
    b->Think();
    EXPECT_NEAR(b->motion.pushVector.x, 0.0f, 1e-5f);
    EXPECT_NEAR(b->motion.pushVector.y, -c.speed, 1e-4f) << c.tier << " " << c.distSq;
    EXPECT_EQ(b->bossTimer[0], 3.0f);
    // Not again while the repeat timer runs.
    b->motion.pushVector = Vec4{};
    b->Think();
    EXPECT_EQ(b->motion.pushVector.y, 0.0f);
  }
}

class B005PlaceTest : public B005Test {
protected:
  // A ring of walls about the arena centre, `r` units out.
  void Walls(CollisionMap& map, float r) {
    // The box is centred on (-1080, 150), where the place tests put the boss, and runs from z -10
    // to 30 so that a ray at the boss's height of 5 meets it.
    map.Add("@CA_wall", AreaBoxFaces(-1080.0f - r, 150.0f - r, -1080.0f + r, 150.0f + r, -10.0f, 30.0f));
  }
};

// A step reserves only while fewer records are in use than its limit. The pairs pin the limit from
// both sides: step 1 still reserves with 11 in use and refuses at 12, step 2 turns at 6 and step 3
// at 5. Step 4 reserves with 3 in use, step 7 refuses with 4, and step 0 asks for nothing.
TEST_F(B005PlaceTest, AMinionCallReservesAPlaceAgainstTheWallBelowTheStepsLimit) {
  struct Case {
    int32_t step, inUse, reserved;
  };
  for (const Case c : {Case{1, 0, 1}, Case{1, 11, 1}, Case{1, 12, 0}, Case{2, 5, 1}, Case{2, 6, 0}, Case{3, 4, 1},
                       Case{3, 5, 0}, Case{4, 3, 1}, Case{7, 4, 0}, Case{0, 0, 0}}) {
    CollisionMap map(main.mapRecord);
    Walls(map, 50.0f);
    CMonsB005* b = Boss(0, Vec4{-1080.0f, 150.0f, 5.0f, 1.0f});
    // Records in use by reservation, at places far from the wall.
    for (int32_t i = 0; i < c.inUse; ++i) b->summon.records[i].state = kSummonReserved;
    b->layers[0].label = c.step;
    b->PlaceMinion();
    EXPECT_EQ(InUse(*b) - c.inUse, c.reserved) << c.step << " " << c.inUse;
    // The step value is cleared whether or not a place was reserved, so one step value makes one
    // call.
    EXPECT_EQ(b->layers[0].label, 0);
    if (c.reserved == 1) {
      // The first angle (0) meets the wall at x + 50, pulled 0.75 back.
      const Vec4& at = b->summon.records[c.inUse].position;
      EXPECT_NEAR(at.x, -1080.0f + 49.25f, 0.01f);
      EXPECT_NEAR(at.y, 150.0f, 0.01f);
      EXPECT_EQ(at.z, 5.0f);
    }
  }
}

TEST_F(B005PlaceTest, ATakenPlaceMovesTheSearchOnAndAllTakenEndsWithinTheCycle) {
  {
    // The inner block ends the first map before the second one is set up on the same map record.
    CollisionMap map(main.mapRecord);
    Walls(map, 50.0f);
    CMonsB005* b = Boss(0, Vec4{-1080.0f, 150.0f, 5.0f, 1.0f});
    // The minion stands at x + 49 and the first place would be x + 49.25, only a quarter unit
    // away, so angle 0 counts as taken. The counter then reads 2, one for each place tried.
    Minion(*b, 0, Vec4{-1080.0f + 49.0f, 150.0f, 5.0f, 1.0f});
    b->layers[0].label = 1;
    b->PlaceMinion();
    EXPECT_EQ(b->placeCounter, 2);
    ASSERT_EQ(b->summon.records[1].state, kSummonReserved);
    // Angle 0.28125 pi meets the wall at y + 50 first.
    EXPECT_NEAR(b->summon.records[1].position.y, 199.4202f, 0.01f);
  }
  // A wall so near the centre that every place of the cycle lies at the
  // one minion standing there.
  CollisionMap map(main.mapRecord);
  // With walls 1.2 units out, the places lie between 0.45 units (1.2 - 0.75) and about 0.95 units
  // (the corner at 1.70 less 0.75) from the centre, all close to the minion. The search has to
  // give up after 64 tries, and the one record in use is the minion's own.
  Walls(map, 1.2f);
  CMonsB005* b = Boss(0, Vec4{-1080.0f, 150.0f, 5.0f, 1.0f});
  Minion(*b, 0, Vec4{-1080.0f, 150.0f, 5.0f, 1.0f});
  b->layers[0].label = 1;
  b->PlaceMinion();
  EXPECT_EQ(b->placeCounter, 64);
  EXPECT_EQ(InUse(*b), 1);
  EXPECT_EQ(b->layers[0].label, 0);
}

TEST_F(B005Test, TheMinionPlanCallsWhenNoneLivesAndWalksToTheNearestElse) {
  // Mode 18 twice with every record free: the call, then a longer block.
  // The target is too far for the opening step, which the plan passes over.
  CMonsB005* b = Boss(0);
  b->ruleTargetDistSqXY = 200.0f;
  // The timer is set back to 0 before each pass, so the value read is the one this pass wrote. The
  // boss itself is kept, because the longer block of 450 depends on what the first pass left
  // behind.
  for (float expected : {150.0f, 450.0f}) {
    b->planMode = 18;
    b->bossWork[0] = 0;
    b->bossWork[1] = 0;
    b->bossTimer[4] = 0.0f;
    b->PlanActions();
    EXPECT_EQ(b->bossTimer[4], expected);
    EXPECT_EQ(b->planMode, 3) << "turns first";
    EXPECT_EQ(b->turnNextMode, 7);
  }
  // The turn done, the call is queued.
  b->bossWork[1] = 1;
  b->planMode = 7;
  // Emptying the queue leaves only what the next call adds, so the opcode list shows the minion
  // call alone.
  b->work.queueCount = 0;
  b->PlanActions();
  EXPECT_EQ(Opcodes(*b), (std::vector<int>{3}));

  // With minions alive the boss walks to the nearest.
  CMonsB005* w = Boss(0);
  // Record 5 is 10 units away and record 2 is 30, so the nearest minion is not the first one in
  // the list. Its minionState of 1 must be cleared when the boss sets out, and so must
  // summonRepeat.
  Minion(*w, 2, Vec4{30.0f, 0.0f, 0.0f, 1.0f});
  Minion(*w, 5, Vec4{0.0f, 10.0f, 0.0f, 1.0f});
  w->minionState[5] = 1;
  w->summonRepeat = 1;
  w->planMode = 18;
  w->bossWork[0] = 1;
  w->PlanActions();
  EXPECT_EQ(w->bossTimer[4], 450.0f);
  EXPECT_EQ(w->summonRepeat, 0);
  EXPECT_EQ(w->thinkState.order.code, 7);
  EXPECT_EQ(w->thinkState.order.destination.y, 10.0f);
  EXPECT_EQ(w->thinkState.order.timer, 150u);
  EXPECT_EQ(w->minionState[5], 0);
  EXPECT_EQ(w->planMode, 15);
}

// Bearings of 61 and 59 degrees lie on either side of a 60 degree line, and each list of draws
// walks down one chain of chances. At 61 degrees a first draw of 39 gives mode 14 with step kind
// 4. Two draws of 40 or more reach a third chance, where 29 gives mode 12 and 30 falls through to
// mode 0.
TEST_F(B005Test, PhaseTwoTurnsAwayFromATargetFarOffTheFacing) {
  struct Draw {
    int32_t lo, hi;  // rand() % 100 within
  };
  struct Case {
    float bearing;
    std::vector<Draw> draws;
    int32_t mode, kind;
  };
  constexpr Draw kMiss40{40, 99}, kMiss30{30, 99};
  const Case cases[] = {
      {61.0f * kDegree, {{39, 39}}, 14, 4},
      {-61.0f * kDegree, {kMiss40, {39, 39}}, 23, -1},
      {61.0f * kDegree, {kMiss40, kMiss40, {29, 29}}, 12, -1},
      {61.0f * kDegree, {kMiss40, kMiss40, {30, 30}}, 0, -1},
      {59.0f * kDegree, {{29, 29}}, 19, -1},
      {59.0f * kDegree, {kMiss30, kMiss30, kMiss30, {30, 30}}, 14, 6},
  };
  for (const Case& c : cases) {
    CMonsB005* b = Boss(0);
    SetPhase(*b, 1);
    b->status.hp = 900.0f;
    // Holds the circle attack back, so that the draws decide the outcome.
    b->bossTimer[1] = 100.0f;
    b->ruleTargetDistSqXY = 200.0f;
    b->ruleTargetBearing = c.bearing;
    // A value no step uses: the cases that choose no step must leave it at -1.
    b->stepKind = -1;
    SeedWhere([&] {
      for (const Draw& d : c.draws) {
        // The ranges are checked in the order in which Decide draws. A draw added ahead of them in
        // Decide would shift the whole list and make the seeds pick other branches.
        const int32_t r = crt::rand() % 100;
        if (r < d.lo || r > d.hi) return false;
      }
      return true;
    });
    b->Decide();
    EXPECT_EQ(b->planMode, c.mode) << c.bearing << " " << c.draws.size();
    EXPECT_EQ(b->stepKind, c.kind);
    EXPECT_EQ(b->lastPick, c.mode);
  }
}

TEST_F(B005Test, TheFirstDecisionsByHpPhaseAndCoolDowns) {
  struct Case {
    const char* what;
    float hp;
    int32_t phase;
    float minionBlock, circleBlock;
    int32_t mode;
  };
  // The 500 HP case also meets the minion condition with no block running, so it shows that the
  // phase change comes first. The minion line includes 900 of 1000 HP, while 901 already falls
  // through to mode 16.
  const Case cases[] = {
      {"phase change", 500.0f, 0, 0.0f, 0.0f, 13},   {"minions", 900.0f, 0, 0.0f, 0.0f, 18},
      {"minions blocked", 900.0f, 0, 5.0f, 0.0f, 16}, {"above 90 %", 901.0f, 0, 0.0f, 0.0f, 16},
      {"circle", 400.0f, 1, 0.0f, 0.0f, 11},         {"circle blocked", 400.0f, 1, 0.0f, 5.0f, 23},
  };
  for (const Case& c : cases) {
    CMonsB005* b = Boss(0);
    SetPhase(*b, c.phase);
    b->status.hp = c.hp;
    b->bossTimer[4] = c.minionBlock;
    b->bossTimer[1] = c.circleBlock;
    b->ruleTargetDistSqXY = 50.0f;
    b->lastPick = 14;
    SeedWhere([] {
      for (int32_t i = 0; i < 5; ++i)
        if (crt::rand() % 100 < 30) return false;
      return true;
    });
    b->Decide();
    EXPECT_EQ(b->planMode, c.mode) << c.what;
  }
}

TEST_F(B005Test, ThePhaseChangeOpensTheBodyAndRaisesTheSpeeds) {
  CMonsB005* b = Boss(0);
  b->motion.runMul = 2.0f;
  b->baseRunSpeed = 2.0f;
  // The bit is checked as clear beforehand, so that finding it on parts 3 to 6 afterwards proves
  // that the phase change set it.
  for (int32_t i = 3; i <= 6; ++i) EXPECT_EQ(parts_[i]->motion.stateBits & 0x2000u, 0u);
  b->planMode = 13;
  b->PlanActions();
  EXPECT_EQ(Opcodes(*b), (std::vector<int>{25}));
  for (int32_t i = 0; i < kParts; ++i) {
    const bool closed = i >= 3 && i <= 6;
    EXPECT_EQ((parts_[i]->motion.stateBits & 0x2000u) != 0, closed) << i;
    if (closed) {
      EXPECT_EQ(parts_[i]->status.defence, 9999.0f) << i;
    }
  }
  // The run speed of 2 times the scale of 2.5 gives 5.
  EXPECT_EQ(b->motion.runMul, 5.0f);
  EXPECT_EQ(b->motion.speedFactor, 3.0f);
  EXPECT_EQ(b->baseSpeedFactor, 3.0f);
  EXPECT_EQ(b->runSpeedScale, 2.5f);
  EXPECT_EQ(b->planMode, 2);
}

TEST_F(B005Test, ModeTwentyFourStepsTowardTheFacingThenLeaps) {
  struct Case {
    float bearing;
    std::vector<int> first;  // queued in the first pass
  };
  // Within 10 degrees no step is needed. At 30 degrees the sign of the bearing picks opcode 40 or
  // 41, and at 70 degrees opcode 38 takes over.
  for (const Case& c : {Case{10.0f * kDegree, {}}, Case{-30.0f * kDegree, {40}}, Case{30.0f * kDegree, {41}},
                        Case{70.0f * kDegree, {38}}}) {
    CMonsB005* b = Boss(0);
    SetPhase(*b, 1);
    b->ruleTargetBearing = c.bearing;
    b->planMode = 24;
    b->PlanActions();
    EXPECT_EQ(Opcodes(*b), c.first) << c.bearing;
    if (c.first.empty()) {
      // Both passes without a step, then the leap after turning first.
      EXPECT_EQ(b->planMode, 3);
      EXPECT_EQ(b->turnNextMode, 12);
      // Marks the turn as done, so that mode 12 queues the leap and does not ask for another turn.
      b->bossWork[1] = 1;
      b->planMode = 12;
      b->PlanActions();
      EXPECT_EQ(Opcodes(*b), (std::vector<int>{9}));
    } else {
      EXPECT_EQ(b->planMode, 24) << "back to the combination";
    }
  }
}

TEST_F(B005Test, StepsAvoidTheWallSide) {
  struct Case {
    int32_t kind;
    float wallX;  // a wall across x at this place; 0 none
    uint32_t bit;  // rand() & 1 where the choice is free
    std::vector<int> steps;
  };
  // The boss faces -y, so its (5, 0, 0) side is -x.
  const Case cases[] = {
      {6, -4.0f, 0, {41, 40}}, {6, 4.0f, 1, {40, 41}}, {6, 0.0f, 1, {40, 41}}, {6, 0.0f, 0, {41, 40}},
      {4, 0.0f, 0, {38}},      {5, 0.0f, 0, {40}},     {5, -4.0f, 0, {41}},    {9, 0.0f, 0, {39}},
  };
  for (const Case& c : cases) {
    CollisionMap map(main.mapRecord);
    // The same wall is added twice with its y ends swapped, so that it has faces turned to both
    // sides.
    if (c.wallX != 0.0f) map.Add("@CA_wall", WallFaces(c.wallX, -50.0f, 50.0f, -10.0f, 20.0f));
    if (c.wallX != 0.0f) map.Add("@CA_wall2", WallFaces(c.wallX, 50.0f, -50.0f, -10.0f, 20.0f));
    CMonsB005* b = Boss(0);
    SeedWhere([&] { return static_cast<uint32_t>(crt::rand() & 1) == c.bit; });
    b->QueueStep(c.kind, 12);
    EXPECT_EQ(Opcodes(*b), c.steps) << c.kind << " " << c.wallX;
    EXPECT_EQ(b->work.restAfterQueue, 12.0f);
  }
}

TEST_F(B005Test, TheCircleAlternatesAfterEachPauseAndEndsByItsLength) {
  struct Case {
    int32_t tier, length;
  };
  for (const Case c : {Case{-1, 390}, Case{2, 570}}) {
    CMonsB005* b = Boss(c.tier, Vec4{-1080.0f, 100.0f, 5.0f, 1.0f});
    b->motion.maxSpeed = 0.2f;
    b->motion.acceleration = 0.01f;
    b->motion.turnSpeed = 0.05f;
    b->planMode = 11;
    b->bossWork[1] = 10;
    b->Think();
    EXPECT_EQ(b->GetAnimation(-1), Index(*b, "ANI_ATK7"));
    ScriptValue v{};
    v.SetInt(1);
    b->SetInfo(&v, 34);
    // The first draw is accepted whatever its value and is there only to be consumed. The second,
    // below 50, makes the circle start with step 20 and not 30.
    SeedWhere([] { return crt::rand() % 30 >= 0 && crt::rand() % 100 < 50; });
    b->Think();
    EXPECT_EQ(b->bossTimer[2], static_cast<float>(c.length));
    EXPECT_EQ(b->bossWork[1], 20);
    std::vector<int32_t> seen;
    for (int32_t tick = 0; tick < 2000 && b->bossWork[1] < 90; ++tick) {
      // The test runs the timers down itself, one per tick, and stops them at 0. Without this
      // neither the pauses nor the length would run out.
      for (float& t : b->bossTimer) t = std::max(0.0f, t - 1.0f);
      const int32_t before = b->bossWork[1];
      b->Think();
      if (b->bossWork[1] != before) seen.push_back(b->bossWork[1]);
      ASSERT_LE(tick, c.length) << "the circle ends by its length";
    }
    // The checks below index into the list, so the test must stop here if the circle changed step
    // fewer than three times.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0], 40);
    EXPECT_EQ(seen[1], 30) << "the other way after the pause";
    EXPECT_EQ(seen.back(), 90);
    b->stunGuard = 1;
    b->Think();
    EXPECT_EQ(b->bossWork[1], 91);
    EXPECT_EQ(b->stunGuard, 0) << "the guard is off for the self-stun";
  }
}

// The heal is 3 % of the maximum of 1000 HP, so 500 becomes 530 and the marker shows 30. The reach
// is the boss's size of 2 plus 4, which takes in the minion at 5 units but not the later one at 7.
TEST_F(B005Test, AMinionAtTheBossAttacksOnceAndItsHitHeals) {
  CMonsB005* b = Boss(1);
  b->status.hp = 500.0f;
  b->motion.mapCollisionSize = 2.0f;
  CMonster* m = Minion(*b, 0, Vec4{5.0f, 0.0f, 0.0f, 1.0f});
  GiveMotions(*m, {"ANI_WAIT", "ANI_ATK1"});
  main.timedMarkers = TimedMarkerTable{};
  b->UpdateMinions();
  EXPECT_EQ(b->minionState[0], 1);
  EXPECT_EQ(m->GetAnimation(-1), m->objectSetTable->GetObjectSet(m->motion.objectSetIndex)->FindAnimeSet("ANI_ATK1"));
  EXPECT_EQ(b->status.hp, 500.0f);
  // The step value alone, with the motion no longer holding the minion,
  // heals nothing.
  m->layers[0].label = 111;
  m->attackFlagAny = 0;
  b->UpdateMinions();
  EXPECT_EQ(b->status.hp, 500.0f);
  // Its attack's hit: within (2 + 4) units it heals 3 % at tier 1.
  m->attackFlagAny = 1;
  {
    const QueuedSounds queued;
    b->UpdateMinions();
    EXPECT_EQ(queued.EffectSoundIds(), std::vector<int32_t>{0}) << "its sound on channel 0";
  }
  EXPECT_EQ(b->status.hp, 530.0f);
  EXPECT_EQ(m->layers[0].label, 112);
  const TimedMarker& marker = main.timedMarkers.entries[0];
  EXPECT_EQ(marker.kind, 8);
  EXPECT_EQ(marker.value, 30);
  // Out beyond the square root of 200, then back: a second attack.
  m->SetPos(15.0f, 0.0f, 0.0f);
  // At 15 units the squared distance is 225, above 200, so the minion's state is cleared. Without
  // that it could not attack again on its return.
  b->UpdateMinions();
  EXPECT_EQ(b->minionState[0], 0);
  m->SetPos(7.0f, 0.0f, 0.0f);
  b->UpdateMinions();
  EXPECT_EQ(b->minionState[0], 1);
  // Its hit from beyond the reach heals nothing.
  m->layers[0].label = 111;
  b->UpdateMinions();
  EXPECT_EQ(b->status.hp, 530.0f);
}

TEST_F(B005Test, ThePhaseChangeCarriesMembersWithinTwelveAheadAlongTheFacing) {
  struct Case {
    float y;      // the member's place; the boss faces -y from the origin
    int32_t state;
    int32_t step;  // the step value of "ANI_UNI1"
    float pushed;  // pending y after one think
  };
  // The carry is 0.15 along -y per think. The member at y = 5 stands behind the boss and is
  // carried too, since the distance of 12 counts and not the side. Step 39 still carries and step
  // 40 does not.
  const Case cases[] = {
      {-5.0f, kMemberInParty, 0, -0.15f}, {-11.9f, kMemberLeader, 39, -0.15f}, {5.0f, kMemberInParty, 0, -0.15f},
      {-12.5f, kMemberInParty, 0, 0.0f},  {-5.0f, 0, 0, 0.0f},                 {-5.0f, kMemberInParty, 40, 0.0f},
  };
  for (const Case& c : cases) {
    CMonsB005* b = Boss(0);
    main.MemberState[0] = c.state;
    leader->SetPos(0.0f, c.y, 0.0f);
    // The leader is shared by all cases, so a push left from the case before would add to this
    // one.
    leader->motion.pendingDisplacement = Vec4{};
    Show(*b, "ANI_UNI1");
    b->layers[0].label = c.step;
    b->Think();
    EXPECT_NEAR(leader->motion.pendingDisplacement.y, c.pushed, 1e-6f) << c.y << " " << c.state << " " << c.step;
    EXPECT_NEAR(leader->motion.pendingDisplacement.x, 0.0f, 1e-6f);
    EXPECT_EQ(leader->motion.displacementLock, 0u);
  }
}

TEST_F(B005Test, CameraPresetsByZoneAndArgument) {
  struct Case {
    int32_t preset, zone, arg;
    float t0, t1Deg, t2, t4Deg, rate;
    int32_t state;
  };
  // Zone 1 changes preset 2 from 10.5 and 7 degrees to 13.5 and 22. Preset 3 with zone 1 and
  // argument 1 takes the angles of preset 1 but keeps its own rate of 0.04.
  const Case cases[] = {
      {1, 1, 0, 10.5f, 42.0f, 2.5f, 2.0f, 0.025f, 0},  {2, 0, 0, 10.5f, 46.0f, 2.5f, 7.0f, 1.0f / 30.0f, 0},
      {2, 1, 0, 13.5f, 46.0f, 2.5f, 22.0f, 1.0f / 30.0f, 0}, {3, 0, 0, 10.5f, 48.0f, 4.0f, -2.0f, 0.04f, 0},
      {3, 1, 1, 10.5f, 42.0f, 2.5f, 2.0f, 0.04f, 0},  {6, 1, 0, 9.0f, 38.0f, 2.0f, 4.0f, 0.025f, 0},
      {7, 0, 0, 10.0f, 38.0f, 2.5f, 0.0f, 1.0f, 2},
  };
  for (const Case& c : cases) {
    CMonsB005* b = Boss(0);
    b->ApplyCameraPreset(c.preset, c.zone, c.arg);
    EXPECT_EQ(b->target[0], c.t0) << c.preset << " " << c.zone;
    EXPECT_NEAR(b->target[1], c.t1Deg * kDegree, 1e-5f) << c.preset;
    EXPECT_EQ(b->target[2], c.t2) << c.preset;
    EXPECT_NEAR(b->target[4], c.t4Deg * kDegree, 1e-5f) << c.preset;
    EXPECT_FLOAT_EQ(b->rate, c.rate) << c.preset;
    EXPECT_EQ(b->state, c.state) << c.preset;
    EXPECT_EQ(b->cameraPreset, c.preset);
    // The same three again load nothing.
    b->target[0] = -1.0f;
    b->ApplyCameraPreset(c.preset, c.zone, c.arg);
    EXPECT_EQ(b->target[0], -1.0f);
  }
}

}  // namespace
