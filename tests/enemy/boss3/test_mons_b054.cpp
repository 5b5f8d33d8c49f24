// The grabbing arena boss: the low-HP attack's first and later starts, the
// minions called by difficulty and the missing ones skipped, the grab's
// drop and its break by damage, the height limit, the stun lock's opening,
// the counter to a party attack, draws at the generator's top value and the
// pounce's clamped landing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "enemy/boss3/mons_b054.h"
#include "game/scene/game_main.h"
#include "tests/support/boss_rig_fixture.h"
#include "tests/support/seeded_draws.h"

namespace {

using Boss = Recorded<CMonsB054>;
using Victim = Recorded<CMonsSAI>;

constexpr float kDeg = 0.017453292f;

// Gives 0 to 100 with both ends possible, since crt::rand() reaches 32767. The seed predicates
// below call these two helpers in the order the tested code draws, and each call uses up one
// value, so a draw added or moved in the boss changes the predicates too.
float FloatDraw() { return static_cast<float>(crt::rand()) / 32767.0f * 100.0f; }
// The fraction is cut off, not rounded: a rand of 10813 gives 32 and 10814 gives 33. Only the top
// value, 32767, gives 100.
int32_t IntDraw() { return crt::rand() * 100 / 32767; }

bool Has(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// A test builds its boss with Fresh, sets the fields that a plan or tick reads, calls that method
// directly and checks the state, the queue and the recorded motions.
class MonsB054Test : public BossRigFixture {
protected:
  // The boss at the arena centre facing -y, with its twenty motions
  // (indices 0..19 in the table's order), set up.
  Boss* Fresh(Vec4 at = Vec4{0.0f, 192.0f, 0.0f, 1.0f}) {
    Boss* b = SpawnRecorded<CMonsB054>(0x96, at);
    TestKind& kind = GiveMotions(*b, {});
    for (const char* n : {"ANI_WAIT", "ANI_RUN", "ANI_ATK1", "ANI_ATK2", "ANI_ATK3", "ANI_ATK4", "ANI_ATK5", "ANI_ATK6",
                          "ANI_ATK7", "ANI_ATK7_1", "ANI_UNI1", "ANI_ATK8", "ANI_SWOON_S", "ANI_SWOON", "ANI_SWOON_E",
                          "ANI_DEAD", "ANI_STEP_B", "ANI_STEP_F", "ANI_STEP_R", "ANI_STEP_L"})
      kind.Anim(n);
    // Set before AISetup, which locks the boss against stuns and raises this to 999999. The 300 is
    // the figure that comes back while the lock is open.
    b->motion.stunResistance = 300;
    b->motion.baseMaxSpeed = 0.2f;
    b->AISetup();
    b->motions.clear();
    return b;
  }
  // A minion placed far off under the kind name.
  Victim* Minion(const char* kindName) {
    Victim* m = SpawnRecorded<CMonsSAI>(1, Vec4{50.0f, 50.0f, 0.0f, 1.0f});
    // The boss's setup fills its minion entries by this name, "e7001_1" into entry 0, so minions
    // have to be placed and named before Fresh is called.
    m->SetTypeName(kindName);
    return m;
  }
  // A party-side character to be grabbed.
  Victim* Prey(Vec4 at = Vec4{0.0f, 188.0f, 0.0f, 1.0f}) {
    Victim* v = SpawnRecorded<CMonsSAI>(1, at);
    v->kind = 1;
    return v;
  }
  // The parameter is the plain boss type because there motions is the table of loaded motions. On
  // Boss the same name is the recorder's list of played names, which Fresh empties.
  static void Play(CMonsB054& b, int32_t m) { b.layers[0].curAnim = b.motions[m]; }
  static const MonsterActionEntry& Queued(const CMonster& b, int32_t i = 0) { return b.work.queue[i]; }
};

// With the flag clear, hp under 55 and countdown 7 at zero are enough and the draw does not count.
// Once the flag is set, the chance in per cent is 50 minus hp: at 40 hp a draw under 10 starts the
// attack and one of 10 does not, and at 50 hp even a draw of 0 fails.
TEST_F(MonsB054Test, TheFirstFallBelow55AlwaysStartsTheLowHpAttackLaterOnesBy50LessHp) {
  enum Draw { kAny, kZero, kBelow, kAtOrAbove };
  const struct {
    uint8_t flag;
    float hp;
    float timer7;
    Draw draw;
    float limit;
    bool starts;
  } rows[] = {{0, 54.0f, 0.0f, kAtOrAbove, 99.0f, true}, {0, 55.0f, 0.0f, kZero, 0.0f, false},
              {0, 54.0f, 1.0f, kZero, 0.0f, false},     {1, 54.0f, 0.0f, kZero, 0.0f, false},
              {1, 50.0f, 0.0f, kZero, 0.0f, false},     {1, 49.0f, 0.0f, kBelow, 1.0f, true},
              {1, 40.0f, 0.0f, kBelow, 10.0f, true},    {1, 40.0f, 0.0f, kAtOrAbove, 10.0f, false}};
  for (const auto& r : rows) {
    Boss* b = Fresh();
    b->lowHpFlag = r.flag;
    b->status.hp = r.hp;
    b->work.countdowns[7] = r.timer7;
    // Only the first draw is fixed. A zero in rows that must not start shows that hp, flag or
    // timer stops the attack, as no luckier draw exists.
    SeedWhere([&] {
      const float d = FloatDraw();
      if (r.draw == kZero) return d == 0.0f;
      if (r.draw == kBelow) return d < r.limit;
      if (r.draw == kAtOrAbove) return d >= r.limit;
      return true;
    });
    b->CMonsB054::PlanActions();
    EXPECT_EQ(b->bossState == 8, r.starts) << int(r.flag) << " " << r.hp << " " << r.timer7;
    if (!r.starts) continue;
    EXPECT_EQ(b->lowHpFlag, 1);
    EXPECT_EQ(b->attackStep, 1);
    EXPECT_EQ(Queued(*b, 0).rule.opcode, 8);
    EXPECT_EQ(Queued(*b, 1).rule.opcode, 45);
    EXPECT_EQ(Queued(*b, 1).rule.parameter, 999);
  }
}

// Difficulty sets how many entries are used and how a circle of 3.5 units is shared out: two
// minions at 1 and 2, three at 3, four at 4. An angle of 60 puts a minion at about (3.03, 193.75),
// and 180 puts it at (0, 188.5).
TEST_F(MonsB054Test, MinionsComeByDifficultyAtTheirAnglesFromTheFacing) {
  const struct {
    int32_t difficulty;
    std::vector<float> angles;
  } rows[] = {{1, {60.0f, 300.0f}}, {2, {60.0f, 300.0f}}, {3, {60.0f, 180.0f, 300.0f}},
              {4, {60.0f, 140.0f, 220.0f, 300.0f}}};
  for (const auto& r : rows) {
    Difficulty(r.difficulty);
    Victim* placed[4];
    for (int32_t i = 0; i < 4; ++i) {
      const std::string name = "e7001_" + std::to_string(i + 1);
      placed[i] = Minion(name.c_str());
      placed[i]->status.hp = 0.0f;
      placed[i]->motion.modelScaleH = 0.5f;
      placed[i]->motion.modelScaleV = 2.0f;
    }
    Boss* b = Fresh();
    for (int32_t i = 0; i < 4; ++i) ASSERT_EQ(b->minions[i].minion, placed[i]);
    b->bossState = 9;
    b->attackStep = 1;
    // Label 1 is the placing step: it moves and restores the minions used and sets their entries
    // to state 2. Label 2 then takes those entries to state 3 and ends the attack, which the
    // return value 1 reports.
    b->layers[0].label = 1;
    EXPECT_EQ(b->TickAttack9(), 0);
    const size_t n = r.angles.size();
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(b->minions[i].state, i < n ? 2 : 0) << r.difficulty << " " << i;
      if (i >= n) continue;
      const float a = r.angles[i] * kDeg;
      EXPECT_NEAR(placed[i]->GetPos()->x, 3.5f * std::sin(a), 1e-3f) << r.difficulty << " " << i;
      EXPECT_NEAR(placed[i]->GetPos()->y, 192.0f + 3.5f * std::cos(a), 1e-3f) << r.difficulty << " " << i;
      EXPECT_EQ(placed[i]->status.hp, placed[i]->status.maxHp);
      EXPECT_EQ(placed[i]->motion.modelScaleH, 1.0f);
      EXPECT_EQ(placed[i]->motion.modelScaleV, 1.0f);
      EXPECT_TRUE(Has(placed[i]->motions, "ANI_UNI2"));
    }
    b->layers[0].label = 2;
    EXPECT_EQ(b->TickAttack9(), 1);
    for (size_t i = 0; i < n; ++i) {
      EXPECT_EQ(b->minions[i].state, 3);
      EXPECT_EQ(placed[i]->motions.back(), "ANI_ATK3");
    }
    // The next row places four more under the same names; without the renaming its boss could pick
    // up these old ones.
    for (Victim* m : placed) m->SetTypeName("gone");
  }
}

TEST_F(MonsB054Test, ThePlanCallsMinionsByTheShareOfFreeEntries) {
  // Difficulty 3 calls up to three: the chance is 35 x free / 3 in whole
  // per cent.
  const struct {
    // Entries marked as in use. With one of three taken the chance is 35 x 2 / 3, cut to 23, so a
    // draw from 23.0 to 23.3 fails although the exact share is 23.33.
    int32_t inUse;
    float timer10;
    float drawFrom, drawTo;
    bool calls;
    int32_t queued;
  } rows[] = {{0, 0.0f, 34.0f, 35.0f, true, 3}, {0, 5.0f, 0.0f, 35.0f, true, 1},
              {1, 0.0f, 23.0f, 23.3f, false, 0}, {1, 5.0f, 22.0f, 23.0f, true, 1}};
  Difficulty(3);
  for (const auto& r : rows) {
    std::vector<Victim*> placed;
    // The fourth is placed but does not count at this difficulty: if it did, one entry in use
    // would leave the chance at 35 and the third row would call.
    for (int32_t i = 0; i < 4; ++i) placed.push_back(Minion(("e7001_" + std::to_string(i + 1)).c_str()));
    Boss* b = Fresh();
    for (int32_t i = 0; i < r.inUse; ++i) b->minions[i].state = 3;
    b->work.countdowns[10] = r.timer10;
    SeedWhere([&] {
      if (IntDraw() >= 33) return false;
      const float d = FloatDraw();
      return d >= r.drawFrom && d < r.drawTo;
    });
    b->CMonsB054::PlanActions();
    EXPECT_EQ(b->bossState == 9, r.calls) << r.inUse << " " << r.drawFrom;
    for (Victim* m : placed) m->SetTypeName("gone");
    if (!r.calls) continue;
    EXPECT_EQ(b->work.queueCount, static_cast<uint32_t>(r.queued));
    EXPECT_EQ(Queued(*b, r.queued - 1).rule.opcode, 6);
    if (r.queued == 3) {
      EXPECT_EQ(Queued(*b, 1).rule.opcode, 44) << "the step and its stand stay before the call";
    }
    EXPECT_EQ(b->attackStep, 1);
    EXPECT_EQ(b->work.countdowns[5], 540.0f);
  }
}

// Difficulty 2 uses the first two entries, and just the second has a minion here. A name that is
// not found leaves nullptr, so code that follows an entry has to test the pointer.
TEST_F(MonsB054Test, AnEntryWhoseMinionIsNotPlacedIsSkipped) {
  Difficulty(2);
  Victim* second = Minion("e7001_2");
  Boss* b = Fresh();
  ASSERT_EQ(b->minions[0].minion, nullptr);
  b->attackStep = 1;
  b->layers[0].label = 1;
  b->TickAttack9();
  EXPECT_EQ(b->minions[0].state, 0);
  EXPECT_EQ(b->minions[1].state, 2);
  EXPECT_TRUE(Has(second->motions, "ANI_UNI2"));
  // The upkeep passes over an entry in use without a minion.
  b->minions[0].state = 3;
  // A boss without hp fells its minions in Think. Entry 1 is in state 2, which counts as in use,
  // so its minion dies with the boss.
  b->status.hp = 0.0f;
  b->CMonsB054::Think();
  EXPECT_LT(second->status.hp, 1.0f);

  // With none of the first two placed no call is drawn even when its draws
  // pass.
  second->SetTypeName("gone");
  Minion("e7001_3");
  Boss* c = Fresh();
  SeedWhere([] { return IntDraw() < 33 && FloatDraw() < 35.0f; });
  c->CMonsB054::PlanActions();
  EXPECT_NE(c->bossState, 9);
  EXPECT_EQ(c->minions[2].state, 0);
}

// Step 20 at label 71 keeps the victim only if its ridingIndex is not negative and ANI_ATK7 is
// still playing. If either fails, the victim is let go, the attack returns 1 and the boss goes
// back to a plain stand.
TEST_F(MonsB054Test, AHeldCharacterNoLongerCarriedIsDroppedAtTheHandStep) {
  const struct {
    int32_t riding;
    bool atk7;
    bool kept;
  } rows[] = {{-1, true, false}, {0, true, true}, {0, false, false}};
  for (const auto& r : rows) {
    Boss* b = Fresh();
    Victim* v = Prey();
    b->bossState = 11;
    b->attackStep = 20;
    b->held = v;
    if (r.atk7) Play(*b, CMonsB054::kAtk7);
    b->layers[0].label = 71;
    v->motion.ridingIndex = r.riding;
    const int32_t done = b->TickAttack11();
    EXPECT_EQ(done, r.kept ? 0 : 1) << r.riding << r.atk7;
    EXPECT_EQ(b->held == v, r.kept);
    if (r.kept) {
      EXPECT_EQ(b->attackStep, 30);
      EXPECT_EQ(v->motion.parent, b);
      EXPECT_EQ(v->motion.ailments.timers[kAilmentHalt2], 3.0f);
      EXPECT_TRUE(Has(v->motions, "ANI_JUMP_1"));
    } else {
      EXPECT_EQ(v->motion.parent, nullptr);
      EXPECT_EQ(b->motions.back(), "ANI_WAIT");
      EXPECT_EQ(b->bossState, 1);
      EXPECT_EQ(Queued(*b).rule.opcode, 45);
      EXPECT_EQ(Queued(*b).rule.parameter, 0);
    }
  }
}

// The limit itself does not break the hold: 450 keeps the victim and 451 frees it. Label 73 is the
// regular release, which knocks the victim down and goes to step 40, while a break by damage goes
// to step 50 and makes the boss play ANI_UNI1.
TEST_F(MonsB054Test, MoreThan450DamageWhileHoldingDropsTheVictimWithoutKnockDown) {
  const struct {
    float damage;
    int32_t process;
    bool held;
    int32_t step;
    const char* bossMotion;
    bool knockDown;
  } rows[] = {{450.0f, 50, true, 30, nullptr, false},
              {451.0f, 50, false, 50, "change ANI_UNI1", false},
              {0.0f, 73, false, 40, nullptr, true}};
  for (const auto& r : rows) {
    Boss* b = Fresh();
    // Placed 28 units from the arena centre at (0, 192), so that the pull back to 14 units on
    // release shows: 220 becomes 206.
    Victim* v = Prey(Vec4{0.0f, 220.0f, 3.0f, 1.0f});
    b->bossState = 11;
    b->attackStep = 30;
    Play(*b, CMonsB054::kAtk7);
    b->held = v;
    v->motion.parent = b;
    b->damageTaken = r.damage;
    b->layers[0].label = r.process;
    b->TickAttack11();
    EXPECT_EQ(b->held == v, r.held) << r.damage << " " << r.process;
    EXPECT_EQ(b->attackStep, r.step);
    EXPECT_EQ(Has(v->motions, "change ANI_KNOCKDOWN"), r.knockDown);
    if (r.bossMotion != nullptr) {
      EXPECT_EQ(b->motions.back(), r.bossMotion);
    }
    if (r.held) continue;
    EXPECT_EQ(v->motion.parent, nullptr);
    EXPECT_EQ(v->motion.ailments.timers[kAilmentFlame], 60.0f) << "it burns";
    EXPECT_EQ(v->motion.ailments.timers[kAilmentHalt2], 0.0f);
    // Let go 14 units from the centre at most.
    EXPECT_NEAR(v->GetPos()->y, 206.0f, 1e-3f);
  }
}

// Attack 12 is free of the limit at labels 0 and 1 but not at 2. Attack 11 at label 1 is cut as
// well, so the exemption needs the attack and the label together. A height of 48.0 lies under the
// limit and is left unchanged.
TEST_F(MonsB054Test, TheHeightStaysAtMost48035OutsideThePouncesFlight) {
  const struct {
    int32_t attack;
    int32_t process;
    float z;
    float after;
  } rows[] = {{0, -1, 60.0f, 48.035f}, {12, 1, 60.0f, 60.0f},  {12, 0, 60.0f, 60.0f},
              {12, 2, 60.0f, 48.035f}, {11, 1, 60.0f, 48.035f}, {1, -1, 48.0f, 48.0f}};
  for (const auto& r : rows) {
    Boss* b = Fresh();
    b->bossState = r.attack;
    b->attackStep = 30;
    b->layers[0].label = r.process;
    b->SetPos(0.0f, 192.0f, r.z);
    b->CMonsB054::Think();
    EXPECT_FLOAT_EQ(b->GetPos()->z, r.after) << r.attack << " " << r.process;
  }
}

// The rows run in order on one boss. Labels 1 and 9 lie inside the opening and bring back the
// resistance of 300; label 10 locks again and moves to step 2, from where the next tick ends the
// attack.
TEST_F(MonsB054Test, TheStunLockOpensOnlyInTheLowHpAttacksOpening) {
  Boss* b = Fresh();
  ASSERT_EQ(b->stunLockOn, 1);
  EXPECT_EQ(b->motion.stunResistance, 999999);
  b->StartAttack8();
  const struct {
    int32_t process;
    uint8_t locked;
    int32_t step;
  } rows[] = {{0, 1, 1}, {1, 0, 1}, {9, 0, 1}, {10, 1, 2}};
  for (const auto& r : rows) {
    b->layers[0].label = r.process;
    EXPECT_EQ(b->TickAttack8(), 0);
    EXPECT_EQ(b->stunLockOn, r.locked) << r.process;
    EXPECT_EQ(b->motion.stunResistance, r.locked ? 999999 : 300) << r.process;
    EXPECT_EQ(b->attackStep, r.step);
  }
  EXPECT_EQ(b->TickAttack8(), 1);
  EXPECT_EQ(b->stunLockOn, 1);
  EXPECT_EQ(b->work.countdowns[7], 750.0f);
  EXPECT_EQ(b->work.queueRestTimer, 60.0f);

  // A stun in the opening breaks the attack; its end locks again.
  Boss* c = Fresh();
  c->StartAttack8();
  c->layers[0].label = 5;
  c->TickAttack8();
  ASSERT_EQ(c->stunLockOn, 0);
  // Step 100 waits out the stun: the tick returns 0 while the timer runs and 1 once it is at zero,
  // with countdown 7 at 562 instead of the 750 of a full run.
  c->motion.stunTimers[0] = 30.0f;
  EXPECT_EQ(c->TickAttack8(), 0);
  EXPECT_EQ(c->attackStep, 100);
  c->motion.stunTimers[0] = 0.0f;
  EXPECT_EQ(c->TickAttack8(), 1);
  EXPECT_EQ(c->stunLockOn, 1);
  EXPECT_EQ(c->work.countdowns[7], 562.0f);
}

// The leader has to be attacking and nearer than 8 units, and the boss needs more than 50 hp. A
// pounce (12) then takes a draw under 66 and a countdown 4 below 292. If either is against it the
// boss sidesteps (7), unless countdown 10 is still running.
TEST_F(MonsB054Test, APartyAttackWithin8UnitsIsCountered) {
  const struct {
    bool attacking;
    float distance;
    float hp;
    float timer4;
    float timer10;
    bool drawPasses;
    int32_t attack;
  } rows[] = {{true, 6.0f, 100.0f, 0.0f, 0.0f, true, 12},    {true, 6.0f, 100.0f, 0.0f, 0.0f, false, 7},
              {true, 6.0f, 100.0f, 292.0f, 0.0f, true, 7},   {true, 6.0f, 51.0f, 291.0f, 0.0f, true, 12},
              {true, 6.0f, 50.0f, 0.0f, 0.0f, true, 0},      {false, 6.0f, 100.0f, 0.0f, 0.0f, true, 0},
              {true, 8.0f, 100.0f, 0.0f, 0.0f, true, 0},     {true, 6.0f, 100.0f, 292.0f, 5.0f, true, 0}};
  for (const auto& r : rows) {
    Boss* b = Fresh();
    Play(*b, CMonsB054::kWait);
    leader->SetPos(0.0f, 192.0f - r.distance, 0.0f);
    leader->layers[0].actFlags = r.attacking ? 0x80000u : 0u;
    b->status.hp = r.hp;
    // Equal to hp, so Think sees no fresh loss. A loss would draw for the pain voice first and
    // shift the draw seeded below.
    b->lastHp = r.hp;
    b->work.countdowns[4] = r.timer4;
    b->work.countdowns[10] = r.timer10;
    SeedWhere([&] { return (IntDraw() < 66) == r.drawPasses; });
    b->CMonsB054::Think();
    EXPECT_EQ(b->bossState, r.attack) << r.attacking << " " << r.distance << " " << r.hp << " " << r.timer4;
    if (r.attack == 7) {
      EXPECT_EQ(b->work.countdowns[10], 60.0f);
    }
    if (r.attack == 12) {
      EXPECT_EQ(b->work.countdowns[4], 390.0f);
    }
  }
}

// A rand of 32767 makes a scaled draw reach its full range, so a choice out of n gives n, one past
// the last index. The shuffle and the step choice must both bring it back inside.
TEST_F(MonsB054Test, DrawsAtTheGeneratorsTopValueStayInsideTheirArrays) {
  const auto top = [] { return crt::rand() == 32767; };
  // The pain voices' deck is shuffled with a position of 4 drawn first.
  Boss* b = Fresh();
  b->lastHp = 110.0f;
  SeedWhere(top);
  b->CMonsB054::Think();
  // Sorted, because the order is open. What counts is that the same four voices remain, with none
  // lost or doubled by a swap past the end.
  std::vector<int32_t> deck(b->voiceDeck, b->voiceDeck + 4);
  std::sort(deck.begin(), deck.end());
  EXPECT_EQ(deck, (std::vector<int32_t>{672, 673, 674, 675}));
  EXPECT_EQ(b->voiceIndex, 1);

  // With the target ahead the back, right and left steps are preferred; the
  // top draw takes the last of them.
  leader->SetPos(0.0f, 182.0f, 0.0f);
  Boss* c = Fresh();
  SeedWhere(top);
  EXPECT_EQ(c->TrySidestep(), 1);
  EXPECT_EQ(Queued(*c, 0).rule.opcode, 41);
  // 3 is the left step, counted as the motions are listed: back 0, front 1, right 2, left 3.
  EXPECT_EQ(Queued(*c, 0).followUp, 3u);
  EXPECT_EQ(Queued(*c, 1).rule.opcode, 44);
  EXPECT_EQ(Queued(*c, 1).rule.parameter, 30);
  EXPECT_EQ(c->bossState, 7);
  EXPECT_EQ(c->thinkState.facingMode, kFacingTarget);
  EXPECT_EQ(c->work.countdowns[10], 60.0f);

  // Far outside the arena no step is possible.
  Boss* d = Fresh(Vec4{0.0f, 212.0f, 0.0f, 1.0f});
  EXPECT_EQ(d->TrySidestep(), 0);
  EXPECT_EQ(d->work.queueCount, 0u);
}

// The first victim is offered three times with one condition changed at a time: no grab motion,
// then the wrong kind, then both right. The second shows that a held victim keeps its place.
TEST_F(MonsB054Test, TheGrabCatchesOneVictimAndDropsOthersOutOfTheirCarriage) {
  Boss* b = Fresh();
  Victim* first = Prey();
  Victim* second = Prey(Vec4{1.0f, 189.0f, 0.0f, 1.0f});
  CMonsB054::OnHitVictim(b, first);
  EXPECT_EQ(b->held, nullptr) << "only while the grab's motion plays";
  Play(*b, CMonsB054::kAtk7);
  first->kind = 4;
  CMonsB054::OnHitVictim(b, first);
  EXPECT_EQ(b->held, nullptr) << "monsters are not grabbed";
  first->kind = 1;
  CMonsB054::OnHitVictim(b, first);
  EXPECT_EQ(b->held, first);
  EXPECT_EQ(first->motion.parent, b);
  EXPECT_EQ(first->motion.ailments.timers[kAilmentHalt2], 999.0f);
  EXPECT_EQ(first->motions.back(), "ANI_JUMP_1");
  second->motion.ridingIndex = 2;
  second->motion.previousPosition = Vec4{4.0f, 185.0f, 1.0f, 1.0f};
  CMonsB054::OnHitVictim(b, second);
  EXPECT_EQ(b->held, first);
  EXPECT_EQ(second->motion.ridingIndex, -1);
  EXPECT_EQ(second->GetPos()->x, 4.0f);
  EXPECT_EQ(second->GetPos()->y, 185.0f);
}

// The leader is 20 units from the centre and the landing is held to 11, so 212 becomes 203. At
// clock 12.5 the boss is halfway from 192, at 197.5, and at 40 it rests at the end point instead
// of flying on.
TEST_F(MonsB054Test, ThePounceLandsOnTheControlledCharacterClampedToTheArena) {
  Boss* b = Fresh();
  leader->SetPos(0.0f, 212.0f, 0.0f);
  b->StartAttack12();
  b->layers[0].label = 1;
  EXPECT_EQ(b->TickAttack12(), 0);
  EXPECT_EQ(b->pounceEnd[0], 0.0f);
  EXPECT_FLOAT_EQ(b->pounceEnd[1], 203.0f);
  b->pounceClock = 12.5f;
  b->TickAttack12();
  EXPECT_FLOAT_EQ(b->GetPos()->y, 197.5f);
  b->pounceClock = 40.0f;
  b->TickAttack12();
  EXPECT_FLOAT_EQ(b->GetPos()->y, 203.0f);
  b->layers[0].label = 2;
  Play(*b, CMonsB054::kAtk5);
  EXPECT_EQ(b->TickAttack12(), 0);
  EXPECT_EQ(b->attackStep, 30);
  Play(*b, CMonsB054::kWait);
  EXPECT_EQ(b->TickAttack12(), 1);
}

TEST_F(MonsB054Test, TheCameraAddsTheOffsetsOfEachRunningTimer) {
  // At 30 frames a second the step s is 1.
  const struct {
    // Adds 2 to the distance and narrows the view from 39 to 38 degrees, given in radians below.
    // The timers add on top: A gives 2, B takes 3 and C gives 1, so the last row has 10 + 2 + 2 -
    // 3 + 1 = 12.
    int32_t far;
    float a, b, c;
    bool immediate;
    // The angle, in degrees here, drops by more when far is set: 8 or 12 for timer A, 11 or 19 for
    // B, 11 or 13 for C. The last row is 18 - 12 - 19 - 13 = -26.
    float distance, fov, angle, height;
    int32_t transition;
    float lookAtY;
  } rows[] = {{0, 0, 0, 0, false, 10.0f, 0.680679f, 8.5f, 2.5f, 10, 192.0f},
              {1, 0, 0, 0, true, 12.0f, 0.663225f, 18.0f, 2.5f, 1, 192.0f},
              {0, 5, 0, 0, false, 12.0f, 0.680679f, 0.5f, 2.5f, 10, 185.0f},
              {1, 5, 0, 0, false, 14.0f, 0.663225f, 6.0f, 2.5f, 10, 185.0f},
              {0, 0, 5, 0, true, 7.0f, 0.680679f, -2.5f, 3.0f, 15, 192.0f},
              {1, 0, 5, 0, false, 9.0f, 0.663225f, -1.0f, 2.5f, 15, 192.0f},
              {0, 0, 0, 5, false, 11.0f, 0.680679f, -2.5f, 3.0f, 10, 192.0f},
              {1, 5, 5, 5, false, 12.0f, 0.663225f, -26.0f, 3.0f, 15, 185.0f}};
  FrameRate(30.0f);
  for (const auto& r : rows) {
    Boss* b = Fresh();
    b->farFlag = r.far;
    b->cameraTimerA = r.a;
    b->cameraTimerB = r.b;
    b->cameraTimerC = r.c;
    b->UpdateCamera(r.immediate);
    const SpecialCameraBlock& c = CameraBlock();
    EXPECT_FLOAT_EQ(c.p[0].f, r.distance) << r.far << r.a << r.b << r.c;
    EXPECT_FLOAT_EQ(c.p[1].f, r.fov);
    EXPECT_NEAR(c.p[2].f, r.angle * kDeg, 1e-5f) << r.far << r.a << r.b << r.c;
    EXPECT_FLOAT_EQ(c.p[3].f, r.height) << r.far << r.a << r.b << r.c;
    EXPECT_EQ(c.p[8].i, r.transition) << r.far << r.a << r.b << r.c;
    EXPECT_EQ(c.p[26].f, 30.0f);
    EXPECT_EQ(c.p31, &b->lookAt);
    // Timer A moves the look-at 7 units ahead of the boss (it faces -y).
    EXPECT_NEAR(b->lookAt.y, r.lookAtY, 1e-4f);
  }
}

TEST_F(MonsB054Test, TheFrontAttackFollowsTheFacingsGapToTheTarget) {
  // Within 18 degrees a draw above 63 may start "ANI_ATK3"; within 36 a
  // draw above 75 starts "ANI_ATK2", else one above 63 "ANI_ATK1".
  const struct {
    float gap;  // degrees
    float distance;
    float timer2;
    // Listed in the order they are made. The first draw for ANI_ATK3 is used up even when distance
    // 6 or a running countdown 2 rules that attack out, so those rows still name it; at 20 and -35
    // degrees it is not made.
    std::vector<std::pair<float, bool>> draws;  // above the figure or not
    int32_t attack;
    int8_t opcode;
    int32_t timer;
    float cooldown;
  } rows[] = {{0.0f, 8.0f, 0.0f, {{63.0f, true}}, 6, 3, 2, 150.0f},
              {0.0f, 6.0f, 0.0f, {{63.0f, true}, {75.0f, true}}, 5, 2, 1, 120.0f},
              {0.0f, 8.0f, 1.0f, {{63.0f, true}, {75.0f, false}, {63.0f, true}}, 4, 1, 0, 120.0f},
              {17.0f, 8.0f, 0.0f, {{63.0f, false}, {75.0f, false}, {63.0f, false}}, 0, 0, 0, 0.0f},
              {20.0f, 8.0f, 0.0f, {{75.0f, true}}, 5, 2, 1, 120.0f},
              {-35.0f, 8.0f, 0.0f, {{75.0f, false}, {63.0f, true}}, 4, 1, 0, 120.0f},
              {37.0f, 8.0f, 0.0f, {{75.0f, true}, {63.0f, true}}, 0, 0, 0, 0.0f}};
  for (const auto& r : rows) {
    Boss* b = Fresh();
    const float g = r.gap * kDeg;
    leader->SetPos(-r.distance * std::sin(g), 192.0f - r.distance * std::cos(g), 0.0f);
    b->work.countdowns[2] = r.timer2;
    SeedWhere([&] {
      for (const auto& [figure, above] : r.draws)
        if ((FloatDraw() > figure) != above) return false;
      return true;
    });
    EXPECT_EQ(b->TryFrontAttack(CBossKUtils::GetTargetYaw(*b)), r.attack != 0 ? 1 : 0) << r.gap << " " << r.distance;
    EXPECT_EQ(b->bossState, r.attack) << r.gap << " " << r.distance;
    if (r.attack == 0) {
      EXPECT_EQ(b->work.queueCount, 0u);
      continue;
    }
    EXPECT_EQ(Queued(*b).rule.opcode, r.opcode);
    EXPECT_EQ(b->work.countdowns[r.timer], r.cooldown);
  }
}

// Entry 0 is in use and entry 1 is not, so only the called minion falls. The victim's link has two
// ends, held and parent, and the death has to clear both.
TEST_F(MonsB054Test, ItsDeathLetsTheVictimGoAndFellsTheMinionsInUse) {
  Victim* called = Minion("e7001_1");
  Victim* idle = Minion("e7001_2");
  Boss* b = Fresh();
  Victim* v = Prey();
  b->held = v;
  v->motion.parent = b;
  b->minions[0].state = 3;
  b->status.hp = 0.0f;
  b->motion.deathTimer = 0.0f;
  b->CMonsB054::ProcessDeath(0);
  EXPECT_EQ(b->held, nullptr);
  EXPECT_EQ(v->motion.parent, nullptr);
  EXPECT_LT(called->status.hp, 1.0f);
  EXPECT_EQ(idle->status.hp, 100.0f) << "a free entry's minion is left";
}

TEST_F(MonsB054Test, NearTheTargetAPartyMemberInFrontIsGrabbedElseTheBossRuns) {
  // The leader 4.5 units ahead: the grab's test point.
  const struct {
    int32_t memberState;
    // 2.0 is 2.5 units from the test point and is still caught; 1.9 is 2.6 units from it and is
    // not.
    float ahead;
    float timer6;
    bool drawPasses;
    int32_t attack;
    int8_t opcode;
  } rows[] = {{kMemberLeader, 4.5f, 0.0f, true, 11, 7},  {kMemberInParty, 2.0f, 0.0f, true, 11, 7},
              {kMemberLeader, 1.9f, 0.0f, true, 2, 43},  {kMemberLeader, 4.5f, 1.0f, true, 2, 43},
              {kMemberLeader, 4.5f, 0.0f, false, 2, 43}, {0, 4.5f, 0.0f, true, 2, 43}};
  for (const auto& r : rows) {
    main.MemberState[0] = r.memberState;
    leader->SetPos(0.0f, 192.0f - r.ahead, 0.0f);
    Boss* b = Fresh();
    b->work.countdowns[6] = r.timer6;
    b->damageTaken = 30.0f;
    // Three draws in the plan's order: 33 or more passes over the minion call, 8 or more passes
    // over the walk, and the third decides the grab. The && keeps that order.
    SeedWhere([&] { return IntDraw() >= 33 && IntDraw() >= 8 && (IntDraw() < 33) == r.drawPasses; });
    b->CMonsB054::PlanActions();
    EXPECT_EQ(b->bossState, r.attack) << r.memberState << " " << r.ahead << " " << r.timer6;
    EXPECT_EQ(Queued(*b).rule.opcode, r.opcode);
    if (r.attack == 11) {
      EXPECT_EQ(b->damageTaken, 0.0f);
      EXPECT_EQ(b->work.countdowns[6], 240.0f);
      EXPECT_EQ(b->attackStep, 1);
    } else {
      EXPECT_EQ(Queued(*b).rule.parameter, 120);
      EXPECT_FLOAT_EQ(b->motion.maxSpeed, 0.3f);
    }
  }
  main.MemberState[0] = 0;
}

// Under 7 units the run is over: with countdown 10 at zero it turns into a sidestep and the order
// stays, otherwise the order's code is cleared and state 2 remains. At exactly 7 the run goes on.
TEST_F(MonsB054Test, ARunThatReachesTheTargetEndsInAStepOrStops) {
  const struct {
    float distance;
    float timer10;
    int32_t attack;
    int32_t orderCode;
  } rows[] = {{6.9f, 0.0f, 7, 5}, {6.9f, 1.0f, 2, 0}, {7.0f, 0.0f, 2, 5}};
  for (const auto& r : rows) {
    leader->SetPos(40.0f, 192.0f, 0.0f);  // no front attack: the target is to the side
    Boss* b = Fresh();
    leader->SetPos(r.distance, 192.0f, 0.0f);
    b->bossState = 2;
    Play(*b, CMonsB054::kRun);
    b->thinkState.order.code = 5;
    b->work.countdowns[10] = r.timer10;
    SeedWhere([] { return FloatDraw() >= 6.0f; });
    b->CMonsB054::Think();
    EXPECT_EQ(b->bossState, r.attack) << r.distance << " " << r.timer10;
    EXPECT_EQ(b->thinkState.order.code, r.orderCode) << r.distance << " " << r.timer10;
  }
}

TEST_F(MonsB054Test, TheRandomWalkIsReplacedByTheStandThatFollowsIt) {
  // Kept as the plan gives it: the idle order clears the walk, the walk's
  // faster speed stays.
  Boss* b = Fresh();
  SeedWhere([] { return IntDraw() >= 33 && IntDraw() < 8 && IntDraw() < 30; });
  b->CMonsB054::PlanActions();
  EXPECT_EQ(b->bossState, 1);
  EXPECT_EQ(b->work.queueCount, 1u);
  EXPECT_EQ(Queued(*b).rule.opcode, 44);
  EXPECT_EQ(Queued(*b).rule.parameter, 45);
  EXPECT_FLOAT_EQ(b->motion.maxSpeed, 0.3f);
}

// A boss whose position is not a number finds no ring point far from it:
// the walk's search ends after its tries and the plan goes on.
TEST_F(MonsB054Test, TheRandomWalkEndsItsSearchFromAPositionThatIsNoNumber) {
  const float nan = std::nanf("");
  Boss* b = Fresh(Vec4{nan, nan, 0.0f, 1.0f});
  SeedWhere([] { return IntDraw() >= 33 && IntDraw() < 8 && IntDraw() < 30; });
  b->CMonsB054::PlanActions();
  EXPECT_EQ(b->bossState, 1);
  EXPECT_FLOAT_EQ(b->motion.maxSpeed, 0.3f) << "the walk ran";
}

}  // namespace
