// The death step: an ordinary object's timeline from the death motion to
// its removal, the death label, the current boss's pose and reward; and a
// party member's down state: the grey tint, the game-over test, getting up
// when healed and being carried beside the leader.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "actor/player.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "tests/support/action_char.h"
#include "tests/support/collision_map.h"

namespace {

// A monster, a boss and a full party of four, wired into the shared game and main objects. Tests
// set HP to 0 and call ProcessDeath by hand, one call for each tick, and change the animation
// themselves where a motion would end.
class DeathTest : public ActionCharTest {
protected:
  void SetUp() override {
    ActionCharTest::SetUp();
    // The clips must be there before Ready runs, since it caches their indices and starts ANI_WAIT
    // by name.
    for (const char* name : {"ANI_WAIT", "ANI_DEAD", "ANI_DEAD2", "ANI_OKIAGARI", "ANI_RUN"}) Anim(name, {});
    Ready(monster, 4);
    Ready(boss, 4);
    CPlayer* party[] = {&a, &b, &c, &guest};
    for (int32_t i = 0; i < 4; ++i) {
      Ready(*party[i], 1);
      // The lying body's activity level counts down from here, and the heal test expects this same
      // 10 back.
      party[i]->motion.activityLevel = 10.0f;
      party[i]->motion.mapCollisionSize = 0.5f;
      game.partyChars.entries[i].character = party[i];
      main.ActiveParty[i] = i;
    }
    game.ControlledCharacter = &a;
    game.time.GameTicks = 0.0f;
  }
  // The game holds plain pointers to the fixture's own characters, so they are taken out before
  // the characters are destroyed.
  void TearDown() override {
    for (int32_t i = 0; i < 4; ++i) game.partyChars.entries[i].character = nullptr;
    game.ControlledCharacter = nullptr;
    game.currentBoss = nullptr;
    ActionCharTest::TearDown();
  }
  // Makes a living character with 100 HP standing in ANI_WAIT. The parameter is called k because
  // kind here is the fixture's inherited member, which supplies the animation set.
  void Ready(CCharMgr& ch, uint32_t k) {
    Bind(ch);
    ch.kind = k;
    ch.CacheAnimIndices(kind->set);
    ch.status.maxHp = ch.status.hp = 100.0f;
    ch.ChangeAnimationByName("ANI_WAIT", -1, 1);
  }
  // Runs only the first step without HP, the one that enters the down state; tests that need the
  // steps after it call ProcessDeath themselves.
  void Fall(CCharMgr& ch) {
    ch.status.hp = 0.0f;
    ch.ProcessDeath(0);
  }

