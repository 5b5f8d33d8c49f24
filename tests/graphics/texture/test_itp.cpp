// ITP images: the header word, every kind in every layout plain and packed,
// external palettes, the extra block, scaling, sharing, and damaged files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sys/byte_order.h"
#include "graphics/texture/tex_format.h"
#include "tests/graphics/texture/itp_expect.h"
#include "tests/graphics/texture/texture_fixture.h"
#include "tests/support/arena_check.h"
#include "tests/support/lz_writer.h"

namespace hl = platform::gpu::headless;

namespace {

// Writes small ITP images to bytes, loads them and compares the texels and the slot's record with
// values worked out by separate helpers. Most tests fill an ItpSpec, turn it into a file with
// WriteItp and pass it to LoadItpBytes or Load, then read the result through Rgba8 and Record. The
// header, layout and downscale tests call their functions directly, without a loader. Loaded
// textures are shared by name and counted, so the tests give each image a name of its own unless
// sharing or reloading is the point, and release slots where use counts matter.
class ItpTest : public TextureTest {};

TEST(ItpHeader, WordsDecodeIntoDescriptions) {
  // A row for a refused word gives only the word and false. The remaining fields then keep their
  // defaults, which are not expectations because the loop leaves such a row before comparing them.
  struct Case {
    uint32_t word;
    bool ok;
    int kind = 0, compression = 0, layout = 0, subformat = 0, extra = 0, translucency = 0, min_side = 0, max_side = 0;
    bool counted = false;
  } cases[] = {
      {999, true, 4, 0, 0, 2, 0, -1, 16, 512, true},
      {1000, true, 0, 0, 0, 0, 0, -1, 16, 512, false},
      {1001, true, 4, 1, 0, 2, 0, -1, 16, 512, true},
      {1002, true, 0, 1, 0, 0, 0, -1, 16, 512, false},
      {1003, true, 4, 1, 1, 2, 0, -1, 16, 512, true},
      {1004, true, 0, 1, 1, 0, 0, -1, 16, 512, true},
      {1005, true, 1, 1, 1, 0, 0, -1, 16, 512, true},
      {1006, true, 2, -1, 1, 0, 0, -1, 16, 512, true},
      {0x40000000 | 0x8 | 0x30000 | 0x1000, true, 4, 2, 2, 1, 0, -1, 32, 2048, true},
      {0x40000000 | 0x2 | 0x4 | 0x2000 | 0x18000000, true, 4, -1, 3, 2, 1, 1, 32, 2048, true},
      {0x40000000 | 0x4 | 0x4000 | 0x20000000, true, 4, -1, 4, 3, 0, 0, 32, 2048, true},
      {0x40000000 | 0x10 | 0x10000, true, 5, 1, -1, 5, 0, -1, 32, 2048, true},
      {0x40000000 | (1u << 24) | 0x2000, true, 6, -1, 0, -1, 0, -1, 32, 2048, true},
      {0x40000000 | (1u << 26) | 0x400, true, 8, -1, 1, -1, 0, -1, 32, 2048, true},
      {0xC0000000 | (1u << 25), true, 7, -1, -1, -1, 0, -1, 32, 2048, true},
      {0x40000000 | 0x1 | (1u << 21) | (1u << 20), true, 0, -1, -1, 0, 0, -1, 32, 2048, true},
      {0x40000000 | 0x1, false},
      {0x40000000, false},
      {0xFF505449, false},
      {998, false},
      {1007, false},
      {0x108801, false},  // a legacy code's word without bit 30
  };
  for (const Case& c : cases) {
    ItpHeader h;
    ASSERT_EQ(DecodeItpHeader(c.word, &h), c.ok) << std::hex << c.word;
    // After a refusal nothing in h is compared, so DecodeItpHeader is not held to any particular
    // contents there.
    if (!c.ok) continue;
    EXPECT_EQ(h.desc.kind, c.kind) << std::hex << c.word;
    EXPECT_EQ(h.desc.compression, c.compression) << std::hex << c.word;
    EXPECT_EQ(h.desc.layout, c.layout) << std::hex << c.word;
    EXPECT_EQ(h.desc.subformat, c.subformat) << std::hex << c.word;
    EXPECT_EQ(h.desc.extra, c.extra) << std::hex << c.word;
    EXPECT_EQ(h.desc.translucency, c.translucency) << std::hex << c.word;
    EXPECT_EQ(h.desc.reserved, -1);
    EXPECT_EQ(h.min_side, c.min_side);
    EXPECT_EQ(h.max_side, c.max_side);
    EXPECT_EQ(h.palette_counted, c.counted);
  }
  // One header of each family: code 1000 allows sides from 16 to 512, a word with bit 30 set
  // allows 32 to 2048.
  ItpHeader legacy, modern;
  DecodeItpHeader(1000, &legacy);
  DecodeItpHeader(ItpWord(kItpKind32, false, 0), &modern);
  // The sides probe both limits and the power-of-two rule. 24 lies between 16 and 512 yet fails
  // for the legacy header, 16 passes only there, 1024 and 2048 pass only for the modern one, and 0
  // and 4096 fail for both.
  struct Side {
    int32_t side;
    bool legacy, modern;
  } sides[] = {{16, true, false},   {24, false, false},  {32, true, true},     {512, true, true},
               {1024, false, true}, {2048, false, true}, {4096, false, false}, {0, false, false}};
  for (const Side& s : sides) {
    EXPECT_EQ(ItpSideFits(legacy, s.side), s.legacy) << s.side;
    EXPECT_EQ(ItpSideFits(modern, s.side), s.modern) << s.side;
  }
}

TEST(ItpLayouts, SwizzledAndTiledBothWays) {
  // The last three rows are sizes too small for their layout. Layout 1 takes 16 x 16 and 32 x 8
  // but refuses 8 x 8 and 16 x 4; layout 2 takes 32 x 32 at 8 bits but refuses 16 x 16.
  struct Case {
    int layout, width, height, bits;
    bool ok;
  } cases[] = {
      {1, 16, 16, 8, true}, {1, 32, 8, 16, true},  {1, 64, 16, 32, true}, {2, 32, 32, 8, true}, {2, 64, 32, 32, true},
      {3, 4, 4, 16, true},  {2, 16, 16, 8, false}, {1, 8, 8, 8, false},   {1, 16, 4, 8, false},
  };
  for (const Case& c : cases) {
    // The buffer is exactly as large as the image, for example 64 * 16 * 32 / 8 = 4096 bytes, and
    // the seed varies with width and layout so that the rows do not share one pattern.
    const std::vector<uint8_t> linear = Noise(size_t(c.width) * c.height * c.bits / 8, uint32_t(c.width + c.layout));
    std::vector<uint8_t> stored(linear.size()), back(linear.size());
    ASSERT_EQ(ConvertLayout(c.layout, true, linear.data(), stored.data(), c.width, c.height, c.bits), c.ok)
        << c.layout << " " << c.width;
    if (!c.ok) continue;
    // The stored form is compared with LayOutPixels before converting back. A round trip alone
    // would also pass if both directions used the same wrong order.
    EXPECT_EQ(stored, LayOutPixels(linear, c.layout, c.width, c.height, c.bits)) << c.layout << " " << c.width;
    ASSERT_TRUE(ConvertLayout(c.layout, false, stored.data(), back.data(), c.width, c.height, c.bits));
    EXPECT_EQ(back, linear);
  }
}

// One image to write and load. block_mode is read only for block palettes, so the other kinds
// leave it at its default.
struct KindCase {
  const char* what;
  uint32_t kind_bits;
  int layout;
  bool packed;
  int block_mode = 1;
};

// Runs 55 images through the loader: five kinds in five layouts, plain and packed, make 50, then
// come three block-palette modes and two CCPI images. Expected texels come from the same indices
// or pixels the file was written from.
TEST_F(ItpTest, EveryKindLayoutAndPackingDecodes) {
  const int w = 64, h = 32;
  // 200 entries rather than 256, so that the palette count checked in the record must come from
  // the file and not from a full-size default.
  const std::vector<Rgba> palette = Palette(200, 3);
  const std::vector<uint8_t> indices = MakeIndexImage(w, h, 9, 200);
  // Blocks of 128 pixels hold at most 16 colours in a block-palette image.
  const std::vector<uint8_t> few = MakeIndexImage(w, h, 10, 16);
  std::vector<KindCase> cases;
  for (int layout : {0, 1, 2, 3, 4})
    for (bool packed : {false, true}) {
      cases.push_back({"palettized", kItpKindPalette, layout, packed});
      cases.push_back({"4-4-4-4", kItpKind4444, layout, packed});
      cases.push_back({"5-5-5-1", kItpKind5551, layout, packed});
      cases.push_back({"5-6-5", kItpKind565, layout, packed});
      cases.push_back({"32-bit", kItpKind32, layout, packed});
    }
  // The packed flag follows the mode: mode 1 is written packed, modes 0 and 2 plain.
  for (int mode : {0, 1, 2}) cases.push_back({"block palette", kItpKindBlockPalette, 0, mode == 1, mode});
  for (bool packed : {false, true}) cases.push_back({"ccpi", kItpKindCcpi, 1, packed});

  int n = 0;
  for (const KindCase& c : cases) {
    const std::string what = std::string(c.what) + " layout " + std::to_string(c.layout) +
                             (c.packed ? " packed" : " plain") + " mode " + std::to_string(c.block_mode);
    ItpSpec spec;
    spec.word = ItpWord(c.kind_bits, c.packed, c.layout);
    spec.width = w;
    spec.height = h;
    std::vector<uint8_t> expected;
    // Block palettes need the image limited to 16 indices, yet they still get the 200-entry
    // palette below, so the palette count check is the same for every 8-bit kind.
    const std::vector<uint8_t>& source = c.kind_bits == kItpKindBlockPalette ? few : indices;
    if (c.kind_bits == kItpKindPalette || c.kind_bits == kItpKindBlockPalette) {
      spec.palette = palette;
      spec.indices = source;
      spec.block_mode = c.block_mode;
      expected = ExpectIndexed(source, palette);
    } else if (c.kind_bits == kItpKindCcpi) {
      spec.ccpi = EncodeCcpi(indices, w, h, 4, 3, 7, palette);
      // A CCPI body has a packing flag of its own, which is set here to agree with the image's
      // header word.
      spec.ccpi.flags = c.packed ? 0x80 : 0;
      expected = ExpectIndexed(indices, palette);
    } else {
      // 32-bit pixels take 4 bytes and the other direct kinds 2, so the plane is 8192 or 4096
      // bytes. Mixing the layout into the seed keeps a picture from matching the one before it.
      spec.pixels = Noise(size_t(w) * h * (c.kind_bits == kItpKind32 ? 4 : 2), uint32_t(c.kind_bits + c.layout));
      expected = ExpectDirect(spec.pixels, c.kind_bits);
    }
    // The counter gives k0, k1 and so on. Loading a name that is still held would return the old
    // slot without reading the new bytes.
    const std::string name = "k" + std::to_string(n++);
    const TexSlot slot = LoadItpBytes(name, WriteItp(spec));
    ASSERT_GE(slot, 0) << what;
    EXPECT_EQ(Rgba8(slot), expected) << what;
    EXPECT_EQ(tex->refs_[slot], 1);
    EXPECT_EQ(Record(slot).width, w);
    // The mask 0xE picks out the three 16-bit kinds by their bits in the header word. What remains
    // after them and the 32-bit kind is indexed, at 8 bits a pixel.
    const int32_t bpp = c.kind_bits == kItpKind32 ? 32 : (c.kind_bits & 0xE) != 0 ? 16 : 8;
    EXPECT_EQ(Record(slot).source_bpp, bpp) << what;
    // Indexed images also keep a copy of their indices in the record, in linear order whatever
    // layout the file used, and remember how many palette entries were counted.
    if (bpp == 8) {
      ASSERT_NE(Record(slot).index_copy, nullptr);
      EXPECT_EQ(std::vector<uint8_t>(Record(slot).index_copy, Record(slot).index_copy + w * h), source) << what;
      EXPECT_EQ(Record(slot).palette_count, 200);
    }
    tex->Release(slot, 0);
  }
}

// Loads a 16 x 16 image, the smallest side these codes allow, under each code from 999 to 1006.
TEST_F(ItpTest, LegacyCodesAtTheirSmallestSize) {
  const std::vector<Rgba> palette = Palette(256, 4);
  const std::vector<uint8_t> indices = MakeIndexImage(16, 16, 2, 16);
  const std::vector<uint8_t> pixels = Noise(16 * 16 * 2, 8);
  for (uint32_t code = 999; code <= 1006; ++code) {
    // The spec carries indices, direct pixels and a CCPI body together, so that the same steps
    // serve every code although the codes differ in what they store.
    ItpSpec spec = IndexSpec(code, 16, 16, palette, indices);
    spec.pixels = pixels;
    spec.ccpi = EncodeCcpi(indices, 16, 16, 3, 3, 6, palette);
    // These three codes hold 5-5-5-1 pixels; the other five hold indices, whether plain, in block
    // palettes or in CCPI form.
    const bool direct = code == 999 || code == 1001 || code == 1003;
    const TexSlot slot = LoadItpBytes("legacy" + std::to_string(code), WriteItp(spec));
    ASSERT_GE(slot, 0) << code;
    EXPECT_EQ(Rgba8(slot), direct ? ExpectDirect(pixels, kItpKind5551) : ExpectIndexed(indices, palette)) << code;
  }
}

// Follows one shared palette through four images that name it, checking both the colours used and
// the use count, which must rise by one for each image and return to zero on release.
TEST_F(ItpTest, ExternalPalettes) {
  const std::vector<Rgba> shared = Palette(40, 5);
  // The file name has a capital while the palette slot is later expected to be called "common".
  // The CCPI image further down names it in lower case and must reach the same slot.
  dir.Write("Common.iro", WriteIro(shared));
  const std::vector<uint8_t> indices = MakeIndexImage(32, 32, 6, 50);  // some past the palette's 40

  // Code 1000 with a width of 0: a palette name and no count; the shared entries are used.
  ItpSpec legacy;
  legacy.word = 1000;
  legacy.width = legacy.height = 32;
  legacy.external_palette = "Common";
  legacy.indices = indices;
  const TexSlot a = LoadItpBytes("exta", WriteItp(legacy));
  ASSERT_GE(a, 0);
  EXPECT_EQ(Rgba8(a), ExpectIndexed(indices, shared));
  // Remembered so that the later images can be shown to link this very slot instead of loading a
  // second copy.
  const int32_t link = Record(a).palette;
  ASSERT_GE(link, 0);
  EXPECT_STREQ(tex->palettes_.slots[link].name, "common");

  // A counted image with its own palette keeps it, and still links the shared one.
  ItpSpec own = legacy;
  own.word = ItpWord(kItpKindPalette, true, 0);
  own.palette = Palette(64, 7);
  const TexSlot b = LoadItpBytes("extb", WriteItp(own));
  EXPECT_EQ(Rgba8(b), ExpectIndexed(indices, own.palette));
  EXPECT_EQ(Record(b).palette, link);
  // Two images hold the palette now. The second counts as a use even though its colours come from
  // its own entries.
  EXPECT_EQ(tex->palettes_.slots[link].uses, 2);

  // Block-palette entries are plain when the palette is named.
  ItpSpec block = legacy;
  block.word = ItpWord(kItpKindBlockPalette, true, 1);
  block.palette = Palette(16, 8);
  // Redrawn with 16 colours, because the copied indices range up to 49 and a block can name no
  // more than 16.
  block.indices = MakeIndexImage(32, 32, 9, 16);
  const TexSlot c = LoadItpBytes("extc", WriteItp(block));
  EXPECT_EQ(Rgba8(c), ExpectIndexed(block.indices, block.palette));

  // A CCPI image naming a palette takes as many of its entries as both hold; the rest become zero.
  ItpSpec ccpi;
  ccpi.word = 1006;
  ccpi.ccpi = EncodeCcpi(indices, 32, 32, 3, 3, 6, Palette(48, 10));
  // Flag 0x02 goes with the palette name that is set on the next line.
  ccpi.ccpi.flags = 0x02;
  ccpi.ccpi.palette_name = "common";
  const TexSlot d = LoadItpBytes("extd", WriteItp(ccpi));
  // The CCPI image counts 48 entries and the shared palette has 40, so entries 0 to 39 come from
  // the shared one and 40 to 47 are zero. None of the image's own 48 colours may show.
  std::vector<Rgba> merged = shared;
  merged.resize(48, Rgba{0, 0, 0, 0});
  EXPECT_EQ(Rgba8(d), ExpectIndexed(indices, merged));
  EXPECT_EQ(tex->palettes_.slots[link].uses, 4);

  // Releasing the textures gives back their uses; the last frees the palette.
  for (TexSlot s : {a, b, c, d}) tex->Release(s, 0);
  EXPECT_EQ(tex->palettes_.GetCount(link), 0);

  // A palette file that is missing leaves the entries empty; the image loads.
  legacy.external_palette = "absent";
  const TexSlot e = LoadItpBytes("exte", WriteItp(legacy));
  ASSERT_GE(e, 0);
  EXPECT_EQ(Rgba8(e), std::vector<uint8_t>(32 * 32 * 4, 0));
  // With no palette found there is no slot to link, and -1 says so.
  EXPECT_EQ(Record(e).palette, -1);
}

// A CCPI image whose header counts 0 palette entries carries 256 of them
// in its body: the tiles follow them, the texture's palette has 256 entries
// and the last one colours the pixels of index 255, plain or packed.
TEST_F(ItpTest, ACcpiPaletteCountOfZeroReads256Entries) {
  const std::vector<Rgba> palette = Palette(256, 12);
  std::vector<uint8_t> indices = MakeIndexImage(32, 32, 5, 256);
  // Makes sure that at least one pixel uses the last entry, which a generated image might not do.
  indices[0] = 255;
  for (bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "packed" : "plain");
    ItpSpec spec;
    spec.word = ItpWord(kItpKindCcpi, packed, 1);
    spec.width = spec.height = 32;
    spec.ccpi = EncodeCcpi(indices, 32, 32, 3, 3, 7, palette);
    // Changed after encoding, so the 256 entries stay in the body and only the stored count
    // becomes 0.
    spec.ccpi.palette_count = 0;
    spec.ccpi.flags = packed ? 0x80 : 0;
    const TexSlot slot = LoadItpBytes(packed ? "zeropacked" : "zeroplain", WriteItp(spec));
    ASSERT_GE(slot, 0);
    EXPECT_EQ(Rgba8(slot), ExpectIndexed(indices, palette));
    EXPECT_EQ(Record(slot).palette_count, 256);
    tex->Release(slot, 0);
  }
}

