// The flag, work and record commands: game flags, WORK values, character
// work values, check points, diary flags and achievements.
#include <gtest/gtest.h>

#include <cstdint>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/sys/byte_order.h"
#include "field/field_objects.h"
#include "script/event_words.h"
#include "script/expr/script_value.h"
#include "tests/script/commands/command_call.h"
#include "tests/support/game_scene_fixture.h"

namespace {

class FlagCommandTest : public GameSceneTest {
protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    game.exprContext.flags = game.flags.words;
  }
  void NameSlot(int32_t slot, const char* name) {
    std::strncpy(reinterpret_cast<char*>(game.partyChars.entries[slot].params), name, 31);
  }
  uint32_t Flag(int32_t n) const { return game.flags.words[n]; }

  CommandTable commands;
};

TEST_F(FlagCommandTest, SetFlagStoresBelow5000AndIgnoresTheRest) {
  // One word past the flags shows a write beyond them.
  std::vector<uint32_t> words(5001);
  game.exprContext.flags = words.data();
  struct Case {
    int32_t flag;
    int32_t value;
    bool stored;
  };
  for (const Case& c : {Case{0, 7, true}, Case{4999, 3, true}, Case{5000, 9, false}, Case{-1, 9, false}}) {
    std::fill(words.begin(), words.end(), 0u);
    const CommandAnswer a = commands.Run(kEvSetFlag, {c.flag, c.value});
    EXPECT_EQ(a.advance, 1);
    EXPECT_EQ(a.goOn, 1u);
    uint32_t sum = 0;
    for (uint32_t w : words) sum += w;
    EXPECT_EQ(sum, c.stored ? static_cast<uint32_t>(c.value) : 0u) << c.flag;
    if (c.stored) { EXPECT_EQ(words[c.flag], static_cast<uint32_t>(c.value)); }
  }
}

TEST_F(FlagCommandTest, SetFlagOnTheLastMemoryFlagQueuesAchievement2) {
  for (int32_t f = 1301; f < 1336; ++f) game.flags.words[f] = 1;
  std::memset(game.achievementQueue, 0xFF, sizeof game.achievementQueue);
  commands.Run(kEvSetFlag, {1336, 1});
  EXPECT_EQ(game.achievementQueue[0], 2);
}

TEST_F(FlagCommandTest, DiaryFlagTakesThePlayTimeOrZero) {
  struct Case {
    uint32_t playTime;
    int32_t on;
    uint32_t stored;
  };
  for (const Case& c : {Case{1234, 1, 1234}, Case{1234, 0, 0}, Case{0x90000000u, 1, 2147483647u}}) {
    game.flags.words[20] = 55;
    main.PlayTimeTicks = c.playTime;
    commands.Run(kEvSetDiaryFlag, {20, c.on});
    EXPECT_EQ(Flag(20), c.stored) << c.playTime << " " << c.on;
  }
}

TEST_F(FlagCommandTest, CheckPointsSetAreTheOnesCopiedIntoFlags) {
  // The check points are the work bits of flags 401 and 402, so they are
  // saved with the flags.
  struct Case {
    int32_t point;
    uint32_t low, high;
  };
  for (const Case& c : {Case{5, 1u << 5, 0}, Case{30, 1u << 30, 0}, Case{31, 0, 1u}, Case{61, 0, 1u << 30}}) {
    game.flags.words[401] = game.flags.words[402] = 0;
    game.flags.words[100] = 9;
    game.flags.words[101] = 9;
    commands.Run(kEvSetCheckPoint, {c.point});
    EXPECT_EQ(Flag(401), c.low) << c.point;
    EXPECT_EQ(Flag(402), c.high) << c.point;
    commands.Run(kEvGetCheckPoint, {100, c.point});
    commands.Run(kEvGetCheckPoint, {101, c.point == 5 ? 6 : 5});  // cleared
    EXPECT_EQ(Flag(100), 1u) << c.point;
    EXPECT_EQ(Flag(101), 0u) << c.point;
  }
}

