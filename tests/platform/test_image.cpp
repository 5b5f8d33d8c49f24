// PNG decoding: every colour type and depth comes out as 0xAARRGGBB words,
// the size is known before decoding, and damaged data fails cleanly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/image/image.h"
#include "tests/support/texture_writer.h"

namespace img = platform::image;

namespace {

// Each channel is widened to 32 bits before it is shifted: shifted as an int, an alpha of 0x80 or
// more would run into the sign bit. Alpha 0xFF over red 0x12, green 0x34 and blue 0x56 gives
// 0xFF123456.
uint32_t Argb(const Rgba& c) { return uint32_t{c.a} << 24 | uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b; }

TEST(PngImage, EveryKindDecodesToArgbWords) {
  const int w = 5, h = 3;
  std::vector<Rgba> picture = MakePicture(w, h, 11, true);
  struct Case {
    PngKind kind;
    bool interlaced;
    const char* what;
  } cases[] = {
      {PngKind::Rgba, false, "rgba"},
      {PngKind::Rgb, false, "rgb"},
      {PngKind::Rgba16, false, "16-bit"},
      {PngKind::Gray, false, "grey"},
      {PngKind::Palette, false, "palette with transparency"},
      {PngKind::Rgba, true, "interlaced"},
  };
  for (const Case& c : cases) {
    std::vector<Rgba> expected = picture;
    // Kinds that cannot hold the whole picture come back changed: without an alpha channel every
    // pixel reads opaque, and grey carries the red value in all three colours.
    for (Rgba& p : expected) {
      if (c.kind == PngKind::Rgb) p.a = 0xFF;
      if (c.kind == PngKind::Gray) p = Rgba{p.r, p.r, p.r, 0xFF};
    }
    const std::vector<uint8_t> file = WritePng(w, h, picture, c.kind, c.interlaced);
    img::PngImage png;
    ASSERT_TRUE(png.OpenMemory(file.data(), file.size())) << c.what;
    EXPECT_EQ(png.Width(), uint32_t(w));
    EXPECT_EQ(png.Height(), uint32_t(h));
    // Rows of a wider pitch keep the words beyond the width.
    std::vector<uint32_t> out(size_t(w + 2) * h, 0xDEADBEEF);
    ASSERT_TRUE(png.DecodeArgb(out.data(), w + 2)) << c.what;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) EXPECT_EQ(out[size_t(y) * (w + 2) + x], Argb(expected[size_t(y) * w + x])) << c.what;
      // The pitch counts words, not bytes. Row 1 starts at word 7, its five pixels end at 11, and
      // word 12 must still hold the fill.
      EXPECT_EQ(out[size_t(y) * (w + 2) + w], 0xDEADBEEFu);
    }
  }
}

TEST(PngImage, FilesAreFoundAsPlatformFilesAre) {
  const std::vector<uint8_t> file = WritePng(2, 2, MakePicture(2, 2, 1, false), PngKind::Rgb);
  platform::MountMemoryFile("/kestrova-test/Tex/A.png", file.data(), file.size());
  img::PngImage png;
  EXPECT_TRUE(png.Open("/kestrova-test/Tex/A.png"));
  EXPECT_EQ(png.Width(), 2u);
  png.Close();
  EXPECT_FALSE(png.Open("/kestrova-test/Tex/missing.png"));
  platform::UnmountMemoryFile("/kestrova-test/Tex/A.png");
}

TEST(PngImage, DamagedDataAndNarrowRowsFail) {
  const std::vector<uint8_t> good = WritePng(16, 16, MakePicture(16, 16, 3, true), PngKind::Rgba);
  // Half the file still has its whole header, so opening succeeds and the damage shows only when
  // the rows are decoded.
  std::vector<uint8_t> cut(good.begin(), good.begin() + good.size() / 2);
  std::vector<uint8_t> bad_crc = good;
  bad_crc[good.size() / 2] ^= 0xFF;  // inside the image data
  std::vector<uint8_t> not_png = good;
  // The second byte of the PNG signature is 'P', so this copy fails on opening.
  not_png[1] = 'Q';
  std::vector<uint32_t> out(16 * 16);
  for (const auto& bytes : {cut, bad_crc}) {
    img::PngImage png;
    ASSERT_TRUE(png.OpenMemory(bytes.data(), bytes.size()));
    EXPECT_FALSE(png.DecodeArgb(out.data(), 16));
    EXPECT_EQ(png.Width(), 0u);  // closed
  }
  img::PngImage png;
  // Rows narrower than the picture are refused before anything is written.
  ASSERT_TRUE(png.OpenMemory(good.data(), good.size()));
  // 241 words are just what sixteen rows of 16 would touch at a pitch of 15: the last starts at
  // word 225. A decoder that missed the check would spoil the fill without leaving the buffer.
  std::vector<uint32_t> narrow(16 * 15 + 1, 0xDEADBEEF);
  EXPECT_FALSE(png.DecodeArgb(narrow.data(), 15));
  EXPECT_EQ(narrow, std::vector<uint32_t>(16 * 15 + 1, 0xDEADBEEF));
  EXPECT_EQ(png.Width(), 0u);
  EXPECT_FALSE(png.OpenMemory(not_png.data(), not_png.size()));
  // Eight bytes of signature and eight of chunk length and type leave only four of the header's
  // thirteen data bytes.
  EXPECT_FALSE(png.OpenMemory(good.data(), 20));  // a header cut short
  EXPECT_FALSE(png.DecodeArgb(out.data(), 16));   // nothing open
}

}  // namespace
