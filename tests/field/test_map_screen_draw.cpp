// The map screen's frame on the headless recording.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/table/char_table.h"
#include "field/map_screen.h"
#include "field/map_screen_draw.h"
#include "graphics/device/shader.h"
#include "render/text_renderer.h"
#include "shell/display.h"
#include "tests/render/draw_world.h"

namespace {

// Stages a map screen for each test: the state is hooked into the scene as its window, and the
// drawing code's output is read back from the recorded draws. Each of the three texture slots gets
// a different sheet, so a test can tell the map's quads from the icons by slot alone.
class MapScreenDrawTest : public DrawWorldTest {
protected:
  void SetUp() override {
    DrawWorldTest::SetUp();
    screen.textures[0] = Sheet(kTexFaceNames);
    screen.textures[1] = Sheet(kTexRuneFont);
    screen.textures[2] = Sheet(kTexConsoleButtons);
    // With identity matrices a map coordinate goes to clip space unchanged, so map point (0, 0)
    // lands in the middle of the render. The cross hair test rests on this, and the label test
    // changes only the projection's scale.
    MatIdentity(screen.view);
    MatIdentity(screen.billboard);
    MatIdentity(screen.projection);
    scene->window = &screen;
    scene->windowKind = kWindowKindMapScreen;
  }
  // The scene holds a bare pointer to the fixture's own screen, so it is unhooked before the base
  // class takes the scene down. The language goes back to 0 because the plate test ends with
  // English set.
  void TearDown() override {
    scene->window = nullptr;
    scene->windowKind = 0;
    SetLanguage(0);
    DrawWorldTest::TearDown();
  }
  // The tint of a polygon draw: the first four words of its colour upload.
  static float TintOf(const RecordedDraw& d) {
    // Only the first component is returned, which is enough for the grey tints compared here. A
    // draw without a second upload gives -1, a value no test expects, so a missing tint fails
    // instead of passing as black.
    const auto& uploads = d.constants[kStageVertex];
    return uploads.size() > 1 && !uploads[1].empty() ? uploads[1][0] : -1.0f;
  }
  // Keeps the recording order, which the tests use as the drawing order: icons[0] was drawn before
  // icons[1]. The four-vertex condition leaves out draws from the same sheet that are not single
  // quads.
  std::vector<RecordedDraw> SheetDraws(TexSlot slot) const {
    std::vector<RecordedDraw> out;
    for (const RecordedDraw& d : Draws())
      if (d.slot == slot && d.vertices.size() == 4) out.push_back(d);
    return out;
  }

  MapScreenState screen;
};

TEST_F(MapScreenDrawTest, MapTabDrawsTheMapThenTheTrailFadingWithAgeThenTheParty) {
  screen.trailCount = 48;
  // Entry 0 is the newest point. Each x differs, so no two points of the trail coincide.
  for (int32_t k = 0; k < 48; ++k) screen.trail[k][0] = k;
  MapScreenDraw(scene.get());
  const std::vector<RecordedDraw> draws = Draws();
  // 50 is one map, 48 trail points and the party. It is a lower bound because the frame may record
  // other draws too; the icon count below is exact.
  ASSERT_GE(draws.size(), 50u);
  EXPECT_EQ(draws[0].slot, screen.textures[0]) << "the world map first";
  EXPECT_FLOAT_EQ(TintOf(draws[0]), 1.0f) << "full grey on the map tab";
  const std::vector<RecordedDraw> icons = SheetDraws(screen.textures[2]);
  ASSERT_EQ(icons.size(), 49u) << "48 trail points and the party";
  EXPECT_EQ(icons[0].vertices[0].a, 255) << "the newest";
  // (47 / 48)^2 is 0.9588, which leaves 0.0412 of 255, or 10.5; the alpha is cut to 10, not
  // rounded up. The oldest point therefore stays faintly visible.
  EXPECT_EQ(icons[47].vertices[0].a, 10) << "(1 - (47 / 48)^2) * 255";
  EXPECT_EQ(icons[48].vertices[0].a, 255) << "the party last";
}

TEST_F(MapScreenDrawTest, WarpPointsOfAnotherNetworkAreGreyUnlessOpenedWithTheItem) {
  game->flags.words[542] = 1;
  screen.mode = 1;
  screen.tabFade = 7;
  // Point 0 goes into group 1 and point 1 into group 2, so exactly one of them lies outside the
  // party's network. Their icons are drawn in index order, which is why icons[1] below is the
  // foreign one.
  for (int32_t i : {0, 1}) {
    screen.warpPoints[i].unlocked = 1;
    screen.warpPoints[i].arrangementPath[0] = 'a';
    screen.warpPoints[i].group = static_cast<int16_t>(i + 1);
  }
  // The last column is the tint expected for the foreign point. Holding the item is not enough:
  // the first case has it but came from source 1 and stays at 0.25. Only source 2 together with
  // the item gives full brightness.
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
    // Starts a fresh stretch of the recording for this case; without it draws[0] and the exact
    // icon count would include the cases before.
    Mark();
    MapScreenDraw(scene.get());
    const std::vector<RecordedDraw> draws = Draws();
    EXPECT_FLOAT_EQ(TintOf(draws[0]), 0.5f) << "the warp tab dims the map: " << c.what;
    const std::vector<RecordedDraw> icons = SheetDraws(screen.textures[2]);
    // The two warp points come first and one more icon follows them; its tint is not checked.
    ASSERT_EQ(icons.size(), 3u) << c.what;
    EXPECT_FLOAT_EQ(TintOf(icons[0]), 1.0f) << "the party's network: " << c.what;
    EXPECT_FLOAT_EQ(TintOf(icons[1]), c.other) << c.what;
  }
}