// Checks that a load stops at the exact end of its image, past the extra block, so that a caller
// can go on reading from the same file. Block-compressed data must also arrive unchanged.
TEST_F(ItpTest, ExtraBlockAndBlockSizesLeaveTheFileWhereTheImageEnds) {
  // At 4 bits a pixel, 256 x 256 pixels make 65536 / 2 = 32768 bytes. The last argument of ItpWord
  // announces the extra block.
  ItpSpec bc = PixelSpec(ItpWord(kItpKindBc1, false, 3, true), 256, 256, Noise(32768, 1));
  bc.extra = Noise(77, 2);
  std::vector<uint8_t> bytes = WriteItp(bc);
  // Four bytes follow the image so that stopping at its end can be told from reading to the end of
  // the file.
  bytes.insert(bytes.end(), {'E', 'N', 'D', '!'});
  CSafeFile file;
  OpenBytes("bc1.bin", bytes, file);
  int32_t consumed = 0;
  const TexSlot slot = tex->Load("bc1", 0, &file, &consumed);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(consumed, 1);
  EXPECT_EQ(file.Tell(), int32_t(bytes.size() - 4));
  EXPECT_EQ(Rgba8(slot), bc.pixels);  // 32,768 bytes of blocks, kept as they are
  EXPECT_EQ(Record(slot).format, kTexBc1);
  EXPECT_EQ(Record(slot).source_bpp, 4);
  EXPECT_EQ(std::vector<uint8_t>(Record(slot).pixel_copy, Record(slot).pixel_copy + 32768), bc.pixels);

  // Both kinds take 8 bits a pixel, twice as much as BC1, so 64 x 32 pixels are 2048 bytes. They
  // are written packed, where the BC1 image was plain.
  struct Case {
    uint32_t kind;
    int32_t format;
    size_t bytes;
  } kinds[] = {{kItpKindBc2, kTexBc2, 64 * 32}, {kItpKindBc3, kTexBc3, 64 * 32}};
  for (const Case& c : kinds) {
    ItpSpec spec = PixelSpec(ItpWord(c.kind, true, 0), 64, 32, Noise(c.bytes, c.kind));
    const TexSlot s = LoadItpBytes("bc" + std::to_string(c.format), WriteItp(spec));
    ASSERT_GE(s, 0);
    EXPECT_EQ(Record(s).format, c.format);
    EXPECT_EQ(Rgba8(s), spec.pixels);
  }
}

