// The flying boss: rests by tier, the barrage threshold and its empty
// party, the summon of up to three, the far list's approach, the dive's
// aim and impact height, the grab's reach and the release at death.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "actor/player.h"
#include "enemy/boss2/mons_b053.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "tests/support/collision_map.h"
#include "tests/support/monster_fixture.h"
#include "tests/support/queued_sounds.h"
#include "tests/support/seeded_draws.h"

namespace {

// Walls round (0, 0) at 3 units, both windings.
std::vector<CollisionFace> BoxAround() {
  // Each side becomes one rectangle from z -10 to 10, cut along the diagonal from lo to b2 into
  // two triangles. Each triangle is then added again with its last two corners swapped, so the
  // wall also faces the other way. Four sides of four faces make 16.
  std::vector<CollisionFace> faces;
  const float r = 3.0f;
  const Vec4 corners[4] = {{-r, -r, 0, 1}, {r, -r, 0, 1}, {r, r, 0, 1}, {-r, r, 0, 1}};
  for (int i = 0; i < 4; ++i) {
    // The modulo closes the ring: for i = 3 the side runs from corner 3 back to corner 0.
    const Vec4 a = corners[i], b = corners[(i + 1) % 4];
    const Vec4 lo{a.x, a.y, -10.0f, 1.0f}, blo{b.x, b.y, -10.0f, 1.0f};
    const Vec4 a2{a.x, a.y, 10.0f, 1.0f}, b2{b.x, b.y, 10.0f, 1.0f};
    for (const CollisionFace& f : {CollisionFace{{lo, blo, b2}}, CollisionFace{{lo, b2, a2}},
                                   CollisionFace{{lo, b2, blo}}, CollisionFace{{lo, a2, b2}}})
      faces.push_back(f);
  }
  return faces;
}

// The tests put the boss straight into a plan state, a step in bossWork[1] or a process value in
// layers[0].label, then call PlanActions, Think, UpdateGrab or UpdateBarrage by hand. That makes
// one transition visible at a time without running a whole fight.
class B053Test : public MonsterFixture {
protected:
  // The motions, HP and speeds must be in place before AISetup, which reads them. The tier and the
  // yaw are written after it, so the test's values stand whatever the set-up leaves there.
  // EXPECT_NE is used because the ASSERT macros need a function that returns void.
  CMonsB053* Boss(int32_t tier) {
    auto* b = dynamic_cast<CMonsB053*>(Spawn(0x95, Vec4{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_NE(b, nullptr);
    GiveMotions(*b, {"ANI_WAIT", "ANI_ATK1", "ANI_ATK2", "ANI_ATK3", "ANI_ATK4", "ANI_ATK5", "ANI_ATK5B",
                     "ANI_ATK5C", "ANI_ATK6", "ANI_STEP_F", "ANI_STEP_B", "ANI_STEP_R", "ANI_STEP_L", "ANI_ATK7",
                     "ANI_SWOON"});
    // With a maximum of 100 the HP value is also the percentage, so a test that sets 60 means 60
    // per cent.
    b->status.maxHp = b->status.hp = 100.0f;
    // The move speed and the second movement speed the set-up finds.
    b->motion.maxSpeed = b->motion.baseMaxSpeed = 0.2f;
    // The reach test expects this base value multiplied while the reach plays and back at 1.25
    // afterwards.
    b->motion.runMul = 1.25f;
    b->work.activated = 1;
    b->AISetup();
    b->difficultyTier = tier;
    b->motion.yaw = 0.0f;
    return b;
  }
  // Reads the queue in order and stops at queueCount; entries past it are not part of the plan.
  static std::vector<int> Opcodes(const CMonsB053& b) {
    std::vector<int> out;
    for (uint32_t i = 0; i < b.work.queueCount; ++i) out.push_back(b.work.queue[i].rule.opcode);
    return out;
  }
  // The boss at tier 0 and the controlled character at (0, y), the camera's
  // yaw 0.
  CMonsB053* BossBeforeLeader(float y) {
    // Both camera yaws are zeroed, so the y difference between the boss at the origin and the
    // leader is the whole distance the camera tests measure. A positive y is behind, as the far
    // flag's cases show.
    CMonsB053* b = Boss(0);
    game.ControlledCharacter = leader;
    main.camera.current.direction = main.camera.autoYaw = 0.0f;
    main.camera.specialMode = 0;
    leader->SetPos(0.0f, y, 0.0f);
    return b;
  }
  // Sets only which motion is current. The process value in layers[0].label stays as it was, so a
  // test that needs a certain step writes it separately.
  static void Play(CMonsB053& b, int32_t entry) { b.layers[0].curAnim = b.motionTable[entry].index; }
  // Leaves `free` of the pool's five records free.
  static void FreeRecords(CMonsB053& b, int32_t free) {
    // The loop below writes five records, so the capacity must be five. A failed ASSERT leaves
    // only this helper; the calling test goes on. The free records come first, so with free = 3
    // records 0 to 2 are free and 3 and 4 reserved.
    ASSERT_EQ(b.summon.capacity, 5);
    for (int32_t i = 0; i < 5; ++i) b.summon.records[i].state = i < free ? kSummonFree : kSummonReserved;
  }
};

// The rest is a lowest value for the tier plus one masked draw. The lowest value falls by a fixed
// step a tier: 7 for states 10 and 11, 8 for states 14 and 15, 5 for states 8 and 16. State 10 at
// tier 1 gives 15 - 7 = 8, so it rests 8 to 15 ticks.
TEST_F(B053Test, RestsFollowTheTier) {
  struct Case {
    int32_t state, opcode, mask;
    int32_t lowest[4];  // tiers -1, 0, 1, 2; the rest spans lowest .. lowest + mask
  };
  for (const Case& c : {Case{10, 1, 7, {22, 15, 8, 1}}, Case{11, 2, 7, {22, 15, 8, 1}},
                        Case{14, 3, 7, {28, 20, 12, 4}}, Case{15, 4, 7, {28, 20, 12, 4}},
                        Case{8, 40, 3, {15, 10, 5, 0}}, Case{16, 6, 3, {15, 10, 5, 0}}}) {
    // Tiers start at -1, so the tables are read at tier + 1, which maps -1 to 2 onto 0 to 3.
    for (int32_t tier = -1; tier <= 2; ++tier) {
      CMonsB053* b = Boss(tier);
      // State 16 summons, and it queues its action only when a record is free.
      FreeRecords(*b, 5);
      b->planState = c.state;
      b->ruleTargetDistSqXY = 20.0f;
      // The expected draw is read first and the same seed set again, so PlanActions meets the same
      // number. This holds only while the rest is the first draw PlanActions makes; another draw
      // before it would shift the result.
      crt::srand(77);
      const int32_t r = crt::rand() & c.mask;
      crt::srand(77);
      b->PlanActions();
      EXPECT_EQ(Opcodes(*b), std::vector<int>{c.opcode}) << c.state;
      EXPECT_EQ(b->work.restAfterQueue, static_cast<float>(c.lowest[tier + 1] + r)) << c.state << " " << tier;
      // Having queued its action, the state hands back to state 2, which takes the next decision.
      EXPECT_EQ(b->planState, 2);
      EXPECT_EQ(b->restOverride, -1);
    }
  }
}

// One random stream serves both states: the grab draws its hit rest, then its miss rest, and the
// barrage draws third. Changing that order, or adding a draw between them, breaks the expected
// sums. At tier 0 the hit rest is 60 to 67 and the miss rest 20 to 27.
TEST_F(B053Test, GrabAndBarrageRestsFollowTheTier) {
  const int32_t hit[4] = {75, 60, 45, 30}, miss[4] = {30, 20, 10, 0}, barrage[4] = {40, 30, 20, 10};
  for (int32_t tier = -1; tier <= 2; ++tier) {
    CMonsB053* b = Boss(tier);
    crt::srand(5);
    // The declarators are evaluated from left to right, so r1, r2 and r3 are the first three draws
    // of the stream.
    const int32_t r1 = crt::rand() & 7, r2 = crt::rand() & 7, r3 = crt::rand() & 7;
    crt::srand(5);
    b->planState = 17;
    b->PlanActions();
    EXPECT_EQ(b->grabRestHit, hit[tier + 1] + r1);
    EXPECT_EQ(b->grabRestMiss, miss[tier + 1] + r2);
    b->planState = 18;
    b->PlanActions();
    EXPECT_EQ(b->barrageRest, barrage[tier + 1] + r3);
    // Neither state queues an action. UpdateGrab and UpdateBarrage carry them out step by step
    // through bossWork[1].
    EXPECT_TRUE(Opcodes(*b).empty());
    // The grab's end rests by its outcome.
    for (const auto& [w, rest] : {std::pair{998, miss[tier + 1] + r2}, {999, hit[tier + 1] + r1}}) {
      // The state is set again for each outcome, because UpdateGrab leaves it at afterActionState.
      // Step 998 ends with the miss rest and step 999 with the hit rest.
      b->planState = 17;
      b->bossWork[1] = w;
      b->UpdateGrab();
      EXPECT_EQ(b->work.queueRestTimer, static_cast<float>(rest));
      EXPECT_EQ(b->planState, b->afterActionState);
    }
  }
}

// Both conditions are inclusive at their edge: 60 per cent is low enough and a lock of exactly 0
// has run out. 61 per cent, or a single tick left on the lock, keeps the barrage back.
TEST_F(B053Test, TheFirstBarrageStartsAtSixtyPerCentWithTheLockRunOut) {
  struct Case {
    float hp, lock;
    bool barrage;
  };
  for (const Case c : {Case{60.0f, 0.0f, true}, Case{61.0f, 0.0f, false}, Case{60.0f, 1.0f, false}}) {
    CMonsB053* b = Boss(0);
    // At yaw 0 the boss faces along -y, so a negative y puts the leader in front of it.
    leader->SetPos(0.0f, -10.0f, 0.0f);  // in front
    b->status.hp = c.hp;
    b->bossTimer[4] = c.lock;
    b->ruleTargetDistSqXY = 20.0f;
    b->planState = 2;
    b->PlanActions();
    // Comparing the two truth values covers both directions: the barrage must start in the first
    // case and must not in the others, where the state may be anything but 18.
    EXPECT_EQ(b->planState == 18, c.barrage) << c.hp;
    EXPECT_EQ(b->barrageCount, c.barrage ? 1 : 0);
  }
}

TEST_F(B053Test, ASummonWithNoFreeRecordQueuesNothing) {
  CMonsB053* b = Boss(0);
  FreeRecords(*b, 0);
  b->planState = 16;
  // The value 19 differs from the usual next state 2, so finding it in planState afterwards shows
  // that it came from afterActionState.
  b->afterActionState = 19;
  b->PlanActions();
  EXPECT_TRUE(Opcodes(*b).empty());
  EXPECT_EQ(b->planState, 19);
}

// With three free records the summon uses up the pool; with five it still stops at three and
// leaves two. The count is limited by summonsLeft, not only by the pool.
TEST_F(B053Test, AtMostThreeMinionsArePlacedFiveTicksApart) {
  for (const int32_t free : {3, 5}) {
    CMonsB053* b = Boss(0);
    FreeRecords(*b, free);
    b->planState = 16;
    b->PlanActions();
    ASSERT_EQ(b->summonsLeft, 3);
    Play(*b, 8);
    // At process value 10 of this motion Think starts placing the minions.
    b->layers[0].label = 10;
    std::vector<int> placedAt;
    for (int tick = 0; tick < 20; ++tick) {
      const int32_t before = b->summon.CountFree();
      // A placement is seen as a fall in the number of free records across one Think.
      b->Think();
      if (b->summon.CountFree() < before) placedAt.push_back(tick);
      // The test runs the timer down itself after each Think. A timer of 5 set on tick 0 reads 4
      // after that tick and 0 after tick 4, so the next minion appears on tick 5.
      b->bossTimer[0] = std::max(b->bossTimer[0] - 1.0f, 0.0f);
    }
    EXPECT_EQ(placedAt, (std::vector<int>{0, 5, 10})) << free;
    EXPECT_EQ(b->summon.CountFree(), free - 3);
    // The process value moves on once the last of the three is placed.
    EXPECT_EQ(b->layers[0].label, 11);
  }
}

TEST_F(B053Test, TheEmptyFarPairMakesTheBossApproach) {
  CMonsB053* b = Boss(0);
  leader->SetPos(0.0f, -30.0f, 0.0f);  // in front, far
  // This is the squared distance, 30 x 30, and has to agree with the leader's position set above.
  b->ruleTargetDistSqXY = 900.0f;
  b->planState = 2;
  // SeedWhere looks for a seed whose draws meet the condition, so the first draw of PlanActions is
  // 1 modulo 3, the one that picks the empty pair.
  SeedWhere([] { return crt::rand() % 3 == 1; });
  b->PlanActions();
  // The approach state hands back to the decision at once.
  EXPECT_EQ(b->planState, 2);
  EXPECT_TRUE(Opcodes(*b).empty());
  // No action is queued, so the approach shows only in the movement order: code 1 for 10 ticks.
  EXPECT_EQ(b->thinkState.order.code, 1);
  EXPECT_EQ(b->thinkState.order.timer, 10);
}

// The fall per tick is the climb divided by 14, here 12 / 14 = 0.857. The impact height lies one
// such tick above the aim of -2.5, so the strike comes before the aim itself is reached.
TEST_F(B053Test, TheDiveAimsBelowTheGroundAndStrikesAtAFourteenthOfItsClimb) {
  CMonsB053* b = Boss(0);
  b->planState = 14;
  b->PlanActions();
  EXPECT_EQ(b->diveHeight, 12.0f);
  EXPECT_EQ(b->WorkVariable(35), 1);
  Play(*b, 3);
  b->height = 12.0f;
  b->targetHeight = 12.0f;
  // With a clock step of 1, one Update counts as one tick of the fall.
  b->bossClockDelta = 1.0f;
  b->layers[0].label = 20;
  b->Think();
  // The aim lies below the ground, so the boss is still falling at full speed when it passes
  // height 0.
  EXPECT_EQ(b->targetHeight, -2.5f);
  EXPECT_EQ(b->layers[0].label, 21);
  // The fall runs at a fourteenth of the climb per tick.
  b->CBossC_Flying::Update();
  // One tick brings the height from 12 to 12 - 0.857 = 11.143. The call above names the base
  // class, so only the flying part runs and nothing else can move the boss.
  EXPECT_NEAR(b->height, 12.0f - 12.0f / 14.0f, 0.0001f);
  // The impact waits for 12 / 14 - 2.5 (about -1.643).
  b->height = -1.64f;
  b->Think();
  // At -1.64 the boss is still just above the impact height of -1.643, so the fall goes on.
  EXPECT_EQ(b->layers[0].label, 21);
  b->height = -1.645f;
  {
    // The inner block limits the sound record to the one Think that strikes.
    const QueuedSounds queued;
    b->Think();
    EXPECT_EQ(queued.EffectSoundIds(), std::vector<int32_t>{0}) << "its sound on channel 0";
  }
  EXPECT_EQ(b->layers[0].label, 22);
  // After the strike the boss is sent back up to height 2 in flight mode 4.
  EXPECT_EQ(b->targetHeight, 2.0f);
  EXPECT_EQ(b->flightMode, 4);
}

// The height to climb to is fixed when the attack is planned: the current target height, but at
// least 5.5. From the ground that gives 5.5, and from 8 it stays 8.
TEST_F(B053Test, TheRisingAttackClimbsToAtLeastFiveAndAHalfAndComesBack) {
  for (const auto& [flying, rise] : {std::pair{0.0f, 5.5f}, {8.0f, 8.0f}}) {
    CMonsB053* b = Boss(0);
    b->targetHeight = b->height = flying;
    b->planState = 15;
    b->PlanActions();
    EXPECT_EQ(b->riseHeight, rise);
    Play(*b, 4);
    b->layers[0].label = 10;
    // Both heights go back to 0 after planning. The climb must therefore use the stored riseHeight
    // and not read the height again.
    b->height = 0.0f;
    b->targetHeight = 0.0f;
    b->Think();
    EXPECT_EQ(b->targetHeight, rise);
    EXPECT_EQ(b->flightMode, 2);
    EXPECT_EQ(b->layers[0].label, 11);
    b->velocity = 0.3f;
    // Half a unit below the goal already counts as arrived: 5.0 for a rise of 5.5 and 7.5 for one
    // of 8. The upward speed is then cut from 0.3 to 0.05, and the target height returns to 0.
    b->height = rise - 0.5f;
    b->layers[0].label = 20;
    b->Think();
    EXPECT_EQ(b->velocity, 0.05f);
    EXPECT_EQ(b->targetHeight, 0.0f);
    EXPECT_EQ(b->flightMode, 1);
    EXPECT_EQ(b->layers[0].label, 21);
  }
}

// The loss is measured from the HP stored when the climb starts. At tier 0, 150 of 1000 is enough
// and 149 is not; at tier 2 even 249 is too little, so the limit rises with the tier.
TEST_F(B053Test, TheCarriedMemberEscapesWhenTheBossLosesEnoughHpOnTheClimb) {
  struct Case {
    int32_t tier;
    float lost;
    bool escapes;
  };
  for (const Case c : {Case{0, 150.0f, true}, Case{0, 149.0f, false}, Case{2, 249.0f, false}}) {
    CMonsB053* b = Boss(c.tier);
    b->status.maxHp = b->status.hp = 1000.0f;
    CCharMgr* held = AddMember(1, 1);
    // A binding of 0 keeps the carry going. With -1 the grab would end for that reason, whatever
    // the HP.
    held->motion.ridingIndex = 0;
    b->planState = 17;
    b->bossWork[1] = 3;
    b->heldCharacter = held;
    Play(*b, 6);
    b->layers[0].label = 10;
    // The first update at process value 10 stores the starting HP and sets the pose code. It has
    // to run before the HP is lowered, or there would be no loss to measure.
    b->UpdateGrab();
    EXPECT_EQ(b->GetPoseCode(0xf0), 0x10);
    EXPECT_EQ(b->grabStartHp, 1000.0f);
    b->status.hp = 1000.0f - c.lost;
    b->UpdateGrab();
    EXPECT_EQ(b->bossWork[1] == 998, c.escapes) << c.tier << " " << c.lost;
    // An escape also clears the pose code; otherwise it stays for the rest of the carry.
    EXPECT_EQ(b->GetPoseCode(0xf0), c.escapes ? 0 : 0x10);
  }
}

// The four process values stand for different moments of the reach. Its end must not depend on
// which of them the motion had when it stopped.
TEST_F(B053Test, TheReachRaisesTheSecondSpeedAndEndsWheneverItsMotionStops) {
  for (const int32_t step : {0, 9, 10, 21}) {
    CMonsB053* b = Boss(2);
    b->planState = 17;
    b->bossWork[1] = 2;
    Play(*b, 5);
    b->layers[0].label = 10;
    b->UpdateGrab();
    EXPECT_FLOAT_EQ(b->motion.runMul, 2.0f * 1.25f) << "(1.5 + 0.25 x tier) x the speed at set-up";
    EXPECT_EQ(b->motion.maxSpeed, 0.2f) << "the move speed is not the one";
    // The reach stops playing at this process value.
    Play(*b, 0);
    b->layers[0].label = step;
    // The first update after the motion stops only moves on to the miss step, 998. The second one
    // ends the grab, starts the miss rest and puts runMul back.
    b->UpdateGrab();
    EXPECT_EQ(b->bossWork[1], 998) << step;
    b->UpdateGrab();
    EXPECT_EQ(b->planState, b->afterActionState) << step;
    EXPECT_EQ(b->work.queueRestTimer, static_cast<float>(b->grabRestMiss));
    // The factor returns to the set-up value, so the next reach multiplies 1.25 again and not the
    // raised 2.5.
    EXPECT_EQ(b->motion.runMul, 1.25f);
  }
}

TEST_F(B053Test, ABarrageShotWithAnEmptyPartyAimsAtTheTarget) {
  // With each slot at -1 there is no member to pick as the shot's aim.
  for (int32_t& slot : main.ActiveParty) slot = -1;
  CMonsB053* b = Boss(0);
  b->planState = 18;
  b->bossWork[1] = 3;
  Play(*b, 13);
  b->layers[0].label = 0;
  b->UpdateBarrage();
  // The shot is still fired and counted, so an empty party does not hold up the barrage.
  EXPECT_EQ(b->shotCount, 1);
  EXPECT_EQ(b->bossTimer[1], 2.0f);
  EXPECT_EQ(b->bossTimer[2], 20.0f);
}

// The end takes two updates: the stunned one moves to step 100 without firing, and the next leaves
// the state and sets the lock.
TEST_F(B053Test, AStunnedBarrageEndsAndLocksTheNextForThreeHundredTicks) {
  CMonsB053* b = Boss(0);
  b->planState = 18;
  b->afterActionState = 2;
  b->bossWork[1] = 3;
  Play(*b, 13);
  b->motion.stunTimers[0] = 30.0f;
  b->UpdateBarrage();
  EXPECT_EQ(b->bossWork[1], 100);
  EXPECT_EQ(b->shotCount, 0);
  EXPECT_EQ(b->planState, 18);
  // The stun is over before the second update, so leaving step 100 does not need the stun to last.
  b->motion.stunTimers[0] = 0.0f;
  b->UpdateBarrage();
  EXPECT_EQ(b->planState, 2);
  EXPECT_EQ(b->bossTimer[4], 300.0f);
  EXPECT_EQ(b->stunGuard, 1);
  // The lock keeps the 60 per cent barrage back.
  b->status.hp = 50.0f;
  b->PlanActions();
  EXPECT_NE(b->planState, 18);
}

TEST_F(B053Test, AShotGoesToTheFirstFreeDirectionOrStaysAtTheBoss) {
  CollisionMap map(main.mapRecord);
  map.Add("@CA_wall", BoxAround());
  // A z of 1 lies within the walls' span of -10 to 10, so a horizontal shot can meet them.
  const Vec4 from{0.0f, 0.0f, 1.0f, 1.0f};
  // Every try reaches 5 units or more: all blocked.
  const Vec4 blocked = FindShotOffset(from, Vec4{0.0f, 0.0f, 0.0f, 0.0f}, 5.0f, 0.0f);
  // When each try is blocked the offset is zero, which leaves the shot where it started.
  EXPECT_EQ(blocked.x, 0.0f);
  EXPECT_EQ(blocked.y, 0.0f);
  // From d = (-4.5, 0) with radius 2 only the try at 0 degrees stays
  // inside; the search starting at 45 degrees reaches it last.
  const Vec4 last = FindShotOffset(from, Vec4{-4.5f, 0.0f, 0.0f, 0.0f}, 2.0f, 0.785398f);
  // The try at 0 degrees lands at -4.5 + 2 = -2.5, inside the wall at -3. The first one, at 45
  // degrees, reaches only -4.5 + 1.414 = -3.086 and is blocked.
  EXPECT_NEAR(last.x, -2.5f, 0.001f);
  EXPECT_NEAR(last.y, 0.0f, 0.001f);
}

// A hit by the reach needs both bits of 0x8000100. The leader has one of them and is ignored, the
// guarding member has both but is passed over, and the search goes on to the third member within
// the same update.
TEST_F(B053Test, AFlashGuardingMemberIsPassedOverForAnotherHitInTheSameUpdate) {
  main.MemberState[0] = kMemberLeader;
  CPlayer guarding;
  guarding.guardHitTimer = 5.0f;  // it flash-guarded the reach
  game.partyChars.entries[1].character = &guarding;
  main.ActiveParty[1] = 1;
  main.MemberState[1] = kMemberInParty;
  CCharMgr* other = AddMember(2, 2);
  main.MemberState[2] = kMemberInParty;
  CMonsB053* b = Boss(0);
  b->planState = 17;
  b->bossWork[1] = 2;
  Play(*b, 5);
  b->layers[0].label = 21;
  leader->receivedHitFlags = 0x100;  // only one of the two bits
  guarding.receivedHitFlags = 0x8000101;
  other->receivedHitFlags = 0x8000100;
  b->UpdateGrab();
  // The two reach bits are cleared even for the member passed over, so this hit cannot count again
  // later. The unrelated bit 0x1 stays.
  EXPECT_EQ(guarding.receivedHitFlags, 0x1u);
  EXPECT_EQ(b->heldCharacter, other);
  EXPECT_EQ(b->bossWork[1], 3);
  EXPECT_EQ(other->receivedHitFlags, 0u);
  EXPECT_EQ(other->motion.parent, b) << "the boss holds it";
  // Catching the member does not set the pose code; that comes with the climb.
  EXPECT_EQ(b->GetPoseCode(0xf0), 0);
  // Death lets the member go.
  b->status.hp = 0.0f;
  // Death undoes both ends of the hold, the boss's heldCharacter and the member's parent.
  b->ProcessDeath(1);
  EXPECT_EQ(b->heldCharacter, nullptr);
  EXPECT_EQ(other->motion.parent, nullptr);
  EXPECT_EQ(b->cameraMode, 7);
  // The guarding player is a local object, so the party must stop pointing at it before the test
  // returns and destroys it.
  game.partyChars.entries[1].character = nullptr;
  main.ActiveParty[1] = -1;
}

// The member is turned to face along the boss or exactly against it, whichever is nearer. A yaw of
// 0.5 or -1.5 is within a quarter turn and becomes 0, while 2.5 becomes pi. 19.349556 is three
// whole turns plus 0.5, so it also becomes 0.
TEST_F(B053Test, TheCarriedMemberIsHeldInTheAirFacingAlongTheBossUntilItGetsLoose) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float yaw;        // the member's facing
    int32_t binding;  // the carrying effect's binding on the member
    int32_t step;     // the grab's step after the update
    float hold, yawAfter;
    float bossYaw = 0.0f;
  };
  // Whole turns away change nothing, and a huge, infinite or undefined yaw
  // (as a damaged map may place) lets the update end.
  for (const Case c : {Case{0.5f, 0, 3, 3.0f, 0.0f}, Case{-1.5f, 2, 3, 3.0f, 0.0f}, Case{2.5f, 0, 3, 3.0f, 3.1415927f},
                       Case{0.5f, -1, 998, 0.0f, 0.0f}, Case{19.349556f, 0, 3, 3.0f, 0.0f},
                       Case{21.349556f, 0, 3, 3.0f, 3.1415927f}, Case{1e30f, 0, 3, 3.0f, 0.0f},
                       Case{-1e30f, 0, 3, 3.0f, 0.0f}, Case{inf, 0, 3, 3.0f, 0.0f}, Case{-inf, 0, 3, 3.0f, 0.0f},
                       Case{std::nanf(""), 0, 3, 3.0f, 0.0f}, Case{0.5f, 0, 3, 3.0f, 1e30f, 1e30f},
                       Case{0.5f, 0, 3, 3.0f, inf, inf}, Case{0.5f, 0, 3, 3.0f, -inf, -inf}}) {
    CPlayer held;
    held.motion.yaw = c.yaw;
    held.motion.ridingIndex = c.binding;
    // The member starts grounded and with vertical speed, so the zeros checked below must come
    // from the update. They are expected in the lost binding's case too, so the carry is applied
    // before it ends.
    held.motion.verticalSpeed = 0.4f;
    held.motion.grounded = 1;
    held.holdTime = 3.0f;
    CMonsB053* b = Boss(0);
    b->motion.yaw = c.bossYaw;
    b->planState = 17;
    b->bossWork[1] = 3;
    b->heldCharacter = &held;
    held.motion.parent = b;
    Play(*b, 6);
    b->layers[0].label = 0;
    b->UpdateGrab();
    EXPECT_EQ(b->bossWork[1], c.step) << c.yaw << " " << c.binding;
    // The hold time survives while the binding lasts and drops to 0 when the binding is -1.
    EXPECT_EQ(held.holdTime, c.hold) << c.yaw << " " << c.binding;
    EXPECT_EQ(held.motion.grounded, 0);
    EXPECT_EQ(held.motion.verticalSpeed, 0.0f);
    // EXPECT_FLOAT_EQ accepts two infinities of the same sign as equal but never a NaN, so the
    // undefined yaw must really have become 0.
    EXPECT_FLOAT_EQ(held.motion.yaw, c.yawAfter) << c.yaw << " " << c.bossYaw;
    // The target yaw follows, or the member would start turning back at once.
    EXPECT_FLOAT_EQ(held.motion.targetYaw, held.motion.yaw);
    // Its death lets go.
    b->status.hp = 0.0f;
    // The member is a local of this pass, so the release at death also leaves the boss with no
    // pointer to it when the pass ends.
    b->ProcessDeath(1);
    EXPECT_EQ(held.motion.parent, nullptr);
    EXPECT_EQ(held.holdTime, 0.0f);
  }
}

TEST_F(B053Test, CameraPresetsByModeFarAndSub) {
  constexpr float kDegree = 0.0174533f;
  struct Case {
    int32_t mode, far, sub;
    // The angles t1 and t4 are given in degrees and converted for the comparison, because the
    // camera holds radians.
    float t0, t1Deg, t2, t4Deg, rate;
  };
  const Case cases[] = {
      {1, 0, 0, 14.0f, 38.0f, 1.5f, 10.0f, 0.025f},       {1, 1, 0, 18.0f, 38.0f, 1.0f, 14.0f, 0.025f},
      {2, 0, 20, 18.0f, 38.0f, 2.7f, 3.5f, 0.1f},         {2, 0, -1, 18.0f, 38.0f, 2.5f, 6.0f, 1.0f / 7.0f},
      {3, 1, 0, 18.0f, 38.0f, 2.5f, 6.0f, 1.0f / 45.0f},  {4, 1, 1, 22.0f, 38.0f, 1.5f, 10.0f, 0.05f},
      {4, 0, 2, 14.0f, 38.0f, 1.5f, 10.0f, 1.0f / 60.0f}, {5, 0, 0, 14.0f, 32.0f, 1.5f, 8.0f, 0.025f},
      {5, 1, 1, 21.0f, 38.0f, 2.0f, 25.0f, 0.05f},        {6, 1, 0, 13.0f, 38.0f, 1.1f, 14.0f, 1.0f / 45.0f},
      {7, 0, 0, 14.0f, 34.0f, 0.0f, 20.0f, 1.0f},
  };
  for (const Case& c : cases) {
    // A new boss for each row keeps the last preset of one row from making the next look like a
    // repeat.
    CMonsB053* b = Boss(0);
    b->SetCameraPreset(c.mode, c.far, c.sub);
    EXPECT_FLOAT_EQ(b->target[0], c.t0) << c.mode << " " << c.far << " " << c.sub;
    EXPECT_NEAR(b->target[1], c.t1Deg * kDegree, 1e-5f) << c.mode << " " << c.far << " " << c.sub;
    EXPECT_FLOAT_EQ(b->target[2], c.t2) << c.mode << " " << c.far << " " << c.sub;
    EXPECT_NEAR(b->target[4], c.t4Deg * kDegree, 1e-5f) << c.mode << " " << c.far << " " << c.sub;
    EXPECT_FLOAT_EQ(b->rate, c.rate) << c.mode << " " << c.far << " " << c.sub;
    EXPECT_EQ(b->mode, c.mode == 7 ? 3 : 2);
    EXPECT_EQ(b->state, c.mode == 7 ? 2 : 0);
    // The same three again write nothing.
    b->target[0] = -1.0f;
    // No preset has a first value of -1, so the mark survives only if the repeated call returns
    // early. Without that, each call would write the preset's values again.
    b->SetCameraPreset(c.mode, c.far, c.sub);
    EXPECT_EQ(b->target[0], -1.0f);
  }
}

// The flag keeps its value at exactly 3 units: 0 stays 0 and 1 stays 1, which stops it from
// flickering at the limit. The starting value 7 is neither on nor off, and the distance alone
// settles it.
TEST_F(B053Test, TheFarFlagTurnsOnBeyondThreeBehindAndOffWithinIt) {
  struct Case {
    int32_t from;
    float y;  // the controlled character's y; the boss at the origin, camera yaw 0
    int32_t to;
  };
  for (const Case c : {Case{0, 3.5f, 1}, Case{0, 3.0f, 0}, Case{1, 3.0f, 1}, Case{1, 2.5f, 0}, Case{7, 3.5f, 1},
                       Case{7, 2.5f, 0}}) {
    CMonsB053* b = BossBeforeLeader(c.y);
    b->cameraFar = c.from;
    b->UpdateCamera();
    EXPECT_EQ(b->cameraFar, c.to) << c.from << " " << c.y;
  }
}

// At 12.5 the near values still hold, an orbit of 12 and a goal of 45 degrees; at 14.5 they are 20
// and 11.25. With orbitOn at 0 the goal is 0, but the orbit still follows the distance.
TEST_F(B053Test, TheViewAngleNarrowsAndTheOrbitGrowsBeyondTwelveAndAHalfBehind) {
  constexpr float kDegree = 0.0174533f;
  struct Case {
    float y;  // the controlled character's y; the boss at the origin, camera yaw 0
    uint8_t orbitOn;
    float orbit, goalDeg;
  };
  for (const Case c : {Case{14.5f, 1, 20.0f, 11.25f}, Case{12.5f, 1, 12.0f, 45.0f}, Case{5.0f, 1, 12.0f, 45.0f},
                       Case{14.5f, 0, 20.0f, 0.0f}}) {
    CMonsB053* b = BossBeforeLeader(c.y);
    b->orbitOn = c.orbitOn;
    b->UpdateViewAngle();
    // The flag is a uint8_t, which a stream would print as a character, so it is converted to int
    // for the message.
    EXPECT_NEAR(b->viewAngleGoal, c.goalDeg * kDegree, 1e-5f) << c.y << " " << int{c.orbitOn};
    EXPECT_EQ(b->orbitOn, c.orbitOn) << "a goal of 0 sets the orbit word for this frame only";
    EXPECT_FLOAT_EQ(main.camera.specialParams.p[26].f, c.orbit) << c.y;
    EXPECT_FLOAT_EQ(main.camera.specialParams.p[27].f, 3.0f);
  }
}

}  // namespace
