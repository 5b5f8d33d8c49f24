// MMV3 movie textures: the player's life, pattern windows and cell codes,
// LZW frames with their change masks, damaged files, and the copy into
// textures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sys/byte_order.h"
#include "graphics/texture/mmv3.h"
#include "tests/graphics/texture/texture_fixture.h"
#include "tests/support/movie_writer.h"

namespace {

std::vector<Rgba> StepPalette(int n) {
  std::vector<Rgba> palette;
  for (int i = 0; i < n; ++i) palette.push_back(Rgba{uint8_t(i * 16), uint8_t(255 - i), uint8_t(i * 3), uint8_t(200 + i)});
  return palette;
}

// A pattern of one index in all four pixels.
Mmv3Pattern Solid(int index) { return {uint8_t(index), uint8_t(index), uint8_t(index), uint8_t(index)}; }

std::vector<Mmv3Pattern> Solids(int first, int count) {
  std::vector<Mmv3Pattern> table;
  for (int i = 0; i < count; ++i) table.push_back(Solid(first + i));
  return table;
}

// A pattern-tile movie of hand-made frames.
Mmv3Movie HandMadeMovie(int width, int height, int tw_log2, int th_log2, std::vector<std::vector<uint8_t>> frames) {
  Mmv3Movie m;
  m.width = static_cast<int16_t>(width);
  m.height = static_cast<int16_t>(height);
  m.tile_width_log2 = static_cast<uint8_t>(tw_log2);
  m.tile_height_log2 = static_cast<uint8_t>(th_log2);
  m.palette = StepPalette(4);
  m.frames = std::move(frames);
  return m;
}

class Mmv3Test : public TextureTest {
protected:
  void TearDown() override {
    Mmv3Close(&player);
    TextureTest::TearDown();
  }

  int32_t Open(const std::vector<uint8_t>& bytes, int32_t mode = 1) {
    dir.Write("movie.mv3", bytes);
    Mmv3Close(&player);
    return player.Open((dir / "movie.mv3").c_str(), gs.get(), mode);
  }
  int32_t Open(const Mmv3Movie& movie) { return Open(WriteMmv3(movie)); }

  std::vector<uint8_t> Picture() const {
    if (player.picture == nullptr) return {};
    return {player.picture, player.picture + size_t(player.width) * player.height};
  }

  // Frames shown before the movie ended: 0 when it does not open.
  int FramesShown() {
    if (player.IsPlaying() == 0) return 0;
    int shown = 1;
    while (player.Update() == 1) ++shown;
    return shown;
  }

