// Steps the second family's bosses share: the timed turn, the look-at ring,
// the preset record, the eased value, the settled camera, the stun guard and the locked push.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "enemy/boss2/boss_kit.h"
#include "model/model_node.h"
#include "tests/support/model_tree_builder.h"
#include "tests/support/boss_rig_fixture.h"

namespace {

using BossKitTest = BossRigFixture;

// The first call turns a wait in ticks into a deadline on the frame counter and sets the ticks to
// 0; later calls just compare the counter with the deadline.
TEST_F(BossKitTest, TheTurnWaitEndsWhenTheFrameCounterReachesItsDeadline) {
  struct Case {
    uint32_t start;
    int32_t ticks;
    uint32_t deadline;          // after the first call
    std::vector<bool> reached;  // one call per tick from the start
  };
  // Traced: starting at 100 with 3 ticks gives deadline 103, reached on the fourth call. With 0
  // ticks the deadline stays as it was, here 0, and is reached at once. The last case has its
  // deadline on the highest counter value.
  for (const Case& c : {Case{100, 3, 103, {false, false, false, true}}, Case{100, 0, 0, {true}},
                        Case{0xfffffffeu, 1, 0xffffffffu, {false, true}}}) {
    BossRig* rig = Rig();
    TickChar* target = AddChar(1);
    const Vec4 at{4.0f, 0.0f, 0.0f, 1.0f};
    target->SetPosV(&at);
    rig->motion.target = target;
    uint32_t deadline = 0;
    int32_t ticks = c.ticks;
    for (size_t k = 0; k < c.reached.size(); ++k) {
      // The counter is moved by hand, one per call, since no update runs here.
      rig->thinkState.updateCounter = c.start + static_cast<uint32_t>(k);
      EXPECT_EQ(RunTurnWait(rig, deadline, ticks, 1.5f, -45.0f, 45.0f), c.reached[k]) << c.start << " " << k;
      EXPECT_EQ(deadline, c.deadline);
      EXPECT_EQ(ticks, 0);
      EXPECT_EQ(rig->motion.speedFactor, 1.5f);
    }
  }
}

// The caller owns the ring, the next index and the filled count. The mean divides by the filled
// count, so empty slots do not pull it toward zero.
TEST_F(BossKitTest, TheLookRingAveragesTheFilledSlotsAndOverwritesTheOldest) {
  Vec4 ring[4]{};
  int32_t index = 0, count = 0;
  struct Step {
    float x, mean;
    int32_t index, count;
  };
  // The fourth push wraps the index to 0, and the fifth replaces the first value, 4, by 12: (12 +
  // 8 + 0 + 4) / 4 = 6.
  for (const Step s : {Step{4.0f, 4.0f, 1, 1}, Step{8.0f, 6.0f, 2, 2}, Step{0.0f, 4.0f, 3, 3},
                       Step{4.0f, 4.0f, 0, 4}, Step{12.0f, 6.0f, 1, 4}}) {
    // Y is the negative of x and z is constant, so a mix-up between axes would show.
    const Vec4 mean = PushLookRing(ring, index, count, Vec4{s.x, -s.x, 1.0f, 1.0f});
    EXPECT_FLOAT_EQ(mean.x, s.mean) << s.x;
    EXPECT_FLOAT_EQ(mean.y, -s.mean);
    EXPECT_FLOAT_EQ(mean.z, 1.0f);
    EXPECT_EQ(index, s.index);
    EXPECT_EQ(count, s.count);
  }
}

TEST_F(BossKitTest, APresetIsRecordedOnlyWhenPresetZoneOrArgumentChanged) {
  int32_t preset = 1, zone = 0, arg = 1;
  // The record holds pointers, so Change writes the new values into these three integers even
  // though the record itself is const.
  const CameraPresetRecord record{&preset, &zone, &arg};
  struct Case {
    int32_t p, z, a;
    bool changed;
  };
  // The first case repeats the starting values and counts as no change; after that preset, zone
  // and argument are changed one at a time, with repeats in between.
  for (const Case c : {Case{1, 0, 1, false}, Case{2, 0, 1, true}, Case{2, 0, 1, false}, Case{2, 1, 1, true},
                       Case{2, 1, 0, true}, Case{2, 1, 0, false}}) {
    EXPECT_EQ(record.Change(c.p, c.z, c.a), c.changed) << c.p << c.z << c.a;
    EXPECT_EQ(preset, c.p);
    EXPECT_EQ(zone, c.z);
    EXPECT_EQ(arg, c.a);
  }
}

TEST_F(BossKitTest, AnEasedValueFollowsASmoothStepAndRestartsFromWhereItIsOnANewGoal) {
  FrameRate(30.0f);  // one tick a frame
  // A position of 1 means at rest. The first call brings a goal of 2, different from the stored 0,
  // so it restarts at position 0 before stepping.
  float start = 0.0f, goal = 0.0f, value = 0.0f, position = 1.0f;
  // Rate 0.25: positions 0.25, 0.5; the smooth step gives 0.15625, 0.5.
  EXPECT_FLOAT_EQ(StepEased(start, goal, value, position, 0.25f, 2.0f), 0.3125f);
  // The smooth step is p * p * (3 - 2 * p): at 0.25 it gives 0.0625 * 2.5 = 0.15625, times the
  // distance 2 is 0.3125; at 0.5 it gives 0.5, so 1.0.
  EXPECT_FLOAT_EQ(StepEased(start, goal, value, position, 0.25f, 2.0f), 1.0f);
  // A new goal starts from 1.0 at position 0.
  EXPECT_FLOAT_EQ(StepEased(start, goal, value, position, 0.25f, 0.0f), 1.0f - 0.15625f);
  EXPECT_EQ(start, 1.0f);
  // These steps would carry the position from 0.25 to 1.75; it is held at 1, so the value lands on
  // the goal exactly.
  for (int i = 0; i < 6; ++i) StepEased(start, goal, value, position, 0.25f, 0.0f);
  EXPECT_EQ(position, 1.0f);
  EXPECT_EQ(value, 0.0f);
}

TEST_F(BossKitTest, SnapPutsEveryChannelAtRestOnItsTarget) {
  BossRig* rig = Rig();
  rig->CBossC_Camera::Reset();
  const float targets[5] = {16.5f, 0.8028515f, 3.75f, 0.0f, 0.0349066f};
  for (int32_t c = 0; c < 5; ++c) rig->target[c] = targets[c];
  rig->rate = 0.02f;
  // Snap writes start, end and output alike and puts the position at 1, so nothing is left to
  // ease.
  rig->Snap();
  for (int32_t c = 0; c < 5; ++c) {
    const BossCameraTween& t = rig->tween[c];
    EXPECT_EQ(t.start, targets[c]) << c;
    EXPECT_EQ(t.end, targets[c]);
    EXPECT_EQ(t.output, targets[c]);
    EXPECT_EQ(t.position, 1.0f);
    EXPECT_EQ(t.rate, 0.02f);
  }
  // Advancing a channel at rest must leave its output alone, even though it has a rate.
  rig->Advance();
  EXPECT_EQ(rig->tween[0].output, 16.5f);
}

// Points at or above the threshold are cut to one below it and lower ones are kept, 50 and 40 to
// 39 but 5 to 5. With the guard already on, neither the points nor the layer flag are touched.
TEST_F(BossKitTest, TheStunGuardKeepsPointsBelowTheThresholdOnlyWhenItComesOn) {
  struct Case {
    uint8_t guard;
    int32_t points, threshold, after;
  };
  for (const Case c : {Case{0, 50, 40, 39}, Case{0, 40, 40, 39}, Case{0, 39, 40, 39}, Case{0, 5, 40, 5},
                       Case{1, 50, 40, 50}}) {
    BossRig* rig = Rig();
    ModelNode* layerNode = model_tree::Root("layer");
    rig->motion.layerNode[0] = layerNode;
    rig->stunGuard = c.guard;
    rig->motion.stunPoints = c.points;
    rig->motion.stunResistance = c.threshold;
    // The flag is cleared first, so finding it set afterwards can only come from EngageStunGuard.
    rig->ResetActFlag2(-1, 0x1);
    EngageStunGuard(rig);
    EXPECT_EQ(rig->stunGuard, 1);
    EXPECT_EQ(rig->motion.stunPoints, c.after) << c.points;
    EXPECT_EQ((rig->layers[0].actFlags2 & 0x1) != 0, c.guard == 0) << c.points;
    rig->motion.layerNode[0] = nullptr;
    model_tree::Free(layerNode);
  }
}

// The lock is a plain word, 1 while held and 0 when free, taken by the constructor and released at
// the end of the scope.
TEST(DisplacementLockTest, ThePushWaitsForTheHolderAndLeavesTheWordFree) {
  uint32_t word = 0;
  Vec4 pending{1.0f, 2.0f, 3.0f, 0.0f};
  {
    const DisplacementLock hold(word);
    EXPECT_EQ(word, 1u);
  }
  EXPECT_EQ(word, 0u);

  std::atomic<bool> released{false};
  // The word is set before the thread starts, so the push below finds it held whichever thread
  // runs first.
  word = 1;  // another thread holds it
  std::thread holder([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // This is stored before the word is freed, so a push that got the word must also see released
    // as true.
    released = true;
    std::atomic_ref<uint32_t>(word).exchange(0);
  });
  AddDisplacementLocked(word, pending, Vec4{0.0f, -0.5f, 0.0f, 0.0f});
  EXPECT_TRUE(released.load());
  // The join comes before the plain read of the word, which must not overlap with the holder's
  // access.
  holder.join();
  EXPECT_EQ(word, 0u);
  EXPECT_EQ(pending.x, 1.0f);
  EXPECT_EQ(pending.y, 1.5f);
  EXPECT_EQ(pending.z, 3.0f);
}

TEST(DisplacementLockTest, ReleaseLowersTheWordByOneAndNeverBelowZero) {
  for (const auto& [during, after] : {std::pair{1u, 0u}, std::pair{3u, 2u}, std::pair{0u, 0u}}) {
    uint32_t word = 0;
    {
      const DisplacementLock hold(word);
      // Overwriting the word while the lock is held shows that release lowers whatever value it
      // finds: 3 becomes 2 and 0 stays 0 instead of wrapping round.
      word = during;
    }
    EXPECT_EQ(word, after) << during;
  }
}

}  // namespace
