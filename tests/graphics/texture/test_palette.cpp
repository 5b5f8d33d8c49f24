// The palette table and ".iro" files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "tests/graphics/texture/texture_fixture.h"

namespace {

// Tests how palette files are named, loaded, shared and dropped by the table that the texture
// system holds. The table tests write files into the fixture's directory, load them by path, and
// check the returned slot index, its use count or its entries. A slot is found by the reduced file
// name that PaletteName makes, so palettes that need separate slots must have different names.
class PaletteTest : public TextureTest {
protected:
  PaletteTable& table() { return tex->palettes_; }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    dir.Write(name, bytes);
    return dir / name;
  }
};

// Both kinds of slash end the directory part, and nine characters of the name remain: ABCDEFGHIJKL
// gives abcdefghi, while sky.night fits exactly.
TEST(PaletteName, TheFileNameUpToItsLastDotCutAndLowered) {
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {
      {"dir/Sky.Night.iro", "sky.night"},
      {"DIR\\ABCDEFGHIJKL.iro", "abcdefghi"},
      {"plain", "plain"},
      {"a\\b/C.iro", "c"},
      {"", ""},
      {"dir/.iro", ""},
  };
  for (const Case& c : cases) {
    char name[kPaletteNameBytes];
    PaletteName(name, c.path);
    EXPECT_STREQ(name, c.name) << c.path;
  }
  // Starts with a character in place, so the check passes only if a null path still writes the
  // terminator.
  char name[kPaletteNameBytes] = {'x'};
  PaletteName(name, nullptr);
  EXPECT_STREQ(name, "");
}

TEST_F(PaletteTest, LoadedTwiceSharedReleasedAndForced) {
  const std::vector<Rgba> entries = {{10, 20, 30, 40}, {50, 60, 70, 80}, {1, 2, 3, 0}};
  const std::string path = Write("Sky.iro", WriteIro(entries));
  const int32_t index = table().Load(path.c_str());
  ASSERT_GE(index, 0);
  EXPECT_EQ(table().Load((dir / "SKY.iro").c_str()), index);  // by name, whatever the case
  EXPECT_EQ(table().slots[index].uses, 2);
  EXPECT_STREQ(table().slots[index].name, "sky");
  EXPECT_EQ(table().Find("other/sky.iro"), index);
  EXPECT_EQ(table().GetCount(index), 3);
  // Stored blue, green, red, alpha; kept red first.
  uint8_t copy[3 * 4];
  EXPECT_EQ(table().CopyEntries(copy, index), 3);
  EXPECT_EQ(std::vector<uint8_t>(copy, copy + 12), ToBytes(entries));

  // Two loads made the count 2, so the first release leaves 1 and keeps the entries; the second
  // reaches 0 and frees the slot.
  table().Release(index, 0);
  EXPECT_EQ(table().GetCount(index), 3);
  table().Release(index, 0);
  EXPECT_EQ(table().GetCount(index), 0);
  EXPECT_EQ(table().Find(path.c_str()), -1);

  const int32_t again = table().Load(path.c_str());
  table().Load(path.c_str());
  // Two loads are outstanding, yet one forced release drops the palette.
  table().Release(again, 1);
  EXPECT_EQ(table().Find(path.c_str()), -1);

  // A pinned count is never lowered, and the slot never freed by a release.
  const int32_t pinned = table().Load(path.c_str());
  table().slots[pinned].uses = kPaletteUsesPinned;
  table().Load(path.c_str());
  table().Release(pinned, 1);
  EXPECT_EQ(table().slots[pinned].uses, kPaletteUsesPinned);
  EXPECT_EQ(table().GetCount(pinned), 3);

  for (int32_t bad : {-1, kPaletteSlots, 77}) {
    EXPECT_EQ(table().GetCount(bad), 0);
    EXPECT_EQ(table().CopyEntries(copy, bad), 0);
    table().Release(bad, 1);
  }
}

TEST_F(PaletteTest, DamagedFilesAreRefused) {
  // The count takes 4 bytes and the two entries 8, so 12 bytes are enough to load and 11 are not.
  const std::vector<uint8_t> good = WriteIro({{1, 1, 1, 1}, {2, 2, 2, 2}});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool loads;
  } cases[] = {
      {"count 256", WriteIro(std::vector<Rgba>(256, Rgba{9, 9, 9, 9})), true},
      {"count 257", WriteIro({}, 257), false},
      {"count 257 with all its bytes", [] {
         // The file is as long as its count of 257 asks, so it is the limit of 256 entries that
         // refuses it.
         std::vector<uint8_t> bytes = WriteIro(std::vector<Rgba>(256, Rgba{1, 1, 1, 1}), 257);
         bytes.insert(bytes.end(), {1, 1, 1, 1});
         return bytes;
       }(),
       false},
      {"count 0xFFFFFFFF", WriteIro({}, 0xFFFFFFFF), false},
      {"count 0", WriteIro({}), true},
      {"cut inside its entries", std::vector<uint8_t>(good.begin(), good.begin() + 11), false},
      {"only its entries", std::vector<uint8_t>(good.begin(), good.begin() + 12), true},
      {"three bytes", {2, 0, 0}, false},
      {"empty", {}, false},
  };
  for (const Case& c : cases) {
    const std::string path = Write(std::string("p") + std::to_string(&c - cases) + ".iro", c.bytes);
    const int32_t index = table().Load(path.c_str());
    EXPECT_EQ(index >= 0, c.loads) << c.what;
    // The forced release empties the slot for the next case; a refused file passes -1 here, which
    // Release accepts.
    table().Release(index, 1);
  }
  EXPECT_EQ(table().Load((dir / "missing.iro").c_str()), -1);
  EXPECT_EQ(table().Load(""), -1);
  EXPECT_EQ(table().Load(nullptr), -1);
}

TEST_F(PaletteTest, AFullTableRefuses) {
  const std::vector<uint8_t> bytes = WriteIro({{1, 2, 3, 4}});
  // The files have equal bytes but different names, so each takes a slot of its own, handed out in
  // rising order from 0.
  for (int i = 0; i < kPaletteSlots; ++i)
    ASSERT_EQ(table().Load(Write("p" + std::to_string(i) + ".iro", bytes).c_str()), i);
  EXPECT_EQ(table().Load(Write("late.iro", bytes).c_str()), -1);
  EXPECT_EQ(table().Load((dir / "p5.iro").c_str()), 5);  // present names still share
  table().FreeAll();
  EXPECT_EQ(table().Find((dir / "p5.iro").c_str()), -1);
  EXPECT_EQ(table().Load(Write("late.iro", bytes).c_str()), 0);
}

}  // namespace
