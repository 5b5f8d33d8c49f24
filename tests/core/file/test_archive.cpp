#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/file/archive.h"
#include "core/file/safe_file.h"
#include "tests/support/file_fixture.h"
#include "tests/support/lz_writer.h"
#include "tests/support/pack_writer.h"

namespace {

// The archive of most tests, under the folder "d".
ArchiveWriter SampleArchive() {
  ArchiveWriter a;
  a.Add("tex/hero.itp", std::string("hero texture"));
  a.Add("tex/sword.itp", MakeNoise(5000, 1));
  a.Add("system/eightchr.txt", std::string("eight characters"));
  a.Add("map/m01/field.bin", std::string("the field"));
  a.Add("map/m01.bin", std::string("a file beside a folder of its name"));
  a.Add("map/m02/field.bin", std::string("another field"));
  a.Add("zz.dat", std::string("at the root"));
  return a;
}

class ArchiveTest : public FileTest {
protected:
  int Mount(const std::string& folder = "d") {
    return OpenArchive((dir_ / (folder + "/data.lst")).c_str(), (dir_ / (folder + "/data.psa")).c_str());
  }
  int Find(const std::string& relative, uint32_t* sector = nullptr, uint32_t* size = nullptr) {
    return ArchiveFind((dir_ / ("d/" + relative)).c_str(), sector, size);
  }
};

}  // namespace

TEST_F(ArchiveTest, NamesMatchByteForByteAgainstTheLowerCaseIndex) {
  ArchiveWriter archive = SampleArchive();
  archive.Add("tex/hero.itpx", std::string("four"));  // its extension fills a table word
  archive.Write(dir_, "d");
  ASSERT_EQ(Mount(), 1);
  const struct {
    const char* path;
    bool found;
  } cases[] = {
      {"tex/hero.itp", true},
      {"tex\\hero.itp", true},
      {"system/eightchr.txt", true},  // a component of exactly 8 characters
      {"map/m01.bin", true},          // a file and a folder share "m01": the extension tells
      {"map/m01/field.bin", true},
      {"map/m02/field.bin", true},
      {"zz.dat", true},
      {"tex/HERO.itp", false},  // byte for byte: the index holds lower case
      {"TEX/hero.itp", false},
      {"tex/hero.ITP", false},
      {"system/eightchrs.txt", false},  // 9 characters never match the first 8
      {"tex/hero", false},              // no extension
      {"tex/hero.itpx", false},         // a 4-character extension, though the index holds it
      {"tex/.itp", false},              // no base name
      {"tex/hero.png", false},          // an extension the table lacks
      {"map/m01", false},               // a folder is not a file
      {"map/m02/m01.bin", false},       // the right name in the wrong folder
      {"map/field.bin", false},         // a file of a sub-folder is not in its parent
      {"tex/zz.dat", false},
      {"tex//hero.itp", false},
  };
  for (const auto& c : cases) {
    uint32_t size = 0;
    EXPECT_EQ(Find(c.path, nullptr, &size), c.found ? 1 : 0) << c.path;
    EXPECT_EQ(OpenAndRead(dir_ / ("d/" + std::string(c.path))) != "<missing>", c.found) << c.path;
  }
  EXPECT_EQ(ArchiveFind("hero.itp", nullptr, nullptr), 0);  // no separator

  // The sector and size lead to the file's bytes in the data file.
  uint32_t sector = 0;
  uint32_t size = 0;
  ASSERT_EQ(Find("tex/sword.itp", &sector, &size), 1);
  const std::vector<uint8_t> data = dir_.Read("d/data.psa");
  const std::vector<uint8_t> sword = MakeNoise(5000, 1);
  ASSERT_EQ(size, sword.size());
  EXPECT_TRUE(std::equal(sword.begin(), sword.end(), data.begin() + sector * 2048));
  EXPECT_EQ(OpenAndRead(dir_ / "d/tex/sword.itp"), std::string(sword.begin(), sword.end()));
}

