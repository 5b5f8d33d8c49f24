// CCPI images: header, palette name, tile decoding with the version-7
// pattern table, escapes, edge tiles, and damaged images.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "graphics/texture/ccpi.h"
#include "tests/graphics/texture/texture_fixture.h"
#include "tests/support/texture_writer.h"

namespace {

// Writes CCPI images to bytes, decodes them and checks the palette and the pixel indices, or that
// the image is refused. Image encodes real pixels, while HandMade and OneCell set patterns and
// codes directly, to reach table limits, escapes and bad codes that an encoder need not produce.
// The tests pass the bytes through Decode, which puts guard bytes behind both outputs. Tiles are
// made of cells of 2 x 2 pixels, and each code picks the pattern for one cell.
struct Decoded {
  bool ok = false;
  std::vector<uint8_t> palette;
  std::vector<uint8_t> indices;
};

// Decodes into outputs of exactly the image's size followed by guard bytes
// that must stay as they were.
Decoded Decode(const std::vector<uint8_t>& image, int width, int height) {
  Decoded d;
  std::vector<uint8_t> palette(256 * 4 + 16, 0xEE);
  // Sized by the caller, not by the image's header, so that a damaged image with a zero or
  // negative side still gets real buffers.
  std::vector<uint8_t> indices(size_t(width) * height + 16, 0xEE);
  d.ok = CcpiDecode(palette.data(), indices.data(), image.data(), image.size());
  for (size_t i = 256 * 4; i < palette.size(); ++i) EXPECT_EQ(palette[i], 0xEE) << "palette guard " << i;
  for (size_t i = size_t(width) * height; i < indices.size(); ++i) EXPECT_EQ(indices[i], 0xEE) << "image guard " << i;
  palette.resize(256 * 4);
  indices.resize(size_t(width) * height);
  d.palette = palette;
  d.indices = indices;
  return d;
}

CcpiImage Image(int width, int height, int tw_log2, int th_log2, int version, const std::vector<uint8_t>& indices) {
  std::vector<Rgba> palette;
  for (int i = 0; i < 16; ++i) palette.push_back(Rgba{uint8_t(i), uint8_t(i * 2), uint8_t(i * 3), uint8_t(255 - i)});
  return EncodeCcpi(indices, width, height, tw_log2, th_log2, version, palette);
}

// An image of hand-made tiles, version 6, with one palette entry (a count of
// 0 would stand for 256).
CcpiImage HandMade(int width, int height, int tw_log2, int th_log2, std::vector<CcpiTile> tiles) {
  // The encoder gets an empty image and supplies only the header and palette. Size and tiles are
  // replaced afterwards, and nothing here checks that the codes fill the tiles, which the tests of
  // bad codes rely on.
  CcpiImage image = EncodeCcpi({}, 0, 0, tw_log2, th_log2, 6, {Rgba{}});
  image.width = static_cast<int16_t>(width);
  image.height = static_cast<int16_t>(height);
  image.tiles = std::move(tiles);
  return image;
}

TEST(Ccpi, HeaderAndPaletteName) {
  CcpiImage image = Image(6, 4, 2, 3, 6, std::vector<uint8_t>(24, 1));
  image.flags = 0x82;
  image.palette_name = "Sky";
  const std::vector<uint8_t> bytes = WriteCcpi(image);
  CcpiHeader h;
  ASSERT_TRUE(CcpiReadHeader(bytes.data(), &h));
  EXPECT_EQ(h.version, 6);
  EXPECT_EQ(h.palette_count, 16);
  EXPECT_EQ(h.tile_width_log2, 2);
  EXPECT_EQ(h.tile_height_log2, 3);
  EXPECT_EQ(h.width, 6);
  EXPECT_EQ(h.height, 4);
  EXPECT_EQ(h.flags, 0x82);
  EXPECT_STREQ(CcpiPaletteName(bytes.data(), bytes.size()), "Sky");
  // The header's 16 bytes and "Sky" make 19, so the closing zero is byte 19, just outside this
  // length.
  EXPECT_EQ(CcpiPaletteName(bytes.data(), 19), nullptr);  // the name would end past the image
  image.flags = 0;
  const std::vector<uint8_t> unnamed = WriteCcpi(image);
  EXPECT_EQ(CcpiPaletteName(unnamed.data(), unnamed.size()), nullptr);
  std::vector<uint8_t> wrong = unnamed;
  wrong[3] = 'X';
  EXPECT_FALSE(CcpiReadHeader(wrong.data(), &h));
}

TEST(Ccpi, EncodedImagesDecodeToTheirIndices) {
  struct Case {
    int width, height, tw_log2, th_log2, version;
    bool named;
  } cases[] = {
      {16, 16, 3, 3, 7, false}, {16, 16, 3, 3, 6, true}, {5, 3, 2, 1, 7, false}, {33, 17, 4, 2, 6, false},
      {64, 8, 5, 3, 7, true},   {2, 2, 0, 0, 6, false},  {7, 9, 1, 3, 7, false},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> indices = MakeIndexImage(c.width, c.height, uint32_t(c.width * 31 + c.version), 16);
    CcpiImage image = Image(c.width, c.height, c.tw_log2, c.th_log2, c.version, indices);
    if (c.named) {
      image.flags = 0x02;
      image.palette_name = "shared";
    }
    const Decoded d = Decode(WriteCcpi(image), c.width, c.height);
    ASSERT_TRUE(d.ok) << c.width << "x" << c.height;
    EXPECT_EQ(d.indices, indices) << c.width << "x" << c.height;
    EXPECT_EQ(std::vector<uint8_t>(d.palette.begin(), d.palette.begin() + 64), ToBytes(image.palette));
    // The 240 entries that the image does not store must be written as 0, not left at the 0xEE
    // that Decode put there.
    EXPECT_EQ(std::vector<uint8_t>(d.palette.begin() + 64, d.palette.end()), std::vector<uint8_t>(240 * 4, 0));
  }
  // A count of 0 stands for 256 entries.
  CcpiImage full = Image(2, 2, 1, 1, 6, {1, 1, 1, 1});
  // Entries 0 to 15 keep their colours and 16 to 255 become 7, so the check of the last entry
  // fails if a count of 0 loads nothing.
  full.palette.resize(256, Rgba{7, 7, 7, 7});
  full.palette_count = 0;
  const Decoded d = Decode(WriteCcpi(full), 2, 2);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.palette[255 * 4], 7);
}

