// The map screen's frame on the headless recording.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field/map_screen.h"
#include "field/map_screen_draw.h"
#include "graphics/device/shader.h"
#include "render/text_renderer.h"
#include "shell/display.h"
#include "tests/render/draw_world.h"

namespace {

class MapScreenDrawTest : public DrawWorldTest {
protected:
  void SetUp() override {
    DrawWorldTest::SetUp();
    screen.textures[0] = Sheet(kTexFaceNames);
    screen.textures[1] = Sheet(kTexRuneFont);
    screen.textures[2] = Sheet(kTexConsoleButtons);
    MatIdentity(screen.view);
    MatIdentity(screen.billboard);
    MatIdentity(screen.projection);
    scene->window = &screen;
    scene->windowKind = kWindowKindMapScreen;
  }
  void TearDown() override {
    scene->window = nullptr;
    scene->windowKind = 0;
    SetLanguage(0);
    DrawWorldTest::TearDown();
  }
  // The tint of a polygon draw: the first four words of its colour upload.
  static float TintOf(const RecordedDraw& d) {
    const auto& uploads = d.constants[kStageVertex];
    return uploads.size() > 1 && !uploads[1].empty() ? uploads[1][0] : -1.0f;
  }
  std::vector<RecordedDraw> SheetDraws(TexSlot slot) const {
    std::vector<RecordedDraw> out;
    for (const RecordedDraw& d : Draws())
      if (d.slot == slot) out.push_back(d);
    return out;
  }

  MapScreenState screen;
};

TEST_F(MapScreenDrawTest, MapTabDrawsTheMapThenTheTrailFadingWithAgeThenTheParty) {
  screen.trailCount = 48;
  for (int32_t k = 0; k < 48; ++k) screen.trail[k][0] = k;
  MapScreenDraw(scene.get());
  const std::vector<RecordedDraw> draws = Draws();
  ASSERT_GE(draws.size(), 50u);
  EXPECT_EQ(draws[0].slot, screen.textures[0]) << "the world map first";
  EXPECT_FLOAT_EQ(TintOf(draws[0]), 1.0f) << "full grey on the map tab";
  const std::vector<RecordedDraw> icons = SheetDraws(screen.textures[2]);
  ASSERT_EQ(icons.size(), 49u) << "48 trail points and the party";
  EXPECT_EQ(icons[0].vertices[0].a, 255) << "the newest";
  EXPECT_EQ(icons[47].vertices[0].a, 10) << "(1 - (47 / 48)^2) * 255";
  EXPECT_EQ(icons[48].vertices[0].a, 255) << "the party last";
}

TEST_F(MapScreenDrawTest, WarpPointsOfAnotherNetworkAreGreyUnlessOpenedWithTheItem) {
  game->flags.words[542] = 1;
  screen.mode = 1;
  screen.tabFade = 7;
  for (int32_t i : {0, 1}) {
    screen.warpPoints[i].unlocked = 1;
    screen.warpPoints[i].arrangementPath[0] = 'a';
    screen.warpPoints[i].group = static_cast<int16_t>(i + 1);
  }
  const struct {
    const char* what;
    int32_t source, item;
    float other;
  } cases[] = {
      {"at a warp point", 1, 1, 0.25f},
      {"opened from the map tab without the item", 2, 0, 0.25f},
      {"with the item", 2, 1, 1.0f},
  };
  for (const auto& c : cases) {
    screen.warpSource = c.source;
    scene->itemCounts[684] = static_cast<int16_t>(c.item);
    Mark();
    MapScreenDraw(scene.get());
    const std::vector<RecordedDraw> draws = Draws();
    EXPECT_FLOAT_EQ(TintOf(draws[0]), 0.5f) << "the warp tab dims the map: " << c.what;
    const std::vector<RecordedDraw> icons = SheetDraws(screen.textures[2]);
    ASSERT_EQ(icons.size(), 3u) << c.what;
    EXPECT_FLOAT_EQ(TintOf(icons[0]), 1.0f) << "the party's network: " << c.what;
    EXPECT_FLOAT_EQ(TintOf(icons[1]), c.other) << c.what;
  }
}

TEST_F(MapScreenDrawTest, ExplorationPlateRightAlignsTheRatioOnlyInEnglish) {
  // Render pixels, two to a virtual unit; each text is its shadow, then itself.
  const struct {
    int32_t english;
    int32_t ratio;
    const char* shown;
    const char* percent;
    float label, sign;
    float start;  // the ratio's left edge; -1: its right edge at 904 (x 452)
  } cases[] = {
      {0, 5, "  0.5", "\x81\x93", 700.0f, 916.0f, 820.0f},
      {0, 1000, "100.0", "\x81\x93", 700.0f, 916.0f, 820.0f},
      {1, 5, "  0.5", "%", 736.0f, 912.0f, -1.0f},
      {1, 1000, "100.0", "%", 736.0f, 912.0f, -1.0f},
  };
  for (const auto& c : cases) {
    SetLanguage(static_cast<uint32_t>(c.english));
    screen.exploreRatio = c.ratio;
    Mark();
    MapScreenDrawPlate(&screen, scene.get());
    const std::vector<TextQuad> quads = TextQuads();
    ASSERT_GE(quads.size(), 6u) << c.ratio;
    EXPECT_EQ(quads[1].text, "T79");
    EXPECT_FLOAT_EQ(quads[1].x, c.label) << c.english;
    EXPECT_EQ(quads[3].text, c.percent);
    EXPECT_FLOAT_EQ(quads[3].x, c.sign) << c.english;
    EXPECT_EQ(quads[5].text, c.shown);
    if (c.start >= 0.0f) {
      EXPECT_FLOAT_EQ(quads[5].x, c.start) << c.ratio;
    } else {
      int32_t width = 0, height = 0;
      MeasureText(&global->text, c.shown, 1.25f, &width, &height, 1.0f);
      EXPECT_FLOAT_EQ(quads[5].x + 2.0f * static_cast<float>(width), 904.0f) << c.ratio;
    }
  }
}

}  // namespace
