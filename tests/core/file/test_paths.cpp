/*
 * Checks the joining of folder settings with file names and the helpers that take paths apart. A
 * join writes into the next of 16 buffers inside EnginePaths and returns a pointer to it, so
 * results stay valid only until the ring comes round. Settings and joins that would not fit are
 * refused, not cut, and a join that climbs out of its folder gives an empty string. The helpers
 * work on caller buffers and know Shift-JIS, where the second byte of a character can look like a
 * letter or a backslash.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/file/paths.h"

namespace {

std::unique_ptr<EnginePaths> MakePaths() {
  auto paths = std::make_unique<EnginePaths>();
  paths->Init();
  paths->SetTexDir("/game/tex");
  paths->SetObjDir("/game/obj/");
  paths->SetDataDir("/game");
  return paths;
}

}  // namespace

TEST(EnginePaths, RingOfSixteenJoins) {
  auto paths = MakePaths();
  const char* first = paths->JoinDataDir("a0");
  EXPECT_EQ(first, paths->ring[1]) << "the first join after start-up uses buffer 1";
  const char* results[16] = {first};
  // These fifteen joins use the remaining buffers, so the seventeenth returns to the first one and
  // overwrites its text. The texture join shares the ring with the data joins, so calls of either
  // kind age a kept pointer.
  for (int i = 1; i < 16; ++i) results[i] = paths->JoinDataDir(("a" + std::to_string(i)).c_str());
  EXPECT_STREQ(results[15], "/game/a15");
  EXPECT_STREQ(first, "/game/a0");
  const char* seventeenth = paths->JoinTexDir("b.itp");
  EXPECT_EQ(seventeenth, first);
  EXPECT_STREQ(first, "/game/tex/b.itp");
  EXPECT_STREQ(results[15], "/game/a15");
  // The object folder was set with a trailing separator; the single one here shows that it was
  // dropped before the join added its own.
  EXPECT_STREQ(paths->JoinObjDir("c.it3"), "/game/obj/c.it3");
}

TEST(EnginePaths, FolderSettingsDropOneTrailingSeparator) {
  auto paths = MakePaths();
  struct Case {
    const char* given;
    const char* stored;
  } cases[] = {{"/data/", "/data"}, {"/data", "/data"}, {"C:\\data\\", "C:\\data"}, {"/data//", "/data/"}, {"", ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(paths->SetTexDir(c.given), 1);
    EXPECT_STREQ(paths->tex_dir, c.stored) << c.given;
  }
  // A setting holds 259 characters: the trailing separator does not count.
  const std::string longest(kPathChars - 1, 'x');
  EXPECT_EQ(paths->SetTexDir((longest + "/").c_str()), 1);
  EXPECT_EQ(paths->tex_dir, longest);
  // 260 characters with no separator to drop are one too many. A refused setting leaves the
  // previous one in place, which the last check confirms.
  EXPECT_EQ(paths->SetTexDir((longest + "x").c_str()), 0);
  EXPECT_EQ(paths->SetTexDir((longest + "x/").c_str()), 0);
  EXPECT_EQ(paths->tex_dir, longest);
}

TEST(EnginePaths, JoinsKeepDataNamesInsideTheirFolder) {
  auto paths = MakePaths();
  EXPECT_STREQ(paths->JoinTexDir("chr/../efx/a.itp"), "/game/tex/chr/../efx/a.itp");
  EXPECT_STREQ(paths->JoinTexDir("./a.itp"), "/game/tex/./a.itp");
  // A leading separator only doubles the join's own: the path stays below the folder.
  EXPECT_STREQ(paths->JoinTexDir("/chr/a.itp"), "/game/tex//chr/a.itp");
  EXPECT_STREQ(paths->JoinTexDir("\\chr\\a.itp"), "/game/tex/\\chr\\a.itp");
  // What counts is the depth below the folder at each step. In "chr/../../a.itp" it goes 1, 0, -1
  // and the join is refused, while "chr/../efx/a.itp" above never drops below 0. Both kinds of
  // separator count as steps.
  for (const char* bad : {"../a.itp", "chr/../../a.itp", "/../a.itp", "\\..\\x.itp", "a\\..\\..\\b"})
    EXPECT_STREQ(paths->JoinTexDir(bad), "") << bad;
  // "/game/" and 254 characters make 260, one more than a path holds.
  EXPECT_STREQ(paths->JoinDataDir(std::string(254, 'n').c_str()), "");
  EXPECT_EQ(std::strlen(paths->JoinDataDir(std::string(253, 'n').c_str())), kPathChars - 1);
  EXPECT_STREQ(paths->JoinDataDir(nullptr), "");
}

// The key is the last path component in lower case, extension included; the base name also loses
// what follows its last dot. A dot that opens the whole path is kept, so ".hidden" stays whole,
// while "dir/.cfg" has an empty base name.
TEST(PathHelpers, KeysAndBaseNames) {
  struct Case {
    const char* path;
    const char* key;
    const char* base;
  } cases[] = {
      {"Data/Tex/Hero.ITP", "hero.itp", "hero"},
      {"data\\map\\M01.Tar.GZ", "m01.tar.gz", "m01.tar"},
      {"plain", "plain", "plain"},
      {"dir.v2/readme", "readme", "readme"},
      {"dir/.cfg", ".cfg", ""},
      {".hidden", ".hidden", ".hidden"},
  };
  for (const Case& c : cases) {
    char key[kFileKeyChars];
    char base[36];
    EXPECT_EQ(MakeFileKey(key, c.path), 0);
    EXPECT_STREQ(key, c.key) << c.path;
    GetBaseName(base, c.path);
    EXPECT_STREQ(base, c.base) << c.path;
  }
  // A file name too long for a key gives no key, so two such names never meet.
  char key[kFileKeyChars];
  // A name of kFileKeyChars characters leaves no room for the terminator; one character fewer
  // still fits.
  EXPECT_EQ(MakeFileKey(key, ("dir/" + std::string(kFileKeyChars, 'k')).c_str()), -1);
  EXPECT_STREQ(key, "");
  EXPECT_EQ(MakeFileKey(key, ("dir/" + std::string(kFileKeyChars - 1, 'k')).c_str()), 0);
}

TEST(PathHelpers, LowerPathSplitOffsetsAndShiftJis) {
  char path[] = "Dir.X/Sub\\Name.Ext";
  uint32_t ext = 0;
  uint32_t name = 0;
  EXPECT_EQ(LowerPathSplit(path, &ext, &name), 0);
  EXPECT_STREQ(path, "dir.x/sub\\name.ext");
  // The dot at 3 belongs to a folder and is passed over; the one at 14 follows the last separator,
  // at 9, so the name starts at 10. A name without a dot, as below, gives its length as the
  // extension offset.
  EXPECT_EQ(ext, 14u);
  EXPECT_EQ(name, 10u);
  char none[] = "ABC";
  LowerPathSplit(none, &ext, &name);
  EXPECT_EQ(ext, 3u);
  EXPECT_EQ(name, 0u);
  // The second byte of a Shift-JIS character is not a letter to fold.
  char sjis[] = "\x83\x41\x83Z.A";
  LowerPathSplit(sjis, nullptr, nullptr);
  EXPECT_STREQ(sjis, "\x83\x41\x83Z.a");
  // Nor is a second byte equal to "\" a separator.
  char sjis_name[] = "Dir/\x95\x5c" "B.ITP";
  LowerPathSplit(sjis_name, &ext, &name);
  EXPECT_STREQ(sjis_name, "dir/\x95\x5c" "b.itp");
  EXPECT_EQ(ext, 7u);
  EXPECT_EQ(name, 4u);
  // "/" cannot end a double-byte character: after a lead byte it still separates.
  char lead_slash[] = "Dir\x95/Name.TXT";
  LowerPathSplit(lead_slash, &ext, &name);
  EXPECT_STREQ(lead_slash, "dir\x95/name.txt");
  EXPECT_EQ(ext, 9u);
  EXPECT_EQ(name, 5u);
}

TEST(PathHelpers, ModuleFolder) {
  char buf[64];
  EXPECT_EQ(ModuleDirOf("C:\\Games\\Quil\\game.exe", buf, sizeof(buf)), 13u);
  EXPECT_STREQ(buf, "C:\\Games\\Quil");
  // The result is the full length of "/opt/quil/bin", 13, even though 6 bytes hold just 5
  // characters and the terminator. A caller can compare it with its buffer size to detect a cut.
  EXPECT_EQ(ModuleDirOf("/opt/quil/bin/game", buf, 6), 13u);
  EXPECT_STREQ(buf, "/opt/");
  // The only "\" is the second byte of a Shift-JIS character.
  EXPECT_EQ(ModuleDirOf("\x95\x5cgame.exe", buf, sizeof(buf)), 1u);
  EXPECT_STREQ(buf, ".");
  EXPECT_EQ(ModuleDirOf("game", buf, sizeof(buf)), 1u);
  EXPECT_STREQ(buf, ".");
  EXPECT_EQ(GetMemoryCardRoot(buf, sizeof(buf)), 4u);
  EXPECT_STREQ(buf, "ms0:");

  char dir[512];
  const uint32_t length = GetModuleDir(dir, sizeof(dir));
  EXPECT_EQ(length, std::strlen(dir));
  // This needs the test program to run from a path that contains "tests".
  EXPECT_NE(std::string(dir).find("tests"), std::string::npos) << dir;
  EXPECT_NE(dir[length - 1], '/');
}
