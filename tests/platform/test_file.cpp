/*
 * Exercises the file layer against real folders in a temporary directory and against files mounted
 * from memory. Disk paths are matched whatever their case or separator, through a folder index
 * that has to notice files added later, and writing goes through the same matching so that no twin
 * file appears. Memory files share the read, seek and tell behaviour, which one helper checks for
 * both kinds, but they match by exact case and can't be written.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/file.h"
#include "tests/support/temp_dir.h"

namespace {

// Returns at most the first 256 bytes. A file that doesn't open gives "<missing>", which keeps it
// apart from an empty file's "".
std::string ReadText(const std::string& path) {
  platform::File* f = platform::FileOpen(path.c_str(), "rb");
  if (f == nullptr) return "<missing>";
  char buf[256];
  const size_t n = platform::FileRead(f, buf, sizeof(buf));
  platform::FileClose(f);
  return std::string(buf, n);
}

}  // namespace

TEST(PlatformFile, DataPathsFoundWhateverTheCaseAndSeparator) {
  TempDir dir;
  dir.Write("Data/Map/M01/Field.ARG", std::string("field"));
  const std::string& root = dir.Path();
  for (const std::string& path : {root + "/Data/Map/M01/Field.ARG", root + "/data/map/m01/field.arg",
                                  root + "\\DATA\\MAP\\m01\\FIELD.arg", root + "/data\\Map/./m01/../M01/field.ARG"})
    EXPECT_EQ(ReadText(path), "field") << path;
  char real[512];
  ASSERT_TRUE(platform::ResolveDataPath((root + "\\data\\map\\m01\\field.arg").c_str(), real, sizeof(real)));
  // The resolved path carries the names as they are spelled on disk, not as the caller typed them.
  EXPECT_EQ(std::string(real), root + "/Data/Map/M01/Field.ARG");
  EXPECT_FALSE(platform::ResolveDataPath((root + "/data/map/m02/field.arg").c_str(), real, sizeof(real)));
  // The file exists, so only the 8-byte buffer makes this fail: a path that doesn't fit is
  // refused.
  EXPECT_FALSE(platform::ResolveDataPath((root + "/data/map/m01/field.arg").c_str(), real, 8)) << "does not fit";
  EXPECT_TRUE(platform::FileExists((root + "/DATA/map/M01/field.arg").c_str()));
  EXPECT_FALSE(platform::FileExists((root + "/DATA/map/M01").c_str())) << "a folder is not a file";
  EXPECT_EQ(platform::FileOpen((root + "/data/map").c_str(), "rb"), nullptr);
}

TEST(PlatformFile, FilesMadeAfterALookupAreFound) {
  TempDir dir;
  dir.Write("Save/a.txt", std::string("a"));
  EXPECT_EQ(ReadText(dir.Path() + "/save/A.TXT"), "a");  // builds the folder's index
  dir.Write("Save/B.txt", std::string("b"));
  EXPECT_EQ(ReadText(dir.Path() + "/save/b.txt"), "b");

  // A file system whose clock has not ticked since the folder's last change
  // stamps a new file with the folder's old time. Stand-in: a folder time
  // that is not yet past, put back after each change.
  const std::filesystem::path folder = dir / "Save";
  // The folder gets this same time before and after C.txt is added, so an index judged by the
  // folder's time alone would seem current and miss the new file. An hour ahead keeps the stamp
  // from being past during the test.
  const auto stamp = std::filesystem::file_time_type::clock::now() + std::chrono::hours(1);
  std::filesystem::last_write_time(folder, stamp);
  EXPECT_EQ(ReadText(dir.Path() + "/save/A.TXT"), "a");
  dir.Write("Save/C.txt", std::string("c"));
  std::filesystem::last_write_time(folder, stamp);
  EXPECT_EQ(ReadText(dir.Path() + "/save/c.TXT"), "c");
}

TEST(PlatformFile, WritingReusesAFileThatDiffersOnlyInCase) {
  TempDir dir;
  dir.Write("Save/Slot.DAT", std::string("old"));
  // On a case-sensitive disk a plain open would create a second folder entry and leave "old" in
  // Slot.DAT, which the read below would show.
  platform::File* f = platform::FileOpen((dir.Path() + "/save/slot.dat").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(platform::FileWrite(f, "new!", 4), 4u);
  platform::FileClose(f);
  EXPECT_EQ(ReadText(dir / "Save/Slot.DAT"), "new!");
  // The same when only the file name's case differs.
  f = platform::FileOpen((dir.Path() + "/Save/SLOT.dat").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(platform::FileWrite(f, "again", 5), 5u);
  platform::FileClose(f);
  EXPECT_EQ(ReadText(dir / "Save/Slot.DAT"), "again");
  EXPECT_EQ(ReadText(dir / "Save/slot.dat"), "again");
  f = platform::FileOpen((dir.Path() + "/SAVE/Fresh.dat").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  platform::FileClose(f);
  EXPECT_EQ(ReadText(dir / "Save/Fresh.dat"), "");
  // Opening for writing creates a file but not the folder it belongs in.
  EXPECT_EQ(platform::FileOpen((dir.Path() + "/nofolder/x.dat").c_str(), "wb"), nullptr);
}

// Seeks, tells and the end flag over a file holding "0123456789".
void ExpectSeekTellEof(platform::File* f) {
  // Also catches a failed open; the assertion leaves only this helper, and the calling test goes
  // on.
  ASSERT_NE(f, nullptr);
  // 3 back from the end of 10 bytes is position 7, leaving "789" to read.
  EXPECT_TRUE(platform::FileSeek(f, -3, platform::SeekOrigin::End));
  EXPECT_EQ(platform::FileTell(f), 7);
  char buf[8];
  EXPECT_FALSE(platform::FileEof(f));
  // Asking for 8 bytes with 3 left gives a short read, and that is what raises the end flag;
  // standing near the end doesn't.
  EXPECT_EQ(platform::FileRead(f, buf, 8), 3u);
  EXPECT_EQ(std::string(buf, 3), "789");
  EXPECT_TRUE(platform::FileEof(f));
  // A position before the start is refused. The next seek succeeds and also clears the end flag.
  EXPECT_FALSE(platform::FileSeek(f, -1, platform::SeekOrigin::Begin));
  EXPECT_TRUE(platform::FileSeek(f, 2, platform::SeekOrigin::Begin));
  EXPECT_FALSE(platform::FileEof(f));
  // Relative to position 2, this lands on 4, so the next two bytes are "45".
  EXPECT_TRUE(platform::FileSeek(f, 2, platform::SeekOrigin::Current));
  EXPECT_EQ(platform::FileRead(f, buf, 2), 2u);
  EXPECT_EQ(std::string(buf, 2), "45");
  EXPECT_TRUE(platform::FileSeek(f, 20, platform::SeekOrigin::Begin)) << "past the end, as the C runtime allows";
  EXPECT_EQ(platform::FileRead(f, buf, 1), 0u);
  platform::FileClose(f);
}

TEST(PlatformFile, SeekTellEofAndExecutablePath) {
  TempDir dir;
  dir.Write("f.bin", std::string("0123456789"));
  ExpectSeekTellEof(platform::FileOpen((dir / "f.bin").c_str(), "rb"));

  // Deliberately too small for the test program's path: 15 characters and the terminator are
  // stored, while the returned length is still more than 15, which tells a caller that the path
  // was cut.
  char path[16];
  const size_t length = platform::GetExecutablePath(path, sizeof(path));
  EXPECT_GT(length, 15u);
  EXPECT_EQ(std::strlen(path), 15u);
}

TEST(PlatformFile, MemoryFilesAreReadLikeDiskFiles) {
  TempDir dir;
  const std::string path = dir / "mem/f.bin";
  static const char kBytes[] = "0123456789";
  // The path lies in a folder that is never made on disk, so a successful open can only come from
  // the mounted bytes.
  platform::MountMemoryFile(path.c_str(), kBytes, 10);
  ExpectSeekTellEof(platform::FileOpen(path.c_str(), "rb"));
  EXPECT_TRUE(platform::FileExists((dir.Path() + "\\mem\\f.bin").c_str()));
  EXPECT_FALSE(platform::FileExists((dir / "mem/F.bin").c_str())) << "exact case only";

  // Writing goes to the disk, which has no such folder.
  EXPECT_EQ(platform::FileOpen(path.c_str(), "wb"), nullptr);
  EXPECT_EQ(platform::FileOpen(path.c_str(), "r+b"), nullptr);
  platform::File* f = platform::FileOpen(path.c_str(), "rb");
  // A memory file opened for reading takes no bytes: the write reports 0.
  EXPECT_EQ(platform::FileWrite(f, "x", 1), 0u);
  platform::FileClose(f);

  // Mounting on a path already in use replaces its contents: 2 bytes from offset 8 are "89".
  platform::MountMemoryFile(path.c_str(), kBytes + 8, 2);
  EXPECT_EQ(ReadText(path), "89");
  platform::UnmountMemoryFile(path.c_str());
  EXPECT_EQ(ReadText(path), "<missing>");
  EXPECT_FALSE(platform::FileExists(path.c_str()));
}