// An image is shrunk only when the caller allows it and the setting is 1 or 2, which halve or
// quarter the sides: 256 x 128 becomes 128 x 64 or 64 x 32. Settings 0 and 3 leave it at full
// size.
TEST_F(ItpTest, TheScaleSettingShrinksAllowedImagesButNotBlocks) {
  ItpSpec spec = PixelSpec(ItpWord(kItpKind32, false, 0), 256, 128, Noise(256 * 128 * 4, 3));
  const std::vector<uint8_t> bytes = WriteItp(spec);
  struct Case {
    uint8_t setting;
    int32_t allowed;
    int32_t width, height;
  } cases[] = {{2, 1, 64, 32}, {1, 1, 128, 64}, {2, 0, 256, 128}, {3, 1, 256, 128}, {0, 1, 256, 128}};
  for (const Case& c : cases) {
    host.settings[kSettingTexScale] = c.setting;
    // Setting and permission both go into the name, as in "scaled21" and "scaled20", so a later
    // case cannot be handed the slot of an earlier one.
    const TexSlot slot =
        LoadItpBytes("scaled" + std::to_string(c.setting) + std::to_string(c.allowed), bytes, c.allowed);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(Record(slot).width, c.width) << int(c.setting);
    EXPECT_EQ(Record(slot).height, c.height) << int(c.setting);
  }
  // A new pixel is the rounded-down mean of the 2 x 2 pixels at its corner.
  host.settings[kSettingTexScale] = 2;
  const TexSlot slot = LoadItpBytes("mean", bytes, 1);
  const std::vector<uint8_t> source = ExpectDirect(spec.pixels, kItpKind32);
  const std::vector<uint8_t> shrunk = Rgba8(slot);
  // The sample points include the first and last row and column of the 64 x 32 result, where a
  // wrong stride or bound would show.
  for (int y : {0, 7, 31}) {
    for (int x : {0, 13, 63}) {
      for (int ch = 0; ch < 4; ++ch) {
        auto at = [&](int sx, int sy) { return source[(size_t(sy) * 256 + sx) * 4 + ch]; };
        // Quartering samples only part of each 4 x 4 area. For x = 13, y = 7 the four pixels are
        // (52,28), (53,28), (52,29) and (53,29). The bytes are added as int, so a sum of up to
        // 1020 does not wrap.
        const int sum = at(4 * x, 4 * y) + at(4 * x + 1, 4 * y) + at(4 * x, 4 * y + 1) + at(4 * x + 1, 4 * y + 1);
        EXPECT_EQ(shrunk[(size_t(y) * 64 + x) * 4 + ch], sum / 4) << x << "," << y;
      }
    }
  }

  // The setting is still 2 and the caller allows scaling, so the unchanged width below is due to
  // the block format alone.
  ItpSpec bc = PixelSpec(ItpWord(kItpKindBc3, false, 0), 256, 128, Noise(256 * 128, 4));
  const TexSlot blocks = LoadItpBytes("blocks", WriteItp(bc), 1);
  EXPECT_EQ(Record(blocks).width, 256);
}

