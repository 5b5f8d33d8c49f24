// The status timers: the durations the event command gives, the cadence of
// periodic work, poison and flame damage, paralysis twitches, cursed
// equipment, the effects that monsters never show and the fallen losing
// every timer.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "actor/player.h"
#include "combat/ailments.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "platform/crt.h"
#include "tests/support/action_char.h"
#include "tests/support/defined_effects.h"
#include "tests/support/fake_char.h"

namespace {

// One fixed seed makes the draws of crt's generator repeat, so the counted twitches are the same
// on each run and a bound either holds or fails for good.
constexpr uint32_t kSeed = 12345;

// Sets up four characters at level 1 with 100 of 100 HP. The leader and the member stand in party
// entries 0 and 1, while the monster and the event-attack monster belong to no party. Tests set
// timers by hand, choose a tick with WholeTick and then call UpdateAilments on one character.
class AilmentsTest : public ActionCharTest {
protected:
  void SetUp() override {
    ActionCharTest::SetUp();
    // The names have to be in the set before Ready runs, since Ready caches the animation indices
    // and starts ANI_WAIT.
    for (const char* name : {"ANI_WAIT", "ANI_DEAD", "ANI_DAMAGE_F", "ANI_STAGGER", "ANI_GUARD"}) Anim(name, {});
    for (CCharMgr* c : {static_cast<CCharMgr*>(&leader), static_cast<CCharMgr*>(&member)}) Ready(*c, 1);
    Ready(monster, 4);
    // Both monsters get kind 4, so where their results differ the cause is the type EventAttacker
    // and not the kind.
    Ready(eventMonster, 4);
    game.ControlledCharacter = &leader;
    game.partyChars.entries[0].character = &leader;
    game.partyChars.entries[1].character = &member;
    // Each active place holds an index into partyChars, and -1 leaves the place empty.
    main.ActiveParty[0] = 0;
    main.ActiveParty[1] = 1;
    main.ActiveParty[2] = -1;
    main.ActiveParty[3] = -1;
    WholeTick(1);
    // Seeding comes last, so no draw made during the setup can shift the sequence that a test
    // sees.
    crt::srand(kSeed);
  }
  // The game keeps raw pointers to characters that are members of this fixture, so they are
  // cleared before the base class tears down and before the characters are destroyed.
  void TearDown() override {
    game.ControlledCharacter = nullptr;
    game.partyChars.entries[0].character = nullptr;
    game.partyChars.entries[1].character = nullptr;
    ActionCharTest::TearDown();
  }
  void Ready(CCharMgr& c, uint32_t k) {
    Bind(c, true);
    c.kind = k;
    c.CacheAnimIndices(kind->set);
    c.status.level = 1;
    c.status.maxHp = c.status.hp = 100.0f;
    c.ChangeAnimationByName("ANI_WAIT", -1, 1);
  }
  // The flag stays up until a test lowers it. Several UpdateAilments calls after one WholeTick
  // therefore each act as a whole tick with the same count.
  void WholeTick(uint32_t count) {
    game.time.WholeTickCount = count;
    game.time.WholeTickFlag = 1;
  }
  // Tests that read this empty the whole table first, so the next number shown lands in entry 0. A
  // kind of 0 means that nothing was shown.
  const TimedMarker& Marker() const { return main.timedMarkers.entries[0]; }

