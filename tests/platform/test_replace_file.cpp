#include <gtest/gtest.h>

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
  EXPECT_TRUE(Replace(dir / "slot\\data.dat", "new bytes"));
  EXPECT_EQ(ReadText(dir, "slot/data.dat"), "new bytes");
  EXPECT_TRUE(Replace(dir / "slot/fresh.dat", "made"));
  EXPECT_EQ(ReadText(dir, "slot/fresh.dat"), "made");

  platform::ReplaceFile* file = platform::ReplaceFileBegin((dir / "slot/data.dat").c_str());
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(platform::ReplaceFileWrite(file, "lost", 4));
  EXPECT_TRUE(platform::ReplaceFileFinish(file));
  platform::ReplaceFileAbort(file);
  EXPECT_EQ(ReadText(dir, "slot/data.dat"), "new bytes");
  EXPECT_FALSE(std::filesystem::exists(dir / "slot/data.dat.tmp"));

  EXPECT_EQ(platform::ReplaceFileBegin((dir / "missing/data.dat").c_str()), nullptr);
}

// Root-proof failures: a full disk in the middle of the write, and a folder
// where the temporary file or the file itself would go.
TEST(PlatformReplaceFile, FailuresKeepTheOldFile) {
  TempDir dir;
  const std::string old_text(5000, 'o');
  dir.Write("slot/data.dat", old_text);
  {
    FileSizeLimit full_disk(4096);
    ASSERT_TRUE(full_disk.Active());
    platform::ReplaceFile* file = platform::ReplaceFileBegin((dir / "slot/data.dat").c_str());
    ASSERT_NE(file, nullptr);
    const std::string text(10000, 'n');
    EXPECT_FALSE(platform::ReplaceFileWrite(file, text.data(), text.size()));
    EXPECT_FALSE(platform::ReplaceFileWrite(file, "x", 1)) << "stays failed";
    EXPECT_FALSE(platform::ReplaceFileCommit(file));
  }
  EXPECT_EQ(ReadText(dir, "slot/data.dat"), old_text);
  EXPECT_FALSE(std::filesystem::exists(dir / "slot/data.dat.tmp"));

  std::filesystem::create_directories(dir / "slot/data.dat.tmp");
  EXPECT_FALSE(Replace(dir / "slot/data.dat", "new"));
  std::filesystem::remove(dir / "slot/data.dat.tmp");
  std::filesystem::create_directories(dir / "slot/folder.dat/inside");
  EXPECT_FALSE(Replace(dir / "slot/folder.dat", "new"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "slot/folder.dat/inside"));
  EXPECT_EQ(ReadText(dir, "slot/data.dat"), old_text);
}
