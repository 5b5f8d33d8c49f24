// Sound commands: where a placed sound is heard, the game's mute word,
// footsteps that alternate between characters, hidden members and fallen
// monsters that stay silent.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "sound/sound_engine.h"
#include "tests/actor/actor_fixture.h"
#include "tests/support/action_call.h"
#include "tests/support/played_sounds.h"
#include "tests/chardef/action_codes.h"

namespace {

constexpr int32_t kGroundWithSteps = 10;  // footstep sounds 110 to 113, no step effect

// The placed sound requests the engine's ring takes while the test runs;
// no sound thread serves it.
class QueuedEffects {
public:
  // Moving head up to tail makes the ring count as empty, and start_ keeps that position, so
  // requests left by earlier code are not reported by Take.
  QueuedEffects() {
    SoundEngine& e = GetSoundEngine();
    e.head.store(e.tail.load());
    start_ = e.tail.load();
    e.initialised = 1;
  }
  // The engine is marked uninitialised before the ring is emptied, so requests queued by this test
  // do not stay behind for the next one.
  ~QueuedEffects() {
    SoundEngine& e = GetSoundEngine();
    e.initialised = 0;
    e.head.store(e.tail.load());
  }
  std::vector<SoundRequest> Take() {
    SoundEngine& e = GetSoundEngine();
    std::vector<SoundRequest> out;
    // The loop ends on inequality, not on "less than", because the uint8_t index wraps: with
    // start_ at 254 and tail at 1 it reads 254, 255 and 0.
    for (uint8_t i = start_; i != e.tail.load(); ++i)
      if (e.ring[i].code == kSoundRequestEffect) out.push_back(e.ring[i]);
    // Moving start_ up makes the next Take return just the requests queued since this one.
    start_ = e.tail.load();
    return out;
  }

private:
  uint8_t start_ = 0;
};

class SoundCommandTest : public ActorTest {
protected:
  void TearDown() override {
    // The controlled character may be a test's local object, so the pointer is dropped before the
    // base class tears down.
    game.ControlledCharacter = nullptr;
    game.scriptSoundMute = 0;
    ActorTest::TearDown();
  }
  PlayedSounds sounds{game.soundTable};
  ActionCall call;
};

// Heard by its direction from the listener at the origin: the offset
// (0, 1, 0) turned by minus the yaw pi/2 is (1, 0, 0), added to (0, 5, 0).
TEST_F(SoundCommandTest, PlaySEIsHeardAtTheOffsetTurnedWithTheCharacter) {
  QueuedEffects queued;
  CCharMgr c;
  c.kind = 4;
  c.SetPos(0.0f, 5.0f, 0.0f);
  c.motion.yaw = 1.5707963f;
  ASSERT_EQ(call(kPlaySE, c, 0, {-1, 42, 0.0f, 1.0f, 0.0f, 100, 0}), 2);
  const std::vector<SoundRequest> r = queued.Take();
  ASSERT_EQ(r.size(), 1u);
  // The sound is at (1, 5, 0), at distance sqrt(26) = 5.099. The direction is scaled to length
  // 1000, which gives about (196.1, 980.6, 0).
  const float length = std::sqrt(26.0f);
  EXPECT_NEAR(r[0].params[0], 1000.0f * 1.0f / length, 0.01f);
  EXPECT_NEAR(r[0].params[1], 1000.0f * 5.0f / length, 0.01f);
  EXPECT_NEAR(r[0].params[2], 0.0f, 0.01f);
  EXPECT_EQ(sounds.Ids(), std::vector<int32_t>{42});
}

TEST_F(SoundCommandTest, TheMuteWordHiddenMembersAndOtherLayersSilenceTheSounds) {
  CPlayer p;
  p.kind = 1;
  p.typeCode = 3;  // member 2
  struct Case {
    const char* name;
    int32_t mute, hidden, layerArg;
    bool heard;
  };
  const Case cases[] = {
      {"heard", 0, 0, -1, true},
      {"muted", 1, 0, -1, false},
      {"hidden member", 0, 1, -1, false},
      {"layer 1 only", 0, 0, 1, false},
      {"layer 0", 0, 0, 0, true},
  };
  // The same player goes through each case, so the mute word and the hidden flag are both written
  // every time and nothing carries over from the case before.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    game.scriptSoundMute = k.mute;
    main.members[2].hidden = k.hidden;
    // Both commands take the layer and the sound number first, but kPlaySE has three offset values
    // before the 100 that kPlaySE2 lacks, so the argument lists cannot be shared.
    for (uint16_t op : {kPlaySE, kPlaySE2}) {
      sounds.Clear();
      sounds.Tick();
      if (op == kPlaySE)
        call(op, p, 0, {k.layerArg, 7, 0.0f, 0.0f, 0.0f, 100, 0});
      else
        call(op, p, 0, {k.layerArg, 7, 100, 0});
      EXPECT_EQ(sounds.Ids().size(), k.heard ? 1u : 0u) << op;
    }
  }
  // TearDown of this class clears the mute word but not this flag.
  main.members[2].hidden = 0;
}