  CPlayer leader, member;
  CCharMgr monster;
  EventAttacker eventMonster;
};

// Work is due when tick plus offset is a multiple of period / step. With offset 6 and period 10
// the first is tick 4, as 4 + 6 = 10. Step 0.5 gives 10 / 0.5 = 20 ticks. Step 0 counts as 0.0001,
// a period of 100000 ticks, so only tick 0 falls in the range.
TEST(AilmentCadenceTest, PeriodIsTheTickCountOverTheOwnStep) {
  struct Row {
    const char* what;
    float period, step;
    int32_t offset;
    std::vector<uint32_t> due;  // the ticks 0 .. 40 on which it falls
  };
  const Row rows[] = {
      {"every 10 at step 1", 10.0f, 1.0f, 0, {0, 10, 20, 30, 40}},
      {"the offset shifts it", 10.0f, 1.0f, 6, {4, 14, 24, 34}},
      {"step 0.5 doubles the period", 10.0f, 0.5f, 0, {0, 20, 40}},
      {"a large step counts as every tick", 10.0f, 50.0f, 3, {}},  // filled below
      {"a step of 0 is taken as 0.0001", 10.0f, 0.0f, 0, {0}},
  };
  for (const Row& r : rows) {
    std::vector<uint32_t> due;
    for (uint32_t t = 0; t <= 40; ++t)
      if (AilmentCadence(t, r.offset, r.period, r.step)) due.push_back(t);
    // The row with step 50 leaves its list empty and is judged by number: ticks 0 to 40 are 41
    // ticks, and all must be due because 10 / 50 is less than one tick.
    if (r.step >= 50.0f)
      EXPECT_EQ(due.size(), 41u) << r.what;
    else
      EXPECT_EQ(due, r.due) << r.what;
  }
}

// Party members and event-attack monsters stop at 1 HP, where a result under 1.1 is also set to 1
// and no number appears. An ordinary monster has no such floor: at level 99 it loses 6, so 5 HP
// goes to 0 and the number still reads 6.
TEST_F(AilmentsTest, PoisonHurtsEverySixtyTicksAndSparesTheParty) {
  struct Row {
    const char* what;
    CCharMgr* c;
    int16_t level;
    float hp;
    uint32_t tick;
    float hpAfter;
    int32_t shown;  // the number's value, 0 none
    float scale;
  };
  const Row rows[] = {
      {"level 1 member loses 2", &member, 1, 100.0f, 60, 98.0f, 2, 0.5715f},
      {"the leader's number is large", &leader, 1, 100.0f, 120, 98.0f, 2, 1.143f},
      {"not on other ticks", &member, 1, 100.0f, 61, 100.0f, 0, 0.0f},
      {"at 2 HP set to 1 without a number", &member, 1, 2.0f, 60, 1.0f, 0, 0.0f},
      {"at 3.05 HP too (1.05 left is under 1.1)", &member, 1, 3.05f, 60, 1.0f, 0, 0.0f},
      {"never below 1", &leader, 1, 1.0f, 60, 1.0f, 0, 0.0f},
      {"level 99 monster loses 6", &monster, 99, 100.0f, 60, 94.0f, 6, 1.143f},
      {"a monster can die of it", &monster, 99, 5.0f, 60, 0.0f, 6, 1.143f},
      {"an event-attack monster cannot", &eventMonster, 99, 5.0f, 60, 1.0f, 0, 0.0f},
  };
  for (const Row& r : rows) {
    r.c->status.level = r.level;
    r.c->status.hp = r.hp;
    // Ailments, HP and markers are all written anew, because several rows share a character and
    // would otherwise start from the result of the row before.
    r.c->motion.ailments = AilmentState{};
    r.c->motion.ailments.timers[kAilmentPoison] = 500.0f;
    main.timedMarkers = TimedMarkerTable{};
    WholeTick(r.tick);
    r.c->UpdateAilments();
    EXPECT_FLOAT_EQ(r.c->status.hp, r.hpAfter) << r.what;
    EXPECT_EQ(Marker().kind, r.shown != 0 ? 10 : 0) << r.what;
    EXPECT_EQ(Marker().value, r.shown) << r.what;
    if (r.shown != 0) { EXPECT_FLOAT_EQ(Marker().scale, r.scale) << r.what; }
    // The timer loses its one tick whether or not damage was due. This also holds in the row where
    // the monster dies, so the clearing of a fallen character's timers does not happen in the call
    // that brings it down.
    EXPECT_FLOAT_EQ(r.c->motion.ailments.timers[kAilmentPoison], 499.0f) << r.what;
  }
  // The row that kills the monster is the last to use it, so its animation is still the one from
  // its death.
  EXPECT_STREQ(monster.GetAnimationName(-1), "ANI_DEAD") << "brought down by the step";
}

TEST_F(AilmentsTest, FlameKillsTheLeaderAndOrdinaryMonstersOnly) {
  struct Row {
    const char* what;
    CCharMgr* c;
    bool dies;
  };
  const Row rows[] = {
      {"the leader", &leader, true},
      {"another member", &member, false},
      {"a monster", &monster, true},
      {"an event-attack monster", &eventMonster, false},
  };
  for (const Row& r : rows) {
    // With a maximum of 100 HP one tick burns about 0.14, so 1.05 falls to about 0.91. Below 1
    // counts as fallen, and those whom flame cannot kill are put back to exactly 1.
    r.c->status.hp = 1.05f;
    r.c->motion.ailments.timers[kAilmentFlame] = 90.0f;
    WholeTick(1);
    r.c->UpdateAilments();
    if (r.dies) {
      EXPECT_LT(r.c->status.hp, 1.0f) << r.what;
      EXPECT_STREQ(r.c->GetAnimationName(-1), "ANI_DEAD") << r.what;
    } else {
      EXPECT_FLOAT_EQ(r.c->status.hp, 1.0f) << r.what;
      EXPECT_STREQ(r.c->GetAnimationName(-1), "ANI_WAIT") << r.what;
    }
  }
}

TEST_F(AilmentsTest, FlameBurnsByTheMaximumHpEveryTickAndShowsItEveryThirty) {
  // 1000^0.9 x 0.066667 / 30 = 1.11375 a tick, 33 shown.
  monster.status.maxHp = monster.status.hp = 1000.0f;
  monster.motion.ailments.timers[kAilmentFlame] = 90.0f;
  main.timedMarkers = TimedMarkerTable{};
  // Tick 31 is no multiple of 30: the HP still drops, but no number may appear. Tick 60 is one,
  // and its number stands for thirty ticks of burning, 30 x 1.11375, shown as 33.
  WholeTick(31);
  monster.UpdateAilments();
  EXPECT_NEAR(monster.status.hp, 1000.0f - 1.11375f, 0.001f);
  EXPECT_EQ(Marker().kind, 0) << "not on tick 31";
  WholeTick(60);
  monster.UpdateAilments();
  EXPECT_EQ(Marker().kind, 4);
  EXPECT_EQ(Marker().value, 33);
  // A small maximum still burns 0.033333 a tick, shown as 1.
  member.status.maxHp = member.status.hp = 5.0f;
  member.motion.ailments.timers[kAilmentFlame] = 90.0f;
  // The monster's number would otherwise still be in entry 0. The tick count is still 60 from
  // above, so the member's number is due at once.
  main.timedMarkers = TimedMarkerTable{};
  member.UpdateAilments();
  EXPECT_NEAR(member.status.hp, 5.0f - 0.033333f, 1e-5f);
  // Flame numbers differ in kind by whom they hurt, 9 for the member and 4 for the monster,
  // whereas poison uses 10 for both.
  EXPECT_EQ(Marker().kind, 9);
  EXPECT_EQ(Marker().value, 1);
}

// At 60 frames a second the step is 0.5 and the character's timeScale multiplies it. The timer
// goes 1.2, 0.7, then 0.45 after a step of 0.25, and the last step of 0.5 would pass zero and is
// cut to 0.
TEST_F(AilmentsTest, TimersCountDownByTheOwnStepOnlyOnWholeTicks) {
  FrameRate(60);
  monster.motion.ailments.timers[kAilmentHeavy] = 1.2f;
  game.time.WholeTickFlag = 0;
  monster.UpdateAilments();
  EXPECT_FLOAT_EQ(monster.motion.ailments.timers[kAilmentHeavy], 1.2f) << "no whole tick";
  game.time.WholeTickFlag = 1;
  monster.UpdateAilments();
  EXPECT_FLOAT_EQ(monster.motion.ailments.timers[kAilmentHeavy], 0.7f);
  monster.timeScale = 0.5f;
  monster.UpdateAilments();
  EXPECT_FLOAT_EQ(monster.motion.ailments.timers[kAilmentHeavy], 0.45f);
  monster.timeScale = 1.0f;
  monster.UpdateAilments();
  EXPECT_EQ(monster.motion.ailments.timers[kAilmentHeavy], 0.0f) << "not below 0";
}

// The effect's period is 10 at step 1, so step 0.5 stretches it to 20 ticks and the effect keeps
// its pace in real time.
TEST_F(AilmentsTest, EffectsRepeatEveryTwentyFramesAtSixtyWithStepHalf) {
  DefinedEffects effects(game.efx, {100120});
  FrameRate(60);
  monster.motion.ailments.timers[kAilmentPoison] = 1000.0f;
  std::vector<uint32_t> started;
  for (uint32_t t = 1; t <= 60; ++t) {
    WholeTick(t);
    // A longer live list after the update is the sign that this tick started an effect.
    const size_t before = effects.Live().size();
    monster.UpdateAilments();
    if (effects.Live().size() > before) started.push_back(t);
  }
  EXPECT_EQ(started, (std::vector<uint32_t>{20, 40, 60}));
}

TEST_F(AilmentsTest, BoonAndCurseEffectsNeverOnMonsters) {
  const int32_t ids[] = {100120, 100250, 100230, 100110, 100245, 100215,
                         100220, 100260, 100265, 100400, 100405, 100255};
  // The casts give both list elements one pointer type, which the braced list needs because member
  // is a CPlayer and monster a CCharMgr.
  for (CCharMgr* c : {static_cast<CCharMgr*>(&monster), static_cast<CCharMgr*>(&member)}) {
    for (int32_t i = 0; i < 12; ++i) {
      // The effects are defined afresh for each timer, so Live can only hold what this one round
      // started.
      DefinedEffects effects(game.efx, {ids[i]});
      c->motion.ailments = AilmentState{};
      c->motion.ailments.timers[i] = 100.0f;
      c->status.hp = 100.0f;
      // Each timer has its own offset in the table. Taking it from 30 makes tick plus offset equal
      // 30, a multiple of the period, so each effect is due in the single update that follows.
      WholeTick(static_cast<uint32_t>(30 - kAilmentEffectTable[i].offset));
      c->UpdateAilments();
      // Timers 0 to 4 show their effect on anyone; from 5 on only the party member shows it.
      const bool shown = c == &member || i < 5;
      EXPECT_EQ(effects.Live(), shown ? std::vector<int32_t>{ids[i]} : std::vector<int32_t>{})
          << "timer " << i << (c == &monster ? " on a monster" : "");
      if (shown) { EXPECT_EQ(effects.OwnerOf(ids[i]), c) << "timer " << i; }
    }
  }
}

// A negative equipment value holds its ailment at 4 ticks however large the value is, -1 or -3.
// Over 200 ticks a timer given only once would have run out, so reading 4 at the end proves that
// it is renewed.
TEST_F(AilmentsTest, NegativeEquipmentKeepsItsAilment) {
  struct Row {
    const char* what;
    int32_t ability;  // 10 to 16
    int8_t value;
    uint32_t flag409;
    bool kept;
  };
  const Row rows[] = {
      {"negative paralysis", 11, -1, 0, true},
      {"negative curse", 16, -3, 0, true},
      {"positive does nothing", 11, 1, 0, false},
      {"flag 409 lifts the curse", 11, -1, 1, false},
  };
  for (const Row& r : rows) {
    // The member is party entry 1, so its equipment is read from block 1.
    MemberBlock& block = main.members[1];
    for (int8_t& e : block.equipEffects) e = 0;
    block.equipEffects[r.ability] = r.value;
    game.flags.words[409] = r.flag409;
    member.motion.ailments = AilmentState{};
    for (uint32_t t = 1; t <= 200; ++t) {
      WholeTick(t);
      member.hitStopTime = 100.0f;  // no twitches
      member.UpdateAilments();
    }
    // Abilities 10 to 16 match timers 0 to 6 in order, so ability 11 is read back from timer 1 and
    // ability 16 from timer 6.
    const float timer = member.motion.ailments.timers[r.ability - 10];
    if (r.kept)
      EXPECT_FLOAT_EQ(timer, 4.0f) << r.what;
    else
      EXPECT_EQ(timer, 0.0f) << r.what;
  }
  // The fixture's own SetUp and TearDown touch neither the flag nor the member block, so the test
  // puts them back itself.
  game.flags.words[409] = 0;
  main.members[1] = MemberBlock{};
}

// The bounds lie around the expected count. One in ten of 1000 tries is 100, and three in ten is
// 300. With tickStep 1 only 250 of the tries fall on a fourth tick, which leaves about 25.
TEST_F(AilmentsTest, ParalysisTwitchesAtItsChance) {
  struct Row {
    const char* what;
    CCharMgr* c;
    bool guard;
    uint32_t tickStep;  // ticks between tries
    float hitStop;
    uint32_t actFlags;
    int32_t lowest, highest;  // twitches of 1000 tries
  };
  const Row rows[] = {
      {"one in ten", &monster, false, 4, 0.0f, 0, 70, 130},
      {"three in ten while guarding", &member, true, 4, 0.0f, 0, 250, 350},
      {"only on every fourth tick", &monster, false, 1, 0.0f, 0, 10, 50},
      {"not during hit-stop", &monster, false, 4, 0.5f, 0, 0, 0},
      {"not with act flag 25", &monster, false, 4, 0.0f, 1u << 25, 0, 0},
      {"not with act flag 26", &monster, false, 4, 0.0f, 1u << 26, 0, 0},
  };
  for (const Row& r : rows) {
    // Seeding for each row keeps its count independent of the rows before it, so rows can be added
    // or moved.
    crt::srand(kSeed);
    int32_t twitches = 0;
    for (uint32_t i = 1; i <= 1000; ++i) {
      // Each try starts from the same state. The timer would run out within the 1000 tries, and
      // the hit-stop left by one twitch would block the next.
      r.c->motion.ailments.timers[kAilmentParalyze] = 100.0f;
      r.c->hitStopTime = r.hitStop;
      r.c->ChangeAnimationByName("ANI_WAIT", 0, 1);
      r.c->ChangeAnimationByName(r.guard ? "ANI_GUARD" : "ANI_WAIT", 1, 1);
      r.c->SetActFlag(0, r.actFlags);
      WholeTick(i * r.tickStep);
      r.c->UpdateAilments();
      // A twitch sets a hit-stop from 2 to 4, which can never equal the 0 or 0.5 of a row, so a
      // changed value is enough to count one.
      if (r.c->hitStopTime != r.hitStop) {
        ++twitches;
        EXPECT_GE(r.c->hitStopTime, 2.0f);
        EXPECT_LE(r.c->hitStopTime, 4.0f);
        EXPECT_STREQ(r.c->GetAnimationName(0), "ANI_DAMAGE_F") << r.what;
      }
    }
    EXPECT_GE(twitches, r.lowest) << r.what;
    EXPECT_LE(twitches, r.highest) << r.what;
  }
}

// HP below 1 counts as fallen and clears all timers in one update. A pause must instead leave them
// untouched, neither counted down nor cleared.
TEST_F(AilmentsTest, TheFallenLoseEveryTimerAndPausesHoldThem) {
  for (float& t : member.motion.ailments.timers) t = 50.0f;
  member.status.hp = 0.5f;
  member.UpdateAilments();
  for (float t : member.motion.ailments.timers) EXPECT_EQ(t, 0.0f);

  struct Row {
    const char* what;
    uint32_t flag406, stateBits;
    int32_t partyAction;
    int32_t leaderAction;
    CCharMgr* c;
  };
  const Row rows[] = {
      {"flag 406", 1, 0, 0, -1, &monster},
      {"game state bit 0x1", 0, 0x1, 0, -1, &monster},
      {"game state bit 0x2", 0, 0x2, 0, -1, &monster},
      {"a framed scene holds party characters", 0, 0x400, 0, -1, &member},
      {"a special action", 0, 0, 2, -1, &monster},
      {"the leader's own action", 0, 0, 0, 5, &leader},
  };
  for (const Row& r : rows) {
    // Each row writes all four causes of a pause, which also lifts the one set by the row before.
    game.flags.words[406] = r.flag406;
    game.EventStateBits = r.stateBits;
    main.partyActionMode = r.partyAction;
    leader.actionState = r.leaderAction;
    // The member was left at 0.5 HP above and would lose its timers as fallen instead of having
    // them held.
    r.c->status.hp = 100.0f;
    r.c->motion.ailments.timers[kAilmentHeavy] = 50.0f;
    r.c->UpdateAilments();
    EXPECT_EQ(r.c->motion.ailments.timers[kAilmentHeavy], 50.0f) << r.what;
  }
  game.flags.words[406] = 0;
  game.EventStateBits = 0;
  main.partyActionMode = 0;
  leader.actionState = -1;
  // A framed scene does not hold a monster.
  game.EventStateBits = 0x400;
  // The monster's timer is still 50 from its last paused row, so a single tick brings it to 49.
  monster.UpdateAilments();
  EXPECT_EQ(monster.motion.ailments.timers[kAilmentHeavy], 49.0f);
  game.EventStateBits = 0;
}

// The healing is 1000 x 0.015 = 15, given on tick 30 and not on 29. Halt sets the activity level
// to 0 at once, and Halt2 forces the stagger on a free party member only.
TEST_F(AilmentsTest, HealingHiddenAndStagger) {
  // HP HEALING!: 1.5 % of the maximum every 30 ticks with a large number.
  member.status.maxHp = 1000.0f;
  member.status.hp = 500.0f;
  member.motion.ailments.timers[kAilmentHpHealing] = 900.0f;
  main.timedMarkers = TimedMarkerTable{};
  WholeTick(29);
  member.UpdateAilments();
  EXPECT_EQ(member.status.hp, 500.0f);
  WholeTick(30);
  member.UpdateAilments();
  EXPECT_EQ(member.status.hp, 515.0f);
  EXPECT_EQ(Marker().kind, 8);
  EXPECT_EQ(Marker().value, 15);
  EXPECT_FLOAT_EQ(Marker().scale, 1.143f);

  monster.motion.activityLevel = 10.0f;
  monster.motion.ailments.timers[kAilmentHalt] = 5.0f;
  monster.UpdateAilments();
  EXPECT_EQ(monster.motion.activityLevel, 0.0f) << "hidden: no target size";

  struct Row {
    const char* what;
    CCharMgr* c;
    int32_t capture;
    const char* playing;
  };
  const Row rows[] = {
      {"a free member staggers", &member, -1, "ANI_STAGGER"},
      {"capture word 0 still", &member, 0, "ANI_STAGGER"},
      {"a held member does not", &member, 1, "ANI_WAIT"},
      {"a monster does not", &monster, -1, "ANI_WAIT"},
  };
  for (const Row& r : rows) {
    // While staggered every change of a free member becomes the stagger.
    r.c->motion.ailments.timers[kAilmentHalt2] = 0.0f;
    r.c->ChangeAnimationByName("ANI_WAIT", -1, 1);
    // Only a capture word above 0 counts as held in these rows: -1 and 0 both leave the member
    // free to stagger.
    r.c->captureWord = r.capture;
    r.c->motion.ailments.timers[kAilmentHalt2] = 5.0f;
    r.c->UpdateAilments();
    EXPECT_STREQ(r.c->GetAnimationName(-1), r.playing) << r.what;
  }
  member.captureWord = -1;
}

}  // namespace