// One tile of 2 x 2 pixels: its q stored patterns and one code.
std::vector<uint8_t> OneCell(int version, int q, std::vector<uint8_t> codes) {
  CcpiTile tile;
  for (int i = 0; i < q; ++i) tile.patterns.push_back({uint8_t(i), uint8_t(i + 1), uint8_t(i + 2), uint8_t(i + 3)});
  tile.codes = codes;
  CcpiImage image = HandMade(2, 2, 1, 1, {tile});
  image.version = static_cast<int16_t>(version);
  return WriteCcpi(image);
}

TEST(Ccpi, VersionSevenExtendsTheTableToAtMost255) {
  // With q stored patterns, version 7 numbers the stored ones from 0, the left-right mirrors from
  // q, the top-bottom mirrors from 2q and the half turns from 3q. For q = 3, code 11 is 9 + 2:
  // pattern 2, {2, 3, 4, 5}, turned to {5, 4, 3, 2}; code 12 is past the table. For q = 100 the
  // table would have 400 entries but stops at 255, so code 254 is pattern 54 mirrored top-bottom.
  // Code 255 is the escape and could not pick a pattern.
  struct Case {
    int version, q, code;
    bool ok;
    std::vector<uint8_t> pixels;
  } cases[] = {
      {7, 100, 99, true, {99, 100, 101, 102}},  // stored
      {7, 100, 100, true, {1, 0, 3, 2}},        // mirrored left-right
      {7, 100, 199, true, {100, 99, 102, 101}},
      {7, 100, 200, true, {2, 3, 0, 1}},      // mirrored top-bottom
      {7, 100, 254, true, {56, 57, 54, 55}},  // the last of the 255
      {7, 3, 11, true, {5, 4, 3, 2}},         // turned by half
      {7, 3, 12, false, {}},
      {6, 100, 100, false, {}},  // version 6 keeps the stored ones only
      {6, 0, 0, false, {}},
  };
  for (const Case& c : cases) {
    const Decoded d = Decode(OneCell(c.version, c.q, {uint8_t(c.code)}), 2, 2);
    EXPECT_EQ(d.ok, c.ok) << c.version << " q=" << c.q << " code " << c.code;
    if (c.ok) {
      EXPECT_EQ(d.indices, c.pixels) << c.code;
    }
  }
}