// The ratio counts tenths of a percent and is padded to five characters: 5 shows as "  0.5" and
// 1000 as "100.0". Outside English the text starts at a fixed x, while in English its right edge
// is fixed and the start depends on the measured width.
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
    // Because a shadow precedes each text, the texts themselves sit at the odd indices: 1 is the
    // label, 3 the percent sign and 5 the ratio. The sign is thus drawn before the number it
    // follows on screen.
    const std::vector<TextQuad> quads = TextQuads();
    ASSERT_GE(quads.size(), 6u) << c.ratio;
    EXPECT_EQ(quads[1].text, "T79");
    EXPECT_FLOAT_EQ(quads[1].x, c.label) << c.english;
    EXPECT_EQ(quads[3].text, c.percent);
    EXPECT_FLOAT_EQ(quads[3].x, c.sign) << c.english;
    EXPECT_EQ(quads[5].text, c.shown);
    std::vector<RecordedDraw> panels;
    // The vertex count tells the panel from the text quads, and 14 is the least that makes the
    // highest index checked below, 13, valid.
    for (const RecordedDraw& d : Draws())
      if (d.vertices.size() >= 14) panels.push_back(d);
    ASSERT_EQ(panels.size(), 1u);
    // The panel: outer corner, inner corner, ... (dark red, clear outside).
    const std::vector<RecordedVertex>& v = panels[0].vertices;
    // The inner edge lies 16 pixels inside the outer one, and the label starts exactly on it: 720
    // + 16 = 736 in English, 684 + 16 = 700 otherwise. Moving one without the other breaks this
    // alignment.
    const float left = c.english != 0 ? 720.0f : 684.0f, right = c.english != 0 ? 952.0f : 956.0f;
    const struct {
      int index;
      float x, y;
      uint8_t alpha;
    } corners[] = {{0, left, 72.0f, 0}, {1, left + 16.0f, 88.0f, 175}, {3, right - 16.0f, 88.0f, 175},
                   {4, right, 148.0f, 0}, {13, right - 16.0f, 132.0f, 175}};
    for (const auto& k : corners) {
      EXPECT_FLOAT_EQ(PixelX(v[k.index].x), k.x) << c.english << " vertex " << k.index;
      EXPECT_FLOAT_EQ(PixelY(v[k.index].y), k.y) << c.english << " vertex " << k.index;
      EXPECT_EQ(v[k.index].a, k.alpha) << c.english << " vertex " << k.index;
      EXPECT_EQ(v[k.index].r, 31) << c.english << " vertex " << k.index;
    }
    if (c.start >= 0.0f) {
      EXPECT_FLOAT_EQ(quads[5].x, c.start) << c.ratio;
    } else {
      int32_t width = 0, height = 0;
      // The width comes back in virtual units, hence the doubling before it is added to a pixel
      // position. The scale of 1.25 has to match the one the plate draws with, or the computed
      // right edge misses 904.
      MeasureText(&global->text, c.shown, 1.25f, &width, &height, 1.0f);
      EXPECT_FLOAT_EQ(quads[5].x + 2.0f * static_cast<float>(width), 904.0f) << c.ratio;
    }
  }
}

