#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "platform/launcher/launcher.h"
#include "tests/support/env_var.h"
#include "tests/support/temp_dir.h"

namespace {

// A shell script that notes the number of arguments it got in "<name>.ran"
// beside itself.
void WriteProgram(const TempDir& dir, const std::string& relative) {
  dir.Write(relative, std::string("#!/bin/sh\necho $# > \"$0.ran\"\n"));
  std::filesystem::permissions(dir / relative, std::filesystem::perms::owner_all);
}

// Waits for the started program to end; false when none was started.
bool ReapChild() {
  int status = 0;
  return waitpid(-1, &status, 0) > 0;
}

TEST(PlatformLauncher, SpawnsExactlyThePathGiven) {
  EnvVar backend("KESTROVA_LAUNCHER", "posix");
  TempDir dir;
  // With the path read as a command line, "<dir>/game folder/KrqLauncher.exe"
  // could start "<dir>/game" with an argument.
  WriteProgram(dir, "game folder/KrqLauncher.exe");
  WriteProgram(dir, "game");
  EXPECT_TRUE(platform::launcher::StartProgram((dir / "game folder/KrqLauncher.exe").c_str()));
  ASSERT_TRUE(ReapChild());
  EXPECT_EQ(dir.Read("game folder/KrqLauncher.exe.ran"), std::vector<uint8_t>({'0', '\n'})) << "no arguments";
  EXPECT_FALSE(std::filesystem::exists(dir / "game.ran"));

  dir.Write("plain.exe", std::string("not a program"));
  EXPECT_FALSE(platform::launcher::StartProgram((dir / "plain.exe").c_str()));
  EXPECT_FALSE(platform::launcher::StartProgram((dir / "missing.exe").c_str()));
  EXPECT_FALSE(platform::launcher::StartProgram("sh")) << "no search of PATH";
  EXPECT_FALSE(ReapChild());
}

TEST(PlatformLauncher, HeadlessRecordsAndStartsNothing) {
  EnvVar backend("KESTROVA_LAUNCHER", nullptr);  // tests run headless
  platform::launcher::ResetHeadless();
  EXPECT_FALSE(platform::launcher::StartProgram("/games/KrqLauncher.exe")) << "nothing starts by default";
  platform::launcher::SetHeadlessStartResult(true);
  EXPECT_TRUE(platform::launcher::StartProgram("/games/other.exe"));
  EXPECT_EQ(platform::launcher::HeadlessStartedPaths(),
            (std::vector<std::string>{"/games/KrqLauncher.exe", "/games/other.exe"}));
  platform::launcher::ResetHeadless();
  EXPECT_TRUE(platform::launcher::HeadlessStartedPaths().empty());

  EnvVar none("KESTROVA_LAUNCHER", "none");
  EXPECT_FALSE(platform::launcher::StartProgram("/games/KrqLauncher.exe")) << "an unknown backend starts nothing";
  EXPECT_TRUE(platform::launcher::HeadlessStartedPaths().empty());
}

}  // namespace
