/*
 * Checks that replacing a file is all or nothing: readers find either the old bytes or the new
 * ones. A replacement begins on a path, takes writes into a temporary file beside it named with
 * .tmp, and ends in a commit or an abort. A keeping commit leaves the old file beside the new one
 * under .old until it is reverted or dropped. The tests therefore look at the file's bytes and
 * also at whether those side files are gone.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/replace_file.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace {

std::string ReadText(const TempDir& dir, const std::string& name) {
  const std::vector<uint8_t> bytes = dir.Read(name);
  return std::string(bytes.begin(), bytes.end());
}

// Runs one replacement from begin to commit. The result of the write can be passed over because a
// failed write makes the commit fail as well. No abort follows a failed commit: the commit ends
// the handle either way.
bool Replace(const std::string& path, const std::string& text) {
  platform::ReplaceFile* file = platform::ReplaceFileBegin(path.c_str());
  if (file == nullptr) return false;
  platform::ReplaceFileWrite(file, text.data(), text.size());
  return platform::ReplaceFileCommit(file);
}

}  // namespace

TEST(PlatformReplaceFile, CommitReplacesAbortKeeps) {
  TempDir dir;
  dir.Write("slot/data.dat", std::string("old"));
  // A backslash works as a separator and reaches the same file that is read back with a slash.
  EXPECT_TRUE(Replace(dir / "slot\\data.dat", "new bytes"));
  EXPECT_EQ(ReadText(dir, "slot/data.dat"), "new bytes");
  // No earlier file is needed for a replacement to succeed.
  EXPECT_TRUE(Replace(dir / "slot/fresh.dat", "made"));
  EXPECT_EQ(ReadText(dir, "slot/fresh.dat"), "made");

  platform::ReplaceFile* file = platform::ReplaceFileBegin((dir / "slot/data.dat").c_str());
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(platform::ReplaceFileWrite(file, "lost", 4));
  // Finishing does not yet put the new bytes in place: an abort is still possible afterwards and
  // has to leave the old file and no temporary one.
  EXPECT_TRUE(platform::ReplaceFileFinish(file));
  platform::ReplaceFileAbort(file);
  EXPECT_EQ(ReadText(dir, "slot/data.dat"), "new bytes");
  EXPECT_FALSE(std::filesystem::exists(dir / "slot/data.dat.tmp"));

  // The folder must already exist; beginning does not create it.
  EXPECT_EQ(platform::ReplaceFileBegin((dir / "missing/data.dat").c_str()), nullptr);
}

// Root-proof failures: a full disk in the middle of the write, and a folder
// where the temporary file or the file itself would go.
TEST(PlatformReplaceFile, FailuresKeepTheOldFile) {
  TempDir dir;
  const std::string old_text(5000, 'o');
  dir.Write("slot/data.dat", old_text);
  {
    // Set after the old file is written, since its 5000 bytes are over this limit too. The 10000
    // new bytes break off at 4096, as on a disk that fills up. The block's end lifts the limit
    // before the next cases.
    FileSizeLimit full_disk(4096);
    ASSERT_TRUE(full_disk.Active());
    platform::ReplaceFile* file = platform::ReplaceFileBegin((dir / "slot/data.dat").c_str());
    ASSERT_NE(file, nullptr);
    const std::string text(10000, 'n');
    EXPECT_FALSE(platform::ReplaceFileWrite(file, text.data(), text.size()));
    // A later small write must not hide the gap left by the failed one.
    EXPECT_FALSE(platform::ReplaceFileWrite(file, "x", 1)) << "stays failed";
    EXPECT_FALSE(platform::ReplaceFileCommit(file));
  }
  EXPECT_EQ(ReadText(dir, "slot/data.dat"), old_text);
  EXPECT_FALSE(std::filesystem::exists(dir / "slot/data.dat.tmp"));

  std::filesystem::create_directories(dir / "slot/data.dat.tmp");
  EXPECT_FALSE(Replace(dir / "slot/data.dat", "new"));
  // This removes only an empty folder and throws otherwise, so it also shows that the failed
  // attempt put nothing inside.
  std::filesystem::remove(dir / "slot/data.dat.tmp");
  // The inner folder keeps folder.dat from being empty, so it cannot be swapped for a file by a
  // plain rename.
  std::filesystem::create_directories(dir / "slot/folder.dat/inside");
  EXPECT_FALSE(Replace(dir / "slot/folder.dat", "new"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "slot/folder.dat/inside"));
  EXPECT_EQ(ReadText(dir, "slot/data.dat"), old_text);
}

// Files replaced as one: a commit that keeps the old file can be taken back
// with its bytes and times, or the kept file forgotten; a path that held
// nothing reverts to nothing; a folder in the way fails the commit and
// keeps nothing.
TEST(PlatformReplaceFile, KeptFilesRevertWithTheirTimes) {
  TempDir dir;
  // Same course as Replace, but the commit sets the old file aside. Each successful call leaves
  // something to settle, by a revert or a drop, before the path is used again.
  const auto commit_keeping = [](const std::string& path, const std::string& text) {
    platform::ReplaceFile* file = platform::ReplaceFileBegin(path.c_str());
    if (file == nullptr) return false;
    platform::ReplaceFileWrite(file, text.data(), text.size());
    return platform::ReplaceFileCommitKeeping(file);
  };
  dir.Write("slot/info.txt", std::string("old info"));
  // A time far from the present, so a revert that merely rewrote the old bytes would be noticed.
  // Whole seconds survive file systems that store coarse times.
  const auto old_time = std::filesystem::file_time_type(std::chrono::seconds(1000000000));
  std::filesystem::last_write_time(dir / "slot/info.txt", old_time);

  ASSERT_TRUE(commit_keeping(dir / "slot\\info.txt", "new info"));
  EXPECT_EQ(ReadText(dir, "slot/info.txt"), "new info");
  EXPECT_TRUE(platform::ReplaceFileRevert((dir / "slot\\info.txt").c_str()));
  EXPECT_EQ(ReadText(dir, "slot/info.txt"), "old info");
  EXPECT_EQ(std::filesystem::last_write_time(dir / "slot/info.txt"), old_time);
  EXPECT_FALSE(std::filesystem::exists(dir / "slot/info.txt.old"));

  ASSERT_TRUE(commit_keeping(dir / "slot/info.txt", "newer info"));
  // Dropping makes the new bytes final: they stay, and only the kept file goes.
  platform::ReplaceFileDropKept((dir / "slot/info.txt").c_str());
  EXPECT_EQ(ReadText(dir, "slot/info.txt"), "newer info");
  EXPECT_FALSE(std::filesystem::exists(dir / "slot/info.txt.old"));

  ASSERT_TRUE(commit_keeping(dir / "slot/fresh.txt", "made"));
  // Nothing was there before the commit, so going back means deleting the new file.
  EXPECT_TRUE(platform::ReplaceFileRevert((dir / "slot/fresh.txt").c_str()));
  EXPECT_FALSE(std::filesystem::exists(dir / "slot/fresh.txt"));

  std::filesystem::create_directories(dir / "slot/folder.txt/inside");
  EXPECT_FALSE(commit_keeping(dir / "slot/folder.txt", "new"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "slot/folder.txt/inside"));
  EXPECT_FALSE(std::filesystem::exists(dir / "slot/folder.txt.old"));
  EXPECT_FALSE(std::filesystem::exists(dir / "slot/folder.txt.tmp"));
}
