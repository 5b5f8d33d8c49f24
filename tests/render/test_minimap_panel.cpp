// The minimap panel on the headless recording: when it shows and how it
// fades, its markers, monsters and party, the ring and the day clock of the
// round map, and the full map's height gauge and icon layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "actor/actor_pools.h"
#include "actor/char_mgr.h"
#include "graphics/device/graphics_host.h"
#include "graphics/texture/render_target.h"
#include "model/model_node.h"
#include "render/minimap_panel.h"
#include "shell/display.h"
#include "ui/minimap_icon.h"
#include "ui/ui_pools.h"
#include "tests/render/draw_world.h"

namespace {

class MinimapPanelTest : public DrawWorldTest {
protected:
  void SetUp() override {
    DrawWorldTest::SetUp();
    // A map counts as having a minimap when this model is set; with null the panel fades out and
    // draws nothing. An empty node is enough.
    scene->mapRecord.models[2] = &minimap_;
    scene->hudAlpha = 1.0f;
    game->minimapMode = 1;
    // The full map's height marker comes from this sheet. Its size matters, as the expected
    // texture coordinates are fractions of 256 and 128.
    game->gameTextures[kWindowFrameSheet] = tex->Create("t_ifwin", 256, 128, nullptr, nullptr, 0, 0);
  }
  void TearDown() override {
    // The system data is reached through a global getter, so a "minimap off" byte left by one test
    // would hide the panel in the next.
    GetSystemData().SetByte(2, 0);
    DrawWorldTest::TearDown();
  }

