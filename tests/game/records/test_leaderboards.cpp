/*
 * Runs the leaderboard object against a headless service that logs its calls and answers when
 * callbacks are run. A download is a chain of four calls, each started by the result of the one
 * before: find the board, read the player's own entry, find the board again, read a page. An
 * upload is a chain of two, find and upload, and sets the ranking notice if the player's best
 * changed. Requests only start a chain, so a test delivers the results before it reads entries.
 * The first rank of the page outlives a request, and the next step counts from it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/records/leaderboards.h"
#include "platform/achievements/achievements.h"
#include "shell/display.h"
#include "tests/support/achievements_fixture.h"

namespace achievements = platform::achievements;
using LB = CLeaderboards;

namespace {

// Far above the 999 + rank ids of the other entries, so it cannot be mistaken for one of them.
constexpr uint64_t kPlayer = 0x0110000100000001;

class LeaderboardTest : public ::testing::Test {
protected:
  // The ranking notice is kept outside the board object, so it is cleared on both sides of a test.
  LeaderboardTest() { ClearRankingNotice(); }
  ~LeaderboardTest() override { ClearRankingNotice(); }

  // A board of `size` entries: rank r is user 999 + r with the time 99 + r
  // and the party mask r - 1, except that the player holds `own` (0 none).
  static void Board(const char* name, int32_t size, int32_t own) {
    std::vector<achievements::HeadlessEntry> entries;
    for (int32_t rank = 1; rank <= size; ++rank) {
      // Ranks start at 1, so an own rank of 0 matches none and leaves the player off the board.
      // With own = 60, rank 60 is the player with time 159 and mask 59.
      entries.push_back({rank == own ? kPlayer : 999u + rank, 99 + rank, rank - 1});
    }
    achievements::SetHeadlessBoard(name, entries);
  }

  // Delivers results until no chain runs.
  static void Settle() {
    // A full download needs four results. The limit of eight ends the loop if a chain never
    // finishes, and the test then fails instead of hanging.
    for (int frame = 0; frame < 8 && IsLeaderboardBusy(); ++frame) achievements::RunCallbacks();
  }

  // The board calls made, "BoardEntryCount" left out.
  static std::vector<std::string> Calls() {
    // Asking for the size is no step of a chain, so the comparisons do not depend on how often it
    // happens.
    std::vector<std::string> out;
    for (const std::string& call : achievements::HeadlessCalls())
      if (call != "BoardEntryCount") out.push_back(call);
    return out;
  }

  static std::string LastDownload() {
    const std::vector<std::string> calls = Calls();
    // Searches from the newest call back. The space after the name keeps "DownloadEntriesForUsers"
    // from matching.
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->rfind("DownloadEntries ", 0) == 0) return *it;
    return "";
  }

  HeadlessAchievements service;
};

TEST_F(LeaderboardTest, ADownloadFindsTheOwnEntryAndThenThePage) {
  Board("R2_TYPE05", 120, 60);
  achievements::SetHeadlessFriendName(1050, "\xE3\x82\xAB\xE3\x82\xA4");  // "カイ"
  // Release the numbers into the name with two digits for the second: 2 and 5 give R2_TYPE05. The
  // step of 1 moves the page from rank 1 to 51.
  LB::RequestScores(2, 5, 1);
  EXPECT_EQ(LB::IsDownloading(), 1);
  EXPECT_TRUE(IsLeaderboardBusy());
  Settle();
  // The range 51 to 101 names 51 ranks, but the page keeps 50 of them, 51 to 100.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"FindBoard R2_TYPE05", "DownloadEntriesForUsers 1",
                                               "FindBoard R2_TYPE05", "DownloadEntries global 51 101"}));
  EXPECT_EQ(LB::IsDownloading(), 0);
  EXPECT_EQ(LB::HasFailed(), 0);
  EXPECT_EQ(LB::GetBoardSize(), 120);

  EXPECT_EQ(LB::HasOwnEntry(), 1);
  EXPECT_EQ(LB::GetOwnRank(), 60);
  EXPECT_EQ(LB::GetOwnScore(), 159);
  EXPECT_EQ(LB::GetOwnDetail(), 59);
  EXPECT_STREQ(LB::GetOwnName(), "Player");
  EXPECT_TRUE(LB::IsOwnEntry(kPlayer));
  // 1059 is the id rank 60 would have had if the player did not hold it.
  EXPECT_FALSE(LB::IsOwnEntry(1059));

  ASSERT_EQ(LB::GetEntryCount(), 50);
  EXPECT_EQ(LB::GetEntryRank(0), 51);
  EXPECT_EQ(LB::GetEntryScore(0), 150);
  EXPECT_EQ(LB::GetEntryDetail(0), 50);
  // The service gives names in UTF-8, and the object hands them out converted, here to the
  // two-byte characters of Shift-JIS.
  EXPECT_STREQ(LB::GetEntryName(0), "\x83\x4A\x83\x43") << "in the system code page";
  uint64_t id = 0;
  // Index 9 of a page that starts at 51 is rank 60, the player's.
  ASSERT_TRUE(LB::GetEntrySteamId(9, &id));
  EXPECT_EQ(id, kPlayer);
  EXPECT_EQ(LB::GetEntryRank(49), 100);
}

TEST_F(LeaderboardTest, PagesStepFromTheFirstRankAndWrapAtEitherEnd) {
  // A step moves the first rank by 50. Below 1 it goes to size - 49, so 120 gives 71 and 51 gives
  // 2, and 30 would give -19 and is held at 1. Above the size it returns to 1: after 101 comes
  // 151, past 120.
  struct Case {
    int32_t size;
    std::vector<int32_t> steps;
    const char* asked;  // by the last step
    int32_t first_rank;
    int32_t count;
  } const cases[] = {
      {120, {1}, "global 51 101", 51, 50},
      {120, {-1}, "global 71 121", 71, 50},  // the last 50
      {120, {0}, "global 1 51", 1, 50},
      {120, {1, 1}, "global 101 151", 101, 20},
      {120, {1, 1, 1}, "global 1 51", 1, 50},  // beyond the last: rank 1
      {120, {1, 1, -1, -1}, "global 1 51", 1, 50},
      {30, {-1}, "global 1 51", 1, 30},  // size - 49 is below 1
      {51, {-1}, "global 2 52", 2, 50},
      {1, {1}, "global 1 51", 1, 1},
  };
  for (const Case& c : cases) {
    Board("R1_TYPE01", c.size, 0);
    // The page reached in the row before would otherwise be the starting point of this one.
    LB::ResetPage();
    for (const int32_t step : c.steps) {
      LB::RequestScores(1, 1, step);
      // Delivered after each step, so that the next one starts from a finished page.
      Settle();
    }
    const std::string label = std::to_string(c.size) + " " + std::to_string(c.steps.size()) + " steps";
    EXPECT_EQ(LastDownload(), std::string("DownloadEntries ") + c.asked) << label;
    EXPECT_EQ(LB::GetFirstRank(), c.first_rank) << label;
    EXPECT_EQ(LB::GetEntryCount(), c.count) << label;
    EXPECT_EQ(LB::GetEntryRank(0), c.first_rank) << label;
    EXPECT_EQ(LB::HasOwnEntry(), 0) << label;
    EXPECT_EQ(LB::HasFailed(), 0) << label;
  }
}

TEST_F(LeaderboardTest, AroundMeIsOneRequestOfElevenEntries) {
  Board("R4_TYPE21", 120, 60);
  LB::SetAroundMe(1);
  EXPECT_EQ(LB::IsAroundMe(), 1);
  // The step of 1 has no effect here: the range is five ranks to either side of the player, 55 to
  // 65 for rank 60.
  LB::RequestScores(4, 21, 1);
  Settle();
  EXPECT_EQ(LastDownload(), "DownloadEntries around -5 5");
  EXPECT_EQ(LB::GetEntryCount(), 11);
  EXPECT_EQ(LB::GetFirstRank(), 55) << "the first entry's rank";
  EXPECT_EQ(LB::GetEntryRank(5), 60);
  EXPECT_EQ(LB::IsAroundMe(), 0);

  // Around-me ended with its page, so a step of 0 reads a normal page from the rank it left, 55.
  LB::RequestScores(4, 21, 0);
  Settle();
  EXPECT_EQ(LastDownload(), "DownloadEntries global 55 105") << "a normal page again, from there";

  // Without an own entry the page around the player is empty.
  Board("R4_TYPE21", 120, 0);
  LB::SetAroundMe(1);
  LB::RequestScores(4, 21, 0);
  Settle();
  EXPECT_EQ(LB::GetEntryCount(), 0);
  // An empty page has no first entry to take a rank from, so the earlier 55 stays.
  EXPECT_EQ(LB::GetFirstRank(), 55);
  EXPECT_EQ(LB::IsAroundMe(), 0);
}

// An empty board has no page to ask for: no range of 1..0.
TEST_F(LeaderboardTest, AnEmptyBoardEndsWithoutAPage) {
  // Both kinds of page have to stop after the board is found again, and around-me must still be
  // switched off.
  for (const int32_t around : {0, 1}) {
    Board("R2_TYPE02", 0, 0);
    LB::SetAroundMe(around);
    achievements::ClearHeadlessCalls();
    LB::RequestScores(2, 2, -1);
    Settle();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"FindBoard R2_TYPE02", "DownloadEntriesForUsers 1",
                                                 "FindBoard R2_TYPE02"}));
    EXPECT_EQ(LB::IsDownloading(), 0);
    EXPECT_EQ(LB::HasFailed(), 0);
    EXPECT_EQ(LB::GetEntryCount(), 0);
    EXPECT_EQ(LB::GetBoardSize(), 0);
    EXPECT_EQ(LB::GetFirstRank(), 1);
    EXPECT_EQ(LB::IsAroundMe(), 0);
  }
}

TEST_F(LeaderboardTest, IndexesOutsideTheDownloadedEntriesGiveTheDefaults) {
  Board("R1_TYPE03", 120, 0);
  LB::RequestScores(1, 3, 0);
  Settle();
  LB::RequestScores(1, 3, 1);
  // The replaced request's step does not count. Both steps together would lead to 101 and only 20
  // entries, not the 50 asserted below.
  LB::RequestScores(1, 3, 1);  // the second request replaces the first
  Settle();
  Settle();
  ASSERT_EQ(LB::GetEntryCount(), 50);
  LB::RequestScores(1, 3, 1);
  Settle();
  ASSERT_EQ(LB::GetEntryCount(), 20);  // 101..120; slots 20..49 still hold 71..100
  // A value no call should write: a refused index must leave the caller's variable as it is.
  uint64_t id = 77;
  // One below the range, the first index past the 20 entries, the last slot with old data, the
  // first past the slots, and one far off. The limit is the entry count, not the size of the
  // storage.
  for (const int32_t index : {-1, 20, 49, 50, 1000}) {
    EXPECT_EQ(LB::GetEntryRank(index), 0) << index;
    EXPECT_EQ(LB::GetEntryScore(index), 0) << index;
    EXPECT_EQ(LB::GetEntryDetail(index), 0) << index;
    EXPECT_STREQ(LB::GetEntryName(index), "") << index;
    EXPECT_FALSE(LB::GetEntrySteamId(index, &id)) << index;
  }
  EXPECT_EQ(id, 77u);
  EXPECT_EQ(LB::GetEntryRank(19), 120);
}

TEST_F(LeaderboardTest, AFailureAtAnyStepEndsTheDownloadAsFailed) {
  // The two failures strike at different moments: without a handle the call never starts, with an
  // I/O failure its result arrives as failed. From call 3 on the own entry has been read and is
  // kept.
  struct Case {
    int32_t call;  // 1 find, 2 own entry, 3 find again, 4 page
    achievements::CallFailure failure;
    bool own;  // the own entry was read before the failure
  } const cases[] = {
      {1, achievements::CallFailure::kNoHandle, false}, {1, achievements::CallFailure::kIoFailure, false},
      {2, achievements::CallFailure::kNoHandle, false}, {2, achievements::CallFailure::kIoFailure, false},
      {3, achievements::CallFailure::kNoHandle, true},  {3, achievements::CallFailure::kIoFailure, true},
      {4, achievements::CallFailure::kNoHandle, true},  {4, achievements::CallFailure::kIoFailure, true},
  };
  Board("R3_TYPE07", 120, 3);
  for (const Case& c : cases) {
    // Set again in each row, since a failed page clears it.
    LB::SetAroundMe(1);
    achievements::FailHeadlessCall(c.call, c.failure);
    LB::RequestScores(3, 7, 0);
    Settle();
    const std::string label = std::to_string(c.call) + " " + std::to_string(static_cast<int>(c.failure));
    EXPECT_EQ(LB::IsDownloading(), 0) << label;
    EXPECT_EQ(LB::HasFailed(), 1) << label;
    EXPECT_EQ(LB::GetEntryCount(), 0) << label;
    EXPECT_EQ(LB::HasOwnEntry(), c.own ? 1 : 0) << label;
    // Only a failed page ends the around-me request.
    EXPECT_EQ(LB::IsAroundMe(), c.call == 4 && c.failure == achievements::CallFailure::kIoFailure ? 0 : 1) << label;
  }

  // Most failures above leave around-me on, so it is switched off by hand before the plain
  // requests.
  LB::SetAroundMe(0);
  LB::RequestScores(3, 8, 0);  // no such board
  Settle();
  EXPECT_EQ(LB::HasFailed(), 1);
  EXPECT_EQ(LB::IsDownloading(), 0);
  LB::RequestScores(3, 7, 0);
  Settle();
  EXPECT_EQ(LB::HasFailed(), 0) << "cleared by the next request";
}

TEST_F(LeaderboardTest, CancelDropsTheNextResultAtAnyStep) {
  Board("R1_TYPE09", 120, 3);
  // Stops the chain while it waits for its first, second, third and fourth result in turn.
  for (int32_t steps_before = 0; steps_before < 4; ++steps_before) {
    achievements::ClearHeadlessCalls();
    LB::RequestScores(1, 9, 0);
    for (int32_t i = 0; i < steps_before; ++i) achievements::RunCallbacks();
    LB::Cancel();
    // Cancel only marks the chain. The request stays open until its next result arrives, is thrown
    // away and ends it without counting as a failure.
    EXPECT_EQ(LB::IsDownloading(), 1) << steps_before;
    achievements::RunCallbacks();
    EXPECT_EQ(LB::IsDownloading(), 0) << "cleared at the next result, " << steps_before;
    EXPECT_EQ(Calls().size(), static_cast<size_t>(steps_before) + 1) << "nothing asked after the cancel";
    EXPECT_EQ(LB::HasFailed(), 0) << steps_before;
    EXPECT_EQ(LB::GetEntryCount(), 0) << steps_before;
    // The own entry comes with the second result, so a later cancel does not take it back.
    EXPECT_EQ(LB::HasOwnEntry(), steps_before >= 2 ? 1 : 0) << steps_before;
  }
  LB::RequestScores(1, 9, 0);
  Settle();
  EXPECT_EQ(LB::GetEntryCount(), 50) << "the next request runs";
}

TEST_F(LeaderboardTest, AChangedUploadSetsTheRankingNotice) {
  // Shorter times rank higher. Rank 5 already has 104, and an equal time is placed behind it,
  // which makes the player sixth.
  Board("R3_TYPE21", 20, 12);  // the player's best: 111
  LB::UploadScore(3, 21, 104, 0x2B);
  EXPECT_EQ(LB::IsUploading(), 1);
  EXPECT_TRUE(IsLeaderboardBusy());
  Settle();
  // The log prints the detail value in decimal: 0x2B is 43.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"FindBoard R3_TYPE21", "UploadBestScore 104 43"}));
  EXPECT_EQ(LB::IsUploading(), 0);
  EXPECT_EQ(GetRankingNoticeFlag(), 1);
  EXPECT_EQ(GetRankingNoticeRank(), 6) << "after the 104 already there";
  EXPECT_EQ(GetRankingNoticeScore(), 104);

  ClearRankingNotice();
  // 105 is slower than the 104 now on the board, so the best stays and no notice is raised.
  LB::UploadScore(3, 21, 105, 0);
  Settle();
  EXPECT_EQ(GetRankingNoticeFlag(), 0) << "not beating the best";
  EXPECT_EQ(GetRankingNoticeRank(), 0);
}

TEST_F(LeaderboardTest, AFailedOrCancelledUploadEndsWithoutANotice) {
  struct Case {
    const char* name;
    int32_t call;  // 1 find, 2 upload; 0 none
    achievements::CallFailure failure;
    int32_t cancel_after;  // results delivered before Cancel; -1 none
  } const cases[] = {
      {"missing board", 0, {}, -1},
      {"find without handle", 1, achievements::CallFailure::kNoHandle, -1},
      {"find I/O", 1, achievements::CallFailure::kIoFailure, -1},
      {"upload without handle", 2, achievements::CallFailure::kNoHandle, -1},
      {"upload I/O", 2, achievements::CallFailure::kIoFailure, -1},
      {"cancelled while finding", 0, {}, 0},
      {"cancelled while uploading", 0, {}, 1},
  };
  Board("R1_TYPE02", 10, 0);
  for (const Case& c : cases) {
    if (c.call > 0) achievements::FailHeadlessCall(c.call, c.failure);
    // Only the first row asks for the board that was never made, number 3; the others use the one
    // set up above.
    LB::UploadScore(1, c.call == 0 && c.cancel_after < 0 ? 3 : 2, 50, 1);
    for (int32_t i = 0; i < c.cancel_after; ++i) achievements::RunCallbacks();
    if (c.cancel_after >= 0) LB::Cancel();
    // Two results are all an upload chain can wait for, so both rounds together end whatever is
    // still running.
    achievements::RunCallbacks();
    achievements::RunCallbacks();
    EXPECT_EQ(LB::IsUploading(), 0) << c.name;
    EXPECT_EQ(GetRankingNoticeFlag(), 0) << c.name;
  }
  // A cancel ends the chains running then, not an upload made later.
  LB::UploadScore(1, 2, 40, 1);
  Settle();
  EXPECT_EQ(GetRankingNoticeFlag(), 1);
}

TEST_F(LeaderboardTest, ADownloadAndAnUploadRunSideBySide) {
  Board("R2_TYPE05", 120, 0);
  Board("R2_TYPE06", 3, 0);
  LB::RequestScores(2, 5, 0);
  LB::UploadScore(2, 6, 7, 1);
  Settle();
  // The calls alternate because each round of callbacks moves both chains on by one. The upload
  // ends after two, and the download goes on alone.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"FindBoard R2_TYPE05", "FindBoard R2_TYPE06",
                                               "DownloadEntriesForUsers 1", "UploadBestScore 7 1",
                                               "FindBoard R2_TYPE05", "DownloadEntries global 1 51"}));
  EXPECT_EQ(LB::GetEntryCount(), 50);
  // 7 is faster than the 100 to 102 already there.
  EXPECT_EQ(GetRankingNoticeRank(), 1);
}

TEST_F(LeaderboardTest, WithoutTheObjectOrTheServiceRequestsAreRefused) {
  // Without the object each call must return quietly: the queries give zero or empty text, only
  // HasFailed says 1, and the id passed in is not written.
  LB::Destroy();
  LB::RequestScores(1, 1, 0);
  LB::UploadScore(1, 1, 5, 0);
  LB::Cancel();
  LB::ResetPage();
  LB::SetAroundMe(1);
  uint64_t id = 5;
  EXPECT_EQ(LB::IsReady(), 0);
  EXPECT_EQ(LB::IsDownloading(), 0);
  EXPECT_EQ(LB::IsUploading(), 0);
  EXPECT_EQ(LB::HasFailed(), 1);
  EXPECT_EQ(LB::GetEntryCount(), 0);
  EXPECT_EQ(LB::GetBoardSize(), 0);
  EXPECT_EQ(LB::GetFirstRank(), 0);
  EXPECT_EQ(LB::IsAroundMe(), 0);
  EXPECT_EQ(LB::GetEntryRank(0), 0);
  EXPECT_EQ(LB::GetEntryScore(0), 0);
  EXPECT_EQ(LB::GetEntryDetail(0), 0);
  EXPECT_STREQ(LB::GetEntryName(0), "");
  EXPECT_FALSE(LB::GetEntrySteamId(0, &id));
  EXPECT_EQ(id, 5u);
  EXPECT_EQ(LB::HasOwnEntry(), 0);
  EXPECT_EQ(LB::GetOwnRank(), 0);
  EXPECT_EQ(LB::GetOwnScore(), 0);
  EXPECT_EQ(LB::GetOwnDetail(), 0);
  EXPECT_STREQ(LB::GetOwnName(), "");
  EXPECT_FALSE(LB::IsOwnEntry(0));
  EXPECT_FALSE(IsLeaderboardBusy());
  EXPECT_FALSE(IsLeaderboardReady());

  // Closed before the object is made, so the object exists and reports ready while nothing can be
  // asked. The requests then start no chain, make no platform call and do not count as failed.
  achievements::Shutdown();
  LB::Create();  // made without the service
  EXPECT_EQ(LB::IsReady(), 1);
  EXPECT_EQ(LB::GetFirstRank(), 1);
  LB::RequestScores(1, 1, 0);
  LB::UploadScore(1, 1, 5, 0);
  EXPECT_EQ(LB::IsDownloading(), 0);
  EXPECT_EQ(LB::IsUploading(), 0);
  EXPECT_EQ(LB::HasFailed(), 0);
  EXPECT_TRUE(achievements::HeadlessCalls().empty());
}

}  // namespace
