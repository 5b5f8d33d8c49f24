// The charge glow of the leader's script run and the charge's effects.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "actor/player.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "tests/support/action_char.h"
#include "tests/support/defined_effects.h"

namespace {

// Runs the charge code against hand-set values of the shared charge state, main.chargeCounter and
// main.chargeReady, and reads back what it did. The glow tests go through RunActionScript and look
// at the character's second colour pulse, while the effect test calls the build, hold and ready
// methods directly and watches the list of live effects. Both players are set up alike, so
// game.ControlledCharacter is what makes one of them the leader.
class ChargeTest : public ActionCharTest {
protected:
  void SetUp() override {
    ActionCharTest::SetUp();
    effects = std::make_unique<DefinedEffects>(game.efx, std::initializer_list<int32_t>{110310, 110315, 110330});
    Anim("ANI_WAIT", {});
    for (CPlayer* c : {&leader, &other}) {
      Bind(*c);
      c->kind = 1;
      c->CacheAnimIndices(kind->set);
      c->status.hp = c->status.maxHp = 100.0f;
      c->ChangeAnimationByName("ANI_WAIT", -1, 1);
    }
    game.ControlledCharacter = &leader;
  }
  void TearDown() override {
    // The pointer refers to a member of this fixture, so the game drops it before the players are
    // destroyed.
    game.ControlledCharacter = nullptr;
    game.EventStateBits = 0;
    effects.reset();
    ActionCharTest::TearDown();
  }

  CPlayer leader, other;
  std::unique_ptr<DefinedEffects> effects;
};

TEST_F(ChargeTest, TheGlowRisesFrom11To24TicksOfChargeAndGoesWhenReady) {
  struct Row {
    const char* what;
    float counter;
    int32_t ready;
    uint32_t flag;
    bool leads;
    uint32_t stateBits;
    float b;  // the glow's blue; red and green are half of it
    float counterAfter;
  } const rows[] = {
      {"10 ticks: none yet", 10.9f, 0, 0, true, 0, 0.0f, 10.9f},
      {"11 ticks: the first step", 11.0f, 0, 0, true, 0, 0.9f / 14.0f * 0.75f, 11.0f},
      {"24 ticks: full, scaled", 24.5f, 0, 0, true, 0, 0.9f * 0.75f, 24.5f},
      {"24 ticks, record taking colours as given", 24.0f, 0, 1, true, 0, 0.9f, 24.0f},
      {"ready: none", 24.0f, 1, 0, true, 0, 0.0f, 24.0f},
      {"another character: none, the charge kept", 24.0f, 0, 0, false, 0, 0.0f, 24.0f},
      {"an event clears the charge", 24.0f, 0, 0, true, 0x1, 0.0f, 0.0f},
      {"a framing event clears it too", 24.0f, 0, 0, true, 0x400, 0.0f, 0.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    main.chargeCounter = r.counter;
    main.chargeReady = r.ready;
    game.EventStateBits = r.stateBits;
    CPlayer& c = r.leads ? leader : other;
    c.motion.colourPulse2.flag = r.flag;
    // A clock of 3 makes the later check for 0 meaningful: the script run restarts the pulse, even
    // in the rows without a glow.
    c.motion.colourPulse2.clock = 3.0f;
    c.RunActionScript(1.0f, 1.0f, -1);
    const ColorFade& glow = c.motion.colourPulse2;
    // The step is (ticks - 10) / 14 of 0.9, times 0.75 unless the flag is set. At 11 ticks that is
    // 1/14 of 0.675, and at 24 it is the whole 0.675, with red and green at 0.3375.
    EXPECT_NEAR(glow.colourB.z, r.b, 1e-6f);
    EXPECT_NEAR(glow.colourB.x, r.b / 2.0f, 1e-6f);
    EXPECT_NEAR(glow.colourB.y, r.b / 2.0f, 1e-6f);
    EXPECT_EQ(glow.colourB.w, 1.0f);
    EXPECT_EQ(glow.colourA.x + glow.colourA.y + glow.colourA.z, 0.0f);
    EXPECT_EQ(glow.colourA.w, 1.0f);
    EXPECT_EQ(glow.clock, 0.0f);
    EXPECT_EQ(glow.fadeIn, 0.0f);
    EXPECT_EQ(glow.hold, 1.0f);
    EXPECT_EQ(glow.fadeOut, 5.0f);
    EXPECT_EQ(main.chargeCounter, r.counterAfter);
  }
}

TEST_F(ChargeTest, NoChargeWhileSkillsAreOff) {
  main.chargeCounter = 20.0f;
  main.chargeReady = 1;
  game.flags.words[409] = 1;
  leader.RunActionScript(1.0f, 1.0f, -1);
  EXPECT_EQ(main.chargeCounter, 0.0f);
  EXPECT_EQ(main.chargeReady, 0);
  game.flags.words[409] = 0;
}

TEST_F(ChargeTest, TheBuildEffectComesEvery5TicksAndTheHoldEffectEvery25) {
  std::vector<int32_t> builds;
  for (int32_t tick = 8; tick <= 24; ++tick) {
    // The half tick shows that a fraction does not stop the pulse: 10.5 still counts as tick 10.
    main.chargeCounter = static_cast<float>(tick) + 0.5f;
    const size_t before = effects->Live().size();
    leader.ChargeBuildEffect();
    if (effects->Live().size() > before) builds.push_back(tick);
  }
  EXPECT_EQ(builds, (std::vector<int32_t>{10, 15, 20}));

  std::vector<int32_t> holds;
  main.chargeCounter = 0.0f;
  for (int32_t tick = 1; tick <= 60; ++tick) {
    main.chargeCounter += 1.0f;
    const size_t before = effects->Live().size();
    leader.ChargeHoldEffect();
    if (effects->Live().size() > before) holds.push_back(tick);
  }
  EXPECT_EQ(holds, (std::vector<int32_t>{25, 50})) << "the counter starts again at each pulse";
  // Pulses at ticks 25 and 50 put the counter back to 0, so 60 ticks leave 60 - 50 = 10.
  EXPECT_EQ(main.chargeCounter, 10.0f);

  leader.ChargeReadyEffect();
  const std::vector<int32_t> live = effects->Live();
  EXPECT_EQ(std::count(live.begin(), live.end(), 110330), 1);
}

}  // namespace
