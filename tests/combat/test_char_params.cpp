/*
 * Checks the numbered values that a character's GetParam and the party-wide GetPartyMemberParam
 * return. A value starts from the status record, takes in the bonus record for party characters,
 * is scaled by its rate and stops at 9999 for kind 1. Reading the maximum HP also writes: it
 * lowers a stored HP that lies above it, so the order of reads matters. A member on the field
 * answers through its character, and one off the field from the stored records.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "actor/char_mgr.h"
#include "actor/member_level.h"
#include "actor/player.h"
#include "menu/memory_battle.h"
#include "tests/actor/actor_fixture.h"

namespace {

using CharParamTest = ActorTest;

// Writes a bonus record into its ten words.
void SetBonus(uint32_t (&words)[10], int16_t level, float maxHp, float hp, float attack, float defence) {
  // Fields that are not set below stay 0 and so add nothing.
  LevelRecord r{};
  r.level = level;
  r.maxHp = maxHp;
  r.hp = hp;
  r.strength = attack;
  r.defence = defence;
  // The status keeps the bonus as plain words, so the record goes in byte for byte and must not be
  // larger than their 40 bytes.
  std::memcpy(words, &r, sizeof r);
}

void SetStatus(CCharMgr& c, int16_t level, float maxHp, float hp, float attack, float defence) {
  c.status.level = level;
  c.status.maxHp = maxHp;
  c.status.hp = hp;
  c.status.strength = attack;
  c.status.defence = defence;
}

TEST_F(CharParamTest, PartyCharactersStopAt9999AndOthersDoNot) {
  struct Row {
    uint32_t kind;
    int32_t index;
    float attack;
    float rate;
    float expected;
  };
  // The cap comes after the rate: 8000 at rate 0.5 makes 12000, which a party character reads as
  // 9999.
  const Row rows[] = {
      {4, 7, 12000.0f, 0.0f, 12000.0f},   // a monster
      {1, 7, 12000.0f, 0.0f, 9999.0f},    // a party character
      {1, 19, 12000.0f, 0.0f, 9999.0f},
      {4, 31, 100.0f, 0.5f, 150.0f},      // the attack rate scales the base
      {4, 7, 100.0f, -0.25f, 75.0f},
      {1, 31, 8000.0f, 0.5f, 9999.0f},
      {3, 7, 12000.0f, 0.0f, 12000.0f},   // a party bit without kind 1: no cap
  };
  for (const Row& row : rows) {
    CCharMgr c;
    c.kind = row.kind;
    c.status.strength = row.attack;
    c.statusRates[kRateAttack] = row.rate;
    EXPECT_EQ(c.GetParam(row.index), row.expected) << row.kind << " " << row.index << " " << row.rate;
  }
  CCharMgr c;
  c.kind = 4;
  c.status.defence = 40.0f;
  c.statusRates[kRateDefence] = 1.0f;
  EXPECT_EQ(c.GetParam(8), 80.0f);
  EXPECT_EQ(c.GetParam(20), 80.0f) << "no equipment outside the party";
}

TEST_F(CharParamTest, TheLevelTakesItsBonusUpTo99) {
  CPlayer p;
  p.kind = 1;
  p.status.level = 95;
  // 95 and 10 make 105, held at 99; the bonus of 3 below gives 98 and stays under the limit.
  SetBonus(p.status.bonus, 10, 0, 0, 0, 0);
  EXPECT_EQ(p.GetParam(0), 99.0f);
  SetBonus(p.status.bonus, 3, 0, 0, 0, 0);
  EXPECT_EQ(p.GetParam(0), 98.0f);
}

TEST_F(CharParamTest, ReadingTheMaximumHpLowersTheHpToIt) {
  CCharMgr monster;
  monster.kind = 4;
  SetStatus(monster, 5, 500.0f, 800.0f, 0, 0);
  // This read has to come before the one of index 1, which lowers the stored HP to 500.
  EXPECT_EQ(monster.GetParam(2), 800.0f) << "the HP alone is not clamped";
  EXPECT_EQ(monster.GetParam(1), 500.0f);
  EXPECT_EQ(monster.status.hp, 500.0f);
  monster.status.hp = 200.0f;
  EXPECT_EQ(monster.GetParam(1), 500.0f);
  EXPECT_EQ(monster.status.hp, 200.0f) << "a lower HP stays";

  // The clamp uses the maximum after the cap.
  CCharMgr party;
  party.kind = 1;
  SetStatus(party, 5, 12000.0f, 15000.0f, 0, 0);
  EXPECT_EQ(party.GetParam(1), 9999.0f);
  EXPECT_EQ(party.status.hp, 9999.0f);
}

TEST_F(CharParamTest, AMemoryBattleLeavesTheBonusRecordOut) {
  struct Row {
    int32_t index;
    float normal;
    float memory;
  };
  // The bonus adds 100 to the maximum HP, 50 to the HP and 5 to the defence; the memory column is
  // the same sum without it, except for the level.
  const Row rows[] = {
      {0, 12.0f, 12.0f},     // the level keeps its bonus
      {1, 600.0f, 500.0f},
      {2, 350.0f, 300.0f},
      {7, 75.0f, 60.0f},     // (40 + 10) x 1.5 and 40 x 1.5: the rate still counts
      {8, 25.0f, 20.0f},
      {30, 600.0f, 500.0f},
  };
  CPlayer p;
  p.kind = 1;
  SetStatus(p, 10, 500.0f, 300.0f, 40.0f, 20.0f);
  SetBonus(p.status.bonus, 2, 100.0f, 50.0f, 10.0f, 5.0f);
  p.statusRates[kRateAttack] = 0.5f;
  for (const Row& row : rows) EXPECT_EQ(p.GetParam(row.index), row.normal) << row.index;
  // A switch outside any character, so it must be cleared again at the end or later tests would
  // lose their bonuses too.
  SetMemoryBattle();
  for (const Row& row : rows) EXPECT_EQ(p.GetParam(row.index), row.memory) << row.index;
  ClearMemoryBattle();
}

TEST_F(CharParamTest, MaxHpStepsOfTheMemberAddTenEach) {
  CPlayer p;
  p.kind = 1;
  // Type code 3 goes with member index 2, whose 4 steps of 10 raise 500 to 540.
  p.typeCode = 3;
  SetStatus(p, 10, 500.0f, 500.0f, 0, 0);
  main.members[2].equipEffects[kEffectMaxHpSteps] = 4;
  game.partyChars.entries[2].character = &p;
  main.ActiveParty[0] = 2;
  EXPECT_EQ(p.GetParam(30), 540.0f);
  EXPECT_EQ(p.GetParam(1), 540.0f);
  EXPECT_EQ(main.GetPartyMemberParam(2, 1), 540.0f) << "on the field the character answers";
  CCharMgr other;  // steps count only for kind 1
  other.kind = 3;
  other.typeCode = 3;
  other.status.maxHp = 500.0f;
  EXPECT_EQ(other.GetParam(30), 500.0f);
  // The slot points at a local character, so it is emptied before that goes out of scope.
  game.partyChars.entries[2].character = nullptr;
  main.ActiveParty[0] = -1;
}

TEST_F(CharParamTest, AMemberOffTheFieldAnswersFromItsStoredRecords) {
  // The stored HP of 700 lies above the maximum of 620, so the read of index 1 further down has
  // something to lower.
  main.MemberStatusStore.levelRecords[4] = {95, 0, 500.0f, 700.0f, 30.0f, 20.0f, 1234.0f, 77.0f, {}};
  SetBonus(main.MemberStatusStore.statusBonus[4], 10, 100.0f, 50.0f, 6.0f, 4.0f);
  main.members[4].equipEffects[kEffectMaxHpSteps] = 2;
  struct Row {
    int32_t member;
    int32_t index;
    float expected;
  };
  // Strength is 30 and 6, defence 20 and 4. Members 10 and -1 have no stored record and read as 0,
  // as do the indices 33 and -1.
  const Row rows[] = {
      {4, 0, 95.0f},       // the stored level without its bonus
      {4, 30, 620.0f},     // 500 + 100 + 2 steps
      {4, 31, 36.0f},
      {4, 8, 24.0f},
      {4, 25, 1234.0f},
      {4, 26, 0.0f},       // no money off the field
      {4, 33, 0.0f},
      {4, -1, 0.0f},
      {10, 0, 0.0f},
      {-1, 0, 0.0f},
  };
  for (const Row& row : rows)
    EXPECT_EQ(main.GetPartyMemberParam(row.member, row.index), row.expected) << row.member << " " << row.index;
  EXPECT_EQ(main.GetPartyMemberParam(4, 1), 620.0f);
  EXPECT_EQ(main.MemberStatusStore.levelRecords[4].hp, 620.0f) << "settled under the maximum";
  // The HP just settled at 620 plus the bonus of 50; this sum is not held to the maximum.
  EXPECT_EQ(main.GetPartyMemberParam(4, 2), 670.0f) << "the bonus HP adds";

  CCharMgr c;
  c.kind = 1;
  c.status.strength = 10.0f;
  for (int32_t index : {3, 12, 21, 27, 33, 1000}) EXPECT_EQ(c.GetParam(index), 0.0f) << index;
}

}  // namespace