  Mmv3Player player{};
};

// Frame 0 shows after Open; each Update shows the next; the call after the
// last ends the movie and closes the player.
TEST_F(Mmv3Test, AMovieShowsOneFrameAnUpdateThenCloses) {
  const std::vector<std::vector<uint8_t>> pictures = MakeMoviePictures(24, 16, 3, 5, 6);
  for (uint8_t coding : {uint8_t{0}, kMmv3LzwCoding}) {
    SCOPED_TRACE(int(coding));
    ASSERT_EQ(Open(EncodeMmv3(pictures, 24, 16, coding, StepPalette(6))), 1);
    EXPECT_EQ(player.IsPlaying(), 1);
    EXPECT_EQ(player.GetWidth(), 24);
    EXPECT_EQ(player.GetHeight(), 16);
    EXPECT_EQ(Picture(), pictures[0]);
    EXPECT_STREQ(player.name, "movie");
    for (int f = 1; f < 3; ++f) {
      ASSERT_EQ(player.Update(), 1) << f;
      EXPECT_EQ(Picture(), pictures[f]) << f;
    }
    // LZW frames need no new picture after the last.
    EXPECT_EQ(player.work == nullptr, coding == kMmv3LzwCoding);
    EXPECT_EQ(player.Update(), 0);
    EXPECT_EQ(player.IsPlaying(), 0);
    EXPECT_EQ(player.picture, nullptr);
    EXPECT_EQ(player.file, nullptr);
    EXPECT_EQ(player.GetWidth(), 0);
    EXPECT_EQ(player.Update(), 0);
  }
}

// Encoded pictures come back frame for frame: edge tiles, odd sizes,
// windows carried across frames and slots replaced from frame 4 on.
TEST_F(Mmv3Test, EncodedMoviesDecodeToTheirPictures) {
  struct Case {
    int width, height, tw_log2, th_log2, frames;
    uint8_t coding;
  } cases[] = {
      {16, 16, 3, 3, 9, 0}, {21, 13, 2, 3, 7, 0}, {64, 32, 4, 3, 6, 0}, {5, 3, 3, 3, 5, 0}, {2, 2, 0, 0, 6, 0},
      {33, 9, 3, 3, 5, 6},  {5, 3, 3, 3, 3, 6},   {64, 64, 3, 3, 4, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " coding " + std::to_string(c.coding));
    const auto pictures = MakeMoviePictures(c.width, c.height, c.frames, uint32_t(c.width * 7 + c.frames), 3);
    Mmv3Movie movie = EncodeMmv3(pictures, c.width, c.height, c.coding, StepPalette(3));
    if (c.coding != kMmv3LzwCoding) {
      movie.tile_width_log2 = static_cast<uint8_t>(c.tw_log2);
      movie.tile_height_log2 = static_cast<uint8_t>(c.th_log2);
      movie.frames = EncodeMmv3Tiles(pictures, c.width, c.height, c.tw_log2, c.th_log2);
    }
    ASSERT_EQ(movie.frames.size(), size_t(c.frames));
    ASSERT_EQ(Open(movie), 1);
    for (int f = 0; f < c.frames; ++f) {
      EXPECT_EQ(Picture(), pictures[f]) << "frame " << f;
      EXPECT_EQ(player.Update(), f + 1 < c.frames ? 1 : 0);
    }
  }
}

// Frame 0 of a 2-frame movie reads two tables a tile, into slots 0 and 1.
TEST_F(Mmv3Test, FrameZeroReadsATableForEachOfTheFirstFrames) {
  Mmv3Tile left{{Solids(1, 2), Solids(10, 2)}, {63 + 1, 0}};  // pattern 1 of slot 1, then pattern 0 of slot 0
  Mmv3Tile right{{Solids(20, 1), Solids(30, 3)}, {255, 65}};  // the whole tile: pattern 2 of slot 1
  ASSERT_EQ(Open(HandMadeMovie(8, 2, 2, 1, {Mmv3TileFrame({left, right}), {255, 254, 255, 254}})), 1);
  EXPECT_EQ(Picture(), (std::vector<uint8_t>{11, 11, 1, 1, 32, 32, 32, 32, 11, 11, 1, 1, 32, 32, 32, 32}));
  EXPECT_EQ(player.Update(), 1);
}

// Two tiles of 8 x 2 pixels (four cells each). Frame 0 loads slot 0 with
// the solid patterns 0 to 9 and slot 1 with 100 to 107 and fills both tiles
// with 9; frame 1 applies the codes to the left tile and fills the right
// one with 6, so that a run reaching past the left tile would show there.
TEST_F(Mmv3Test, CellCodes) {
  struct Case {
    const char* what;
    std::vector<uint8_t> codes;
    std::vector<uint8_t> cells;  // the left tile's four cells after frame 1
  } cases[] = {
      {"code 70 is pattern 7 of slot 1", {70, 254, 2}, {107, 9, 9, 9}},
      {"5, 255, 2 fills three cells; 254, 0 skips one", {5, 255, 2, 254, 0}, {5, 5, 5, 9}},
      {"a first 255, 254 leaves the tile", {255, 254}, {9, 9, 9, 9}},
      {"a first 255 fills the tile", {255, 3}, {3, 3, 3, 3}},
      {"an escape of 0 covers one cell", {254, 0, 1, 255, 0, 4}, {9, 1, 1, 4}},
      {"an escape after a skip skips on", {254, 1, 255, 1, 2}, {9, 9, 9, 2}},
      {"codes 252 and 253 name no pattern", {252, 0, 253, 255, 0}, {9, 0, 9, 9}},
      {"a run stops at the tile's end", {4, 255, 200}, {4, 4, 4, 4}},
      {"a skip stops at the tile's end", {254, 255}, {9, 9, 9, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::vector<Mmv3Pattern>> tables = {Solids(0, 10), Solids(100, 8)};
    const Mmv3Tile fill{tables, {255, 9}};
    const std::vector<uint8_t> frame1 = Mmv3TileFrame({{{}, c.codes}, {{}, {255, 6}}});
    ASSERT_EQ(Open(HandMadeMovie(16, 2, 3, 1, {Mmv3TileFrame({fill, fill}), frame1})), 1);
    ASSERT_EQ(player.Update(), 1);
    std::vector<uint8_t> row;
    for (uint8_t cell : c.cells) row.insert(row.end(), {cell, cell});
    row.insert(row.end(), 8, 6);
    std::vector<uint8_t> expect = row;
    expect.insert(expect.end(), row.begin(), row.end());
    EXPECT_EQ(Picture(), expect);
  }
}

// A first 255 fills (pixels inside the picture) / 4 cells in cell order: a
// tile cut to 5 x 3 has six cells and fills three; cells at the edges keep
// only their pixels inside.
TEST_F(Mmv3Test, AFirstCodeFillsTheTilesInsidePixelsOverFour) {
  const Mmv3Tile tile{{Solids(0, 4)}, {255, 1, 2, 255, 1, 3}};
  ASSERT_EQ(Open(HandMadeMovie(5, 3, 3, 3, {Mmv3TileFrame({tile})})), 1);
  EXPECT_EQ(Picture(), (std::vector<uint8_t>{1, 1, 1, 1, 1,  //
                                             1, 1, 1, 1, 1,  //
                                             2, 2, 2, 2, 3}));
  // A tile of one pixel still fills one cell.
  const Mmv3Tile dot{{Solids(0, 4)}, {255, 3}};
  ASSERT_EQ(Open(HandMadeMovie(1, 1, 0, 0, {Mmv3TileFrame({dot})})), 1);
  EXPECT_EQ(Picture(), std::vector<uint8_t>{3});
}

// The change mask takes the new picture's pixels only in the cells whose
// bit is set; on a 5 x 3 picture bit 5 is the corner cell of one pixel.
TEST_F(Mmv3Test, LzwFramesCopyOnlyTheCellsTheirMaskNames) {
  Mmv3LzwStreams first;
  first.picture = LzwEncode(std::vector<uint8_t>(15, 1), 12);
  first.mask = LzwEncode({0x3F}, 9);
  Mmv3LzwStreams second;
  second.picture_bits = 15;
  second.picture = LzwEncode(std::vector<uint8_t>(15, 7), 15);
  second.mask = LzwEncode({0x21}, 9);
  Mmv3Movie movie = HandMadeMovie(5, 3, 3, 3, {Mmv3LzwFrame(first), Mmv3LzwFrame(second)});
  movie.coding = kMmv3LzwCoding;
  ASSERT_EQ(Open(movie), 1);
  EXPECT_EQ(Picture(), std::vector<uint8_t>(15, 1));
  ASSERT_EQ(player.Update(), 1);
  EXPECT_EQ(Picture(), (std::vector<uint8_t>{7, 7, 1, 1, 1,  //
                                             7, 7, 1, 1, 1,  //
                                             1, 1, 1, 1, 7}));
}

// A stream that cannot be decoded is passed over by its stored size: its
// area keeps what it had, and the frame's next fields and frames read right.
TEST_F(Mmv3Test, AnUndecodableStreamIsPassedOverBySize) {
  const std::vector<uint8_t> all = LzwEncode({0xFF}, 9);
  Mmv3LzwStreams broken;
  broken.picture = PackLzwCodes({300, 256}, 12);  // names no entry
  broken.mask = all;
  Mmv3LzwStreams broken_mask;
  broken_mask.picture = LzwEncode(std::vector<uint8_t>(4, 3), 12);
  broken_mask.mask = PackLzwCodes({0xFF}, 9);  // no end code
  Mmv3LzwStreams good;
  good.picture = LzwEncode({5, 6, 7, 8}, 12);
  good.mask = all;
  Mmv3Movie movie = HandMadeMovie(2, 2, 3, 3, {Mmv3LzwFrame(good), Mmv3LzwFrame(broken), Mmv3LzwFrame(broken_mask)});
  movie.frames.push_back(Mmv3LzwFrame(good));
  movie.coding = kMmv3LzwCoding;
  ASSERT_EQ(Open(movie), 1);
  EXPECT_EQ(FramesShown(), 4);
}

// A damaged frame ends the movie there; a damaged frame 0 leaves nothing open.
TEST_F(Mmv3Test, ADamagedFrameEndsTheMovie) {
  const auto pictures = MakeMoviePictures(16, 8, 6, 9, 3);
  const Mmv3Movie tiles = EncodeMmv3(pictures, 16, 8, 0, StepPalette(3));
  const Mmv3Movie lzw = EncodeMmv3(pictures, 16, 8, kMmv3LzwCoding, StepPalette(3));
  auto with_frame = [](Mmv3Movie m, size_t f, std::vector<uint8_t> bytes) {
    m.frames[f] = std::move(bytes);
    return m;
  };
  auto cut = [](Mmv3Movie m, size_t f, size_t drop) {
    m.frames.resize(f + 1);
    m.frames[f].resize(m.frames[f].size() - drop);
    m.frame_count = 6;
    return m;
  };
  Mmv3Tile big{{Solids(0, 63)}, {255, 0}};
  Mmv3Tile too_big{{Solids(0, 64)}, {255, 0}};
  Mmv3LzwStreams long_stream;
  long_stream.picture = LzwEncode(std::vector<uint8_t>(128, 1), 12);
  long_stream.picture_size = 1000;
  struct Case {
    const char* what;
    Mmv3Movie movie;
    int shown;
  } cases[] = {
      {"the whole movie", tiles, 6},
      {"a table of 63 in frame 4", with_frame(tiles, 4, Mmv3TileFrame({big, big})), 6},
      {"a table of 64 in frame 4", with_frame(tiles, 4, Mmv3TileFrame({big, too_big})), 4},
      {"codes cut in frame 2", cut(tiles, 2, 1), 2},
      {"a frame count past the frames", cut(tiles, 3, 0), 4},
      {"an LZW stream past the file", with_frame(lzw, 1, Mmv3LzwFrame(long_stream)), 1},
      {"an LZW size cut", cut(lzw, 3, lzw.frames[3].size() - 3), 3},
      {"a mask field missing", cut(lzw, 0, lzw.frames[0].size() - LzwEncode(pictures[0], 12).size() - 5), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(c.movie);
    EXPECT_EQ(FramesShown(), c.shown);
    EXPECT_EQ(player.file, nullptr);
    EXPECT_EQ(player.picture, nullptr);
    EXPECT_EQ(player.work, nullptr);
  }
}

TEST_F(Mmv3Test, OpenRefusesFilesThatDoNotHoldTheirHeader) {
  const std::vector<uint8_t> good = WriteMmv3(EncodeMmv3(MakeMoviePictures(8, 8, 2, 1, 3), 8, 8, 0, StepPalette(3)));
  auto edit = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + at);
    return b;
  };
  Mmv3Movie empty = HandMadeMovie(8, 8, 3, 3, {});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"magic", edit(0, {'M', 'M', 'V', '2'})},
      {"version 2", edit(6, {2, 0})},
      {"width 0", edit(22, {0, 0})},
      {"height -1", edit(24, {0xFF, 0xFF})},
      {"tile width 2^16", edit(20, {16})},
      {"257 palette entries", edit(28, {1, 1})},
      {"a negative palette count", edit(28, {0xFF, 0xFF})},
      {"a palette past the file", std::vector<uint8_t>(good.begin(), good.begin() + 41)},
      {"a header cut", std::vector<uint8_t>(good.begin(), good.begin() + 29)},
      {"no frames", WriteMmv3(empty)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Open(c.bytes), 0);
    EXPECT_EQ(player.IsPlaying(), 0);
    EXPECT_EQ(player.file, nullptr);
    EXPECT_EQ(player.picture, nullptr);
  }
  EXPECT_EQ(player.Open((dir / "missing.mv3").c_str(), gs.get(), 0), 0);
  EXPECT_EQ(Open(good, 0), 1) << "from the front of the arena";
}

