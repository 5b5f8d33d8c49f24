// The game's texture manager: file loads from the texture's own folder with
// the file name lower-cased, and level release of emptied slots.
#include <gtest/gtest.h>

#include <string>

#include "core/file/file_system.h"
#include "render/tex_mgr_y.h"
#include "tests/graphics/texture/itp_expect.h"
#include "tests/support/graphics_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/texture_writer.h"

namespace {

class TexMgrYTest : public GraphicsTest {
protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    tex.reset(new CTexMgr_Y());
    FileSystemInit();
    host.paths.Init();
    host.paths.SetTexDir((dir / "tex").c_str());
    ASSERT_EQ(Start(), 1);
  }
  void TearDown() override {
    if (started) Stop();
    FileSystemExit();
    GraphicsTest::TearDown();
  }
  std::vector<uint8_t> SmallItp(uint32_t seed, int side = 32) {
    return WriteItp(PixelSpec(ItpWord(kItpKind32, true, 0), side, side, Noise(side * side * 4, seed)));
  }
  std::string TexDir() const { return host.paths.tex_dir; }

  TempDir dir;
};

TEST_F(TexMgrYTest, LoadsFromTheFilesOwnFolderWithTheNameLowerCased) {
  // Found only through the texture folder: the path names no file itself.
  dir.Write("Chara/Hero/skin.itp", SmallItp(1));
  // A folder of the same name in lower case: only the file name is lowered.
  dir.Write("chara/hero/skin.itp", SmallItp(3, 16));
  dir.Write("tex/plain.itp", SmallItp(2));
  const std::string before = TexDir();
  for (const char* separator : {"/", "\\"}) {
    SCOPED_TRACE(separator);
    const std::string path = dir.Path() + "/Chara" + separator + "Hero" + separator + "SKIN";
    const TexSlot slot = tex->LoadFile(path.c_str(), 0, 0);
    ASSERT_GE(slot, 0);
    EXPECT_STREQ(tex->names_[slot], "skin");
    EXPECT_EQ(tex->GetWidth(slot), 32) << "from the folder as named";
    EXPECT_EQ(TexDir(), before) << "the folder setting is put back";
    tex->Release(slot, 1);
  }
  // A bare name leaves the texture folder as it is, and a file that is
  // nowhere puts it back as well.
  const TexSlot plain = tex->LoadFile("PLAIN", 0, 0);
  ASSERT_GE(plain, 0);
  EXPECT_STREQ(tex->names_[plain], "plain");
  EXPECT_EQ(tex->LoadFile((dir.Path() + "/Chara/missing").c_str(), 0, 0), -1);
  EXPECT_EQ(TexDir(), before);
  tex->Release(plain, 1);
  EXPECT_EQ(tex->LoadFile(std::string(400, 'a').c_str(), 0, 0), -1) << "a path longer than a path buffer";
}

TEST_F(TexMgrYTest, AnEmptiedSlotLosesItsLevelMark) {
  const TexSlot kept = tex->Create("kept", 32, 32, nullptr, nullptr, 0, 0);
  ASSERT_GE(kept, 0);
  tex->MarkLevel(kept, 0);
  const TexSlot emptied = kept + 1;
  tex->marks_[emptied] = 3;  // released earlier, its mark left behind
  ASSERT_EQ(tex->names_[emptied][0], '\0');
  tex->ReleaseLevel(1);
  EXPECT_EQ(tex->marks_[emptied], 0);
  EXPECT_EQ(tex->marks_[kept], 1) << "a slot in use keeps its mark";
  EXPECT_EQ(tex->FindByName("kept"), kept);
  tex->Release(kept, 1);
}

}  // namespace