TEST(Ccpi, EscapesRepeatTheCodeBeforeThem) {
  // One tile 8 x 2: four cells in a row.
  auto image = [](std::vector<uint8_t> codes) {
    CcpiTile tile;
    // Each pattern is one value throughout, so a cell's pixels name its code, and 8 is the first
    // code past the table.
    for (int p = 0; p < 8; ++p) tile.patterns.push_back({uint8_t(p), uint8_t(p), uint8_t(p), uint8_t(p)});
    tile.codes = codes;
    return WriteCcpi(HandMade(8, 2, 3, 1, {tile}));
  };
  auto cells = [](std::vector<uint8_t> c) {
    std::vector<uint8_t> out(16);
    for (int x = 0; x < 8; ++x) out[x] = out[8 + x] = c[x / 2];
    return out;
  };
  // An escape is 255 and a count, and adds that many cells to those already filled: 7, 255, 3 is
  // one cell and three more. The byte repeated is simply the one before the 255. In 6, 255, 1,
  // 255, 2 the first escape adds one 6; the byte before the second is the count 1, so pattern 1
  // fills the last two cells.
  struct Case {
    const char* what;
    std::vector<uint8_t> codes;
    bool ok;
    std::vector<uint8_t> cells;
  } cases[] = {
      {"7, 255, 3 fills four cells", {7, 255, 3}, true, {7, 7, 7, 7}},
      {"a count of 0 covers one", {1, 255, 0, 2, 3}, true, {1, 1, 2, 3}},
      {"a run is cut at the tile's end", {4, 255, 200}, true, {4, 4, 4, 4}},
      {"an escape after an escape repeats the count byte", {6, 255, 1, 255, 2}, true, {6, 6, 1, 1}},
      {"an escape as the first code", {255, 3}, false, {}},
      {"an escape without its count", {1, 2, 3, 255}, false, {}},
      {"a code past the table", {1, 8, 1, 1}, false, {}},
      {"codes end early", {1, 2}, false, {}},
  };
  for (const Case& c : cases) {
    const Decoded d = Decode(image(c.codes), 8, 2);
    EXPECT_EQ(d.ok, c.ok) << c.what;
    // Refused rows have no cells, and the cells helper would index past an empty vector.
    if (c.ok) {
      EXPECT_EQ(d.indices, cells(c.cells)) << c.what;
    }
  }
}

TEST(Ccpi, EdgeCellsWriteOnlyInsideTheImage) {
  // Width 5 with tiles 4 wide: two tile columns; the second is cut to one
  // column, whose cells write column 4 only.
  CcpiTile left, right;
  left.patterns = {{1, 2, 3, 4}};
  left.codes = {0, 0, 0, 0};
  right.patterns = {{5, 6, 7, 8}};
  right.codes = {0, 0};
  CcpiImage image = HandMade(5, 3, 2, 2, {left, right});
  const Decoded d = Decode(WriteCcpi(image), 5, 3);
  ASSERT_TRUE(d.ok);
  // Cell counts round up: the left tile, 4 x 3, has 2 x 2 cells and the right one, 1 x 3, has 1 x
  // 2. Row 2 takes only the upper half of its cells, and column 4 only their left half, hence 5,
  // 7, 5 down the last column.
  EXPECT_EQ(d.indices, (std::vector<uint8_t>{1, 2, 1, 2, 5, 3, 4, 3, 4, 7, 1, 2, 1, 2, 5}));
  // The cut tile has two cells, not four: a third code is the next tile's.
  right.codes = {0, 0, 0};
  image.tiles = {left, right};
  std::vector<uint8_t> bytes = WriteCcpi(image);
  EXPECT_TRUE(Decode(bytes, 5, 3).ok);  // the extra byte is left over
}

TEST(Ccpi, DamagedImagesAreRefused) {
  const std::vector<uint8_t> indices = MakeIndexImage(16, 8, 5, 12);
  const CcpiImage good = Image(16, 8, 3, 3, 7, indices);
  const std::vector<uint8_t> bytes = WriteCcpi(good);
  // The unchanged image must decode first, or the refusals below would prove nothing about the
  // damage.
  ASSERT_TRUE(Decode(bytes, 16, 8).ok);
  auto with = [&](auto change) {
    // Changes a copy, so each row carries only its own damage.
    CcpiImage i = good;
    change(i);
    return WriteCcpi(i);
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"magic", with([](CcpiImage& i) { i.magic[0] = 'X'; })},
      {"version 5", with([](CcpiImage& i) { i.version = 5; })},
      {"version 8", with([](CcpiImage& i) { i.version = 8; })},
      {"width 0", with([](CcpiImage& i) { i.width = 0; })},
      {"negative height", with([](CcpiImage& i) { i.height = -8; })},
      {"tile side 1 << 16", with([](CcpiImage& i) { i.tile_width_log2 = 16; })},
      {"300 palette entries", with([](CcpiImage& i) { i.palette.resize(300); })},
      {"a name without its zero", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 16)},
      {"cut in the header", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 15)},
      {"cut in the palette", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40)},
      {"cut in the first patterns", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 16 + 64 + 3)},
      {"cut in the last codes", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1)},
  };
  // The index ties this line to the row "a name without its zero"; a row added before it would
  // shift the change onto another case. Byte 15 holds the flags.
  cases[7].bytes[15] = 0x02;  // a name flagged, the image ending at the header
  for (const Case& c : cases) EXPECT_FALSE(Decode(c.bytes, 16, 8).ok) << c.what;
  EXPECT_FALSE(CcpiDecode(nullptr, nullptr, bytes.data(), bytes.size()));
  // Both buffers have full size, 256 x 4 and 16 x 8 bytes, which leaves the null image as the
  // reason for refusal.
  uint8_t palette[1024], image[128];
  EXPECT_FALSE(CcpiDecode(palette, image, nullptr, 100));
}

}  // namespace
