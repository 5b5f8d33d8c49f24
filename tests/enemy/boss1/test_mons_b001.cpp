// The boss fought twice: the first fight's end and its event, the hold
// until the second fight's set-up, the second fight's weighted plan with
// its exclusions and the walk back to the anchor, the dive's queue, seizing
// and throwing out, the depth band, the revival of minions and the parts
// the hit boxes switch.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "actor/char_atari.h"
#include "core/math/math_constants.h"
#include "enemy/boss1/mons_b001.h"
#include "field/field_objects.h"
#include "game/scene/game.h"
#include "model/model_release.h"
#include "model/motion_clip.h"
#include "tests/support/model_tree_builder.h"
#include "tests/support/model_writer.h"
#include "tests/support/monster_fixture.h"
#include "tests/support/seeded_draws.h"

namespace {

using Boss = Recorded<CMonsB001>;

// The first fight's swim circle lies round this point. Its tests put the boss 40.1563 units away
// on the -y side, or 40 where the exact circle does not matter.
const Vec4 kCentre{-350.927f, 530.033f, -58.925f, 1.0f};
// The second fight's boss starts here. The dive test gives the other anchor as (-341.15, 612.53),
// so the midpoint lies (-5.72, -3.13) from here; divided by its length of 6.52 that is kInward
// below. Changing this point means working out kInward again, and with it the numbers the dive
// test expects.
const Vec4 kAnchor0{-329.71f, 618.79f, -39.18f, 1.0f};
// N(H(midpoint - anchor 0)): from anchor 0 toward the midpoint of the two.
const Vec4 kInward{-0.87725f, -0.480034f, 0.0f, 0.0f};

// These values index the list of motion names that Fresh hands to GiveMotions, so both must keep
// the same order: kAtk8_3 is 7 because "ANI_ATK8_3" is the eighth name. Tests write them straight
// into curAnim, and a name put in at one place alone would make every later row play the wrong
// motion.
enum : int32_t {
  kWait, kSwimDash, kAtk1, kAtk2, kAtk4, kAtk4B, kAtk8, kAtk8_3, kUni1, kUni2, kUni3, kUni4, kSwoonS, kDead,
};

// Steps in XY and keeps from's z; dir.z is ignored. The distance is d only if dir has unit length
// in XY.
Vec4 At(const Vec4& from, const Vec4& dir, float d) {
  return Vec4::Vec4XYZW(from.x + dir.x * d, from.y + dir.y * d, from.z, 1.0f);
}

// Common ground for the fight tests. Fresh builds a boss in either fight, OnAnchor and Lead put
// boss and leader where the second fight's plan has its near attacks open, and Choices turns a
// random plan into a set that can be compared.
class MonsB001Test : public MonsterFixture {
protected:
  // The boss of the fight (0 first, 1 second) at the place, set up and
  // activated as the first think leaves it, its target the leader; the
  // kind's sub-hit volumes given first.
  Boss* Fresh(int32_t fight, Vec4 at, const std::function<void(TestKind&)>& volumes = {}) {
    Boss* b = SpawnRecorded<CMonsB001>(0x82, at);
    TestKind& kind = GiveMotions(*b, {"ANI_WAIT", "ANI_SWIM_DASH", "ANI_ATK1", "ANI_ATK2", "ANI_ATK4", "ANI_ATK4B",
                                      "ANI_ATK8", "ANI_ATK8_3", "ANI_UNI1", "ANI_UNI2", "ANI_UNI3", "ANI_UNI4",
                                      "ANI_SWOON_S", "ANI_DEAD"});
    kind.Motion("ANI_SWIM_DASH", 40, 10);
    if (volumes) volumes(kind);
    b->cachedAnims[kAnimSwoonS] = kSwoonS;
    b->cachedAnims[0] = kDead;
    // The fight is picked before AISetup, which reads work variable 33 to decide how to set the
    // boss up. The volumes above are also in place by then, since set-up looks through them for
    // marked parts.
    b->SetWorkVariable(33, fight);
    b->AISetup();
    // These lines come after AISetup so that set-up cannot overwrite them. With the boss active,
    // no rest left and a target given, a test can plan or update at once.
    b->work.activated = 1;
    b->work.queueRestTimer = 0.0f;
    b->motion.target = leader;
    return b;
  }
  // The second fight's boss on anchor 0, the leader 12 units toward the
  // midpoint (in front, between 10 and 16 units).
  Boss* OnAnchor() {
    Boss* b = Fresh(1, kAnchor0);
    Lead(*b, kInward, 12.0f);
    return b;
  }
  // Measures from anchor 0, not from the boss, so the stored squared distance is exact for a boss
  // standing on that anchor. It is written by hand because many tests call PlanActions directly
  // after moving the leader, with no update in between.
  void Lead(Boss& b, const Vec4& dir, float d) {
    const Vec4 p = At(kAnchor0, dir, d);
    leader->SetPos(p.x, p.y, p.z);
    b.ruleTargetDistSqXY = d * d;
  }
  // The entries plans choose from the same state over many draws.
  static std::set<int32_t> Choices(Boss& b, const std::function<void(Boss&)>& state) {
    std::set<int32_t> out;
    // The seeds are fixed, so a run gives the same set each time. Comparing the whole set checks
    // two things: no excluded entry turns up, and each allowed one turns up at least once in 200
    // plans.
    for (uint32_t seed = 1; seed <= 200; ++seed) {
      // The state is laid out again for each seed, since a plan changes what the next one sees: it
      // arms a cool-down and stores lastEntry.
      state(b);
      b.ClearActions();
      crt::srand(seed);
      // The qualified name calls the boss class's own body without virtual dispatch, so an
      // override in the recording wrapper is not entered here.
      b.CMonsB001::PlanActions();
      out.insert(b.lastEntry);
    }
    return out;
  }
  // Empties the event ring by setting both ends to the same slot and the count to 0, so that each
  // row counts its own requests.
  void ClearEvents() {
    game.eventRead = game.eventWrite = 0;
    game.eventPending = 0;
  }
};

TEST_F(MonsB001Test, BelowHalfHpTheFirstFightEndsWithOneEventAndTheBossHoldsTillTheSecond) {
  // Maximum HP is 100, so 50 is exactly half and must not end the fight, while 49.99 does. In the
  // third row another event already waits: the fight still ends, but the count stays at 1 and the
  // waiting event keeps its place at the read end.
  struct Row {
    const char* what;
    float hp;
    bool ringBusy;
    bool ends;
    uint32_t pending;
  } rows[] = {{"exactly half", 50.0f, false, false, 0},
              {"below half", 49.99f, false, true, 1},
              {"below half, the ring holding another event", 49.0f, true, true, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ClearEvents();
    if (row.ringBusy) { ASSERT_EQ(game.RequestEvent("mp3312:other", nullptr), 1); }
    Boss* b = Fresh(0, At(kCentre, Vec4::Vec4XYZ(0.0f, -1.0f, 0.0f), 40.1563f));
    b->status.hp = row.hp;
    // The result tells the caller whether the boss goes on: 0 in the update that ends the fight,
    // something else while it lasts.
    const int result = b->Update(0, 0, 1);
    EXPECT_EQ(b->work.activated, row.ends ? 0 : 1);
    EXPECT_EQ(game.eventPending, row.pending);
    if (!row.ends) {
      EXPECT_NE(result, 0);
      continue;
    }
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(game.eventNames[game.eventRead], row.ringBusy ? "mp3312:other" : "mp3312:ev_boss2ndstart");
    // The following ticks ask for nothing more and hold the boss.
    b->Update(0, 0, 1);
    EXPECT_EQ(game.eventPending, row.pending);
    // An action is queued on purpose while the boss is held. The step must return 0, empty the
    // queue and leave the boss inactive, or an old attack could run on into the second fight.
    b->PushAction(3, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
    EXPECT_EQ(b->AIStep(0), 0);
    EXPECT_EQ(b->work.queueCount, 0u);
    EXPECT_EQ(b->work.activated, 0);
    // Work variable 33 starts the second fight at full HP.
    b->SetWorkVariable(33, 1);
    // One step after the variable is set must bring the boss from below half HP to 100, active
    // again. Work variable 34 then reads 1; the other tests see 0 in the first fight and 2 once a
    // dive is planned.
    b->AIStep(0);
    EXPECT_EQ(b->work.activated, 1);
    EXPECT_EQ(b->status.hp, 100.0f);
    EXPECT_EQ(b->WorkVariable(34), 1);
    EXPECT_EQ(game.currentBoss, b);
    EXPECT_EQ(game.bossBarCount, 1);
  }
}

TEST_F(MonsB001Test, TheFirstFightRamsANearPlayerAndDashesAfterAFarOne) {
  // The boss at the circle's south point swims on toward -x; the player
  // lies `ahead` radians on round the circle.
  struct Row {
    // The draws sit on both sides of each limit: a ram needs a draw below 100 of 1000, a dash one
    // below 500. An angle of 0.5 is near enough to ram, 0.9 starts nothing even with a draw of 10,
    // and 1.1 is far enough to dash. A player behind, at -0.5, counts as far. With ram time left,
    // the near player gets no dash in place of the ram.
    float ahead;
    int32_t draw;
    float ramTimer;
    const char* motion;
  } rows[] = {{0.5f, 99, 0.0f, "ANI_ATK1"},       {0.5f, 100, 0.0f, ""},
              {0.5f, 50, 10.0f, ""},              {0.9f, 10, 0.0f, ""},
              {1.1f, 499, 0.0f, "ANI_SWIM_DASH"}, {1.1f, 500, 0.0f, ""},
              {-0.5f, 10, 0.0f, "ANI_SWIM_DASH"}};
  for (const Row& row : rows) {
    Boss* b = Fresh(0, At(kCentre, Vec4::Vec4XYZ(0.0f, -1.0f, 0.0f), 40.1563f));
    // The player stands on a smaller circle of 30 units, since it is the angle about the centre
    // that counts. For 0.5 radians this is about (-14.4, -26.3) from the centre, on the -x side
    // toward which the boss swims.
    leader->SetPos(kCentre.x - 30.0f * std::sin(row.ahead), kCentre.y - 30.0f * std::cos(row.ahead), kCentre.z);
    b->work.countdowns[0] = row.ramTimer;
    // Set-up may already have started motions, so the record is emptied to leave those of this
    // plan.
    b->motions.clear();
    // Picks a seed whose first draw modulo 1000 is the row's number, so the plan's deciding draw
    // is known. A plan that drew something else first would no longer match these rows.
    SeedWhere([&row] { return crt::rand() % 1000 == row.draw; });
    b->CMonsB001::PlanActions();
    const std::string started = b->motions.empty() ? "" : b->motions.back();
    EXPECT_EQ(started, row.motion) << row.ahead << " " << row.draw;
    EXPECT_EQ(b->thinkState.order.defaultCode, 7);
    EXPECT_EQ(b->thinkState.facingMode, kFacingFree);
    EXPECT_EQ(b->thinkState.facingTimer, 999999u);
    // A plan that starts nothing gives its swim order 5 ticks, so the choice soon comes round
    // again; one that starts a motion gives 999999, leaving the motion to finish first.
    EXPECT_EQ(b->thinkState.order.timer, started.empty() ? 5u : 999999u);
    if (started == "ANI_ATK1") { EXPECT_EQ(b->work.countdowns[0], 150.0f); }
  }
}

TEST_F(MonsB001Test, TheSecondFightsPlanChoosesByWeightsCoolDownsHoldingAndNoRepetition) {
  Boss* b = OnAnchor();
  EXPECT_EQ(b->work.countdowns[7], 3600.0f) << "no dive in a fight's first 3600 ticks";
  TickChar* m1 = AddMember(1, 1);
  TickChar* m2 = AddMember(2, 2);
  // Indexed by party slot, the same index as heldChars, so heldSlots {1} in a row means that m1 is
  // held in slot 1.
  CCharMgr* party[3] = {leader, m1, m2};
  // Each row changes one condition against the first two. Holding one member takes entries 0, 2, 6
  // and 7 away and opens entry 1; holding all the living leaves entry 1 alone, and a fallen member
  // need not be held for that. The last entry is left out of the next choice, and when nothing
  // remains entry 0 is taken, as in the rows "entry 1 last, all held" and "every weight 0".
  struct Row {
    const char* what;
    float diveTimer;
    int32_t last;
    std::vector<int32_t> heldSlots;
    float otherTimers;
    Vec4 dir;
    float d;
    bool m2Down;
    std::set<int32_t> chosen;
  } rows[] = {
      {"fresh", 3600.0f, -1, {}, 0.0f, kInward, 12.0f, false, {0, 2, 3, 4, 5, 6}},
      {"the dive ready", 0.0f, -1, {}, 0.0f, kInward, 12.0f, false, {0, 2, 3, 4, 5, 6, 7}},
      {"one member held", 0.0f, -1, {1}, 0.0f, kInward, 12.0f, false, {1, 3, 4, 5}},
      {"every member held", 0.0f, -1, {0, 1, 2}, 0.0f, kInward, 12.0f, false, {1}},
      {"every living member held", 0.0f, -1, {0, 1}, 0.0f, kInward, 12.0f, true, {1}},
      {"entry 3 last", 0.0f, 3, {}, 0.0f, kInward, 12.0f, false, {0, 2, 4, 5, 6, 7}},
      {"entry 1 last, all held", 0.0f, 1, {0, 1, 2}, 0.0f, kInward, 12.0f, false, {0}},
      {"beyond 16 units", 3600.0f, -1, {}, 0.0f, kInward, 16.5f, false, {0, 4, 6}},
      {"behind the anchor", 3600.0f, -1, {}, 0.0f, Vec4{0.87725f, 0.480034f, 0, 0}, 12.0f, false, {0, 4, 6}},
      {"every weight 0", 5.0f, -1, {}, 5.0f, kInward, 12.0f, false, {0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Lead(*b, row.dir, row.d);
    m2->status.hp = row.m2Down ? 0.0f : 100.0f;
    const auto chosen = Choices(*b, [&row, &party](Boss& boss) {
      // All cool-downs take the row's common value first and the dive's own is written over slot 7
      // afterwards; the other order would lose it.
      for (float& t : boss.work.countdowns) t = row.otherTimers;
      boss.work.countdowns[7] = row.diveTimer;
      boss.lastEntry = row.last;
      for (CCharMgr*& h : boss.heldChars) h = nullptr;
      for (int32_t slot : row.heldSlots) boss.heldChars[slot] = party[slot];
      // The holding word is kept in step with the list of held characters, as seizing and throwing
      // out leave it.
      boss.holding = row.heldSlots.empty() ? 0 : 1;
    });
    EXPECT_EQ(chosen, row.chosen);
  }
  // An entry chosen arms its cool-down: "ANI_UNI1" 1200 ticks.
  for (float& t : b->work.countdowns) t = 5.0f;
  // The cool-downs of 5 leave no entry with a weight, so entry 0 is chosen whatever the draw and
  // no seed is needed. lastEntry is already 0 from the last row, which shows that this fallback
  // may repeat itself.
  b->motions.clear();
  b->CMonsB001::PlanActions();
  EXPECT_EQ(b->lastEntry, 0);
  EXPECT_EQ(b->work.countdowns[0], 1200.0f);
  EXPECT_EQ(b->motions, std::vector<std::string>{"ANI_UNI1"});
  EXPECT_EQ(b->WorkVariable(34), 1);
}

TEST_F(MonsB001Test, OffItsAnchorTheBossWalksBackInsteadOfAttacking) {
  // The limit lies between 0.99 and 1.01 units. The boss stands on the +x side and yaw 0 faces -y,
  // so kPi / 2 faces -x, toward the anchor. The first row's saved yaw already points there and
  // walkFlag is 1; the second's points away, and the yaw ends at the same value with walkFlag 0.
  struct Row {
    float off;
    float pendingYaw;
    bool walks;
    float yaw;
    int32_t walkFlag;
  } rows[] = {{1.01f, kPi / 2.0f, true, kPi / 2.0f, 1},
              {1.01f, -kPi / 2.0f, true, kPi / 2.0f, 0},
              {0.99f, kPi / 2.0f, false, kPi / 2.0f, 0}};
  for (const Row& row : rows) {
    Boss* b = Fresh(1, At(kAnchor0, Vec4::Vec4XYZ(1.0f, 0.0f, 0.0f), row.off));
    Lead(*b, kInward, 12.0f);
    b->motion.savedYaw = row.pendingYaw;
    b->motions.clear();
    b->CMonsB001::PlanActions();
    EXPECT_NEAR(b->motion.yaw, row.yaw, 1e-5f) << row.off << " " << row.pendingYaw;
    EXPECT_EQ(b->thinkState.order.walkFlag, row.walkFlag);
    if (!row.walks) {
      EXPECT_GE(b->lastEntry, 0);
      continue;
    }
    // Nothing may be chosen, started or queued while the boss is off its place; a fresh boss's
    // lastEntry of -1 shows that no entry was taken.
    EXPECT_EQ(b->lastEntry, -1);
    EXPECT_TRUE(b->motions.empty());
    EXPECT_EQ(b->work.queueCount, 0u);
    const MovementOrder& o = b->thinkState.order;
    EXPECT_EQ(o.code, 7);
    EXPECT_EQ(o.timer, 99999u);
    EXPECT_EQ(o.destination.x, kAnchor0.x);
    EXPECT_EQ(o.destination.y, kAnchor0.y);
    // The boss walks to the anchor but looks along the inward line, so the facing and the
    // destination are two separate orders that last equally long.
    EXPECT_EQ(b->thinkState.facingMode, kFacingPoint);
    EXPECT_EQ(b->thinkState.facingTimer, 99999u);
    EXPECT_NEAR(b->facingDirection.x, kInward.x, 1e-5f);
    EXPECT_NEAR(b->facingDirection.y, kInward.y, 1e-5f);
  }
}

TEST_F(MonsB001Test, TheDiveQueuesTwelveEntriesToTheOtherAnchor) {
  Boss* b = OnAnchor();
  for (float& t : b->work.countdowns) t = 5.0f;
  // With every other cool-down running, the dive is the one entry left with a weight, so the
  // choice is certain without a seed.
  b->work.countdowns[7] = 0.0f;
  // A rest left over from an earlier action must be wiped by the dive's plan; starting from 40
  // makes the 0 checked below mean something.
  b->work.restAfterQueue = 40.0f;
  b->CMonsB001::PlanActions();
  EXPECT_EQ(b->lastEntry, 7);
  EXPECT_EQ(b->work.countdowns[7], 3600.0f);
  EXPECT_EQ(b->WorkVariable(34), 2);
  EXPECT_EQ(b->work.restAfterQueue, 0.0f);
  EXPECT_EQ(b->thinkState.order.destination.x, -341.15f);
  EXPECT_EQ(b->thinkState.order.destination.y, 612.53f);
  // Stops the test here if the count is wrong, since the checks below read the queue by index.
  ASSERT_EQ(b->work.queueCount, 12u);
  const int32_t opcodes[12] = {47, 47, 27, 54, 43, 8, 55, 53, 53, 71, 28, 72};
  const uint32_t followUps[12] = {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
  for (int32_t i = 0; i < 12; ++i) {
    EXPECT_EQ(b->work.queue[i].rule.opcode, opcodes[i]) << i;
    EXPECT_EQ(b->work.queue[i].followUp, followUps[i]) << i;
  }
  const MonsterActionEntry* q = b->work.queue;
  EXPECT_EQ(q[0].rule.parameter, 999);
  EXPECT_EQ(q[3].rule.parameter, 150);
  EXPECT_EQ(q[3].words[0], -34.0f);
  // This parameter is drawn at random, so the test accepts the whole range of ten values.
  EXPECT_GE(q[4].rule.parameter, 85);
  EXPECT_LE(q[4].rule.parameter, 94);
  EXPECT_EQ(q[6].rule.parameter, 60);
  // The second turn faces away from the midpoint; the first a quarter
  // turn before it.
  const float g = q[1].words[0] / 57.2958f;
  // The queue holds degrees and a yaw g faces (-sin g, -cos g). The expected direction is
  // therefore the opposite of kInward, (0.87725, 0.480034).
  EXPECT_NEAR(-std::sin(g), -kInward.x, 1e-4f);
  EXPECT_NEAR(-std::cos(g), -kInward.y, 1e-4f);
  EXPECT_NEAR(q[0].words[0] - q[1].words[0], 90.0f, 1e-2f);
  // The words of entry 6 are kInward times 35: 0.87725 * 35 = 30.7038 and 0.480034 * 35 = 16.8012,
  // both negative.
  EXPECT_NEAR(q[6].words[0], -30.7038f, 1e-3f);
  EXPECT_NEAR(q[6].words[1], -16.8012f, 1e-3f);
  // Entries 7 and 8 are points beyond the other anchor on the same line, 45 and then 30 units from
  // it. For the first, -341.15 - 0.87725 * 45 = -380.626 and 612.53 - 0.480034 * 45 = 590.928; the
  // second lies nearer, so the boss comes back toward the anchor.
  EXPECT_NEAR(q[7].words[0], -380.6263f, 1e-3f);
  EXPECT_NEAR(q[7].words[1], 590.9285f, 1e-3f);
  EXPECT_NEAR(q[8].words[0], -367.4675f, 1e-3f);
  EXPECT_NEAR(q[8].words[1], 598.1290f, 1e-3f);
}

TEST_F(MonsB001Test, ThinkSwitchesTheAnchorAndSetsTheDiveFlagsByProcessValue) {
  Boss* b = OnAnchor();
  // The rows run in order on one boss, and each starts from the flags the row before left. Think
  // raises the process value as it acts, 2 to 3 or 4 to 5, so the same step is not done twice; the
  // second row starts at 3 and changes nothing. "ANI_ATK8_3" exchanges the anchors, 0 to 1 and in
  // the last row back to 0, and a value of 2 under another motion has no effect.
  struct Row {
    int32_t playing;
    int32_t process;
    int32_t processAfter;
    int32_t dive;
    int32_t anchor;
  } rows[] = {{kAtk8, 2, 3, 1, 0}, {kAtk8, 3, 3, 1, 0}, {kAtk8_3, 4, 5, 0, 1},
              {kAtk8, 2, 3, 1, 1}, {kWait, 2, 2, 0, 1}, {kAtk8_3, 4, 5, 0, 0}};
  for (const Row& row : rows) {
    b->layers[0].curAnim = row.playing;
    b->layers[0].label = row.process;
    EXPECT_EQ(b->CMonsB001::Think(), 1);
    EXPECT_EQ(b->layers[0].label, row.processAfter);
    EXPECT_EQ(b->diveFlag, row.dive);
    EXPECT_EQ(b->anchorIndex, row.anchor);
  }
  // "ANI_ATK4" at process value 2 turns toward the midpoint for good.
  b->layers[0].curAnim = kAtk4B;
  // The rows above end on anchor 0 again, so the direction expected here is kInward and not the
  // other anchor's.
  b->layers[0].label = 2;
  b->CMonsB001::Think();
  EXPECT_EQ(b->layers[0].label, 3);
  EXPECT_EQ(b->thinkState.facingMode, kFacingPoint);
  EXPECT_EQ(b->thinkState.facingTimer, 99999u);
  EXPECT_NEAR(b->facingDirection.x, kInward.x, 1e-5f);
}

TEST_F(MonsB001Test, TheUni1HoldEndsAfter150TicksInASeizeOrItsEnd) {
  // The draw decides at 700 of 1000: 699 goes on to the seizing motion, 700 to the end of the
  // hold.
  struct Row {
    int32_t draw;
    const char* motion;
    bool seizes;
  } rows[] = {{699, "change ANI_ATK2", true}, {700, "change ANI_UNI1C", false}};
  for (const Row& row : rows) {
    Boss* b = OnAnchor();
    b->layers[0].curAnim = kUni1;
    // One think adds a whole tick at the usual rate, so 149 becomes exactly 150 and nothing may
    // happen yet. The half tick that follows makes 150.5, which is past the limit.
    b->uni1Time = 149.0f;
    b->CMonsB001::Think();
    EXPECT_TRUE(b->motions.empty()) << "150 itself is not past";
    EXPECT_EQ(b->uni1Time, 150.0f);
    FrameRate(60.0f);  // a step of 0.5 ticks
    SeedWhere([&row] { return crt::rand() % 1000 == row.draw; });
    b->CMonsB001::Think();
    // The usual rate is put back at once, so the next row again counts whole ticks.
    FrameRate(30.0f);
    EXPECT_EQ(b->uni1Time, 0.0f);
    ASSERT_FALSE(b->motions.empty());
    EXPECT_EQ(b->motions[0], row.motion);
    EXPECT_EQ(b->motions.back(), row.seizes ? "ANI_ATK2" : row.motion) << "the action starts it again";
    // The change of motion must mark both layers, and the flag over all layers, as busy with an
    // attack; otherwise the boss could be taken for idle in the middle of it.
    EXPECT_EQ(b->layers[0].attackFlag, 2);
    EXPECT_EQ(b->layers[1].attackFlag, 2);
    EXPECT_EQ(b->attackFlagAny, 2);
  }
}

TEST_F(MonsB001Test, OnlyTheDashRamAndDiveWalksKeepMoving) {
  Boss* b = OnAnchor();
  const std::pair<int32_t, int32_t> rows[] = {{kSwimDash, 1}, {kAtk1, 1}, {kUni3, 1}, {kUni4, 1},
                                              {kAtk2, 0},     {kUni1, 0}, {kWait, 0}};
  // Just the motion on layer 0 differs between the rows, so the answer has to come from it and not
  // from the boss's place or its orders.
  for (const auto& [playing, keeps] : rows) {
    b->layers[0].curAnim = playing;
    EXPECT_EQ(b->CanMoveInAction(), keeps) << playing;
  }
}

TEST_F(MonsB001Test, TheCurrentDragsMembersInAnArcRoundTheBoss) {
  // The boss at the circle's south point swims on toward -x.
  Boss* b = Fresh(0, At(kCentre, Vec4::Vec4XYZ(0.0f, -1.0f, 0.0f), 40.1563f));
  TickChar* m = AddMember(1, 1);
  // Each pair of rows closes in on one end of the arc. It reaches further behind the boss than
  // ahead of it: at 10 units from the centre from about -0.41 to 1.27 radians, at 20 units from
  // about -0.28 to 1.39. The ends thus shift with the radius, and both radii are needed to hold
  // them in place.
  struct Row {
    float angle;  // about the centre from the boss's side, toward +x (behind it)
    float r;
    bool dragged;
  } rows[] = {{0.0f, 10.0f, true},   {1.27f, 10.0f, true},  {1.28f, 10.0f, false},
              {-0.41f, 10.0f, true}, {-0.42f, 10.0f, false}, {1.39f, 20.0f, true},
              {1.41f, 20.0f, false}, {-0.28f, 20.0f, true},  {-0.3f, 20.0f, false}};
  for (const Row& row : rows) {
    const float a = row.angle;
    m->SetPos(kCentre.x + row.r * std::sin(a), kCentre.y - row.r * std::cos(a), kCentre.z);
    // Cleared before each update, so that the displacement read afterwards is what this one update
    // gave.
    m->motion.pendingDisplacement = Vec4{};
    game.time.GameTicks = 1.0f;
    b->Update(0, 0, 1);
    const Vec4 d = m->motion.pendingDisplacement;
    if (!row.dragged) {
      EXPECT_EQ(d.Length2(), 0.0f) << row.angle << " " << row.r;
      continue;
    }
    EXPECT_NEAR(d.Length2(), 0.15f, 1e-5f) << row.angle << " " << row.r;
    EXPECT_LT(d.x, 0.0f) << "along the swim";
    // The drag is handed over as a pending displacement and must leave the lock at 0.
    EXPECT_EQ(m->motion.displacementLock, 0u);
  }
}

TEST_F(MonsB001Test, BothFightsDriveTheBossCamera) {
  Boss* b = Fresh(0, At(kCentre, Vec4::Vec4XYZ(0.0f, -1.0f, 0.0f), 40.1563f));
  game.time.GameTicks = 1.0f;
  b->Update(0, 0, 1);
  const SpecialCameraBlock& c = CameraBlock();
  EXPECT_EQ(main.camera.specialMode, 2);
  EXPECT_EQ(c.p[0].f, 20.0f);
  EXPECT_EQ(c.p[1].f, 0.5236f);
  EXPECT_EQ(c.p[8].i, 3);
  // The camera block points into the boss itself, so the address differs for each boss that drives
  // the camera, and it is of use no longer than that boss exists.
  EXPECT_EQ(c.p31, &b->cameraTarget);
  const float look = leader->GetLookAtPoint()->z;
  // Turns the look height into a share of the range from -64.68, where t is 0, to -53.17, where it
  // is 1. Over that range the expected p[2] goes from -0.09599 to 0.17453 and p[3] from 0.9 to
  // 1.52.
  const float t = (look + 64.68f) / 11.51f;
  EXPECT_NEAR(c.p[2].f, 0.27052f * t - 0.09599f, 1e-5f);
  EXPECT_NEAR(c.p[3].f, 0.62f * t + 0.9f, 1e-5f);
  // The swim's destination: 60 degrees on round the circle, at the look height.
  const Vec4& dest = b->thinkState.order.destination;
  EXPECT_NEAR(std::sqrt(dest.DistSq2(kCentre)), 40.1563f, 1e-3f);
  EXPECT_NEAR(dest.x, kCentre.x - 40.1563f * std::sin(1.0472f), 1e-3f);
  EXPECT_EQ(dest.z, look);

  // The second fight's elevation follows the leader's distance instead of its height, in a
  // straight line from 5 to 30 units: 17.5 is halfway, so half of the 0.15708 between the two ends
  // is added.
  struct Row {
    float d;
    float elevation;
  } rows[] = {{5.0f, 0.02269f}, {17.5f, 0.02269f + 0.07854f}, {30.0f, 0.17977f}};
  for (const Row& row : rows) {
    Boss* s = OnAnchor();
    Lead(*s, kInward, row.d);
    s->Update(0, 0, 1);
    EXPECT_EQ(CameraBlock().p[0].f, 18.0f);
    EXPECT_EQ(CameraBlock().p[1].f, 0.69813f);
    EXPECT_NEAR(CameraBlock().p[2].f, row.elevation, 1e-5f) << row.d;
    EXPECT_EQ(CameraBlock().p31, &s->cameraTarget);
  }
  // While an event holds the field the camera is let go.
  game.EventStateBits |= 0x1;
  // b is still the first fight's boss, updated after the second fight's bosses had the camera; the
  // event must release it all the same.
  b->Update(0, 0, 1);
  EXPECT_EQ(main.camera.specialMode, 0);
  game.EventStateBits &= ~0x1u;
}

TEST_F(MonsB001Test, TheSecondFightClearsTheGroundLatchUnlessTheLeaderIsMarked) {
  // State bit 0x4000000 on the leader keeps the latch, while 0x80000 does not. The last row shows
  // that the first fight leaves the latch alone.
  struct Row {
    bool second;
    uint32_t state;
    uint8_t latch;
  } rows[] = {{true, 0u, 0}, {true, 0x80000u, 0}, {true, 0x4000000u, 1}, {false, 0u, 1}};
  for (const Row& row : rows) {
    Boss* b = row.second ? OnAnchor() : Fresh(0, At(kCentre, Vec4::Vec4XYZ(0.0f, -1.0f, 0.0f), 40.1563f));
    leader->motion.stateBits = row.state;
    main.camera.groundLatch = 1;
    b->Update(0, 0, 1);
    EXPECT_EQ(main.camera.groundLatch, row.latch) << row.second << " " << row.state;
  }
  leader->motion.stateBits = 0;
}

// Adds an eye node to a second-fight boss, because seizing and holding measure from that node's
// world position. The leader starts 12 units from the anchor, out of the eye's reach, until a test
// moves it.
class SeizeTest : public MonsB001Test {
protected:
  // The base set-up goes first, since OnAnchor needs the game and the leader it makes. The node is
  // placed by hand in world space, so no animation has to run.
  void SetUp() override {
    MonsB001Test::SetUp();
    b = OnAnchor();
    eyeRoot = model_tree::Root();
    b->eyeNode = model_tree::Child(eyeRoot, "Bone_eye");
    b->eyeNode->m_world.SetTranslation(eye);
  }
  // The boss's pointer is cleared before the tree is freed, and the base class takes the rest down
  // last; in another order the boss would keep a pointer to a freed node.
  void TearDown() override {
    b->eyeNode = nullptr;
    model_tree::Free(eyeRoot);
    MonsB001Test::TearDown();
  }
  // Seizing is asked for by process value 100 in "ANI_ATK2"; Think acts on it and moves the value
  // to 101. Setting it to 100 again lets a test seize several times.
  void Seize() {
    b->layers[0].curAnim = kAtk2;
    b->layers[0].label = 100;
    b->CMonsB001::Think();
  }
  Boss* b = nullptr;
  ModelNode* eyeRoot = nullptr;
  const Vec4 eye{-331.0f, 617.0f, -36.0f, 1.0f};
};

TEST_F(SeizeTest, MembersNearTheEyeAreSeizedUnlessInvincibleOrMarked) {
  // The reach is measured in XY alone and 4 units is already outside: 3.99 is seized even 9 units
  // above the eye. A member with 0.5 HP counts as fallen.
  struct Row {
    const char* what;
    float dx;
    float dz;
    float invincible;
    uint32_t state;
    float hp;
    bool seized;
  } rows[] = {{"near", 1.0f, 0.0f, 0.0f, 0, 50.0f, true},
              {"just within 4 units, far above", 3.99f, 9.0f, 0.0f, 0, 50.0f, true},
              {"4 units", 4.0f, 0.0f, 0.0f, 0, 50.0f, false},
              {"invincible", 1.0f, 0.0f, 5.0f, 0, 50.0f, false},
              {"state bit 0x8", 1.0f, 0.0f, 0.0f, 0x8, 50.0f, false},
              {"fallen", 1.0f, 0.0f, 0.0f, 0, 0.5f, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    leader->SetPos(eye.x + row.dx, eye.y, eye.z + row.dz);
    leader->layers[0].mutekiTime = row.invincible;
    leader->motion.stateBits = row.state;
    leader->status.hp = row.hp;
    b->heldChars[0] = nullptr;
    b->holding = 0;
    Seize();
    // The process value moves on whether or not anyone was caught, so an attempt that misses is
    // not tried again in the next think.
    EXPECT_EQ(b->layers[0].label, 101);
    EXPECT_EQ(b->heldChars[0], row.seized ? leader : nullptr);
    EXPECT_EQ(b->holding, row.seized ? 1 : 0);
  }
}

// A party member that keeps the HP changes it is given.
struct Hurt : TickChar {
  // Adds the change up without touching status.hp, so the blow can be read by itself and the HP
  // checks are not disturbed by it.
  void AddHP(float delta, int32_t, CCharMgr*) override { taken += delta; }
  float taken = 0.0f;
};

TEST_F(SeizeTest, AHeldMemberStaysAtOneHpAndIsThrownOutWithATenthOfItsMaximum) {
  auto* m = new Hurt;
  m->kind = 1;
  m->status.hp = m->status.maxHp = 100.0f;
  game.partyChars.entries[1].character = m;
  main.ActiveParty[1] = 1;
  m->SetPos(eye.x, eye.y + 1.0f, eye.z);
  Seize();
  ASSERT_EQ(b->heldChars[1], m);
  // Put below 1 by hand, so the check shows that the update lifts a held member back to 1 HP and
  // does not merely leave it alone.
  m->status.hp = 0.25f;
  b->Update(0, 0, 1);
  EXPECT_EQ(m->status.hp, 1.0f);
  EXPECT_EQ(m->controlLockTime, 999999.0f);
  EXPECT_EQ(m->motion.easedValue, 1.0f);
  EXPECT_EQ(m->GetPos()->z, eye.z + 0.5f) << "slot 1 is held above the eye";
  EXPECT_EQ(b->holding, 1);

  // Gives the throw a known direction. At yaw 0 the boss faces -y, so the member must land 2 units
  // from the eye on that side, at eye.y - 2, with its own yaw at pi, looking back at the boss.
  b->motion.savedYawSet = 1;
  b->motion.savedYaw = 0.0f;  // faces -y
  b->layers[0].curAnim = kUni2;
  b->layers[0].label = 100;
  b->CMonsB001::Think();
  EXPECT_EQ(b->layers[0].label, 101);
  // A tenth of the maximum of 100, counted from maxHp and not from the single HP the member has
  // left.
  EXPECT_EQ(m->taken, -10.0f);
  EXPECT_EQ(m->controlLockTime, 0.0f);
  EXPECT_EQ(m->motion.activityLevel, 0.0f);
  EXPECT_NEAR(m->motion.yaw, kPi, 1e-5f);
  EXPECT_NEAR(m->GetPos()->y, eye.y - 2.0f, 1e-4f);
  EXPECT_EQ(b->heldChars[1], nullptr);
  EXPECT_EQ(b->holding, 0);
  // The death motion frees held members but keeps them listed.
  Seize();
  ASSERT_EQ(b->heldChars[1], m);
  // Death sets the member free to act but does not clear its slot, so code that reads heldChars
  // after the death still finds it there.
  b->status.hp = 0.0f;
  b->layers[0].curAnim = kDead;
  b->CMonsB001::ProcessDeath(0);
  EXPECT_EQ(m->controlLockTime, 0.0f);
  EXPECT_EQ(b->heldChars[1], m);
  // The boss is made alive again and the slot emptied by hand, since death left it filled; the
  // next Seize then has to fill it afresh.
  b->status.hp = 100.0f;
  b->heldChars[1] = nullptr;
  // A forgotten character is let go.
  Seize();
  ASSERT_EQ(b->heldChars[1], m);
  b->ForgetObject(m);
  EXPECT_EQ(b->heldChars[1], nullptr);
}

TEST_F(MonsB001Test, TheDepthStaysInTheSwimBand) {
  // In the free rows the speed is changed first and then moves the boss in the same call: from
  // rest it becomes 0.0075 and z rises by 0.0075. With the look height 2.5 units off, the speed
  // loses a tenth instead, 0.2 to 0.18. During the ram the push is 0.003, and during "ANI_ATK2"
  // neither value moves. At a limit z stops on it and the speed drops to about half, keeping its
  // sign.
  struct Row {
    float z;
    float speed;
    float lookZ;
    int32_t playing;
    int32_t busy;
    float zAfter;
    float speedAfter;
  } rows[] = {
      {-65.3f, -0.5f, -100.0f, kWait, 0, -65.39f, -0.2475f},
      {-53.5f, 0.5f, 0.0f, kWait, 0, -53.17f, 0.2475f},
      {-60.0f, 0.0f, 10.0f, kWait, 0, -59.9925f, 0.0075f},
      {-60.0f, 0.0f, 10.0f, kAtk1, 2, -59.997f, 0.003f},
      {-60.0f, 0.2f, -57.5f, kWait, 0, -59.82f, 0.18f},
      {-60.0f, 0.2f, 10.0f, kAtk2, 2, -60.0f, 0.2f},
  };
  for (const Row& row : rows) {
    Boss* b = Fresh(0, At(kCentre, Vec4::Vec4XYZ(0.0f, -1.0f, 0.0f), 40.0f));
    b->motion.position.z = row.z;
    b->swimRiseSpeed = row.speed;
    b->layers[0].curAnim = row.playing;
    b->layers[0].attackFlag = row.busy;
    b->FollowDepth(row.playing, row.lookZ);
    EXPECT_NEAR(b->motion.position.z, row.zAfter, 1e-4f) << row.z << " " << row.lookZ;
    EXPECT_NEAR(b->swimRiseSpeed, row.speedAfter, 1e-5f) << row.z << " " << row.lookZ;
    // The same limits hold for every row, however far outside the band the look height lies.
    EXPECT_GE(b->motion.position.z, -65.39f);
    EXPECT_LE(b->motion.position.z, -53.17f);
  }
}

TEST_F(MonsB001Test, TheDashStartsAtSixteenTimesTheSpeedAndSlowsAcrossItsMarks) {
  // Between frames 10 and 40 the factor falls in a straight line from 16 to 1: at 25, halfway, it
  // is 16 - 15 / 2 = 8.5. Before the first mark and past the second it is back at 16.
  struct Row {
    float frame;
    float speed;
  } rows[] = {{10.0f, 16.0f}, {25.0f, 8.5f}, {40.0f, 1.0f}, {9.0f, 16.0f}, {41.0f, 16.0f}};
  for (const Row& row : rows) {
    Boss* b = Fresh(0, At(kCentre, Vec4::Vec4XYZ(0.0f, -1.0f, 0.0f), 40.0f));
    // A base speed of 1 makes maxSpeed read directly as the factor.
    b->motion.maxSpeed = b->motion.baseMaxSpeed = 1.0f;
    b->motion.position.z = -60.0f;
    b->layers[0].motionIndex = 0;  // marks 40 and 10, exchanged
    b->layers[0].motionFrame = row.frame;
    b->FollowDepth(kSwimDash, -57.5f);
    EXPECT_FLOAT_EQ(b->motion.maxSpeed, row.speed) << row.frame;
  }
}

TEST_F(MonsB001Test, AtMostOneMinionReturnsPerScanWithAQuarterChance) {
  // A scan takes place at clock 64 and not at 65, where even a draw of 0 brings nobody back. The
  // chance is a draw below 250 of 1000, so 249 succeeds and 250 does not.
  struct Row {
    float clock;
    int32_t draw;
    int32_t back;
  } rows[] = {{64.0f, 249, 1}, {64.0f, 250, 0}, {65.0f, 0, 0}};
  std::vector<CMonster*> minions;
  // All three stay fallen candidates in each row, so a count of 1 shows that a successful scan
  // stops at the first.
  for (int32_t i = 0; i < 3; ++i) minions.push_back(Spawn(0x1a));
  for (const Row& row : rows) {
    Boss* b = Fresh(0, At(kCentre, Vec4::Vec4XYZ(0.0f, -1.0f, 0.0f), 40.1563f));
    for (size_t i = 0; i < minions.size(); ++i) {
      CMonster* m = minions[i];
      // They lie 5 to 7 units from the centre, inside the ring of 15 to 23 where a revived one
      // must stand, so the radius check also proves that it was moved.
      const Vec4 at = At(kCentre, Vec4::Vec4XYZ(1.0f, 0.0f, 0.0f), 5.0f + static_cast<float>(i));
      m->SetPosV(&at);
      m->status.hp = 0.0f;
      // No HP and no fade left: the minion is dead and has vanished completely before it is asked
      // to return.
      m->motion.deathFade = 0.0f;
    }
    game.time.GameTicks = row.clock;
    SeedWhere([&row] { return crt::rand() % 1000 == row.draw; });
    b->Update(0, 0, 1);
    int32_t back = 0;
    for (CMonster* m : minions) {
      if (m->status.hp < 1.0f) continue;
      ++back;
      EXPECT_GE(m->motion.position.z, -61.0f);
      EXPECT_LE(m->motion.position.z, -54.0f);
      const float r = std::sqrt(m->motion.position.DistSq2(kCentre));
      EXPECT_GE(r, 15.0f - 1e-3f);
      EXPECT_LE(r, 23.0f + 1e-3f);
      // A minion that returns is sent toward the boss at once.
      EXPECT_EQ(m->thinkState.order.destination.x, b->motion.position.x);
    }
    EXPECT_EQ(back, row.back) << row.clock << " " << row.draw;
  }
}

// A part with one contact entry, so that switching it shows.
struct PartRig {
  CSubAtari part;
  CharAtari entry{};
  CharAtari* list[1] = {&entry};
  PartRig() {
    part.atariList = list;
    part.atariCount = 1;
  }
  // The list is an array inside the rig, so it is taken away from the part here, before the part's
  // own destructor runs and could deal with it as its own.
  ~PartRig() {
    part.atariList = nullptr;
    part.atariCount = 0;
  }
  bool On() const { return (entry.flags & 0x1) != 0; }
};

// Tests of the parts and of the clips played on model nodes. The fixture owns the node tree and
// the controller blocks the nodes point into, and one of its members, nodes, lists those to be
// unhooked at the end.
class HitBoxTest : public MonsB001Test {
protected:
  // Goes from the borrowers to the owner: the global map entry is cleared, then the nodes let go
  // of the controller blocks, which are vectors of this fixture and not the tree's to free, and
  // then the tree is freed.
  void TearDown() override {
    main.mapRecord.models[0] = nullptr;
    for (ModelNode* n : nodes) n->m_plugdata[6] = nullptr;
    if (map != nullptr) model_tree::Free(map);
    MonsB001Test::TearDown();
  }
  // A map model with the two anchors' nodes, each able to play clips.
  void GiveMap() {
    map = model_tree::Root("map");
    MotionControllerSpec spec;
    spec.clips = {{"open", 0, 10, 0}, {"close", 10, 20, 0}};
    block = WriteMotionController(spec);
    // A copy, so that each node plays on a controller of its own; with one shared block, a clip
    // started at one anchor would also show at the other. The nodes keep raw pointers into these
    // vectors, so the vectors must not be resized afterwards.
    blockB = block;
    for (const char* name : {"bossatari1_null", "bossatari2_null"}) {
      ModelNode* n = model_tree::Child(map, name);
      n->m_plugtag[6] = kMotionControllerTag;
      n->m_plugdata[6] = nodes.empty() ? block.data() : blockB.data();
      nodes.push_back(n);
    }
    main.mapRecord.models[0] = map;
  }
  // The name of the first queued clip, or an empty string when the queue is empty, which
  // QueuedClipAt reports with a negative index.
  static std::string Playing(const ModelNode* n) {
    const uint8_t* c = NodeMotionController(n, 0);
    const int clip = QueuedClipAt(c, 0);
    return clip < 0 ? "" : MotionClipName(c, clip);
  }
  ModelNode* map = nullptr;
  std::vector<ModelNode*> nodes;
  std::vector<uint8_t> block, blockB;
};

TEST_F(HitBoxTest, TheSecondFightRewritesTheMarkedVolumesAndSwitchesOnlyFoundParts) {
  GiveMap();
  PartRig parts[5];
  CCharMgr* list[5];
  for (int32_t i = 0; i < 5; ++i) list[i] = &parts[i].part;
  const auto volumes = [](TestKind& kind) {
    // One volume with no mark and one for each mark, in part order, so part i belongs to volume i.
    // Parameter 7 and the flags start at values that set-up has to replace or keep.
    for (int32_t mark : {0, 47, 48, 49, 50}) {
      SASet& v = kind.SubHit(1);
      v.params[0] = mark;
      v.params[7] = 7;
      v.flags = 0x8;
    }
  };
  // Spawned directly and not through Fresh, because the parts and the boss's defence must be in
  // place before AISetup reads them.
  Boss* b = SpawnRecorded<CMonsB001>(0x82, kAnchor0);
  TestKind& kind = GiveMotions(*b, {"ANI_WAIT"});
  volumes(kind);
  b->motion.parts = list;
  b->motion.partCount = 5;
  b->status.defence = 10.0f;
  b->SetWorkVariable(33, 1);
  // Every contact starts on, so a part found off after set-up was switched off by it.
  for (PartRig& p : parts) p.entry.flags = 0x1;
  b->AISetup();
  // Marks 47 and 48 become 30 percent plus 999999 and keep their flags, 49 becomes 500 percent and
  // 50 becomes 50 percent, both with nothing added and the flags cleared. The unmarked volume
  // stays as it was.
  struct Want {
    int32_t percent, addend;
    uint32_t flags;
  } want[5] = {{0, 7, 0x8}, {30, 999999, 0x8}, {30, 999999, 0x8}, {500, 0, 0}, {50, 0, 0}};
  for (int32_t i = 0; i < 5; ++i) {
    const SASet& v = kind.set->subHits[i];
    EXPECT_EQ(v.params[0], want[i].percent) << i;
    EXPECT_EQ(v.params[7], want[i].addend) << i;
    EXPECT_EQ(v.flags, want[i].flags) << i;
  }
  EXPECT_EQ(b->guardPart, 1);
  EXPECT_EQ(b->feelerPart, 3);
  EXPECT_EQ(b->weakPart, 4);
  // A part's defence is the boss's 10 times the percentage, plus the addend: 3 + 999999 for the
  // guard, 50 for the feeler and 5 for the weak part.
  EXPECT_FLOAT_EQ(parts[1].part.status.defence, 10.0f * 0.3f + 999999.0f);
  EXPECT_FLOAT_EQ(parts[3].part.status.defence, 50.0f);
  EXPECT_FLOAT_EQ(parts[4].part.status.defence, 5.0f);
  EXPECT_EQ(b->hitBoxesOpen, 0);
  EXPECT_FALSE(parts[4].On()) << "the weak part starts covered";
  EXPECT_TRUE(parts[1].On());
  EXPECT_TRUE(parts[3].On());
  EXPECT_EQ(Playing(nodes[0]), "close");

  struct Row {
    int32_t anchor;
    int32_t open;
    const char* clip;
  } rows[] = {{0, 1, "open"}, {1, 1, "open"}, {1, 0, "close"}};
  for (const Row& row : rows) {
    // Playing an empty name clears the queue, so a clip found afterwards was started by this row.
    for (ModelNode* n : nodes) PlayModelMotion(n, "", 0, 0);
    b->anchorIndex = row.anchor;
    b->SetHitBoxesOpen(row.open);
    EXPECT_EQ(b->hitBoxesOpen, row.open);
    // The weak part and the other two work against each other: open turns the weak part on and the
    // guard and feeler off, closed does the reverse. The clip plays at the current anchor's node
    // and the other node stays still.
    EXPECT_EQ(parts[4].On(), row.open == 1);
    EXPECT_EQ(parts[3].On(), row.open == 0);
    EXPECT_EQ(parts[1].On(), row.open == 0);
    EXPECT_TRUE(parts[0].On()) << "part 0 is not marked";
    EXPECT_EQ(Playing(nodes[row.anchor]), row.clip);
    EXPECT_EQ(Playing(nodes[1 - row.anchor]), "");
  }
  // The list and the parts are locals of this test while the boss outlives it, so the boss must
  // give the pointers up first.
  b->motion.parts = nullptr;
  b->motion.partCount = 0;
}

TEST_F(HitBoxTest, TheFirstFightOnlyFindsTheFeelerAndTheWeakPartAndKeepsContactsOff) {
  PartRig parts[4];
  CCharMgr* list[4];
  for (int32_t i = 0; i < 4; ++i) list[i] = &parts[i].part;
  Boss* b = SpawnRecorded<CMonsB001>(0x82, kAnchor0);
  TestKind& kind = GiveMotions(*b, {"ANI_WAIT"});
  // The marks come in reverse order, so the indexes found have to follow the marks and not a fixed
  // order of parts.
  for (int32_t mark : {50, 49, 48, 47}) kind.SubHit(1).params[0] = mark;
  b->motion.parts = list;
  b->motion.partCount = 4;
  b->AISetup();
  EXPECT_EQ(b->WorkVariable(34), 0);
  EXPECT_EQ(b->weakPart, 0);
  EXPECT_EQ(b->feelerPart, 1);
  // The weak part's index is 0 here, the same value an index has when nothing was found, so it is
  // the found flags that tell the two cases apart. The guard is not looked for in this fight,
  // though marks 47 and 48 are present.
  EXPECT_TRUE(b->weakFound);
  EXPECT_TRUE(b->feelerFound);
  EXPECT_FALSE(b->guardFound);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(kind.set->subHits[i].params[0], 50 - i) << "left as marked";
    for (float param : parts[i].entry.params) EXPECT_EQ(param, -100000.0f);
  }
  b->motion.parts = nullptr;
  b->motion.partCount = 0;
}

TEST_F(HitBoxTest, AHitPartMakesItsNodeFlinchOnce) {
  // Kept in the fixture's map member so that TearDown frees it, but not entered in the map record.
  map = model_tree::Root("boss");
  MotionControllerSpec spec;
  spec.clips = {{"damage01", 0, 10, 0}, {"damage02", 10, 20, 0}};
  block = WriteMotionController(spec);
  ModelNode* node = model_tree::Child(map, "Bone_feeler05");
  node->m_plugtag[6] = kMotionControllerTag;
  node->m_plugdata[6] = block.data();
  nodes.push_back(node);
  PartRig parts[2];
  CCharMgr* list[2] = {&parts[0].part, &parts[1].part};
  Boss* b = Fresh(1, kAnchor0);
  b->motion.parts = list;
  b->motion.partCount = 2;
  // Act flag 0x2 is the hit that counts; 0x1 is not. The first draw's lowest bit chooses the clip,
  // odd for the first name and even for the second. A hit on another part does nothing, and an
  // asked part of 2, one past the last, must be turned down.
  struct Row {
    int32_t asked;  // the part the node belongs to
    int32_t hit;    // the part whose act flags are set
    uint32_t flags;
    bool odd;
    const char* clip;
  } rows[] = {{1, 1, 0x2, true, "damage01"}, {1, 1, 0x2, false, "damage02"}, {1, 1, 0x1, true, ""},
              {1, 0, 0x2, true, ""},         {2, 1, 0x2, true, ""}};
  for (const Row& row : rows) {
    PlayModelMotion(node, "", 0, 0);
    for (int32_t i = 0; i < 2; ++i) parts[i].part.layers[0].actFlags = i == row.hit ? row.flags : 0;
    SeedWhere([&row] { return (crt::rand() & 1) == (row.odd ? 1 : 0); });
    b->PlayPartHitMotion(node, row.asked, "damage01", "damage02");
    EXPECT_EQ(Playing(node), row.clip) << row.asked << " " << row.hit << " " << row.flags;
    // The flag is cleared as the hit is answered, so one hit gives one flinch and not a new one in
    // every update.
    if (row.asked == row.hit) { EXPECT_EQ(parts[row.hit].part.layers[0].actFlags & 0x2, 0u) << "the hit is taken"; }
  }
  // A model may lack the node, so null has to be accepted; here it is enough that the call
  // returns.
  b->PlayPartHitMotion(nullptr, 1, "damage01", "damage02");
  b->motion.parts = nullptr;
  b->motion.partCount = 0;
}

TEST_F(HitBoxTest, AKindWithoutMarkedVolumesSwitchesNoPart) {
  GiveMap();
  PartRig parts[2];
  CCharMgr* list[2] = {&parts[0].part, &parts[1].part};
  Boss* b = SpawnRecorded<CMonsB001>(0x82, kAnchor0);
  GiveMotions(*b, {"ANI_WAIT"});
  b->motion.parts = list;
  b->motion.partCount = 2;
  b->SetWorkVariable(33, 1);
  for (PartRig& p : parts) p.entry.flags = 0x1;
  // As an earlier set-up with marked volumes would have left them.
  b->guardPart = b->feelerPart = b->weakPart = 1;
  b->guardFound = b->feelerFound = b->weakFound = true;
  b->AISetup();
  // Set-up must reset the found flags along with the indexes. An index of 0 alone would name part
  // 0, and the loop below would see that part being switched.
  EXPECT_EQ(b->guardPart, 0);
  EXPECT_EQ(b->feelerPart, 0);
  for (int32_t open : {1, 0, 1}) {
    b->SetHitBoxesOpen(open);
    EXPECT_TRUE(parts[0].On()) << open;
    EXPECT_TRUE(parts[1].On()) << open;
  }
  // Without a map only the word is kept.
  main.mapRecord.models[0] = nullptr;
  // The map record is empty now, so there is no node to play a clip on, yet the open word must
  // still follow the request.
  b->SetHitBoxesOpen(0);
  EXPECT_EQ(b->hitBoxesOpen, 0);
  b->motion.parts = nullptr;
  b->motion.partCount = 0;
}

TEST_F(HitBoxTest, AStunDrawsTheBossOntoItsAnchorAndOpensTheWeakPart) {
  GiveMap();
  Boss* b = Fresh(1, At(kAnchor0, Vec4::Vec4XYZ(1.0f, 0.0f, 0.0f), 10.0f));
  b->motion.stunTimers[0] = 50.0f;
  b->motion.savedYawSet = 1;
  b->motion.savedYaw = 0.0f;
  b->layers[0].curAnim = kWait;
  b->Update(0, 0, 1);
  EXPECT_EQ(b->hitBoxesOpen, 1);
  EXPECT_EQ(Playing(nodes[0]), "open");
  // One update has to bring the boss nearer to its anchor from 10 units away; it need not arrive
  // in that time.
  EXPECT_LT(b->motion.position.x, kAnchor0.x + 10.0f);
  // When the stun ends, the next update covers the weak part again without being told to.
  b->motion.stunTimers[0] = 0.0f;
  b->Update(0, 0, 1);
  EXPECT_EQ(b->hitBoxesOpen, 0);
  EXPECT_EQ(Playing(nodes[0]), "close");
}

TEST_F(MonsB001Test, TheSwoonsStartPushesNearMembersAway) {
  Boss* b = Fresh(1, kAnchor0);
  TickChar* m = AddMember(1, 1);
  // The push fades to nothing at 12 units and agrees with (144 - d * d) / 2000: at 4 units 128 /
  // 2000 = 0.064, at 11.9 units 2.39 / 2000 = 0.0012. The 3 units of height between member and
  // boss do not count.
  struct Row {
    float d;
    float push;
  } rows[] = {{4.0f, 0.064f}, {11.9f, 0.00119f}, {12.0f, 0.0f}};
  for (const Row& row : rows) {
    // Place, stun and motion are laid out again for each row, since an update may move the boss,
    // run the timer down or change the motion.
    b->motion.position = kAnchor0;
    b->motion.stunTimers[0] = 50.0f;
    b->hitBoxesOpen = 1;
    b->layers[0].curAnim = kSwoonS;
    m->SetPos(kAnchor0.x, kAnchor0.y + row.d, kAnchor0.z + 3.0f);
    m->motion.pendingDisplacement = Vec4{};
    b->Update(0, 0, 1);
    const Vec4 d = m->motion.pendingDisplacement;
    EXPECT_NEAR(d.y, row.push, 1e-5f) << row.d;
    EXPECT_EQ(d.x, 0.0f);
    EXPECT_EQ(d.z, 0.0f);
  }
}

// The stun turns the boss a tenth of the way toward its anchor's inward
// line (at 1.0701 on anchor 0) from whatever yaw it has, and the update
// leaves the yaw within a half turn: a yaw whole turns away turns the
// same, a huge one by its remainder, and an infinite or undefined one (as
// a damaged map may place) ends the update facing 0.
TEST_F(MonsB001Test, TheStunsTurnTakesAnyYaw) {
  const float inf = std::numeric_limits<float>::infinity();
  // From 1.0 the turn adds a tenth of 0.0701 and gives 1.00701. The second yaw is 1 plus three
  // whole turns, 18.849556, and ends at the same place but for rounding.
  struct Row {
    float yaw, after;
  } rows[] = {
      {1.0f, 1.0070102f}, {19.849556f, 1.0070090f}, {1e30f, 0.3144622f}, {inf, 0.0f}, {-inf, 0.0f},
      {std::nanf(""), 0.0f},
  };
  // One boss serves all the rows, so an infinite yaw must also leave nothing behind that would
  // spoil the update after it.
  Boss* b = Fresh(1, kAnchor0);
  for (const Row& row : rows) {
    b->motion.stunTimers[0] = 50.0f;
    b->motion.savedYawSet = 1;
    // The yaw goes in as the saved one and is read back from motion.yaw, so the check covers the
    // update taking it over as well as the turn.
    b->motion.savedYaw = row.yaw;
    b->layers[0].curAnim = kWait;
    b->Update(0, 0, 1);
    EXPECT_NEAR(b->motion.yaw, row.after, 1e-6f) << row.yaw;
  }
  b->motion.stunTimers[0] = 0.0f;
}

}  // namespace