  CCharMgr monster, boss;
  CPlayer a, b, c, guest;
};

TEST_F(DeathTest, AMonsterFadesAfterItsDeathMotionAndGoes) {
  monster.status.hp = 0.0f;
  int32_t removedAt = 0, lastOpaque = 0, firstClear = 0;
  // The tick number equals the number of ProcessDeath calls. The bound of 100 ends the loop if the
  // monster is never removed, and removedAt then stays 0 and fails below.
  for (int32_t tick = 1; tick <= 100 && removedAt == 0; ++tick) {
    if (tick == 51) monster.ChangeAnimationByName("ANI_DEAD2", -1, 1);  // the death motion ends
    if (monster.ProcessDeath(0) != 0) {
      removedAt = tick;
      break;
    }
    if (tick == 1) { EXPECT_STREQ(monster.GetAnimationName(-1), "ANI_DEAD"); }
    if (monster.motion.deathFade == 1.0f) lastOpaque = tick;
    if (firstClear == 0 && monster.motion.deathFade == 0.0f) firstClear = tick;
  }
  // The last motion tick is 50, so full opacity holds through 59. The fade takes ticks 60 to 69,
  // and the step after it returns nonzero to ask for removal.
  EXPECT_EQ(lastOpaque, 59) << "50 ticks of the motion and 9 more";
  EXPECT_EQ(firstClear, 69) << "faded over 10";
  EXPECT_EQ(removedAt, 70);
}

TEST_F(DeathTest, TheDeathLabelIsQueuedOnceUnlessEmptyOrDash) {
  struct Row {
    const char* label;
    uint32_t queued;
  };
  // Only a label that is exactly one dash counts as none; two dashes are queued like any other
  // text.
  const Row rows[] = {{"-", 0}, {"", 0}, {"ev:dead", 1}, {"--", 1}};
  for (const Row& r : rows) {
    CCharMgr m;
    Ready(m, 4);
    std::snprintf(m.eventLabel, sizeof m.eventLabel, "%s", r.label);
    // The event queue belongs to the shared game object, so each row starts it empty to count its
    // own label alone.
    game.eventPending = game.eventRead = game.eventWrite = 0;
    m.status.hp = 0.0f;
    // Five steps show that the label goes in on one of them and is not queued again on the rest.
    for (int32_t i = 0; i < 5; ++i) m.ProcessDeath(0);
    EXPECT_EQ(game.eventPending, r.queued) << r.label;
  }
  game.eventPending = game.eventRead = game.eventWrite = 0;
}

TEST_F(DeathTest, ABossWaitsForASpecialActionThenLiesStill360Ticks) {
  game.currentBoss = &boss;
  boss.status.hp = 0.0f;
  // While this is set, the boss keeps its pose, its timer stays at 0 and the defeat is not yet
  // counted.
  main.partyActionMode = 2;
  boss.ProcessDeath(0);
  boss.ProcessDeath(0);
  EXPECT_EQ(boss.motion.deathTimer, 0.0f) << "held while the action runs";
  EXPECT_STREQ(boss.GetAnimationName(-1), "ANI_WAIT");
  EXPECT_EQ(game.flags.words[528], 0u);

  main.partyActionMode = 0;
  boss.motion.ailments.timers[kAilmentPoison] = 50.0f;
  EXPECT_EQ(boss.ProcessDeath(0), 0);
  EXPECT_STREQ(boss.GetAnimationName(-1), "ANI_DEAD");
  EXPECT_EQ(boss.motion.deathTimer, 1.0f);
  EXPECT_EQ(boss.motion.deathFade, 1.0f);
  EXPECT_EQ(game.flags.words[528], 1u) << "one more enemy defeated";
  EXPECT_EQ(boss.motion.ailments.timers[kAilmentPoison], 0.0f);
  int32_t calls = 1;
  // The step above is already counted in calls. The limit of 1000 turns a boss that is never
  // released into a failed count and not an endless loop.
  while (game.currentBoss == &boss && calls < 1000) {
    EXPECT_EQ(boss.ProcessDeath(0), 0);
    ++calls;
  }
  EXPECT_EQ(calls, 362) << "the pose lasts until the time passes 360";
  EXPECT_EQ(game.flags.words[528], 1u) << "counted once";
  EXPECT_EQ(boss.motion.deathTimer, 1.0f) << "then it dies as any object";
}

TEST_F(DeathTest, TheWholePartyDownStartsTheGameOver) {
  struct Row {
    const char* what;
    uint32_t flag405;
    bool eventWaiting;
  };
  // The guest keeps its 100 HP in the fourth slot through every row, so the game over starts
  // although one character still stands.
  const Row rows[] = {
      {"the third falls", 0, false},
      {"even with an event waiting", 0, true},
      {"flag 405 holds it", 1, false},
  };
  for (const Row& r : rows) {
    for (CPlayer* p : {&a, &b, &c}) {
      p->status.hp = 100.0f;
      // A nonzero counter marks a member as already down, so it is cleared with the HP refilled;
      // otherwise the next Fall would not be a fresh one.
      p->motion.reviveCounter = 0;
    }
    main.gameOverState = 0;
    game.flags.words[405] = r.flag405;
    Fall(a);
    Fall(b);
    // Further steps of two members already lying must not be mistaken for a third one falling.
    a.ProcessDeath(0);
    b.ProcessDeath(0);
    EXPECT_EQ(main.gameOverState, 0) << r.what << ": two down, one stands";
    game.eventPending = r.eventWaiting ? 1 : 0;
    Fall(c);
    EXPECT_EQ(main.gameOverState != 0, r.flag405 == 0) << r.what;
    game.eventPending = game.eventRead = game.eventWrite = 0;
  }
  game.flags.words[405] = 0;
  main.gameOverState = 0;
}

TEST_F(DeathTest, ADownedGuestStartsItAloneAndNoSlotsNothing) {
  Fall(guest);
  EXPECT_NE(main.gameOverState, 0);
  main.gameOverState = 0;
  // A member outside every slot falling: no party is not a wiped one.
  for (int32_t& slot : main.ActiveParty) slot = -1;
  // The three slots of the party proper and the guest's are all -1 now, so there is no member
  // whose HP could decide the test.
  Fall(b);
  EXPECT_EQ(main.gameOverState, 0);
}

TEST_F(DeathTest, FallingGreysTheMemberAndAHealGetsItUp) {
  // A skill in progress, with its lock and charge, which the fall has to cancel.
  b.actionPhase = 3;
  b.actionState = 7;
  main.actionLock = 1;
  b.gauge.skillCharge = 5.0f;
  // Colours away from neutral, so that their return to 1 and 0 can be seen.
  b.motion.tintColor = Vec4{0.2f, 0.3f, 0.4f, 1.0f};
  b.motion.tintOffset = Vec4{0.5f, 0.5f, 0.5f, 0.0f};
  b.motion.tintPulse.current = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
  b.motion.tintPulse.flag = 0;  // colours taken at 0.75
  Fall(b);
  EXPECT_EQ(b.motion.reviveCounter, 1);
  EXPECT_STREQ(b.GetAnimationName(-1), "ANI_DEAD");
  EXPECT_EQ(b.actionPhase, 0);
  EXPECT_EQ(b.actionState, -1);
  EXPECT_EQ(main.actionLock, 0) << "the cancelled action lets its lock go";
  EXPECT_EQ(b.gauge.skillCharge, 0.0f);
  EXPECT_EQ(b.motion.tintColor.x, 1.0f);
  EXPECT_EQ(b.motion.tintOffset.x, 0.0f);
  const ColorFade& tint = b.motion.tintPulse;
  EXPECT_FLOAT_EQ(tint.colourB.x, 0.3f) << "grey 0.4 taken at 0.75";
  EXPECT_FLOAT_EQ(tint.colourA.x, 0.75f);
  EXPECT_EQ(tint.fadeIn, 20.0f);
  EXPECT_EQ(tint.hold, 20.0f);
  EXPECT_EQ(tint.fadeOut, 20.0f);
  EXPECT_EQ(tint.clock, 0.0f);
  // With the record's flag the colours stand as given.
  b.motion.tintPulse.flag = 1;
  b.ProcessDeath(0);
  EXPECT_FLOAT_EQ(tint.colourB.x, 0.4f);
  EXPECT_FLOAT_EQ(tint.colourA.x, 1.0f);
  b.motion.tintPulse.flag = 0;

  // The lying body shrinks out of the searches.
  b.ChangeAnimationByName("ANI_DEAD2", -1, 1);
  // One step takes off 1, giving 0.5; the next would give -0.5 and is held at 0.
  b.motion.activityLevel = 1.5f;
  b.ProcessDeath(0);
  EXPECT_FLOAT_EQ(b.motion.activityLevel, 0.5f);
  b.ProcessDeath(0);
  EXPECT_EQ(b.motion.activityLevel, 0.0f);
  EXPECT_EQ(b.motion.reviveCounter, 1) << "the down state does not count";

  b.motion.tintPulse.current = Vec4{0.3f, 0.3f, 0.3f, 1.0f};
  // A heal of 0.001 from 0 HP still has to leave at least 1, so that the member does not get up
  // only to fall again.
  b.AddHP(0.001f, 1, nullptr);
  EXPECT_EQ(b.motion.reviveCounter, 0);
  EXPECT_GE(b.status.hp, 1.0f);
  EXPECT_LT(b.status.hp, 1.01f);
  EXPECT_STREQ(b.GetAnimationName(-1), "ANI_OKIAGARI");
  EXPECT_EQ(b.motion.activityLevel, 10.0f);
  // With no fade-in the pulse starts at colour B, the grey reached so far, and takes 10 ticks to
  // leave it.
  EXPECT_EQ(tint.fadeOut, 10.0f);
  EXPECT_EQ(tint.fadeIn, 0.0f);
  EXPECT_FLOAT_EQ(tint.colourB.x, 0.3f * 0.75f) << "from the grey back to white";
}

TEST_F(DeathTest, ADownedMemberIsCarriedBesideTheLeader) {
  struct Row {
    const char* what;
    CPlayer* member;
    float clock;
    bool floor, wall, hidden;
    Vec4 expect;
  };
  // Clock 3 moves the second slot's member and clock 7 the third's, while clock 4 leaves the body
  // at 5, 5, 5. The floor row ends 0.1 above the floor's 0.5, and the wall's 0.5 lies between the
  // leader and the target x of 1.
  const Row rows[] = {
      {"second slot on the right", &b, 3.0f, false, false, false, Vec4::Vec4XYZ(1.0f, 0.0f, 0.4f)},
      {"third slot on the left", &c, 7.0f, false, false, false, Vec4::Vec4XYZ(-1.0f, 0.0f, 0.4f)},
      {"onto the floor above", &b, 3.0f, true, false, false, Vec4::Vec4XYZ(1.0f, 0.0f, 0.6f)},
      {"not on other ticks", &b, 4.0f, false, false, false, Vec4::Vec4XYZ(5.0f, 5.0f, 5.0f)},
      {"not through a wall", &b, 3.0f, false, true, false, Vec4::Vec4XYZ(5.0f, 5.0f, 5.0f)},
      {"hidden: parked far away", &b, 3.0f, false, false, true, Vec4::Vec4XYZ(100000.0f, 0.0f, 0.0f)},
  };
  for (const Row& r : rows) {
    // Declared before the step, so that its faces are in place when ProcessDeath looks for a floor
    // or wall.
    CollisionMap map(main.mapRecord);
    if (r.floor) map.Add("@CA_floor", FloorFaces(0.5f, -1.0f, 1.5f, 1.0f, 0.0f));
    if (r.wall) map.Add("@CA_wall", WallFaces(0.5f, -5.0f, 5.0f, -5.0f, 5.0f));
    Fall(*r.member);
    // Set straight to the value at which the shrinking ends, in place of running the lying steps
    // first.
    r.member->motion.activityLevel = 0.0f;
    r.member->motion.ailments.timers[kAilmentHalt] = r.hidden ? 100.0f : 0.0f;
    // A place that no successful move yields, so an unmoved body is easy to tell.
    r.member->SetPos(5.0f, 5.0f, 5.0f);
    game.time.GameTicks = r.clock;
    r.member->ProcessDeath(0);
    const Vec4& at = *r.member->GetPos();
    EXPECT_NEAR(at.x, r.expect.x, 1e-4f) << r.what;
    EXPECT_NEAR(at.y, r.expect.y, 1e-4f) << r.what;
    EXPECT_NEAR(at.z, r.expect.z, 1e-4f) << r.what;
    r.member->status.hp = 100.0f;
    r.member->motion.reviveCounter = 0;
  }
  game.time.GameTicks = 0.0f;
}

}  // namespace
