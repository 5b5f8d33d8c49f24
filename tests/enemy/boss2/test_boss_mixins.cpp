// The pieces second-family bosses carry, on the rig: the fight camera's
// eased channels and the blocks it pushes, the minion pool, the
// after-images and vertical flight.
#include <gtest/gtest.h>

#include <cmath>

#include "core/memory/mem_alloc.h"
#include "game/scene/game.h"
#include "tests/support/boss_rig_fixture.h"
#include "tests/support/queued_sounds.h"

namespace {

using BossCameraTest = BossRigFixture;

// SetTargets compares each target with its channel's end. A different one restarts the channel at
// position 0 from its present output, which avoids a jump; an equal one lets the motion go on with
// the new rate.
TEST_F(BossCameraTest, ResetSettlesTheDefaultsAndOnlyChangedTargetsRestart) {
  BossRig* rig = Rig();
  rig->CBossC_Camera::Reset();
  static constexpr float kDefaults[5] = {16.0f, 0.6283188f, 4.0f, 0.0f, 0.1396264f};
  for (int32_t c = 0; c < 5; ++c) {
    EXPECT_EQ(rig->tween[c].output, kDefaults[c]) << c;
    EXPECT_EQ(rig->tween[c].position, 1.0f);
    EXPECT_EQ(rig->CBossC_Camera::target[c], kDefaults[c]);
  }
  EXPECT_EQ(rig->CBossC_Camera::mode, 1);
  EXPECT_EQ(rig->state, 0);

  rig->tween[0].output = 12.0f;
  rig->CBossC_Camera::target[0] = 20.0f;  // changed: restarts from its output
  rig->CBossC_Camera::target[2] = 4.0f;   // equal to its end: keeps going, new rate
  rig->tween[2].position = 0.5f;
  // NaN compares unequal to any value, so this channel counts as changed and restarts.
  rig->CBossC_Camera::target[3] = std::nanf("");
  rig->rate = 0.125f;
  rig->SetTargets();
  // The start is the output of 12, not the old end of 16.
  EXPECT_EQ(rig->tween[0].start, 12.0f);
  EXPECT_EQ(rig->tween[0].end, 20.0f);
  EXPECT_EQ(rig->tween[0].position, 0.0f);
  EXPECT_EQ(rig->tween[2].position, 0.5f);
  EXPECT_EQ(rig->tween[3].position, 0.0f);
  for (const BossCameraTween& t : rig->tween) EXPECT_EQ(t.rate, 0.125f);
}

// Advance adds the rate to the position, holds it at 1 and then applies the smooth step between
// start and end.
TEST_F(BossCameraTest, AdvanceEasesByTheSmoothStep) {
  struct Case {
    float position, rate, eased;
  };
  FrameRate(30.0f);  // a step of one tick
  // Traced for a start of 2 and an end of 6: position 0.25 eases to 0.15625, giving 2.625; 0.9 +
  // 0.5 is held at 1, giving 6.
  for (const Case c : {Case{0.5f, 0.0f, 0.5f}, Case{0.25f, 0.0f, 0.15625f}, Case{0.0f, 0.25f, 0.15625f},
                       Case{0.9f, 0.5f, 1.0f}, Case{0.0f, 0.0f, 0.0f}}) {
    CBossC_Camera cam;
    cam.tween[0] = {2.0f, 6.0f, 0.0f, c.position, c.rate};
    cam.Advance();
    EXPECT_NEAR(cam.tween[0].output, 2.0f + 4.0f * c.eased, 1e-5f) << c.position << " " << c.rate;
  }
}

TEST_F(BossCameraTest, APushFillsTheBlockWordsAndPointsAtTheLookAt) {
  BossRig* rig = Rig();
  rig->CBossC_Camera::Reset();
  // State 1 is the running state, in which word 8 is pushed as 0.
  rig->state = 1;
  rig->orbitWord = 7;
  ASSERT_TRUE(rig->PushCamera(1.5f, 0.0f, 6.283186f, 20.0f, 3.0f));
  const SpecialCameraBlock& b = rig->cameraBlocks.back();
  EXPECT_EQ(b.p[0].f, 16.0f);
  EXPECT_EQ(b.p[1].f, 0.6283188f);
  // The block's order is not the channels' order: word 2 takes channel 4 and word 3 takes channel
  // 2.
  EXPECT_EQ(b.p[2].f, 0.1396264f);
  EXPECT_EQ(b.p[3].f, 4.0f);
  EXPECT_EQ(b.p[4].f, 0.0f);
  EXPECT_EQ(b.p[5].f, 1.5f);
  EXPECT_EQ(b.p[6].i, 1);
  EXPECT_EQ(b.p[7].i, 1);
  EXPECT_EQ(b.p[8].i, 0);
  EXPECT_EQ(b.p[23].i, 7);
  EXPECT_EQ(b.p[26].f, 20.0f);
  EXPECT_EQ(b.p[27].f, 3.0f);
  // The block holds the address of the rig's look-at point, not a copy, so the rig has to outlive
  // the camera's use of it.
  EXPECT_EQ(b.p31, &rig->lookAt);
  EXPECT_EQ(main.camera.specialMode, 1);
}

TEST_F(BossCameraTest, TheHoldWordsByState) {
  struct Case {
    int32_t state, hold;
    std::vector<int32_t> words;  // word 8 of each push; a call after the last pushes nothing
  };
  // State 2 pushes its hold once and then refuses. In state 0 the words fit a hold falling by one
  // a push, with 1 while it is above 3: from 7, the values 7 to 4 give 1 and 3 to 0 give 0. Once
  // it has run out, state 1 goes on pushing 0.
  for (const Case& c : {Case{2, 20, {20}}, Case{0, 7, {1, 1, 1, 1, 0, 0, 0, 0}}, Case{0, 3, {0, 0, 0, 0}},
                        Case{0, 0, {0, 0}}}) {
    BossRig* rig = Rig();
    rig->CBossC_Camera::Reset();
    rig->state = c.state;
    rig->hold = c.hold;
    for (size_t k = 0; k < c.words.size(); ++k) {
      ASSERT_TRUE(rig->PushCamera()) << k;
      EXPECT_EQ(rig->cameraBlocks.back().p[8].i, c.words[k]) << c.state << " " << c.hold << " " << k;
    }
    if (c.state == 2) {
      EXPECT_FALSE(rig->PushCamera());
      EXPECT_FALSE(rig->PushCamera());
    } else {
      // A hold that has run out leaves the camera in the running state.
      EXPECT_EQ(rig->state, 1);
    }
  }
}

TEST_F(BossCameraTest, AFrozenGameOrADyingBossPushesNothing) {
  BossRig* rig = Rig();
  rig->CBossC_Camera::Reset();
  // The two reasons to refuse are tried one after the other, with the bit cleared in between, so
  // each has to work alone. A refusal adds no block and leaves the camera's mode at 0.
  game.EventStateBits |= 0x4;
  EXPECT_FALSE(rig->PushCamera());
  game.EventStateBits &= ~0x4u;
  rig->motion.deathTimer = 0.5f;
  EXPECT_FALSE(rig->PushCamera());
  EXPECT_TRUE(rig->cameraBlocks.empty());
  EXPECT_EQ(main.camera.specialMode, 0);
}

// A minion that counts the hit reactions it is made to play.
class ReactingMinion : public CMonsSAI {
public:
  void ReactToHit(const HitParams*, int32_t, int32_t, uint32_t, Vec4*, int32_t, float, float, int32_t,
                  CCharMgr*) override {
    ++reactions;
  }
  int32_t reactions = 0;
};

class BossSummonTest : public BossRigFixture {
protected:
  static constexpr uint32_t kMinion = 0x01;
  // The pool is set up with this full code, while Spawn takes the bare number.
  static constexpr int32_t kMinionCode = 0x100001;
  // A minion of the pool's number, dead and faded (or parked) out of play.
  CMonster* Fallen(float x) {
    CMonster* m = Spawn(kMinion, Vec4{x, 0.0f, 0.0f, 1.0f});
    // Zero health, a finished fade and a long-run death timer together make the minion one the
    // pool may revive.
    m->status.hp = 0.0f;
    m->motion.deathFade = 0.0f;
    m->motion.deathTimer = 200.0f;
    return m;
  }
};

TEST_F(BossSummonTest, CapacityZeroOrAFailedAllocationRefusesQuietly) {
  BossRig* rig = Rig();
  // The free bytes are compared after each refusal, so a failed Setup must not keep any memory.
  const uint32_t before = GetMemHeap().FreeBytes();
  // The last capacity asks for more records than the heap can give. It ends like zero and negative
  // ones: no records, and Reserve and Update answer -1.
  for (int32_t capacity : {0, -3, 100000000}) {
    rig->summon.Setup(rig, kMinionCode, capacity, -1, -1, 0.0f);
    EXPECT_EQ(rig->summon.capacity, 0) << capacity;
    EXPECT_EQ(rig->summon.records, nullptr);
    EXPECT_EQ(rig->summon.Reserve(Vec4{}), -1);
    EXPECT_EQ(rig->summon.Update(), -1);
    EXPECT_EQ(GetMemHeap().FreeBytes(), before);
  }
}

// Adoption goes in the order of placing and skips the minion of another number, the dead one and
// the one parked far away. That leaves three, and the capacity of 2 shuts out the last.
TEST_F(BossSummonTest, SetupAdoptsThePlacedLivingMinionsUpToCapacity) {
  CMonster* a = Spawn(kMinion, Vec4{3.0f, 0.0f, 0.0f, 1.0f});
  Spawn(0x02, Vec4{4.0f, 0.0f, 0.0f, 1.0f});
  Fallen(5.0f);
  CMonster* parked = Spawn(kMinion, Vec4{-60000.0f, 0.0f, 0.0f, 1.0f});
  (void)parked;
  CMonster* b = Spawn(kMinion, Vec4{6.0f, 0.0f, 0.0f, 1.0f});
  Spawn(kMinion, Vec4{7.0f, 0.0f, 0.0f, 1.0f});
  BossRig* rig = Rig();
  rig->summon.Setup(rig, kMinionCode, 2, -1, -1, 0.0f);
  ASSERT_EQ(rig->summon.capacity, 2);
  EXPECT_EQ(rig->summon.records[0].monster, a);
  EXPECT_EQ(rig->summon.records[1].monster, b);
  // State 99 marks a record whose minion is in play; such a record is not free, so Reserve finds
  // no place.
  for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(rig->summon.records[i].state, 99);
  EXPECT_EQ(rig->summon.records[1].position.x, 6.0f);
  // Adoption also makes the place where the minion stands its revive position.
  EXPECT_EQ(b->objFlags.revivePos.x, 6.0f);
  EXPECT_EQ(rig->summon.CountFree(), 0);
  EXPECT_EQ(rig->summon.Reserve(Vec4{}), -1);
}

TEST_F(BossSummonTest, AFailedRevivalFreesItsRecord) {
  BossRig* rig = Rig();
  rig->summon.Setup(rig, kMinionCode, 3, -1, 318, 0.0f);
  // Reserve claims a record and returns its index. No fallen minion exists here, so the revival
  // due at the next update has nothing to bring back.
  EXPECT_EQ(rig->summon.Reserve(Vec4{1.0f, 2.0f, 0.0f, 1.0f}), 0);
  EXPECT_EQ(rig->summon.CountFree(), 2);
  // Created before the update so that it is in place when the appear sound is made.
  const QueuedSounds queued;
  EXPECT_EQ(rig->summon.Update(), -1);
  EXPECT_EQ(rig->summon.CountFree(), 3);
  EXPECT_EQ(sounds.Ids(), std::vector<int32_t>{318}) << "the appear sound all the same";
  EXPECT_EQ(queued.EffectSoundIds(), std::vector<int32_t>{0}) << "on channel 0";
}

TEST_F(BossSummonTest, TwoRecordsDueTogetherReviveOverTwoUpdates) {
  // Two fallen minions lie ready, so the wait in the second record comes from the limit of one
  // revival an update, not from a lack of minions.
  CMonster* first = Fallen(-100000.0f);
  CMonster* second = Fallen(-100000.0f);
  BossRig* rig = Rig();
  rig->summon.Setup(rig, kMinionCode, 4, -1, -1, 2.0f);
  ASSERT_EQ(rig->summon.Reserve(Vec4{1.0f, 0.0f, 0.0f, 1.0f}), 0);
  ASSERT_EQ(rig->summon.Reserve(Vec4{2.0f, 0.0f, 0.0f, 1.0f}), 1);
  // The delta equals the delay of 2, so one update runs the whole delay down.
  rig->bossClockDelta = 2.0f;
  EXPECT_EQ(rig->summon.Update(), -1);  // both appear and wait, the delay lowered to 0
  EXPECT_EQ(rig->summon.records[0].state, 2);
  EXPECT_EQ(rig->summon.records[1].delayLeft, 0.0f);
  // Update returns the index of the record it revived, or -1 for none. The second record is due
  // too but stays in state 2 until the next call.
  EXPECT_EQ(rig->summon.Update(), 0);
  EXPECT_EQ(rig->summon.records[0].monster, first);
  EXPECT_EQ(rig->summon.records[1].state, 2);
  EXPECT_EQ(rig->summon.Update(), 1);
  EXPECT_EQ(rig->summon.records[1].monster, second);
  // The revived minion stands at the place given to Reserve, not where it was parked.
  EXPECT_EQ(second->GetPos()->x, 2.0f);
  EXPECT_EQ(rig->summon.records[1].state, 99);
  EXPECT_EQ(rig->summon.Update(), -1);
}

TEST_F(BossSummonTest, TheBossesDeathKillsItsMinionsAndFadedOnesAreParkedAndFreed) {
  auto* alive = new ReactingMinion();
  Place(*alive, kMinion, Vec4{3.0f, 0.0f, 0.0f, 1.0f});
  CMonster* faded = Spawn(kMinion, Vec4{4.0f, 0.0f, 0.0f, 1.0f});
  BossRig* rig = Rig();
  // Setup comes while both minions are alive, because it adopts living ones alone; the deaths are
  // set afterwards.
  rig->summon.Setup(rig, kMinionCode, 3, -1, -1, 0.0f);
  ASSERT_EQ(rig->summon.CountFree(), 1);
  faded->status.hp = 0.0f;
  // A fade of 0.05 is not quite 0, yet it already counts as faded at this death timer.
  faded->motion.deathFade = 0.05f;
  faded->motion.deathTimer = 90.0f;
  rig->status.hp = 0.0f;
  EXPECT_EQ(rig->summon.Update(), -1);
  EXPECT_LT(alive->GetParam(2), 1.0f);
  EXPECT_EQ(alive->reactions, 0) << "killed without a hit reaction";
  EXPECT_EQ(faded->GetPos()->x, -100000.0f);
  // Home and revive points move out with the minion, so neither still refers to its old place in
  // the fight.
  EXPECT_EQ(faded->homePoint.x, -100000.0f);
  EXPECT_EQ(faded->objFlags.revivePos.x, -100000.0f);
  EXPECT_EQ(faded->motion.drawColour.w, 0.0f);
  EXPECT_EQ(faded->lockHeld, 0);
  EXPECT_EQ(rig->summon.records[1].state, 0);
  EXPECT_EQ(rig->summon.records[1].monster, nullptr);
  // The minion just killed keeps its record, as it has not faded yet; of three records, two are
  // free.
  EXPECT_EQ(rig->summon.records[0].monster, alive);
  EXPECT_EQ(rig->summon.CountFree(), 2);
}

using BossZanzoTest = BossRigFixture;

TEST_F(BossZanzoTest, ImagesAreTakenEveryFourthTickAndDrawnNewestFirst) {
  BossRig* rig = Rig();
  // The rig is both the carrier of the images and the owner they are taken from.
  rig->Attach(rig);
  // An image lasts ten ticks, so three taken four ticks apart overlap.
  rig->life = 10;
  // Dying, so that its opacity fades.
  rig->motion.deathTimer = 12.0f;
  rig->motion.deathFade = 0.8f;
  rig->motion.easedValue = 0.3f;  // the warp fade is not the opacity
  std::vector<int32_t> taken;
  for (int32_t tick = 0; tick < 9; ++tick) {
    // The half tick shows that the count of four goes by whole ticks.
    game.time.GameTicks = static_cast<float>(tick) + 0.5f;
    const int8_t before = rig->next;
    rig->CBossC_Zanzo::Update();
    if (rig->next != before) taken.push_back(tick);
    // Lowered after tick 4 has taken its image, so the images of ticks 0 and 4 keep 0.8 and that
    // of tick 8 gets 0.5.
    if (tick == 4) rig->motion.deathFade = 0.5f;
  }
  EXPECT_EQ(taken, (std::vector<int32_t>{0, 4, 8}));
  // Ages now: 10 - 8 = 2, 10 - 4 = 6, 10.
  const std::vector<ZanzoImage> images = rig->Images();
  ASSERT_EQ(images.size(), 3u);
  EXPECT_EQ(images[0].index, 2);
  // Alpha is ticks left times the opacity stored with the image, divided by the life: 10 * 0.5 /
  // 10 = 0.5 for the newest and 2 * 0.8 / 10 = 0.16 for the oldest.
  EXPECT_FLOAT_EQ(images[0].alpha, 10.0f * 0.5f / 10.0f);
  EXPECT_EQ(images[1].index, 1);
  EXPECT_FLOAT_EQ(images[1].alpha, 6.0f * 0.8f / 10.0f);
  EXPECT_EQ(images[2].index, 0);
  EXPECT_FLOAT_EQ(images[2].alpha, 2.0f * 0.8f / 10.0f);
}

TEST_F(BossZanzoTest, ALifeAboveAByteStillDraws) {
  BossRig* rig = Rig();
  rig->Attach(rig);
  // 200 does not fit a signed byte, where it would turn negative and the image would count as
  // expired.
  rig->life = 200;
  rig->motion.easedValue = 0.3f;  // a warp fade leaves a living owner whole
  game.time.GameTicks = 8.0f;
  rig->CBossC_Zanzo::Update();
  const std::vector<ZanzoImage> images = rig->Images();
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(rig->ticksLeft[0], 200);
  EXPECT_FLOAT_EQ(images[0].alpha, 1.0f);
}

using BossFlyingTest = BossRigFixture;

// The new target is compared with the old target, not with the present height: 5.009 is within
// 0.01 of 5 and is ignored though the boss is at height 0, while 5.02 starts a flight.
TEST_F(BossFlyingTest, AStartWithinAHundredthOfTheTargetChangesNothing) {
  BossRig* rig = Rig();
  rig->targetHeight = 5.0f;
  rig->height = 0.0f;
  rig->Start(1, 5.009f, 2.0f, 0.1f);
  EXPECT_EQ(rig->flightMode, 0);
  EXPECT_EQ(rig->flightPhase, 0);
  EXPECT_EQ(rig->targetHeight, 5.0f);
  rig->Start(1, 5.02f, 2.0f, -0.0001f);
  EXPECT_EQ(rig->flightPhase, 1);
  EXPECT_EQ(rig->maxSpeed, 2.0f);
  // The acceleration given is too small to be of use, so it is raised to the least value of 0.001.
  EXPECT_EQ(rig->acceleration, 0.001f);
}

TEST_F(BossFlyingTest, AFullSpeedDescentEndsExactlyOnTheTargetAtRest) {
  BossRig* rig = Rig();
  rig->motion.lastGroundPoint.z = 2.0f;
  rig->height = 10.0f;
  rig->targetHeight = 10.0f;
  // The upper bits of this word belong to other users; flight may change the low four bits but
  // must keep 0x130.
  rig->motion.propWordB[0] = 0x130;
  rig->Start(4, 0.0f, 1.0f, 0.5f);
  // The speed is given without a direction. The target lies below, so it is stored as negative.
  EXPECT_EQ(rig->maxSpeed, -1.0f);
  rig->bossClockDelta = 1.0f;
  std::vector<float> heights;
  // The flight mode drops to 0 on arrival; the bound of 12 keeps a descent that misses its target
  // from looping on.
  for (int32_t k = 0; k < 12 && rig->flightMode != 0; ++k) {
    rig->CBossC_Flying::Update();
    heights.push_back(rig->height);
  }
  ASSERT_EQ(heights.size(), 10u);
  // The first step is already a whole unit, so this mode starts at full speed without building up
  // by 0.5 a tick. Ten steps lead from 10 to exactly 0.
  for (size_t k = 0; k < heights.size(); ++k) EXPECT_EQ(heights[k], 9.0f - static_cast<float>(k));
  EXPECT_EQ(rig->velocity, 0.0f);
  EXPECT_EQ(rig->flightPhase, 0);
  // The model's z is the flight height plus the ground's height of 2, less a small sink of 0.05.
  EXPECT_EQ(rig->motion.position.z, 0.0f + 2.0f - 0.05f);
  EXPECT_EQ(rig->motion.propWordB[0] & ~0xf, 0x130);
}

TEST_F(BossFlyingTest, TheBrakingLookAheadStopsAfter256Steps) {
  struct Case {
    float target;
    int32_t phase;
  };
  // Cruising up at 1 with a brake of 0.001 a tick: stopping takes 1000
  // steps, but the look-ahead sees 256 of them, about 223 units.
  for (const Case c : {Case{300.0f, 2}, Case{200.0f, 3}}) {
    BossRig* rig = Rig();
    // The fields are set directly to begin in the cruise phase, without the climb up to speed.
    rig->flightMode = 1;
    rig->flightPhase = 2;
    rig->velocity = rig->maxSpeed = 1.0f;
    rig->acceleration = 0.001f;
    rig->targetHeight = c.target;
    rig->bossClockDelta = 1.0f;
    rig->CBossC_Flying::Update();
    // The look-ahead reaches about 224 from height 1. A target of 200 is within that and starts
    // the braking phase, 3; one of 300 is not and the cruise goes on.
    EXPECT_EQ(rig->flightPhase, c.phase) << c.target;
    EXPECT_EQ(rig->height, 1.0f);
  }
}

TEST_F(BossFlyingTest, AFloorDropOfOverAHundredKeepsTheRememberedFloor) {
  struct Case {
    float floor, ground, kept;
  };
  // A drop from 150 to 20 is 130 and is refused, so the floor stays 150; one to 60 is 90 and is
  // taken. A rise is taken as well.
  for (const Case c : {Case{150.0f, 20.0f, 150.0f}, Case{150.0f, 60.0f, 60.0f}, Case{0.0f, 30.0f, 30.0f}}) {
    BossRig* rig = Rig();
    rig->floor = c.floor;
    rig->motion.lastGroundPoint.z = c.ground;
    rig->CBossC_Flying::Update();
    // The kept floor is written back into the ground point, so the two agree after the update.
    EXPECT_EQ(rig->motion.lastGroundPoint.z, c.kept) << c.ground;
    EXPECT_EQ(rig->floor, c.kept);
    EXPECT_EQ(rig->motion.position.z, c.kept - 0.05f);
  }
}

}  // namespace