TEST_F(MapScreenDrawTest, CrossHairLinesFrameTheScreenPointWithAGapByZoom) {
  // The gap follows the zoom only while something is selected: 12 at zoom 0.625 and 32 at zoom 3.
  // With nothing selected it is 8, even though that case also has zoom 3.
  const struct {
    const char* what;
    int32_t selected;
    float zoom;
    float gap;
  } cases[] = {{"nothing selected", -1, 3.0f, 8.0f}, {"selected, nearest", 4, 0.625f, 12.0f}, {"selected, farthest", 4, 3.0f, 32.0f}};
  for (const auto& c : cases) {
    screen.selected = c.selected;
    screen.zoom = c.zoom;
    Mark();
    MapScreenDrawCrossHair(&screen, scene.get());
    std::vector<RecordedDraw> lines;
    for (const RecordedDraw& d : Draws())
      if (d.vertices.size() == 48) lines.push_back(d);
    ASSERT_EQ(lines.size(), 1u) << c.what;
    // The screen point of (0, 0) through identity matrices: the centre of
    // the 960 x 540 render.
    const std::vector<RecordedVertex>& v = lines[0].vertices;
    // The white outline ends one pixel further from the point than the black core. With a gap of 8
    // the first white line stops at y 261 and the first black one at 262; the white square's right
    // side ends at (489, 280), the black one's at (488, 279).
    const float g = c.gap;
    const struct {
      int index;
      float x, y;
      uint8_t grey;
    } points[] = {
        {0, 479.0f, 0.0f, 255},          {1, 479.0f, 270.0f - g - 1.0f, 255},  // the first white line
        {13, 489.0f - 8.0f + g, 269.0f, 255},                                  // from the right edge
        {23, 481.0f + g, 271.0f + g + 1.0f, 255},  // the outer square's right side, one longer
        {32, 480.0f, 0.0f, 0},           {33, 480.0f, 270.0f - g, 0},          // the first black line
        {47, 480.0f + g, 271.0f + g, 0},  // the black square's right side, one longer
    };
    for (const auto& p : points) {
      EXPECT_FLOAT_EQ(PixelX(v[p.index].x), p.x) << c.what << " vertex " << p.index;
      EXPECT_FLOAT_EQ(PixelY(v[p.index].y), p.y) << c.what << " vertex " << p.index;
      EXPECT_EQ(v[p.index].r, p.grey) << c.what << " vertex " << p.index;
    }
  }
}

TEST_F(MapScreenDrawTest, DestinationLabelStaysOnTheScreen) {
  // A thousandth of the map a clip unit: (mapX + 16, mapY) lands at x
  // 240 + 0.24 (mapX + 16), y 135 - 0.135 mapY in the 480 x 270 screen.
  screen.projection.m[0] = screen.projection.m[5] = 0.001f;
  screen.mode = 1;
  screen.selected = 3;
  std::strcpy(screen.warpPoints[3].name, "Harbour");
  int32_t width = 0;
  // The width is measured with the "#i" tag in front, the form the expected positions are based
  // on, while the recorded quad carries only "Harbour", since the tag itself is not drawn.
  MeasureTaggedText(&global->text, "#iHarbour", 12, 1.0f, &width, nullptr, nullptr);
  const float w = static_cast<float>(width);
  // The label sits 16 above its point: at mapY 0 the point is at y 135 and the label at 119. MapY
  // 1000 gives 0 - 16, which is held at 4. MapY -1100 puts the point at 283.5 and the label at
  // 267.5, past the bottom, so it moves up 36 to 231.5 and is placed at 231. At the sides, mapX
  // 884 centres on 456 and mapX -1016 on 0, so both are pushed inwards.
  const struct {
    const char* what;
    int16_t mapX, mapY;
    float left, top;  // virtual units
  } cases[] = {
      {"centred above its point", -16, 0, 240.0f - w / 2.0f, 119.0f},
      {"ending by 470", 884, 0, 470.0f - w, 119.0f},
      {"starting at 10", -1016, 0, 10.0f, 119.0f},
      {"at the top", -16, 1000, 240.0f - w / 2.0f, 4.0f},
      {"near the bottom", -16, -1000, 240.0f - w / 2.0f, 254.0f},
      {"past the bottom: 36 up", -16, -1100, 240.0f - w / 2.0f, 231.0f},
  };
  for (const auto& c : cases) {
    screen.warpPoints[3].mapX = c.mapX;
    screen.warpPoints[3].mapY = c.mapY;
    Mark();
    MapScreenDrawLabel(&screen, scene.get());
    const std::vector<TextQuad> quads = TextQuads();
    ASSERT_FALSE(quads.empty()) << c.what;
    // The last quad is the text itself, drawn over its shadow.
    const TextQuad& text = quads.back();
    EXPECT_EQ(text.text, "Harbour") << c.what;
    // Render pixels: two a unit, from the whole units the text is placed at.
    EXPECT_FLOAT_EQ(text.x, 2.0f * std::floor(c.left)) << c.what;
    EXPECT_FLOAT_EQ(text.y, 2.0f * c.top) << c.what;
  }
}

