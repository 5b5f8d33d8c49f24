// The explored-area image: clearing, the window over the grid, rows stored
// bottom-up, the border and the world map's grid lines.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "game/maps/explored_map_image.h"
#include "tests/game/scene/work_area_fixture.h"
#include "tests/support/explored_image_reference.h"

namespace {

constexpr int32_t kSide = 512;

class ExploredImageTest : public ::testing::Test {
protected:
  uint8_t& At(int32_t col, int32_t row) { return image_[static_cast<size_t>(row) * kSide + col]; }
  // Sets the cell (column, row counted from the top) of the grid.
  void Explore(const ExploreRegion& g, int32_t col, int32_t row) {
    SetExploredBit(bits_.data(), g.start + int64_t{g.height - 1 - row} * g.width + col);
  }
  void Build(const ExploreRegion* g, const ExploredImageRequest& r) {
    BuildExploredMapImage(image_.data(), bits_.data(), g, r);
  }
  std::vector<uint8_t> bits_ = std::vector<uint8_t>(kExploredMapBytes);
  std::vector<uint8_t> image_ = std::vector<uint8_t>(size_t{kSide} * kSide, 0xAA);
};

// A 64 x 64 field map whose cells fall one on each pixel: pixel (i, j)
// shows cell (i, j), rows from 1 (row 0 lies above y 0.5).
constexpr ExploreRegion kField{76544 + 5 * 1024, 64, 64, false};
constexpr ExploredImageRequest kOnePixelACell{128, 400, 400, 200, 200, 0, 0, 0, 0};

TEST_F(ExploredImageTest, NoGridGivesAnAllZeroImage) {
  Build(nullptr, kOnePixelACell);
  EXPECT_EQ(std::count(image_.begin(), image_.end(), 0), kSide * kSide);
}

TEST_F(ExploredImageTest, SingleCellGetsItsBorder) {
  Explore(kField, 10, 20);
  Build(&kField, kOnePixelACell);
  EXPECT_EQ(At(10, 20), 1);
  // Two pixels wide before the cell, one after it, in both directions.
  for (auto [col, row] : {std::pair{8, 20}, {9, 20}, {11, 20}, {10, 18}, {10, 19}, {10, 21}})
    EXPECT_EQ(At(col, row), 2) << col << "," << row;
  EXPECT_EQ(std::count(image_.begin(), image_.end(), 0), kSide * kSide - 7);
}

TEST_F(ExploredImageTest, RowsAreReadBottomUp) {
  // The first stored row is the grid's last.
  SetExploredBit(bits_.data(), kField.start + 3);
  Build(&kField, kOnePixelACell);
  EXPECT_EQ(At(3, 63), 1);
  EXPECT_EQ(At(3, 1), 0);
}

TEST_F(ExploredImageTest, OutsideTheGridStaysClearAndLendsNoBorder) {
  // The grid's own cells unexplored, every other bit set: the image shows
  // nothing of the neighbouring maps, not even a border.
  std::fill(bits_.begin(), bits_.end(), 0xFF);
  for (int32_t row = 0; row < 64; ++row)
    for (int32_t col = 0; col < 64; ++col) {
      const int64_t bit = kField.start + int64_t{row} * 64 + col;
      bits_[bit >> 3] = static_cast<uint8_t>(bits_[bit >> 3] & ~(1u << (bit & 7)));
    }
  // The window starts 16 cells left of and above the grid.
  Build(&kField, {128, 300, 300, 200, 200, 0, 0, 0, 0});
  EXPECT_EQ(std::count(image_.begin(), image_.end(), 0), kSide * kSide);

  // Fully explored: pixels more than two from the grid stay 0.
  std::fill(bits_.begin(), bits_.end(), 0xFF);
  Build(&kField, {128, 300, 300, 200, 200, 0, 0, 0, 0});
  EXPECT_EQ(At(20, 20), 1);
  EXPECT_EQ(At(13, 20), 0);
  EXPECT_EQ(At(20, 13), 0);
  EXPECT_EQ(At(82, 20), 0) << "past the grid's last column and its border";
  EXPECT_EQ(At(20, 82), 0);
}

TEST_F(ExploredImageTest, GridLinesOnlyOnTheWorldMap) {
  // n = 512 with a cell a pixel: pixel (i, j) shows world cell (i, j).
  const ExploredImageRequest r{512, 450, 950, 800, 800, 0, 0, 0, 0};
  const ExploreRegion world{0, 368, 208, true};
  Build(&world, r);
  EXPECT_EQ(At(5, 16), 3);
  EXPECT_EQ(At(16, 5), 3);
  EXPECT_EQ(At(16, 16), 3) << "a crossing is lifted once";
  EXPECT_EQ(At(5, 5), 0);
  EXPECT_EQ(At(368, 16), 0) << "no line past the grid";
  EXPECT_EQ(At(16, 208), 0);
  Explore(world, 32, 40);
  Build(&world, r);
  EXPECT_EQ(At(32, 40), 4);
  EXPECT_EQ(At(32, 38), 5);

  // The same window on a field map of that size has none.
  const ExploreRegion field{76544, 368, 208, false};
  Build(&field, {512, 1600, 1600, 800, 800, 0, 0, 0, 0});
  EXPECT_EQ(std::count_if(image_.begin(), image_.end(), [](uint8_t p) { return p >= 3; }), 0);
}

TEST_F(ExploredImageTest, MatchesThePlainBuildOnRandomBitsAndWindows) {
  std::mt19937 rng(69);
  std::vector<uint8_t> plain(size_t{kSide} * kSide);
  for (uint8_t& b : bits_) b = static_cast<uint8_t>(rng() & rng());
  const ExploreRegion grids[] = {{0, 368, 208, true}, kField, {76544 + 1024 * 40, 200, 90, false}};
  for (int32_t trial = 0; trial < 24; ++trial) {
    const ExploreRegion& g = grids[trial % 3];
    const ExploredImageRequest r{trial % 2 == 0 ? 128 : 512,
                                 static_cast<int32_t>(rng() % 3000) - 1500,
                                 static_cast<int32_t>(rng() % 2000) - 1000,
                                 static_cast<int32_t>(rng() % 200) + 20,
                                 static_cast<int32_t>(rng() % 200) + 20,
                                 static_cast<int32_t>(rng() % 200) - 100,
                                 static_cast<int32_t>(rng() % 200) - 100,
                                 -50 * static_cast<int32_t>(rng() % 20),
                                 -50 * static_cast<int32_t>(rng() % 20)};
    Build(&g, r);
    BuildExploredMapImagePlain(plain.data(), bits_.data(), &g, r);
    ASSERT_EQ(image_, plain) << "trial " << trial;
  }
}

class SceneImageTest : public WorkAreaTest {
protected:
  void SetUp() override {
    WorkAreaTest::SetUp();
    main.rotatingTexture.image = image_.data();
    std::strcpy(main.mapRecord.name, "f01");
  }
  void TearDown() override {
    main.rotatingTexture.image = nullptr;
    WorkAreaTest::TearDown();
  }
  std::vector<uint8_t> image_ = std::vector<uint8_t>(size_t{kSide} * kSide, 0xAA);
};

TEST_F(SceneImageTest, NoImageFlagClearsOnlyTheUsedSquare) {
  game.flags.words[kNoExploredImageFlag] = 1;
  main.BuildExploredMapImage(0, 0, 45, 45);
  EXPECT_EQ(image_[127 * kSide + 127], 0);
  EXPECT_EQ(image_[127 * kSide + 128], 0xAA);
  EXPECT_EQ(image_[128 * kSide], 0xAA);
  game.flags.words[kBigMapFlag] = 1;
  main.BuildExploredMapImage(0, 0, 45, 45);
  EXPECT_EQ(std::count(image_.begin(), image_.end(), 0), kSide * kSide);
}

TEST_F(SceneImageTest, UnexploredMapGivesAnAllZeroImage) {
  main.mapRecord.exploreIndex = -1;
  std::memset(main.ExploreMask, 0xFF, sizeof main.ExploreMask);
  main.BuildExploredMapImage(0, 0, 45, 45);
  EXPECT_EQ(std::count(image_.begin(), image_.end(), 0), kSide * kSide);
  main.mapRecord.exploreIndex = 0;
  main.BuildExploredMapImage(0, 0, 45, 45);
  EXPECT_EQ(image_[64 * kSide + 64], 1) << "the world map round its centre";
}

}  // namespace
