// Icon sheets, sheet text, HUD digits, item billboards and the sector fan on
// the headless recording.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "graphics/device/shader.h"
#include "render/hud_icons.h"
#include "tests/render/draw_world.h"

namespace {

class HudIconTest : public DrawWorldTest {
protected:
  // Texels of a rectangle on a sheet of the size.
  static void ExpectTexels(const DrawnRect& r, float width, float height, float u0, float v0, float u1, float v1) {
    EXPECT_NEAR(r.u0 * width, u0, 1e-3);
    EXPECT_NEAR(r.v0 * height, v0, 1e-3);
    EXPECT_NEAR(r.u1 * width, u1, 1e-3);
    EXPECT_NEAR(r.v1 * height, v1, 1e-3);
  }
  // Corners in units (render pixels are two a unit).
  static void ExpectPlace(const DrawnRect& r, float x0, float y0, float x1, float y1) {
    EXPECT_EQ(r.x0, 2.0f * x0);
    EXPECT_EQ(r.y0, 2.0f * y0);
    EXPECT_EQ(r.x1, 2.0f * x1);
    EXPECT_EQ(r.y1, 2.0f * y1);
  }
};

// ---- sheet text ----

TEST_F(HudIconTest, SheetTextAdvancesByEachCharactersWidth) {
  EXPECT_EQ(DrawSheetAsciiText(100, 50, 1.0f, 0xFF204060, "AB", nullptr, nullptr, nullptr, nullptr), 29);
  std::vector<DrawnRect> glyphs = ListRects(Sheet(kAsciiDigitSheet));
  ASSERT_EQ(glyphs.size(), 2u);
  // "A" is cell 33: column 12, row 1.
  ExpectPlace(glyphs[0], 100, 50, 124, 74);
  ExpectTexels(glyphs[0], kAsciiSheetW, kAsciiSheetH, 576, 48, 623, 95);
  ExpectPlace(glyphs[1], 114, 50, 138, 74);
  ExpectTexels(glyphs[1], kAsciiSheetW, kAsciiSheetH, 624, 48, 671, 95);
  EXPECT_EQ(glyphs[0].r, 0x20);
  EXPECT_EQ(glyphs[0].a, 0xFF);

  // "N" starts two texels into its cell (46: column 4, row 2).
  Mark();
  DrawSheetAsciiText(0, 0, 1.0f, 0xFFFFFFFF, "N", nullptr, nullptr, nullptr, nullptr);
  glyphs = ListRects(Sheet(kAsciiDigitSheet));
  ASSERT_EQ(glyphs.size(), 1u);
  ExpectTexels(glyphs[0], kAsciiSheetW, kAsciiSheetH, 194, 96, 239, 143);

  // Bytes without a glyph neither draw nor advance.
  Mark();
  EXPECT_EQ(DrawSheetAsciiText(0, 0, 1.0f, 0xFFFFFFFF, "\x80\xFF", nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(DrawSheetAsciiText(0, 0, 1.0f, 0xFFFFFFFF, "", nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(DrawSheetAsciiText(0, 0, 1.0f, 0xFFFFFFFF, "\x01\x1F", nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(Draws().empty());
  EXPECT_EQ(DrawSheetAsciiText(0, 0, 2.0f, 0xFFFFFFFF, "\x90:\x05", nullptr, nullptr, nullptr, nullptr), 16);
}

TEST_F(HudIconTest, SheetTextTakesOffsetsGrowthAndAlphasPerCharacter) {
  const int32_t x_offsets[3] = {0, 0x10003, 0};
  const int32_t y_offsets[3] = {0, -4, 0};
  const float grow[3] = {0.5f, 0.0f, 0.0f};
  const uint8_t alphas[3] = {255, 0x80, 0};
  // "0" is 12 units wide, "1" too; the grown glyph spans 6 more on each side
  // across and 12 up and down.
  EXPECT_EQ(DrawSheetAsciiText(100, 50, 1.0f, 0x80FFFFFF, "01\x85", x_offsets, y_offsets, grow, alphas), 24);
  const std::vector<DrawnRect> glyphs = ListRects(Sheet(kAsciiDigitSheet));
  ASSERT_EQ(glyphs.size(), 2u);
  ExpectPlace(glyphs[0], 94, 38, 130, 86);
  EXPECT_EQ(glyphs[0].a, 0x80);
  ExpectPlace(glyphs[1], 115, 46, 139, 70);
  EXPECT_EQ(glyphs[1].a, 0x40) << "0x80 x 0x80 / 255";
}

// ---- icons ----

TEST_F(HudIconTest, ConditionAndItemIconsPickTheirSheetAndCell) {
  const float half = 0.5f / kIconSheet;
  struct Case {
    const char* what;
    std::function<void()> draw;
    TexSlot slot;
    float u0, v0, size;
  };
  const Case cases[] = {
      {"condition 5", [&] { DrawSheetIcon(*scene, 5, 30, 40, 1.0f, 1.5f, 0xFFFFFFFF, 0); },
       game->gameTextures[kCondIconSheet], 0.25f, 0.25f, 0.25f},
      // The second sheet's icons from its own rows, whatever the addressing.
      {"condition 21", [&] { DrawSheetIcon(*scene, 21, 30, 40, 1.0f, 1.5f, 0xFFFFFFFF, 0); },
       game->gameTextures[kCondIconSheet2], 0.25f, 0.25f, 0.25f},
      {"item 300", [&] { DrawItemIcon(*scene, 300, 30, 40, 0.5f, 1.5f, 0xFFFFFFFF, 0); }, Sheet(kItemIconSheet2),
       12.0f / 16.0f, 2.0f / 16.0f, 0.0617f},
      {"item 0", [&] { DrawItemIcon(*scene, 0, 30, 40, 0.5f, 1.5f, 0xFFFFFFFF, 0); }, Sheet(kItemIconSheet), 0.0f,
       0.0f, 0.0617f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mark();
    c.draw();
    const std::vector<DrawnRect> icons = Sprites();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].slot, c.slot);
    EXPECT_NEAR(icons[0].x0, 30.0f, 1e-3);
    EXPECT_NEAR(icons[0].x1, 54.0f, 1e-3);
    EXPECT_NEAR(icons[0].y1, 64.0f, 1e-3);
    EXPECT_FLOAT_EQ(icons[0].u0, c.u0 + half);
    EXPECT_FLOAT_EQ(icons[0].v0, c.v0 + half);
    EXPECT_FLOAT_EQ(icons[0].u1, c.u0 + c.size + half);
  }
  for (const int32_t icon : {-1, 32, 100}) {
    Mark();
    DrawSheetIcon(*scene, icon, 30, 40, 1.0f, 1.0f, 0xFFFFFFFF, 0);
    EXPECT_TRUE(Draws().empty()) << "condition " << icon;
  }
  for (const int32_t icon : {-1, 512}) {
    Mark();
    DrawItemIcon(*scene, icon, 30, 40, 1.0f, 1.0f, 0xFFFFFFFF, 0);
    EXPECT_TRUE(Draws().empty()) << "item " << icon;
  }
}

// Item icons are opaque sprites: their alpha goes into the colour's alpha.
TEST_F(HudIconTest, ItemIconsFoldTheirAlphaIntoTheColour) {
  DrawItemIcon(*scene, 3, 30, 40, 0.5f, 1.0f, 0xC0FF8000, 0x01020304);
  const std::vector<RecordedDraw> draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].vertices[0].a, 255);
  const std::vector<float>& colours = draws[0].constants[kStageVertex].at(1);
  EXPECT_FLOAT_EQ(colours[0], 1.0f);
  EXPECT_FLOAT_EQ(colours[1], 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(colours[3], 64.0f / 255.0f) << "0xC0 AND 0x7F";
  EXPECT_FLOAT_EQ(colours[7], 1.0f / 255.0f) << "the add colour's alpha";
}

TEST_F(HudIconTest, SkillIconsAndSymbolsSnapWithoutAnAddColour) {
  // Skill 23: texels (144, 96) of the 512-texel sheet, 20 units a side.
  DrawSkillIcon(*scene, 23, 30, 40, 1.0f, 1.0f, 0xFFFFFFFF, 0);
  std::vector<DrawnRect> rects = ListRects(Sheet(kSkillIconSheet));
  ASSERT_EQ(rects.size(), 1u);
  ExpectPlace(rects[0], 30, 40, 50, 60);
  ExpectTexels(rects[0], kSkillSheet, kSkillSheet, 144, 96, 192, 144);

  // Kind 6 is two cells wide and starts half a cell left of x.
  struct Case {
    int32_t kind;
    float x0, x1, u0, v0, u1;  // units; sixteenths of the sheet
  };
  for (const Case& c : {Case{6, 92, 124, 14, 13, 16}, Case{0, 100, 116, 13, 11, 14}, Case{5, 100, 116, 5, 2, 6},
                        Case{12, 100, 116, 0, 14, 1}, Case{-1, 100, 116, 0, 14, 1}}) {
    SCOPED_TRACE(c.kind);
    Mark();
    DrawHudSymbol(*scene, c.kind, 100, 40, 1.0f, 1.0f, 0xFFFFFFFF, 0);
    rects = ListRects(Sheet(kBattleHudSheet));
    ASSERT_EQ(rects.size(), 1u);
    ExpectPlace(rects[0], c.x0, 40, c.x1, 56);
    ExpectTexels(rects[0], 16, 16, c.u0, c.v0, c.u1, c.v0 + 1);
  }
  // With an add colour, the integer-corner sprite.
  Mark();
  DrawHudSymbol(*scene, 6, 100, 40, 1.0f, 1.0f, 0xFFFFFFFF, 0x10101010);
  const std::vector<DrawnRect> sprites = Sprites();
  ASSERT_EQ(sprites.size(), 1u);
  EXPECT_NEAR(sprites[0].x0, 92.0f, 1e-3);
  EXPECT_NEAR(sprites[0].x1, 124.0f, 1e-3);
}

TEST_F(HudIconTest, GridCellsAreInsetHalfATexel) {
  const TexSlot slot = Sheet(kButtonGlyphSheet);  // 256 x 256
  game->DrawGridCell(slot, 1, 10, 20, 30, 40, 1.0f);
  game->DrawGridCell(slot, 10, 10, 20, 30, 40, 1.0f);
  const std::vector<DrawnRect> rects = ListRects(slot);
  ASSERT_EQ(rects.size(), 2u);
  ExpectPlace(rects[0], 10, 20, 30, 40);
  // Cells 1 to 8 lie in the second row.
  EXPECT_NEAR(rects[0].u0, 0.00195f, 1e-5);
  EXPECT_NEAR(rects[0].u1, 0.12305f, 1e-5);
  EXPECT_NEAR(rects[0].v0, 0.12695f, 1e-5);
  EXPECT_NEAR(rects[0].v1, 0.24805f, 1e-5);
  EXPECT_NEAR(rects[1].u0, 0.12695f, 1e-5);
  EXPECT_NEAR(rects[1].v0, 0.25195f, 1e-5);
  EXPECT_EQ(rects[0].r, 255);
}

TEST_F(HudIconTest, ItemBillboardsStandAtThePositionFacingTheCamera) {
  scene->billboard.SetIdentity();
  scene->billboard.m[1] = 0.5f;
  scene->camera.blocks[0].SetIdentity();
  scene->camera.blocks[1].SetIdentity();
  scene->camera.blocks[1].m[12] = 7.0f;
  gs->SetRenderState(2, 1, 40);
  const float position[3] = {1.0f, 2.0f, 3.0f};
  DrawItemBillboard(*scene, 273, position, 99, 2.0f, 0xFF00FF00, 0x80000000);
  EXPECT_EQ(gs->GetRenderStateValue(2), 40) << "the alpha test comes back";
  const std::vector<RecordedDraw> draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].slot, Sheet(kItemIconSheet2));
  ASSERT_EQ(draws[0].vertices.size(), 4u);
  const float quad[4][5] = {{-0.25f, 0.0f, 0.0f, 0.0039f, 0.0586f},
                            {-0.25f, 0.5f, 0.0f, 0.0039f, 0.0039f},
                            {0.25f, 0.0f, 0.0f, 0.0586f, 0.0586f},
                            {0.25f, 0.5f, 0.0f, 0.0586f, 0.0039f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(draws[0].vertices[i].x, quad[i][0]) << i;
    EXPECT_FLOAT_EQ(draws[0].vertices[i].y, quad[i][1]) << i;
    EXPECT_FLOAT_EQ(draws[0].vertices[i].u, quad[i][3]) << i;
    EXPECT_FLOAT_EQ(draws[0].vertices[i].v, quad[i][4]) << i;
  }
  const std::vector<std::vector<float>>& uploads = draws[0].constants[kStageVertex];
  ASSERT_EQ(uploads.size(), 4u);
  const std::vector<float>& m = uploads[0];
  // The world: the billboard's rows scaled by 2, standing at the position;
  // then the camera's view and the camera.
  const float world[16] = {2, 1, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m[i], world[i]) << i;
  EXPECT_FLOAT_EQ(m[16 + 12], 7.0f);
  EXPECT_FLOAT_EQ(m[32 + 12], 0.0f);
  const std::vector<float> colours = {0, 1, 0, 1, 0, 0, 0, 128.0f / 255.0f};
  for (size_t i = 0; i < colours.size(); ++i) EXPECT_FLOAT_EQ(uploads[1][i], colours[i]) << i;
  // Item 273 is cell 17 of the second sheet: one sixteenth across and down.
  EXPECT_FLOAT_EQ(uploads[2][0], 0.0625f);
  EXPECT_FLOAT_EQ(uploads[2][1], 0.0625f);
  EXPECT_EQ(uploads[3][3], 1.0f) << "the flag";

  for (const int32_t icon : {-1, 512}) {
    Mark();
    DrawItemBillboard(*scene, icon, position, 0, 1.0f, 0xFFFFFFFF, 0);
    EXPECT_TRUE(Draws().empty()) << icon;
  }
}

// ---- digit strings ----

TEST_F(HudIconTest, NumbersAreRightAlignedInTheirField) {
  struct Case {
    const char* what;
    int32_t kind, value, digits;
    std::vector<int32_t> glyphs;
    float first_x;  // units
    float width, v0, step;
  };
  const Case cases[] = {
      {"zeros", 4, 7, 3, {0, 0, 7}, 100, 16, 16, 10},
      {"blanks", 0, 7, 3, {7}, 120, 16, 16, 10},
      {"minus", 0, -5, 3, {10, 5}, 110, 16, 16, 10},
      {"narrow minus", 1, -5, 3, {11, 5}, 108, 8, 0, 8},
      {"wide row", 6, 42, 4, {0, 0, 4, 2}, 100, 16, 240, 12},
      {"wider than its field", 0, 1234, 2, {1, 2, 3, 4}, 80, 16, 16, 10},
      {"at most seven digits", 0, 123456789, 9, {1, 2, 3, 4, 5, 6, 7}, 100, 16, 16, 10},
      {"a field of seven", 4, -1, 12, {10, 0, 0, 0, 0, 0, 1}, 100, 16, 16, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mark();
    DrawHudNumber(*scene, c.kind, 100, 50, c.value, c.digits, 0.5f, 0x80FF0000);
    const std::vector<DrawnRect> glyphs = ListRects(Sheet(kBattleHudSheet));
    ASSERT_EQ(glyphs.size(), c.glyphs.size());
    const float u0 = c.kind % 4 == 1 ? 80.0f : 0.0f;
    for (size_t i = 0; i < glyphs.size(); ++i) {
      SCOPED_TRACE(i);
      const float x = c.first_x + static_cast<float>(i) * c.step;
      ExpectPlace(glyphs[i], x, 50, x + c.width, 66);
      const float u = u0 + static_cast<float>(c.glyphs[i]) * c.width;
      ExpectTexels(glyphs[i], kIconSheet, kIconSheet, u, c.v0, u + c.width, c.v0 + 16);
      EXPECT_EQ(glyphs[i].a, 64) << "0x80 x 0.5";
      EXPECT_EQ(glyphs[i].r, 255);
    }
  }
  for (const int32_t kind : {3, 7, -1}) {
    Mark();
    DrawHudNumber(*scene, kind, 100, 50, 7, 3, 1.0f, 0xFFFFFFFF);
    DrawHudString(*scene, kind, 100, 50, "7", 1.0f, 0xFFFFFFFF);
    EXPECT_TRUE(Draws().empty()) << kind;
  }
}

TEST_F(HudIconTest, StringsDrawSignsSlashesAndColonsWhereTheirRowHasThem) {
  struct Expect {
    float u0, v0, u1, v1;
    bool visible;
  };
  struct Case {
    int32_t kind;
    const char* text;
    std::vector<Expect> glyphs;
  };
  const Case cases[] = {
      {1, "1/+", {{88, 0, 96, 16, true}, {160, 0, 168, 16, true}, {176, 0, 184, 16, true}}},
      {0, "1/-", {{16, 16, 32, 32, true}, {0, 0, 0, 0, false}, {160, 16, 176, 32, true}}},
      {2, "1:x", {{16, 240, 32, 256, true}, {160, 240, 176, 256, true}, {0, 0, 0, 0, false}}},
      {5, "1:", {{88, 0, 96, 16, true}, {0, 0, 0, 0, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Mark();
    DrawHudString(*scene, c.kind, 100, 50, c.text, 1.0f, 0xFFFFFFFF);
    const std::vector<DrawnRect> glyphs = ListRects(Sheet(kBattleHudSheet));
    ASSERT_EQ(glyphs.size(), c.glyphs.size());
    const float step = c.kind % 4 == 1 ? 8.0f : c.kind % 4 == 2 ? 12.0f : 10.0f;
    for (size_t i = 0; i < glyphs.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(glyphs[i].x0, 2.0f * (100.0f + static_cast<float>(i) * step));
      ExpectTexels(glyphs[i], kIconSheet, kIconSheet, c.glyphs[i].u0, c.glyphs[i].v0, c.glyphs[i].u1,
                   c.glyphs[i].v1);
      EXPECT_EQ(glyphs[i].a, c.glyphs[i].visible ? 255 : 0);
    }
  }
  Mark();
  const std::string long_text(100, '8');
  DrawHudString(*scene, 0, 0, 50, long_text.c_str(), 1.0f, 0xFFFFFFFF);
  EXPECT_EQ(ListRects(Sheet(kBattleHudSheet)).size(), 100u) << "more than the stack holds";
  DrawHudString(*scene, 0, 0, 50, nullptr, 1.0f, 0xFFFFFFFF);
}

// ---- the sector fan ----

TEST_F(HudIconTest, SectorFansCoverTheSweptPartOfTheRectangle) {
  struct Case {
    const char* what;
    float start, end, direction;
    std::vector<std::pair<float, float>> points;  // after the apex
    float direction_after;
  };
  const float pi = 3.14159265f;
  const Case cases[] = {
      {"equal angles", 0.3f, 0.3f, 0.0f, {{85, 150}, {85, 150}}, 1.0f},
      {"once around", 0.1f, 0.05f, 1.0f, {{95, 150}, {50, 150}, {50, 50}, {150, 50}, {150, 150}, {97, 150}}, 1.0f},
      {"start to two pi", 0.0f, 2.0f * pi, 1.0f, {{100, 150}, {100, 150}}, 1.0f},
      {"a quarter clockwise", 0.0f, pi / 2.0f, 0.5f, {{100, 150}, {50, 150}, {50, 100}}, 1.0f},
      {"a quarter the other way", 0.0f, pi / 2.0f, -3.0f, {{100, 150}, {150, 150}, {150, 100}}, -1.0f},
      {"not a number sweeps clockwise", 0.0f, pi / 2.0f, std::nanf(""), {{100, 150}, {50, 150}, {50, 100}}, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SpriteVertex v[7] = {};
    SectorFanParams p{v, 100, 100, 50, 50, 150, 150, 0.0f, 0.0f, 100.0f, 200.0f, c.start, c.end, c.direction, 0x80,
                      0x102030};
    ASSERT_EQ(BuildSectorFan(p), static_cast<int32_t>(c.points.size() + 1));
    EXPECT_EQ(p.direction, c.direction_after);
    EXPECT_EQ(v[0].x, 100.0f);
    EXPECT_EQ(v[0].y, 100.0f);
    EXPECT_FLOAT_EQ(v[0].u, 50.0f);
    EXPECT_FLOAT_EQ(v[0].v, 100.0f);
    EXPECT_EQ(v[0].a, 0x80);
    EXPECT_EQ(v[0].r, 0x10);
    for (size_t i = 0; i < c.points.size(); ++i) {
      EXPECT_EQ(v[i + 1].x, c.points[i].first) << i;
      EXPECT_EQ(v[i + 1].y, c.points[i].second) << i;
      EXPECT_NEAR(v[i + 1].u, v[i + 1].x - 50.0f, 0.6f) << "the texture follows the position";
      EXPECT_NEAR(v[i + 1].v, 2.0f * (v[i + 1].y - 50.0f), 1.2f) << i;
    }
  }
  SectorFanParams none{};
  EXPECT_EQ(BuildSectorFan(none), 0);
}

}  // namespace
