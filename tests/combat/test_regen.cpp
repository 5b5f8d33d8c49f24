// A party character's idle regeneration: the gain growing with the idle
// time, the regeneration tool, poison cleared near full HP, the pauses, the
// armour's regeneration every 90 ticks and the idle clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "actor/player.h"
#include "core/table/item_table.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "tests/support/action_char.h"

namespace {

class RegenTest : public ActionCharTest {
protected:
  // The animations go into the set before the member caches its indices from it. The member is
  // character 1 in the first party place, so its equipment is read from main.members[1].
  void SetUp() override {
    ActionCharTest::SetUp();
    for (const char* name : {"ANI_WAIT", "ANI_RUN"}) Anim(name, {});
    Bind(member, true);
    member.kind = 1;
    member.CacheAnimIndices(kind->set);
    member.status.maxHp = 1000.0f;
    member.status.hp = 100.0f;
    member.ChangeAnimationByName("ANI_WAIT", -1, 1);
    game.partyChars.entries[1].character = &member;
    main.ActiveParty[0] = 1;
    main.ActiveParty[1] = main.ActiveParty[2] = main.ActiveParty[3] = -1;
    // With -1 in each equipment place, the armour gain stays out of the tests that do not ask for
    // it.
    for (int16_t& id : main.members[1].equipIds) id = -1;
  }
  // The character table points at a fixture member and the item records at a test's local vector,
  // so both pointers are dropped before the base teardown.
  void TearDown() override {
    game.partyChars.entries[1].character = nullptr;
    game.items.records = nullptr;
    ActionCharTest::TearDown();
  }

