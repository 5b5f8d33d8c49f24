/*
 * Follows an achievement from the game's queue through the flush into the achievements object, on
 * to a headless platform service, and back through the service's callbacks. A number is marked
 * earned only when the platform takes it, which needs an open service and received statistics;
 * until then it waits in the queue. Setting an achievement and storing it are separate steps: the
 * store is made by a later frame and its answer arrives in a later callback. The object and the
 * service are shared by the whole process, so each test starts and ends by resetting them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "game/records/achieve.h"
#include "game/scene/game.h"
#include "platform/achievements/achievements.h"
#include "tests/support/achievements_fixture.h"
#include "tests/support/test_game.h"

namespace achievements = platform::achievements;

namespace {

class AchievementTest : public ::testing::Test {
protected:
  // Resets on entry too, so that nothing left open by an earlier test in the process is seen. The
  // members below are already built when the body runs, so the game's queue can be filled with the
  // free marker here.
  AchievementTest() {
    achievements::Shutdown();
    achievements::HeadlessReset();
    std::memset(game.achievementQueue, kAchievementQueueFree, sizeof game.achievementQueue);
  }
  // Destroys the object as well, since one test creates it directly and not through the service
  // helper.
  ~AchievementTest() override {
    CAchieve::Destroy();
    achievements::Shutdown();
    achievements::HeadlessReset();
  }

  // The queued numbers up to the first free entry.
  std::vector<int> Queue() const { return QueuedAchievements(game); }

  // Goes through QueueAchievement, so its refusals apply. A test that needs an entry it would
  // refuse writes the array itself.
  void Queue(std::initializer_list<int> numbers) {
    for (const int n : numbers) game.QueueAchievement(n);
  }

  // The calls of one kind, with the kind cut off.
  static std::vector<std::string> Calls(const std::string& kind) {
    // A call without arguments gives an empty string, one with arguments gives the text after the
    // space: "SetAchievement TROPHY_KELPY" becomes "TROPHY_KELPY". Asking for the space keeps
    // longer call names with the same beginning out.
    std::vector<std::string> out;
    for (const std::string& call : achievements::HeadlessCalls()) {
      if (call == kind) out.push_back("");
      if (call.rfind(kind + " ", 0) == 0) out.push_back(call.substr(kind.size() + 1));
    }
    return out;
  }

  // Declared before the reference, because members are built in this order and the reference is
  // taken from it.
  TestGame world;
  CGame& game = *world.game;
};

TEST_F(AchievementTest, AQueuedNumberIsKeptOnceAndAnEarnedOneRefused) {
  game.achievementUnlocked[7] = 1;
  // The second 5 and 9 are duplicates, 7 is earned, and 52, -1 and 255 lie outside the table's 0
  // to 51. Both ends of the table, 0 and 51, are taken.
  Queue({5, 9, 5, 7, 52, -1, 255, 9, 0, 51});
  EXPECT_EQ(Queue(), (std::vector<int>{5, 9, 0, 51}));
}

TEST_F(AchievementTest, TheFlushSendsTheQueueInOrderAndMarksEachNumber) {
  HeadlessAchievements service;
  Queue({18, 3});
  game.FlushAchievementQueue();
  EXPECT_EQ(Calls("SetAchievement"), (std::vector<std::string>{"TROPHY_WANDERER", "TROPHY_TREASUREHUNTER"}));
  EXPECT_TRUE(Queue().empty());
  // Success is recorded twice, in the game's own array and in the achievements table; the game's
  // mark is what refuses 18 below.
  EXPECT_EQ(game.achievementUnlocked[18], 1);
  EXPECT_EQ(game.achievementUnlocked[3], 1);
  EXPECT_EQ(CAchieve::Table()[18].achieved, 1);
  Queue({18});
  EXPECT_TRUE(Queue().empty()) << "earned";

  // The first frame stores both numbers in one call and the second has nothing left to store.
  HeadlessAchievements::Frame();
  HeadlessAchievements::Frame();
  EXPECT_EQ(Calls("StoreStats").size(), 1u) << "stored once";
}

// Without the service, or before the player's statistics arrived, the
// platform takes nothing: the numbers wait in the queue, unmarked, and go
// once it can take them.
TEST_F(AchievementTest, EntriesWaitUntilThePlatformTakesThem) {
  Queue({20, 4});
  game.FlushAchievementQueue();
  EXPECT_EQ(Queue(), (std::vector<int>{20, 4})) << "no achievements object";

  CAchieve::Create();  // the service is closed
  CAchieve::Update();
  game.FlushAchievementQueue();
  EXPECT_EQ(Queue(), (std::vector<int>{20, 4})) << "no service";
  // The request counts as done even with the service closed, so it is not repeated each frame.
  EXPECT_EQ(CAchieve::Get()->requested, 1);
  EXPECT_TRUE(achievements::HeadlessCalls().empty()) << "silent";

  HeadlessAchievements service(HeadlessAchievements::kOpenOnly);
  game.FlushAchievementQueue();
  EXPECT_EQ(Queue(), (std::vector<int>{20, 4})) << "before the statistics";
  // A refused number must stay unmarked in both records, or it would be dropped as earned and
  // never sent.
  EXPECT_EQ(game.achievementUnlocked[20], 0);
  EXPECT_EQ(CAchieve::Table()[20].achieved, 0);

  // Update asks for the statistics and the callback brings them; the flush can send only after
  // both.
  CAchieve::Update();
  achievements::RunCallbacks();
  game.FlushAchievementQueue();
  EXPECT_TRUE(Queue().empty());
  EXPECT_EQ(Calls("SetAchievement"), (std::vector<std::string>{"TROPHY_GUARDMASTER", "TROPHY_MATEHUNTER"}));
  EXPECT_EQ(game.achievementUnlocked[20], 1);
  EXPECT_EQ(game.achievementUnlocked[4], 1);
}

TEST_F(AchievementTest, EventsAndLeaderFramingHoldTheQueue) {
  HeadlessAchievements service;
  // With a scene, bit 0x1 or bit 0x400 is enough to hold the queue, and other bits do not matter.
  // Without a scene the bits are not looked at.
  struct Case {
    bool scene;
    uint32_t bits;
    bool sent;
  } const cases[] = {
      {true, 0x1, false}, {true, 0x400, false}, {true, 0x401, false}, {true, 0x2 | 0x800, true},
      {true, 0, true},    {false, 0x401, true},
  };
  int number = 10;
  for (const Case& c : cases) {
    game.gameMain = c.scene ? world.main.get() : nullptr;
    game.EventStateBits = c.bits;
    Queue({number});
    game.FlushAchievementQueue();
    EXPECT_EQ(Queue().empty(), c.sent) << c.scene << " " << c.bits;
    game.EventStateBits = 0;
    game.FlushAchievementQueue();
    EXPECT_TRUE(Queue().empty()) << "sent once the bits clear";
    EXPECT_EQ(game.achievementUnlocked[number], 1);
    // A fresh number for each row, since the one just sent is earned and could not be queued
    // again.
    ++number;
  }
}

// Numbers that stay (already earned) move to the front, so the walk up to
// the first free entry reaches the ones queued after them.
TEST_F(AchievementTest, NumbersLeftInTheQueueKeepTheirOrderAtTheFront) {
  HeadlessAchievements service;
  game.achievementUnlocked[3] = 1;
  // Written straight into the array, because queueing would refuse the earned 3 and the 60. The
  // flush sends 9 and 12, drops 60 and moves 3 from the second place to the first.
  const uint8_t queued[] = {9, 3, 60, 12};
  std::memcpy(game.achievementQueue, queued, sizeof queued);
  game.FlushAchievementQueue();
  EXPECT_EQ(Queue(), std::vector<int>{3}) << "earned stays; a number outside the table goes";
  EXPECT_EQ(Calls("SetAchievement"), (std::vector<std::string>{"TROPHY_LOVEANIMAL", "TROPHY_FORGEMASTER"}));
  // 12 was earned by the flush and is refused, so 5 lands right behind 3, where the next flush
  // reaches it.
  Queue({12, 5});
  EXPECT_EQ(Queue(), (std::vector<int>{3, 5}));
  game.FlushAchievementQueue();
  EXPECT_EQ(game.achievementUnlocked[5], 1);
}

TEST_F(AchievementTest, PlatinumFollowsTheOtherFiftyOne) {
  // Platinum is entry 0 and needs entries 1 to 51. It follows whether the last one comes from the
  // service's statistics or from an unlock in the game.
  struct Case {
    int last_on_service;  // 1..n achieved on the service when the stats arrive
    int unlocked;         // then unlocked by the game, -1 none
    bool platinum;
  } const cases[] = {{51, -1, true}, {50, -1, false}, {50, 51, true}};
  for (const Case& c : cases) {
    // Opened anew for each row: the second row needs a service that no longer holds the 51 marks
    // of the first.
    HeadlessAchievements service(HeadlessAchievements::kOpenOnly);
    for (int n = 1; n <= c.last_on_service; ++n) achievements::SetHeadlessAchieved(CAchieve::Table()[n].id);
    CAchieve::Update();
    achievements::RunCallbacks();
    if (c.unlocked >= 0) {
      EXPECT_TRUE(CAchieve::Unlock(c.unlocked));
    }
    // Drops the unlock's own SetAchievement, so that only what the frames send is compared.
    achievements::ClearHeadlessCalls();
    for (int frame = 0; frame < 3; ++frame) HeadlessAchievements::Frame();
    EXPECT_EQ(Calls("SetAchievement"), c.platinum ? std::vector<std::string>{"TROPHY_PLATINUM"}
                                                   : std::vector<std::string>{})
        << c.last_on_service << " " << c.unlocked;
    // In the last row the unlock and the platinum share a single store.
    EXPECT_EQ(Calls("StoreStats").size(), c.platinum || c.unlocked >= 0 ? 1u : 0u);
    EXPECT_EQ(CAchieve::Table()[0].achieved, c.platinum ? 1 : 0);
  }
}

TEST_F(AchievementTest, AStoreAnsweringInvalidParameterReadsTheTableAgain) {
  HeadlessAchievements service;
  EXPECT_EQ(Calls("GetAchievement").size(), 0u);
  // Changed on the service after the statistics were read, so the table shows it only once it is
  // read again.
  achievements::SetHeadlessAchieved("TROPHY_KELPY");
  achievements::SetHeadlessDisplayTexts("TROPHY_KELPY", "Kelpy rider", "Ride the kelpy.");
  CAchieve& object = *CAchieve::Get();

  // Other results, and records of another game, change nothing.
  object.OnUserStatsStored({object.gameId, achievements::kResultFail});
  object.OnUserStatsStored({object.gameId + 1, achievements::kResultInvalidParam});
  object.OnUserStatsReceived({object.gameId + 1, achievements::kResultOk});
  object.OnUserStatsReceived({object.gameId, achievements::kResultFail});
  EXPECT_EQ(CAchieve::Table()[10].achieved, 0);
  EXPECT_TRUE(achievements::HeadlessCalls().empty());

  achievements::SetHeadlessStore(true, achievements::kResultInvalidParam);
  ASSERT_TRUE(CAchieve::Unlock(1));
  HeadlessAchievements::Frame();  // stores
  achievements::ClearHeadlessCalls();
  achievements::RunCallbacks();  // the answer: 8
  // All 52 entries are read again, each with two texts, name and description, which makes 104
  // attribute calls.
  EXPECT_EQ(Calls("GetAchievement").size(), 52u);
  EXPECT_EQ(Calls("GetAchievement").back(), "TROPHY_NORETRYBOSSRUSH");
  EXPECT_EQ(Calls("DisplayAttribute").size(), 104u);
  const AchievementEntry& kelpy = CAchieve::Table()[10];
  EXPECT_EQ(kelpy.achieved, 1);
  EXPECT_STREQ(kelpy.name, "Kelpy rider");
  EXPECT_STREQ(kelpy.description, "Ride the kelpy.");
  EXPECT_EQ(CAchieve::Table()[1].achieved, 1) << "as the service now reports it";
}

TEST_F(AchievementTest, AFailingStoreIsTriedEveryFrameUntilItIsMade) {
  HeadlessAchievements service;
  // The first argument decides whether the store call can be made at all, the second what its
  // answer will be.
  achievements::SetHeadlessStore(false, achievements::kResultOk);
  ASSERT_TRUE(CAchieve::Unlock(4));
  for (int frame = 0; frame < 3; ++frame) HeadlessAchievements::Frame();
  EXPECT_EQ(Calls("StoreStats").size(), 3u);
  EXPECT_EQ(CAchieve::Get()->storePending, 1);
  achievements::SetHeadlessStore(true, achievements::kResultOk);
  for (int frame = 0; frame < 3; ++frame) HeadlessAchievements::Frame();
  // One more call than before: the first good frame clears the pending mark and the next two stay
  // quiet.
  EXPECT_EQ(Calls("StoreStats").size(), 4u);
  EXPECT_EQ(CAchieve::Get()->storePending, 0);
}

TEST_F(AchievementTest, TheStatsRequestIsMadeOnceItCanBe) {
  HeadlessAchievements service(HeadlessAchievements::kOpenOnly);
  // A request that cannot be made leaves requested at 0, so the next frame tries again. One that
  // is made sets it, and even a failed answer does not bring a second try.
  achievements::SetHeadlessStatsRequest(false, achievements::kResultOk);
  HeadlessAchievements::Frame();
  HeadlessAchievements::Frame();
  EXPECT_EQ(Calls("RequestStats").size(), 2u) << "asked again while it cannot be made";
  EXPECT_EQ(CAchieve::Get()->requested, 0);

  achievements::SetHeadlessStatsRequest(true, achievements::kResultFail);
  for (int frame = 0; frame < 3; ++frame) HeadlessAchievements::Frame();
  EXPECT_EQ(Calls("RequestStats").size(), 3u) << "made once";
  EXPECT_EQ(CAchieve::Get()->received, 0) << "a failed answer brings nothing";
  EXPECT_FALSE(CAchieve::Unlock(4));
}

}  // namespace
