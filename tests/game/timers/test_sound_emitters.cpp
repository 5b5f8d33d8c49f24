// The timed sound emitters' step: plays by period and duration, the fade
// volumes, the attached sound turning with its owner, the animation tie and
// the release through the deferred queue.
#include <gtest/gtest.h>

#include <cstring>

#include "effect/effect_pools.h"
#include "effect/efx_cont.h"
#include "game/scene/tick_services.h"
#include "game/timers/sound_emitters.h"
#include "tests/support/game_scene_fixture.h"

namespace {

class SoundEmitterTest : public GameSceneTest {
protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    ASSERT_TRUE(PSEContPool.Create(16, "CPSECont", kPoolBack));
  }
  void TearDown() override {
    // The emitters live in the pool, so this also drops those a test made and did not free.
    PSEContPool.Clear();
    GameSceneTest::TearDown();
  }

  // Makes an emitter whose first play is due at once. A fade of -1 means none and a motion of -1
  // ties it to no animation; tests change these afterwards.
  CPSECont* Emitter(CCharMgr* owner, float duration, float period, float fadeIn, float fadeOut) {
    auto* e = static_cast<CPSECont*>(PSEContPool.Add(sizeof(CPSECont), "CPSECont"));
    std::memset(e, 0, sizeof *e);
    e->owner = owner;
    e->sound = 7;
    // nextPlay is the remaining time at which the next play falls due, not a countdown of its own.
    // Starting it at the full duration makes the first step play.
    e->duration = e->remaining = e->nextPlay = duration;
    e->interval = period;
    e->fadeIn = fadeIn;
    e->fadeOut = fadeOut;
    e->position[0] = -30000.0f;
    e->volume = 100;
    e->motion = -1;
    return e;
  }
  // The step only queues the release, so the record can still be read after this returns true.
  bool Released(const CPSECont* e) const {
    for (const auto& [kind, value] : Queued())
      if (kind == 44 && value == reinterpret_cast<uintptr_t>(e)) return true;
    return false;
  }
};

// Each play lowers nextPlay by the period. Tick 1 leaves 89, which is below 90, so it plays and
// the next is due at 60, reached on tick 30; then come 30 on tick 60 and 0 on tick 90. Tick 91
// takes the remaining time to -1 and releases the emitter.
TEST_F(SoundEmitterTest, PeriodThirtyOverNinetyPlaysFourTimesAndIsReleasedTheStepAfter) {
  TickChar* owner = AddLeader();
  CPSECont* e = Emitter(owner, 90.0f, 30.0f, -1.0f, -1.0f);
  std::vector<int> playTicks;
  for (int tick = 1; tick <= 92 && !Released(e); ++tick) {
    const float before = e->nextPlay;
    UpdateSoundEmitters();
    // A play is recognised by the change of nextPlay, so no sound output is needed.
    if (e->nextPlay != before) playTicks.push_back(tick);
  }
  EXPECT_EQ(playTicks, (std::vector<int>{1, 30, 60, 90}));
  EXPECT_TRUE(Released(e));
  EXPECT_LT(e->remaining, 0.0f);
  EXPECT_FLOAT_EQ(e->remaining, -1.0f) << "released on the step after the last play";
}

TEST_F(SoundEmitterTest, FadesRiseFromTheStartFallToTheEndAndAFadeOfZeroIsNone) {
  struct Case {
    float fadeIn, fadeOut;
    float remaining;  // after the step's subtraction
    int32_t volume;
  };
  // The fade-in uses the elapsed time, duration less remaining: at 89 it is 1 of 30, and 3.33 is
  // cut to 3. The fade-out uses the remaining time, 15 of 30 giving 50. The last two rows would
  // divide by a fade of 0 if it were not treated as none.
  const Case cases[] = {
      {30.0f, -1.0f, 89.0f, 3},   // first play of a fade-in
      {30.0f, -1.0f, 60.0f, 100}, // elapsed 30
      {-1.0f, 30.0f, 15.0f, 50},  // half the fade-out left
      {-1.0f, 0.0f, -0.5f, 100},  // no fade: nothing divided by 0
      {0.0f, -1.0f, 90.0f, 100},
  };
  TickChar* owner = AddLeader();
  for (const Case& c : cases) {
    CPSECont e{};
    e.owner = owner;
    e.duration = 90.0f;
    e.remaining = c.remaining;
    e.fadeIn = c.fadeIn;
    e.fadeOut = c.fadeOut;
    e.volume = 100;
    EXPECT_EQ(EmitterVolume(e), c.volume) << c.fadeIn << " " << c.fadeOut << " " << c.remaining;
  }
}

TEST_F(SoundEmitterTest, AnAttachedSoundFollowsItsTurningOwner) {
  TickChar* owner = AddLeader();
  CPSECont e{};
  e.owner = owner;
  e.relative = 1;
  // An offset of 2 along the owner's own x axis. Turned by a quarter it points to -y, so y is 20 -
  // 2 = 18; turned by a half it points to -x, so x is 0 - 2 = -2.
  e.position[0] = 2.0f;
  owner->motion.position = Vec4{10.0f, 20.0f, 3.0f, 1.0f};
  owner->motion.yaw = 3.14159265f / 2.0f;
  Vec4 at = EmitterPlace(e);
  EXPECT_NEAR(at.x, 10.0f, 1e-5f);
  EXPECT_NEAR(at.y, 18.0f, 1e-5f);
  EXPECT_NEAR(at.z, 3.0f, 1e-5f);
  // While the turn flag is set the second facing counts.
  owner->motion.savedYawSet = 1;
  owner->motion.savedYaw = 3.14159265f;
  owner->motion.position.x = 0.0f;
  at = EmitterPlace(e);
  EXPECT_NEAR(at.x, -2.0f, 1e-5f);
  EXPECT_NEAR(at.y, 20.0f, 1e-5f);
}

TEST_F(SoundEmitterTest, ChangingTheTiedAnimationStopsTheSoundAndReleasesItAfterTheFrame) {
  TickChar* owner = AddLeader();
  CPSECont* tied = Emitter(owner, 300.0f, 30.0f, -1.0f, -1.0f);
  tied->motion = owner->GetAnimation(0);
  tied->layer = 0;
  CPSECont* other = Emitter(owner, 300.0f, 30.0f, -1.0f, -1.0f);
  // An animation number the owner is not playing stands in for a changed animation. Both emitters
  // have 300 ticks, so neither can end by time in these two steps and only the tie can stop one.
  other->motion = owner->GetAnimation(0) + 5;
  other->layer = 0;
  UpdateSoundEmitters();
  EXPECT_GT(tied->remaining, 0.0f);
  EXPECT_FALSE(Released(tied));
  EXPECT_EQ(other->remaining, -1.0f);
  EXPECT_TRUE(Released(other));
  // A finished record is passed over.
  const float nextPlay = other->nextPlay;
  UpdateSoundEmitters();
  EXPECT_EQ(other->nextPlay, nextPlay);
}

}  // namespace
