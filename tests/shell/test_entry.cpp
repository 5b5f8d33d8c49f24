/*
 * Runs the whole program through WinMain on the headless platform and checks which start-up and
 * shutdown steps happen, and in what order. StepLog collects the step names, and each expected
 * sequence is joined from shared lists: the common start, then either the game or the hand-over to
 * the launcher. Other tests make a stage fail, or write a settings file first and look at the
 * state the run leaves. Since the program keeps its objects in globals, every run must release
 * them before the next can start cleanly, and the fixture checks this after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "game/records/achieve.h"
#include "game/records/leaderboards.h"
#include "input/input_mgr.h"
#include "platform/achievements/achievements.h"
#include "platform/file.h"
#include "platform/gpu/gpu.h"
#include "platform/launcher/launcher.h"
#include "shell/display.h"
#include "shell/entry.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "shell/paths.h"
#include "shell/startup_trace.h"
#include "tests/support/message_box_log.h"
#include "tests/support/run_steps.h"
#include "tests/support/settings_image.h"
#include "tests/support/shell_fixture.h"

namespace {

// Collects step names while it lives. The hook holds a raw pointer to this object, so it cannot be
// copied and the destructor removes the hook; otherwise a later run would write into a dead log.
// Create it before calling Run.
struct StepLog {
  std::vector<std::string> steps;

  StepLog() { SetStartupStepHook(&Record, this); }
  ~StepLog() { SetStartupStepHook(nullptr, nullptr); }
  StepLog(const StepLog&) = delete;
  StepLog& operator=(const StepLog&) = delete;

private:
  static void Record(const char* step, void* user) { static_cast<StepLog*>(user)->steps.emplace_back(step); }
};

// The steps before the choice between launcher and game, so both outcomes begin with them.
const std::vector<std::string> kUpToRecords = {
    "SteamAPI_Init", "CAchieve::Create", "CLeaderboards::Create", "CoreSystemInit", "FileSystemInit",
    "MemAlloc CGLOBAL", "LoadSystemData", "InitRecords",
};
// "GameRun" has to stay last: the graphics failure test drops the final entry to get the steps up
// to GlobalInit.
const std::vector<std::string> kGameSteps = {
    "SetLanguage", "CreateInput", "ResetKeyConfig", "SyncKeyBindings", "RefreshDisplayModes", "DecodeFrameRate",
    "ApplyWindowSize", "GlobalInit", "GameRun",
};
// No "DestroyInput" here, because the hand-over comes before CreateInput.
const std::vector<std::string> kHandOverSteps = {"FileSystemExit", "CoreSystemExit", "SteamAPI_Shutdown"};

// The first list is taken by value and extended, so the shared constants stay unchanged.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Up to the end of a run that plays the game.
std::vector<std::string> GameRunFrom(const std::vector<std::string>& start) {
  return Join(Join(Join(start, kGameSteps), GameRunSteps()), {"SteamAPI_Shutdown"});
}

std::string ExecutableFolder() {
  char path[4096];
  platform::GetExecutablePath(path, sizeof(path));
  return std::filesystem::path(path).parent_path().string();
}

class EntryTest : public ShellTest {
protected:
  int Run(const char* command_line) { return WinMain(nullptr, nullptr, command_line, 1); }

  // After every run the process is back where it began.
  void TearDown() override {
    // These checks come before the base TearDown, so that its own clean-up cannot hide something
    // the run left behind.
    EXPECT_FALSE(IsCoreInitialised());
    EXPECT_EQ(GetGlobalObject(), nullptr);
    EXPECT_EQ(GetInputMgr(), nullptr);
    EXPECT_EQ(CAchieve::Get(), nullptr);
    EXPECT_FALSE(CLeaderboards::IsReady());
    ShellTest::TearDown();
  }
};

TEST_F(EntryTest, StartsInOrderAndShutsDownOnce) {
  GetRunOptions().data_folder = dir_ / "data";
  StepLog log;
  EXPECT_EQ(Run("nlc"), 0);
  EXPECT_EQ(log.steps, GameRunFrom(kUpToRecords));
  EXPECT_TRUE(platform::launcher::HeadlessStartedPaths().empty());
  EXPECT_FALSE(platform::achievements::IsHeadlessOpen());
  // With no settings file present, a run that plays the game writes one, compared here byte for
  // byte with the first-run defaults.
  EXPECT_EQ(dir_.Read(kSettings), FirstRunImage());
  EXPECT_TRUE(IsEnglish()) << "a first run starts in English";
  EXPECT_TRUE(IsFrameRate60());
  EXPECT_EQ(GetWindowWidth(), 1600);
  EXPECT_EQ(GetScreenHeight(), 900);
  EXPECT_EQ(GetPathRing().BaseFolder(), dir_ / "data");
}

TEST_F(EntryTest, WithoutDataFolderTheBaseIsTheExecutablesFolder) {
  EXPECT_EQ(Run("nlc"), 0);
  EXPECT_EQ(GetPathRing().BaseFolder(), ExecutableFolder());
}

TEST_F(EntryTest, OnlyTheWholeCommandLineNlcSkipsTheLauncher) {
  struct Case {
    const char* command_line;
    bool launcher;
  };
  // Letter case is ignored, but the whole string must match: a leading space or trailing text
  // brings the launcher back.
  const Case cases[] = {
      {"nlc", false}, {"NLC", false}, {"nLc", false}, {"", true}, {" nlc", true}, {"nlc x", true}, {"nlcx", true},
      {"nl", true},
  };
  for (const Case& c : cases) {
    platform::launcher::ResetHeadless();
    platform::launcher::SetHeadlessStartResult(true);
    // Makes each case a first run. Settings written by an earlier case that played the game would
    // otherwise still be there.
    std::filesystem::remove_all(dir_ / "OSTREL");
    StepLog log;
    EXPECT_EQ(Run(c.command_line), 0);
    if (c.launcher) {
      // A first run that hands over writes no settings file.
      EXPECT_EQ(log.steps, Join(Join(kUpToRecords, {"StartLauncher"}), kHandOverSteps)) << c.command_line;
      EXPECT_FALSE(std::filesystem::exists(dir_ / kSettings)) << c.command_line;
      // An ASSERT, since the next line indexes the first element.
      ASSERT_EQ(platform::launcher::HeadlessStartedPaths().size(), 1u);
      EXPECT_EQ(platform::launcher::HeadlessStartedPaths()[0], ExecutableFolder() + "/KrqLauncher.exe");
    } else {
      EXPECT_EQ(log.steps, GameRunFrom(kUpToRecords)) << c.command_line;
      EXPECT_TRUE(platform::launcher::HeadlessStartedPaths().empty()) << c.command_line;
    }
  }
}

TEST_F(EntryTest, SettingsAskForTheLauncherUnlessSkippedWithoutRequest) {
  struct Case {
    uint8_t skip, request;
    bool launcher;
  };
  // A request wins over everything. Without one, any nonzero skip byte passes the launcher by, so
  // 2 acts like 1.
  const Case cases[] = {{1, 0, false}, {1, 1, true}, {0, 0, true}, {0, 1, true}, {2, 0, false}};
  for (const Case& c : cases) {
    SettingsImage image = FirstRunImage();
    image[111] = c.skip;
    image[36] = c.request;
    dir_.Write(kSettings, image);
    platform::launcher::ResetHeadless();
    platform::launcher::SetHeadlessStartResult(true);
    StepLog log;
    // The command line is empty because "nlc" would skip the launcher whatever the settings say.
    EXPECT_EQ(Run(""), 0);
    EXPECT_EQ(platform::launcher::HeadlessStartedPaths().size(), c.launcher ? 1u : 0u)
        << "skip " << int{c.skip} << ", request " << int{c.request};
    EXPECT_EQ(log.steps.back(), "SteamAPI_Shutdown");
  }
}

TEST_F(EntryTest, LauncherThatCannotStartLetsTheGameRun) {
  StepLog log;
  EXPECT_EQ(Run(""), 0);
  // The failed attempt is still logged as a step and its path recorded; then start-up carries on
  // as if the launcher had been skipped, and the settings file is written.
  EXPECT_EQ(log.steps, GameRunFrom(Join(kUpToRecords, {"StartLauncher"})));
  EXPECT_EQ(platform::launcher::HeadlessStartedPaths().size(), 1u);
  EXPECT_EQ(dir_.Read(kSettings), FirstRunImage());
}

// The run stops after its first step, with exit code 0, no message box and no settings folder.
TEST_F(EntryTest, NoAchievementsServiceEndsAtOnce) {
  platform::achievements::SetHeadlessInitResult(false);
  StepLog log;
  MessageBoxLog boxes;
  EXPECT_EQ(Run("nlc"), 0);
  EXPECT_EQ(log.steps, std::vector<std::string>{"SteamAPI_Init"});
  EXPECT_TRUE(boxes.entries.empty());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "OSTREL"));
}

TEST_F(EntryTest, ArenaThatCannotBeReservedShowsTheErrorBox) {
  SetArenaReserver([](uint32_t) -> void* { return nullptr; });
  StepLog log;
  MessageBoxLog boxes;
  EXPECT_EQ(Run("nlc"), 0);
  // Restored straight after the run, or every later run in this process would fail to get its
  // arena too.
  SetArenaReserver(nullptr);
  EXPECT_EQ(log.steps, (std::vector<std::string>{"SteamAPI_Init", "CAchieve::Create", "CLeaderboards::Create",
                                                 "CoreSystemInit"}));
  EXPECT_EQ(boxes.entries, std::vector<std::string>{"Error|Memory Allocation Failed."});
  EXPECT_TRUE(platform::achievements::IsHeadlessOpen()) << "the service is not shut down on this path";
  // This path returns with the service and both objects still alive, so the test takes them down
  // itself, in reverse order of creation. Without that, the checks in TearDown would fail.
  CLeaderboards::Destroy();
  CAchieve::Destroy();
  platform::achievements::Shutdown();
}

// Without a device there is nothing to draw with: the "Error" box, and the
// program ends without its frames, shutting down what it started.
TEST_F(EntryTest, GraphicsThatCannotStartEndTheProgramWithTheErrorBox) {
  platform::gpu::headless::Reset();
  platform::gpu::headless::FailCall("CreateDevice");
  StepLog log;
  MessageBoxLog boxes;
  EXPECT_EQ(Run("nlc"), 0);
  platform::gpu::headless::Reset();
  // A step is logged as it begins, so GlobalInit appears although the device fails inside it.
  // Input already exists by then, which is why "DestroyInput" leads the shutdown.
  std::vector<std::string> up_to_global_init(kGameSteps.begin(), kGameSteps.end() - 1);  // without "GameRun"
  EXPECT_EQ(log.steps, Join(Join(kUpToRecords, up_to_global_init),
                            {"DestroyInput", "FileSystemExit", "CoreSystemExit", "SteamAPI_Shutdown"}));
  EXPECT_EQ(boxes.entries, std::vector<std::string>{"Error|Graphics Initialization Failed."});
  EXPECT_FALSE(platform::achievements::IsHeadlessOpen());
}

TEST_F(EntryTest, StoredSettingsSteerStartUp) {
  struct Case {
    uint8_t language;
    uint8_t frame_rate;
    int32_t stored_w, stored_h;
    bool japanese;
    // The predicate that must hold after the run, so each row names its expected rate directly.
    bool (*rate)();
    int32_t w, h;
  };
  // Only language 1 gives Japanese; 2 falls back to English. Frame-rate byte 7 is no known rate
  // and falls back to 30. A stored 0 x 0 also ends at 1920 x 1080, not at the 1600 x 900 that
  // ApplyWindowSize uses on its own.
  const Case cases[] = {
      {0, 0, 1280, 720, false, IsFrameRate30, 1280, 720},
      {1, 2, 1600, 900, true, IsFrameRate120, 1600, 900},
      {2, 3, 1024, 700, false, IsFrameRateUnlimited, 1920, 1080},  // not offered: the widest size
      {1, 7, 0, 0, true, IsFrameRate30, 1920, 1080},
  };
  for (const Case& c : cases) {
    SettingsImage image = FirstRunImage();
    image[19] = c.language;
    image[10] = c.frame_rate;
    PutLe32(image, 356, c.stored_w);
    PutLe32(image, 360, c.stored_h);
    dir_.Write(kSettings, image);
    EXPECT_EQ(Run("nlc"), 0);
    EXPECT_EQ(IsJapanese(), c.japanese) << "language byte " << int{c.language};
    EXPECT_EQ(IsEnglish(), !c.japanese) << "language byte " << int{c.language};
    EXPECT_TRUE(c.rate()) << "frame-rate byte " << int{c.frame_rate};
    EXPECT_EQ(GetWindowWidth(), c.w);
    EXPECT_EQ(GetWindowHeight(), c.h);
    // Replaced values are not saved either: the 1024 x 700 case runs at 1920 x 1080, yet its file
    // keeps 1024 x 700.
    EXPECT_EQ(dir_.Read(kSettings), image) << "a file that was read is not written";
  }
}

}  // namespace
