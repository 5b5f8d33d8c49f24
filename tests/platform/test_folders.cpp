/*
 * Checks the folder and clock services: where saved games go, making and removing folder trees,
 * file write times and the local date. The environment is pinned for the saved games cases, the
 * tree and time cases work in a temporary directory, and the clock is compared with the C
 * library's own answer.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "platform/folders.h"
#include "tests/support/env_var.h"
#include "tests/support/temp_dir.h"

namespace {

std::string SavedGames() {
  char folder[512];
  return platform::GetSavedGamesFolder(folder, sizeof(folder)) > 0 ? std::string(folder) : "<none>";
}

}  // namespace

TEST(PlatformFolders, SavedGamesFolderFollowsXdgDataHome) {
  EnvVar home("HOME", "/home/player");
  struct Case {
    const char* data_home;
    const char* folder;
  } cases[] = {
      {"/data/player", "/data/player/"},
      {"/data/player//", "/data/player/"},
      {"relative/ignored", "/home/player/.local/share/"},
      {"", "/home/player/.local/share/"},
      {nullptr, "/home/player/.local/share/"},
  };
  // An absolute XDG_DATA_HOME is used with its trailing slashes reduced to one. A relative, empty
  // or unset one falls back to .local/share under HOME.
  for (const Case& c : cases) {
    EnvVar data_home("XDG_DATA_HOME", c.data_home);
    EXPECT_EQ(SavedGames(), c.folder) << (c.data_home ? c.data_home : "(unset)");
  }
  EnvVar data_home("XDG_DATA_HOME", "/data/player");
  // "/data/player/" has 13 characters and needs a 14th byte for its terminator. The call then
  // returns 0 and leaves an empty string, not a cut path.
  char small[13];
  EXPECT_EQ(platform::GetSavedGamesFolder(small, sizeof(small)), 0u) << "13 bytes hold no 13-character folder";
  EXPECT_STREQ(small, "");
}

TEST(PlatformFolders, MakeAndRemoveFolderTrees) {
  TempDir dir;
  const std::string deep = dir / "save\\game/slot0001";
  EXPECT_TRUE(platform::MakeFolders(deep.c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "save/game/slot0001")) << "\\ separates as / does";
  EXPECT_TRUE(platform::MakeFolders(deep.c_str())) << "an existing folder is fine";

  dir.Write("save/game/slot0001/SAVEDATA.DAT", std::string("data"));
  EXPECT_FALSE(platform::MakeFolders((dir / "save/game/slot0001/SAVEDATA.DAT/x").c_str())) << "a file is in the way";

  // A link inside the tree goes, what it points to stays.
  dir.Write("keep/me.txt", std::string("kept"));
  // Following the link while removing the tree would delete keep/me.txt, which lies outside it.
  std::filesystem::create_directory_symlink(dir / "keep", dir / "save/game/link");
  EXPECT_TRUE(platform::RemoveFolderTree((dir / "save/game").c_str()));
  EXPECT_FALSE(std::filesystem::exists(dir / "save/game"));
  EXPECT_TRUE(std::filesystem::exists(dir / "keep/me.txt"));
  EXPECT_TRUE(platform::RemoveFolderTree((dir / "save/game").c_str())) << "nothing left to remove";
}

TEST(PlatformFolders, FileWriteTimes) {
  TempDir dir;
  dir.Write("Slot/info.txt", std::string("x"));
  const std::chrono::sys_time<std::chrono::nanoseconds> when{std::chrono::nanoseconds(1700000000123456789)};
  // The file clock may count from another epoch than the system clock, so the moment is converted
  // before it is stamped on the file. Reading it back must give nanoseconds since 1970, with none
  // of the fraction lost.
  std::filesystem::last_write_time(dir / "Slot/info.txt", std::chrono::file_clock::from_sys(when));
  int64_t nanos = 0;
  ASSERT_TRUE(platform::GetFileWriteTime((dir / "slot/INFO.txt").c_str(), &nanos)) << "found as data paths are";
  EXPECT_EQ(nanos, 1700000000123456789);
  EXPECT_FALSE(platform::GetFileWriteTime((dir / "Slot/missing.txt").c_str(), &nanos));
  EXPECT_FALSE(platform::GetFileWriteTime((dir / "Slot").c_str(), &nanos)) << "a folder is not a file";
}

// The local date and time to the minute, as the C library writes them for a
// moment just before or just after.
TEST(PlatformFolders, LocalDateTimeIsTheClocksDate) {
  auto written = [](std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y/%m/%d %H:%M", &local);
    return std::string(text);
  };
  // Taken on both sides of the call because the minute may turn in between: with 12:59 before and
  // 13:00 after, either is a right answer.
  const std::string before = written(std::time(nullptr));
  platform::LocalDateTime now{};
  ASSERT_TRUE(platform::GetLocalDateTime(&now));
  const std::string after = written(std::time(nullptr));
  char got[64];
  std::snprintf(got, sizeof got, "%04d/%02d/%02d %02d:%02d", now.year, now.month, now.day, now.hour, now.minute);
  EXPECT_TRUE(got == before || got == after) << got << " against " << before;
  // 60 is allowed because a leap second can be reported that way.
  EXPECT_TRUE(now.second >= 0 && now.second <= 60);
}