// The function works on planes of 3 bytes a pixel, returns 1 when it has shrunk the plane and 0
// when it refuses.
TEST(DownscaleImage, ShrinksInPlaceByTwoOrFour) {
  // 4 x 2 pixels, channel values counting up.
  std::vector<uint8_t> plane(4 * 2 * 3);
  // The largest value is 23 * 5 = 115, so nothing wraps and the means can be worked out by hand.
  for (size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<uint8_t>(i * 5);
  ASSERT_EQ(DownscaleImage(plane.data(), 4, 2, 2), 1);
  // (0 + 15 + 60 + 75) / 4 = 37 for the first byte; the second pixel starts at 30.
  EXPECT_EQ(std::vector<uint8_t>(plane.begin(), plane.begin() + 6), (std::vector<uint8_t>{37, 42, 47, 67, 72, 77}));
  std::vector<uint8_t> small(3 * 3 * 3);
  // Sides of 3 cannot be halved. A factor of 3 is refused as well, even though it divides them.
  EXPECT_EQ(DownscaleImage(small.data(), 3, 3, 2), 0);
  EXPECT_EQ(DownscaleImage(small.data(), 3, 3, 3), 0);
  EXPECT_EQ(DownscaleImage(nullptr, 4, 4, 2), 0);
}

// Follows one slot through a first load, a shared load, a good reload, a failed reload and its
// release. The steps build on each other, so the reference counts hold only in this order.
TEST_F(ItpTest, SharingByNameAndReloading) {
  ItpSpec spec = PixelSpec(ItpWord(kItpKind565, false, 0), 32, 32, Noise(32 * 32 * 2, 1));
  const std::vector<uint8_t> bytes = WriteItp(spec);
  CSafeFile file;
  OpenBytes("shared.bin", bytes, file);
  int32_t consumed = 0;
  const TexSlot slot = tex->Load("dir/Shared.itp", 0, &file, &consumed);
  ASSERT_GE(slot, 0);
  // The folder and the extension are dropped from the stored name while its capitals stay. Lookups
  // ignore case, as the loads of "SHARED" and "shared" below show.
  EXPECT_STREQ(tex->names_[slot], "Shared");
  // Loaded again: the caller skips the image itself.
  file.Seek(0, 0);
  consumed = 0;
  EXPECT_EQ(tex->Load("SHARED", 0, &file, &consumed), slot);
  EXPECT_EQ(consumed, 0);
  EXPECT_EQ(file.Tell(), 0);
  EXPECT_EQ(tex->refs_[slot], 2);

  // A reload reads into the same slot and counts one reference.
  spec.pixels = Noise(32 * 32 * 2, 2);
  CSafeFile again;
  OpenBytes("shared2.bin", WriteItp(spec), again);
  EXPECT_EQ(tex->Load("shared", 1, &again, &consumed), slot);
  EXPECT_EQ(consumed, 1);
  // The count was 2 before. A reload sets it to 1 instead of adding to it.
  EXPECT_EQ(tex->refs_[slot], 1);
  EXPECT_EQ(Rgba8(slot), ExpectDirect(spec.pixels, kItpKind565));

  // A failed reload keeps the name with an empty record until it is released.
  CSafeFile broken;
  // 40 bytes hold the 12-byte header and 28 of the 2048 pixel bytes, so the header is accepted and
  // the failure comes while reading the pixels.
  OpenBytes("broken.bin", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40), broken);
  EXPECT_EQ(tex->Load("shared", 1, &broken, &consumed), -1);
  // The load returned -1, yet the name still leads to the slot. It must be released to free the
  // name, which the next checks do.
  EXPECT_EQ(tex->FindByName("shared"), slot);
  EXPECT_EQ(Record(slot).texture, nullptr);
  EXPECT_EQ(tex->Release(slot, 0), 0);
  EXPECT_EQ(tex->FindByName("shared"), -1);

  EXPECT_EQ(tex->Load("", 0, &file, &consumed), -1);
  // Nothing is left as a name once the folder is taken off, so this fails like the empty name
  // above.
  EXPECT_EQ(tex->Load("dir/", 0, &file, &consumed), -1);
  EXPECT_EQ(tex->LoadEx("nofile", 0, nullptr, &consumed, 0, 0), -1);
  EXPECT_EQ(tex->FindByName("nofile"), -1);
}