// The picture goes into a linear palettized texture's own index plane,
// with the movie's palette; into any other texture through 5-6-5 colours.
TEST_F(Mmv3Test, PicturesAreCopiedIntoTextures) {
  const std::vector<Rgba> palette = StepPalette(16);
  ItpSpec spec;
  spec.word = ItpWord(kItpKindPalette, false, 0);
  spec.width = 128;
  spec.height = 64;
  spec.palette = std::vector<Rgba>(16, Rgba{1, 2, 3, 4});
  spec.indices = std::vector<uint8_t>(128 * 64, 15);
  const TexSlot indexed = LoadItpBytes("indexed", WriteItp(spec));
  ASSERT_GE(indexed, 0);
  struct Case {
    int width, height;
  } cases[] = {{100, 60}, {128, 64}, {130, 70}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const std::vector<uint8_t> picture = MakeIndexImage(c.width, c.height, 3, 15);
    ASSERT_EQ(Open(EncodeMmv3({picture}, c.width, c.height, kMmv3LzwCoding, palette)), 1);
    Settle();
    Mmv3CopyToTexture(&player, indexed);
    const std::vector<uint8_t> texels = Rgba8(indexed);
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 128; ++x) {
        const uint8_t index = x < c.width && y < c.height ? picture[size_t(y) * c.width + x] : 15;
        const Rgba& colour = palette[index];
        ASSERT_EQ(std::vector<uint8_t>(texels.begin() + (y * 128 + x) * 4, texels.begin() + (y * 128 + x) * 4 + 4),
                  (std::vector<uint8_t>{colour.r, colour.g, colour.b, colour.a}))
            << x << "," << y;
      }
    }
    EXPECT_EQ(Record(indexed).index_copy[0], picture[0]);
  }

  // A 16-bit texture reads back as 16-bit pixels, not indices.
  const TexSlot plain = tex->Create("plain", 128, 64, nullptr, nullptr, 0, 0);
  ASSERT_GE(plain, 0);
  Mmv3Movie two;
  two.width = 100;
  two.height = 60;
  two.coding = kMmv3LzwCoding;
  two.palette = {Rgba{0, 0xFF, 0, 9}, Rgba{0x80, 0x80, 0x80, 9}};
  std::vector<uint8_t> picture(100 * 60, 0);
  for (int x = 0; x < 100; x += 3) picture[x] = 1;
  two.frames = EncodeMmv3Lzw({picture}, 100, 60, 12);
  ASSERT_EQ(Open(two), 1);
  Settle();
  Mmv3CopyToTexture(&player, plain);
  Mmv3CopyToTexture(&player, -1);
  const std::vector<uint8_t> texels = Rgba8(plain);
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 100; ++x) {
      const std::vector<uint8_t> expect = picture[size_t(y) * 100 + x] == 1 ? std::vector<uint8_t>{131, 129, 131, 255}
                                                                            : std::vector<uint8_t>{0, 255, 0, 255};
      ASSERT_EQ(std::vector<uint8_t>(texels.begin() + (y * 128 + x) * 4, texels.begin() + (y * 128 + x) * 4 + 4),
                expect)
          << x << "," << y;
    }
  }
  EXPECT_EQ(Mmv3CreateTexture(&player, 128, 64, "___mmv0"), -1);
  EXPECT_EQ(tex->FindByName("___mmv0"), -1);
}

}  // namespace