TEST_F(ArchiveTest, DiscPathsAreLowerCasedAfterTheirPrefix) {
  // The prefix skipped is the index folder's length: make it that of
  // "disc0:/PSP_GAME/USRDIR/" (23 characters) with a relative folder.
  SampleArchive().Write(dir_, "abcdefghijklmnopqrstuv");
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir_.Path());
  ASSERT_EQ(OpenArchive("abcdefghijklmnopqrstuv/data.lst", "abcdefghijklmnopqrstuv/data.psa"), 1);
  uint32_t size = 0;
  EXPECT_EQ(ArchiveFind("disc0:/PSP_GAME/USRDIR/TEX/Hero.ITP", nullptr, &size), 1);
  EXPECT_EQ(size, 12u);
  EXPECT_EQ(ArchiveFind("DISC0:/psp_game/usrdir/map/M01/FIELD.bin", nullptr, nullptr), 1);
  EXPECT_EQ(ArchiveFind("abcdefghijklmnopqrstuv/TEX/Hero.ITP", nullptr, nullptr), 0);
  std::filesystem::current_path(previous);
}

TEST_F(ArchiveTest, WithoutAnArchiveLooseFilesStayReadable) {
  SampleArchive().Write(dir_, "d");
  dir_.Write("loose/tex/hero.itp", std::string("loose hero"));
  const std::string loose = dir_ / "loose/tex/hero.itp";
  EXPECT_EQ(ArchiveFind((dir_ / "d/tex/hero.itp").c_str(), nullptr, nullptr), 0);  // nothing mounted yet

  EXPECT_EQ(OpenArchive((dir_ / "d/missing.lst").c_str(), (dir_ / "d/data.psa").c_str()), 0);
  EXPECT_FALSE(IsArchiveMounted());
  EXPECT_EQ(OpenAndRead(loose), "loose hero");
  EXPECT_EQ(OpenArchive((dir_ / "d/data.lst").c_str(), (dir_ / "d/missing.psa").c_str()), 0);
  EXPECT_FALSE(IsArchiveMounted());
  EXPECT_EQ(OpenAndRead(loose), "loose hero");

  // Mounted, the archive is the only place after packs and cache; a failed
  // second mount leaves nothing mounted.
  ASSERT_EQ(Mount(), 1);
  EXPECT_EQ(OpenAndRead(loose), "<missing>");
  EXPECT_EQ(OpenAndRead(dir_ / "d/tex/hero.itp"), "hero texture");
  EXPECT_EQ(OpenArchive((dir_ / "d/missing.lst").c_str(), (dir_ / "d/data.psa").c_str()), 0);
  EXPECT_FALSE(IsArchiveMounted());
  EXPECT_EQ(OpenAndRead(loose), "loose hero");
}

