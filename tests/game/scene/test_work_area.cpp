// The numeric part of the work area: flags, difficulty, experience curve,
// play time and the two time formats, the completion ratios and the status
// records.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "actor/actor_services.h"
#include "actor/char_mgr.h"
#include "tests/game/scene/work_area_fixture.h"
#include "tests/support/table_writer.h"

namespace {

// Ids run from 0 to 4999. The writes to 5000 and -1 must be dropped, and reads outside the range
// give 0. GetFlag takes its id unsigned, so -1 arrives as 0xFFFFFFFF and one upper bound covers
// both ends.
TEST_F(WorkAreaTest, FlagsReadZeroAndIgnoreWritesOutsideTheirIds) {
  SetFlag(4999, 7);
  SetFlag(5000, 1);
  SetFlag(-1, 1);
  EXPECT_EQ(main.GetFlag(4999), 7u);
  EXPECT_EQ(main.GetFlag(5000), 0u);
  EXPECT_EQ(main.GetFlag(0xFFFFFFFFu), 0u);
  EXPECT_EQ(main.GetFlag(0), 0u) << "id -1 is no flag, not flag 0";

  // Flags alone in a block of their own: a read past the last one is seen.
  auto flags = std::make_unique<GameFlags>();
  // Every word is non-zero, so the 0 expected for id 5000 can't come from a flag in the table; it
  // has to come from the range check.
  std::memset(flags->words, 0xFF, sizeof flags->words);
  EXPECT_EQ(flags->GetFlag(4999), 0xFFFFFFFFu);
  EXPECT_EQ(flags->GetFlag(5000), 0u);
}

// Flag 404 holds the choice in its low three bits, tested in the order 0x4, 0x2, 0x1. The highest
// one set wins: 0x6 gives level 1 like 0x4, and 0x3 gives level 4 like 0x2. With none of them set
// the level is 2 and every factor is 1, whatever the upper bits hold, as 0xFFFFFFF8 shows.
TEST_F(WorkAreaTest, DifficultyBitsChooseTheLevelAndItsFactors) {
  struct Row {
    uint32_t word;
    int32_t level;
    float attack, hit, exGauge, enemyHp, directDamage, exp, sp, stun;
  } const rows[] = {
      {0x0, 2, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
      {0x4, 1, 1.25f, 0.5f, 1.5f, 0.8f, 0.25f, 1.5f, 1.5f, 1.2f},
      {0x6, 1, 1.25f, 0.5f, 1.5f, 0.8f, 0.25f, 1.5f, 1.5f, 1.2f},
      {0x2, 4, 0.9f, 3.5f, 0.5f, 1.1f, 1.5f, 0.5f, 1.0f, 0.4f},
      {0x3, 4, 0.9f, 3.5f, 0.5f, 1.1f, 1.5f, 0.5f, 1.0f, 0.4f},
      {0x1, 3, 1.0f, 1.75f, 0.8f, 1.05f, 1.25f, 0.75f, 1.0f, 0.85f},
      {0xFFFFFFF8u, 2, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.word);
    SetFlag(404, r.word);
    EXPECT_EQ(main.GetDifficulty(), r.level);
    EXPECT_EQ(main.GetDifficultyAttackScale(), r.attack);
    EXPECT_EQ(main.GetDifficultyHitScale(), r.hit);
    EXPECT_EQ(main.GetDifficultyExGaugeScale(), r.exGauge);
    EXPECT_EQ(main.GetDifficultyEnemyHpScale(), r.enemyHp);
    EXPECT_EQ(main.GetDifficultyDirectDamageScale(), r.directDamage);
    EXPECT_EQ(main.GetExpRate(), r.exp);
    EXPECT_EQ(main.GetDifficultySpScale(), r.sp);
    EXPECT_EQ(main.GetDifficultyStunScale(), r.stun);
  }
}

// The name is the text at index level + 3: flag word 0x4 is level 1 and reads entry 4, "Easy",
// while 0x2 is level 4 and reads entry 7, "Nightmare". The t0 to t3 entries would show an index
// that is too low.
TEST_F(WorkAreaTest, DifficultyNameIsTheSystemTextOfItsLevel) {
  dir_.Write(lang_.Relative("text/strSystem.dbin"),
             MakeTextDbin({"t0", "t1", "t2", "t3", "Easy", "Normal", "Hard", "Nightmare"}, true));
  LoadSystemText(lang_);
  struct Row {
    uint32_t word;
    const char* name;
  } const rows[] = {{0x4, "Easy"}, {0x0, "Normal"}, {0x1, "Hard"}, {0x2, "Nightmare"}};
  for (const Row& r : rows) {
    SetFlag(404, r.word);
    EXPECT_STREQ(main.GetDifficultyName(), r.name);
  }
}

TEST_F(WorkAreaTest, LevelCurveIsCumulativeInSinglePrecision) {
  struct Row {
    int32_t level;
    float minimum, maximum;
    int32_t want;
  } const rows[] = {
      {0, 100.0f, 1000.0f, 0},       {-5, 100.0f, 1000.0f, 0},       {1, 10.5f, 900.0f, 11},
      {1, 10.4f, 900.0f, 10},        {2, 100.0f, 1000.0f, 200},      {99, 100.0f, 1000.0f, 35552},
      {99, 12.5f, 3000.75f, 86409},  {60, 25.0f, 4000.0f, 20907},    {98, 25.0f, 4000.0f, 111771},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(CalcLevelCurve(r.level, r.minimum, r.maximum), r.want) << "level " << r.level;
  }
}

TEST_F(WorkAreaTest, ExperienceForLevelFollowsTheCharactersStatusRecord) {
  MakeStatus({{0x100005, 1.0f, 2.0f, "e0105"}, {2, 100.0f, 1000.0f, "pc02"}});
  CCharMgr member;
  member.kind = 1;
  member.typeCode = 2;
  // The same bounds as the level 99 row of the curve test, 100 and 1000, now read from the record
  // whose id equals the member's type code; hence the same 35552.
  EXPECT_EQ(main.GetExpForLevel(99, &member), 35552);
  EXPECT_EQ(main.GetExpForLevel(1, &member), 100);

  CCharMgr monster;
  monster.kind = 4;
  monster.typeCode = 0x100005;
  EXPECT_EQ(main.GetExpForLevel(10, &monster), 999999999) << "a monster has no level curve, even with a record";
  member.typeCode = 3;
  EXPECT_EQ(main.GetExpForLevel(10, &member), 999999999) << "a member without a status record";
  EXPECT_EQ(main.GetExpForLevel(10, nullptr), 999999999);
}

// Thirty ticks make a second, and partial seconds are dropped: 107999 / 30 is 3599 whole seconds,
// or 0:59:59. The largest count gives 143165576 seconds, which is 39768 hours and 776 seconds, or
// 12:56.
TEST_F(WorkAreaTest, PlayTimeInHoursMinutesAndSeconds) {
  struct Row {
    uint32_t ticks, hours, minutes, seconds;
  } const rows[] = {
      {108000, 1, 0, 0},
      {107999, 0, 59, 59},
      {1079999999, 9999, 59, 59},
      {0xFFFFFFFFu, 39768, 12, 56},  // hours are not capped
  };
  for (const Row& r : rows) {
    main.PlayTimeTicks = r.ticks;
    // Starting at 1 shows that a zero result is really written.
    uint32_t h = 1, m = 1, s = 1;
    main.GetPlayTimeHMS(&h, &m, &s);
    EXPECT_EQ(h, r.hours) << r.ticks;
    EXPECT_EQ(m, r.minutes) << r.ticks;
    EXPECT_EQ(s, r.seconds) << r.ticks;
  }
}

// Thirty frames make a second and the last field is hundredths, cut to whole ones: 29 frames give
// 96, and 1799998 leaves 28 frames, giving 93. From 1799999 on the text stays at 999:59:99, where
// plain conversion would end in 96. A negative count gives dashes. The wide form pads the minutes
// on the left, and the slash goes before the padding.
TEST_F(WorkAreaTest, BattleTimeTexts) {
  struct Row {
    int32_t frames;
    int wide, slash;
    const char* want;
  } const rows[] = {
      {1799998, 0, 0, "999:59:93"},  {1799999, 0, 0, "999:59:99"}, {1799999, 1, 0, "999:59:99"},
      {0x7FFFFFFF, 0, 1, "/999:59:99"}, {-1, 0, 0, "--:--:--"},     {-1, 1, 1, "/  --:--:--"},
      {0, 1, 1, "/  0:00:00"},        {0, 0, 0, "0:00:00"},         {29, 0, 0, "0:00:96"},
      {1830, 1, 0, "  1:01:00"},      {1799970, 0, 0, "999:59:00"},
  };
  for (const Row& r : rows) {
    char text[16];
    // The filler makes a missing terminator show up in the comparison.
    std::memset(text, 'x', sizeof text);
    FormatBattleTime(text, sizeof text, r.frames, r.wide, r.slash);
    EXPECT_STREQ(text, r.want) << r.frames << " wide " << r.wide << " slash " << r.slash;
  }
  // The text is cut to the room it is given, and nothing is written without room.
  char small[5];
  std::memset(small, 'x', sizeof small);
  FormatBattleTime(small, 4, 0, 1, 1);
  // Room for 4 means three characters and the terminator; the fifth byte must keep its filler.
  EXPECT_EQ(std::string(small, 5), std::string("/  \0x", 5));
  FormatBattleTime(small, 0, 0, 1, 1);
  // The slash is left from the call before, so even a lone terminator written at size 0 would be
  // noticed.
  EXPECT_EQ(small[0], '/');
}

// Both ratios are in thousandths. One counts ids 4002 to 4039 (38 flags) whose value is exactly
// 99, the other ids 3001 to 3224 (224 flags) with bit 0x200000 set among any others. One flag each
// gives 1000 / 38 = 26 and 1000 / 224 = 4.
TEST_F(WorkAreaTest, CompletionRatiosCountTheirFlagRanges) {
  EXPECT_EQ(main.RatioOfFlagsEqual99(), 0);
  EXPECT_EQ(main.RatioOfFlagsWithBit21(), 0);
  SetFlag(4001, 99);  // outside the range
  SetFlag(4040, 99);
  SetFlag(3000, 0x200000);
  SetFlag(3225, 0x200000);
  SetFlag(4002, 99);
  SetFlag(3224, 0x200000 | 1);
  EXPECT_EQ(main.RatioOfFlagsEqual99(), 26);
  EXPECT_EQ(main.RatioOfFlagsWithBit21(), 4);
  // Half of each range: 19 of 38 and 112 of 224. The last flag of each is changed to a near miss,
  // 100 instead of 99 and the bit below the wanted one, so neither may count any longer.
  for (uint32_t id = 4002; id < 4002 + 19; ++id) SetFlag(static_cast<int32_t>(id), 99);
  SetFlag(4039, 100);
  for (uint32_t id = 3001; id < 3001 + 112; ++id) SetFlag(static_cast<int32_t>(id), 0xFFFFFFFFu);
  SetFlag(3224, 0x100000);
  EXPECT_EQ(main.RatioOfFlagsEqual99(), 500);
  EXPECT_EQ(main.RatioOfFlagsWithBit21(), 500);
  for (uint32_t id = 4002; id <= 4039; ++id) SetFlag(static_cast<int32_t>(id), 99);
  for (uint32_t id = 3001; id <= 3224; ++id) SetFlag(static_cast<int32_t>(id), 0x200000);
  EXPECT_EQ(main.RatioOfFlagsEqual99(), 1000);
  EXPECT_EQ(main.RatioOfFlagsWithBit21(), 1000);
}

// Id 7 and its text occur twice, and both lookups return the first match, even where the second
// record has the exact case asked for.
TEST_F(WorkAreaTest, StatusRecordsByIdAndByIdText) {
  MakeStatus({{1, 0, 0, "pc01"}, {7, 0, 0, "e0107"}, {7, 0, 0, "E0107"}, {9, 0, 0, "ABCDEFGHIJ"}});
  std::strcpy(game.status.records[0].name, "Hero");
  EXPECT_EQ(game.FindStatusRecord(7), &game.status.records[1]);
  EXPECT_EQ(game.FindStatusRecord(8), nullptr);
  EXPECT_EQ(game.FindStatusRecordByName("E0107"), &game.status.records[1]) << "case is not compared";
  EXPECT_EQ(game.FindStatusRecordByName("PC01"), &game.status.records[0]);
  EXPECT_EQ(game.FindStatusRecordByName("Hero"), nullptr) << "the name column is not the id text";
  EXPECT_EQ(game.FindStatusRecordByName("pc0"), nullptr);
  EXPECT_EQ(game.FindStatusRecordByName("pc011"), nullptr);
  // Ten characters leave no terminator in the field, since MakeStatus copies with strncpy. The
  // comparison has to stop at the field's end and still refuse the eleven-character text below.
  EXPECT_EQ(game.FindStatusRecordByName("abcdefghij"), &game.status.records[3]) << "an id text filling its field";
  EXPECT_EQ(game.FindStatusRecordByName("abcdefghijk"), nullptr);
  EXPECT_EQ(game.FindStatusRecordByName(nullptr), nullptr);
}

}  // namespace
