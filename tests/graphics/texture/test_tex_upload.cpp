// The staging writers behind the texture manager's region writers: each
// source layout converted into the texture, pictures clipped to it, and
// what is left alone when the staging copy fails or the texture is of
// another layout.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/sys/byte_order.h"
#include "tests/graphics/texture/texture_fixture.h"

namespace {

namespace hl = platform::gpu::headless;

class TexUploadTest : public TextureTest {
protected:
  void SetUp() override {
    TextureTest::SetUp();
    slot = tex->Create("pic", 4, 2, nullptr, nullptr, 10, 0);
    ASSERT_GE(slot, 0);
  }
  TexSlot slot = -1;
};

std::vector<uint8_t> Le16(std::initializer_list<uint16_t> pixels) {
  std::vector<uint8_t> out;
  for (uint16_t p : pixels) out.insert(out.end(), {uint8_t(p), uint8_t(p >> 8)});
  return out;
}

// 5-6-5 channels scale by value / maximum x 255, truncated: 16 of 31 gives
// 131 and 1 of 63 gives 4. A 6 x 3 picture with two bytes of padding a row
// lands clipped in the 4 x 2 texture.
TEST_F(TexUploadTest, SixteenBitPicturesAreScaledAndClipped) {
  std::vector<uint8_t> picture;
  const uint16_t rows[3][6] = {{0xFFFF, 0xF800, 0x07E0, 0x001F, 0x1234, 0x1234},
                               {0x0010, 0x0020, 0x0000, 0x8410, 0x1234, 0x1234},
                               {0x1234, 0x1234, 0x1234, 0x1234, 0x1234, 0x1234}};
  for (const auto& row : rows) {
    const std::vector<uint8_t> bytes = Le16({row[0], row[1], row[2], row[3], row[4], row[5]});
    picture.insert(picture.end(), bytes.begin(), bytes.end());
    picture.insert(picture.end(), {0xEE, 0xEE});
  }
  ASSERT_EQ(tex->WriteRegion16(slot, 0, 0, 0, 0, 6, 3, 14, picture.data()), 1);
  EXPECT_EQ(Rgba8(slot), (std::vector<uint8_t>{255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                                               0, 0, 131, 255, 0, 4, 0, 255, 0, 0, 0, 255, 131, 129, 131, 255}));
}

TEST_F(TexUploadTest, ThirtyTwoBitAndPalettePictures) {
  struct Case {
    const char* what;
    int kind;  // 32, 816 (8-bit, 5-6-5 palette), 832 (8-bit, word palette)
    std::vector<uint8_t> picture;
    int32_t pitch;
    std::vector<uint8_t> texels;  // the texture's first row
  };
  std::vector<uint16_t> palette16(256, 0);
  palette16[3] = 0xF800;
  palette16[255] = 0x001F;
  std::vector<uint32_t> palette32(256, 0);
  palette32[2] = 0x80112233u;  // red 0x33 in the lowest byte, alpha 0x80 kept
  palette32[7] = 0x00FFFFFFu;
  const Case cases[] = {
      {"blue, green, red and an ignored byte", 32, {1, 2, 3, 99, 4, 5, 6, 0, 7, 8, 9, 1, 10, 11, 12, 2}, 16,
       {3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255, 12, 11, 10, 255}},
      {"indices into 5-6-5 colours", 816, {3, 255, 0, 3}, 4,
       {255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 0, 255, 255, 0, 0, 255}},
      {"indices into words copied whole", 832, {2, 7, 0, 2}, 4,
       {0x33, 0x22, 0x11, 0x80, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0x33, 0x22, 0x11, 0x80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t result = 0;
    if (c.kind == 32) result = tex->WriteRegion32(slot, 0, 0, 0, 0, 4, 1, c.pitch, c.picture.data());
    if (c.kind == 816)
      result = tex->WriteRegion8Pal16(slot, 0, 0, 0, 0, 4, 1, c.pitch, c.picture.data(), palette16.data());
    if (c.kind == 832) result = tex->WriteRegion8(slot, 0, 0, 0, 0, 4, 1, c.pitch, c.picture.data(), palette32.data());
    ASSERT_EQ(result, 1);
    const std::vector<uint8_t> texels = Rgba8(slot);
    EXPECT_EQ(std::vector<uint8_t>(texels.begin(), texels.begin() + 16), c.texels);
  }
}

TEST_F(TexUploadTest, FailuresLeaveTheTextureAsItWas) {
  const std::vector<uint8_t> white = Le16({0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF});
  ASSERT_EQ(tex->WriteRegion16(slot, 0, 0, 0, 0, 4, 2, 8, white.data()), 1);
  const std::vector<uint8_t> before = Rgba8(slot);
  const std::vector<uint8_t> black(16, 0);
  const uint32_t palette[256] = {};

  EXPECT_EQ(tex->WriteRegion16(-1, 0, 0, 0, 0, 4, 2, 8, black.data()), -1);
  EXPECT_EQ(tex->WriteRegion8(-1, 0, 0, 0, 0, 4, 2, 4, black.data(), palette), -1);
  EXPECT_EQ(tex->WriteRegion16(kTexSlots - 1, 0, 0, 0, 0, 4, 2, 8, black.data()), 0) << "a free slot";
  EXPECT_EQ(tex->WriteRegion16(slot, 0, 0, 0, 0, 4, 2, 8, nullptr), 0);
  EXPECT_EQ(tex->WriteRegion8(slot, 0, 0, 0, 0, 4, 2, 4, black.data(), nullptr), 0);
  hl::FailCall("CreateTexture2D");
  EXPECT_EQ(tex->WriteRegion16(slot, 0, 0, 0, 0, 4, 2, 8, black.data()), 0);
  hl::FailCall("Map");
  EXPECT_EQ(tex->WriteRegion32(slot, 0, 0, 0, 0, 4, 2, 16, black.data()), 0);
  EXPECT_EQ(Rgba8(slot), before);

  // A depth texture is not written into: its contents stay, and the writer
  // still answers 1.
  const TexSlot depth = tex->Create("depth", 4, 2, nullptr, nullptr, 9, 0);
  hl::ClearTrace();
  EXPECT_EQ(tex->WriteRegion16(depth, 0, 0, 0, 0, 4, 2, 8, black.data()), 1);
  for (const std::string& call : hl::TraceCalls()) EXPECT_NE(call, "CopyResource");
}

}  // namespace
