// The arena walker: its single attacks by the target's place and the draw,
// the pause, the charge and the combinations, the charge's speed and crash,
// the swoon's drain, the heart's defence, the arm-tip sparks and the rule
// at the arena's centre.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actor/prompts.h"
#include "core/math/math_constants.h"
#include "enemy/boss1/mons_b000.h"
#include "field/field_objects.h"
#include "game/scene/game.h"
#include "game/scene/tick_services.h"
#include "tests/support/collision_map.h"
#include "tests/support/defined_effects.h"
#include "tests/support/model_tree_builder.h"
#include "tests/support/monster_fixture.h"
#include "tests/support/seeded_draws.h"

namespace {

using Boss = Recorded<CMonsB000>;

// The swoon test expects the drift's destination to equal this x and y exactly, and the arena rule
// and the camera measure their distances from the same point.
const Vec4 kCentre{162.42f, 400.405f, -28.14f, 1.0f};

// Motion indices of the test kind.
enum : int32_t {
  // The order must match the name list that Fresh gives to GiveMotions, because the tests write
  // these numbers into the layer as the playing motion. Attacks that are only started, such as
  // "ANI_ATK3", need no entry: the tests check them by recorded name.
  kWait,
  kAtk1,
  kAtk1B,
  kAtk1Crush,
  kAtk1BCrush,
  kAtk4,
  kSwoonS,
  kSwoon,
  kSwoonE,
};

class MonsB000Test : public MonsterFixture {
protected:
  // The charge's slow motion is the process's: none is left to later tests.
  void TearDown() override {
    for (SlowMotionSlot& slot : SlowMotionSlots) slot = {};
    MonsterFixture::TearDown();
  }
  // The boss at the arena's centre (or off it by `off`), set up, moving at
  // speed 0.5, with its motions and HP 100; the draws seeded.
  Boss* Fresh(Vec4 off = {}) {
    // Only the x and y of `off` count; the boss keeps the centre's height.
    const Vec4 at = Vec4::Vec4XYZW(kCentre.x + off.x, kCentre.y + off.y, kCentre.z, 1.0f);
    Boss* b = SpawnRecorded<CMonsB000>(0x81, at);
    GiveMotions(*b, {"ANI_WAIT", "ANI_ATK1", "ANI_ATK1B", "ANI_ATK1_CRUSH", "ANI_ATK1B_CRUSH", "ANI_ATK4",
                     "ANI_SWOON_S", "ANI_SWOON", "ANI_SWOON_E"});
    b->cachedAnims[kAnimSwoonS] = kSwoonS;
    b->cachedAnims[kAnimSwoon] = kSwoon;
    b->cachedAnims[kAnimSwoonE] = kSwoonE;
    // Set before AISetup, which takes this speed into savedMoveSpeed. The speeds expected later
    // are multiples of that 0.5.
    b->motion.maxSpeed = b->motion.baseMaxSpeed = 0.5f;
    b->AISetup();
    b->work.activated = 1;
    return b;
  }
  // The leader `dist` away from the boss, and the boss's pending yaw `rel`
  // off the yaw that faces it.
  void Place(Boss& b, float rel, float dist, Vec4 dir = Vec4::Vec4XYZ(0.0f, -1.0f, 0.0f)) {
    // `dir` must have length 1, or the leader's real place and the squared distance stored below
    // disagree.
    const Vec4& s = b.motion.position;
    leader->SetPos(s.x + dir.x * dist, s.y + dir.y * dist, s.z);
    // With `rel` at 0 the target is straight ahead, at kPi / 2 to the side and at kPi behind.
    b.motion.savedYaw = CalcAngle2D(dir.x, dir.y) + kPi + rel;
    // Written by hand because Plan calls PlanActions directly, without a full update before it.
    b.ruleTargetDistSqXY = dist * dist;
  }
  // One plan whose draw is r.
  static void Plan(Boss& b, int32_t r) {
    // The predicate draws once for a candidate seed, and the seed is kept when that draw modulo
    // 10000 is r, so the plan's first draw is known in advance.
    SeedWhere([r] { return crt::rand() % 10000 == r; });
    // The qualified call skips virtual dispatch, so CMonsB000's own body runs whatever the
    // recording wrapper overrides.
    b.CMonsB000::PlanActions();
  }
  // The motion the plan started, "" for none.
  static std::string Started(const Boss& b) { return b.motions.empty() ? "" : b.motions.back(); }
  static int32_t Var(Boss& b, int32_t n) { return b.WorkVariable(n); }
  // Ground and wall contact are written on every call, so neither carries over from an earlier
  // tick: without arguments the boss stands on the ground and touches no wall.
  void Tick(Boss& b, int32_t playing, uint8_t grounded = 1, uint8_t wall = 0) {
    b.layers[0].curAnim = playing;
    b.motion.grounded = grounded;
    b.motion.wallCounter = wall;
    b.Update(0, 0, 1);
  }
};

TEST_F(MonsB000Test, SetUpMakesItTheCurrentBossWithItsGauge) {
  Boss* b = Fresh();
  EXPECT_EQ(game.currentBoss, b);
  EXPECT_EQ(game.bossBarCount, 1);
  EXPECT_EQ(b->work.queueRestTimer, 90.0f);
  EXPECT_EQ(b->thinkState.order.defaultCode, 3);
  EXPECT_EQ(b->motion.noReaction, 1);
  EXPECT_EQ(b->savedMoveSpeed, 0.5f);
  EXPECT_EQ(b->chargeMotion, kAtk1);
  EXPECT_EQ(b->chargeMotionB, kAtk1B);
  EXPECT_EQ(b->heartState, -1);
  EXPECT_EQ(b->hpMark, 100.0f);
  EXPECT_EQ(b->chargeSpeedFactor, 0.0f);
  // Parts 0, 2 and 5 take hits without reacting.
  CSubAtari parts[6];
  CCharMgr* list[6] = {};
  for (int32_t i = 0; i < 6; ++i) list[i] = &parts[i];
  b->motion.parts = list;
  b->motion.partCount = 6;
  // Fresh has already run AISetup without parts; this second run is the one that finds them.
  b->AISetup();
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(parts[i].motion.noReaction, (i == 0 || i == 2 || i == 5) ? 1 : 0) << i;
  // The parts are locals of this test and the boss outlives its body, so the pointers are taken
  // back before they dangle.
  b->motion.parts = nullptr;
  b->motion.partCount = 0;
}

// The rows sit on both sides of each band's edge. At distance 0.5 in front, draws 0 to 3499 give
// "ANI_ATK3", 3500 to 4999 "ANI_ATK4" and the rest nothing. When an attack's cool-down is running
// its band stays empty; the draw does not pass to the neighbour.
TEST_F(MonsB000Test, SingleAttacksTakeTheirBandsOfTheDraw) {
  constexpr float kFront = 0.0f, kSide = kPi / 2.0f, kBehind = kPi;
  struct Row {
    // `rel` is in radians. The front ends at a quarter of pi (0.785 is front, 0.786 side) and the
    // rear begins at three quarters (-2.35 is side, -2.36 behind). The distance bands change at 6,
    // 12 and 18 units.
    float rel, dist;
    int32_t r;
    int32_t busySlot;  // a cool-down still running, -1 none
    const char* started;
  } rows[] = {
      {kFront, 0.5f, 3499, -1, "ANI_ATK3"},     {kFront, 0.5f, 3500, -1, "ANI_ATK4"},
      {kFront, 0.5f, 4999, -1, "ANI_ATK4"},     {kFront, 0.5f, 5000, -1, ""},
      {kFront, 0.5f, 3000, 2, ""},              {kFront, 0.5f, 4000, 3, ""},
      {kFront, 6.0f, 5999, -1, "ANI_ATK2"},     {kFront, 6.0f, 6000, -1, "ANI_ATK3"},
      {kFront, 6.0f, 8999, -1, "ANI_ATK3"},     {kFront, 6.0f, 9000, -1, "ANI_ATK4"},
      {kFront, 6.0f, 9199, -1, "ANI_ATK4"},     {kFront, 6.0f, 9200, -1, ""},
      {kFront, 6.0f, 3000, 1, ""},              {kFront, 12.0f, 3499, -1, "ANI_ATK5"},
      {kFront, 12.0f, 3500, -1, "ANI_ATK7"},    {kFront, 12.0f, 7999, -1, "ANI_ATK7"},
      {kFront, 12.0f, 8000, -1, "ANI_ATK4"},    {kFront, 12.0f, 9499, -1, "ANI_ATK4"},
      {kFront, 12.0f, 9500, -1, ""},            {kFront, 12.0f, 5000, 6, ""},
      {kFront, 18.0f, 2999, -1, "ANI_ATK5"},    {kFront, 18.0f, 3000, -1, "ANI_ATK7"},
      {kFront, 18.0f, 4999, -1, "ANI_ATK7"},    {kFront, 18.0f, 5000, -1, "ANI_ATK4"},
      {kFront, 18.0f, 6999, -1, "ANI_ATK4"},    {kFront, 18.0f, 7000, -1, ""},
      {kFront, 18.0f, 2000, 4, ""},             {0.785f, 14.0f, 5000, -1, "ANI_ATK7"},
      {0.786f, 14.0f, 5000, -1, "ANI_ATK4"},    {kSide, 11.9f, 9999, -1, "ANI_ATK4"},
      {kSide, 12.0f, 4999, -1, "ANI_ATK6"},     {kSide, 12.0f, 5000, -1, "ANI_ATK4"},
      {kSide, 12.0f, 6999, -1, "ANI_ATK4"},     {kSide, 12.0f, 7000, -1, ""},
      {kSide, 12.0f, 3000, 5, ""},              {kSide, 18.0f, 4999, -1, "ANI_ATK6"},
      {kSide, 18.0f, 8999, -1, "ANI_ATK4"},     {kSide, 18.0f, 9000, -1, ""},
      {-2.35f, 10.0f, 5000, -1, "ANI_ATK4"},    {-2.36f, 10.0f, 5000, -1, ""},
      {kBehind, 18.0f, 999, -1, "ANI_ATK4"},    {kBehind, 18.0f, 1000, -1, ""},
      {kBehind, 18.1f, 999, -1, "ANI_ATK4"},    {kBehind, 18.1f, 1000, -1, ""},
  };
  for (const Row& row : rows) {
    Boss* b = Fresh();
    Place(*b, row.rel, row.dist);
    b->attackTimer[7] = 100.0f;  // no combination
    // A positive timer counts as still cooling down, which is enough to block the attack that owns
    // the slot.
    if (row.busySlot >= 0) b->attackTimer[row.busySlot] = 10.0f;
    Plan(*b, row.r);
    EXPECT_EQ(Started(*b), row.started) << row.rel << " " << row.dist << " " << row.r;
    // A single attack starts its motion directly; only combinations go through the queue.
    EXPECT_EQ(b->work.queueCount, 0u);
  }
}

TEST_F(MonsB000Test, StartingAnAttackArmsItsCoolDownAndThePause) {
  struct Row {
    float dist;
    int32_t r;
    // Each attack has its own timer: slot 1 belongs to "ANI_ATK2", 2 to "ANI_ATK3", 3 to
    // "ANI_ATK4", 4 to "ANI_ATK5" and 6 to "ANI_ATK7". Slot 7 holds the combinations' timer and
    // slot 8 the pause.
    int32_t slot;
    float cooldown;
  } rows[] = {{6.0f, 0, 1, 180.0f}, {0.5f, 0, 2, 300.0f}, {0.5f, 4000, 3, 570.0f},
              {12.0f, 0, 4, 240.0f}, {12.0f, 5000, 6, 600.0f}};
  for (const Row& row : rows) {
    Boss* b = Fresh();
    Place(*b, 0.0f, row.dist);
    b->attackTimer[7] = 100.0f;
    Plan(*b, row.r);
    // The cool-down is stored negated. Think leaves negative timers alone, so the count does not
    // begin until a later plan flips the sign: -180 stays -180 until then, and turns into 180.
    EXPECT_EQ(b->attackTimer[row.slot], -row.cooldown) << row.slot;
    EXPECT_EQ(b->attackTimer[8], -60.0f);
    // Armed negative, nothing counts until the next plan turns it round.
    b->Think();
    EXPECT_EQ(b->attackTimer[row.slot], -row.cooldown);
    b->motions.clear();
    // Clears the pause, so that the attack's own cool-down is the only thing left that can stop
    // the second plan.
    b->attackTimer[8] = 0.0f;
    Plan(*b, row.r);
    EXPECT_EQ(b->attackTimer[row.slot], row.cooldown) << "not ready, the band stays empty";
    EXPECT_EQ(Started(*b), "");
  }
}

TEST_F(MonsB000Test, TimersCountDownToZeroOnceTheirWholePartIsGone) {
  Boss* b = Fresh();
  // At this rate one Think takes 1 off a positive timer, as slot 11 shows by going from 40 to 38
  // in two calls.
  FrameRate(30.0f);
  b->attackTimer[2] = 2.5f;
  b->attackTimer[11] = 40.0f;
  b->attackTimer[4] = -30.0f;
  b->Think();
  EXPECT_EQ(b->attackTimer[2], 1.5f);
  b->Think();
  // 1.5 less 1 leaves 0.5, which has no whole part, so the timer drops straight to 0 and the
  // attack is ready.
  EXPECT_EQ(b->attackTimer[2], 0.0f);
  EXPECT_EQ(b->attackTimer[11], 38.0f);
  EXPECT_EQ(b->attackTimer[4], -30.0f);
}

TEST_F(MonsB000Test, TheAtk4FamilySlowsInTheAirNearTheTarget) {
  struct Row {
    uint8_t grounded;
    int32_t mode;
    // This is the squared distance. In the air below 16 (4 units) the speed is the saved speed
    // times d / 16: 4 gives 0.5 * 0.25 = 0.125 and 8 gives 0.25. Modes 4 and 12 are exempt, and so
    // is a boss on the ground.
    float d;
    float speed;  // saved speed 0.5
  } rows[] = {{1, 3, 4.0f, 0.5f}, {0, 3, 4.0f, 0.125f}, {0, 4, 4.0f, 0.5f},
              {0, 12, 4.0f, 0.5f}, {0, 1, 16.0f, 0.5f}, {0, 1, 8.0f, 0.25f}};
  for (const Row& row : rows) {
    Boss* b = Fresh();
    b->layers[0].curAnim = kAtk4;
    b->motion.grounded = row.grounded;
    b->thinkState.order.defaultCode = row.mode;
    b->ruleTargetDistSqXY = row.d;
    // Starts far from every expected value, so the check shows that Think rewrites both speeds
    // from savedMoveSpeed, even in the rows that are not slowed.
    b->motion.maxSpeed = b->motion.baseMaxSpeed = 3.0f;
    EXPECT_EQ(b->Think(), 1);
    EXPECT_EQ(b->motion.maxSpeed, row.speed) << int(row.grounded) << " " << row.mode << " " << row.d;
    EXPECT_EQ(b->motion.baseMaxSpeed, row.speed);
  }
  // Another attack clears work variable 35 unless a combination runs.
  struct VarRow {
    int32_t playing;
    // Negative means a combination was queued and its timer has not been turned round yet, so
    // variable 35 survives. At 12 the timer is only a cool-down, and the variable is cleared as it
    // is at 0.
    float comboTimer;
    int32_t var35;
  } vars[] = {{kAtk1, 0.0f, 0}, {kAtk1, 12.0f, 0}, {kAtk1, -300.0f, 1}, {kWait, 0.0f, 1}, {kAtk4, 0.0f, 1}};
  for (const VarRow& row : vars) {
    Boss* b = Fresh();
    b->SetWorkVariable(35, 1);
    b->layers[0].curAnim = row.playing;
    b->attackTimer[7] = row.comboTimer;
    b->Think();
    EXPECT_EQ(Var(*b, 35), row.var35) << row.playing << " " << row.comboTimer;
  }
}

TEST_F(MonsB000Test, ThePauseStopsSingleAttacksButNotCombinationsOrTheCharge) {
  struct Row {
    // With the pause running, draw 0 still queues a combination and a count of 2 still forces the
    // charge. Draw 3000 would be "ANI_ATK3" at this distance, but the pause stops it.
    int32_t comboCount;
    int32_t r;
    const char* started;
    uint32_t queued;
  } rows[] = {{0, 0, "", 4}, {0, 3000, "", 0}, {2, 0, "ANI_ATK1", 0}};
  for (const Row& row : rows) {
    Boss* b = Fresh();
    Place(*b, 0.0f, 0.5f);
    b->attackTimer[8] = 30.0f;
    b->comboCount = row.comboCount;
    Plan(*b, row.r);
    EXPECT_EQ(Started(*b), row.started) << row.r;
    EXPECT_EQ(b->work.queueCount, row.queued);
    if (row.queued == 0 && *row.started == '\0') {
      // The plan returned before it wrote an order. A plan that runs to the end without an attack
      // leaves 10 or 30 here, as the arena rule's rows show.
      EXPECT_EQ(b->thinkState.order.timer, 0u) << "step 8 did not run";
    }
  }
}

TEST_F(MonsB000Test, CombinationsQueueFourAttacksByThePlace) {
  struct Row {
    // The front has four distance bands, split at 6, 12 and 18, and the side has a combination
    // only from 12 on. Every row ends with opcode 4.
    float rel, dist;
    uint8_t opcodes[4];
  } rows[] = {{0.0f, 5.9f, {3, 3, 6, 4}},
              {0.0f, 6.0f, {2, 3, 7, 4}},
              {0.0f, 12.0f, {7, 5, 7, 4}},
              {0.0f, 18.0f, {5, 5, 6, 4}},
              {kPi / 2.0f, 12.0f, {6, 6, 7, 4}},
              {-kPi / 2.0f, 17.9f, {6, 6, 7, 4}}};
  for (const Row& row : rows) {
    Boss* b = Fresh();
    Place(*b, row.rel, row.dist);
    // 2499 is the last draw that gives a combination; 2500, tried at the end of this test, already
    // belongs to the single attacks.
    Plan(*b, 2499);
    ASSERT_EQ(b->work.queueCount, 4u) << row.dist;
    for (int32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(b->work.queue[i].rule.opcode, row.opcodes[i]) << row.dist << " " << i;
      // The first three entries carry a follow-up of 3 and the last one 1.
      EXPECT_EQ(b->work.queue[i].followUp, i < 3 ? 3u : 1u);
    }
    EXPECT_EQ(b->comboCount, 1);
    EXPECT_EQ(b->attackTimer[7], -300.0f);
    // A combination arms a longer pause than the 60 of a single attack. It is negated like the
    // cool-downs, so it waits for a later plan as well.
    EXPECT_EQ(b->attackTimer[8], -90.0f);
    EXPECT_EQ(Var(*b, 35), 1);
    EXPECT_EQ(Started(*b), "");
  }
  // At the side but near, and behind, no combination: the draw goes on to
  // the single attacks.
  for (float rel : {kPi / 2.0f, kPi}) {
    Boss* b = Fresh();
    Place(*b, rel, 11.0f);
    Plan(*b, 500);
    EXPECT_EQ(b->work.queueCount, 0u);
    EXPECT_EQ(b->comboCount, 0);
    EXPECT_EQ(Started(*b), "ANI_ATK4");
  }
  Boss* b = Fresh();
  Place(*b, 0.0f, 6.0f);
  Plan(*b, 2500);
  EXPECT_EQ(b->work.queueCount, 0u) << "the draw is past the combinations' quarter";
}

TEST_F(MonsB000Test, TwoCombinationsOrAFifthOfTheHpForceTheCharge) {
  struct Row {
    int32_t comboCount;
    // The charge is due once HP is 20 or more below the mark, a fifth of the 100 HP: 60 to 40
    // triggers it, 60 to 41 does not. Variable 33 is set when the charge begins below half HP, so
    // 49 sets it and 50 does not.
    float hp, mark;
    bool charge;
    int32_t var33;
  } rows[] = {{2, 60.0f, 60.0f, true, 0},  {1, 60.0f, 60.0f, false, 0}, {0, 40.0f, 60.0f, true, 1},
              {0, 41.0f, 60.0f, false, 0}, {5, 49.0f, 49.0f, true, 1},  {2, 50.0f, 50.0f, true, 0}};
  for (const Row& row : rows) {
    Boss* b = Fresh();
    Place(*b, 0.0f, 6.0f);
    b->comboCount = row.comboCount;
    b->status.hp = row.hp;
    b->hpMark = row.mark;
    // The zoom and the slow motion are shared by all rows. Without this reset an earlier charge
    // could satisfy the checks below or still hold slot 0.
    main.camera.fovZoom = {};
    for (SlowMotionSlot& slot : SlowMotionSlots) slot = {};
    // Draw 0 would queue a combination, so the rows also prove that the charge is decided before
    // the draw is used.
    Plan(*b, 0);
    EXPECT_EQ(Started(*b) == "ANI_ATK1", row.charge) << row.comboCount << " " << row.hp;
    if (!row.charge) {
      EXPECT_EQ(b->work.queueCount, 4u);
      continue;
    }
    EXPECT_EQ(b->work.queueCount, 0u);
    EXPECT_EQ(Var(*b, 33), row.var33);
    // Twice the saved speed of 0.5.
    EXPECT_EQ(b->motion.maxSpeed, 1.0f);
    EXPECT_EQ(b->motion.baseMaxSpeed, 1.0f);
    EXPECT_EQ(b->thinkState.order.defaultCode, 1);
    EXPECT_EQ(b->comboCount, 0);
    EXPECT_EQ(b->hpMark, row.mark) << "the mark stays";
    EXPECT_EQ(b->attackTimer[8], -60.0f);
    EXPECT_EQ(main.camera.fovZoom.owner, b);
    EXPECT_EQ(main.camera.fovZoom.frames, 90);
    EXPECT_EQ(main.camera.fovZoom.targetScale, 1.65f);
    EXPECT_EQ(main.camera.fovZoom.height, 3.0f);
    EXPECT_EQ(SlowMotionSlots[0].scale, 0.75f);
    EXPECT_EQ(SlowMotionSlots[0].framesLeft, 90.0f);
  }
}

TEST_F(MonsB000Test, TheChargeSpeedsUpOnTheGroundAndStopsInTheAir) {
  Boss* b = Fresh();
  EXPECT_EQ(b->chargeSpeedFactor, 0.0f);
  Tick(*b, kAtk1);
  // Each grounded tick adds 0.05 to the factor, and the speed is the factor times the saved 0.5,
  // so the first tick gives 0.025.
  EXPECT_FLOAT_EQ(b->chargeSpeedFactor, 0.05f);
  EXPECT_FLOAT_EQ(b->motion.maxSpeed, 0.025f);
  for (int32_t t = 0; t < 60; ++t) Tick(*b, kAtk1B);
  // Sixty more steps would take the factor past 3, but it is capped at 2, which makes the speed
  // 1.0.
  EXPECT_EQ(b->chargeSpeedFactor, 2.0f);
  EXPECT_EQ(b->motion.maxSpeed, 1.0f);
  EXPECT_EQ(b->motion.baseMaxSpeed, 1.0f);
  Tick(*b, kAtk1, 0);
  EXPECT_EQ(b->chargeSpeedFactor, 0.0f);
  EXPECT_EQ(b->motion.maxSpeed, 0.0f);
  Tick(*b, kAtk1);
  EXPECT_FLOAT_EQ(b->chargeSpeedFactor, 0.05f) << "a landing starts again from 0";
}

TEST_F(MonsB000Test, AChargeIntoAWallCrashesAndSwoons) {
  struct Row {
    int32_t charge;
    // The crash needs a wall counter of 3; at 2 the charge goes on and only builds up stun.
    uint8_t wall;
    int32_t crash;
  } rows[] = {{kAtk1, 2, -1}, {kAtk1, 3, kAtk1Crush}, {kAtk1B, 3, kAtk1BCrush}};
  for (const Row& row : rows) {
    Boss* b = Fresh();
    b->motion.stunResistance = 6000;
    b->motion.stunPoints = 100;
    Tick(*b, row.charge, 1, row.wall);
    EXPECT_EQ(b->motion.stunDecrease, 0);
    if (row.crash < 0) {
      EXPECT_EQ(b->motion.stunPoints, 102) << "6000 >> 11 a tick below five sixths";
      EXPECT_EQ(b->motion.stunTimers[0], 0.0f);
      continue;
    }
    EXPECT_EQ(b->layers[0].lastAnim, row.crash) << "the crash motion's script runs";
    // 100 to start with, 2 from the charge's own tick and 1000 from the crash, a sixth of the
    // resistance of 6000.
    EXPECT_EQ(b->motion.stunPoints, 1102);
  }
  // Topped up to five sixths, the crash's sixth fills the gauge: the swoon.
  Boss* b = Fresh();
  b->motion.stunResistance = 6000;
  b->motion.stunPoints = 5000;
  Tick(*b, kAtk1, 1, 3);
  EXPECT_EQ(b->motion.stunPoints, 6000);
  EXPECT_NE(b->motion.stunTimers[0], 0.0f);
  // A motion change is recorded with "change " in front, while an attack started by a plan is
  // recorded by its bare name.
  EXPECT_EQ(b->motions.back(), "change ANI_SWOON_S");
}

TEST_F(MonsB000Test, TheSwoonDriftsToTheCentreAndDamageDrainsIt) {
  Boss* b = Fresh(Vec4::Vec4XYZ(20.0f, 0.0f, 0.0f));
  b->motion.stunResistance = 1000;
  b->motion.stunPoints = 1000;
  // With the label at -1 the swoon's start sends the boss towards the centre, but the stun timer
  // is still 0 after this tick.
  b->layers[0].label = -1;
  Tick(*b, kSwoonS);
  EXPECT_EQ(b->thinkState.order.code, 7);
  EXPECT_EQ(b->thinkState.order.destination.x, kCentre.x);
  EXPECT_EQ(b->thinkState.order.destination.y, kCentre.y);
  EXPECT_EQ(b->thinkState.facingMode, kFacingFree);
  // The drift runs at twice the saved speed; once the swoon proper plays, the speed is back at 0.5
  // and the boss can no longer move.
  EXPECT_EQ(b->motion.maxSpeed, 1.0f);
  EXPECT_EQ(b->motion.stunTimers[0], 0.0f);
  EXPECT_EQ(b->CanMoveInAction(), 1);
  b->status.hp = 90.0f;
  b->layers[0].curAnim = kSwoonS;
  // When the label reaches 100 the start takes the current HP as the mark and refills the stun
  // timer. Damage during the swoon is counted from that mark.
  b->layers[0].label = 100;
  b->Update(0, 0, 1);
  EXPECT_EQ(b->hpMark, 90.0f);
  const float refilled = b->motion.stunTimers[0];
  EXPECT_GT(refilled, 0.0f);

  struct Row {
    float damage;
    // Each HP lost below the mark of 90 takes 32 off the timer: 10 HP leave 1000 - 320 = 680, and
    // 31.25 HP empty it exactly. Greater damage stops at 0 and does not go negative.
    float stun;
  } rows[] = {{0.0f, 1000.0f}, {10.0f, 680.0f}, {31.25f, 0.0f}, {60.0f, 0.0f}};
  for (const Row& row : rows) {
    b->status.hp = 90.0f - row.damage;
    // Refilled for every row, so that each result comes from its own damage alone and not from the
    // drain before it.
    b->motion.stunTimers[0] = 1000.0f;
    b->motion.stunPoints = 1000;
    Tick(*b, kSwoon);
    EXPECT_EQ(b->motion.stunTimers[0], row.stun) << row.damage;
    EXPECT_EQ(b->CanMoveInAction(), 0);
    EXPECT_EQ(b->motion.maxSpeed, 0.5f);
  }
  b->status.hp = 40.0f;
  Tick(*b, kSwoonE);
  // The end of the swoon moves the mark down to the current HP, so damage dealt while it was
  // helpless does not count towards the next forced charge.
  EXPECT_EQ(b->hpMark, 40.0f);
  Tick(*b, kWait);
  EXPECT_EQ(b->motion.stunDecrease, 999999);
}

TEST_F(MonsB000Test, TheGameSpeedStepKeepsStunPointsOnlyThroughChargesAndSwoons) {
  struct Row {
    int32_t playing;
    int32_t points;  // after the boss's tick and the game-speed step
  } rows[] = {
      {kAtk1, 3002},   // the charge's 6000 >> 11 and no decay
      {kSwoonE, 3000}, // the decay left as the charge set it
      {kWait, 0},      // any other motion: the points vanish in one step
      {kAtk4, 0},
  };
  for (const Row& row : rows) {
    Boss* b = Fresh();
    b->motion.stunResistance = 6000;
    b->motion.stunPoints = 3000;
    // Starts at 0, the value a charge leaves. The "ANI_SWOON_E" row keeps its points only because
    // that motion does not touch it, while waiting sets it to 999999.
    b->motion.stunDecrease = 0;
    Tick(*b, row.playing);
    // The decay is applied here and not in the boss's update, so the boss must tick first to
    // choose the rate.
    StepGameSpeed();
    EXPECT_EQ(b->motion.stunPoints, row.points) << row.playing;
  }
}

TEST_F(MonsB000Test, TheHeartIsNearlyInvulnerableWhileClosed) {
  Boss* b = Fresh();
  CSubAtari heart;
  // The heart is part 1. Part 0 is left null, which the update has to pass over.
  CCharMgr* parts[2] = {nullptr, &heart};
  b->motion.parts = parts;
  b->motion.partCount = 2;
  b->status.defence = 4.0f;
  b->Update(0, 0, 1);
  // AISetup leaves the state at -1, which matches neither open nor closed, so the first update
  // counts as a change and writes the defence.
  EXPECT_EQ(b->heartState, 0) << "applied on the first tick";
  EXPECT_FLOAT_EQ(heart.status.defence, 4.0f * 9999.99f);
  // Variable 34 opens the heart when it is 1. Its defence then equals the boss's own, without the
  // factor.
  b->SetWorkVariable(34, 1);
  b->Update(0, 0, 1);
  EXPECT_EQ(b->heartState, 1);
  EXPECT_EQ(heart.status.defence, 4.0f);
  // A value the boss would never write itself: if the update wrote the defence on every tick, the
  // 7 would be lost.
  heart.status.defence = 7.0f;
  b->Update(0, 0, 1);
  EXPECT_EQ(heart.status.defence, 7.0f) << "only a change applies";
  b->SetWorkVariable(34, 0);
  b->Update(0, 0, 1);
  EXPECT_EQ(b->heartState, 0);
  EXPECT_FLOAT_EQ(heart.status.defence, 4.0f * 9999.99f);
  b->motion.parts = nullptr;
  b->motion.partCount = 0;
}

TEST_F(MonsB000Test, EachArmTipSparksOncePerTouch) {
  DefinedEffects effects(game.efx, {100101});
  Boss* b = Fresh();
  CollisionMap map(main.mapRecord);
  // The floor lies at height 0, so a tip's z in the rows is also its height above it.
  map.Add("@CA_floor", FloorFaces(140.0f, 380.0f, 180.0f, 420.0f, 0.0f));
  ModelNode* root = model_tree::Root();
  const char* names[4] = {"Null_EF_LBarm01", "Null_EF_LCarm01", "Null_EF_RBarm01", "Null_EF_RCarm01"};
  for (int32_t i = 0; i < 4; ++i) b->armTipNodes[i] = model_tree::Child(root, names[i]);
  // Each tip's height over the floor, tick by tick: the first and third
  // reach 0.75, the second and fourth 0.95.
  struct Row {
    float z[4];
    int32_t contact[4];
    // Counts all sparks still alive, not those of one tick. The second row adds none because the
    // same tips stay down. In the third two new tips touch, and in the fourth the first one comes
    // back after lifting, which gives 5.
    size_t sparks;
  } rows[] = {{{0.7f, 0.9f, 0.8f, 1.0f}, {1, 1, 0, 0}, 2},
              {{0.7f, 0.9f, 0.8f, 1.0f}, {1, 1, 0, 0}, 2},
              {{5.0f, 0.9f, 0.7f, 0.9f}, {0, 1, 1, 1}, 4},
              {{0.7f, 0.9f, 0.7f, 0.9f}, {1, 1, 1, 1}, 5}};
  for (const Row& row : rows) {
    for (int32_t i = 0; i < 4; ++i) {
      Mat44& m = b->armTipNodes[i]->m_world;
      // Elements 12 to 14 are the node's world position. The tips stand 5 apart from x 150 to 165,
      // all above the floor.
      m.m[12] = 150.0f + 5.0f * static_cast<float>(i);
      m.m[13] = 400.0f;
      m.m[14] = row.z[i];
    }
    b->Update(0, 0, 1);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(b->armTipContact[i], row.contact[i]) << i;
    EXPECT_EQ(effects.Live().size(), row.sparks);
  }
  EXPECT_EQ(effects.OwnerOf(100101), b);
  // The boss outlives this body, so its node pointers are cleared before the tree they point into
  // is released.
  for (ModelNode*& n : b->armTipNodes) n = nullptr;
  ReleaseModel(root, 0);
  MemFree(root);
}

TEST_F(MonsB000Test, NearTheCentreTheArenaRuleLeavesTheMode) {
  struct Row {
    // The rule begins 8 units from the centre, so 7.9 lies inside it and 9.0 outside.
    float off;  // along x from the centre
    float rel, dist;
    int32_t r;
    int32_t mode;
    // A miss in front leaves 30 here; misses at the side or behind, and all rows beyond 8 units,
    // leave 10.
    uint32_t timer;
    const char* started;
  } rows[] = {
      // Within 8 units nothing turns the boss: behind, a miss keeps mode 3;
      // the front misses back off when near and close in when far.
      {7.9f, kPi, 3.0f, 9000, 3, 10, ""},
      {0.0f, 0.0f, 1.0f, 5000, 4, 30, ""},
      {0.0f, 0.0f, 12.0f, 9500, 1, 30, ""},
      {0.0f, kPi / 2.0f, 12.0f, 9500, 3, 10, ""},
      // Beyond: the target farther out backs the boss off (mode 4) and the
      // draw's upper half starts "ANI_ATK4" at once; on the centre side it
      // runs at it (mode 1) and the lower half starts it.
      {9.0f, kPi, 3.0f, 9000, 4, 10, "ANI_ATK4"},
      {9.0f, kPi, 3.0f, 4000, 4, 10, ""},
      {-9.0f, kPi, 3.0f, 4000, 1, 10, "ANI_ATK4"},
      {-9.0f, kPi, 3.0f, 9000, 1, 10, ""},
  };
  for (const Row& row : rows) {
    Boss* b = Fresh(Vec4::Vec4XYZ(row.off, 0.0f, 0.0f));
    // The leader along +x: farther out than the boss when it stands at +x.
    Place(*b, row.rel, row.dist, Vec4::Vec4XYZ(1.0f, 0.0f, 0.0f));
    b->attackTimer[7] = 100.0f;
    Plan(*b, row.r);
    EXPECT_EQ(b->thinkState.order.defaultCode, row.mode) << row.off << " " << row.r;
    EXPECT_EQ(b->thinkState.order.timer, row.timer) << row.off << " " << row.r;
    EXPECT_EQ(Started(*b), row.started) << row.off << " " << row.r;
    if (*row.started != '\0') {
      // An "ANI_ATK4" started by the arena rule leaves variable 35 at 0, whereas the one drawn
      // behind the boss in the next test sets it to 1.
      EXPECT_EQ(Var(*b, 35), 0);
    }
  }
}

TEST_F(MonsB000Test, BehindItBacksOffOnlyFromATargetFartherOut) {
  struct Row {
    float dir;  // the leader along x from the boss, which stands 5 out
    int32_t mode;
  } rows[] = {{1.0f, 4}, {-1.0f, 1}};
  for (const Row& row : rows) {
    // Five units out is inside the arena rule's 8, so the mode comes from the attack itself. With
    // the leader 4 away along x, it stands 9 from the centre in the first row and 1 in the second.
    Boss* b = Fresh(Vec4::Vec4XYZ(5.0f, 0.0f, 0.0f));
    Place(*b, kPi, 4.0f, Vec4::Vec4XYZ(row.dir, 0.0f, 0.0f));
    b->attackTimer[7] = 100.0f;
    // The last draw of the rear band, so "ANI_ATK4" starts in both rows and only the mode differs.
    Plan(*b, 999);
    EXPECT_EQ(Started(*b), "ANI_ATK4");
    EXPECT_EQ(b->thinkState.order.defaultCode, row.mode);
    EXPECT_EQ(Var(*b, 35), 1);
  }
}

TEST_F(MonsB000Test, TheCameraWidensAsTheViewLeavesTheCentre) {
  struct Row {
    float away;  // the viewed point from the centre
    // Both values hold up to 18 units, rise linearly and hold again from 25. At 21.5, halfway, the
    // distance is 9 + 10 / 2 = 14 and the elevation 8 + 34 / 2 = 25 degrees.
    float distance, elevation;
  } rows[] = {{0.0f, 9.0f, 8.0f}, {18.0f, 9.0f, 8.0f}, {21.5f, 14.0f, 25.0f}, {25.0f, 19.0f, 42.0f},
              {40.0f, 19.0f, 42.0f}};
  for (const Row& row : rows) {
    Boss* b = Fresh();
    // The viewed point lies 8 units ahead of the look-at point, turned by the camera's yaw. Taking
    // that offset off the look-at point puts the viewed point exactly `away` from the centre,
    // whatever the yaw is.
    Vec4 ahead = Vec4::Vec4XYZ(0.0f, -8.0f, 0.0f);
    ahead.RotateZ(main.camera.GetYaw());
    *main.camera.GetLookAtPtr() = Vec4::Vec4XYZW(kCentre.x + row.away - ahead.x, kCentre.y - ahead.y, 0.0f, 1.0f);
    b->Update(0, 0, 1);
    const SpecialCameraBlock& c = CameraBlock();
    EXPECT_NEAR(c.p[0].f, row.distance, 1e-4f) << row.away;
    EXPECT_NEAR(c.p[2].f, row.elevation * 0.0174533f, 1e-5f) << row.away;
    EXPECT_EQ(c.p[1].f, 0.8727f);
    EXPECT_EQ(c.p[3].f, 2.0f);
    EXPECT_EQ(c.p[4].f, 0.0f);
    EXPECT_EQ(c.p[5].f, 2.0f);
    EXPECT_EQ(c.p[6].i, 1);
    EXPECT_EQ(c.p[8].i, 3);
    EXPECT_EQ(c.p[26].f, 10.0f);
    EXPECT_EQ(c.p[27].f, 1.5f);
    // The block holds the address of the boss's position and not a copy, so it follows the boss
    // without being written again.
    EXPECT_EQ(c.p31, &b->motion.position);
  }
}

}  // namespace