  // As the HUD calls it: the 960-wide layout pushed, pixel positions.
  int32_t DrawRound() {
    GraphicsHost& host = GetGraphicsHost();
    PushHiResLayout();
    host.SetPixelCoordMode(true);
    const int32_t drawn = DrawMinimapPanel(*game);
    host.SetPixelCoordMode(false);
    PopHiResLayout();
    return drawn;
  }
  // The battle sheet's rectangles, without the half-day fan (whose triangles
  // all start at the plate's centre).
  std::vector<DrawnRect> BattleRects() const {
    std::vector<DrawnRect> rects = ListRects(Sheet(kBattleHudSheet));
    // The plate spans 740 to 820 and 4 to 84, so its centre is (780, 44). Taking the fan out keeps
    // the indices of the remaining rectangles fixed, whatever number of triangles the hour needs.
    std::erase_if(rects, [](const DrawnRect& r) { return r.x0 == 780 && r.y0 == 44; });
    return rects;
  }

private:
  ModelNode minimap_{};
};

TEST_F(MinimapPanelTest, VisibilityAndFade) {
  struct Case {
    const char* name;
    int16_t mode;
    uint8_t timer, off, hudHidden;
    bool boss, noMinimap;
    float hud, before, after;
    int32_t result;
  };
  // A hidden panel loses 0.1 a draw and stops at 0, so 0.05 ends at 0. A shown one gains 0.1 up to
  // 1, but just 0.01 when it starts near 0 (0.02 to 0.03). At HUD alpha 0.8 the fade falls
  // although the panel is still drawn and 1 returned. The full map under a hidden HUD returns 0
  // and leaves the fade as it was.
  const Case cases[] = {
      {"timer mode", 1, 1, 0, 0, false, false, 1.0f, 0.5f, 0.4f, 0},
      {"boss, already out", 1, 0, 0, 0, true, false, 1.0f, 0.0f, 0.0f, 0},
      {"boss, nearly out", 3, 0, 0, 0, true, false, 1.0f, 0.05f, 0.0f, 0},
      {"map without a minimap", 1, 0, 0, 0, false, true, 1.0f, 0.3f, 0.2f, 0},
      {"mode 4", 4, 0, 0, 0, false, false, 1.0f, 1.0f, 0.9f, 0},
      {"mode 1, minimap off", 1, 0, 1, 0, false, false, 1.0f, 1.0f, 0.9f, 0},
      {"mode 3 ignores the setting", 3, 0, 1, 0, false, false, 1.0f, 0.5f, 0.6f, 1},
      {"HUD alpha 0.8", 1, 0, 0, 0, false, false, 0.8f, 0.5f, 0.4f, 1},
      {"creeping in", 1, 0, 0, 0, false, false, 1.0f, 0.02f, 0.03f, 1},
      {"at the top", 1, 0, 0, 0, false, false, 1.0f, 0.95f, 1.0f, 1},
      {"full map, HUD hidden", 2, 0, 0, 1, false, false, 1.0f, 0.5f, 0.5f, 0},
  };
  ModelNode model{};
  CCharMgr boss;
  for (const Case& c : cases) {
    Mark();
    game->minimapMode = c.mode;
    scene->timerMode = c.timer;
    GetSystemData().SetByte(2, c.off);
    // Bit 0x10 is the one that hides the HUD for the full map.
    game->EventStateBits = c.hudHidden != 0 ? 0x10 : 0;
    game->currentBoss = c.boss ? &boss : nullptr;
    scene->mapRecord.models[2] = c.noMinimap ? nullptr : &model;
    scene->hudAlpha = c.hud;
    scene->minimapFade = c.before;
    EXPECT_EQ(DrawRound(), c.result) << c.name;
    EXPECT_NEAR(scene->minimapFade, c.after, 1e-6) << c.name;
    // A result of 0 has to mean that nothing at all was drawn, not just that the panel was faint.
    if (c.result == 0) {
      EXPECT_TRUE(Draws().empty()) << c.name;
    }
  }
  // The boss lives on this function's stack, so the game must not keep the pointer.
  game->currentBoss = nullptr;
}

TEST_F(MinimapPanelTest, RingAndClockFaceTakeThePanelAlpha) {
  scene->minimapFade = 0.5f;  // becomes 0.6
  scene->hudAlpha = 1.0f;
  game->flags.words[537] = 0;  // the clock stands: the face fades from 1.0 to 0.8
  ASSERT_EQ(DrawRound(), 1);
  // Draw order fixes the indices: the ring comes first, then the clock face.
  const std::vector<DrawnRect> rects = BattleRects();
  ASSERT_GE(rects.size(), 2u);
  EXPECT_EQ(rects[0].x0, 804);
  EXPECT_EQ(rects[0].y1, 176);
  EXPECT_EQ(rects[0].x1, 969);
  EXPECT_FLOAT_EQ(rects[0].u0 * kIconSheet, 288);
  EXPECT_EQ(rects[0].a, 153);  // 0.6
  EXPECT_EQ(rects[1].x0, 737);
  EXPECT_EQ(rects[1].x1, 833);
  EXPECT_FLOAT_EQ(rects[1].u0 * kIconSheet, 193);
  // The face's own fade multiplies with the panel's: 0.8 x 0.6 x 255 = 122.4, stored as 122.
  EXPECT_EQ(rects[1].a, 122);  // 0.8 x 0.6
  EXPECT_FLOAT_EQ(scene->clockFaceFade, 0.8f);
  game->flags.words[537] = 1;  // the clock runs
  DrawRound();
  // One draw with the clock running is enough to bring the face back from 0.8 to full.
  EXPECT_FLOAT_EQ(scene->clockFaceFade, 1.0f);
}

TEST_F(MinimapPanelTest, MapPictureIsADiscOfSixteenSlices) {
  UserRenderTarget target{};
  // The texture is larger than the 100 x 50 picture in it, so the disc may sample only that part.
  target.color_slot = tex->Create("t_mmp", 128, 64, nullptr, nullptr, 0, 0);
  target.width = 100;
  target.height = 50;
  // The game's own target comes back for the shut-down to release.
  UserRenderTarget* const own = game->miniMapTarget;
  game->miniMapTarget = &target;
  scene->minimapFade = 1.0f;
  DrawRound();
  std::vector<RecordedDraw> fans;
  for (const RecordedDraw& d : Draws())
    if (d.slot == target.color_slot) fans.push_back(d);
  // Put back before the first ASSERT, which leaves the function on failure; the game would
  // otherwise keep a pointer to the local target.
  game->miniMapTarget = own;
  ASSERT_EQ(fans.size(), 1u);
  const std::vector<RecordedVertex>& v = fans[0].vertices;
  ASSERT_EQ(v.size(), 48u) << "16 triangles";
  // The part of the texture that the picture covers, with half a texel added to the texture's
  // size. The disc's centre samples the middle of that part.
  const float su = 100.0f / 128.5f, sv = 50.0f / 64.5f;
  // The first slice: the centre, straight up, then pi / 8 round.
  EXPECT_NEAR(PixelX(v[0].x), 876, 0.01);
  EXPECT_NEAR(PixelY(v[0].y), 83, 0.01);
  EXPECT_NEAR(v[0].u, 0.5f * su, 1e-4);
  EXPECT_NEAR(v[0].v, 0.5f * sv, 1e-4);
  EXPECT_NEAR(PixelX(v[1].x), 876, 0.01);
  EXPECT_NEAR(PixelY(v[1].y), 11, 0.01);
  EXPECT_NEAR(v[1].v, 0.0f, 1e-4);
  // The rim has a radius of 72 units (83 - 11), and slices run clockwise from the top: sine to the
  // right, cosine upwards.
  EXPECT_NEAR(PixelX(v[2].x), 876 + 72 * std::sin(0.392699f), 0.01);
  EXPECT_NEAR(PixelY(v[2].y), 83 - 72 * std::cos(0.392699f), 0.01);
  // The last slice closes on the first rim point.
  EXPECT_NEAR(PixelX(v[47].x), 876, 0.01);
  EXPECT_NEAR(PixelY(v[47].y), 11, 0.01);
  EXPECT_EQ(v[0].a, 191);  // 0.75 x 255
  EXPECT_EQ(v[0].r, 255);
}

TEST_F(MinimapPanelTest, MonsterDots) {
  struct Case {
    const char* name;
    uint32_t kind;
    float east, up;
    int32_t flagA, flagB;
    std::vector<float> rect;  // x0, y0, x1, y1 in layout units; empty none
    uint8_t alpha;
  };
  // Word 700 is the set flag and 701 the clear one that the cases refer to.
  game->flags.words[700] = 1;
  // One world unit is 1.6 panel units, so 40 east lands at 876 + 64 = 940, and 45 east reaches the
  // 72-unit radius and is clipped. A monster's dot is 2 units wide, another character's 3. Alpha
  // falls with height: 5 above gives half (127), 10 above the floor of 0.2 (51). For flag a, -1
  // sets no condition and another word must be set; flag b hides the dot when its word is set. A
  // pair of zeros gives no dot.
  const Case cases[] = {
      {"monster 40 east", 0x6, 40, 0, -1, 0, {939, 82, 941, 84}, 255},
      {"other character", 0x2, 40, 0, -1, 0, {939, 82, 942, 85}, 255},
      {"10 above: faded to the floor", 0x6, 0, 10, -1, 0, {875, 82, 877, 84}, 51},
      {"5 above", 0x6, 0, 5, 700, 0, {875, 82, 877, 84}, 127},
      {"flag a clear", 0x6, 0, 0, 701, 0, {}, 0},
      {"flag b set", 0x6, 0, 0, -1, 700, {}, 0},
      {"no pairs", 0x6, 0, 0, 0, 0, {}, 0},
      {"past the clip", 0x6, 45, 0, -1, 0, {}, 0},
      {"bit 8", 0xE, 0, 0, -1, 0, {}, 0},
      {"a party character", 0x1, 0, 0, -1, 0, {}, 0},
  };
  scene->minimapFade = 1.0f;
  const Vec4 centre{100.0f, 50.0f, 7.0f, 1.0f};
  *scene->camera.GetLookAtPtr() = centre;
  CCharMgr dot;
  void* items[1] = {&dot};
  void** const saved_items = ObjectArray.items;
  const uint32_t saved_count = ObjectArray.count;
  // The object list is swapped for a one-entry array, so a recorded fill can come from no other
  // object. The saved pointer and count must go back together.
  ObjectArray.items = items;
  ObjectArray.count = 1;
  for (const Case& c : cases) {
    Mark();
    dot.kind = c.kind;
    dot.status.hp = 10.0f;
    dot.SetPos(centre.x + c.east, centre.y, centre.z + c.up);
    dot.appearFlags[0][0] = c.flagA;
    dot.appearFlags[0][1] = c.flagB;
    DrawRound();
    std::vector<std::vector<float>> fills;
    // Each entry holds the four corners and then the alpha, so the first four values can be
    // compared with the case's rectangle in one go.
    for (const RecordedDraw& d : Draws())
      if (d.stride == 16 && d.vertices.size() == 4)
        fills.push_back({PixelX(d.vertices[0].x), PixelY(d.vertices[0].y), PixelX(d.vertices[3].x),
                         PixelY(d.vertices[3].y), static_cast<float>(d.vertices[0].a)});
    if (c.rect.empty()) {
      EXPECT_TRUE(fills.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(fills.size(), 1u) << c.name;
    EXPECT_EQ(std::vector<float>(fills[0].begin(), fills[0].begin() + 4), c.rect) << c.name;
    EXPECT_EQ(fills[0][4], c.alpha) << c.name;
  }
  // The boss and the fainted have no dot.
  dot.kind = 0x6;
  dot.SetPos(centre.x, centre.y, centre.z);
  dot.appearFlags[0][0] = -1;
  dot.appearFlags[0][1] = 0;
  game->currentBoss = &dot;
  Mark();
  DrawRound();
  const auto any_fill = [&] {
    for (const RecordedDraw& d : Draws())
      if (d.stride == 16 && d.vertices.size() == 4) return true;
    return false;
  };
  EXPECT_FALSE(any_fill());
  game->currentBoss = nullptr;
  // Health of 0.5 is above zero but still counts as fainted.
  dot.status.hp = 0.5f;
  Mark();
  DrawRound();
  EXPECT_FALSE(any_fill());
  // The items array is local, so the list must not point at it after the test.
  ObjectArray.items = saved_items;
  ObjectArray.count = saved_count;
}

TEST_F(MinimapPanelTest, DayClockDialAndSun) {
  struct Case {
    int32_t clock, daylightOff;  // flag words 514 and 515
    float hours;      // cached
    float dialRow;    // texel v of the dial
    int32_t k;        // the sun or moon's offset; -1 none
    float sunRow;
    float plateRow;
  };
  // The cached hour is 8 + clock / 900: 3600 gives 12 and 12600 gives 22. The dial's h is two
  // hours later, modulo 24. The offset k fits 56 x (1 - (h mod 12) / 12) cut to a whole number: h
  // 10 gives 9, h 2 and h 14 give 46, midnight gives 56. At h 14 the dial, sun and plate rows
  // differ from those at h 0, 2 and 10.
  const Case cases[] = {
      {0, 0, 8.0f, 320, 9, 376, 208},        // h 10
      {14400, 0, 24.0f, 320, 46, 376, 208},  // h 2
      {12600, 0, 22.0f, 320, 56, 376, 208},  // h 24 is midnight, 0
      {3600, 0, 12.0f, 376, 46, 320, 128},   // h 14
      {0, 1, 8.0f, 432, -1, 0, 208},         // fixed white light: no sun or moon
  };
  for (const Case& c : cases) {
    Mark();
    game->flags.words[kClockFlag] = static_cast<uint32_t>(c.clock);
    game->flags.words[515] = static_cast<uint32_t>(c.daylightOff);
    scene->minimapFade = 1.0f;
    ASSERT_EQ(DrawRound(), 1);
    EXPECT_FLOAT_EQ(scene->hourCache, c.hours) << c.clock;
    const std::vector<DrawnRect> rects = BattleRects();
    // Ring, clock face, dial, sun or moon, plate, in that order. Without a sun or moon the plate
    // moves up one index, which is why it is read with back().
    ASSERT_EQ(rects.size(), c.k >= 0 ? 5u : 4u) << c.clock;
    const DrawnRect& dial = rects[2];
    EXPECT_EQ(dial.x0, 753);
    EXPECT_EQ(dial.y0, 18);
    EXPECT_FLOAT_EQ(dial.u0 * kIconSheet, 161);
    EXPECT_FLOAT_EQ(dial.v0 * kIconSheet, c.dialRow) << c.clock;
    if (c.k >= 0) {
      const DrawnRect& sun = rects[3];
      // The sun or moon travels on a diagonal: as k shrinks it moves left and down by equal
      // amounts.
      EXPECT_EQ(sun.x0, 754 + c.k) << c.clock;
      EXPECT_EQ(sun.y0, 18 - c.k) << c.clock;
      EXPECT_FLOAT_EQ(sun.v0 * kIconSheet, c.sunRow) << c.clock;
    }
    EXPECT_FLOAT_EQ(rects.back().v0 * kIconSheet, c.plateRow) << c.clock;
    EXPECT_EQ(rects.back().x0, 740);
  }
  // A clock that stands still keeps the cached hour.
  scene->hourCache = 3.0f;
  DrawRound();
  EXPECT_FLOAT_EQ(scene->hourCache, 3.0f);
}

TEST_F(MinimapPanelTest, DestinationInsideOrAsARimArrow) {
  // Centre and texel u of the sprites on the battle sheet, in layout units.
  const auto marks = [&] {
    std::vector<std::array<float, 3>> out;
    for (const RecordedDraw& d : Draws()) {
      if (d.slot != Sheet(kBattleHudSheet) || d.vertices.size() != 4 || d.stride != 24) continue;
      float x = 0, y = 0, u = 1;
      for (const RecordedVertex& v : d.vertices) {
        // Sprites keep y growing downwards in their clip positions.
        x += PixelX(v.x) / 4, y += (v.y + 1.0f) * (kHeight / 2) / 4;
        // The smallest u is the sprite's left edge on the sheet, which tells the plain mark
        // (0.1875) from the rim arrow (0.125977).
        u = std::min(u, v.u);
      }
      out.push_back({x, y, u});
    }
    return out;
  };
  struct Case {
    const char* name;
    int16_t mode;
    float x, y;  // from the look-at
    float cx, cy, u;
    float scale;  // layout units a pixel
    int32_t origin = 0;  // the minimap origin's x
  };
  // Five units north-east move the mark by 5 x 1.6 = 8 on the round map. Far targets are held at
  // 56 units from the centre there, and at 120 on the full map, whose centre is (240, 136). There
  // a world unit is 272 / 135, or about 2 units. An origin of 5 shifts the round map's mark by 2 x
  // 5 x 1.6 = 16 to the left.
  const Case cases[] = {
      {"at the centre", 1, 0, 0, 876 - 4 + 4, 83 - 4 + 4, 0.1875f, 1},
      {"a little north-east", 3, 5, 5, 876 + 8, 83 - 8, 0.1875f, 1},
      {"far east", 1, 1000, 0, 876 + 56, 83, 0.125977f, 1},
      {"far north, full map", 2, 0, 1000, 240, 136 - 120, 0.125977f, 0.5f},
      // The origin counts twice on the round map, once on the full map.
      {"origin moved", 1, 0, 0, 876 - 2 * 5 * 1.6f, 83, 0.1875f, 1, 5},
      {"origin moved, full map", 2, 0, 0, 240 - 5 * 272 / 135.0f, 136, 0.1875f, 0.5f, 5},
  };
  scene->camera.GetLookAtPtr()->x = 30.0f;
  scene->camera.GetLookAtPtr()->y = -12.0f;
  scene->minimapFade = 1.0f;
  scene->mapRecord.heightMax = 1;
  for (const Case& c : cases) {
    Mark();
    game->minimapMode = c.mode;
    game->flags.words[532] = static_cast<uint32_t>(c.origin);
    // With -1 the place comes from mapPinPos; -2, used further down, means that there is no pin.
    scene->mapPinIndex = -1;
    scene->mapPinPos[0] = 30.0f + c.x;
    scene->mapPinPos[1] = -12.0f + c.y;
    // The full map is drawn without the 960-wide layout, so its pixels are halved by the case's
    // scale.
    if (c.mode == 2)
      DrawMinimapPanel(*game);
    else
      DrawRound();
    const auto drawn = marks();
    ASSERT_EQ(drawn.size(), 1u) << c.name;
    EXPECT_NEAR(drawn[0][0] * c.scale, c.cx, 0.6f) << c.name;
    EXPECT_NEAR(drawn[0][1] * c.scale, c.cy, 0.6f) << c.name;
    EXPECT_NEAR(drawn[0][2], c.u, 0.003f) << c.name;
  }
  // None without a pin, and none on a world map.
  scene->mapPinIndex = -2;
  Mark();
  DrawRound();
  EXPECT_TRUE(marks().empty());
  scene->mapPinIndex = 0;
  scene->mapRecord.mapKind = 1;
  // No Mark() since the last draw, so the empty result covers both recordings together.
  DrawRound();
  EXPECT_TRUE(marks().empty());
}

TEST_F(MinimapPanelTest, FullMapHeightGauge) {
  game->minimapMode = 2;
  scene->hudAlpha = 0.8f;
  scene->mapRecord.heightMin = -20;
  scene->mapRecord.heightMax = 80;
  // The range is -20 to 80, so 5 is (5 + 20) / 100 = 0.25 of the way up. The gauge counts from the
  // top, which makes it 0.75 of the bar's 204 units.
  scene->camera.GetLookAtPtr()->z = 5.0f;  // a quarter up
  ASSERT_EQ(DrawMinimapPanel(*game), 1);
  // In the virtual screen: two render pixels a unit.
  const std::vector<DrawnRect> markers = ListRects(game->gameTextures[kWindowFrameSheet]);
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_NEAR(markers[0].x0, 2 * 458, 0.01);
  EXPECT_NEAR(markers[0].y0, 2 * 185, 0.01);  // 0.75 x 204 + 32
  EXPECT_NEAR(markers[0].x1, 2 * 474, 0.01);
  EXPECT_NEAR(markers[0].y1, 2 * 189, 0.01);
  EXPECT_NEAR(markers[0].u0, 96.0f / 256, 1e-4);
  EXPECT_NEAR(markers[0].v1, 8.0f / 128, 1e-4);
  // The full map takes the HUD alpha directly: 0.8 x 255 = 204.
  EXPECT_EQ(markers[0].a, 204);
  std::vector<std::string> labels;
  // Keeping just pure white leaves out the labels' drop shadows.
  for (const TextQuad& q : TextQuads())
    if (q.rgb == 0xFFFFFF) labels.push_back(q.text);
  EXPECT_EQ(labels, (std::vector<std::string>{"High", "Low"}));
  EXPECT_TRUE(BattleRects().empty()) << "no ring or clock";

  // A map whose height range is empty gets the bar and labels, no marker.
  for (int32_t top : {-20, -30}) {
    Mark();
    scene->mapRecord.heightMax = top;
    ASSERT_EQ(DrawMinimapPanel(*game), 1);
    EXPECT_TRUE(ListRects(game->gameTextures[kWindowFrameSheet]).empty()) << top;
    EXPECT_FALSE(TextQuads().empty());
  }
}

// Bounding box of every draw on the slot since Mark(), in render pixels.
struct Box {
  // The corners are in the 960 x 540 picture, while u0 and v0 are the least texture coordinates.
  // The colour is that of the first vertex alone.
  float x0, y0, x1, y1, u0, v0;
  uint8_t r, g, b, a;
  size_t vertices;
};

// Gives one box for each matching draw, in draw order, and doesn't merge them. A negative slot
// accepts every texture; the stride then picks the kind of vertex, 16 for plain fills and 24 for
// textured ones.
std::vector<Box> Boxes(const std::vector<RecordedDraw>& draws, int32_t slot, uint32_t stride) {
  std::vector<Box> out;
  for (const RecordedDraw& d : draws) {
    if ((slot >= 0 && d.slot != slot) || d.stride != stride || d.vertices.empty()) continue;
    // The limits start inside out, so the first vertex sets all of them.
    Box b{1e9f, 1e9f, -1e9f, -1e9f, 1e9f, 1e9f, d.vertices[0].r, d.vertices[0].g, d.vertices[0].b,
          d.vertices[0].a, d.vertices.size()};
    for (const RecordedVertex& v : d.vertices) {
      // Clip positions run from -1 to 1, with y upwards, so y is turned over. Rounding to
      // hundredths of a pixel removes float noise.
      const float x = std::round((v.x + 1.0f) * 480.0f * 100.0f) / 100.0f;
      const float y = std::round((1.0f - v.y) * 270.0f * 100.0f) / 100.0f;
      b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x), b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
      b.u0 = std::min(b.u0, v.u), b.v0 = std::min(b.v0, v.v);
    }
    out.push_back(b);
  }
  return out;
}

TEST_F(MinimapPanelTest, MapMarkersOfTheArea) {
  const TexSlot icons = tex->Create("t_mapicon", 256, 256, nullptr, nullptr, 0, 0);
  global->system_textures[kMapIconSheet] = icons;
  Map3DConRecord entries[2] = {};
  entries[0].id = 50;
  entries[0].value = 9;
  game->map3DCon.records = entries;
  // Only the first record is counted, so code 50 is found and stands for icon value 9, while code
  // 51 has no entry.
  game->map3DCon.count = 1;
  scene->mapRecord.areaPair[0] = 7;
  scene->mapRecord.areaPair[1] = 8;
  *scene->camera.GetLookAtPtr() = Vec4{100.0f, 50.0f, 0.0f, 1.0f};
  scene->minimapFade = 1.0f;
  struct Case {
    const char* name;
    int16_t kind;
    uint32_t a, b;
    float east, north;
    float column, row;  // -1: not drawn
  };
  // The sheet has eight icons a row and the cell is the value plus 7: 8 gives cell 15 (column 7,
  // row 1), 9 gives cell 16 (column 0, row 2). The marker's pair must equal the map's 7 and 8,
  // except that a pair of zeros fits any map. Reach is measured round: 34 east and north is 54
  // panel units on each axis but 77 along the diagonal, past the rim at 72.
  const Case cases[] = {
      {"kind 8", 8, 7, 8, 10, 0, 7, 1},
      {"kind 9", 9, 7, 8, 0, 0, 0, 2},
      {"every map", 1, 0, 0, 0, 0, 0, 1},
      {"code in the table", 50, 7, 8, 0, 0, 0, 2},
      {"code missing", 51, 7, 8, 0, 0, -1, 0},
      {"kind 42", 42, 7, 8, 0, 0, -1, 0},
      {"another area", 8, 7, 9, 0, 0, -1, 0},
      {"50 east: out of reach", 8, 7, 8, 50, 0, -1, 0},
      {"34 east and north: too far round", 8, 7, 8, 34, 34, -1, 0},
  };
  for (const Case& c : cases) {
    scene->mapMarkers[0] = MapMarker{c.kind, -1, 0, 0, 0, 100.0f + c.east, 50.0f + c.north, {c.a, c.b}, 0};
    Mark();
    ASSERT_EQ(DrawRound(), 1);
    const std::vector<Box> drawn = Boxes(Draws(), icons, 24);
    if (c.column < 0) {
      EXPECT_TRUE(drawn.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(drawn.size(), 1u) << c.name;
    // Sampling starts half a texel inside the cell, which is the 0.5 / 256.
    EXPECT_NEAR(drawn[0].u0, c.column / 8 + 0.5f / 256, 1e-5) << c.name;
    EXPECT_NEAR(drawn[0].v0, c.row / 8 + 0.5f / 256, 1e-5) << c.name;
    // 16 across round the rounded point, 1.6 panel units a world unit.
    EXPECT_NEAR((drawn[0].x0 + drawn[0].x1) / 2, 876 + 16 * c.east / 10, 0.6) << c.name;
    EXPECT_NEAR(drawn[0].x1 - drawn[0].x0, 16, 0.6) << c.name;
  }
  // The map's offset (flag words 532 and 533) moves the centre the markers
  // are placed around.
  const auto drawAt = [&](float x, float y) {
    scene->mapMarkers[0] = MapMarker{8, -1, 0, 0, 0, x, y, {7, 8}, 0};
    Mark();
    EXPECT_EQ(DrawRound(), 1);
    const std::vector<Box> drawn = Boxes(Draws(), icons, 24);
    // Unless exactly one marker is drawn, an empty box comes back. Its centre of 0 then fails the
    // check against 876 below.
    return drawn.size() == 1 ? drawn[0] : Box{};
  };
  const Box still = drawAt(100.0f, 50.0f);
  game->flags.words[532] = 10;
  // The flag words are unsigned, so a negative offset is stored through a cast and must be read
  // back as signed.
  game->flags.words[533] = static_cast<uint32_t>(-5);
  // The marker moves by the same (10, -5) as the offset, so it has to land where it was before.
  const Box moved = drawAt(110.0f, 45.0f);
  EXPECT_NEAR(moved.x0, still.x0, 0.01);
  EXPECT_NEAR(moved.y0, still.y0, 0.01);
  EXPECT_NEAR((moved.x0 + moved.x1) / 2, 876, 0.6);
  game->flags.words[532] = game->flags.words[533] = 0;
  scene->mapMarkers[0] = MapMarker{};
  // The records are a local array, so the table must let go of them here.
  game->map3DCon.records = nullptr;
  game->map3DCon.count = 0;
}

TEST_F(MinimapPanelTest, PartyMembersAndTheLeadersArrow) {
  *scene->camera.GetLookAtPtr() = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
  scene->minimapFade = 1.0f;
  CCharMgr leader, member;
  leader.kind = member.kind = 1;
  leader.status.hp = member.status.hp = 10.0f;
  leader.SetPos(0.0f, 0.0f, 0.0f);
  leader.motion.yaw = 0.0f;
  // Ten east puts the square at 876 + 16 = 892, and ten up takes its alpha down to the floor, 0.2
  // x 255 = 51.
  member.SetPos(10.0f, 0.0f, 10.0f);  // 10 above the look-at
  game->partyChars.entries[0].character = &leader;
  game->partyChars.entries[3].character = &member;
  game->ControlledCharacter = &leader;
  for (int32_t i = 0; i < 4; ++i) scene->ActiveParty[i] = -1;
  scene->ActiveParty[0] = 0;
  // Party slots hold character numbers, not positions: slot 1 names entry 3, and the hidden mark
  // further down is also members[3].
  scene->ActiveParty[1] = 3;

  Mark();
  DrawRound();
  const std::vector<RecordedDraw> draws = Draws();
  // The member: a 4 x 4 green square faded to the floor of 0.2.
  const std::vector<Box> squares = Boxes(draws, -1, 16);
  ASSERT_EQ(squares.size(), 2u);
  const Box& arrow = squares[0];
  EXPECT_EQ(arrow.vertices, 3u);
  EXPECT_EQ(arrow.g, 255);
  EXPECT_EQ(arrow.a, 255);
  // Facing 0 turned by pi: the tip points down.
  EXPECT_NEAR(arrow.x0, 872, 0.01);
  EXPECT_NEAR(arrow.x1, 880, 0.01);
  EXPECT_NEAR(arrow.y0, 79, 0.01);
  EXPECT_NEAR(arrow.y1, 87, 0.01);
  for (const RecordedDraw& d : draws)
    if (d.stride == 16 && d.vertices.size() == 3) {
      EXPECT_NEAR(PixelX(d.vertices[0].x), 876, 0.01);
      EXPECT_NEAR(PixelY(d.vertices[0].y), 87, 0.01) << "the tip";
    }
  const Box& square = squares[1];
  EXPECT_NEAR(square.x0, 892 - 2, 0.01);
  EXPECT_NEAR(square.x1, 892 + 2, 0.01);
  EXPECT_EQ(square.g, 223);
  EXPECT_EQ(square.a, 51);

  // A hidden player member, a fainted one and an empty slot draw nothing.
  scene->members[3].hidden = 1;
  Mark();
  DrawRound();
  // The one box left is the leader's arrow.
  EXPECT_EQ(Boxes(Draws(), -1, 16).size(), 1u);
  scene->members[3].hidden = 0;
  // As with monsters, health of 0.5 already counts as fainted.
  member.status.hp = 0.5f;
  Mark();
  DrawRound();
  EXPECT_EQ(Boxes(Draws(), -1, 16).size(), 1u);
  // Both characters are locals, so every pointer to them is cleared before they go.
  game->partyChars.entries[0].character = nullptr;
  game->partyChars.entries[3].character = nullptr;
  game->ControlledCharacter = nullptr;
}

TEST_F(MinimapPanelTest, HalfDayProgressFan) {
  struct Case {
    int32_t clock;
    size_t triangles;
    float lastX, lastY;  // where the fan's outline stops
    float row;           // its texel row at the top
  };
  // The outline runs clockwise from the top middle round the 80 x 80 plate, and t is the share of
  // its 320 units covered, with one triangle for each edge touched. For t 0.9375 that is 300
  // units: 40 to the corner, three whole sides of 80, then 20 along the top to x 760, in five
  // triangles. The row is the other half-day's picture: at h 15 the plate's own row is 128 and the
  // fan's 208.
  const Case cases[] = {
      {12601, 1, 780, 4, 128},  // h just past 0: barely past the top middle
      {18000, 3, 780, 84, 128},  // h 6, t 0.5: half the bottom
      {1125, 5, 760, 4, 128},    // h 11.25, t 0.9375: back along the top
      {4500, 2, 820, 44, 208},   // h 15, t 0.25: half down the right edge
  };
  for (const Case& c : cases) {
    Mark();
    game->flags.words[kClockFlag] = static_cast<uint32_t>(c.clock);
    scene->minimapFade = 1.0f;
    ASSERT_EQ(DrawRound(), 1);
    const std::vector<RecordedDraw> draws = Draws();
    const RecordedDraw* fan = nullptr;
    // The fan shares the sheet with the ring and clock pieces and is known by its first vertex,
    // the plate's centre.
    for (const RecordedDraw& d : draws)
      if (d.slot == Sheet(kBattleHudSheet) && d.stride == 24 && PixelX(d.vertices[0].x) == 780 &&
          PixelY(d.vertices[0].y) == 44)
        fan = &d;
    ASSERT_NE(fan, nullptr) << c.clock;
    ASSERT_EQ(fan->vertices.size(), 3 * c.triangles) << c.clock;
    const RecordedVertex& centre = fan->vertices[0];
    EXPECT_NEAR(PixelX(centre.x), 780, 0.01);
    EXPECT_NEAR(centre.v * kIconSheet, c.row + 40, 0.01) << c.clock;
    const RecordedVertex& last = fan->vertices.back();
    EXPECT_NEAR(PixelX(last.x), c.lastX, 0.6) << c.clock;
    EXPECT_NEAR(PixelY(last.y), c.lastY, 0.6) << c.clock;
    // One texel a unit, with the plate's left edge (740) at texel 208.
    EXPECT_NEAR(last.u * kIconSheet, 208 + c.lastX - 740, 0.6) << c.clock;
  }
}

TEST_F(MinimapPanelTest, FullMapDrawsTheIconLayer) {
  ASSERT_TRUE(MinimapIconPool.Create(32, "MMapPopup", kPoolBack));
  const Vec4 at{0.0f, 0.0f, 0.0f, 1.0f};
  MinimapIconCreate(1, &at, "inn", 5, 0x00FF0000u, 1);
  auto& icon = *static_cast<MinimapIcon*>(MinimapIconPool.items[0]);
  // A place that projection would not give here, so any change shows that the layer was run.
  icon.screenPos = Vec4{-1.0f, -1.0f, 0.0f, 0.0f};
  game->minimapMode = 1;
  DrawRound();
  EXPECT_EQ(icon.screenPos.x, -1.0f) << "the round minimap leaves the layer alone";
  game->minimapMode = 2;
  ASSERT_EQ(DrawMinimapPanel(*game), 1);
  // Projected (a new place), then drawn (which unprojects it): in that order.
  EXPECT_NE(icon.screenPos.x, -1.0f);
  EXPECT_EQ(icon.projected, 0u);
  // The pool is global, so the icon made here would otherwise reach later tests.
  MinimapIconPool.Clear();
}

}  // namespace
