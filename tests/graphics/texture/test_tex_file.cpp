// Texture files found by name: the search order, ".iti" images, PNG pictures
// and the sharing of loaded files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/graphics/texture/itp_expect.h"
#include "tests/graphics/texture/texture_fixture.h"

namespace hl = platform::gpu::headless;

namespace {

// Each test writes its input into the fixture's temporary folder dir, loads it through
// tex->LoadFile and checks the slot that comes back, mostly by reading pixels with Rgba8 and
// comparing them with values built from the same source bytes. SmallItp and SmallItpRgba work as a
// pair: one seed gives both the file and its expected pixels, so a seed tells which file was
// loaded. Tests that depend on the texture folder set it through host.paths before loading.
class TexFileTest : public TextureTest {
protected:
  // The noise is 32 * 32 * 4 = 4096 bytes, four for each pixel, and must match the size and pixel
  // kind given to PixelSpec.
  std::vector<uint8_t> SmallItp(uint32_t seed) {
    ItpSpec spec = PixelSpec(ItpWord(kItpKind32, true, 0), 32, 32, Noise(32 * 32 * 4, seed));
    return WriteItp(spec);
  }
  // Holds only for SmallItp with the same seed, as both draw the same 4096 bytes of noise.
  std::vector<uint8_t> SmallItpRgba(uint32_t seed) { return ExpectDirect(Noise(32 * 32 * 4, seed), kItpKind32); }
};

TEST_F(TexFileTest, AFileLoadedTwiceIsOneSlotFreedByTheSecondRelease) {
  dir.Write("tex/a.itp", SmallItp(1));
  const std::string path = dir / "tex/a.itp";
  const TexSlot slot = tex->LoadFile(path.c_str(), 0, 0);
  ASSERT_GE(slot, 0);
  // With 0 as the last argument a name already present gives back its slot and adds a reference,
  // so the count goes from 1 to 2 and two releases are needed.
  EXPECT_EQ(tex->LoadFile(path.c_str(), 0, 0), slot);
  EXPECT_EQ(tex->refs_[slot], 2);
  EXPECT_EQ(tex->Release(slot, 0), 1);
  EXPECT_EQ(tex->FindByName("a"), slot);
  EXPECT_EQ(tex->Release(slot, 0), 0);
  EXPECT_EQ(tex->FindByName("a"), -1);
  EXPECT_EQ(tex->LoadFile("", 0, 0), -1);
  EXPECT_EQ(tex->LoadFile(nullptr, 0, 0), -1);
}

TEST_F(TexFileTest, TheSearchGoesThroughTheTextureFolderThenData) {
  // The path, then "<name>.itp" and "<name>.iti" in the texture folder, then "./data/<path>.itp".
  host.paths.SetTexDir((dir / "tex").c_str());
  dir.Write("tex/byname.itp", SmallItp(2));
  // Folder and extension are dropped before the texture folder is searched, and the file is found
  // although it is written in lower case on disk.
  const TexSlot a = tex->LoadFile("nowhere/ByName.xyz", 0, 0);
  ASSERT_GE(a, 0);
  EXPECT_EQ(Rgba8(a), SmallItpRgba(2));

  // A path that exists wins over the texture folder.
  dir.Write("elsewhere/byname.itp", SmallItp(3));
  const TexSlot b = tex->LoadFile((dir / "elsewhere/byname.itp").c_str(), 0, 1);
  // The last argument 1 has the file read again although "byname" is present: the slot stays the
  // same, but its pixels change from seed 2 to seed 3.
  EXPECT_EQ(b, a);
  EXPECT_EQ(Rgba8(b), SmallItpRgba(3));

  // ".iti" when there is no ".itp".
  const std::vector<uint8_t> colour = Noise(2 * 2 * 3, 4);
  // The two bytes {9, 9} form a block the loader must step over; read as colour, they would shift
  // each pixel after them. Colour is stored blue, green, red, hence the order 2, 1, 0 below.
  dir.Write("tex/older.iti", WriteIti(888, 2, 2, colour, {}, {9, 9}));
  const TexSlot c = tex->LoadFile("older", 0, 0);
  ASSERT_GE(c, 0);
  EXPECT_EQ(Rgba8(c),
            (std::vector<uint8_t>{colour[2], colour[1], colour[0], 255, colour[5], colour[4], colour[3], 255, colour[8],
                                  colour[7], colour[6], 255, colour[11], colour[10], colour[9], 255}));

  // "./data/<path>.itp" is looked for below the current folder's "data" only.
  const std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(dir.Path());
  dir.Write("data/sub/late.itp", SmallItp(5));
  dir.Write("outside.itp", SmallItp(6));
  const TexSlot d = tex->LoadFile("sub/late", 0, 0);
  // Joined to "./data/", this path would lead to outside.itp, which does exist, so -1 shows that a
  // path climbing out of "data" is refused and not merely missing.
  const TexSlot e = tex->LoadFile("../outside", 0, 0);
  // The current folder belongs to the whole process, so it is put back before the first ASSERT,
  // which could leave the test early.
  std::filesystem::current_path(cwd);
  ASSERT_GE(d, 0);
  EXPECT_EQ(Rgba8(d), SmallItpRgba(5));
  EXPECT_EQ(e, -1);
  EXPECT_EQ(tex->FindByName("outside"), -1);
  EXPECT_EQ(tex->LoadFile("missing", 0, 0), -1);
  EXPECT_EQ(tex->FindByName("missing"), -1);
}

TEST_F(TexFileTest, ItiImagesByCode) {
  const std::vector<uint8_t> colour = Noise(2 * 2 * 3, 7);
  const std::vector<uint8_t> alpha = {10, 0, 0, 20, 0, 0, 30, 0, 0, 40, 0, 0};
  // Builds the expected pixels: colour turned from blue, green, red to RGBA, and alpha from the
  // first byte of each triple, so pixel 3 has alpha 40. Without an alpha plane it is 255.
  auto rgba = [&](bool with_alpha) {
    std::vector<uint8_t> out;
    for (int i = 0; i < 4; ++i)
      out.insert(out.end(),
                 {colour[i * 3 + 2], colour[i * 3 + 1], colour[i * 3], uint8_t(with_alpha ? alpha[i * 3] : 255)});
    return out;
  };
  struct Case {
    uint32_t code;
    bool alpha;
    std::vector<uint8_t> skip1, skip2;
  } cases[] = {
      {889, true, {1, 2, 3}, {4}}, {667, true, {}, {}}, {888, false, {5, 5}, {}},
      {666, false, {}, {}},        {0, false, {}, {}},  {5, true, {}, {}},
  };
  for (const Case& c : cases) {
    // Each code needs a name of its own, since loading with 0 as the last argument would give back
    // the slot of an earlier case.
    const std::string name = "iti" + std::to_string(c.code);
    std::vector<uint8_t> bytes = WriteIti(c.code, 2, 2, colour, alpha, c.skip1, c.skip2);
    dir.Write(name + ".iti", bytes);
    const TexSlot slot = tex->LoadFile(name.c_str(), 0, 0);
    ASSERT_GE(slot, 0) << c.code;
    EXPECT_EQ(Rgba8(slot), rgba(c.alpha)) << c.code;
    EXPECT_EQ(Record(slot).source_bpp, 32);
    EXPECT_EQ(Record(slot).desc.kind, kSrc32);
    EXPECT_EQ(Record(slot).desc.layout, 0);
    EXPECT_EQ(Record(slot).desc.translucency, c.alpha ? 1 : 0) << c.code;
  }

  // Sizes the device cannot take, planes past the file's end, cut skipped blocks.
  struct Bad {
    const char* what;
    std::vector<uint8_t> bytes;
  } bad[] = {
      {"width 0", WriteIti(0, 0, 2, {}, {})},
      {"width 16385", WriteIti(0, 16385, 1, std::vector<uint8_t>(16385 * 3), {})},
      {"planes that overflow 32 bits", WriteIti(1, 0x10000, 0x10000, {}, {})},
      {"a colour plane cut short", WriteIti(888, 4, 4, std::vector<uint8_t>(47), {})},
      {"an alpha plane cut short", WriteIti(889, 2, 2, colour, std::vector<uint8_t>(11))},
      {"a skipped block past the end", std::vector<uint8_t>{0x78, 3, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0, 0, 0}},
      {"only a code", std::vector<uint8_t>{0x78, 3, 0, 0}},
  };
  // Each cut plane is one byte short: 4 * 4 * 3 = 48 against 47, and 2 * 2 * 3 = 12 against 11.
  // For 0x10000 x 0x10000 the plane size is a multiple of 2^32, so a 32-bit product would be 0 and
  // seem to fit. The skipped block claims 255 bytes where the file ends.
  for (const Bad& b : bad) {
    dir.Write("broken.iti", b.bytes);
    EXPECT_EQ(tex->LoadFile("broken", 0, 1), -1) << b.what;
  }
  EXPECT_EQ(tex->FindByName("broken"), -1);
}

TEST_F(TexFileTest, LargerItiPlanesTakeTheirOwnBlocks) {
  // 300 x 300 is past what the pack buffer holds.
  const std::vector<uint8_t> colour = Noise(300 * 300 * 3, 8);
  const std::vector<uint8_t> alpha = Noise(300 * 300 * 3, 9);
  dir.Write("big.iti", WriteIti(2, 300, 300, colour, alpha));
  const TexSlot slot = tex->LoadFile("big.iti", 0, 0);
  ASSERT_GE(slot, 0);
  const std::vector<uint8_t> rgba = Rgba8(slot);
  // The last pixel, index 89999, is right only if both planes of 270000 bytes were read to their
  // end.
  const size_t last = 300 * 300 - 1;
  EXPECT_EQ(rgba[last * 4], colour[last * 3 + 2]);
  EXPECT_EQ(rgba[last * 4 + 3], alpha[last * 3]);
}

TEST_F(TexFileTest, PngPicturesComeFromTheTextureFolderBySlotName) {
  const std::vector<Rgba> picture = MakePicture(100, 40, 3, true);
  dir.Write("tex/Pic.png", WritePng(100, 40, picture, PngKind::Rgba));
  host.paths.SetTexDir((dir / "tex").c_str());
  // The folder written in the path is not where it is looked for.
  dir.Write("other/shown.png", WritePng(4, 4, MakePicture(4, 4, 1, false), PngKind::Rgb));
  // The file exists at this very path, yet only its name is used and the texture folder has no
  // "shown.png".
  EXPECT_EQ(tex->LoadFile((dir / "other/shown.png").c_str(), 0, 0), -1);

  const TexSlot slot = tex->LoadFile("somewhere/Pic.png", 0, 0);
  ASSERT_GE(slot, 0);
  // Sides are rounded up to powers of two, 100 to 128 and 40 to 64, with the picture in the top
  // left corner.
  EXPECT_EQ(Record(slot).width, 128);
  EXPECT_EQ(Record(slot).height, 64);
  const std::vector<uint8_t> rgba = Rgba8(slot);
  for (int y : {0, 17, 39, 40, 63}) {
    for (int x : {0, 55, 99, 100, 127}) {
      const uint8_t* p = &rgba[(size_t(y) * 128 + x) * 4];
      // The samples lie on both sides of the edge: 99 and 39 are the last picture column and row,
      // 100 and 40 the first padding, which is zero in all four channels.
      const Rgba expected = x < 100 && y < 40 ? picture[size_t(y) * 100 + x] : Rgba{0, 0, 0, 0};
      EXPECT_EQ((Rgba{p[0], p[1], p[2], p[3]}), expected) << x << "," << y;
    }
  }
  EXPECT_EQ(Record(slot).desc.translucency, 1);

  struct Case {
    int w, h;
    // Sides of the texture, or -1 where the picture must be refused: 1 grows to the least side of
    // 32, 33 to 64, 512 stays, and 513 or 600 is too large.
    int32_t side_w, side_h;
  } sizes[] = {{1, 1, 32, 32}, {33, 512, 64, 512}, {600, 10, -1, -1}, {10, 513, -1, -1}};
  for (const Case& c : sizes) {
    const std::string name = "s" + std::to_string(c.w) + "x" + std::to_string(c.h);
    dir.Write("tex/" + name + ".png", WritePng(c.w, c.h, MakePicture(c.w, c.h, 2, false), PngKind::Rgb));
    const TexSlot s = tex->LoadFile((name + ".png").c_str(), 0, 0);
    EXPECT_EQ(s >= 0, c.side_w > 0) << name;
    if (s < 0) continue;
    EXPECT_EQ(Record(s).width, c.side_w) << name;
    EXPECT_EQ(Record(s).height, c.side_h) << name;
    EXPECT_EQ(Record(s).desc.translucency, 1) << name;  // the padding is transparent
  }
  // The extension is compared as written, in lower case.
  dir.Write("tex/upper.PNG", WritePng(4, 4, MakePicture(4, 4, 1, false), PngKind::Rgb));
  EXPECT_EQ(tex->LoadFile("upper.PNG", 0, 0), -1);
  // Only the eight-byte PNG signature and two more bytes, so the file looks like a PNG but holds
  // no complete chunk.
  dir.Write("tex/damaged.png", std::vector<uint8_t>{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0});
  EXPECT_EQ(tex->LoadFile("damaged.png", 0, 0), -1);
}

TEST_F(TexFileTest, OpaquePicturesAreDescribedOpaque) {
  std::vector<Rgba> picture(32 * 32, Rgba{1, 2, 3, 255});
  for (size_t i = 0; i < picture.size(); i += 3) picture[i] = Rgba{9, 8, 7, 255};
  // At 32 x 32 the picture already has a texture size, so no transparent padding is added and the
  // alpha of 255 in each pixel decides the result.
  dir.Write("full.png", WritePng(32, 32, picture, PngKind::Palette));
  const TexSlot slot = tex->LoadFile("full.png", 0, 0);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(Record(slot).desc.translucency, 0);
  EXPECT_EQ(tex->HasAlpha(slot), 0);
}

}  // namespace