TEST_F(ItpTest, AskedMipsMakeAChain) {
  ItpSpec spec = PixelSpec(ItpWord(kItpKind32, false, 0), 32, 32, Noise(32 * 32 * 4, 1));
  const TexSlot slot = LoadItpBytes("mips", WriteItp(spec), 0, 1);
  ASSERT_GE(slot, 0);
  platform::gpu::Texture2DDesc desc;
  Record(slot).texture->GetDesc(&desc);
  // Sides of 32, 16, 8, 4, 2 and 1 make six levels. The last, level 5, is a single pixel of 4
  // bytes.
  EXPECT_EQ(desc.mip_levels, 6u);
  EXPECT_EQ(hl::Contents(Record(slot).texture, 5).size(), 4u);
  EXPECT_EQ(Record(slot).flags, kTexFlagMips);
}

// Byte offsets in a written file, for damage.
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t at, uint32_t value) {
  StoreLe32(bytes.data() + at, value);
  return bytes;
}

std::vector<uint8_t> Cut(const std::vector<uint8_t>& bytes, size_t size) {
  // A size beyond the end is clamped and gives back the whole file.
  return std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::min(size, bytes.size()));
}

// Builds five good files, damages one place at a time and expects no slot and no leftover graphics
// object. The good files are loaded at the end, which shows that the refusals come from the damage
// and not from the way the files were built.
TEST_F(ItpTest, DamagedFilesLoadNothing) {
  ItpSpec palettized =
      IndexSpec(ItpWord(kItpKindPalette, true, 1), 32, 32, Palette(16, 1), MakeIndexImage(32, 32, 1, 16));
  const std::vector<uint8_t> pal = WriteItp(palettized);

  ItpSpec direct = PixelSpec(ItpWord(kItpKind32, false, 2, true), 32, 32, Noise(32 * 32 * 4, 2));
  // Three bytes after a 4-byte length put that length 7 bytes before the end of the file, which is
  // where one case overwrites it.
  direct.extra = {1, 2, 3};
  const std::vector<uint8_t> dir32 = WriteItp(direct);

  ItpSpec block = palettized;
  block.word = ItpWord(kItpKindBlockPalette, true, 1);
  block.block_mode = 2;
  const std::vector<uint8_t> blk = WriteItp(block);

  ItpSpec ccpi;
  ccpi.word = ItpWord(kItpKindCcpi, false, 0);
  // In this file the CCPI size is at byte 4 and its own header starts at byte 8. The cases below
  // patch relative to those two places.
  ccpi.ccpi = EncodeCcpi(palettized.indices, 32, 32, 3, 3, 7, Palette(16, 3));
  const std::vector<uint8_t> ccp = WriteItp(ccpi);

  ItpSpec named = palettized;
  // The stored name takes 4 bytes with its closing zero, so a patched length of 3 leaves the zero
  // out.
  named.external_palette = "pal";
  const std::vector<uint8_t> ext = WriteItp(named);

  // A packed palette block that unpacks to more than the palette, the
  // indices after it whole.
  std::vector<uint8_t> big_palette = Cut(pal, 16);
  // 16 entries need 64 bytes and this block unpacks to 68, one entry too many.
  const std::vector<uint8_t> oversized = LzPackBlock(std::vector<uint8_t>(16 * 4 + 4, 1));
  big_palette.insert(big_palette.end(), oversized.begin(), oversized.end());
  const size_t indices_at = 16 + LzPackBlock(ToBytes(palettized.palette)).size();
  big_palette.insert(big_palette.end(), pal.begin() + indices_at, pal.end());

  // A block-palette stream whose per-block byte is neither 0 nor 1: the
  // first block with a palette has its byte right after the mode byte.
  const std::vector<uint8_t> stream = EncodeBlockPalette(block.indices, 32, 32, block.palette, 2);
  // The 32 x 32 image has eight blocks of 16 x 8, and their 4-bit palette sizes fill the first 4
  // bytes of the stream.
  size_t mode_at = 4;
  for (size_t b = 0; b < 8; ++b) {
    // Even blocks use the high half of a byte, odd ones the low half. A value k other than 0
    // stands for k + 1 local entries of one byte, so k = 3 moves the offset on by 4; 0 means no
    // local palette and no bytes.
    const int k = b % 2 == 0 ? stream[b / 2] >> 4 : stream[b / 2] & 15;
    if (k != 0) mode_at += size_t(k) + 1;
  }
  // Guards the offset worked out above: if it missed the mode byte, the patch would damage
  // something else and the case would test the wrong thing.
  ASSERT_EQ(stream[mode_at], 2);
  ItpSpec bad_form = block;
  bad_form.block_stream = stream;
  bad_form.block_stream[mode_at + 1] = 2;
  // The packed stream ends the file and its 4-byte length stands just before it, so the offset is
  // counted back from the end.
  const size_t stream_at = blk.size() - LzPackBlock(stream).size() - 4;

  // Some values are chosen for the arithmetic they provoke: 0x40000000 palette entries of 4 bytes
  // come to 2^32, which is 0 in 32 bits, and a height of 0x80000000 is negative as a signed
  // number.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"nothing", {}},
      {"the ITP magic as a word", Patched(dir32, 0, 0xFF505449)},
      {"a bit set without a kind", Patched(dir32, 0, 0x40008800)},
      {"width past 2048", Patched(dir32, 4, 4096)},
      {"width 24", Patched(dir32, 4, 24)},
      {"height 16 with bit 30", Patched(dir32, 8, 16)},
      {"height 0x80000000", Patched(dir32, 8, 0x80000000)},
      {"cut in the pixels", Cut(dir32, 12 + 1000)},
      {"cut in the extra block", Cut(dir32, dir32.size() - 1)},
      {"an extra block past the end", Patched(dir32, dir32.size() - 7, 1000)},
      {"palette count 257", Patched(pal, 12, 257)},
      {"palette count 0x40000000", Patched(pal, 12, 0x40000000)},
      {"a packed palette larger than its room", big_palette},
      {"cut in the packed indices", Cut(pal, pal.size() - 3)},
      {"a palette name of 17 bytes", Patched(ext, 8, 17)},
      {"a palette name without its zero", Patched(ext, 8, 3)},
      {"a palette name of 0 bytes", Patched(ext, 8, 0)},
      {"a block byte of 2", WriteItp(bad_form)},
      {"cut in the stream", Cut(blk, blk.size() - 2)},
      {"a stream length past its blocks", Patched(blk, stream_at, uint32_t(stream.size() + 100))},
      {"a stream length past any room", Patched(blk, stream_at, 0x7FFFFFFF)},
      {"a CCPI size below its header", Patched(ccp, 4, 15)},
      {"a CCPI size past the file", Patched(ccp, 4, uint32_t(ccp.size()))},
      {"a CCPI of another magic", Patched(ccp, 8, 0x49504343 + 1)},
      {"a CCPI of 33 pixels", Patched(ccp, 8 + 10, 0x00200021)},
      {"cut in the CCPI tiles", Cut(ccp, ccp.size() - 1)},
  };
  // The palette exists on disk, so the cases with a bad name length cannot fail merely for want of
  // the file, and the undamaged image that names it can load.
  dir.Write("pal.iro", WriteIro(Palette(16, 4)));
  int n = 0;
  for (const Case& c : cases) {
    // Counted anew before each case, so that an object left behind is reported against the damage
    // that caused it.
    const size_t live = hl::LiveObjectCount();
    const TexSlot slot = LoadItpBytes("bad" + std::to_string(n++), c.bytes);
    EXPECT_EQ(slot, -1) << c.what;
    EXPECT_EQ(hl::LiveObjectCount(), live) << c.what;
  }
  EXPECT_EQ(tex->FindByName("bad0"), -1);
  EXPECT_EQ(tex->palettes_.Find("pal"), -1);  // uses taken by failed loads were given back
  // The good ones load.
  for (const auto* good : {&pal, &dir32, &blk, &ccp, &ext})
    EXPECT_GE(LoadItpBytes("good" + std::to_string(n++), *good), 0);
}

