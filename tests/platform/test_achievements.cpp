/*
 * Checks the achievements service through two backends and the text format in which one of them
 * saves. A Recorder listens for results and turns each into a short line of text, so that a test
 * makes its calls, runs the callbacks through Take and compares the lines. The headless tests
 * script boards, app ids and failures, and need a reset between cases because that script is
 * shared by the process. The local tests choose their backend through environment variables, save
 * into a temporary folder, and start the service again to see what was kept.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/achievements/achievements.h"
#include "platform/achievements/local_store.h"
#include "tests/support/env_var.h"
#include "tests/support/temp_dir.h"

namespace achievements = platform::achievements;
using namespace std::string_literals;

namespace {

// Notes what is delivered, as text.
class Recorder : public achievements::Listener {
public:
  // Listens for exactly as long as it lives. A test's recorder is a local, so it is gone before
  // the fixture's TearDown shuts the service down.
  Recorder() { achievements::AddListener(this); }
  ~Recorder() override { achievements::RemoveListener(this); }

  void OnUserStatsReceived(const achievements::StatsResult& r) override {
    seen.push_back("received " + std::to_string(r.gameId) + " " + std::to_string(r.result));
  }
  void OnUserStatsStored(const achievements::StatsResult& r) override {
    seen.push_back("stored " + std::to_string(r.result));
  }
  void OnUserAchievementStored(const achievements::AchievementStored& r) override {
    seen.push_back(std::string("achievement ") + r.id);
  }
  void OnBoardFound(const achievements::BoardFound& r) override {
    board = r.board;
    seen.push_back("found " + std::to_string(r.board != 0) + (r.ioFailure ? " io" : ""));
  }
  void OnEntriesDownloaded(const achievements::EntriesDownloaded& r) override {
    std::string line = "entries";
    // The loop deliberately asks for index count as well. With three entries it reads indices 0 to
    // 3, and a rank printed for index 3 would make the line differ from the expected one.
    for (int32_t i = 0; i <= r.count; ++i) {  // one past the end reads nothing
      achievements::Entry e{};
      if (achievements::GetDownloadedEntry(r.entries, i, &e)) line += " " + std::to_string(e.globalRank);
    }
    seen.push_back(line + (r.ioFailure ? " io" : ""));
  }
  void OnScoreUploaded(const achievements::ScoreUploaded& r) override {
    seen.push_back("uploaded " + std::to_string(r.success) + " " + std::to_string(r.scoreChanged) + " " +
                   std::to_string(r.globalRankNew) + " " + std::to_string(r.globalRankPrevious));
  }

  // Delivers the waiting results and returns the lines noted since the last call. The swap leaves
  // seen empty, so each expectation covers only its own step and a result left untaken shows up in
  // the next one.
  std::vector<std::string> Take() {
    achievements::RunCallbacks();
    std::vector<std::string> out;
    out.swap(seen);
    return out;
  }

  std::vector<std::string> seen;
  // Handle from the latest OnBoardFound, 0 when the board was not found. Later downloads and
  // uploads need it, so Take must run after FindBoard before this is read.
  achievements::BoardHandle board = 0;
};

// Opens the service afresh for each case. HeadlessReset runs on both sides, so neither an earlier
// test's script nor this one's carries over.
class HeadlessService : public ::testing::Test {
protected:
  void SetUp() override {
    achievements::HeadlessReset();
    ASSERT_TRUE(achievements::Init(""));
  }
  void TearDown() override {
    achievements::Shutdown();
    achievements::HeadlessReset();
  }
};

TEST_F(HeadlessService, ResultsWaitForRunCallbacksAndStatsGateGetAndSet) {
  // SetUp has already opened the service, so it is closed first and the app id is in place before
  // Init runs again.
  achievements::Shutdown();
  achievements::SetHeadlessAppId(0x12345678);
  ASSERT_TRUE(achievements::Init(""));
  Recorder recorder;
  bool achieved = true;
  EXPECT_FALSE(achievements::SetAchievement("TROPHY_MAPALL")) << "before the statistics arrived";
  EXPECT_FALSE(achievements::GetAchievement("TROPHY_MAPALL", &achieved));
  EXPECT_FALSE(achievements::StoreStats());

  ASSERT_TRUE(achievements::RequestStats());
  EXPECT_TRUE(recorder.seen.empty()) << "nothing is delivered outside RunCallbacks";
  // 0x12345678 keeps 0x345678 of its bits, which is 3430008 in decimal; the trailing 1 is the
  // result code.
  EXPECT_EQ(recorder.Take(), std::vector<std::string>{"received 3430008 1"}) << "the game id is the id's low 24 bits";
  EXPECT_TRUE(achievements::SetAchievement("TROPHY_MAPALL"));
  ASSERT_TRUE(achievements::GetAchievement("TROPHY_MAPALL", &achieved));
  EXPECT_TRUE(achieved);

  // A result posted while results are delivered waits for the next call.
  class Chained : public achievements::Listener {
    // Calls back into the service from inside a delivery. The board result must not join the batch
    // being delivered: the first Take sees only the store, the second sees the board, which is 0
    // because no board was scripted.
    void OnUserStatsStored(const achievements::StatsResult&) override { achievements::FindBoard("R1_TYPE01"); }
  } chained;
  achievements::AddListener(&chained);
  ASSERT_TRUE(achievements::StoreStats());
  EXPECT_EQ(recorder.Take(), std::vector<std::string>{"stored 1"});
  EXPECT_EQ(recorder.Take(), std::vector<std::string>{"found 0"});
  achievements::RemoveListener(&chained);

  // A failed statistics answer leaves them unavailable.
  achievements::Shutdown();
  // The request itself is accepted, and only the answer delivered later carries the failure.
  // RequestStats therefore still returns true below, and SetAchievement has to go by the delivered
  // result. The app id set earlier is still in force after the restart.
  achievements::SetHeadlessStatsRequest(true, achievements::kResultFail);
  ASSERT_TRUE(achievements::Init(""));
  ASSERT_TRUE(achievements::RequestStats());
  EXPECT_EQ(recorder.Take(), std::vector<std::string>{"received 3430008 2"});
  EXPECT_FALSE(achievements::SetAchievement("TROPHY_MAPALL"));
}

TEST_F(HeadlessService, BoardsRankLowerScoresFirstAndKeepTheBest) {
  Recorder recorder;
  std::vector<achievements::HeadlessEntry> entries;
  // Users 1001 to 1012 get scores 101 to 112, so each user's rank is the last two digits of either
  // number until the player is added.
  for (uint64_t i = 1; i <= 12; ++i) entries.push_back({1000 + i, static_cast<int32_t>(100 + i), 0});
  entries.push_back({0x0110000100000001, 106, 3});  // the player, after the 106 already there: rank 7
  achievements::SetHeadlessBoard("R1_TYPE01", entries);
  achievements::FindBoard("R1_TYPE01");
  ASSERT_EQ(recorder.Take(), std::vector<std::string>{"found 1"});
  const achievements::BoardHandle board = recorder.board;
  EXPECT_EQ(achievements::GetBoardEntryCount(board), 13);

  // Global ranges are ranks counted from 1 and are cut to the 13 entries: 12 to 20 gives 12 and
  // 13, and 14 to 20 gives an empty list, not a failure. Ranges around the user are offsets from
  // the player's rank 7, so -2 to 2 gives 5 to 9, and -10 to 0 is cut at rank 1.
  struct Case {
    achievements::Range range;
    int32_t first, last;
    const char* expected;
  } const cases[] = {
      {achievements::Range::kGlobal, 1, 3, "entries 1 2 3"},
      {achievements::Range::kGlobal, 12, 20, "entries 12 13"},
      {achievements::Range::kGlobal, -3, 1, "entries 1"},
      {achievements::Range::kGlobal, 14, 20, "entries"},
      {achievements::Range::kAroundUser, -2, 2, "entries 5 6 7 8 9"},
      {achievements::Range::kAroundUser, -10, 0, "entries 1 2 3 4 5 6 7"},
  };
  for (const Case& c : cases) {
    ASSERT_NE(achievements::DownloadEntries(board, c.range, c.first, c.last), 0u);
    EXPECT_EQ(recorder.Take(), std::vector<std::string>{c.expected}) << c.first << ".." << c.last;
  }
  // User 77 has no entry and is left out without a gap or an error, so three ids bring two ranks.
  const uint64_t users[] = {1003, 77, 0x0110000100000001};
  achievements::DownloadEntriesForUsers(board, users, 3);
  EXPECT_EQ(recorder.Take(), std::vector<std::string>{"entries 3 7"});

  // Worse and equal scores leave the entry; a better one moves it up.
  achievements::UploadBestScore(board, 107, 0);
  achievements::UploadBestScore(board, 106, 0);
  achievements::UploadBestScore(board, 102, 5);
  // Each line gives success, whether the score changed, the new rank and the previous one. 107 is
  // worse and 106 only equal, so both succeed but keep rank 7. 102 goes behind the 102 already on
  // the board, after 101, which is rank 3.
  EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"uploaded 1 0 7 7", "uploaded 1 0 7 7", "uploaded 1 1 3 7"}));
  achievements::DownloadEntriesForUsers(board, users + 2, 1);
  EXPECT_EQ(recorder.Take(), std::vector<std::string>{"entries 3"});
}

TEST_F(HeadlessService, ScriptedFailuresCountBoardCalls) {
  Recorder recorder;
  achievements::SetHeadlessBoard("R1_TYPE01", {{7, 100, 0}});
  // Calls are counted from 1. An I/O failure still returns a handle and reports the error with the
  // result, while a missing handle returns 0 at once and delivers nothing, hence two lines for
  // three calls. The call log holds all three, the refused one included.
  achievements::FailHeadlessCall(2, achievements::CallFailure::kIoFailure);
  achievements::FailHeadlessCall(3, achievements::CallFailure::kNoHandle);
  EXPECT_NE(achievements::FindBoard("R1_TYPE01"), 0u);
  EXPECT_NE(achievements::FindBoard("R1_TYPE01"), 0u);
  EXPECT_EQ(achievements::FindBoard("R1_TYPE01"), 0u);
  EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"found 1", "found 0 io"}));
  EXPECT_EQ(achievements::HeadlessCalls(),
            (std::vector<std::string>{"FindBoard R1_TYPE01", "FindBoard R1_TYPE01", "FindBoard R1_TYPE01"}));
}

TEST(PlatformAchievements, NothingWithoutTheService) {
  // This case has no fixture, so it closes the service itself before checking what the calls
  // answer without one.
  achievements::Shutdown();
  bool achieved = false;
  EXPECT_FALSE(achievements::IsOpen());
  EXPECT_FALSE(achievements::RequestStats());
  EXPECT_FALSE(achievements::GetAchievement("TROPHY_MAPALL", &achieved));
  EXPECT_EQ(achievements::FindBoard("R1_TYPE01"), 0u);
  EXPECT_STREQ(achievements::PersonaName(), "");
  EXPECT_EQ(achievements::UserId(), 0u);
  EXPECT_FALSE(achievements::ActivateGameOverlayToUser("stats", 7));

  // A backend name that is not known makes Init fail and name the setting on stderr; it does not
  // fall back to another backend.
  EnvVar unknown("KESTROVA_ACHIEVEMENTS", "steam");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(achievements::Init(""));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no achievements backend \"steam\""), std::string::npos);
}

// ---- the local store ----

TEST(LocalStore, ReadsWhatItWritesAndRefusesAnythingElse) {
  achievements::LocalStore store;
  store.achieved = {"TROPHY_MAPALL", "TROPHY_KELPY"};
  store.boards["R2_TYPE05"] = {4512, 7};
  // The lowest 32-bit score is written as a subtraction because 2147483648 does not fit an int
  // literal. With the highest detail beside it, the round trip covers both ends of the range.
  store.boards["R1_TYPE21"] = {-2147483647 - 1, 2147483647};
  const std::string text = achievements::FormatLocalStore(store);
  // Records come out sorted by name, achievements before boards, whatever order they were added
  // in, so the same store gives the same bytes.
  EXPECT_EQ(text,
            "achieved TROPHY_KELPY\nachieved TROPHY_MAPALL\n"
            "board R1_TYPE21 -2147483648 2147483647\nboard R2_TYPE05 4512 7\n");
  achievements::LocalStore read;
  std::string error;
  ASSERT_TRUE(achievements::ParseLocalStore(text, &read, &error)) << error;
  EXPECT_EQ(read.achieved, store.achieved);
  EXPECT_EQ(read.boards.size(), 2u);
  EXPECT_EQ(read.boards["R1_TYPE21"].score, -2147483647 - 1);
  EXPECT_EQ(read.boards["R2_TYPE05"].detail, 7);

  ASSERT_TRUE(achievements::ParseLocalStore("\r\n  achieved\tA \r\n\nboard B 1 2", &read, &error))
      << "blank lines, tabs and CR LF are fine; the last line needs no end";
  EXPECT_EQ(read.achieved.count("A"), 1u);

  struct Case {
    // A std::string and not a C string, because one case holds a zero byte inside a name and has
    // to reach the parser at full length.
    std::string bytes;
    const char* error;
  } const cases[] = {
      {"achieved A\nwon B\n", "line 2: unknown record"},
      {"achieved\n", "line 1: \"achieved\" takes one name"},
      {"achieved A B\n", "line 1: \"achieved\" takes one name"},
      {"achieved A\nachieved A\n", "line 2: achievement given twice"},
      {"achieved " + std::string(128, 'x') + "\n", "line 1: bad achievement name"},
      {"achieved caf\xC3\xA9\n", "line 1: bad achievement name"},
      {"board A 1\n", "line 1: \"board\" takes a name, a score and a detail"},
      {"board A 1 2 3\n", "line 1: \"board\" takes a name, a score and a detail"},
      {"board A 2147483648 0\n", "line 1: bad number"},
      {"board A +1 0\n", "line 1: bad number"},
      {"board A 1x 0\n", "line 1: bad number"},
      {"board A 1 2\nboard A 0 0\n", "line 2: board given twice"},
      {"achieved A\0B\n"s, "line 1: bad achievement name"},
      {std::string(1048577, '\n'), "larger than 1 MiB"},
  };
  for (const Case& c : cases) {
    // Refilled before each case, so that finding the store empty afterwards proves that a failed
    // parse clears it and leaves no old or half-read records.
    store.achieved = {"left over"};
    EXPECT_FALSE(achievements::ParseLocalStore(c.bytes, &store, &error)) << c.error;
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(store.achieved.empty() && store.boards.empty()) << c.error;
  }
  EXPECT_TRUE(achievements::ParseLocalStore(std::string(1048576, '\n'), &store, &error)) << "1 MiB is the limit";
}

class LocalService : public ::testing::Test {
protected:
  void TearDown() override { achievements::Shutdown(); }

  // Opens the service as a run does and has the statistics arrive.
  void Run(Recorder& recorder) {
    // Can be called again with the same recorder after a Shutdown, which is how the tests play a
    // later run. A failed ASSERT here leaves only this helper, and the test itself goes on.
    ASSERT_TRUE(achievements::Init(folder_.c_str()));
    ASSERT_TRUE(achievements::RequestStats());
    ASSERT_EQ(recorder.Take(), std::vector<std::string>{"received " + std::to_string(kAppId) + " 1"});
  }

  // Uploads to a board; what the upload brought.
  static std::vector<std::string> Upload(Recorder& recorder, const char* board, int32_t score, int32_t detail) {
    achievements::FindBoard(board);
    // Takes the board result out of the way, so that the list returned below holds only what the
    // upload brought.
    EXPECT_EQ(recorder.Take(), std::vector<std::string>{"found 1"});
    achievements::UploadBestScore(recorder.board, score, detail);
    return recorder.Take();
  }

  std::string Store() const {
    const std::vector<uint8_t> bytes = dir_.Read("save/achievements.txt");
    return {bytes.begin(), bytes.end()};
  }

  // Must match the number in app_id_, since Run expects it in the statistics result.
  static constexpr uint32_t kAppId = 480;
  EnvVar backend_{"KESTROVA_ACHIEVEMENTS", "local"};
  EnvVar app_id_{"KESTROVA_APP_ID", "480"};
  TempDir dir_;
  // Built from dir_, which therefore has to be declared before it. The save folder is not created
  // here; the service makes it when it first writes.
  std::string folder_ = dir_.Path() + "/save/";
};

TEST_F(LocalService, AchievementsAndBestTimesLastAcrossRuns) {
  Recorder recorder;
  Run(recorder);
  EXPECT_EQ(achievements::UserId(), 1u);
  EXPECT_STRNE(achievements::PersonaName(), "") << "the login name, else \"Player\"";
  EXPECT_FALSE(achievements::ActivateGameOverlayToUser("stats", 1)) << "no friends interface, no overlay";
  EXPECT_TRUE(achievements::SetAchievement("TROPHY_MAPALL"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "save")) << "written only when stored";
  ASSERT_TRUE(achievements::StoreStats());
  EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"stored 1", "achievement TROPHY_MAPALL"}));
  // Previous rank 0 means that the player had no entry. The upload writes the file by itself,
  // without another StoreStats, as the next check shows.
  EXPECT_EQ(Upload(recorder, "R2_TYPE05", 500, 7), std::vector<std::string>{"uploaded 1 1 1 0"});
  EXPECT_EQ(Store(), "achieved TROPHY_MAPALL\nboard R2_TYPE05 500 7\n");
  achievements::Shutdown();

  Run(recorder);
  bool achieved = false;
  ASSERT_TRUE(achievements::GetAchievement("TROPHY_MAPALL", &achieved));
  EXPECT_TRUE(achieved);
  ASSERT_TRUE(achievements::GetAchievement("TROPHY_KELPY", &achieved));
  EXPECT_FALSE(achieved);
  // The worse time counts as a successful upload that changes nothing, so the file keeps both the
  // score 500 and its detail 7.
  EXPECT_EQ(Upload(recorder, "R2_TYPE05", 600, 3), std::vector<std::string>{"uploaded 1 0 1 1"}) << "worse";
  EXPECT_EQ(achievements::GetBoardEntryCount(recorder.board), 1);
  EXPECT_EQ(Store(), "achieved TROPHY_MAPALL\nboard R2_TYPE05 500 7\n");
  EXPECT_EQ(Upload(recorder, "R2_TYPE05", 450, 3), std::vector<std::string>{"uploaded 1 1 1 1"}) << "better";
  achievements::DownloadEntries(recorder.board, achievements::Range::kGlobal, 1, 51);
  EXPECT_EQ(recorder.Take(), std::vector<std::string>{"entries 1"}) << "only the player's entry";
  achievements::Shutdown();

  Run(recorder);
  EXPECT_EQ(Store(), "achieved TROPHY_MAPALL\nboard R2_TYPE05 450 3\n");
  // Fields in the store are separated by blanks, so a name with a space would read back as two
  // fields.
  achievements::FindBoard("R2 TYPE05");
  EXPECT_EQ(recorder.Take(), std::vector<std::string>{"found 0"}) << "a name the store cannot hold";
}

TEST_F(LocalService, ADamagedStoreIsSetAsideAndTheRunStartsEmpty) {
  dir_.Write("save/achievements.txt", std::string("achieved TROPHY_MAPALL\nhalf a lin"));
  Recorder recorder;
  // The store is read while Run opens the service, so the capture has to start before it.
  testing::internal::CaptureStderr();
  Run(recorder);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("achievements.txt: damaged achievement store (line 2: unknown record); kept as "),
            std::string::npos)
      << said;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "save/achievements.txt"));
  const std::vector<uint8_t> kept = dir_.Read("save/achievements.txt.damaged");
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "achieved TROPHY_MAPALL\nhalf a lin");
  bool achieved = true;
  ASSERT_TRUE(achievements::GetAchievement("TROPHY_MAPALL", &achieved));
  EXPECT_FALSE(achieved);
  ASSERT_TRUE(achievements::SetAchievement("TROPHY_KELPY"));
  ASSERT_TRUE(achievements::StoreStats());
  EXPECT_EQ(Store(), "achieved TROPHY_KELPY\n");
}

TEST_F(LocalService, AStoreThatCannotBeWrittenFailsAndIsTriedAgain) {
  // A plain file named save stands where the folder belongs, which makes each write fail until it
  // is removed.
  dir_.Write("save", std::string("a file where the folder should be"));
  Recorder recorder;
  Run(recorder);
  ASSERT_TRUE(achievements::SetAchievement("TROPHY_KELPY"));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(achievements::StoreStats());
  EXPECT_FALSE(achievements::StoreStats());
  // Success is 0 because the file could not be written, yet the score counts as changed and takes
  // rank 1: the entry is kept in memory.
  EXPECT_EQ(Upload(recorder, "R1_TYPE01", 10, 0), std::vector<std::string>{"uploaded 0 1 1 0"});
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("cannot write the achievement store"), std::string::npos);
  // Searches again from just past the first match. Three writes have failed by now, and the
  // message may appear only once.
  EXPECT_EQ(said.find("cannot write", said.find("cannot write") + 1), std::string::npos) << "said once";

  std::filesystem::remove(dir_ / "save");
  EXPECT_TRUE(achievements::StoreStats());
  // Both the achievement and the score reach the file in this one write, so nothing was lost in
  // the failed attempts.
  EXPECT_EQ(Store(), "achieved TROPHY_KELPY\nboard R1_TYPE01 10 0\n");
}

TEST(LocalServiceSettings, AppIdComesFromTheSetting) {
  EnvVar backend("KESTROVA_ACHIEVEMENTS", "local");
  struct Case {
    const char* setting;
    // 4294967295 is the largest value that fits. Trailing letters or a sign make the whole setting
    // invalid and give 0, the same as no setting; 12ab does not become 12.
    uint32_t app_id;
  } const cases[] = {{nullptr, 0}, {"1234567", 1234567}, {"4294967295", 4294967295u}, {"12ab", 0}, {"-1", 0}};
  for (const Case& c : cases) {
    EnvVar app_id("KESTROVA_APP_ID", c.setting);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(achievements::Init(""));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(achievements::AppId(), c.app_id) << (c.setting != nullptr ? c.setting : "unset");
    achievements::Shutdown();
  }
}

}  // namespace
