/*
 * Drives the scene's achievement checks by writing what they read (flag words, money, explored
 * pixels, skill slots, items, the clock), calling one check and comparing the numbers left in the
 * game's achievement queue. Nothing here sends the queue on, so an entry stays until a test clears
 * it, and a step that expects an empty queue has to clear it first. Setting achievementUnlocked
 * plays the part of an earned number: it stops the queueing, while the money record and the feat
 * counters go on. Checks bound to the clock also need GameTicks on one of their ticks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "actor/player.h"
#include "field/map_explore.h"
#include "tests/game/scene/work_area_fixture.h"

namespace {

class AchievementCheckTest : public WorkAreaTest {
protected:
  // Clears after the base set-up, so a test begins with an empty queue whatever that set-up did.
  void SetUp() override {
    WorkAreaTest::SetUp();
    ClearQueue();
  }

  // Free entries hold a marker and not 0, since 0 is itself a number the queue can hold. Entries
  // are single bytes, so a byte fill marks them all.
  void ClearQueue() { std::memset(game.achievementQueue, kAchievementQueueFree, sizeof game.achievementQueue); }

  // The queued numbers up to the first free entry.
  std::vector<int> Queue() const { return QueuedAchievements(game); }

  // Gives a reference, so the same call seeds a word before a check and reads what the check
  // stored in it.
  uint32_t& Flag(uint32_t id) { return game.flags.words[id]; }
};

// A check as a plain function, so tables of checks stay simple.
using Checker = void (*)(GameMain&);
// The lambda captures nothing, which is what lets it convert to the plain Checker pointer.
#define CHECKER(name) [](GameMain& m) { m.name(); }

TEST_F(AchievementCheckTest, AFullQueueIsLeftAsItIs) {
  // The fill stays below 40, so 45 is not yet in the queue and only the lack of a free entry can
  // keep it out.
  for (int i = 0; i < kAchievementQueue; ++i) game.achievementQueue[i] = static_cast<uint8_t>(i % 40);
  uint8_t before[kAchievementQueue];
  std::memcpy(before, game.achievementQueue, sizeof before);
  game.QueueAchievement(45);
  main.QueueAchievement12();
  EXPECT_EQ(std::memcmp(before, game.achievementQueue, sizeof before), 0);
}

TEST_F(AchievementCheckTest, FlagConditionsQueueTheirNumberAtTheirMark) {
  // Rows lie on both sides of each mark. 18 and 19 have a floor (1999 fails, 2000 passes), 48 has
  // a ceiling (900 passes, 901 fails) that lets 0 pass too, and 51 wants its word at zero.
  struct Case {
    Checker check;
    uint32_t flag;
    uint32_t value;
    int number;  // -1: nothing queued
  } const cases[] = {
      {CHECKER(CheckAchievement50), 4971, 1, 50},        {CHECKER(CheckAchievement50), 4971, 0, -1},
      {CHECKER(CheckAchievement49), 4988, 1, 49},        {CHECKER(CheckAchievement49), 4988, 0, -1},
      {CHECKER(CheckAchievement51), 4973, 0, 51},        {CHECKER(CheckAchievement51), 4973, 1, -1},
      {CHECKER(CheckAchievement48), 447, 900, 48},       {CHECKER(CheckAchievement48), 447, 0, 48},
      {CHECKER(CheckAchievement48), 447, 901, -1},       {CHECKER(CheckAchievement19), 528, 2000, 19},
      {CHECKER(CheckAchievement19), 528, 1999, -1},      {CHECKER(CheckAchievement18), 4976, 20000000, 18},
      {CHECKER(CheckAchievement18), 4976, 19999999, -1},
  };
  for (const Case& c : cases) {
    ClearQueue();
    Flag(c.flag) = c.value;
    c.check(main);
    EXPECT_EQ(Queue(), c.number < 0 ? std::vector<int>{} : std::vector<int>{c.number}) << c.flag << " = " << c.value;
    // Earned numbers are never queued again.
    if (c.number < 0) continue;
    // Same word, same check, but the number is now earned: the condition still holds and the queue
    // must stay empty.
    ClearQueue();
    game.achievementUnlocked[c.number] = 1;
    c.check(main);
    EXPECT_TRUE(Queue().empty()) << c.number;
    // Taken back because 48 has a second passing row, which would queue nothing if the number
    // stayed earned.
    game.achievementUnlocked[c.number] = 0;
    Flag(c.flag) = 0;
  }
  main.QueueAchievement12();
  EXPECT_EQ(Queue(), std::vector<int>{12});
}

// The check first raises word 4975 to the current money if that is higher, then judges the word
// and not the purse. That is why 13 is queued again below with only 10 in hand.
TEST_F(AchievementCheckTest, TheHighestMoneyIsKeptForGold) {
  main.PartyMoney = 999999;
  main.CheckAchievement13();
  EXPECT_EQ(Flag(4975), 999999u);
  EXPECT_TRUE(Queue().empty());
  main.PartyMoney = 1000000;
  main.CheckAchievement13();
  EXPECT_EQ(Queue(), std::vector<int>{13});

  ClearQueue();
  main.PartyMoney = 10;  // spent again
  main.CheckAchievement13();
  EXPECT_EQ(Flag(4975), 1000000u);
  EXPECT_EQ(Queue(), std::vector<int>{13});

  ClearQueue();
  game.achievementUnlocked[13] = 1;
  main.PartyMoney = 3000000;
  main.CheckAchievement13();
  EXPECT_EQ(Flag(4975), 3000000u) << "kept up to date once earned";
  EXPECT_TRUE(Queue().empty());
}

TEST_F(AchievementCheckTest, EveryMemoryWordMustBeSet) {
  for (uint32_t id = 1301; id <= 1336; ++id) Flag(id) = 1;
  main.CheckAchievement2();
  EXPECT_EQ(Queue(), std::vector<int>{2});
  // The first, an inner and the last of the 36 words are zeroed in turn. Each is set again
  // afterwards, so that one zero word alone accounts for the empty queue.
  for (const uint32_t missing : {1301u, 1318u, 1336u}) {
    ClearQueue();
    Flag(missing) = 0;
    main.CheckAchievement2();
    EXPECT_TRUE(Queue().empty()) << missing;
    Flag(missing) = 7;
  }
}

TEST_F(AchievementCheckTest, EveryTreasureBoxMustBeOpened) {
  // An opened box is bit 21 (0x200000) of its word. 0x1FFFFF has bits 0 to 20 set, so the last box
  // shows that a nonzero word is not enough.
  for (uint32_t id = 3001; id <= 3224; ++id) Flag(id) = 0x200000;
  Flag(3224) = 0x1FFFFF;  // every other bit
  main.CheckAchievement3();
  EXPECT_TRUE(Queue().empty());
  Flag(3224) = 0x200000;
  main.CheckAchievement3();
  EXPECT_EQ(Queue(), std::vector<int>{3});
}

// The leader-time checks look on ticks 7 of every 32, the exploration check
// on ticks 29 of every 64.
TEST_F(AchievementCheckTest, LeaderTimeIsLookedAtOnOneTickInThirtyTwo) {
  // In order of kind: kind 1 goes with number 27 and word 4982, kind 6 with number 32 and word
  // 4987.
  const Checker checks[] = {CHECKER(CheckAchievement27), CHECKER(CheckAchievement28),
                            CHECKER(CheckAchievement29), CHECKER(CheckAchievement30),
                            CHECKER(CheckAchievement31), CHECKER(CheckAchievement32)};
  // The clock's fraction is dropped before the tick is taken: 39.5 gives 39 = 32 + 7 and 71.9
  // gives 71 = 64 + 7, both looked at, while 6.99 gives 6. 540000 is the mark, 539999 one short.
  struct Case {
    float clock;
    uint32_t time;
    bool queued;
  } const cases[] = {{7.0f, 540000, true},  {39.5f, 540000, true}, {8.0f, 540000, false},
                     {6.99f, 540000, false}, {7.0f, 539999, false}, {71.9f, 1079999999, true}};
  for (int kind = 1; kind <= 6; ++kind) {
    for (const Case& c : cases) {
      ClearQueue();
      game.time.GameTicks = c.clock;
      Flag(4981 + kind) = c.time;
      // The per-frame counter of the leader's kind runs the check.
      main.CountCharacterTime(kind);
      EXPECT_EQ(Queue(), c.queued ? std::vector<int>{26 + kind} : std::vector<int>{})
          << "kind " << kind << " at " << c.clock;
      // Each checker looks at its own kind's word.
      ClearQueue();
      checks[kind - 1](main);
      EXPECT_EQ(Queue(), c.queued ? std::vector<int>{26 + kind} : std::vector<int>{})
          << "checker " << kind << " at " << c.clock;
      // Zeroed so that a checker reading the word of the kind before it would find nothing and be
      // caught.
      Flag(4981 + kind) = 0;
    }
  }
  // With nothing explored the exploration check never queues.
  ClearQueue();
  // 29 and 93 = 64 + 29 are ticks on which exploration is looked at, so there the empty mask alone
  // keeps number 1 out.
  for (const float clock : {29.0f, 93.0f, 30.0f}) {
    game.time.GameTicks = clock;
    main.CheckAchievement1();
    main.CountCharacterTime(0);
  }
  EXPECT_TRUE(Queue().empty());
}

// One explored pixel counts its whole 8 x 8 cell; 730 cells are the world.
TEST_F(AchievementCheckTest, TheWholeWorldIsExploredAtSevenHundredThirtyCells) {
  // One bit per pixel, lowest bit first, in rows of 368. Pixel (367, 207) is bit 76543, the last
  // of the map, and 368 * 208 = 76544 is the first that must not count.
  auto mark = [this](int32_t bit) { main.ExploreMask[bit >> 3] |= static_cast<uint8_t>(1u << (bit & 7)); };
  auto pixel = [&](int32_t x, int32_t y) { mark(y * 368 + x); };
  EXPECT_EQ(GetMapExploreRatio(&main), 0);
  EXPECT_EQ(GetMapExploreRatio(nullptr), 0);
  pixel(367, 207);  // the last cell's last pixel
  pixel(360, 200);  // and its first
  mark(368 * 208);  // the first bit past the world map
  // The ratio is in thousandths, rounded down: one cell gives 1000 / 730 = 1. Had the two pixels
  // counted as two cells it would be 2.
  EXPECT_EQ(GetMapExploreRatio(&main), 1);
  // Marks cells 0 to 727, one pixel each. They end in cell row 15, so the last cell marked above
  // is a further one: 729 * 1000 / 730 = 998.
  for (int32_t cell = 0; cell < 728; ++cell) pixel(cell % 46 * 8 + 3, cell / 46 * 8 + 5);
  EXPECT_EQ(GetMapExploreRatio(&main), 998);

  game.time.GameTicks = 29.0f;
  main.CheckAchievement1();
  EXPECT_TRUE(Queue().empty());
  pixel(0, 200);  // cell (0, 25): the 730th
  EXPECT_EQ(GetMapExploreRatio(&main), 1000);
  // 61 is 29 past 32, so a check that repeated every 32 ticks would wrongly run on it.
  for (const float clock : {30.0f, 28.9f, 61.0f}) {
    game.time.GameTicks = clock;
    main.CheckAchievement1();
  }
  EXPECT_TRUE(Queue().empty()) << "looked at on tick 29 of 64 only";
  game.time.GameTicks = 93.5f;
  main.CountCharacterTime(0);
  EXPECT_EQ(Queue(), std::vector<int>{1});
  // All 46 * 26 = 1196 cells are explored now, far more than 730, and the ratio has to stop at
  // 1000.
  for (int32_t y = 0; y < 208; ++y) {
    for (int32_t x = 0; x < 368; ++x) pixel(x, y);
  }
  EXPECT_EQ(GetMapExploreRatio(&main), 1000) << "at most";
}

TEST_F(AchievementCheckTest, FeatCountersRaiseTheirWordAndQueueAtTheirMark) {
  struct Case {
    Checker count;
    uint32_t flag;
    uint32_t mark;
    int number;
  } const cases[] = {
      {CHECKER(CountAerialKill), 4979, 1000, 22},
      {CHECKER(CountExcellentKill), 4981, 500, 24},
      {CHECKER(CountGuard), 4977, 50, 20},
      {CHECKER(CountSkillFinish), 4980, 500, 23},
  };
  for (const Case& c : cases) {
    ClearQueue();
    // Two below the mark, so the first count must stay silent and the second one reach the mark
    // and queue.
    Flag(c.flag) = c.mark - 2;
    c.count(main);
    EXPECT_EQ(Flag(c.flag), c.mark - 1);
    EXPECT_TRUE(Queue().empty()) << c.number;
    c.count(main);
    EXPECT_EQ(Queue(), std::vector<int>{c.number});

    ClearQueue();
    game.achievementUnlocked[c.number] = 1;
    c.count(main);
    EXPECT_EQ(Flag(c.flag), c.mark + 1) << "counted once earned too";
    EXPECT_TRUE(Queue().empty());
    // One more count would wrap the word to 0 and lose the whole tally.
    Flag(c.flag) = UINT32_MAX;
    c.count(main);
    EXPECT_EQ(Flag(c.flag), UINT32_MAX) << "stops at its top";
  }
}

TEST_F(AchievementCheckTest, SkillMasteryLooksAtTheLiveBlockFirst) {
  // Id -1 makes a slot empty, and empty slots do not hold the achievement back. The third value of
  // a slot is its level.
  for (int32_t m = 0; m < kPartyMemberCount; ++m) {
    for (SkillSlot& slot : main.members[m].skills) slot = SkillSlot{-1, 0, 0, -1};
  }
  main.members[0].skills[0] = SkillSlot{12, 0, 3, 0};
  main.members[5].skills[12] = SkillSlot{40, 0, 4, 0};
  main.members[7].skills[0] = SkillSlot{3, 0, 0, 0};  // beyond member 5
  main.CheckAchievement11();
  EXPECT_EQ(Queue(), std::vector<int>{11});

  ClearQueue();
  main.members[2].skills[4] = SkillSlot{7, 0, 2, 0};
  main.CheckAchievement11();
  EXPECT_TRUE(Queue().empty()) << "a skill below level 3";

  // A copy raised to level 3 while the stored block stays at 2, so the check can pass only by
  // reading the character's block.
  MemberBlock live = main.members[2];
  live.skills[4].level = 3;
  CPlayer member;
  member.memberBlock = &live;
  game.partyChars.entries[2].character = &member;
  main.CheckAchievement11();
  EXPECT_EQ(Queue(), std::vector<int>{11}) << "the character's block";
  // The character is a local of this test, so the game must let go of it. The stored block counts
  // again from here on.
  game.partyChars.entries[2].character = nullptr;

  ClearQueue();
  // Raised so that member 4's level 1 skill is the one thing left that can refuse.
  main.members[2].skills[4].level = 3;
  main.members[4].skills[1] = SkillSlot{0, 0, 1, 0};  // skill 0 is a skill too
  main.CheckAchievement11();
  EXPECT_TRUE(Queue().empty());
}

TEST_F(AchievementCheckTest, EveryCollectableItemMustBeObtained) {
  MakeItems();
  // Items 3 and 899 are the two that count. 500 and 900 are never gained, so number 5 can only be
  // queued if both are left out.
  SetItem(3, 1);
  SetItem(899, 135);
  SetItem(500, 133);  // handed to the pick-up: not collected
  SetItem(900, 1);    // beyond the collection
  main.GainItem(3);
  EXPECT_EQ(Queue(), std::vector<int>{7}) << "an empty material library is complete";
  main.GainItem(899);
  EXPECT_EQ(Queue(), (std::vector<int>{7, 5}));
}

TEST_F(AchievementCheckTest, EveryListedMaterialMustBeObtained) {
  MakeItems();
  // An entry with id -1 is a heading, and the count of 3 includes it.
  MaterialEntry library[] = {{-1, "Ores", "Ores", ""}, {10, "", "", ""}, {20, "", "", ""}};
  game.diary.materials = library;
  game.diary.materialCount = 3;
  main.obtained.Set(10);
  main.CheckAchievement7();
  EXPECT_TRUE(Queue().empty());
  main.obtained.Set(20);
  main.CheckAchievement7();
  EXPECT_EQ(Queue(), std::vector<int>{7}) << "headings do not count";
  // The library is a local array, so the game's pointer to it is dropped before it goes.
  game.diary.materials = nullptr;
  game.diary.materialCount = 0;
}

#undef CHECKER

}  // namespace