// Runs of a run-list block count from the block's first pixel and end at
// its last: a run asking for more pixels writes nothing past the block.
TEST_F(ItpTest, RunsPastTheirBlockAreCutAtItsEnd) {
  // 32 x 32 pixels are eight blocks of 16 x 8; only the last, the bottom
  // right one, has a local palette (two entries, image indices 1 and 2),
  // as run lists.
  std::vector<uint8_t> stream = {0x00, 0x00, 0x00, 0x01, 1, 2, /*mode*/ 2, /*run lists*/ 1, 0, 200, 255};
  stream.insert(stream.end(), 15, 255);
  const std::vector<Rgba> palette = {{1, 1, 1, 255}, {2, 2, 2, 255}, {3, 3, 3, 255}, {4, 4, 4, 0}};
  // The 1024 zero indices only give the image its size; the pixels come from the hand-made stream
  // set on the next line.
  ItpSpec spec = IndexSpec(ItpWord(kItpKindBlockPalette, false, 0), 32, 32, palette, std::vector<uint8_t>(1024));
  spec.block_stream = stream;
  const TexSlot slot = LoadItpBytes("runs", WriteItp(spec));
  ASSERT_GE(slot, 0);
  EXPECT_EQ(CheckArena(GetMemHeap()), "") << "the decoded blocks are written in the arena";
  // Blocks without a palette take the first entry of alpha 0.
  std::vector<uint8_t> expected(1024, 3);
  // The last block covers rows 24 to 31 and columns 16 to 31. Its run uses local entry 0, which is
  // image index 1.
  for (int y = 24; y < 32; ++y) std::fill_n(expected.begin() + y * 32 + 16, 16, 1);
  ASSERT_NE(Record(slot).index_copy, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(Record(slot).index_copy, Record(slot).index_copy + 1024), expected);
  tex->Release(slot, 0);
}

// A palette name may lead into a folder below the texture folder but not out of it.
TEST_F(ItpTest, PaletteNamesStayInTheTextureFolder) {
  host.paths.SetTexDir((dir / "tex").c_str());
  // Written one level above the texture folder, so the file does exist where "../evil" points and
  // the refusal is not due to a missing file.
  dir.Write("evil.iro", WriteIro(Palette(4, 1)));
  ItpSpec spec;
  spec.word = 1000;
  spec.width = spec.height = 16;
  spec.indices = std::vector<uint8_t>(256, 1);
  spec.external_palette = "../evil";
  // The whole image is refused here, unlike one naming an absent palette, which loads with empty
  // entries.
  EXPECT_EQ(LoadItpBytes("climb", WriteItp(spec)), -1);
  EXPECT_EQ(tex->palettes_.Find("evil"), -1);
  dir.Write("tex/inner/good.iro", WriteIro(Palette(4, 1)));
  spec.external_palette = "inner/good";
  EXPECT_GE(LoadItpBytes("inside", WriteItp(spec)), 0);
}

}  // namespace