TEST_F(MapScreenDrawTest, GroupsShowABalloonAtTheLandmarksHeightAndTheDecidedMarkerItsIcon) {
  // A place (kind 50) whose landmark record stands 20 high, and an anchor
  // without a landmark.
  Map3DConRecord landmark{};
  // Heights are negative upwards, so a landmark 20 high is stored as -20. The record is found by
  // its id, which equals the marker's kind.
  landmark.id = 50;
  landmark.values[0] = -20.0f;
  game->map3DCon.records = &landmark;
  game->map3DCon.count = 1;
  scene->mapMarkers[3].kind = 50;
  scene->mapMarkers[3].x = 100;
  scene->mapMarkers[3].y = 40;
  scene->mapMarkers[4].kind = 5;
  scene->mapMarkers[4].x = 200;
  scene->mapMarkers[4].y = 60;
  scene->mapMarkers[6].kind = 5;
  scene->mapMarkers[6].x = 10;
  scene->mapMarkers[6].y = 20;
  MarkerGroupEntry entries[1] = {{2, 1}};
  // The first field of a group is the index of the marker it hangs on, here 3 and 4, as the anchor
  // positions below confirm. Both groups share the one entry.
  MarkerGroup groups[2] = {{3, 4, 1, entries}, {4, 1, 1, entries}};
  screen.groups = groups;
  screen.groupCount = 2;
  // Marker 6 is the decided one. It belongs to no group, so its icon is drawn flat on the map at
  // height 0, 16 further along x and y than the marker's stored position.
  screen.decided = 6;
  Mark();
  MapScreenDraw(scene.get());
  // Each quad's world translation is the first matrix of its vertex upload.
  const auto at = [](const RecordedDraw& d) {
    const std::vector<float>& m = d.constants[kStageVertex][0];
    return std::vector<float>{m[12], m[13], m[14]};
  };
  const auto corner = [](const RecordedDraw& d) {
    const RecordedVertex& v = d.vertices[0];
    return std::vector<float>{v.x, v.y, v.z};
  };
  const std::vector<RecordedDraw> quads = SheetDraws(screen.textures[2]);
  // Finds the first balloon by the left edge of its picture in the sheet. If none matches, the
  // index stays at the size of the list and the next assertion fails.
  size_t first = quads.size();
  for (size_t i = 0; i < quads.size() && first == quads.size(); ++i)
    if (std::fabs(quads[i].vertices[0].u - 0.906739f) < 1e-5f) first = i;
  ASSERT_EQ(quads.size(), first + 4) << "the last draws: two balloons, each with its icon";
  // Without a quad before the balloons, first - 1 would wrap round, as the index is unsigned.
  ASSERT_GE(first, 1u);
  EXPECT_EQ(at(quads[first - 1]), (std::vector<float>{26, 36, 0})) << "the decided marker's icon";
  EXPECT_EQ(corner(quads[first - 1]), (std::vector<float>{-8, -8, 0})) << "turned to the camera";
  // Marker position plus 16 on each axis: (100, 40) gives (116, 56). Without a landmark the height
  // is 1, not 0.
  const struct {
    float x, y, h;
  } anchors[] = {{116.0f, 56.0f, -20.0f}, {216.0f, 76.0f, 1.0f}};
  for (size_t i = 0; i < 2; ++i) {
    const RecordedDraw& balloon = quads[first + 2 * i];
    const RecordedDraw& icon = quads[first + 2 * i + 1];
    EXPECT_EQ(at(balloon), (std::vector<float>{anchors[i].x, anchors[i].y, anchors[i].h})) << i;
    // Standing: 12 each way, rising 32 up the map and leaning 16 to the viewer.
    EXPECT_EQ(corner(balloon), (std::vector<float>{-12, -32, -16})) << i;
    EXPECT_FLOAT_EQ(balloon.vertices[0].v, 0.344238f) << i;
    EXPECT_FLOAT_EQ(balloon.vertices[3].u, 0.999512f) << i;
    EXPECT_FLOAT_EQ(balloon.vertices[3].v, 0.468262f) << i;
    // The icon sits 12 up the map and 6 nearer the viewer than its balloon, for the first group at
    // (116, 44, -26). That is the balloon's own slope of two up to one forward, so the icon lies
    // along its face.
    EXPECT_EQ(at(icon), (std::vector<float>{anchors[i].x, anchors[i].y - 12.0f, anchors[i].h - 6.0f})) << i;
    EXPECT_EQ(corner(icon), (std::vector<float>{-8, -16, -8})) << i;
  }
  // The game and the screen point at locals of this test, so the pointers are cleared before those
  // go out of scope and before the fixture is torn down.
  game->map3DCon.records = nullptr;
  game->map3DCon.count = 0;
  screen.groups = nullptr;
  screen.groupCount = 0;
  for (MapMarker& m : scene->mapMarkers) m = MapMarker{};
}

}  // namespace