TEST_F(FlagCommandTest, SetWorkTable) {
  struct Case {
    int32_t index;
    float value;
  };
  // Work 10: the difficulty flag 404 for each setting; 0 leaves it.
  for (const auto& [v, want] : {std::pair{1, 4u}, {2, 0u}, {3, 1u}, {7, 2u}, {0, 77u}}) {
    game.flags.words[404] = 77;
    commands.Run(kEvSetWork, {10, v});
    EXPECT_EQ(Flag(404), want) << v;
  }
  commands.Run(kEvSetWork, {0, 12345});
  EXPECT_EQ(main.PartyMoney, 12345u);
  commands.Run(kEvSetWork, {11, 2});
  EXPECT_EQ(main.BgmDuckState, 2);
  // Scripts read WORK 11 back as system value 11, a signed byte.
  ScriptValue work{};
  game.GetScriptSystemValue(11, &work);
  EXPECT_EQ(work.i, 2);
  commands.Run(kEvSetWork, {11, 255});
  game.GetScriptSystemValue(11, &work);
  EXPECT_EQ(work.i, -1);
  // Work 1 asks for a music track unless the music is held.
  for (const auto& [hold, want] : {std::pair{0, 7}, {1, -1}, {-3, -1}}) {
    game.PendingBgm = -1;
    game.BgmHoldWord = hold;
    commands.Run(kEvSetWork, {1, 7});
    EXPECT_EQ(game.PendingBgm, want) << hold;
  }
  game.BgmHoldWord = 0;
  // 26.5 wraps to 2.5, before the clock's 8:00 start.
  commands.Run(kEvSetWork, {15, 26.5f});
  EXPECT_EQ(game.clockCounter, -4950);
  EXPECT_EQ(Flag(514), static_cast<uint32_t>(-4950));
  // An unlisted index changes nothing.
  const uint32_t money = main.PartyMoney;
  commands.Run(kEvSetWork, {2, 5});
  EXPECT_EQ(main.PartyMoney, money);
}

TEST_F(FlagCommandTest, SetWork3WithoutAKeyItemHoldsNothing) {
  main.ActiveFieldItem = 4;
  commands.Run(kEvSetWork, {3, 12});  // no item records at all
  EXPECT_EQ(main.ActiveFieldItem, -1);
}

TEST_F(FlagCommandTest, SetChrWorkLevelOnAnAbsentMemberWritesItsLevelWord) {
  NameSlot(2, "RAGNA");
  NameSlot(5, "RAGNA");
  NameSlot(6, "OTHER");
  commands.Run(kEvSetChrWork, {"RAGNA", 9, 5});
  EXPECT_EQ(main.members[2].MemberLevelWord, 4u);
  EXPECT_EQ(main.members[5].MemberLevelWord, 4u);
  EXPECT_EQ(main.members[6].MemberLevelWord, 0u);
  // Another index on an absent member changes nothing.
  commands.Run(kEvSetChrWork, {"RAGNA", 10, 8});
  EXPECT_EQ(main.members[2].MemberLevelWord, 4u);
}

// The level word is the level less one as a 32-bit word, for any level a
// script gives.
TEST_F(FlagCommandTest, SetChrWorkLevelWordsAtTheEndsOfTheRange) {
  NameSlot(2, "RAGNA");
  const struct {
    int32_t level;
    uint32_t word;
  } cases[] = {{INT32_MIN, 0x7FFFFFFFu}, {0, 0xFFFFFFFFu}, {1, 0u}, {INT32_MAX, 0x7FFFFFFEu}};
  for (const auto& c : cases) {
    commands.Run(kEvSetChrWork, {"RAGNA", 9, c.level});
    EXPECT_EQ(main.members[2].MemberLevelWord, c.word) << c.level;
  }
}

TEST_F(FlagCommandTest, GetTrophyQueuesTheAchievement) {
  std::memset(game.achievementQueue, 0xFF, sizeof game.achievementQueue);
  commands.Run(kEvGetTrophy, {17});
  commands.Run(kEvGetTrophy, {17});
  EXPECT_EQ(game.achievementQueue[0], 17);
  EXPECT_EQ(game.achievementQueue[1], 0xFF);
}

TEST_F(FlagCommandTest, DiscoverMemoryRevealsOnlyAMemoryPoint) {
  auto* point = new CMemoryPt;
  auto* other = new CWarpPt;
  for (CCharMgr* c : {static_cast<CCharMgr*>(point), static_cast<CCharMgr*>(other)}) {
    c->kind = 0x08;
    c->status.hp = c->status.maxHp = 10.0f;
  }
  std::strcpy(point->name, "mem1");
  std::strcpy(other->name, "warp1");
  commands.Run(kEvDiscoverMemory, {"warp1"});
  commands.Run(kEvDiscoverMemory, {"nobody"});
  EXPECT_EQ(point->revealed, 0u);
  commands.Run(kEvDiscoverMemory, {"mem1"});
  EXPECT_EQ(point->revealed, 1u);
  EXPECT_EQ(point->motion.alphaTarget, 1.0f);
  EXPECT_EQ(point->motion.alphaStep, 0.1f);
}

}  // namespace