TEST_F(SoundCommandTest, FootstepsOfAnotherKindWaitForTheTimer) {
  main.ArbDefaultGroundKind = kGroundWithSteps;
  CCharMgr a, b;
  a.kind = b.kind = 4;
  a.typeCode = 3;
  b.typeCode = 5;
  a.motion.grounded = b.motion.grounded = 1;
  // Returns how many sounds a single kFootSE makes; Clear removes the sounds of the step before.
  auto step = [&](CCharMgr& c) {
    sounds.Clear();
    sounds.Tick();
    call(kFootSE, c, 0, {-1});
    return sounds.Ids().size();
  };

  a.motion.grounded = 0;
  EXPECT_EQ(step(a), 0u) << "in the air";
  EXPECT_EQ(main.footstepType, -1);
  // The character is still off the ground here, so this state bit alone lets the step be heard.
  a.motion.stateBits = 0x80000;
  EXPECT_EQ(step(a), 1u) << "swimming";
  a.motion.stateBits = 0;
  a.motion.grounded = 1;

  EXPECT_EQ(step(a), 1u);
  EXPECT_EQ(main.footstepTimer, 30.0f);
  EXPECT_EQ(main.footstepType, 3);
  // 12 differs from both 0 and 30, so the checks below show that a refused step neither restarts
  // the timer nor takes over footstepType.
  main.footstepTimer = 12.0f;
  EXPECT_EQ(step(b), 0u) << "only the step effect while the timer runs";
  EXPECT_EQ(main.footstepType, 3);
  EXPECT_EQ(main.footstepTimer, 12.0f);
  EXPECT_EQ(step(a), 1u) << "the same kind steps on";
  EXPECT_EQ(main.footstepTimer, 30.0f);

  // The timer is at 30 and belongs to type 3, so nothing but being controlled lets b, of type 5,
  // through.
  game.ControlledCharacter = &b;
  EXPECT_EQ(step(b), 1u) << "the controlled character always steps";
  EXPECT_EQ(main.footstepType, 5);
  game.ControlledCharacter = nullptr;
  // footstepType is now 5, so a, of type 3, is heard because of the timer and not because it is
  // the same kind.
  main.footstepTimer = 0.0f;
  EXPECT_EQ(step(a), 1u) << "the timer ran out";
  EXPECT_LT(main.footstepVariant, 3);
}

TEST_F(SoundCommandTest, AFallenMonsterHasNoBattleVoice) {
  QueuedEffects queued;
  CCharMgr m;
  m.kind = 4;
  m.status.hp = 5.0f;
  m.motion.activityLevel = 1.0f;
  call(kBtlVoice, m, 0, {-1, 3, -1, -1, 0});
  ASSERT_EQ(queued.Take().size(), 1u) << "a living monster's voice";
  m.status.hp = 0.0f;
  m.motion.activityLevel = 0.0f;
  call(kBtlVoice, m, 0, {-1, 3, -1, -1, 0});
  EXPECT_TRUE(queued.Take().empty());
  // hp stays at 0 and only activityLevel changes, so the silence above needed both to be 0.
  m.motion.activityLevel = 1.0f;
  call(kBtlVoice, m, 0, {-1, 3, -1, -1, 0});
  EXPECT_EQ(queued.Take().size(), 1u) << "still present: its last cry";
  // activityLevel is still 1, so the running halt timer is what silences the voice.
  m.motion.ailments.timers[kAilmentHalt] = 5.0f;
  call(kBtlVoice, m, 0, {-1, 3, -1, -1, 0});
  EXPECT_TRUE(queued.Take().empty()) << "held";
}

}  // namespace
