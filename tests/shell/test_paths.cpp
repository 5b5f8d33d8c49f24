/*
 * Checks how paths are built, bounded and turned into folders, and how the string helpers behave
 * in fixed buffers. The data and language tests first give the ring a base folder, because its
 * results are that folder joined to a relative name. The save tests steer the result through
 * XDG_DATA_HOME instead. Limits are tried at the last length that fits and the first that does
 * not: an oversized path yields "" or 0, while the copy helpers cut the text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "shell/display.h"
#include "shell/paths.h"
#include "tests/support/env_var.h"
#include "tests/support/shell_fixture.h"

namespace {

using PathsTest = ShellTest;

TEST_F(PathsTest, RingHandsOutThirtyTwoBuffersInTurn) {
  PathRing& ring = GetPathRing();
  ASSERT_TRUE(ring.SetBaseFolder("/game/"));
  EXPECT_STREQ(ring.BaseFolder(), "/game") << "kept without its separator";
  const char* first = ring.MakeDataPath("a/0");
  EXPECT_STREQ(first, "/game/a/0");
  for (int i = 1; i < 32; ++i) {
    const char* path = ring.MakeDataPath(("a/" + std::to_string(i)).c_str());
    EXPECT_NE(path, first);
  }
  EXPECT_STREQ(first, "/game/a/0") << "valid for 32 paths";
  // Results point into the ring's own buffers, so a caller that keeps one across 32 further calls
  // sees it change: this call rewrites the text behind the first pointer.
  const char* thirty_third = ring.MakeDataPath("a/32");
  EXPECT_EQ(thirty_third, first);
  EXPECT_STREQ(first, "/game/a/32");
}

TEST_F(PathsTest, DataAndLanguagePaths) {
  PathRing& ring = GetPathRing();
  ASSERT_TRUE(ring.SetBaseFolder("/game"));
  LangPath& lang = ring;  // the interface the core's table readers call
  SetLanguage(1);
  EXPECT_STREQ(lang.MakeLangPath("system/font.itf"), "/game/lang/en/system/font.itf");
  // Language 0 stays set for the rest of the test, which is why the language rows of the table
  // expect "lang/ja".
  SetLanguage(0);
  EXPECT_STREQ(lang.MakeLangPath("system/font.itf"), "/game/lang/ja/system/font.itf");

  // A result of 259 characters fits; one more, or a name that climbs out of
  // the base folder, gives "".
  const std::string fits(259 - 6, 'n');
  // "/game/" takes 6 characters and "/game/lang/ja/" takes 14, so the names are 253 and 245 long
  // and both results come to exactly 259.
  const std::string ja_fits(259 - 14, 'n');
  struct Case {
    std::string relative;
    bool language;
    std::string expected;
  };
  // A ".." that stays inside is passed through unresolved. The last row would resolve to
  // "/game/lang/x", still under "/game", yet it is refused: the climb counts from where the
  // relative name starts.
  const Case cases[] = {
      {fits, false, "/game/" + fits},
      {fits + "n", false, ""},
      {ja_fits, true, "/game/lang/ja/" + ja_fits},
      {ja_fits + "n", true, ""},
      {"map/../system/icon0.png", false, "/game/map/../system/icon0.png"},
      {"../save/systemdata.dat", false, ""},
      {"map/../../x", true, ""},
  };
  for (const Case& c : cases) {
    const char* path = c.language ? ring.MakeLangPath(c.relative.c_str()) : ring.MakeDataPath(c.relative.c_str());
    EXPECT_EQ(path, c.expected) << c.relative;
  }

  char icon[kPathChars];
  GetSaveIconPath(icon);
  EXPECT_STREQ(icon, "/game/system/icon0.png");
  GetNewSaveIconPath(icon);
  EXPECT_STREQ(icon, "/game/system/icon_new.png");
}

TEST_F(PathsTest, SaveFolderAndItsFiles) {
  // The home folder may come with or without its final separator; neither form may double or lose
  // one.
  for (const char* home : {"/users/p", "/users/p/"}) {
    EnvVar data_home("XDG_DATA_HOME", home);
    char buffer[kPathChars];
    EXPECT_STREQ(GetSaveFolder(buffer, sizeof(buffer)), "/users/p/OSTREL/Quilmarion/") << home;
    EXPECT_STREQ(GetSaveRoot(buffer, sizeof(buffer)), "/users/p/OSTREL/Quilmarion/") << home;
    EXPECT_STREQ(GetSystemDataPath(buffer, sizeof(buffer)), "/users/p/OSTREL/Quilmarion/systemdata.dat");
    EXPECT_STREQ(GetRecordsPath(buffer, sizeof(buffer)), "/users/p/OSTREL/Quilmarion/\\game\\cate.b");
  }
  // No cut folder: a buffer that cannot hold the whole path gets "".
  EnvVar data_home("XDG_DATA_HOME", "/users/p");
  char small[27];  // "/users/p/OSTREL/Quilmarion/" is 27 characters
  std::memset(small, 'x', sizeof(small));
  EXPECT_STREQ(GetSaveFolder(small, sizeof(small)), "");
  // 27 characters of folder and 14 of file name need 42 bytes with the terminator, so 41 is one
  // short and 42 is the smallest that works.
  char medium[41];  // the save folder fits, "systemdata.dat" after it does not
  EXPECT_STREQ(GetSystemDataPath(medium, sizeof(medium)), "");
  char fits[42];
  EXPECT_STREQ(GetSystemDataPath(fits, sizeof(fits)), "/users/p/OSTREL/Quilmarion/systemdata.dat");
}

TEST_F(PathsTest, EnsureFolderOfMakesTheFolderPart) {
  EXPECT_NE(EnsureFolderOf((dir_ / "a/b/file.dat").c_str()), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "a/b"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "a/b/file.dat"));
  // Backslashes separate folders here too, so this makes "c" and "d" inside it rather than one
  // oddly named folder.
  EXPECT_NE(EnsureFolderOf((dir_.Path() + "\\c\\d\\file.dat").c_str()), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "c/d"));
  EXPECT_NE(EnsureFolderOf((dir_ / "e/").c_str()), 0) << "a path ending in its separator names the folder";
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "e"));
  EXPECT_NE(EnsureFolderOf("file.dat"), 0) << "no folder part: nothing to make";

  // 255 characters fit the 256 bytes; a longer path is refused, never cut
  // into a folder of another name.
  const std::string fits = dir_ / "fits/";
  // The 6 is the length of "/x.dat". The subtraction is unsigned, so the test folder's own path
  // must stay short enough to leave room for the filler.
  const std::string path255 = fits + std::string(255 - fits.size() - 6, 'f') + "/x.dat";
  ASSERT_EQ(path255.size(), 255u);
  EXPECT_NE(EnsureFolderOf(path255.c_str()), 0);
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(path255).parent_path()));
  const std::string path256 = fits + std::string(256 - fits.size() - 6, 'f') + "/x.dat";
  EXPECT_EQ(EnsureFolderOf(path256.c_str()), 0);
  const std::string cut = dir_ / "cut/";
  // The folder part alone is 258 characters, so cutting it would still leave a plausible folder
  // name. Not even its parent "cut" may appear, so the refusal has to come before anything is
  // created.
  const std::string too_long = cut + std::string(258 - cut.size(), 'f') + "/x.dat";
  EXPECT_EQ(EnsureFolderOf(too_long.c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "cut"));
}

TEST_F(PathsTest, BoundedCopyAndAppend) {
  struct Case {
    const char* start;
    const char* src;
    // Counts the whole buffer including the terminator, for appending as well: "ab" plus "cdef" in
    // 5 leaves room for only "cd".
    size_t size;
    bool append;
    std::string expected;  // the buffer's first `size` bytes up to the terminator
  };
  const Case cases[] = {
      {"", "abcdef", 4, false, "abc"},
      {"", "abc", 4, false, "abc"},
      {"", "abc", 1, false, ""},
      {"ab", "cdef", 5, true, "abcd"},
      {"abcd", "ef", 5, true, "abcd"},
      {"ab", "c", 8, true, "abc"},
  };
  for (const Case& c : cases) {
    char buffer[16];
    // The filler shows which bytes the helper wrote; with zeros, a missing terminator or a write
    // past the size would go unnoticed.
    std::memset(buffer, 0x7F, sizeof(buffer));
    std::strcpy(buffer, c.start);
    char* out = c.append ? StrCatTrunc(buffer, c.src, c.size) : StrCopyTrunc(buffer, c.src, c.size);
    EXPECT_EQ(out, buffer);
    // The last byte within the size is zero even when the text ends earlier: for "abc" in 8, byte
    // 7 would otherwise still hold the filler.
    EXPECT_EQ(buffer[c.size - 1], '\0') << c.src;
    EXPECT_EQ(std::string(buffer), c.expected) << c.start << " + " << c.src << " in " << c.size;
    EXPECT_EQ(buffer[c.size], 0x7F) << "nothing past the size";
  }
  // Size 0 writes nothing at all.
  char untouched[4] = {'x', 'y', 'z', 'w'};
  // The array has no terminator, so the result is compared by its length of 4.
  StrCopyTrunc(untouched, "abc", 0);
  StrCatTrunc(untouched, "abc", 0);
  EXPECT_EQ(std::string(untouched, 4), "xyzw");
}

TEST_F(PathsTest, Utf8ToAnsiInPlaceMarksMissingCharacters) {
  char text[16] = "\xE3\x83\x86\xF0\x9F\x98\x80x";  // "テ", an emoji, "x"
  // The count includes the terminator: two bytes for the kana, one "*" for the whole four-byte
  // emoji, "x" and the zero make 5.
  EXPECT_EQ(Utf8ToAnsiInPlace(text, sizeof(text)), 5);
  EXPECT_STREQ(text, "\x83\x65*x");

  char tight[4] = "abc";
  EXPECT_EQ(Utf8ToAnsiInPlace(tight, sizeof(tight)), 4);
  EXPECT_STREQ(tight, "abc");
}

}  // namespace