TEST_F(ArchiveTest, DamagedArchivesMountNothingBadAndReadNothingOutside) {
  std::vector<uint8_t> good_index, good_data;
  SampleArchive().Build(&good_index, &good_data);
  const size_t hero = IndexEntryAt(good_index, "hero");
  const size_t map = IndexEntryAt(good_index, "map");
  const size_t m01 = IndexEntryAt(good_index, "m01");
  const size_t tex = IndexEntryAt(good_index, "tex");

  using Damage = std::function<void(std::vector<uint8_t>& index, std::vector<uint8_t>& data)>;
  const struct {
    const char* what;
    Damage damage;
    bool mounts;
    std::vector<const char*> readable;  // of the sample's files; the rest must not open
  } cases[] = {
      {"index cut inside the tree", [](auto& i, auto&) { i.resize(i.size() - 20); }, false, {}},
      {"index cut inside the extension table", [](auto& i, auto&) { i.resize(600); }, false, {}},
      {"length word past the file", [](auto& i, auto&) { PutLe32(i, 0, static_cast<uint32_t>(i.size() + 16)); }, false, {}},
      {"length word short of the root", [](auto& i, auto&) { PutLe32(i, 0, 1036); }, false, {}},
      {"empty index", [](auto& i, auto&) { i.clear(); }, false, {}},
      {"length word short of the last entries",
       [&](auto& i, auto&) { PutLe32(i, 0, static_cast<uint32_t>(tex)); },
       true,
       {"map/m01/field.bin", "map/m01.bin", "map/m02/field.bin", "system/eightchr.txt"}},
      {"root count past the end", [](auto& i, auto&) { PutLe32(i, 1024 + 8, 0xFFFFFFFF); }, true,
       {"map/m01/field.bin", "map/m01.bin", "map/m02/field.bin", "system/eightchr.txt", "tex/hero.itp",
        "tex/sword.itp", "zz.dat"}},
      {"folder count past the end", [&](auto& i, auto&) { PutLe32(i, map + 8, 0x7FFFFFF0); }, true,
       {"map/m01/field.bin", "map/m01.bin", "map/m02/field.bin"}},
      // Its one child then counts as its parent's.
      {"folder count of zero", [&](auto& i, auto&) { PutLe32(i, m01 + 8, 0); }, true,
       {"map/m01.bin", "map/m02/field.bin", "system/eightchr.txt", "tex/hero.itp", "tex/sword.itp", "zz.dat"}},
      {"sector past the data file", [&](auto& i, auto&) { PutLe32(i, hero + 12, GetLe32(i, hero + 12) | 0xFFFFFF); }, true,
       {"map/m01/field.bin", "map/m01.bin", "map/m02/field.bin", "system/eightchr.txt", "tex/sword.itp", "zz.dat"}},
      {"size past the data file", [&](auto& i, auto&) { PutLe32(i, hero + 8, 0xFFFFFFF0); }, true,
       {"map/m01/field.bin", "map/m01.bin", "map/m02/field.bin", "system/eightchr.txt", "tex/sword.itp", "zz.dat"}},
      {"data file cut short", [](auto&, auto& d) { d.resize(2048 * 2 + 5); }, true, {"map/m01/field.bin", "map/m01.bin"}},
      // Extension codes: 1 "bin", 2 "txt", 3 "itp", 4 "dat".
      {"a zero word ends the extension table", [](auto& i, auto&) { PutLe32(i, 8, 0); }, true,
       {"map/m01/field.bin", "map/m01.bin", "map/m02/field.bin"}},
  };
  const char* const all[] = {"map/m01/field.bin", "map/m01.bin",  "map/m02/field.bin", "system/eightchr.txt",
                             "tex/hero.itp",      "tex/sword.itp", "zz.dat"};
  dir_.Write("d/tex/hero.itp", std::string("loose"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> index = good_index;
    std::vector<uint8_t> data = good_data;
    c.damage(index, data);
    dir_.Write("d/data.lst", index);
    dir_.Write("d/data.psa", data);
    ASSERT_EQ(Mount(), c.mounts ? 1 : 0);
    if (!c.mounts) {
      EXPECT_EQ(OpenAndRead(dir_ / "d/tex/hero.itp"), "loose");  // the disk serves
      continue;
    }
    for (const char* path : all) {
      const bool expected = std::find_if(c.readable.begin(), c.readable.end(), [&](const char* r) {
                              return std::string(r) == path;
                            }) != c.readable.end();
      const std::string got = OpenAndRead(dir_ / ("d/" + std::string(path)));
      EXPECT_EQ(got != "<missing>", expected) << path;
      EXPECT_EQ(Find(path), expected ? 1 : 0) << path;
    }
    EXPECT_EQ(Find("none.dat"), 0);
    EXPECT_EQ(Find("tex/none.itp"), 0);
    EXPECT_EQ(Find("map/m09/none.bin"), 0);
    CloseArchive();
  }
}

// An open on another thread while the archive is mounted and unmounted walks
// a live index or none: it finds the file whole, finds nothing, or (when the
// unmount comes between its open and its read) reads short, never other bytes.
TEST_F(ArchiveTest, OpensOnAnotherThreadSurviveMountAndUnmount) {
  SampleArchive().Write(dir_, "d");
  const std::string hero = "hero texture";
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::thread reader([&] {
    while (!stop.load()) {
      const std::string got = OpenAndRead(dir_ / "d/tex/hero.itp");
      if (got != "<missing>" && hero.compare(0, got.size(), got) != 0) ++bad;
    }
  });
  for (int i = 0; i < 50; ++i) {
    Mount();
    CloseArchive();
  }
  stop.store(true);
  reader.join();
  EXPECT_EQ(bad.load(), 0);
}
