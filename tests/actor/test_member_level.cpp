// Levels: a member's stats from its level, the level-scaled status of other
// kinds with the night, the party's pull and the round-up of the maximum HP,
// and a character's status at the difficulty.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "actor/char_mgr.h"
#include "tests/game/scene/work_area_fixture.h"

namespace {

constexpr uint32_t kDifficultyWord = 404;
constexpr int32_t kClockPerHour = 900;
constexpr uint32_t kClockWord = 514;

class LevelTest : public WorkAreaTest {
protected:
  // Kind 1 (member 0 and the reference), kind 2 (member 1) and a monster
  // kind 9 whose factors are all 50 (plain curves).
  void SetUp() override {
    WorkAreaTest::SetUp();
    // Four records are laid out by index: 0 and 1 become party kinds with wide stat ranges, 2
    // (kind 9) follows the level curve, and 3 (kind 10) keeps fixed stats.
    MakeStatus({{1, 100, 9000, "pc01"}, {2, 100, 9000, "pc02"}, {9, 50, 50, "mon"}, {10, 50, 50, "still"}});
    for (int32_t i = 0; i < 2; ++i) {
      StatusRecord& r = game.status.records[i];
      r.hpMin = 100;
      r.hpMax = 5000;
      r.strMin = 10;
      r.strMax = 900;
      r.defMin = 5;
      r.defMax = 700;
    }
    for (int32_t i = 2; i < 4; ++i) {
      StatusRecord& r = game.status.records[i];
      // With minimum equal to maximum there is one factor for each stat, and 50 makes the exponent
      // 1 + (50 - 50) x 0.004 = 1, so the curve is not bent.
      r.hpMin = r.hpMax = r.strMin = r.strMax = r.defMin = r.defMax = 50;
      r.reactDistance = 10;
      r.level = 10;
    }
    // A reaction distance of 0 switches the curve off for kind 10: its HP is then the stored 50
    // itself.
    game.status.records[3].reactDistance = 0;
    for (int32_t& slot : main.ActiveParty) slot = -1;
    SetHour(12.0f);
  }
  // The clock word counts from 8:00, so 12:00 is stored as 3600 and 20:00 as 10800. Hours before 8
  // would go negative and wrap in the unsigned word.
  void SetHour(float hour) {
    game.flags.words[kClockWord] = static_cast<uint32_t>(static_cast<int32_t>((hour - 8.0f) * kClockPerHour));
  }
};

TEST_F(LevelTest, MemberLevelEndsAndExperience) {
  LevelRecord& stored = main.MemberStatusStore.levelRecords[0];
  LevelRecord live{};
  ASSERT_EQ(main.SetMemberLevel(&live, 0, 1), 1);
  EXPECT_FLOAT_EQ(live.maxHp, 100);
  EXPECT_FLOAT_EQ(live.strength, 10);
  EXPECT_FLOAT_EQ(live.defence, 5);
  EXPECT_FLOAT_EQ(live.hp, 100);
  EXPECT_EQ(stored.level, 1) << "the stored block follows";

  ASSERT_EQ(main.SetMemberLevel(&live, 0, 99), 1);
  EXPECT_FLOAT_EQ(live.maxHp, 5000);
  EXPECT_FLOAT_EQ(live.strength, 900);
  EXPECT_FLOAT_EQ(live.defence, 700);
  const float top = live.experience;
  EXPECT_GT(top, 0.0f);

  // The return value tells whether the level changed, so setting 99 again gives 0, as does a
  // negative member index further down.
  EXPECT_EQ(main.SetMemberLevel(&live, 0, 99), 0) << "the same level twice";
  ASSERT_EQ(main.SetMemberLevel(&live, 0, 5), 1);
  EXPECT_FLOAT_EQ(live.experience, top) << "experience never goes down";
  EXPECT_EQ(main.SetMemberLevel(&live, -1, 7), 0);
}

TEST_F(LevelTest, NightPullAndFixedStats) {
  struct Row {
    const char* what;
    float hour;
    int32_t night;
    float partyLevel;  // 0: no party on the field
    uint32_t kind;
    int16_t levelStored;
    float maxHp;  // 0: not checked
  };
  // Level 10: t = 9/98, HP = (t^1.15 x 1572 + 28) with factor 50.
  const float hp10 = std::pow(9.0f / 98.0f, 1.15f) * 1572.0f + 28.0f;
  // At night 10 becomes 10 x 1.2 = 12. Against a party at 30 the HP is computed for level 20,
  // midway between 10 and 30, while the block stores 15, midway between 10 and 20.
  const Row rows[] = {
      {"night raises by a fifth", 20.0f, 1, 0, 9, 12, 0},
      {"noon keeps the level", 12.0f, 1, 0, 9, 10, hp10},
      {"no night flag", 20.0f, 0, 0, 9, 10, hp10},
      {"pulled to 20, stored as 15", 12.0f, 0, 30, 9, 15,
       std::pow(19.0f / 98.0f, 1.15f) * 1572.0f + 28.0f},
      {"a weaker party pulls nothing", 12.0f, 0, 5, 9, 10, hp10},
      {"reaction distance 0: fixed", 12.0f, 0, 0, 10, 10, 50},
  };
  CCharMgr member;
  for (const Row& r : rows) {
    SetHour(r.hour);
    // Each row starts from an empty party, or the level of an earlier row would still pull this
    // one.
    main.ActiveParty[0] = -1;
    game.partyChars.entries[0].character = nullptr;
    if (r.partyLevel > 0) {
      member.kind = 2;
      member.status.level = static_cast<int16_t>(r.partyLevel);
      main.ActiveParty[0] = 0;
      game.partyChars.entries[0].character = &member;
    }
    LevelRecord s{};
    main.CalcLevelStatus(&s, r.kind, 0.5f, 1.0f, r.night);
    EXPECT_EQ(s.level, r.levelStored) << r.what;
    if (r.maxHp > 0) { EXPECT_FLOAT_EQ(s.maxHp, r.maxHp) << r.what; }
    EXPECT_FLOAT_EQ(s.hp, s.maxHp) << r.what;
  }
  // The entry points at a local object, so it is cleared before that object goes out of scope.
  game.partyChars.entries[0].character = nullptr;
}

TEST_F(LevelTest, MaxHpRoundsUpAboveThreeDigits) {
  // The monster's HP factor is chosen so that its curve meets the value.
  struct Row {
    float wanted;
    float stored;
  };
  // From 1000 up the value moves to the next step even when it already lies on one: 12000 becomes
  // 12100. 999.6 counts as 1000 and becomes 1010, 999.4 stays as it is, and 0.2 is lifted to 1.
  const Row rows[] = {{1234.5f, 1240}, {999.4f, 999.4f}, {999.6f, 1010}, {12000, 12100}, {0.2f, 1.0f}};
  StatusRecord& r = game.status.records[3];
  const float base = 28.0f;  // level 1: t = 0
  r.reactDistance = 10;
  r.level = 1;
  for (const Row& row : rows) {
    // base ^ e = wanted, e = 1 + (f - 50) x 0.004.
    const float e = std::log(row.wanted) / std::log(base);
    // Solves the exponent formula for the factor: 1234.5 needs e = 7.118 / 3.332 = 2.136, so the
    // factor is about 334.
    r.hpMin = r.hpMax = 50.0f + (e - 1.0f) / 0.004f;
    LevelRecord s{};
    main.CalcLevelStatus(&s, 10, 0, 1.0f, 0);
    EXPECT_NEAR(s.maxHp, row.stored, row.stored * 1e-4f) << row.wanted;
  }
}

TEST_F(LevelTest, MissingRecordsLeaveTheBlock) {
  LevelRecord s{};
  s.level = 3;
  s.maxHp = 77;
  // Kind 55 has no record, so the marker values 3 and 77 must survive.
  main.CalcLevelStatus(&s, 55, 0, 1.0f, 0);
  EXPECT_EQ(s.level, 3);
  EXPECT_FLOAT_EQ(s.maxHp, 77);
}

TEST_F(LevelTest, CharStatusAtDifficulty) {
  struct Row {
    uint32_t bits;
    float scale;
  };
  const Row rows[] = {{0x4, 0.8f}, {0, 1.0f}, {0x1, 1.05f}, {0x2, 1.1f}};
  for (const Row& r : rows) {
    game.flags.words[kDifficultyWord] = r.bits;
    CCharMgr c;
    c.kind = 2;
    // The type code, not the kind, picks the status record: kind 2 would give HP from its 100 to
    // 5000 range instead of 50.
    c.typeCode = 10;  // fixed stats
    c.status.defence = 3;
    InitCharStatus(&c, 7);
    EXPECT_EQ(c.status.level, 7);
    // Only the HP follows the difficulty: bit 0x4 gives 50 x 0.8 = 40, while strength stays 50 in
    // each row.
    EXPECT_FLOAT_EQ(c.status.maxHp, 50.0f * r.scale) << r.bits;
    EXPECT_FLOAT_EQ(c.status.hp, c.status.maxHp) << r.bits;
    EXPECT_FLOAT_EQ(c.status.strength, 50);
  }
  game.flags.words[kDifficultyWord] = 0;
}

}  // namespace