  CPlayer member;
};

// The gain is 0.1 x (1 + steps), with one step for each whole 150 ticks past 90 and at most 50
// steps. At 240 that is (240 - 90) / 150 = 1 step, so 0.2; at 7590 it is 50 steps, so 5.1. The row
// at 239 ends with the clock on 240 but gains 0.1, so the gain uses the clock as it was before the
// tick. Flag and tool each give 0.2 at 240, hence 0.4 together.
TEST_F(RegenTest, IdleGainGrowsWithTheIdleTime) {
  struct Row {
    const char* what;
    uint32_t flag410;
    int16_t tool;
    int32_t toolVariant;
    float calm;
    float gain;
    float calmAfter;
  };
  const Row rows[] = {
      {"flag 410 from the start", 1, -1, 0, 0.0f, 0.1f, 1.0f},
      {"still 0.1 at 239 ticks", 1, -1, 0, 239.0f, 0.1f, 240.0f},
      {"one step at 240", 1, -1, 0, 240.0f, 0.2f, 241.0f},
      {"fifty steps after 90 + 150 x 50", 1, -1, 0, 7590.0f, 5.1f, 7591.0f},
      {"no more than fifty", 1, -1, 0, 50000.0f, 5.1f, 50001.0f},
      {"the tool", 0, 742, 0, 0.0f, 0.1f, 1.0f},
      {"the upgraded tool", 0, 742, 1, 240.0f, 0.9f, 241.0f},
      {"flag and tool add up", 1, 742, 0, 240.0f, 0.4f, 241.0f},
      {"another tool", 0, 741, 0, 240.0f, 0.0f, 0.0f},
      {"neither: the idle clock stops", 0, -1, 0, 500.0f, 0.0f, 0.0f},
  };
  for (const Row& r : rows) {
    game.flags.words[410] = r.flag410;
    main.ActiveFieldItem = r.tool;
    main.ActiveItemFlag = r.toolVariant;
    member.status.hp = 100.0f;
    member.calmTime = r.calm;
    member.UpdateRegen();
    EXPECT_NEAR(member.status.hp, 100.0f + r.gain, 1e-4f) << r.what;
    EXPECT_FLOAT_EQ(member.calmTime, r.calmAfter) << r.what;
  }
  main.ActiveFieldItem = -1;
  main.ActiveItemFlag = 0;
  game.flags.words[410] = 0;
}

// HP gain and idle clock are held separately. A message window or the map stops the gain while the
// clock runs on. A framed scene, a harmful halt or a boss fight lets the gain through but sets the
// clock to 0, which keeps it at the lowest step. An event or running stops both.
TEST_F(RegenTest, PausesTimersAndMotionHoldIt) {
  game.flags.words[410] = 1;
  struct Row {
    const char* what;
    uint32_t holdBits, stateBits;
    int32_t timer;  // a running timer, -1 none
    const char* playing;
    bool boss;
    bool gains;
    bool calmGrows;
  };
  const Row rows[] = {
      {"idle", 0, 0, -1, "ANI_WAIT", false, true, true},
      {"a message window", 0x1, 0, -1, "ANI_WAIT", false, false, true},
      {"the map called up", 0x8, 0, -1, "ANI_WAIT", false, false, true},
      {"an event", 0, 0x1, -1, "ANI_WAIT", false, false, false},
      {"a framed scene", 0, 0x400, -1, "ANI_WAIT", false, true, false},
      {"running", 0, 0, -1, "ANI_RUN", false, false, false},
      {"paralysed", 0, 0, kAilmentParalyze, "ANI_WAIT", false, true, false},
      {"cursed", 0, 0, kAilmentCurse, "ANI_WAIT", false, true, false},
      {"staggering", 0, 0, kAilmentHalt2, "ANI_WAIT", false, true, false},
      {"a boon does not count", 0, 0, kAilmentDefenseUp, "ANI_WAIT", false, true, true},
      {"poison does not count", 0, 0, kAilmentPoison, "ANI_WAIT", false, true, true},
      {"a boss fight", 0, 0, -1, "ANI_WAIT", true, true, false},
  };
  for (const Row& r : rows) {
    main.holdBits = r.holdBits;
    game.EventStateBits = r.stateBits;
    // Each row starts with fresh timers, so an ailment from the row before cannot hold the clock.
    // The -1 for no timer must not be used as an index.
    member.motion.ailments = AilmentState{};
    if (r.timer >= 0) member.motion.ailments.timers[r.timer] = 100.0f;
    member.ChangeAnimationByName(r.playing, -1, 1);
    // The member doubles as the boss, as the row only needs a pointer that is not null.
    game.currentBoss = r.boss ? &member : nullptr;
    member.status.hp = 100.0f;
    member.calmTime = 10.0f;
    member.UpdateRegen();
    EXPECT_NEAR(member.status.hp, r.gains ? 100.1f : 100.0f, 1e-4f) << r.what;
    EXPECT_FLOAT_EQ(member.calmTime, r.calmGrows ? 11.0f : 0.0f) << r.what;
  }
  main.holdBits = 0;
  game.EventStateBits = 0;
  game.currentBoss = nullptr;
  game.flags.words[410] = 0;
}

TEST_F(RegenTest, PoisonClearsNearFullHp) {
  game.flags.words[410] = 1;
  struct Row {
    float hp;
    bool cleared;
  };
  // The idle gain is 0.1 here, so the first two rows end at 999.55 and 999.45, on either side of
  // half a point below the maximum of 1000.
  const Row rows[] = {{999.45f, true}, {999.35f, false}, {500.0f, false}};
  for (const Row& r : rows) {
    member.status.hp = r.hp;
    member.motion.ailments.timers[kAilmentPoison] = 100.0f;
    member.UpdateRegen();
    EXPECT_EQ(member.motion.ailments.timers[kAilmentPoison], r.cleared ? 0.0f : 100.0f) << r.hp;
  }
  game.flags.words[410] = 0;
}

// Neither source of the idle gain is set, so HP moves by the armour alone. The gain is 2 x level +
// 2, but level 0 gives nothing, not 2.
TEST_F(RegenTest, ArmourRegeneratesEveryNinetyTicks) {
  std::vector<ItemRecord> records(kItemRecordCount);
  records[300].levels[kLevelHp] = 3;  // 2 x 3 + 2 = 8
  records[301].levels[kLevelHp] = 0;
  game.items.records = records.data();
  struct Row {
    const char* what;
    int16_t armour;
    float clock;
    float hp;
    float hpAfter;
    // The number shown is the HP really gained, with a fraction not cut off: 995.5 to 1000 is 4.5
    // and shows 5, and 999.5 to 1000 shows 1.
    int32_t shown;
  };
  const Row rows[] = {
      {"not yet", 300, 88.0f, 100.0f, 100.0f, 0},
      {"at 90", 300, 89.0f, 100.0f, 108.0f, 8},
      {"a capped gain shows what came", 300, 89.0f, 995.5f, 1000.0f, 5},
      {"half a point up shows its whole change", 300, 89.0f, 999.5f, 1000.0f, 1},
      {"full HP: no number", 300, 89.0f, 1000.0f, 1000.0f, 0},
      {"an armour without the level", 301, 89.0f, 100.0f, 100.0f, 0},
      {"no armour", -1, 89.0f, 100.0f, 100.0f, 0},
  };
  for (const Row& r : rows) {
    main.members[1].equipIds[1] = r.armour;
    member.armourClock = r.clock;
    member.status.hp = r.hp;
    // Emptied in each row, so entry 0 can only be the marker of this update.
    main.timedMarkers = TimedMarkerTable{};
    member.UpdateRegen();
    EXPECT_FLOAT_EQ(member.status.hp, r.hpAfter) << r.what;
    // The clock takes off 90 when it gets there, so 89 + 1 leaves 0. It runs on in the same way at
    // full HP and with no armour.
    EXPECT_FLOAT_EQ(member.armourClock, r.clock + 1.0f >= 90.0f ? r.clock + 1.0f - 90.0f : r.clock + 1.0f) << r.what;
    EXPECT_EQ(main.timedMarkers.entries[0].kind, r.shown != 0 ? 8 : 0) << r.what;
    EXPECT_EQ(main.timedMarkers.entries[0].value, r.shown) << r.what;
    if (r.shown != 0) { EXPECT_FLOAT_EQ(main.timedMarkers.entries[0].scale, 1.143f) << r.what; }
  }
  main.members[1].equipIds[1] = -1;
}

}  // namespace
